/*
 * Lays a hydrostatics report out as a Sheet: entries that hold the values, and text lines that
 * refer to them by key. One list of curves pairs a column's description with the function that
 * reads its value from a TableRow. HydrostaticsSheet walks that list for the headings and again
 * for the cells of a row, which keeps the two in step. The keys used in the text must match those
 * of the entries and columns exactly.
 */
#include <cmath>
#include <utility>

#include "app/sheets.h"

namespace tarvenholm {

namespace {

// The curves of form: what each column of the table holds.
struct Curve {
  Column column;
  // A plain function pointer: the lambdas below convert to it because they capture nothing, so a
  // curve can depend on its row alone.
  Value (*value)(const TableRow& row);
};

Value Optional(const std::optional<double>& value) { return ValueOf(value); }

// B is nowhere when nothing is below the water.
Value OfBuoyancy(const TableRow& row, double value) {
  // Negated so that a volume that is NaN also gives the empty value, which `Volume <= 0` would let
  // through.
  if (!(row.Figures.Volume > 0)) return {};
  return value;
}

// The order here is the order of the table's columns. A new curve is added in this one place, with
// its description and its reader together.
const std::vector<Curve>& Curves() {
  using D = Dimension;
  // Built on the first call and shared by later ones, so the reference returned stays valid.
  static const std::vector<Curve> kCurves = {
      {{"draft_m", "Draft", "", D::kLength},
       [](const TableRow& r) { return Value(r.Draft); }},
      {{"displacement_kg", "Displ", "Displacement", D::kMass},
       [](const TableRow& r) { return Value(r.Figures.Displacement); }},
      {{"volume_m3", "Volume", "", D::kVolume},
       [](const TableRow& r) { return Value(r.Figures.Volume); }},
      {{"lcb_m", "LCB", "", D::kLength},
       [](const TableRow& r) { return OfBuoyancy(r, r.Figures.LCB); }},
      {{"kb_m", "KB", "KB (VCB)", D::kLength},
       [](const TableRow& r) { return OfBuoyancy(r, r.Figures.KB); }},
      {{"lcf_m", "LCF", "", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.LCF); }},
      {{"waterplane_area_m2", "WPA", "Waterplane area", D::kArea},
       [](const TableRow& r) { return Optional(r.Figures.WaterplaneArea); }},
      {{"bm_transverse_m", "BMT", "BM transverse", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.BMT); }},
      {{"bm_longitudinal_m", "BML", "BM longitudinal", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.BML); }},
      {{"km_transverse_m", "KMT", "KM transverse", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.KMT); }},
      {{"km_longitudinal_m", "KML", "KM longitudinal", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.KML); }},
      {{"tpc_t_per_cm", "TPC", "Immersion", D::kImmersion},
       [](const TableRow& r) { return Optional(r.Figures.TPC); }},
      // No centre of mass belongs to a draft: MCT takes BM_L for GM_L, as
      // the CSV header says.
      {{"mct_1cm_t_m_per_cm", "MCT", "Moment to trim", D::kTrimMoment,
        kEveryForm, "mct_1cm_from_bml_t_m_per_cm"},
       [](const TableRow& r) { return Optional(r.Figures.MCT); }},
      {{"lwl_m", "LWL", "", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.LWL); }},
      {{"bwl_m", "BWL", "", D::kLength},
       [](const TableRow& r) { return Optional(r.Figures.BWL); }},
      {{"midship_area_m2", "AM", "Midship section", D::kArea},
       [](const TableRow& r) { return Optional(r.Figures.MidshipArea); }},
      {{"wetted_area_m2", "WSA", "Wetted surface", D::kArea},
       [](const TableRow& r) { return Value(r.Figures.WettedArea); }},
      {{"cb", "Cb", "", D::kNumber},
       [](const TableRow& r) { return Optional(r.Figures.Cb); }},
      {{"cp", "Cp", "", D::kNumber},
       [](const TableRow& r) { return Optional(r.Figures.Cp); }},
      {{"cm", "Cm", "", D::kNumber},
       [](const TableRow& r) { return Optional(r.Figures.Cm); }},
      {{"cw", "Cw", "", D::kNumber},
       [](const TableRow& r) { return Optional(r.Figures.Cw); }},
      // The rest only JSON gives.
      {{"waterplane_z_m", "Waterplane Z", "", D::kLength, kJsonForm},
       [](const TableRow& r) { return Value(r.WaterplaneZ); }},
      {{"displacement_t", "Displacement", "", D::kMass, kJsonForm},
       [](const TableRow& r) { return Value(r.Figures.DisplacementTonnes); }},
      {{"center_of_buoyancy_m", "Center of buoyancy", "", D::kLength,
        kJsonForm},
       [](const TableRow& r) {
         // The same rule as OfBuoyancy, repeated because this value is a point and OfBuoyancy
         // takes a single number. FromPlane brings the point from the waterplane's frame back to
         // the assembly's coordinates.
         if (!(r.Figures.Volume > 0)) return Value();
         return Value(r.Plane.FromPlane(r.Figures.CenterOfBuoyancy));
       }},
      {{"tcf_m", "TCF", "", D::kLength, kJsonForm},
       [](const TableRow& r) { return Optional(r.Figures.TCF); }},
      {{"waterplane_it_m4", "Waterplane IT", "", D::kSecondMoment, kJsonForm},
       [](const TableRow& r) { return Optional(r.Figures.WaterplaneIT); }},
      {{"waterplane_il_m4", "Waterplane IL", "", D::kSecondMoment, kJsonForm},
       [](const TableRow& r) { return Optional(r.Figures.WaterplaneIL); }},
      {{"waterplane_ixy_m4", "Waterplane Ixy", "", D::kSecondMoment, kJsonForm},
       [](const TableRow& r) { return Optional(r.Figures.WaterplaneIxy); }},
  };
  return kCurves;
}

}  // namespace

Sheet HydrostaticsSheet(const HydrostaticsReport& report,
                        std::vector<Note> notes) {
  Sheet sheet;
  sheet.units_index = report.units_index;
  sheet.decimals = report.decimals;
  sheet.notes = std::move(notes);
  // A reference into `sheet`, so what is pushed here lands in the sheet itself.
  std::vector<Entry>& e = sheet.root.entries;
  e.push_back(QuantityEntry("document", "Document", Dimension::kNumber,
                            report.document));
  e.push_back(QuantityEntry("water_density_kg_m3", "Water density",
                            Dimension::kDensity, report.water_density));
  e.push_back(
      QuantityEntry("trim_deg", "Trim", Dimension::kAngle, report.trim_deg));
  e.push_back(QuantityEntry("keel_z_m", "Keel Z", Dimension::kLength,
                            report.table.KeelZ));
  e.push_back(QuantityEntry("draft_station_x_m", "Draft station X",
                            Dimension::kLength, report.table.DraftStation));
  // A constant, not a figure of the report: it tells a reader of the data what the text below says
  // in words about MCT.
  e.push_back(QuantityEntry("mct_from_bm_longitudinal",
                            "MCT from BM longitudinal", Dimension::kNumber,
                            true));
  Table rows;
  rows.key = "rows";
  for (const Curve& curve : Curves()) rows.columns.push_back(curve.column);
  for (const TableRow& row : report.table.Rows) {
    Row cells;
    // The same walk as for the columns, so cell k answers to column k. An absent figure still
    // takes its cell; leaving it out would shift the rest of the row.
    for (const Curve& curve : Curves()) cells.cells.push_back(curve.value(row));
    rows.rows.push_back(std::move(cells));
  }
  e.push_back(Entry{std::move(rows)});
  // Names the table by the key set above; the table line at the end of the text uses the same key.
  sheet.csv_table = "rows";

  std::vector<Piece> title = {Literal("Hydrostatics of "), Figure("document"),
                              Literal(", ")};
  // The sign of the trim goes into the word and the number is shown as a magnitude: -2 reads "at a
  // trim of 2 degrees by the head", and +2 "by the stern". Exactly 0 reads "floating level".
  if (report.trim_deg != 0) {
    Piece trim = Figure("trim_deg");
    trim.magnitude = true;
    title.push_back(Literal("at a trim of "));
    title.push_back(trim);
    title.push_back(Literal(std::string(" degrees by the ") +
                            (report.trim_deg > 0 ? "stern" : "head") +
                            ", the drafts at the middle of the length"));
  } else {
    title.push_back(Literal("floating level"));
  }
  Piece density = Figure("water_density_kg_m3");
  // Fixed at one decimal, whatever number of decimals the report asks for.
  density.decimals = 1;
  title.push_back(Literal(", in water of "));
  title.push_back(density);
  title.push_back(Literal(" kg/m^3."));

  // Stands for the unit of the keel's height, taken from that entry, so that the text follows the
  // sheet's unit set.
  Piece keel_unit;
  keel_unit.kind = Piece::Kind::kUnit;
  keel_unit.text = "keel_z_m";
  // Takes the column's name from the table instead of spelling it out, so the sentence and the
  // heading cannot drift apart.
  Piece mct_name;
  mct_name.kind = Piece::Kind::kColumnName;
  mct_name.text = "rows";
  mct_name.column = "mct_1cm_t_m_per_cm";

  // The text holds references, not finished numbers. With "z" as the up axis, the second line has
  // "the lowest point (z = " followed by the keel's height and its unit.
  sheet.text = {
      PiecesLine(title),
      PiecesLine(
          {Literal("Drafts, KB and KM from the keel, the lowest point (" +
                   report.up_axis + " = "),
           Figure("keel_z_m"), Literal(" "), keel_unit,
           Literal("); LCB and LCF along x from the origin.")}),
      PiecesLine({Literal("No centre of mass belongs to a draft: "), mct_name,
                  Literal(" takes BM longitudinal for GM longitudinal, and "
                          "there is no GM.")}),
      LiteralLine(
          "Displ displacement, WPA waterplane area, AM immersed area of the "
          "midship section, WSA wetted surface; Cb and Cm with T the draft "
          "at the middle of the waterline. '-': absent (no waterplane; for "
          "LCB and KB, nothing below the water)."),
      Gap(),
      TableLine("rows", TableStyle::kUnitsBelow)};
  return sheet;
}

}  // namespace tarvenholm
