// A study's results as one description that every written form renders:
// named quantities with their dimension, tables of rows, criteria and notes
// as records, and the layout of the text form. The writers of
// app/sheet_writers.h turn a sheet into text, CSV or JSON; none of them
// knows which command made it.
//
// Values are held in the unit their key names, SI but for the few the
// dimension says (degrees, tonnes per centimetre); the text form converts
// them to the sheet's unit set, the only place any conversion happens.

#ifndef TARVENHOLM_APP_SHEET_H_
#define TARVENHOLM_APP_SHEET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/note.h"
#include "base/geometry.h"

namespace tarvenholm {

// What a quantity measures, and so the unit its value is held in.
enum class Dimension {
  kNumber,        // a pure number: a ratio, a coefficient, a count, a text
  kLength,        // m
  kArea,          // m²
  kVolume,        // m³
  kMass,          // kg
  kAngle,         // degrees
  kAngleRadians,  // radians
  kLeverArea,     // m·rad, an area under the righting-lever curve
  kImmersion,     // t/cm, mass per length of immersion
  kTrimMoment,    // t·m/cm, moment per length of trim
  kDensity,       // kg/m³
  kAcceleration,  // m/s²
  kSecondMoment,  // m⁴
  kStiffness,     // a hydrostatic stiffness matrix, N/m, N and N·m/rad
  kInertia,       // kg·m², a moment or product of inertia
  kMassMatrix,    // a rigid-body mass matrix, kg and kg·m²
  kTime,          // s
};

using Matrix = std::vector<std::vector<double>>;
// Null (absent), a number, a whole number, a flag, a text, a vector, a list
// of texts or a matrix.
using Value = std::variant<std::monostate, double, long long, bool, std::string,
                           Vector3, std::vector<std::string>, Matrix>;

// `value` when it is there, null when not.
Value ValueOf(const std::optional<double>& value);

struct Quantity {
  std::string key;   // snake_case with its unit: "gz_m", "tpc_t_per_cm"
  std::string name;  // what the text calls it: "Initial GM"
  Dimension dimension = Dimension::kNumber;
  Value value;
  bool in_json = true;  // false for a figure only the text shows
};

// Which written forms show a column.
enum Form : unsigned { kTextForm = 1, kCsvForm = 2, kJsonForm = 4 };
constexpr unsigned kEveryForm = kTextForm | kCsvForm | kJsonForm;

struct Column {
  Column(std::string key, std::string name, std::string long_name,
         Dimension dimension, unsigned forms = kEveryForm,
         std::string csv_key = "");

  std::string key;   // the JSON key and, but for `csv_key`, the CSV header
  std::string name;  // the text header: "LCB"
  // The name in a drawing or a longer list: "BM transverse"; empty when it
  // is `name`.
  std::string long_name;
  Dimension dimension = Dimension::kNumber;
  unsigned forms = kEveryForm;
  std::string csv_key;  // the CSV header when it is not `key`
};

struct Row {
  std::vector<Value> cells;  // one a column
  // Whether the text and the CSV show it; JSON lists every row.
  bool shown = true;
};

struct Table {
  std::string key;
  std::vector<Column> columns;
  std::vector<Row> rows;
};

struct Criterion {
  std::string name;
  std::string unit;  // SI, as the criterion is stated
  double required = 0;
  std::optional<double> attained;  // absent when the curve never gets there
  bool passed = false;
};

struct Criteria {
  std::string key;
  std::vector<Criterion> items;
};

struct Entry;

// A group of entries: a JSON object, or null when absent.
struct Section {
  std::string key;
  bool absent = false;
  std::vector<Entry> entries;
};

struct Entry {
  std::variant<Quantity, Table, Criteria, Section> item;
};

// How the text form shows a table: each column's name over its short unit
// in brackets ("LCB" over "(m)"), or beside its long unit on one line
// ("GZ (meters)").
enum class TableStyle { kUnitsBelow, kUnitsBeside };

// One piece of a line of text.
struct Piece {
  enum class Kind {
    kLiteral,     // `text` as it stands
    kFigure,      // the quantity at path `text`, in the unit set
    kUnit,        // the short unit of the quantity at path `text`
    kColumnName,  // the text name of column `column` of table `text`
  };
  Kind kind = Kind::kLiteral;
  std::string text;
  std::string column;
  bool magnitude = false;           // the figure without its sign
  std::optional<int16_t> decimals;  // instead of the sheet's
};

// One line of the text form, or a block of lines.
struct TextLine {
  enum class Kind {
    kGap,       // an empty line
    kFigure,    // "NAME = VALUE UNIT" of the quantity at `path`
    kPieces,    // `pieces` joined
    kVerbatim,  // `text` with its line ends made the output's
    kTable,     // the table at `path`, right-aligned under its headers
    kCriteria,  // "NAME: required R, attained A: pass", one a criterion
  };
  Kind kind = Kind::kGap;
  std::string path;  // keys from the sheet's top, parted by '/'
  // kFigure: the vector component shown (0, 1, 2) and the name instead of
  // the quantity's ("Center of buoyancy X" by default for component 0).
  std::optional<int> component;
  std::string name;
  bool magnitude = false;
  // kFigure: after the unit, by the sign of the value; "positive" is also
  // used for zero when `zero_suffix` is empty.
  std::string positive_suffix, negative_suffix, zero_suffix;
  // kFigure: shown for an absent value; without it the line is left out.
  std::optional<std::string> absent_text;
  std::vector<Piece> pieces;
  std::string text;
  TableStyle table_style = TableStyle::kUnitsBelow;
};

// The version of every JSON document a sheet is written as. It goes up
// when a key changes its meaning or goes away; new keys leave it.
constexpr int kFormatVersion = 1;

struct Sheet {
  // The unit set of the text form (0 inches, 1 millimetres, 2 metres) and
  // its decimals.
  int16_t units_index = 2;
  int16_t decimals = 4;
  Section root;
  std::vector<TextLine> text;
  // The key of the top-level table the CSV form writes; empty: no CSV.
  std::string csv_table;
  std::vector<Note> notes;
};

// The quantity, table or criteria at `path` ("starboard/initial_gm_m");
// nullptr when there is none.
const Quantity* QuantityAt(const Sheet& sheet, const std::string& path);
const Table* TableAt(const Sheet& sheet, const std::string& path);
const Criteria* CriteriaAt(const Sheet& sheet, const std::string& path);

// Builders of a sheet's entries and lines.
Entry QuantityEntry(std::string key, std::string name, Dimension dimension,
                    Value value);
TextLine Gap();
TextLine FigureLine(std::string path);
// A line of `text` as it stands.
TextLine LiteralLine(std::string text);
// A line of `pieces` joined.
TextLine PiecesLine(std::vector<Piece> pieces);
// The table at `path`, headed in `style`.
TextLine TableLine(std::string path, TableStyle style);
// The criteria at `path`, one a line.
TextLine CriteriaLine(std::string path);
// `text` with its line ends made the output's.
TextLine VerbatimLine(std::string text);
Piece Literal(std::string text);
Piece Figure(std::string path);

// A dimension as the text shows it in a unit set: the factor from the unit
// the value is held in, the unit's short ("m^2") and long ("square meters")
// name, and the name of the figure where the unit set renames it (PPI for
// TPC in inches); empty where it does not.
struct DisplayUnit {
  DisplayUnit(double factor = 1, std::string short_name = "",
              std::string long_name = "", std::string short_figure_name = "",
              std::string long_figure_name = "");

  double factor = 1;
  std::string short_name;
  std::string long_name;
  std::string short_figure_name;
  std::string long_figure_name;
};
DisplayUnit DisplayUnitOf(Dimension dimension, int16_t units_index);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SHEET_H_
