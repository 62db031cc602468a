/*
 * Finds entries in a sheet by path, builds its entries and text lines, and gives each dimension
 * its factor and names in a unit set. The typed lookups share one walk down the nested sections
 * and yield nullptr both for a missing key and for an entry of another type. The line builders
 * store paths without resolving them, so a line can be made before the entry it names. Values are
 * not converted here; a caller applies the factor.
 */
#include "app/sheet.h"

#include <utility>

#include "report/units.h"

namespace tarvenholm {

namespace {

// The entry of `section` keyed `key`; nullptr when there is none.
const Entry* EntryIn(const Section& section, const std::string& key) {
  for (const Entry& entry : section.entries) {
    // Works for every alternative of the variant because each has a `key` string; a new
    // alternative needs one too. Returning its address avoids a copy per entry.
    const std::string* entry_key = std::visit(
        [](const auto& item) -> const std::string* { return &item.key; },
        entry.item);
    if (*entry_key == key) return &entry;
  }
  return nullptr;
}

// Takes one key per turn: "starboard/initial_gm_m" first finds "starboard", then looks for
// "initial_gm_m" among that section's entries. The pointer returned points into `sheet`, so it
// lasts only while those entries stay in place.
const Entry* EntryAt(const Sheet& sheet, const std::string& path) {
  const Section* section = &sheet.root;
  size_t from = 0;
  while (true) {
    const size_t slash = path.find('/', from);
    // On the last key `slash` is npos, and substr cuts the oversized count at the end of the path.
    const Entry* entry = EntryIn(*section, path.substr(from, slash - from));
    if (!entry || slash == std::string::npos) return entry;
    // Only a section can be descended into; a path that goes on past a quantity, table or criteria
    // finds nothing.
    section = std::get_if<Section>(&entry->item);
    if (!section) return nullptr;
    from = slash + 1;
  }
}

template <typename T>
const T* ItemAt(const Sheet& sheet, const std::string& path) {
  const Entry* entry = EntryAt(sheet, path);
  return entry ? std::get_if<T>(&entry->item) : nullptr;
}

}  // namespace

// Inside the parentheses each name means the parameter, not the member it shares its name with, so
// the arguments are what is moved from.
Column::Column(std::string key, std::string name, std::string long_name,
               Dimension dimension, unsigned forms, std::string csv_key)
    : key(std::move(key)),
      name(std::move(name)),
      long_name(std::move(long_name)),
      dimension(dimension),
      forms(forms),
      csv_key(std::move(csv_key)) {}

DisplayUnit::DisplayUnit(double factor, std::string short_name,
                         std::string long_name, std::string short_figure_name,
                         std::string long_figure_name)
    : factor(factor),
      short_name(std::move(short_name)),
      long_name(std::move(long_name)),
      short_figure_name(std::move(short_figure_name)),
      long_figure_name(std::move(long_figure_name)) {}

Value ValueOf(const std::optional<double>& value) {
  // Tests presence, not the number: a present 0 stays 0 and does not become null.
  if (value) return *value;
  return std::monostate{};
}

const Quantity* QuantityAt(const Sheet& sheet, const std::string& path) {
  return ItemAt<Quantity>(sheet, path);
}

const Table* TableAt(const Sheet& sheet, const std::string& path) {
  return ItemAt<Table>(sheet, path);
}

const Criteria* CriteriaAt(const Sheet& sheet, const std::string& path) {
  return ItemAt<Criteria>(sheet, path);
}

Entry QuantityEntry(std::string key, std::string name, Dimension dimension,
                    Value value) {
  return Entry{
      Quantity{std::move(key), std::move(name), dimension, std::move(value)}};
}

TextLine Gap() { return TextLine{}; }

TextLine FigureLine(std::string path) {
  TextLine line;
  line.kind = TextLine::Kind::kFigure;
  line.path = std::move(path);
  return line;
}

// A one-piece line, so it takes the same kind as mixed lines and needs none of its own.
TextLine LiteralLine(std::string text) {
  return PiecesLine({Literal(std::move(text))});
}

TextLine PiecesLine(std::vector<Piece> pieces) {
  TextLine line;
  line.kind = TextLine::Kind::kPieces;
  line.pieces = std::move(pieces);
  return line;
}

TextLine TableLine(std::string path, TableStyle style) {
  TextLine line;
  line.kind = TextLine::Kind::kTable;
  line.path = std::move(path);
  line.table_style = style;
  return line;
}

TextLine CriteriaLine(std::string path) {
  TextLine line;
  line.kind = TextLine::Kind::kCriteria;
  line.path = std::move(path);
  return line;
}

TextLine VerbatimLine(std::string text) {
  TextLine line;
  line.kind = TextLine::Kind::kVerbatim;
  line.text = std::move(text);
  return line;
}

Piece Literal(std::string text) {
  Piece piece;
  piece.text = std::move(text);
  return piece;
}

// The path travels in `text`; `kind` alone tells it from literal words.
Piece Figure(std::string path) {
  Piece piece;
  piece.kind = Piece::Kind::kFigure;
  piece.text = std::move(path);
  return piece;
}

DisplayUnit DisplayUnitOf(Dimension dimension, int16_t units_index) {
  const DisplayUnits u = DisplayUnitsOf(units_index);
  // `units_index` picks from these three-element tables directly, so it must be 0, 1 or 2.
  static const char* const kArea[3] = {"in^2", "mm^2", "m^2"};
  static const char* const kVolume[3] = {"in^3", "mm^3", "m^3"};
  static const char* const kMass[3] = {"lb", "g", "kg"};
  static const char* const kOneLength[3] = {"inch", "millimeter", "meter"};
  const char* const mass = kMass[units_index];
  const std::string one = kOneLength[units_index];
  // Immersion and the moment to change trim come per centimetre in tonnes
  // in the metre set, per length unit in its mass unit in the others, where
  // they have other names too.
  constexpr double kPerTonneCentimetre = 1e5;  // kg/m in one t/cm
  const bool metres = units_index == 2;
  const bool inches = units_index == 0;
  switch (dimension) {
    case Dimension::kNumber:
    case Dimension::kStiffness:
    case Dimension::kMassMatrix:
      // Factor 1 and empty names: the value stays as held and has no unit to show.
      return {};
    case Dimension::kLength:
      return {u.length, u.word, u.length_name};
    case Dimension::kArea:
      return {u.area, kArea[units_index], u.area_name};
    case Dimension::kVolume:
      return {u.volume, kVolume[units_index], u.volume_name};
    case Dimension::kMass:
      return {u.mass, mass, u.mass_name};
    case Dimension::kAngle:
      return {1, "deg", "degrees"};
    case Dimension::kAngleRadians:
      return {1, "rad", "radians"};
    case Dimension::kLeverArea:
      // Only the metre part scales; the radians are the same in every set.
      return {u.length, u.word + "-rad", "radian-" + u.length_name};
    case Dimension::kImmersion:
      if (metres) return {1, "t/cm", "tonnes per centimeter", "TPC", "TPC"};
      // Mass per length, so the length factor divides: 1 t/cm is 1000 kg over 0.01 m, or 1e5 kg/m,
      // which makes 1e5 g/mm in the millimetre set.
      return {kPerTonneCentimetre * (u.mass / u.length),
              std::string(mass) + "/" + u.word, u.mass_name + " per " + one,
              inches ? "PPI" : "Immersion", inches ? "PPI" : "Immersion"};
    case Dimension::kTrimMoment:
      if (metres) {
        return {1, "t-m/cm", "tonne-meters per centimeter", "MCT 1cm",
                "MCT 1 cm"};
      }
      // A moment per length has a length above and below, so the length factors cancel and only
      // mass converts: 1 t·m/cm becomes 1e8 mm-g/mm.
      return {kPerTonneCentimetre * u.mass, u.word + "-" + mass + "/" + u.word,
              one + "-" + u.mass_name + " per " + one, inches ? "MTI" : "MCT",
              inches ? "MTI" : "Moment to trim"};
    case Dimension::kDensity:
      return {1, "kg/m^3", "kilograms per cubic meter"};
    case Dimension::kAcceleration:
      return {1, "m/s^2", "meters per second squared"};
    case Dimension::kSecondMoment:
      // Fourth power of length, got by squaring the area factor: 1 m^4 is 1e6 * 1e6 = 1e12 mm^4.
      return {u.area * u.area, u.word + "^4", u.length_name + " to the fourth"};
    case Dimension::kInertia:
      return {u.mass * u.area, std::string(mass) + "-" + kArea[units_index],
              u.mass_name + " " + u.area_name};
    case Dimension::kTime:
      return {1, "s", "seconds"};
  }
  // Reached only by a value that matches no case; the switch has no default, so compilers can warn
  // when a new dimension lacks one.
  return {};
}

}  // namespace tarvenholm
