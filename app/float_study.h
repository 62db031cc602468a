// A study floated: where its measured assembly floats in still water, free
// in sinkage, heel and trim by default (hydrostatics/equilibrium.h), level,
// with a held heel or trim, or at a given draft; its centre of buoyancy,
// initial stability, the designers' figures
// (hydrostatics/hydrostatic_figures.h) and the hydrostatic stiffness there.
// The bodies are the study's floating assembly (app/floating_assembly.h):
// the add-in's measurement exactly, each body's geometry placed with its
// component's transform and cut by the waterplane, a STEP body floating as
// its triangulation.
//
// Frames: the body frame is the assembly's own coordinates (metres); the
// earth frame has x along, y across and z up from the waterplane below G.
// Angles are radians, heel positive starboard down, trim positive by the
// stern.

#ifndef TARVENHOLM_APP_FLOAT_STUDY_H_
#define TARVENHOLM_APP_FLOAT_STUDY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/floating_assembly.h"
#include "app/note.h"
#include "app/study.h"
#include "base/geometry.h"
#include "base/physics.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/hydrostatic_figures.h"

namespace tarvenholm {

// Which position to find; every length in metres, every angle in radians.
struct FloatRequest {
  // The depth of the waterplane above the keel, along the up axis; the heel
  // and trim are held (at 0 unless given).
  std::optional<double> draft;
  bool level = false;          // heel and trim held at 0
  std::optional<double> heel;  // held heel, starboard down
  std::optional<double> trim;  // held trim, by the stern
};

// What a position gives beside the solver's result, in SI: drafts in the
// body frame along its up axis, and the metacentric figures.
struct FloatPosition {
  // The draft at midships (at G's station when there is no waterline), and
  // the up coordinate where the waterplane meets the up axis through G;
  // absent, like every draft, when the up axis lies in the waterplane
  // (heeled or trimmed a quarter turn).
  std::optional<double> draft;
  std::optional<double> waterplane_z;
  double keel_z = 0;
  // The ends of the waterline along x (body frame), and the drafts there;
  // absent when nothing crosses the plane.
  std::optional<double> aft_x, forward_x;
  std::optional<double> draft_aft, draft_forward;
  // Aft draft minus forward draft: positive by the stern.
  std::optional<double> trim;
  // WaterlineHeight: the water's height in the earth frame.
  double waterline_earth_z = 0;
  // B - G in the earth frame, the vertical part 0.
  Vector3 g_to_b;
  // Vertical heights above K in the earth frame.
  double kb = 0, kg = 0;
  // Absent with no waterplane.
  std::optional<double> bm_t, bm_l, gm_t, gm_l;
};

struct FloatReport {
  std::string document;
  int16_t units_index = 2;
  int16_t decimals = 4;
  double water_density = kSeaWaterDensity;
  ShipAxes axes;
  // "free", "level", "heel held", "trim held", "heel and trim held" or
  // "draft given".
  std::string equilibrium = "free";
  EquilibriumResult result;
  FloatPosition position;
  // The designers' figures at the position (KM, TPC, MCT, LWL, BWL, the
  // midship section, the wetted area, the form coefficients).
  HydrostaticFigures figures;
  // STEP bodies floated as their triangulation: the triangulation's volume
  // less the exact solids' (m³), when there are any.
  std::optional<double> step_volume_difference;
  // Set when the heel is free and the assembly lolls: GM transverse upright
  // (heel held at 0, trim free), which is negative.
  std::optional<double> upright_gm;
  // The rigid-body mass matrix about G in the stiffness matrix's degrees of
  // freedom and axes (the waterplane's along, across and up axes in the
  // earth frame): the mass (kg) in surge, sway and heave, the bodies'
  // inertia tensor about G (kg·m², app/inertia.h) in roll, pitch and yaw;
  // built from the mass, G and geometry floated, a STEP body's from its
  // triangulation. No added mass.
  StiffnessMatrix mass_matrix{};
  // The undamped natural periods in heave, roll and pitch (s),
  // 2π √(M_ii / K_ii) from the two matrices' diagonals, without added
  // mass; absent where the stiffness is not positive.
  std::optional<double> heave_period, roll_period, pitch_period;
};

// The drafts and metacentric figures of a result.
FloatPosition DescribePosition(const EquilibriumResult& result,
                               const ShipAxes& axes);

// The height of the water in the earth frame, along its up axis: G keeps
// its body-frame place there and the bodies turn about it.
double WaterlineHeight(const EquilibriumResult& result, const ShipAxes& axes);

// Floats `assembly` (its axes, keel and threads set) as `request` asks and
// describes the position in the study's unit set and decimals. Raises the
// solver's errors headed by the study's name.
FloatReport FloatAssembly(const Study& study, const FloatingAssembly& assembly,
                          const FloatRequest& request);

// What the report needs said beside its figures: bodies without geometry,
// a draft at the jump such a body makes, a waterplane on a horizontal face,
// no waterplane, an angle of loll or a negative GM, and the geometry STEP
// bodies float as; numbers in the report's units and decimals, written
// with `decimal_symbol`.
std::vector<Note> FloatNotes(const FloatingAssembly& assembly,
                             const FloatReport& report,
                             const std::string& decimal_symbol);

// The side and front views at the reported position, in the earth frame:
// the bodies turned by the heel and trim, the waterline level, G, V (the
// measured centre of volume) and B. Outlines are gathered by `threads`
// threads.
std::string FloatDrawingSvg(const FloatingAssembly& assembly,
                            const FloatReport& report,
                            const Vector3& center_of_volume, int threads);

// The wetted surface of the bodies at the reported position, in the earth
// frame, held whole.
TriangleList WettedTriangles(const FloatingAssembly& assembly,
                             const FloatReport& report);

// Writes the wetted surface of the bodies at the reported position, in the
// earth frame, as binary STL to `path` with `header`. The surface is cut
// twice, once to count its triangles and once to write them, so it is never
// held whole. Raises the writer's errors.
void WriteWettedSurface(const FloatingAssembly& assembly,
                        const FloatReport& report, const std::string& path,
                        const std::string& header);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_FLOAT_STUDY_H_
