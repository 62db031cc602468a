// The figures a designer reads off a floating position: displacement,
// centres of buoyancy and flotation, metacentric radii and heights above
// the keel, tonnes per centimetre immersion, moment to change trim, the
// waterline's length and beam, the form coefficients and the wetted area.
//
// They are formed from the integrals below one waterplane (PlaneIntegrals,
// in the plane's frame: x along the ship, y across, w up, the origin on the
// waterplane), the immersed area of the midship section and the draft
// there, all of which the caller measures. Positions come out in the same
// frame; heights (KB, KM, KG) are measured from the keel datum the caller
// gives. Quantities are SI except where a name says otherwise (tonnes).
//
// A figure that needs the waterplane is absent when nothing crosses the
// plane (the body wholly submerged, or the plane clear of it), never 0;
// so is it when the plane only touches the geometry along an edge or a
// face, the section's area then a trillionth of its extent squared or
// less. A coefficient is absent when its denominator is 0.

#ifndef TARVENHOLM_HYDROSTATICS_HYDROSTATIC_FIGURES_H_
#define TARVENHOLM_HYDROSTATICS_HYDROSTATIC_FIGURES_H_

#include <optional>

#include "base/geometry.h"
#include "base/physics.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

struct FigureInputs {
  // The integrals below the waterplane, in its frame.
  PlaneIntegrals Integrals;
  double WaterDensity = kSeaWaterDensity;  // kg/m³
  // w of the keel datum in the plane's frame: minus the depth of K below
  // the water (a level body floating with its keel at draft T: -T).
  double KeelW = 0;
  // The draft at midships T, used by Cb and Cm (m).
  double MidshipDraft = 0;
  // The immersed area of the section at the middle of the waterline
  // (hydrostatics/midship_section.h), m²; absent when there is no
  // waterplane.
  std::optional<double> MidshipArea;
  // G above the keel datum, when a loading gives it: the metacentric
  // heights and the moment to change trim then use it.
  std::optional<double> KG;
};

struct HydrostaticFigures {
  double Volume = 0;              // ∇, m³
  double Displacement = 0;        // Δ, kg
  double DisplacementTonnes = 0;  // Δ, t
  double WettedArea = 0;          // m²
  Vector3 CenterOfBuoyancy;       // B in the plane's frame; absent volume: 0
  double LCB = 0;                 // x of B
  double KB = 0;                  // B above the keel datum (VCB)
  std::optional<double> MidshipArea;  // A_M, m²
  double MidshipDraft = 0;            // T, m

  // Waterplane figures: absent when nothing crosses the plane.
  std::optional<double> WaterplaneArea;  // A, m²
  std::optional<double> LCF;             // x of F
  std::optional<double> TCF;             // y of F
  // Second moments of the waterplane about axes through F (m⁴): ∫ (y-yF)²
  // dA about the longitudinal axis, ∫ (x-xF)² dA about the transverse one,
  // and the product ∫ (x-xF)(y-yF) dA.
  std::optional<double> WaterplaneIT;
  std::optional<double> WaterplaneIL;
  std::optional<double> WaterplaneIxy;
  std::optional<double> LWL;  // MaxX - MinX of the waterline, m
  std::optional<double> BWL;  // MaxY - MinY of the waterline, m
  std::optional<double> BMT;  // WaterplaneIT / ∇, m
  std::optional<double> BML;  // WaterplaneIL / ∇, m
  std::optional<double> KMT;  // KB + BMT, m
  std::optional<double> KML;  // KB + BML, m
  // Tonnes per centimetre immersion, ρ A / 100 with ρ in t/m³.
  std::optional<double> TPC;
  // Moment to change trim one centimetre, Δ GM_L / (100 LWL) in tonne
  // metres per centimetre. With KG given GM_L = KML - KG; without it BML
  // stands in for GM_L (they differ by KB - KG, small beside BML) and
  // MCTFromBML is true.
  std::optional<double> MCT;
  bool MCTFromBML = false;
  // With KG given: GM_T = KMT - KG and GM_L = KML - KG.
  std::optional<double> GMT;
  std::optional<double> GML;

  // Form coefficients, with T = MidshipDraft.
  std::optional<double> Cb;  // ∇ / (LWL BWL T)
  std::optional<double> Cp;  // ∇ / (A_M LWL)
  std::optional<double> Cm;  // A_M / (BWL T)
  std::optional<double> Cw;  // A / (LWL BWL)
};

// The figures of one position. Raises nothing: a figure whose quotient has
// a zero denominator (no volume, no waterline) is absent; B is 0 with no
// volume.
HydrostaticFigures ComputeHydrostaticFigures(const FigureInputs& inputs);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_HYDROSTATIC_FIGURES_H_
