/*
 * Collects body records in a table counted in 16 bits and reduces them to a mass-weighted and a
 * volume-weighted center. Reset comes first, then GrowIfNeeded ahead of each Write, since Write
 * makes no room itself. Both center functions read the records through At and add into the
 * caller's totals without clearing them, so the totals must start at zero.
 */
#include "engine/body_table.h"

#include <algorithm>

#include "base/checked.h"
#include "base/error.h"

namespace tarvenholm {

namespace {

constexpr int16_t kGrowthStep = 50;
// The last Capacity that a further step of 50 keeps within 16 bits.
constexpr int16_t kCapacityLimit = 32750;

}  // namespace

// One slot more than the capacity is kept: 51 slots for a capacity of 50.
void BodyTable::Reset() {
  bodies_.assign(kGrowthStep + 1, BodyRecord{});
  capacity_ = kGrowthStep;
  count_ = 0;
}

void BodyTable::GrowIfNeeded() {
  // Grows only at a full step: at count 50 the capacity goes from 50 to 100. A second call at the
  // same count would grow it again.
  if (count_ == 0 || count_ % kGrowthStep != 0) return;
  if (capacity_ > INT16_MAX - kGrowthStep) {
    throw Error(ErrorKind::kOverflow,
                "Overflow while adding a record to the body table: the body "
                "limit of 32,750 was reached.");
  }
  const int16_t capacity =
      CheckedAdd16(capacity_, kGrowthStep, "growing the body table");
  const size_t slots = static_cast<size_t>(capacity) + 1;
  // The vector's own storage grows geometrically; Capacity keeps the steps
  // of 50 that callers see, so appends stay linear.
  if (bodies_.capacity() < slots)
    bodies_.reserve(std::max(slots, 2 * bodies_.capacity()));
  bodies_.resize(slots);
  capacity_ = capacity;
  static_assert(kCapacityLimit + kGrowthStep > INT16_MAX,
                "the limit is the last capacity before 16-bit overflow");
}

void BodyTable::Write(const BodyRecord& record) {
  BodyRecord& slot = CheckedAt(bodies_, count_, "the body table");
  // Computed before the slot is touched, so a throw here leaves the table unchanged.
  const int16_t count =
      CheckedAdd16(count_, 1, "counting the records of the body table");
  slot.Centroid = record.Centroid;
  slot.Volume = record.Volume;
  slot.Mass = record.Mass;
  count_ = count;
}

const BodyRecord& BodyTable::At(int16_t index) const {
  // Bounded by the count, not the vector's size, which includes slots not yet written.
  if (index < 0 || index >= count_)
    RaiseSubscript(index, static_cast<size_t>(count_), "the body table");
  return bodies_[static_cast<size_t>(index)];
}

void ScaleVector(Vector3& v, double s) {
  v.X = CheckedMul(v.X, s);
  v.Y = CheckedMul(v.Y, s);
  v.Z = CheckedMul(v.Z, s);
}

void DivideVector(Vector3& v, double s) {
  v.X = CheckedDiv(v.X, s);
  v.Y = CheckedDiv(v.Y, s);
  v.Z = CheckedDiv(v.Z, s);
}

void AddVector(Vector3& a, const Vector3& b) {
  a.X = CheckedAdd(a.X, b.X);
  a.Y = CheckedAdd(a.Y, b.Y);
  a.Z = CheckedAdd(a.Z, b.Z);
}

void ComputeMassCenter(const BodyTable& table, CalcTotals& totals) {
  for (int16_t i = 0; i < table.Count(); ++i) {
    const BodyRecord& record = table.At(i);
    totals.TotalMass = CheckedAdd(record.Mass, totals.TotalMass);
    totals.TotalVolume = CheckedAdd(record.Volume, totals.TotalVolume);
    Vector3 t = record.Centroid;
    ScaleVector(t, record.Mass);
    // MassCenter holds the weighted sum until the final division: masses 1 and 3 at X 0 and 4 sum
    // to 12, and 12 / 4 gives 3.
    AddVector(totals.MassCenter, t);
  }
  // Runs for an empty table too, where 0 / 0 raises the invalid operation.
  DivideVector(totals.MassCenter, totals.TotalMass);
}

void ComputeVolumeCenter(const BodyTable& table, CalcTotals& totals) {
  double weights = 0;
  for (int16_t i = 0; i < table.Count(); ++i) {
    const BodyRecord& record = table.At(i);
    // The factor is in both the sum and the divisor, so it cancels out except for rounding.
    const double w = CheckedMul(record.Volume, 1000.0);
    weights = CheckedAdd(weights, w);
    Vector3 t = record.Centroid;
    ScaleVector(t, w);
    AddVector(totals.VolumeCenter, t);
  }
  DivideVector(totals.VolumeCenter, weights);
}

}  // namespace tarvenholm
