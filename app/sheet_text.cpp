// The text form of a sheet: its layout's lines, every figure converted to
// the sheet's unit set and rounded to its decimals.

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "app/sheet_writers.h"
#include "report/number_format.h"

namespace tarvenholm {

namespace {

// Renders the lines of a sheet's layout as text. Write goes through them in order, Add sends each
// to the method for its kind, and these look up what the line names in the sheet, convert and
// round it, and append whole lines to text_. A path that leads to nothing throws std::logic_error,
// since the layout is part of the program. The sheet and both strings are held by reference and
// must outlive the writer.
class TextWriter {
 public:
  TextWriter(const Sheet& sheet, const std::string& decimal_symbol,
             const std::string& line_end)
      : sheet_(sheet), decimal_symbol_(decimal_symbol), line_end_(line_end) {}

  // To be called once for each writer, as the text is moved out at the end.
  std::string Write() {
    for (const TextLine& line : sheet_.text) Add(line);
    return std::move(text_);
  }

 private:
  // Rounds to the sheet's decimals unless the caller gives its own. No unit conversion happens
  // here, so callers multiply by the factor first.
  std::string Number(double value, std::optional<int16_t> decimals = {}) const {
    return FormatNumber(value, decimals.value_or(sheet_.decimals),
                        decimal_symbol_);
  }

  DisplayUnit UnitOf(Dimension dimension) const {
    return DisplayUnitOf(dimension, sheet_.units_index);
  }

  const Quantity& QuantityOf(const std::string& path) const {
    const Quantity* quantity = QuantityAt(sheet_, path);
    if (!quantity) throw std::logic_error("no quantity " + path);
    return *quantity;
  }

  // The number a figure shows, in the unit set; none when it is absent.
  static std::optional<double> NumberOf(const Quantity& quantity,
                                        std::optional<int> component) {
    if (const double* number = std::get_if<double>(&quantity.value))
      return *number;
    // Without a component a vector shows its X; 0, 1 and 2 pick X, Y and Z.
    if (const Vector3* v = std::get_if<Vector3>(&quantity.value)) {
      const int k = component.value_or(0);
      return k == 0 ? v->X : k == 1 ? v->Y : v->Z;
    }
    if (const long long* whole = std::get_if<long long>(&quantity.value))
      return static_cast<double>(*whole);
    // Flags, lists and matrices have no single number, so they end here along with absent values.
    return std::nullopt;
  }

  // The figure as text, without its unit; none when it is absent.
  std::optional<std::string> FigureText(const Quantity& quantity,
                                        std::optional<int> component,
                                        bool magnitude,
                                        std::optional<int16_t> decimals) const {
    // Text is passed through as it is, with no factor, rounding or magnitude applied.
    if (const std::string* text = std::get_if<std::string>(&quantity.value))
      return *text;
    std::optional<double> number = NumberOf(quantity, component);
    if (!number) return std::nullopt;
    if (magnitude) *number = std::abs(*number);
    // With a length of 1.5 m, millimetres and two decimals this is 1.5 * 1000, shown as 1500.00.
    return Number(*number * UnitOf(quantity.dimension).factor, decimals);
  }

  void AddLine(const std::string& line) { text_ += line + line_end_; }

  void AddFigure(const TextLine& line) {
    const Quantity& quantity = QuantityOf(line.path);
    const DisplayUnit unit = UnitOf(quantity.dimension);
    std::string name = line.name;
    // A name given by the layout is used as it stands. Otherwise the unit set's own name for the
    // figure goes before the quantity's, and a vector's component adds its letter, as in "Center
    // Y".
    if (name.empty()) {
      name =
          unit.long_figure_name.empty() ? quantity.name : unit.long_figure_name;
      // The component must be 0 to 2 here, as it indexes the three letters.
      if (line.component) name += std::string(" ") + "XYZ"[*line.component];
    }
    const std::optional<std::string> value =
        FigureText(quantity, line.component, line.magnitude, std::nullopt);
    // An absent figure drops its whole line unless the layout says what to write in its place.
    if (!value) {
      if (line.absent_text) AddLine(name + " = " + *line.absent_text);
      return;
    }
    std::string out = name + " = " + *value;
    if (!unit.long_name.empty() &&
        !std::holds_alternative<std::string>(quantity.value))
      out += " " + unit.long_name;
    // The positive suffix switches all three on; the others are not looked at without it. The sign
    // is read from the stored value because the text may already be a magnitude: a trim of -0.25 m
    // is shown as 250.00 millimeters with the negative suffix.
    if (!line.positive_suffix.empty()) {
      const double signed_value = *NumberOf(quantity, line.component);
      out += signed_value > 0   ? line.positive_suffix
             : signed_value < 0 ? line.negative_suffix
                                : line.zero_suffix;
    }
    AddLine(out);
  }

  // Joins the pieces into one line with nothing added between them. Unlike AddFigure it writes the
  // line even when a figure is absent, with "-" in its place.
  void AddPieces(const TextLine& line) {
    std::string out;
    for (const Piece& piece : line.pieces) {
      switch (piece.kind) {
        case Piece::Kind::kLiteral:
          out += piece.text;
          break;
        case Piece::Kind::kFigure:
          out += FigureText(QuantityOf(piece.text), std::nullopt,
                            piece.magnitude, piece.decimals)
                     .value_or("-");
          break;
        case Piece::Kind::kUnit:
          out += UnitOf(QuantityOf(piece.text).dimension).short_name;
          break;
        case Piece::Kind::kColumnName:
          out += ColumnHeader(ColumnOf(piece.text, piece.column),
                              TableStyle::kUnitsBelow);
          break;
      }
    }
    AddLine(out);
  }

  // Finds a column by its key, not its shown name. A missing table and a missing column end in the
  // same exception.
  const Column& ColumnOf(const std::string& table_path,
                         const std::string& key) const {
    const Table* table = TableAt(sheet_, table_path);
    if (table) {
      for (const Column& column : table->columns)
        if (column.key == key) return column;
    }
    throw std::logic_error("no column " + table_path + "/" + key);
  }

  // A column's name in the unit set, as a table headed in `style` shows it.
  std::string ColumnHeader(const Column& column, TableStyle style) const {
    const DisplayUnit unit = UnitOf(column.dimension);
    // Units below go with the short name and units beside with the long one, so immersion in the
    // metre set is headed "TPC" in the first style.
    const std::string& renamed = style == TableStyle::kUnitsBelow
                                     ? unit.short_figure_name
                                     : unit.long_figure_name;
    return renamed.empty() ? column.name : renamed;
  }

  // Each column as wide as its widest cell, right-aligned, two blanks
  // between columns and none after the last cell.
  void AddTable(const TextLine& line) {
    const Table* table = TableAt(sheet_, line.path);
    if (!table) throw std::logic_error("no table " + line.path);
    // Cells are gathered by column, since a width is known only when the whole column is. Each
    // column gets the same header lines and the same shown rows, so all have equal length and
    // columns[0] can stand for them below.
    std::vector<std::vector<std::string>> columns;
    for (size_t c = 0; c < table->columns.size(); ++c) {
      const Column& column = table->columns[c];
      if (!(column.forms & kTextForm)) continue;
      const DisplayUnit unit = UnitOf(column.dimension);
      std::vector<std::string> cells;
      const std::string name = ColumnHeader(column, line.table_style);
      if (line.table_style == TableStyle::kUnitsBelow) {
        cells.push_back(name);
        // The unit line is pushed even when the unit is empty, or this column's cells would stand
        // one line higher than the others.
        cells.push_back(unit.short_name.empty() ? std::string()
                                                : "(" + unit.short_name + ")");
      } else {
        cells.push_back(
            unit.long_name.empty() ? name : name + " (" + unit.long_name + ")");
      }
      for (const Row& row : table->rows) {
        if (!row.shown) continue;
        const Value& value = row.cells.at(c);
        if (const double* number = std::get_if<double>(&value)) {
          cells.push_back(Number(*number * unit.factor));
        } else if (const std::string* text = std::get_if<std::string>(&value)) {
          cells.push_back(*text);
        } else {
          cells.push_back("-");
        }
      }
      columns.push_back(std::move(cells));
    }
    // With no column for the text form there is no columns[0] to read, and nothing is written.
    if (columns.empty()) return;
    std::vector<size_t> widths;
    for (const std::vector<std::string>& cells : columns) {
      size_t width = 0;
      for (const std::string& cell : cells)
        width = std::max(width, cell.size());
      widths.push_back(width);
    }
    for (size_t l = 0; l < columns[0].size(); ++l) {
      std::string out;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) out += "  ";
        out +=
            std::string(widths[c] - columns[c][l].size(), ' ') + columns[c][l];
      }
      // Cuts the blanks that padding leaves behind an empty last cell, as in the unit line. For a
      // line of blanks only, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole line
      // is erased.
      out.erase(out.find_last_not_of(' ') + 1);
      AddLine(out);
    }
  }

  // Criteria keep the units they are stated in, with at least three
  // decimals: their limits (0.055 m·rad) need them.
  void AddCriteria(const TextLine& line) {
    const Criteria* criteria = CriteriaAt(sheet_, line.path);
    if (!criteria) throw std::logic_error("no criteria " + line.path);
    // A sheet with 1 decimal gives max(1, 3) = 3, so 0.0612 is shown as .061; one with 4 keeps its
    // 4.
    const int16_t decimals =
        std::max<int16_t>(sheet_.decimals, static_cast<int16_t>(3));
    for (const Criterion& c : criteria->items) {
      auto stated = [&](double value) {
        return Number(value, decimals) + " " + c.unit;
      };
      AddLine(c.name + ": required " + stated(c.required) + ", attained " +
              (c.attained ? stated(*c.attained) : "none") + ": " +
              (c.passed ? "pass" : "fail"));
    }
  }

  void Add(const TextLine& line) {
    switch (line.kind) {
      case TextLine::Kind::kGap:
        AddLine("");
        break;
      case TextLine::Kind::kFigure:
        AddFigure(line);
        break;
      case TextLine::Kind::kPieces:
        AddPieces(line);
        break;
      case TextLine::Kind::kVerbatim:
        // The line ends inside the text are converted first, then AddLine adds one more, so a text
        // that already ends in a line end is followed by an empty line.
        AddLine(WithLineEnds(line.text, line_end_));
        break;
      case TextLine::Kind::kTable:
        AddTable(line);
        break;
      case TextLine::Kind::kCriteria:
        AddCriteria(line);
        break;
    }
  }

  const Sheet& sheet_;
  const std::string& decimal_symbol_;
  const std::string& line_end_;
  std::string text_;
};

}  // namespace

std::string SheetText(const Sheet& sheet, const std::string& decimal_symbol,
                      const std::string& line_end) {
  return TextWriter(sheet, decimal_symbol, line_end).Write();
}

// Replaces each line end, whether CR LF, CR or LF, by line_end. With "\n" the text "a\r\nb\rc"
// becomes "a\nb\nc".
std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // Steps over the LF of a pair, which would otherwise count as a second line end.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += line_end;
    } else if (text[i] == '\n') {
      out += line_end;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tarvenholm
