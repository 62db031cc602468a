#include "hydrostatics/hydrostatic_figures.h"

#include <algorithm>

namespace tarvenholm {

namespace {

// Below this fraction of the square of its larger extent, a section's area
// is rounding.
constexpr double kNegligibleArea = 1e-12;

// a / b, absent when b is 0 or either is absent.
std::optional<double> Quotient(std::optional<double> a,
                               std::optional<double> b) {
  if (!a || !b || *b == 0) return std::nullopt;
  return *a / *b;
}

}  // namespace

HydrostaticFigures ComputeHydrostaticFigures(const FigureInputs& in) {
  const PlaneIntegrals& s = in.Integrals;
  HydrostaticFigures f;
  f.Volume = s.Volume;
  f.Displacement = in.WaterDensity * s.Volume;
  f.DisplacementTonnes = f.Displacement / 1000;
  f.WettedArea = s.WettedArea;
  f.MidshipDraft = in.MidshipDraft;
  f.MidshipArea = in.MidshipArea;
  std::optional<double> volume;
  if (s.Volume > 0) {
    volume = s.Volume;
    f.CenterOfBuoyancy = {s.Vx / s.Volume, s.Vy / s.Volume, s.Vw / s.Volume};
  }
  f.LCB = f.CenterOfBuoyancy.X;
  f.KB = volume ? f.CenterOfBuoyancy.Z - in.KeelW : 0;

  // A plane that only touches the geometry along an edge or a face leaves a
  // section of no area but rounding: no waterplane, rather than quotients
  // of rounding errors.
  const double extent = std::max(s.MaxX - s.MinX, s.MaxY - s.MinY);
  const bool waterplane = s.MaxX > s.MinX && s.MaxY > s.MinY &&
                          s.Area > kNegligibleArea * extent * extent;
  if (waterplane) {
    const double a = s.Area;
    const double xf = s.Ax / a, yf = s.Ay / a;
    f.WaterplaneArea = a;
    f.LCF = xf;
    f.TCF = yf;
    f.WaterplaneIT = s.Ayy - a * yf * yf;
    f.WaterplaneIL = s.Axx - a * xf * xf;
    f.WaterplaneIxy = s.Axy - a * xf * yf;
    f.LWL = s.MaxX - s.MinX;
    f.BWL = s.MaxY - s.MinY;
    f.TPC = in.WaterDensity / 1000 * a / 100;
    f.Cw = a / (*f.LWL * *f.BWL);
    f.BMT = Quotient(f.WaterplaneIT, volume);
    f.BML = Quotient(f.WaterplaneIL, volume);
    if (f.BMT) f.KMT = f.KB + *f.BMT;
    if (f.BML) f.KML = f.KB + *f.BML;
    if (in.KG) {
      if (f.KMT) f.GMT = *f.KMT - *in.KG;
      if (f.KML) f.GML = *f.KML - *in.KG;
    }
    const std::optional<double> gml = in.KG ? f.GML : f.BML;
    f.MCTFromBML = !in.KG;
    if (gml) f.MCT = f.DisplacementTonnes * *gml / (100 * *f.LWL);
    const std::optional<double> t = in.MidshipDraft > 0
                                        ? std::optional<double>(in.MidshipDraft)
                                        : std::nullopt;
    if (t) {
      f.Cb = Quotient(volume, *f.LWL * *f.BWL * *t);
      f.Cm = Quotient(in.MidshipArea, *f.BWL * *t);
    }
    if (in.MidshipArea && *in.MidshipArea > 0) {
      f.Cp = Quotient(volume, *in.MidshipArea * *f.LWL);
    }
  }
  return f;
}

}  // namespace tarvenholm
