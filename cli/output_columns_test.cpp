// Reads every column of the tables `hydrostatics`, `stability` and `measure`
// print back by its name (a text header, a CSV header field, a JSON key) and
// checks that it holds the quantity the name says. The expected figures come
// from the study computed in this process, never from the writers. Each
// fixture is chosen so that, at a chosen row, the quantities of one
// dimension all differ: two columns that traded places would show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/floating_assembly.h"
#include "app/hydrostatics_study.h"
#include "app/inertia.h"
#include "app/stability_study.h"
#include "app/study.h"
#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {
namespace {

using Json = nlohmann::json;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line + ",");
  for (std::string field; std::getline(in, field, ',');)
    fields.push_back(field);
  return fields;
}

// The index of the first line of `lines` that starts with `start` after
// its blanks; lines.size() when none does.
size_t LineStartingWith(const std::vector<std::string>& lines,
                        const std::string& start) {
  for (size_t l = 0; l < lines.size(); ++l) {
    const size_t first = lines[l].find_first_not_of(' ');
    if (first != std::string::npos &&
        lines[l].compare(first, start.size(), start) == 0)
      return l;
  }
  return lines.size();
}

// The member `key` of `object`; a string that says it is missing when it
// is.
Json Member(const Json& object, const std::string& key) {
  return object.contains(key) ? object.at(key) : Json("<no " + key + ">");
}

std::set<std::string> KeysOf(const Json& object) {
  std::set<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it)
    keys.insert(it.key());
  return keys;
}

// A text table: its header line, where each header is found by name, and
// the lines under it. Every cell is right-aligned under its header, so a
// column's cells end where its header ends.
class TextTable {
 public:
  TextTable(std::string header, std::vector<std::string> lines)
      : header_(std::move(header)), lines_(std::move(lines)) {}

  size_t LineCount() const { return lines_.size(); }

  // Where `name` ends in the header, standing there as a whole cell and
  // only once; 0 when it does not.
  size_t EndOf(const std::string& name) const {
    size_t end = 0;
    int found = 0;
    for (size_t at = header_.find(name); at != std::string::npos;
         at = header_.find(name, at + 1)) {
      const size_t after = at + name.size();
      if ((at == 0 || header_[at - 1] == ' ') &&
          (after == header_.size() || header_[after] == ' ')) {
        end = after;
        ++found;
      }
    }
    return found == 1 ? end : 0;
  }

  // The cell of line `line` under the header `name`; empty where the line
  // holds nothing there.
  std::string Cell(const std::string& name, size_t line) const {
    const size_t end = EndOf(name);
    const std::string& text = lines_.at(line);
    if (end == 0 || end > text.size()) return "";
    if (end < text.size() && text[end] != ' ') return "<misaligned>";
    const size_t space = text.rfind(' ', end - 1);
    const size_t begin = space == std::string::npos ? 0 : space + 1;
    return text.substr(begin, end - begin);
  }

  // The header with the cells `names` blanked: what no name covers.
  std::string Uncovered(const std::vector<std::string>& names) const {
    std::string rest = header_;
    for (const std::string& name : names) {
      const size_t end = EndOf(name);
      if (end > 0)
        rest.replace(end - name.size(), name.size(), name.size(), ' ');
    }
    return rest.substr(0, rest.find_last_not_of(' ') + 1);
  }

 private:
  std::string header_;
  std::vector<std::string> lines_;
};

// A CSV table read by its header's names.
class CsvTable {
 public:
  explicit CsvTable(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty()) return;
    header_ = Fields(lines[0]);
    for (size_t l = 1; l < lines.size(); ++l) rows_.push_back(Fields(lines[l]));
  }

  const std::vector<std::string>& Header() const { return header_; }
  size_t RowCount() const { return rows_.size(); }

  // The field of row `row` under `name`; nothing when the header has no
  // such field, or more than one.
  std::optional<std::string> Field(const std::string& name, size_t row) const {
    std::optional<size_t> column;
    for (size_t c = 0; c < header_.size(); ++c) {
      if (header_[c] != name) continue;
      if (column) return std::nullopt;
      column = c;
    }
    if (!column || *column >= rows_.at(row).size()) return std::nullopt;
    return rows_.at(row)[*column];
  }

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// A CSV field against the quantity it must hold: an unrounded number read
// back exactly, text as it stands, and nothing for an absent figure.
void ExpectCsvField(const Json& expected, const std::string& field) {
  if (expected.is_null()) {
    EXPECT_EQ("", field);
  } else if (expected.is_string()) {
    EXPECT_EQ(expected.get<std::string>(), field);
  } else {
    ASSERT_FALSE(field.empty());
    size_t used = 0;
    const double value = std::stod(field, &used);
    EXPECT_EQ(field.size(), used) << field;
    EXPECT_EQ(expected.get<double>(), value) << field;
  }
}

// Each CSV field of `columns` (those with a CSV name) at each of `rows`,
// found by its header name, and no field besides.
template <typename Column, typename Row>
void ExpectCsvColumns(const std::string& text,
                      const std::vector<Column>& columns,
                      const std::vector<Row>& rows) {
  const CsvTable csv(text);
  ASSERT_EQ(rows.size(), csv.RowCount());
  std::vector<std::string> names;
  for (const Column& column : columns) {
    if (!column.csv) continue;
    SCOPED_TRACE(std::string("CSV ") + column.csv);
    names.push_back(column.csv);
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::optional<std::string> field = csv.Field(column.csv, r);
      ASSERT_TRUE(field);
      ExpectCsvField(column.value(rows[r]), *field);
    }
  }
  EXPECT_THAT(csv.Header(), ::testing::UnorderedElementsAreArray(names));
}

// What a quantity measures: how each output converts it from SI, and the
// unit the text heads its column with.
enum class Dimension {
  kAngle,         // degrees
  kLength,        // m
  kArea,          // m²
  kVolume,        // m³
  kMass,          // kg
  kImmersion,     // t/cm, as the study gives it and CSV and JSON write it
  kTrimMoment,    // t·m/cm, likewise
  kNumber,        // no unit
  kFourthPower,   // m⁴, in JSON only
  kMassInTonnes,  // t, in JSON only
  kText,          // not a number
};

// 1 t/cm = 1000 kg / 0.01 m.
constexpr double kKgPerMetreInTonnesPerCm = 1e5;

// The SI figure `value` in the text of unit set `units_index` (0 inches,
// 1 millimetres, 2 metres). The metre set gives immersion and trim moment
// per centimetre in tonnes; the others per length unit in their mass unit.
double InTextUnits(double value, Dimension dimension, int16_t units_index) {
  const DisplayUnits u = DisplayUnitsOf(units_index);
  switch (dimension) {
    case Dimension::kLength:
      return value * u.length;
    case Dimension::kArea:
      return value * u.area;
    case Dimension::kVolume:
      return value * u.volume;
    case Dimension::kMass:
      return value * u.mass;
    case Dimension::kImmersion:
      return units_index == 2
                 ? value
                 : value * (kKgPerMetreInTonnesPerCm * (u.mass / u.length));
    case Dimension::kTrimMoment:
      return units_index == 2 ? value
                              : value * (kKgPerMetreInTonnesPerCm * u.mass);
    default:
      return value;
  }
}

// Every value of `values` differs from the others, also as `format` writes
// it, within each dimension.
void ExpectDistinctWithinDimensions(
    const std::vector<std::pair<Dimension, double>>& values,
    const std::function<std::string(Dimension, double)>& format) {
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = i + 1; j < values.size(); ++j) {
      if (values[i].first != values[j].first) continue;
      EXPECT_NE(values[i].second, values[j].second) << i << " and " << j;
      EXPECT_NE(format(values[i].first, values[i].second),
                format(values[j].first, values[j].second))
          << i << " and " << j;
    }
  }
}

class OutputColumnsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The study below reads the same empty settings folder the program
    // does.
    setenv("XDG_CONFIG_HOME", env_["XDG_CONFIG_HOME"].c_str(), 1);
    setenv("HOME", env_["HOME"].c_str(), 1);
  }

  // The options the commands that read geometry measure with.
  StudyOptions GeometryOptions(const std::string& file, int16_t units_index,
                               int16_t decimals) const {
    StudyOptions options;
    options.file = (folder_ / file).string();
    options.input.threads = 1;
    options.flags.units = static_cast<UnitSet>(units_index);
    options.flags.decimals = decimals;
    options.flags.marker = false;
    options.geometry = true;
    return options;
  }

  std::string Output(const std::vector<std::string>& args) {
    const ProgramRun run = Run(args);
    EXPECT_EQ(0, run.status) << run.err;
    return run.out;
  }
};

// The unit set of a --units word, with the text's decimals.
struct TextRun {
  const char* units;
  int16_t units_index;
  int16_t decimals;
};
const TextRun kTextRuns[] = {{"in", 0, 3}, {"mm", 1, 2}, {"m", 2, 4}};

// A column's name in the text of the inch, millimetre and metre sets, most
// the same in all three (so a bare name converts); none: not in the text.
struct TextName {
  TextName(const char* all) : by_set{all, all, all} {}
  TextName(const char* in, const char* mm, const char* m) : by_set{in, mm, m} {}
  std::array<const char*, 3> by_set;
};

// The table's columns: the text's name, the CSV's field (none: not in the
// CSV), the JSON key, and the figure of a row in SI (displacement_t in
// tonnes).
struct HydrostaticsColumn {
  TextName text;
  const char* csv;
  const char* json;
  Dimension dimension;
  std::function<Json(const TableRow&)> value;
};

const std::vector<HydrostaticsColumn>& HydrostaticsColumns() {
  using D = Dimension;
  using F = HydrostaticFigures;
  using Value = std::function<Json(const TableRow&)>;
  auto plain = [](double F::*figure) -> Value {
    return [figure](const TableRow& r) { return Json(r.Figures.*figure); };
  };
  auto optional = [](std::optional<double> F::*figure) -> Value {
    return [figure](const TableRow& r) {
      const std::optional<double>& v = r.Figures.*figure;
      return v ? Json(*v) : Json(nullptr);
    };
  };
  // TPC (t/cm) and MCT (t·m/cm) as the study gives them.
  auto per_cm = [](std::optional<double> F::*figure) -> Value {
    return [figure](const TableRow& r) {
      const std::optional<double>& v = r.Figures.*figure;
      return v ? Json(*v) : Json(nullptr);
    };
  };
  static const std::vector<HydrostaticsColumn> kColumns = {
      {"Draft", "draft_m", "draft_m", D::kLength,
       [](const TableRow& r) { return Json(r.Draft); }},
      {"Displ", "displacement_kg", "displacement_kg", D::kMass,
       plain(&F::Displacement)},
      {"Volume", "volume_m3", "volume_m3", D::kVolume, plain(&F::Volume)},
      {"LCB", "lcb_m", "lcb_m", D::kLength, plain(&F::LCB)},
      {"KB", "kb_m", "kb_m", D::kLength, plain(&F::KB)},
      {"LCF", "lcf_m", "lcf_m", D::kLength, optional(&F::LCF)},
      {"WPA", "waterplane_area_m2", "waterplane_area_m2", D::kArea,
       optional(&F::WaterplaneArea)},
      {"BMT", "bm_transverse_m", "bm_transverse_m", D::kLength,
       optional(&F::BMT)},
      {"BML", "bm_longitudinal_m", "bm_longitudinal_m", D::kLength,
       optional(&F::BML)},
      {"KMT", "km_transverse_m", "km_transverse_m", D::kLength,
       optional(&F::KMT)},
      {"KML", "km_longitudinal_m", "km_longitudinal_m", D::kLength,
       optional(&F::KML)},
      {{"PPI", "Immersion", "TPC"},
       "tpc_t_per_cm",
       "tpc_t_per_cm",
       D::kImmersion,
       per_cm(&F::TPC)},
      {{"MTI", "MCT", "MCT 1cm"},
       "mct_1cm_from_bml_t_m_per_cm",
       "mct_1cm_t_m_per_cm",
       D::kTrimMoment,
       per_cm(&F::MCT)},
      {"LWL", "lwl_m", "lwl_m", D::kLength, optional(&F::LWL)},
      {"BWL", "bwl_m", "bwl_m", D::kLength, optional(&F::BWL)},
      {"AM", "midship_area_m2", "midship_area_m2", D::kArea,
       optional(&F::MidshipArea)},
      {"WSA", "wetted_area_m2", "wetted_area_m2", D::kArea,
       plain(&F::WettedArea)},
      {"Cb", "cb", "cb", D::kNumber, optional(&F::Cb)},
      {"Cp", "cp", "cp", D::kNumber, optional(&F::Cp)},
      {"Cm", "cm", "cm", D::kNumber, optional(&F::Cm)},
      {"Cw", "cw", "cw", D::kNumber, optional(&F::Cw)},
      {nullptr, nullptr, "waterplane_z_m", D::kLength,
       [](const TableRow& r) { return Json(r.WaterplaneZ); }},
      {nullptr, nullptr, "displacement_t", D::kMassInTonnes,
       plain(&F::DisplacementTonnes)},
      {nullptr, nullptr, "center_of_buoyancy_m", D::kLength,
       [](const TableRow& r) {
         const Vector3 b = r.Plane.FromPlane(r.Figures.CenterOfBuoyancy);
         return Json::array({b.X, b.Y, b.Z});
       }},
      {nullptr, nullptr, "tcf_m", D::kLength, optional(&F::TCF)},
      {nullptr, nullptr, "waterplane_it_m4", D::kFourthPower,
       optional(&F::WaterplaneIT)},
      {nullptr, nullptr, "waterplane_il_m4", D::kFourthPower,
       optional(&F::WaterplaneIL)},
      {nullptr, nullptr, "waterplane_ixy_m4", D::kFourthPower,
       optional(&F::WaterplaneIxy)},
  };
  return kColumns;
}

// The unit under a column of the text, by unit set.
std::string HydrostaticsUnit(Dimension dimension, int16_t units_index) {
  static const std::map<Dimension, std::array<const char*, 3>> kUnits = {
      {Dimension::kLength, {"(in)", "(mm)", "(m)"}},
      {Dimension::kArea, {"(in^2)", "(mm^2)", "(m^2)"}},
      {Dimension::kVolume, {"(in^3)", "(mm^3)", "(m^3)"}},
      {Dimension::kMass, {"(lb)", "(g)", "(kg)"}},
      {Dimension::kImmersion, {"(lb/in)", "(g/mm)", "(t/cm)"}},
      {Dimension::kTrimMoment, {"(in-lb/in)", "(mm-g/mm)", "(t-m/cm)"}},
      {Dimension::kNumber, {"", "", ""}},
  };
  return kUnits.at(dimension)[units_index];
}

// A hull of three boxes, its lowest point 0.25 above the origin: the body
// (x 0 to 10, 4 wide, 3 deep), a narrow keel under its middle and a block
// abaft its stern (the bow points to -x), off the centre plane. At a draft of 2
// the waterplane's ends and sides, the sections and the coefficients all
// differ.
class HydrostaticsColumnsTest : public OutputColumnsTest {
 protected:
  void SetUp() override {
    OutputColumnsTest::SetUp();
    Write("body.stl", BoxStlBetween({0, -2, 0.75}, {10, 2, 3.75}));
    Write("keel.stl", BoxStlBetween({3, -0.5, 0.25}, {7, 0.5, 0.75}));
    Write("block.stl", BoxStlBetween({10, -0.7, 0.75}, {12, 1.3, 3.75}));
    Write("hull.json", R"({"title": "Hull", "root": {"name": "Hull",
      "components": [
        {"name": "Body-1", "body": {"mesh": "body.stl", "units": "m"}},
        {"name": "Keel-1", "body": {"mesh": "keel.stl", "units": "m"}},
        {"name": "Block-1", "body": {"mesh": "block.stl", "units": "m"}}]}})");
  }
};

TEST_F(HydrostaticsColumnsTest, EveryColumnHoldsTheFigureItIsNamedFor) {
  // The same three drafts in each unit set; the middle one is 2 m (80 in).
  struct Case {
    TextRun text;
    const char* drafts;
    std::vector<double> in_units;
  };
  const Case kCases[] = {
      {kTextRuns[0], "60:100:20", {60, 80, 100}},
      {kTextRuns[1], "1500:2500:500", {1500, 2000, 2500}},
      {kTextRuns[2], "1.5:2.5:0.5", {1.5, 2, 2.5}},
  };
  constexpr size_t kChosenRow = 1;
  const std::vector<HydrostaticsColumn>& columns = HydrostaticsColumns();
  for (const Case& c : kCases) {
    const int16_t units = c.text.units_index;
    SCOPED_TRACE(c.text.units);
    Study study(GeometryOptions("hull.json", units, c.text.decimals));
    study.Load();
    study.Measure();
    HydrostaticsRequest request;
    for (double d : c.in_units)
      request.drafts.push_back(d / DisplayUnitsOf(units).length);
    FloatingAssembly assembly =
        BuildFloatingAssembly(study, kSeaWaterDensity, "hydrostatics");
    const HydrostaticTable table =
        TabulateHydrostatics(study, assembly, request).table;
    ASSERT_EQ(c.in_units.size(), table.Rows.size());

    auto text_of = [&](Dimension dimension, double value) {
      return FormatNumber(InTextUnits(value, dimension, units), c.text.decimals,
                          ".");
    };
    {
      SCOPED_TRACE("the chosen row tells the columns apart");
      std::vector<std::pair<Dimension, double>> values;
      for (const HydrostaticsColumn& column : columns) {
        const Json v = column.value(table.Rows[kChosenRow]);
        ASSERT_FALSE(v.is_null()) << column.json;
        if (v.is_number()) values.push_back({column.dimension, v});
      }
      ExpectDistinctWithinDimensions(values, text_of);
    }

    const std::vector<std::string> base = {
        "hydrostatics", "hull.json",
        "--drafts",     c.drafts,
        "--units",      c.text.units,
        "--decimals",   std::to_string(c.text.decimals)};
    auto with_format = [&](const char* format) {
      std::vector<std::string> args = base;
      args.push_back("--format");
      args.push_back(format);
      return args;
    };

    // The text: a line of names, a line of units, then the rows.
    const std::vector<std::string> text = Lines(Output(base));
    const size_t names_line = LineStartingWith(text, "Draft ");
    ASSERT_LT(names_line + 2, text.size());
    const TextTable names(text[names_line], {text[names_line + 1]});
    const TextTable rows(
        text[names_line],
        std::vector<std::string>(text.begin() + names_line + 2, text.end()));
    ASSERT_EQ(table.Rows.size(), rows.LineCount());
    std::vector<std::string> text_names;
    for (const HydrostaticsColumn& column : columns) {
      if (!column.text.by_set[units]) continue;
      const std::string name = column.text.by_set[units];
      SCOPED_TRACE("text " + name);
      text_names.push_back(name);
      ASSERT_NE(0u, names.EndOf(name));
      EXPECT_EQ(HydrostaticsUnit(column.dimension, units), names.Cell(name, 0));
      for (size_t r = 0; r < table.Rows.size(); ++r) {
        const Json v = column.value(table.Rows[r]);
        EXPECT_EQ(v.is_null() ? "-" : text_of(column.dimension, v),
                  rows.Cell(name, r))
            << "row " << r;
      }
    }
    EXPECT_EQ("", names.Uncovered(text_names));

    ExpectCsvColumns(Output(with_format("csv")), columns, table.Rows);

    const Json doc = Json::parse(Output(with_format("json")));
    ASSERT_EQ(table.Rows.size(), doc["rows"].size());
    for (size_t r = 0; r < table.Rows.size(); ++r) {
      const Json& row = doc["rows"][r];
      std::set<std::string> keys;
      for (const HydrostaticsColumn& column : columns) {
        keys.insert(column.json);
        EXPECT_EQ(column.value(table.Rows[r]), Member(row, column.json))
            << "JSON " << column.json << ", row " << r;
      }
      EXPECT_EQ(keys, KeysOf(row));
    }
  }
}

// The curve's columns: the text's header before its unit (none: not in the
// text), the CSV's field (none: not in the CSV), the JSON key, and the
// figure of a position.
struct StabilityColumn {
  const char* text;
  const char* csv;
  const char* json;
  Dimension dimension;
  std::function<Json(const HeeledPosition&)> value;
};

const char* KindWord(HeeledPosition::Kind kind) {
  switch (kind) {
    case HeeledPosition::Kind::kAsked:
      return "asked";
    case HeeledPosition::Kind::kRefined:
      return "refined";
    case HeeledPosition::Kind::kAuxiliary:
      return "auxiliary";
  }
  return "?";
}

const std::vector<StabilityColumn>& StabilityColumns() {
  using D = Dimension;
  using P = const HeeledPosition&;
  static const std::vector<StabilityColumn> kColumns = {
      {"Heel", "heel_deg", "heel_deg", D::kAngle,
       [](P p) { return Json(p.HeelDeg); }},
      {"Trim", "trim_deg", "trim_deg", D::kAngle,
       [](P p) { return Json(p.TrimDeg); }},
      {"Draft", "draft_m", "draft_m", D::kLength,
       [](P p) { return Json(p.Draft); }},
      {"GZ", "gz_m", "gz_m", D::kLength, [](P p) { return Json(p.GZ); }},
      {"KN", "kn_m", "kn_m", D::kLength, [](P p) { return Json(p.KN); }},
      {"Volume", "volume_m3", "volume_m3", D::kVolume,
       [](P p) { return Json(p.Volume); }},
      {nullptr, "kind", "kind", D::kText,
       [](P p) { return Json(KindWord(p.Origin)); }},
      {nullptr, nullptr, "center_of_buoyancy_m", D::kLength,
       [](P p) {
         const Vector3& b = p.CenterOfBuoyancy;
         return Json::array({b.X, b.Y, b.Z});
       }},
      {nullptr, nullptr, "at_point_body_jump", D::kText,
       [](P p) { return Json(p.AtPointBodyJump); }},
  };
  return kColumns;
}

// "GZ (inches)": the text's header of a column in unit set `units_index`.
std::string StabilityHeader(const StabilityColumn& column,
                            int16_t units_index) {
  const DisplayUnits u = DisplayUnitsOf(units_index);
  const std::string unit = column.dimension == Dimension::kAngle ? "degrees"
                           : column.dimension == Dimension::kLength
                               ? u.length_name
                               : u.volume_name;
  return std::string(column.text) + " (" + unit + ")";
}

// The box barge (10 × 4 × 2, density 200) with 25000 kg of ballast forward
// of its middle: it trims at every heel, so heel and trim differ, and so do
// draft, GZ and KN once it heels.
class StabilityColumnsTest : public OutputColumnsTest {
 protected:
  void SetUp() override {
    OutputColumnsTest::SetUp();
    Write("box.stl", BoxStlBetween({0, -2, 0}, {10, 2, 2}));
    Write("barge.json", R"({"title": "Barge", "density": 200,
      "root": {"name": "Barge", "components": [
        {"name": "Hull-1", "body": {"mesh": "box.stl", "units": "m"}},
        {"name": "Ballast-1",
         "body": {"centroid": [3, 0, 0.8], "volume": 0, "mass": 25000}}]}})");
  }
};

TEST_F(StabilityColumnsTest, EveryColumnHoldsTheFigureItIsNamedFor) {
  constexpr double kChosenHeel = 30;
  const std::vector<StabilityColumn>& columns = StabilityColumns();
  for (const TextRun& run : kTextRuns) {
    const int16_t units = run.units_index;
    SCOPED_TRACE(run.units);
    Study study(GeometryOptions("barge.json", units, run.decimals));
    study.Load();
    study.Measure();
    FloatingAssembly assembly =
        BuildFloatingAssembly(study, kSeaWaterDensity, "stability");
    StabilityRequest request;
    request.heels_deg = {0, 10, 20, 30, 40};
    const std::vector<HeeledPosition> points =
        HeelAssembly(study, assembly, request).result.Points;
    std::vector<HeeledPosition> shown;
    for (const HeeledPosition& p : points)
      if (Shown(p)) shown.push_back(p);

    auto text_of = [&](Dimension dimension, double value) {
      return FormatNumber(InTextUnits(value, dimension, units), run.decimals,
                          ".");
    };
    {
      SCOPED_TRACE("the chosen row tells the columns apart");
      const HeeledPosition* chosen = nullptr;
      for (const HeeledPosition& p : shown)
        if (p.HeelDeg == kChosenHeel) chosen = &p;
      ASSERT_TRUE(chosen);
      std::vector<std::pair<Dimension, double>> values;
      for (const StabilityColumn& column : columns) {
        const Json v = column.value(*chosen);
        if (v.is_number()) values.push_back({column.dimension, v});
      }
      ExpectDistinctWithinDimensions(values, text_of);
    }

    const std::vector<std::string> base = {
        "stability", "barge.json", "--heel",     "0:40:10",
        "--units",   run.units,    "--decimals", std::to_string(run.decimals)};
    auto with_format = [&](const char* format) {
      std::vector<std::string> args = base;
      args.push_back("--format");
      args.push_back(format);
      return args;
    };

    // The text: the headers, the rows, then an empty line and the figures.
    const std::vector<std::string> text = Lines(Output(base));
    const size_t header = LineStartingWith(text, "Heel (");
    ASSERT_LT(header, text.size());
    size_t end = header + 1;
    while (end < text.size() && !text[end].empty()) ++end;
    const TextTable table(text[header],
                          std::vector<std::string>(text.begin() + header + 1,
                                                   text.begin() + end));
    ASSERT_EQ(shown.size(), table.LineCount());
    std::vector<std::string> headers;
    for (const StabilityColumn& column : columns) {
      if (!column.text) continue;
      const std::string name = StabilityHeader(column, units);
      SCOPED_TRACE("text " + name);
      headers.push_back(name);
      ASSERT_NE(0u, table.EndOf(name));
      for (size_t r = 0; r < shown.size(); ++r) {
        EXPECT_EQ(text_of(column.dimension, column.value(shown[r])),
                  table.Cell(name, r))
            << "row " << r;
      }
    }
    EXPECT_EQ("", table.Uncovered(headers));

    ExpectCsvColumns(Output(with_format("csv")), columns, shown);

    // JSON has every position, also those only the figures use.
    const Json doc = Json::parse(Output(with_format("json")));
    ASSERT_EQ(points.size(), doc["points"].size());
    for (size_t r = 0; r < points.size(); ++r) {
      const Json& point = doc["points"][r];
      std::set<std::string> keys;
      for (const StabilityColumn& column : columns) {
        keys.insert(column.json);
        EXPECT_EQ(column.value(points[r]), Member(point, column.json))
            << "JSON " << column.json << ", point " << r;
      }
      EXPECT_EQ(keys, KeysOf(point));
    }
  }
}

// A measured body and the centre of mass of all of them.
struct MeasuredRow {
  MeasuredBody body;
  Vector3 g;
};

Json MatrixJson(const Tensor3& t) {
  Json rows = Json::array();
  for (const auto& row : t)
    rows.push_back(Json::array({row[0], row[1], row[2]}));
  return rows;
}

Json VectorJson(const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); }

Tensor3 AboutG(const MeasuredRow& b) {
  return ShiftedTensor(*b.body.inertia, b.body.record.Mass,
                       Minus(b.body.record.Centroid, b.g));
}

// The bodies' columns: the CSV's field (none: not in the CSV), the JSON key
// (none: not in JSON), and the figure of a measured body.
struct MeasureColumn {
  const char* csv;
  const char* json;
  std::function<Json(const MeasuredRow&)> value;
};

const std::vector<MeasureColumn>& MeasureColumns() {
  using B = const MeasuredRow&;
  static const std::vector<MeasureColumn> kColumns = [] {
    std::vector<MeasureColumn> columns = {
        {"component", "component", [](B b) { return Json(b.body.component); }},
        {"x_m", nullptr, [](B b) { return Json(b.body.record.Centroid.X); }},
        {"y_m", nullptr, [](B b) { return Json(b.body.record.Centroid.Y); }},
        {"z_m", nullptr, [](B b) { return Json(b.body.record.Centroid.Z); }},
        {nullptr, "centroid_m",
         [](B b) { return VectorJson(b.body.record.Centroid); }},
        {"volume_m3", "volume_m3",
         [](B b) { return Json(b.body.record.Volume); }},
        {"mass_kg", "mass_kg", [](B b) { return Json(b.body.record.Mass); }},
        {nullptr, "shells",
         [](B b) {
           return b.body.shells > 0 ? Json(b.body.shells) : Json(nullptr);
         }},
        {nullptr, "inertia_kg_m2",
         [](B b) { return MatrixJson(*b.body.inertia); }},
        {nullptr, "inertia_about_g_kg_m2",
         [](B b) { return MatrixJson(AboutG(b)); }},
        {nullptr, "principal_moments_kg_m2",
         [](B b) { return VectorJson(PrincipalOf(*b.body.inertia).moments); }},
        {nullptr, "principal_axes",
         [](B b) { return MatrixJson(PrincipalOf(*b.body.inertia).axes); }},
        {nullptr, "radii_of_gyration_m",
         [](B b) {
           return VectorJson(
               *RadiiOfGyration(*b.body.inertia, b.body.record.Mass));
         }},
    };
    // The tensors' terms, about the body's own centre and about G.
    const std::pair<const char*, int> kTerms[] = {
        {"xx", 0}, {"yy", 4}, {"zz", 8}, {"xy", 1}, {"xz", 2}, {"yz", 5}};
    static const std::vector<std::string> names = [&] {
      std::vector<std::string> n;
      for (const char* prefix : {"i", "g_i"})
        for (const auto& term : kTerms)
          n.push_back(std::string(prefix) + term.first + "_kg_m2");
      return n;
    }();
    for (int about_g = 0; about_g < 2; ++about_g) {
      for (int k = 0; k < 6; ++k) {
        const int at = kTerms[k].second;
        columns.push_back(
            {names[about_g * 6 + k].c_str(), nullptr, [about_g, at](B b) {
               const Tensor3 t = about_g ? AboutG(b) : *b.body.inertia;
               return Json(t[at / 3][at % 3]);
             }});
      }
    }
    const char* const kRadii[] = {"kx_m", "ky_m", "kz_m"};
    for (int axis = 0; axis < 3; ++axis) {
      columns.push_back({kRadii[axis], nullptr, [axis](B b) {
                           const Vector3 k = *RadiiOfGyration(
                               *b.body.inertia, b.body.record.Mass);
                           return Json(axis == 0 ? k.X : axis == 1 ? k.Y : k.Z);
                         }});
    }
    return columns;
  }();
  return kColumns;
}

class MeasureColumnsTest : public OutputColumnsTest {};

// A mesh body turned about a slanting axis, so that each term of its
// inertia differs, and two point bodies, each with its own x, y, z, volume
// and mass.
TEST_F(MeasureColumnsTest, EveryColumnHoldsTheFigureItIsNamedFor) {
  Write("hull.stl", BoxStlBetween({1, 0.5, 0.25}, {4, 1.5, 1.25}));
  // 0.7 rad about (1, 2, 2) / 3, rows of the host's p' = p · R.
  Write("boat.json", R"({"title": "Boat", "density": 1000,
    "root": {"name": "Boat", "components": [
      {"name": "Hull-1", "body": {"mesh": "hull.stl", "units": "m"},
       "transform": [0.7909708331417675, -0.3772211664439025, 0.48173574987301876,
                     0.48173574987301876, 0.8693567707136047, -0.11022464565011411,
                     -0.3772211664439025, 0.3192538125083465, 0.8693567707136047,
                     0.3, -0.2, 0.1, 1]},
      {"name": "Keel-1",
       "body": {"centroid": [3.25, -0.125, -0.8], "volume": 0.4,
                "mass": 3600}},
      {"name": "Mast-1",
       "body": {"centroid": [2.75, 0.5, 6.5], "volume": 0.05,
                "mass": 120}}]}})");
  StudyOptions options;
  options.file = (folder_ / "boat.json").string();
  options.input.threads = 1;
  Study study(options);
  study.Load();
  study.Measure();
  std::vector<MeasuredRow> bodies;
  for (const MeasuredBody& body : study.Measured().bodies)
    bodies.push_back({body, study.Measured().totals.MassCenter});
  ASSERT_EQ(3u, bodies.size());
  const std::vector<MeasureColumn>& columns = MeasureColumns();
  for (const MeasuredRow& body : bodies) {
    SCOPED_TRACE(body.body.component + " tells the columns apart");
    std::vector<double> values;
    for (const MeasureColumn& column : columns) {
      const Json v = column.value(body);
      if (v.is_number_float()) values.push_back(v);
    }
    ASSERT_EQ(20u, values.size());
    // A point body has no inertia of its own: only its figures and its
    // terms about G differ.
    if (body.body.component != "Hull-1") {
      values.resize(5);
    }
    EXPECT_EQ(values.size(),
              std::set<double>(values.begin(), values.end()).size());
  }

  ExpectCsvColumns(Output({"measure", "boat.json", "--format", "csv"}), columns,
                   bodies);

  const Json doc =
      Json::parse(Output({"measure", "boat.json", "--format", "json"}));
  ASSERT_EQ(bodies.size(), doc["bodies"].size());
  for (size_t r = 0; r < bodies.size(); ++r) {
    const Json& body = doc["bodies"][r];
    std::set<std::string> keys;
    for (const MeasureColumn& column : columns) {
      if (!column.json) continue;
      keys.insert(column.json);
      EXPECT_EQ(column.value(bodies[r]), Member(body, column.json))
          << "JSON " << column.json << ", body " << r;
    }
    EXPECT_EQ(keys, KeysOf(body));
  }
}

}  // namespace
}  // namespace tarvenholm
