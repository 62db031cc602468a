// The three written forms of a sheet (app/sheet.h). Text follows the
// sheet's layout in its unit set and decimals; CSV is its one table and
// JSON every entry, both in the units of their keys and unrounded.

#ifndef TARVENHOLM_APP_SHEET_WRITERS_H_
#define TARVENHOLM_APP_SHEET_WRITERS_H_

#include <string>

#include "app/sheet.h"

namespace tarvenholm {

// The text form with `line_end` after every line, the last included,
// numbers written with `decimal_symbol`.
std::string SheetText(const Sheet& sheet, const std::string& decimal_symbol,
                      const std::string& line_end);

// The header and the shown rows of the sheet's CSV table, fields quoted as
// RFC 4180 asks (only where needed), absent values empty. A text that
// starts with =, +, -, @, a tab or a CR gets a single quote before it, so
// that a spreadsheet shows it as text instead of running it as a formula;
// numbers never do.
std::string SheetCsv(const Sheet& sheet, const std::string& line_end);

// The JSON object of the sheet, "format_version" first, absent values
// null, two-space indentation, LF line ends and a final LF. Bytes of a text
// that are not UTF-8 (names taken from file names need not be) become
// U+FFFD.
std::string SheetJson(const Sheet& sheet);

// `text` with every line end (CR LF, CR or LF) replaced by `line_end`.
std::string WithLineEnds(const std::string& text, const std::string& line_end);

// The shortest decimal text that reads back as exactly `value`, with a
// point: "0.1", "1e+300", "-2".
std::string ShortestNumber(double value);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SHEET_WRITERS_H_
