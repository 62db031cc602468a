/*
 * Maps units to words and back by scanning two parallel tables, so entry i of one must match entry
 * i of the other.
 */
#include "formats/mesh_units.h"

namespace tarvenholm {

namespace {

constexpr LengthUnit kUnits[3] = {LengthUnit::kMetre, LengthUnit::kMillimetre,
                                  LengthUnit::kInch};

}  // namespace

const char* const kMeshUnitWords[3] = {"m", "mm", "in"};

const char* MeshUnitWord(LengthUnit unit) {
  for (int i = 0; i < 3; ++i) {
    if (kUnits[i] == unit) return kMeshUnitWords[i];
  }
  // A value outside the table gets "m", so the result is never null.
  return kMeshUnitWords[0];
}

std::optional<LengthUnit> MeshUnitOfWord(const std::string& word) {
  for (int i = 0; i < 3; ++i) {
    if (word == kMeshUnitWords[i]) return kUnits[i];
  }
  return std::nullopt;
}

}  // namespace tarvenholm
