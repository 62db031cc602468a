// A loading condition: a lightship floating model (floating_model.h) with
// fixed weights and part-filled tanks added, floated and heeled with the
// tanks' fluid free to move.
//
// A fixed weight is a mass at a point: no volume, so no buoyancy. A tank is
// a closed, outward mesh in the body frame that bounds its fluid; at every
// position the fluid settles under a plane parallel to the waterplane that
// holds its volume, found by a root find over the tank's mesh through the
// same plane evaluator the solver floats the hull with. G then moves with
// heel and trim exactly as the fluid does ("exact" free surface). The
// conventional correction is there too: the fluid frozen as it lies
// upright, and the free surface's second moment about its own centroidal
// axis parallel to the heel axis (i_t) raising G by Σ ρ_f i_t / Δ.
//
// Frames, angles and units are the floating model's: body-frame points in
// metres, heel and trim in radians (degrees where a name says so),
// kilograms, cubic metres, second moments in m⁴.

#ifndef TARVENHOLM_HYDROSTATICS_LOADING_H_
#define TARVENHOLM_HYDROSTATICS_LOADING_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/plane_integrals.h"
#include "hydrostatics/stability.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// The fluid of a tank at one position.
struct FluidSurface {
  double volume = 0;  // m³
  // The fluid's centroid, body frame; the tank's own when it is full,
  // (0, 0, 0) when it is empty.
  Vector3 centroid;
  // The free surface: its area and its second moments about its own
  // centroid, about the axis along the ship (i_t, for heel) and across it
  // (i_l, for trim). All 0 for a full or an empty tank.
  double area = 0;
  double i_t = 0;
  double i_l = 0;
  bool full = false;
  bool empty = false;
};

// One tank's geometry and how much fluid it holds.
class Tank {
 public:
  // `geometry`: closed and outward, body frame; `density` (kg/m³) and
  // `volume` (m³) of the fluid. Raises kBadInput (naming the tank) for a
  // mesh that encloses no volume, a density that is not positive, or a
  // volume below 0 or above the tank's capacity.
  Tank(std::string name, std::shared_ptr<const TriangleSource> geometry,
       double density, double volume, const ShipAxes& axes);
  ~Tank();
  Tank(Tank&&) noexcept;
  Tank& operator=(Tank&&) noexcept;

  const std::string& Name() const { return name_; }
  double Density() const { return density_; }
  double Volume() const { return volume_; }
  double Mass() const { return density_ * volume_; }
  double Capacity() const { return capacity_; }
  // The tank's centroid (body frame) and its lowest point along the up
  // axis, both from the whole mesh.
  const Vector3& CapacityCentroid() const { return capacity_centroid_; }
  double BottomHeight() const { return bottom_; }

  // The fluid settled at heel and trim (rad).
  FluidSurface Settle(double heel, double trim) const;

  // The capacity of a tank (m³) under its level free surface `sounding`
  // metres above its lowest point, upright; `volume` at ±∞.
  static double VolumeAtSounding(const TriangleSource& geometry,
                                 const ShipAxes& axes, double sounding);

 private:
  struct Evaluator;

  std::string name_;
  std::shared_ptr<const TriangleSource> geometry_;
  double density_;
  double volume_;
  ShipAxes axes_;
  double capacity_ = 0;
  Vector3 capacity_centroid_;
  double bottom_ = 0;
  std::unique_ptr<Evaluator> evaluator_;
};

struct FixedWeight {
  std::string name;
  double mass = 0;  // kg
  Vector3 center;   // body frame
};

// How the criteria count the tanks' fluid.
enum class FreeSurfaceMethod {
  kExact,       // the fluid settles at every position
  kCorrection,  // frozen upright, G raised by Σ ρ_f i_t / Δ
};

// The lightship with its weights and tanks.
class LoadedModel {
 public:
  // `lightship`: the bodies that float and weigh, tank components already
  // taken out, its MassCenter theirs. Raises kBadInput for a weight whose
  // mass or centre is not finite.
  LoadedModel(FloatingModel lightship, std::vector<FixedWeight> weights,
              std::vector<Tank> tanks);

  const ShipAxes& Axes() const { return lightship_.Axes; }
  const std::vector<FixedWeight>& Weights() const { return weights_; }
  const std::vector<Tank>& Tanks() const { return tanks_; }
  double LightshipMass() const { return lightship_mass_; }
  const Vector3& LightshipCenter() const { return lightship_center_; }
  // Weights and fluid (kg).
  double Deadweight() const;
  double Mass() const { return lightship_mass_ + Deadweight(); }

  // G with every tank's fluid settled at heel and trim (rad).
  Vector3 MassCenterAt(double heel, double trim) const;
  // The model with G fixed at `g`: the lightship's bodies, each weight and
  // each tank's fluid a body of its mass with no geometry.
  FloatingModel ModelWith(const Vector3& g) const;
  // At upright, the fluid level: Σ ρ_f i_t / Δ (m), Δ the whole mass.
  double FreeSurfaceCorrection() const;

 private:
  FloatingModel lightship_;
  std::vector<FixedWeight> weights_;
  std::vector<Tank> tanks_;
  double lightship_mass_ = 0;
  Vector3 lightship_center_;
};

// A free equilibrium (or the one `request` asks) of the loaded model: with
// kExact G found again with the fluid settled at each position until it no
// longer moves, with kCorrection the fluid upright. Either way the
// stiffness loses the free surfaces' ρ_f g Σ i_t in roll and ρ_f g Σ i_l in
// pitch at the position. Raises the solver's errors, and kBadInput when the
// fluid does not settle.
EquilibriumResult SolveLoadedEquilibrium(const LoadedModel& model,
                                         const EquilibriumRequest& request,
                                         FreeSurfaceMethod method);

// A named point that lets water in when it reaches the surface.
struct DownfloodingPoint {
  std::string name;
  Vector3 point;  // body frame
};

// A curve of the loaded model, and where its downflooding points flood.
struct LoadedStability {
  StabilityResult result;
  // The first heel (degrees, on the side) at which a downflooding point
  // reaches the water with free sinkage and trim, to 0.01°, and which
  // point; absent when none does within the curve.
  std::optional<double> starboard_flooding_deg, port_flooding_deg;
  std::string starboard_flooding_point, port_flooding_point;
};

// The GZ curve of the loaded model. With kExact the fluid settles at every
// heel (G moving with heel and trim); with kCorrection each lever is the
// upright-fluid curve's less Σ ρ_f i_t / Δ · sin φ. The figures are read
// from the curve so found, their areas limited by `options`' downflooding
// angle when given, else by the downflooding points' angle. Raises
// SolveStability's errors.
LoadedStability SolveLoadedStability(
    const LoadedModel& model, const StabilityOptions& options,
    FreeSurfaceMethod method, const std::vector<DownfloodingPoint>& points);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_LOADING_H_
