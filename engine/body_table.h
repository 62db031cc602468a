// The body table: one record per measured body, in traversal order, and the
// totals formed from it. Quantities are SI (metres, kilograms, cubic metres).

#ifndef TARVENHOLM_ENGINE_BODY_TABLE_H_
#define TARVENHOLM_ENGINE_BODY_TABLE_H_

#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

struct BodyRecord {
  Vector3 Centroid;
  double Volume = 0;
  double Mass = 0;
};

// Grows in steps of 50 records and holds at most 32,750. Appending is two
// steps because the traversal asks the host for the transform between them.
class BodyTable {
 public:
  BodyTable() { Reset(); }

  // Capacity 50, slots 0 to 50 all zero, Count 0.
  void Reset();
  // Makes room for one more record: when Count is a multiple of 50 and not
  // 0, Capacity grows by 50. At the limit raises the overflow error and
  // leaves the table as it was.
  void GrowIfNeeded();
  // Writes the record at index Count, then raises Count by one (16-bit,
  // checked). GrowIfNeeded must have run first.
  void Write(const BodyRecord& record);

  int16_t Capacity() const { return capacity_; }
  int16_t Count() const { return count_; }
  // Records 0 to Count - 1, in the order they were appended.
  const BodyRecord& At(int16_t index) const;

 private:
  // Slots 0 to Capacity; the vector's own storage grows geometrically so
  // appends stay linear while Capacity keeps the steps of 50 callers see.
  std::vector<BodyRecord> bodies_;
  int16_t capacity_ = 0;
  int16_t count_ = 0;
};

struct CalcTotals {
  double TotalMass = 0;
  Vector3 MassCenter;
  double TotalVolume = 0;
  Vector3 VolumeCenter;
};

// Each step is checked: the floating-point error ends the operation at that
// step, with the totals holding what was added before it.
void ScaleVector(Vector3& v, double s);
void DivideVector(Vector3& v, double s);
void AddVector(Vector3& a, const Vector3& b);

// Adds the table into TotalMass, TotalVolume and MassCenter (without
// clearing them first), then divides MassCenter by TotalMass; an empty
// table or a total mass of 0 raises the floating-point error there.
void ComputeMassCenter(const BodyTable& table, CalcTotals& totals);
// Adds the volume-weighted centroids into VolumeCenter and divides by its
// own sum of weights (volume x 1000).
void ComputeVolumeCenter(const BodyTable& table, CalcTotals& totals);

}  // namespace tarvenholm

#endif  // TARVENHOLM_ENGINE_BODY_TABLE_H_
