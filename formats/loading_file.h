// The loading file: the loading conditions of a floating assembly, each a
// set of fixed weights and part-filled tanks over the measured assembly as
// lightship, and the downflooding points they share. Its JSON form is
// described by docs/loading.schema.json. Lengths are metres in the
// assembly's coordinates, masses kilograms, densities kg/m³.

#ifndef TARVENHOLM_FORMATS_LOADING_FILE_H_
#define TARVENHOLM_FORMATS_LOADING_FILE_H_

#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

struct LoadingWeight {
  std::string name;
  double mass_kg = 0;
  Vector3 center_m;
};

struct LoadingTank {
  std::string name;
  // What bounds the fluid: a component of the assembly, or a closed STL
  // mesh in metres (its path as the file gives it, resolved from the
  // loading file's folder).
  std::string component;
  std::string mesh;
  double density_kg_m3 = 1000;
  // How full: exactly one is given.
  enum class Fill { kFraction, kVolume, kMass, kSounding };
  Fill fill = Fill::kFraction;
  double fill_value = 0;  // a fraction, m³, kg or m above the tank's bottom
};

struct LoadingCondition {
  std::string name;
  // "exact" (the fluid settles at every position) or "correction".
  std::string free_surface = "exact";
  std::vector<LoadingWeight> weights;
  std::vector<LoadingTank> tanks;
};

struct DownfloodingOpening {
  std::string name;
  Vector3 point_m;
};

struct LoadingFile {
  std::string path;
  std::vector<LoadingCondition> conditions;
  std::vector<DownfloodingOpening> downflooding_points;
};

// Reads the loading file at `path`. Raises kBadInput naming the file, the
// place in it (a JSON pointer) and what is wrong: malformed JSON, an
// unknown or missing field, a number out of range, a name given twice,
// a tank with no or two bounds, no or two fills.
LoadingFile ReadLoadingFile(const std::string& path);
// The same from `text`, named `path` in messages.
LoadingFile ParseLoadingFile(const std::string& text, const std::string& path);

// The conditions to run: the one named `name` (raising kBadInput, with the
// names there are, when there is none), or all of them.
std::vector<const LoadingCondition*> SelectConditions(
    const LoadingFile& file, const std::optional<std::string>& name);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_LOADING_FILE_H_
