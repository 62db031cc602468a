// What one activation of the properties dialog measured, as a value: the
// totals, each record the traversal appended with the leaf component and
// body objects it came from, the list box's lines and the output box's text
// as the dialog shows them, the unit set and decimal places the report was
// written in, and the error that ended the activation, if one did. The
// dialog fills it from what it already holds while it measures; making it
// costs no host call.

#ifndef TARVENHOLM_UI_MEASUREMENT_RESULT_H_
#define TARVENHOLM_UI_MEASUREMENT_RESULT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/body_table.h"
#include "host/host.h"

namespace tarvenholm {

// One record of the body table and the host objects it was read from. The
// dialog lets go of the objects (they become null) when its window closes.
struct MeasuredRecord {
  BodyRecord record;
  HostComponentPtr component;
  HostBodyPtr body;
};

// The error that ended an activation, as the dialog showed it.
struct MeasurementFailure {
  // The error's kind and cause; no kind for an exception that is not the
  // add-in's error (out of memory, say).
  std::optional<ErrorKind> kind;
  FloatCause cause = FloatCause::kNone;
  // The message box's text: what was being done, ": ", and the message.
  std::string message;
};

struct MeasurementResult {
  CalcTotals totals;
  // In the order the traversal appended them.
  std::vector<MeasuredRecord> records;
  // The list box's items: what was measured.
  std::vector<std::string> list_lines;
  // The output box's text: the report's lines joined by CR LF.
  std::string report;
  int16_t units_index = 2;
  int16_t decimal_places = 4;
  // Set when the activation stopped; the figures above are then as far as
  // it got.
  std::optional<MeasurementFailure> error;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_MEASUREMENT_RESULT_H_
