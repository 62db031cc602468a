// What one run of the properties dialog showed and measured, as plain values
// kept after the add-in has let go of the host.

#ifndef TARVENHOLM_APP_MEASUREMENT_H_
#define TARVENHOLM_APP_MEASUREMENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/note.h"
#include "engine/body_table.h"
#include "host/sim/sim_objects.h"

namespace tarvenholm {

// One record of the body table with what the simulated objects it came from
// say of it.
struct MeasuredBody {
  std::string component;  // the leaf component's name
  BodyRecord record;
  // Whether the record came from a simulated component; only then do the
  // placement and the source below say anything.
  bool simulated = false;
  std::vector<double> transform;  // the component's placement
  SimBodySource source;           // where the body's figures came from
  int64_t shells = 0;             // a mesh's shells, when counted
  // Whether the body fixes its mass rather than taking its density times
  // its volume.
  bool fixed_mass = false;
  SimBodyInertia spread;  // how its mass is spread, for its inertia
  // The inertia tensor about the body's centre of mass (its record's
  // centroid), kg·m², in the assembly's axes; absent until the study finds
  // it (app/inertia.h).
  std::optional<Tensor3> inertia;
};

struct Measurement {
  std::string document;
  // The add-in's unit index (0 inches, 1 millimetres, 2 metres) and
  // decimal places, as the dialog measured with them.
  int16_t units_index = 2;
  int16_t decimals = 4;
  std::vector<std::string> list_lines;
  // The report as the dialog's output box holds it (CR LF line ends).
  std::string report;
  CalcTotals totals;
  std::vector<MeasuredBody> bodies;
  // The inertia tensor of the measured bodies together about their centre
  // of mass, totals.MassCenter, kg·m²; absent with the bodies' own.
  std::optional<Tensor3> inertia;
  // What the inertia could not take as measured (a body given by its
  // centroid alone, a mass that is not its density times its volume):
  // notes of this measurement only, not of floating what it measured.
  std::vector<Note> inertia_notes;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_MEASUREMENT_H_
