// The assembly `tarvenholm measure` measures when it is given no file: a
// 10 m sailing yacht whose hull, keel ballast, mast and rudder are closed
// meshes, with a lightweight engine and a suppressed dinghy. Nothing is
// selected, so the whole assembly is measured; with the default settings the
// engine and the dinghy are skipped.
//
// Coordinates are those of the hull meshes: x from the bow aft, y to
// starboard, z up, the origin at the bow on the deck.

#ifndef TARVENHOLM_APP_SAMPLE_YACHT_H_
#define TARVENHOLM_APP_SAMPLE_YACHT_H_

#include <map>
#include <string>

#include "base/geometry.h"
#include "host/sim/sim_model.h"

namespace tarvenholm {

// Densities of the sample's materials, kg/m^3.
constexpr double kLeadDensity = 11340;
constexpr double kLaminateDensity = 1850;  // glass-reinforced polyester
constexpr double kAluminiumDensity = 2700;
constexpr double kCoredLaminateDensity = 600;  // foam-cored rudder blade
constexpr double kCastIronDensity = 7200;
constexpr double kDinghyDensity = 950;  // polyethylene
// The mast's length from its foot on deck (m) and the area of its extruded
// section (m^2); the rudder blade's volume (m^3).
constexpr double kMastLength = 13;
constexpr double kMastSection = 0.0016;
constexpr double kRudderVolume = 0.06;
// The hull's laminate is this thick over its whole surface; the hull mesh
// encloses the hull's displacement, so its mass comes from its skin.
constexpr double kHullLaminateThickness = 0.012;  // m

struct SampleYacht {
  SimDocumentSpec document;
  // The meshes of the bodies that have them, by component name, in their
  // parts' coordinates (metres).
  std::map<std::string, TriangleList> meshes;
};

// Builds the sample; the same figures on every call.
SampleYacht MakeSampleYacht();

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SAMPLE_YACHT_H_
