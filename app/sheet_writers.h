// The written forms of a sheet (app/sheet.h). Text follows the sheet's
// layout in its unit set and decimals; CSV is its one table, JSON and HTML
// every entry, all three in the units of their keys and unrounded.

#ifndef TARVENHOLM_APP_SHEET_WRITERS_H_
#define TARVENHOLM_APP_SHEET_WRITERS_H_

#include <string>

#include "app/sheet.h"

namespace tarvenholm {

struct HtmlPage;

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

// One HTML page that opens offline and fetches nothing: the sheet's entries
// as tables holding the numbers the JSON gives (each in an element whose
// data-path is its JSON path: "rows/3/gz_m"), the notes, the page's
// pictures inline, and, when it has a scene, its 3D view (app/html_page.h)
// with three.js inline.
std::string SheetHtml(const Sheet& sheet, const HtmlPage& page);

// `text` with every line end (CR LF, CR or LF) replaced by `line_end`.
std::string WithLineEnds(const std::string& text, const std::string& line_end);

// The shortest decimal text that reads back as exactly `value`, with a
// point: "0.1", "1e+300", "-2".
std::string ShortestNumber(double value);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SHEET_WRITERS_H_
