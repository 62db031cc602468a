/*
 * Turns a solved righting-lever curve into one sheet from which the text, CSV and JSON forms are
 * all written. The values go into the sheet's entries first: the assembly's own figures, then the
 * table of heels, then a section for each side that has figures. The text layout is built after
 * them and holds no values, only paths such as "port/max_gz_m" that lead back to those entries. A
 * key changed in the entries must therefore be changed in the layout too.
 */
#include <cmath>
#include <utility>

#include "app/sheets.h"

namespace tarvenholm {

namespace {

// The word for how a heel came into the curve, as the "kind" column gives it. The auxiliary case
// leaves the switch for the final return, so a string comes back whatever the value.
const char* KindName(HeeledPosition::Kind kind) {
  switch (kind) {
    case HeeledPosition::Kind::kAsked:
      return "asked";
    case HeeledPosition::Kind::kRefined:
      return "refined";
    case HeeledPosition::Kind::kAuxiliary:
      break;
  }
  return "auxiliary";
}

// The figures and criteria of one side of the curve.
Section SideSection(const Side& side) {
  const CurveFigures& f = *side.figures;
  using D = Dimension;
  // Only a limit of exactly 40 is called "40 degrees"; any other, say 37.5, is worded as the
  // downflooding angle. The keys say "limit" in both cases, so a reader of the JSON finds the same
  // names whichever applies.
  const bool to_40 = f.AreaLimitDeg == 40;
  const std::string limit = to_40 ? "40 degrees" : "the downflooding angle";
  Section s;
  s.key = side.name;
  s.entries = {
      QuantityEntry("initial_gm_m", "Initial GM", D::kLength, f.InitialGM),
      QuantityEntry("max_gz_m", "Maximum GZ", D::kLength, f.MaxGZ),
      QuantityEntry("max_gz_heel_deg", "Angle of maximum GZ", D::kAngle,
                    f.MaxGZHeelDeg),
      QuantityEntry("vanishing_heel_deg", "Angle of vanishing stability",
                    D::kAngle, ValueOf(f.VanishingHeelDeg)),
      QuantityEntry("equilibrium_heel_deg", "Equilibrium heel", D::kAngle,
                    ValueOf(f.EquilibriumHeelDeg)),
      QuantityEntry("area_limit_deg", "Limit of the areas", D::kAngle,
                    f.AreaLimitDeg),
      QuantityEntry("area_0_30_m_rad", "Area 0 to 30 degrees", D::kLeverArea,
                    f.Area0To30),
      QuantityEntry("area_0_limit_m_rad", "Area 0 to " + limit, D::kLeverArea,
                    f.Area0ToLimit),
      QuantityEntry("area_30_limit_m_rad",
                    to_40 ? "Area 30 to 40 degrees"
                          : "Area 30 degrees to the downflooding angle",
                    D::kLeverArea, f.Area30ToLimit)};
  Criteria criteria;
  criteria.key = "criteria";
  for (const StabilityCriterion& c : f.Criteria) {
    // An attained value that is infinite or not a number is handed on as absent, since JSON has no
    // number for it; the pass or fail result is kept beside it.
    criteria.items.push_back({c.Name, c.Unit, c.Required,
                              std::isfinite(c.Attained)
                                  ? std::optional<double>(c.Attained)
                                  : std::nullopt,
                              c.Passed});
  }
  s.entries.push_back(Entry{std::move(criteria)});
  return s;
}

}  // namespace

Sheet StabilitySheet(const StabilityReport& report, std::vector<Note> notes) {
  const StabilityResult& r = report.result;
  using D = Dimension;
  Sheet sheet;
  sheet.units_index = report.units_index;
  sheet.decimals = report.decimals;
  sheet.notes = std::move(notes);
  std::vector<Entry>& e = sheet.root.entries;
  e = {QuantityEntry("document", "Document", D::kNumber, report.document),
       QuantityEntry("water_density_kg_m3", "Water density", D::kDensity,
                     report.water_density),
       QuantityEntry("mass_kg", "Mass", D::kMass, r.Mass),
       QuantityEntry("center_of_mass_m", "Center of mass", D::kLength,
                     r.MassCenter),
       QuantityEntry("keel_m", "Keel", D::kLength, r.Keel),
       QuantityEntry("kg_m", "KG", D::kLength, r.KG),
       QuantityEntry("symmetric", "Symmetric", D::kNumber, r.Symmetric),
       QuantityEntry("downflooding_deg", "Downflooding angle", D::kAngle,
                     ValueOf(report.downflooding))};

  // The points found only for the figures are in JSON alone.
  Table points;
  points.key = "points";
  // The cells of each row below are matched to these columns by position, so a column added or
  // moved here needs the same change there. The form flags keep the center of buoyancy and the
  // jump mark out of text and CSV, and the kind out of text.
  points.columns = {
      {"heel_deg", "Heel", "", D::kAngle},
      {"trim_deg", "Trim", "", D::kAngle},
      {"draft_m", "Draft", "", D::kLength},
      {"gz_m", "GZ", "", D::kLength},
      {"kn_m", "KN", "", D::kLength},
      {"volume_m3", "Volume", "", D::kVolume},
      {"center_of_buoyancy_m", "Center of buoyancy", "", D::kLength, kJsonForm},
      {"kind", "Kind", "", D::kNumber, kCsvForm | kJsonForm},
      {"at_point_body_jump", "At a point body's jump", "", D::kNumber,
       kJsonForm}};
  for (const HeeledPosition& p : r.Points) {
    points.rows.push_back({{p.HeelDeg, p.TrimDeg, p.Draft, p.GZ, p.KN, p.Volume,
                            p.CenterOfBuoyancy, std::string(KindName(p.Origin)),
                            p.AtPointBodyJump},
                           Shown(p)});
  }
  e.push_back(Entry{std::move(points)});
  // This must stay equal to the key of the table above, by which the CSV form finds it.
  sheet.csv_table = "points";
  const std::vector<Side> sides = SidesOf(r);
  for (const Side& side : sides) e.push_back(Entry{SideSection(side)});

  // The text shows the curve, the figures and the criteria. The entries before the table and the
  // limit of the areas get no line here, so they are left to the other forms.
  std::vector<TextLine>& t = sheet.text;
  t.push_back(TableLine("points", TableStyle::kUnitsBeside));
  for (const Side& side : sides) {
    const std::string at = std::string(side.name) + "/";
    t.push_back(Gap());
    // With a single side the heading is left out. The name is compared as a std::string because
    // comparing two char pointers would compare addresses, not letters.
    if (sides.size() > 1) {
      t.push_back(LiteralLine(side.name == std::string("port")
                                  ? "Port side (heel to port, levers mirrored):"
                                  : "Starboard side (heel to starboard):"));
    }
    t.push_back(FigureLine(at + "initial_gm_m"));
    t.push_back(FigureLine(at + "max_gz_m"));
    t.push_back(FigureLine(at + "max_gz_heel_deg"));
    // A curve that never loses its lever has no vanishing angle, and the line then says so in
    // words instead of standing empty.
    TextLine vanishing = FigureLine(at + "vanishing_heel_deg");
    vanishing.absent_text = "none within the curve";
    t.push_back(vanishing);
    t.push_back(FigureLine(at + "equilibrium_heel_deg"));
    t.push_back(FigureLine(at + "area_0_30_m_rad"));
    t.push_back(FigureLine(at + "area_0_limit_m_rad"));
    t.push_back(FigureLine(at + "area_30_limit_m_rad"));
  }
  // A second loop, so that the criteria of both sides follow the figures of both sides.
  for (const Side& side : sides) {
    t.push_back(Gap());
    t.push_back(LiteralLine(std::string("Criteria, ") + side.name +
                            " side (IMO Intact Stability Code 2008, part A, "
                            "2.2; SI):"));
    t.push_back(CriteriaLine(std::string(side.name) + "/criteria"));
  }
  return sheet;
}

}  // namespace tarvenholm
