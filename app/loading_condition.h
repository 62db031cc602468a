// A loading condition of a study: the floating assembly as lightship, with
// the condition's fixed weights and tanks (formats/loading_file.h) added
// over it (hydrostatics/loading.h). A component named as a tank leaves the
// lightship's mass and its displacing geometry (its body stays, weightless
// and with no geometry, so the bodies keep the measured ones' order), and
// bounds the fluid; a tank given as a mesh is read from an STL file in
// metres.

#ifndef TARVENHOLM_APP_LOADING_CONDITION_H_
#define TARVENHOLM_APP_LOADING_CONDITION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/floating_assembly.h"
#include "app/sheet.h"
#include "app/stability_study.h"
#include "formats/loading_file.h"
#include "hydrostatics/loading.h"

namespace tarvenholm {

// What the condition's sheet section shows of one weight or tank.
struct LoadItem {
  std::string name;
  std::string kind;  // "weight" or "tank"
  double mass = 0;   // kg
  Vector3 center;    // upright, body frame
  // Tanks only: how full (a fraction of the capacity), the fluid's volume
  // and the capacity (m³), and the free-surface moment ρ_f i_t upright
  // (kg·m).
  std::optional<double> fill, volume, capacity, free_surface_moment;
};

struct ConditionSummary {
  std::string name;
  std::string free_surface;   // "exact" or "correction"
  double lightship_mass = 0;  // kg
  Vector3 lightship_center;
  double deadweight = 0;               // kg
  double displacement = 0;             // kg, lightship and deadweight
  Vector3 mass_center;                 // G with the fluid upright
  double free_surface_correction = 0;  // m, Σ ρ_f i_t / Δ
  std::vector<LoadItem> items;
  std::vector<DownfloodingPoint> downflooding;
  // A float's GM transverse less the correction (m).
  std::optional<double> gm_corrected;
  // A curve's downflooding angles, per side the points reach the water on.
  std::vector<StabilityReport::Flooding> flooding;
};

// `lightship` (its axes and keel set) loaded as `condition` of `file`
// asks: the assembly to float or heel, whose `loaded` is the condition.
// Raises kBadInput naming the tank and the condition for a component the
// assembly does not have or that has no closed mesh, and what Tank and
// the STL reader raise.
FloatingAssembly LoadCondition(const FloatingAssembly& lightship,
                               const LoadingFile& file,
                               const LoadingCondition& condition);

ConditionSummary SummaryOf(const FloatingAssembly& loaded);

// The condition as a sheet section "condition" (its figures, its "loads"
// and "downflooding_points" tables), added after the sheet's entries, and
// its text lines, before the sheet's.
void AddConditionSection(const ConditionSummary& summary, Sheet& sheet);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_LOADING_CONDITION_H_
