// What one run of the properties dialog showed and measured, as plain values
// the console host keeps after the add-in has let go of the host, and its
// three written forms: the text report, JSON and CSV.

#ifndef TARVENHOLM_CLI_MEASUREMENT_H_
#define TARVENHOLM_CLI_MEASUREMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/body_table.h"
#include "host/sim/sim_objects.h"

namespace tarvenholm {

// One record of the body table with what the console host's own simulated
// objects say of where it came from.
struct MeasuredBody {
  std::string component;  // the leaf component's name
  BodyRecord record;
  // Whether the record came from a simulated component; only then do the
  // placement and the source below say anything.
  bool simulated = false;
  std::vector<double> transform;  // the component's placement
  SimBodySource source;           // where the body's figures came from
};

struct Measurement {
  std::string document;
  int16_t units_index = 2;
  int16_t decimals = 4;
  std::vector<std::string> list_lines;
  // The report as the dialog's output box holds it (CR LF line ends).
  std::string report;
  CalcTotals totals;
  std::vector<MeasuredBody> bodies;
};

// `text` with every line end (CR LF, CR or LF) replaced by `line_end`.
std::string WithLineEnds(const std::string& text, const std::string& line_end);

// The report with `line_end` after every line, the last included; with
// `list`, the list lines first, then an empty line.
std::string TextOutput(const Measurement& m, bool list,
                       const std::string& line_end);

// The JSON object of the figures in SI, numbers unrounded, two-space
// indentation, LF line ends and a final LF.
std::string JsonOutput(const Measurement& m);

// A header and one row per measured body, fields quoted as RFC 4180 asks
// (only where needed), numbers unrounded. A name that starts with =, +, -,
// @, a tab or a CR gets a single quote before it, so that a spreadsheet
// shows it as text instead of running it as a formula; numbers never do.
std::string CsvOutput(const Measurement& m, const std::string& line_end);

// The shortest decimal text that reads back as exactly `value`, with a
// point: "0.1", "1e+300", "-2".
std::string ShortestNumber(double value);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_MEASUREMENT_H_
