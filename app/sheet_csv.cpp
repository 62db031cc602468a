// The CSV form of a sheet: its one table, in the units of its keys.

#include <charconv>
#include <stdexcept>

#include "app/sheet_writers.h"

namespace tarvenholm {

namespace {

// Whether a spreadsheet would read a cell that starts so as a formula.
bool StartsLikeAFormula(const std::string& text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
  }
  return false;
}

// A text cell: a single quote before what would start a formula, then
// quoted as RFC 4180 asks where it needs it.
std::string CsvField(const std::string& text) {
  const std::string cell = StartsLikeAFormula(text) ? "'" + text : text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvCell(const Value& value) {
  if (const double* number = std::get_if<double>(&value))
    return ShortestNumber(*number);
  if (const long long* whole = std::get_if<long long>(&value))
    return std::to_string(*whole);
  if (const bool* flag = std::get_if<bool>(&value))
    return *flag ? "true" : "false";
  if (const std::string* text = std::get_if<std::string>(&value))
    return CsvField(*text);
  if (std::holds_alternative<std::monostate>(value)) return "";
  throw std::logic_error("a CSV cell holds one value");
}

}  // namespace

std::string SheetCsv(const Sheet& sheet, const std::string& line_end) {
  const Table* table = TableAt(sheet, sheet.csv_table);
  if (!table) throw std::logic_error("no CSV table " + sheet.csv_table);
  std::vector<size_t> shown;
  for (size_t c = 0; c < table->columns.size(); ++c)
    if (table->columns[c].forms & kCsvForm) shown.push_back(c);

  std::string out;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Column& column = table->columns[shown[i]];
    if (i > 0) out += ",";
    out += CsvField(column.csv_key.empty() ? column.key : column.csv_key);
  }
  out += line_end;
  for (const Row& row : table->rows) {
    if (!row.shown) continue;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) out += ",";
      out += CsvCell(row.cells.at(shown[i]));
    }
    out += line_end;
  }
  return out;
}

std::string ShortestNumber(double value) {
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace tarvenholm
