// The writers of a sheet on small hand-made sheets: what each form shows of
// absent values, of the rows and columns it leaves out, of names and units
// that change with the unit set, and of the structure JSON keeps.

#include "app/sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <tuple>

#include "app/html_page.h"
#include "app/sheet_writers.h"

namespace tarvenholm {
namespace {

using Json = nlohmann::ordered_json;

// A sheet of three figures and a two-row table, one row hidden, one column
// only JSON has and a text that would start a spreadsheet formula.
Sheet SmallSheet(int16_t units_index) {
  Sheet sheet;
  sheet.units_index = units_index;
  sheet.decimals = 2;
  std::vector<Entry>& e = sheet.root.entries;
  e.push_back(QuantityEntry("draft_m", "Draft", Dimension::kLength, 1.5));
  e.push_back(QuantityEntry("trim_m", "Trim", Dimension::kLength, -0.25));
  e.push_back(QuantityEntry("lcf_m", "LCF", Dimension::kLength, Value()));
  e.push_back(QuantityEntry("center_m", "Center", Dimension::kLength,
                            Vector3{1, 2, 3}));
  e.push_back(
      QuantityEntry("tpc_t_per_cm", "Immersion", Dimension::kImmersion, 0.5));
  Table table;
  table.key = "rows";
  table.columns = {{"name", "Name", "", Dimension::kNumber},
                   {"area_m2", "WPA", "", Dimension::kArea},
                   {"b_m", "B", "", Dimension::kLength, kJsonForm},
                   {"cb", "Cb", "", Dimension::kNumber}};
  table.rows = {{{std::string("=A1"), 2.0, Vector3{0, 0, 1}, Value()}, true},
                {{std::string("hidden"), 3.0, Vector3{}, 0.5}, false}};
  e.push_back(Entry{table});
  sheet.csv_table = "rows";
  return sheet;
}

TEST(SheetTextTest, FiguresInTheUnitSetWithTheirSignsAndAbsences) {
  Sheet sheet = SmallSheet(1);  // millimetres
  TextLine trim = FigureLine("trim_m");
  trim.magnitude = true;
  trim.positive_suffix = " by the stern";
  trim.negative_suffix = " by the head";
  trim.zero_suffix = " (even keel)";
  TextLine lcf = FigureLine("lcf_m");
  TextLine lcf_said = FigureLine("lcf_m");
  lcf_said.absent_text = "none";
  TextLine y = FigureLine("center_m");
  y.component = 1;
  sheet.text = {FigureLine("draft_m"),      trim, lcf, lcf_said, y,
                FigureLine("tpc_t_per_cm"), Gap()};
  EXPECT_EQ(SheetText(sheet, ",", "\r\n"),
            "Draft = 1500,00 millimeters\r\n"
            "Trim = 250,00 millimeters by the head\r\n"
            "LCF = none\r\n"
            "Center Y = 2000,00 millimeters\r\n"
            "Immersion = 50000,00 grams per millimeter\r\n"
            "\r\n");
}

TEST(SheetTextTest, TablesRightAlignedWithoutHiddenRowsOrJsonColumns) {
  Sheet sheet = SmallSheet(2);
  const TextLine below = TableLine("rows", TableStyle::kUnitsBelow);
  const TextLine beside = TableLine("rows", TableStyle::kUnitsBeside);
  sheet.text = {below, beside};
  // The unit line ends at the last unit; an absent cell is "-".
  EXPECT_EQ(SheetText(sheet, ".", "\n"),
            "Name    WPA  Cb\n"
            "      (m^2)\n"
            " =A1   2.00   -\n"
            "Name  WPA (square meters)  Cb\n"
            " =A1                 2.00   -\n");
}

TEST(SheetTextTest, NamesThatChangeWithTheUnitSet) {
  // Immersion and the trim moment are TPC and MCT 1 cm in metres, PPI and
  // MTI in inches.
  const std::tuple<int16_t, Dimension, const char*, const char*> kCases[] = {
      {2, Dimension::kImmersion, "TPC", "t/cm"},
      {0, Dimension::kImmersion, "PPI", "lb/in"},
      {1, Dimension::kImmersion, "Immersion", "g/mm"},
      {2, Dimension::kTrimMoment, "MCT 1cm", "t-m/cm"},
      {0, Dimension::kTrimMoment, "MTI", "in-lb/in"},
      {1, Dimension::kTrimMoment, "MCT", "mm-g/mm"},
  };
  for (const auto& [units, dimension, name, unit] : kCases) {
    const DisplayUnit shown = DisplayUnitOf(dimension, units);
    EXPECT_EQ(shown.short_figure_name, name) << units;
    EXPECT_EQ(shown.short_name, unit) << units;
  }
  // One tonne per centimetre is 100000 kg/m, 5599.74 lb/in.
  const DisplayUnit inches = DisplayUnitOf(Dimension::kImmersion, 0);
  EXPECT_NEAR(inches.factor, 5599.74, 0.01);
}

TEST(SheetTextTest, CriteriaKeepTheirUnitsWithThreeDecimalsAtLeast) {
  Sheet sheet;
  sheet.decimals = 1;
  Criteria criteria;
  criteria.key = "criteria";
  criteria.items = {
      {"Area 0 to 30", "m-rad", 0.055, 0.0612, true},
      {"Angle of maximum GZ", "degrees", 25, std::nullopt, false}};
  sheet.root.entries.push_back(Entry{criteria});
  sheet.text = {CriteriaLine("criteria")};
  EXPECT_EQ(SheetText(sheet, ".", "\n"),
            "Area 0 to 30: required .055 m-rad, attained .061 m-rad: pass\n"
            "Angle of maximum GZ: required 25.000 degrees, attained none: "
            "fail\n");
}

TEST(SheetTextTest, ALayoutNamingNothingThereIsAFaultOfTheProgram) {
  Sheet sheet = SmallSheet(2);
  sheet.text = {FigureLine("no_such_m")};
  EXPECT_THROW(SheetText(sheet, ".", "\n"), std::logic_error);
  sheet.text = {FigureLine("rows/name")};  // a table is not a section
  EXPECT_THROW(SheetText(sheet, ".", "\n"), std::logic_error);
}

TEST(SheetCsvTest, ShownRowsAndColumnsExactlyWithFormulasDefused) {
  EXPECT_EQ(SheetCsv(SmallSheet(0), "\r\n"),
            "name,area_m2,cb\r\n"
            "'=A1,2,\r\n");
  Sheet sheet = SmallSheet(2);
  Table& table = std::get<Table>(sheet.root.entries.back().item);
  table.columns[1].csv_key = "area, wetted";
  table.rows[0].cells[0] = std::string("a \"b\"");
  table.rows[0].cells[1] = 0.1;
  EXPECT_EQ(SheetCsv(sheet, "\n"),
            "name,\"area, wetted\",cb\n"
            "\"a \"\"b\"\"\",0.1,\n");
}

TEST(SheetJsonTest, VersionFirstEveryRowAndNullsWhereAbsent) {
  Sheet sheet = SmallSheet(0);
  Section absent;
  absent.key = "step_geometry";
  absent.absent = true;
  Section present;
  present.key = "starboard";
  present.entries = {QuantityEntry("gm_m", "GM", Dimension::kLength, 0.5)};
  Entry text_only =
      QuantityEntry("lcb_from_aft_m", "LCB from aft", Dimension::kLength, 4.0);
  std::get<Quantity>(text_only.item).in_json = false;
  sheet.root.entries.push_back(Entry{absent});
  sheet.root.entries.push_back(Entry{present});
  sheet.root.entries.push_back(text_only);

  const std::string text = SheetJson(sheet);
  EXPECT_EQ(text.back(), '\n');
  const Json doc = Json::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : doc.items()) keys.push_back(item.key());
  EXPECT_THAT(
      keys, ::testing::ElementsAre("format_version", "draft_m", "trim_m",
                                   "lcf_m", "center_m", "tpc_t_per_cm", "rows",
                                   "step_geometry", "starboard"));
  EXPECT_EQ(doc["format_version"], kFormatVersion);
  EXPECT_TRUE(doc["lcf_m"].is_null());
  EXPECT_EQ(doc["center_m"], Json::array({1.0, 2.0, 3.0}));
  EXPECT_TRUE(doc["step_geometry"].is_null());
  EXPECT_EQ(doc["starboard"]["gm_m"], 0.5);
  // JSON lists the hidden row too, and the column only it has.
  ASSERT_EQ(doc["rows"].size(), 2u);
  EXPECT_EQ(doc["rows"][1]["name"], "hidden");
  EXPECT_EQ(doc["rows"][0]["b_m"], Json::array({0.0, 0.0, 1.0}));
  EXPECT_TRUE(doc["rows"][0]["cb"].is_null());
}

TEST(SheetJsonTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  Sheet sheet;
  sheet.root.entries.push_back(QuantityEntry(
      "document", "Document", Dimension::kNumber, std::string("bo\xfft")));
  EXPECT_THAT(SheetJson(sheet), ::testing::HasSubstr("\"bo\xef\xbf\xbdt\""));
}

// The page's tables hold what the JSON holds, each leaf at its JSON path;
// names are text wherever they go, the scene's script included.
TEST(SheetHtmlTest, TablesHoldTheJsonLeavesAndNamesStayText) {
  Sheet sheet = SmallSheet(0);
  sheet.root.entries.push_back(QuantityEntry(
      "document", "Document", Dimension::kNumber, std::string("<b>&co")));
  Entry text_only =
      QuantityEntry("lcb_from_aft_m", "LCB from aft", Dimension::kLength, 4.0);
  std::get<Quantity>(text_only.item).in_json = false;
  sheet.root.entries.push_back(text_only);
  HtmlPage page;
  page.title = "Boat <1>";
  const std::string plain = SheetHtml(sheet, page);
  using ::testing::HasSubstr;
  using ::testing::Not;
  EXPECT_THAT(plain, HasSubstr("data-path=\"draft_m\">1.5<"));
  EXPECT_THAT(plain, HasSubstr("data-path=\"center_m/2\">3<"));
  EXPECT_THAT(plain, HasSubstr("data-path=\"lcf_m\" data-null>"));
  EXPECT_THAT(plain, HasSubstr("data-path=\"rows/1/name\">hidden<"));
  EXPECT_THAT(plain, HasSubstr("data-path=\"rows/0/b_m/2\">1<"));
  EXPECT_THAT(plain, HasSubstr("&lt;b&gt;&amp;co"));
  EXPECT_THAT(plain, HasSubstr("<title>Boat &lt;1&gt;</title>"));
  EXPECT_THAT(plain, Not(HasSubstr("lcb_from_aft_m")));
  // Without a scene the page has no script at all.
  EXPECT_THAT(plain, Not(HasSubstr("<script")));

  Scene scene;
  SceneBody body;
  body.name = "</script><img src=x>";
  body.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  body.mesh.corners = {0, 1, 2};
  scene.bodies.push_back(body);
  scene.full_triangles = 1;
  page.scene = scene;
  const std::string viewed = SheetHtml(sheet, page);
  // Inside the scene's script only "</" could end it early.
  EXPECT_THAT(viewed, Not(HasSubstr("</script><img src=x>")));
  EXPECT_THAT(viewed, HasSubstr("<\\/script><img src=x>"));
  EXPECT_THAT(viewed, HasSubstr("The view shows 1 of the bodies' 1 triangles"));
}

}  // namespace
}  // namespace tarvenholm
