// The three written forms of a measurement: the text report, JSON and CSV.

#ifndef TARVENHOLM_CLI_MEASUREMENT_OUTPUT_H_
#define TARVENHOLM_CLI_MEASUREMENT_OUTPUT_H_

#include <string>

#include "app/measurement.h"

namespace tarvenholm {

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

#endif  // TARVENHOLM_CLI_MEASUREMENT_OUTPUT_H_
