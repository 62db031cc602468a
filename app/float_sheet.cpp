/*
 * Lays out the result of a floating calculation as a sheet: first keyed entries that hold the
 * values, then text lines that choose which of them are printed and in what order. A text line
 * names its entry by key, so a key changed in one half has to change in the other. The distances
 * from the aft end and the earth-frame height of the water are marked to stay out of the JSON.
 */
#include <utility>

#include "app/sheets.h"

namespace tarvenholm {

namespace {

// Degrees in a radian, so a heel of 0.1 rad is written as about 5.73 degrees.
constexpr double kDegree = 180 / 3.14159265358979323846;

// A figure only the text shows.
Entry TextOnly(std::string key, std::string name, Dimension dimension,
               Value value) {
  Entry entry = QuantityEntry(std::move(key), std::move(name), dimension,
                              std::move(value));
  // The entry must hold a Quantity, or std::get throws.
  std::get<Quantity>(entry.item).in_json = false;
  return entry;
}

// Picks one component of a vector figure, counted from 0 for x.
TextLine ComponentLine(std::string path, int component, std::string name = "") {
  TextLine line = FigureLine(std::move(path));
  line.component = component;
  line.name = std::move(name);
  return line;
}

}  // namespace

Sheet FloatSheet(const FloatReport& report, std::vector<Note> notes) {
  const EquilibriumResult& r = report.result;
  const FloatPosition& p = report.position;
  const HydrostaticFigures& f = report.figures;
  const PlaneIntegrals& s = r.Integrals;
  constexpr Dimension kLength = Dimension::kLength;
  constexpr Dimension kArea = Dimension::kArea;
  constexpr Dimension kNumber = Dimension::kNumber;
  constexpr Dimension kSecondMoment = Dimension::kSecondMoment;
  // Stands for a figure that does not exist in this position, so its entry stays on the sheet
  // without a misleading number.
  const Value no_value;

  Sheet sheet;
  sheet.units_index = report.units_index;
  sheet.decimals = report.decimals;
  sheet.notes = std::move(notes);
  std::vector<Entry>& e = sheet.root.entries;
  // Appends to the root section, so the order of the calls below is the order of the entries.
  auto add = [&e](std::string key, std::string name, Dimension dimension,
                  Value value) {
    e.push_back(QuantityEntry(std::move(key), std::move(name), dimension,
                              std::move(value)));
  };
  add("document", "Document", kNumber, report.document);
  add("water_density_kg_m3", "Water density", Dimension::kDensity,
      report.water_density);
  add("draft_m", "Draft", kLength, ValueOf(p.draft));
  add("waterplane_z_m", "Waterplane Z", kLength, ValueOf(p.waterplane_z));
  add("keel_z_m", "Keel Z", kLength, p.keel_z);
  add("submerged_volume_m3", "Submerged volume", Dimension::kVolume, r.Volume);
  add("displacement_kg", "Displacement", Dimension::kMass, r.Displacement);
  add("mass_kg", "Mass", Dimension::kMass, r.Mass);
  add("center_of_buoyancy_m", "Center of buoyancy", kLength, r.BuoyancyCenter);
  add("center_of_mass_m", "Center of mass", kLength, r.MassCenter);
  add("g_to_b_m", "G to B", kLength, p.g_to_b);
  // The area and the center of flotation both hang on the center being there, so they are given or
  // left without a value together.
  add("waterplane_area_m2", "Waterplane area", kArea,
      r.FlotationCenter ? Value(s.Area) : no_value);
  add("center_of_flotation_m", "Center of flotation", kLength,
      r.FlotationCenter ? Value(*r.FlotationCenter) : no_value);
  add("kb_m", "KB", kLength, p.kb);
  add("kg_m", "KG", kLength, p.kg);
  add("bm_transverse_m", "BM transverse", kLength, ValueOf(p.bm_t));
  add("bm_longitudinal_m", "BM longitudinal", kLength, ValueOf(p.bm_l));
  add("gm_transverse_m", "GM transverse", kLength, ValueOf(p.gm_t));
  add("gm_longitudinal_m", "GM longitudinal", kLength, ValueOf(p.gm_l));
  add("at_point_body_jump", "At a point body's jump", kNumber,
      r.AtPointBodyJump);
  // The designers' figures, keyed as in the hydrostatic table.
  add("km_transverse_m", "KM transverse", kLength, ValueOf(f.KMT));
  add("km_longitudinal_m", "KM longitudinal", kLength, ValueOf(f.KML));
  add("tpc_t_per_cm", "Immersion", Dimension::kImmersion, ValueOf(f.TPC));
  add("mct_1cm_t_m_per_cm", "Moment to trim", Dimension::kTrimMoment,
      ValueOf(f.MCT));
  add("lwl_m", "Waterline length", kLength, ValueOf(f.LWL));
  add("bwl_m", "Waterline beam", kLength, ValueOf(f.BWL));
  add("midship_area_m2", "Midship section area", kArea, ValueOf(f.MidshipArea));
  add("wetted_area_m2", "Wetted area", kArea, f.WettedArea);
  add("cb", "Cb", kNumber, ValueOf(f.Cb));
  add("cp", "Cp", kNumber, ValueOf(f.Cp));
  add("cm", "Cm", kNumber, ValueOf(f.Cm));
  add("cw", "Cw", kNumber, ValueOf(f.Cw));
  add("waterplane_it_m4", "Waterplane transverse second moment", kSecondMoment,
      ValueOf(f.WaterplaneIT));
  add("waterplane_il_m4", "Waterplane longitudinal second moment",
      kSecondMoment, ValueOf(f.WaterplaneIL));
  add("waterplane_ixy_m4", "Waterplane product of inertia", kSecondMoment,
      ValueOf(f.WaterplaneIxy));
  add("equilibrium", "Position", kNumber, report.equilibrium);
  // Only a negative sign gives "-x"; zero would count as "+x".
  add("forward", "Forward", kNumber,
      std::string(report.axes.forward_sign < 0 ? "-x" : "+x"));
  add("up", "Up", kNumber,
      std::string(report.axes.up == ShipAxes::Up::kY ? "+y" : "+z"));
  // The same two angles go in twice, in radians as calculated and then in degrees; the text prints
  // only the degrees.
  add("heel_rad", "Heel angle", Dimension::kAngleRadians, r.Heel);
  add("trim_rad", "Trim angle", Dimension::kAngleRadians, r.Trim);
  add("heel_deg", "Heel angle", Dimension::kAngle, r.Heel * kDegree);
  add("trim_deg", "Trim angle", Dimension::kAngle, r.Trim * kDegree);
  add("draft_aft_m", "Draft aft", kLength, ValueOf(p.draft_aft));
  add("draft_forward_m", "Draft forward", kLength, ValueOf(p.draft_forward));
  // The same value as draft_m, keyed again beside the drafts at the ends, so both entries must
  // keep one source.
  add("draft_midships_m", "Draft", kLength, ValueOf(p.draft));
  add("trim_m", "Trim", kLength, ValueOf(p.trim));
  add("waterline_aft_x_m", "Waterline aft end X", kLength, ValueOf(p.aft_x));
  add("waterline_forward_x_m", "Waterline forward end X", kLength,
      ValueOf(p.forward_x));
  add("keel_point_m", "Keel", kLength, r.Keel);
  add("waterplane_normal", "Waterplane normal", kNumber, r.Plane.N);
  add("center_of_buoyancy_earth_m", "Center of buoyancy", kLength,
      r.BuoyancyCenterEarth);
  add("center_of_mass_earth_m", "Center of mass", kLength, r.MassCenterEarth);
  add("righting_lever_m", "Righting lever", kLength, r.LeverStarboard);
  add("trimming_lever_m", "Trimming lever", kLength, r.LeverForward);
  Section on_face;
  on_face.key = "waterplane_on_face";
  // Both areas are read once JustBelow is set, so a result has to set JustBelow and JustAbove
  // together. The section is added either way, marked absent when they are missing.
  on_face.absent = !r.JustBelow;
  if (r.JustBelow) {
    on_face.entries = {
        QuantityEntry("area_below_m2", "Waterplane area just below", kArea,
                      r.JustBelow->Area),
        QuantityEntry("area_above_m2", "Waterplane area just above", kArea,
                      r.JustAbove->Area)};
  }
  e.push_back(Entry{on_face});
  add("gravity_m_s2", "Gravity", Dimension::kAcceleration, kStandardGravity);
  add("stiffness_dofs", "Degrees of freedom", kNumber,
      std::vector<std::string>{"surge", "sway", "heave", "roll", "pitch",
                               "yaw"});
  // Copied row by row into the sheet's own matrix type, which takes its size from the result.
  Matrix stiffness;
  for (const auto& row : r.Stiffness)
    stiffness.emplace_back(row.begin(), row.end());
  add("stiffness_matrix", "Hydrostatic stiffness", Dimension::kStiffness,
      stiffness);
  Matrix mass;
  for (const auto& row : report.mass_matrix)
    mass.emplace_back(row.begin(), row.end());
  add("mass_matrix", "Rigid-body mass", Dimension::kMassMatrix, mass);
  Section periods;
  periods.key = "natural_periods";
  // The periods travel with the statement that added mass is left out, because a body in water
  // also has to move some of the water and so swings more slowly than its own mass alone suggests.
  periods.entries = {QuantityEntry("added_mass", "Added mass", kNumber,
                                   std::string("not included")),
                     QuantityEntry("heave_s", "Heave period", Dimension::kTime,
                                   ValueOf(report.heave_period)),
                     QuantityEntry("roll_s", "Roll period", Dimension::kTime,
                                   ValueOf(report.roll_period)),
                     QuantityEntry("pitch_s", "Pitch period", Dimension::kTime,
                                   ValueOf(report.pitch_period))};
  e.push_back(Entry{periods});
  add("iterations", "Iterations", kNumber,
      static_cast<long long>(r.Iterations));
  Section step;
  step.key = "step_geometry";
  // The volume difference decides whether the section is present, and the same test guards the
  // dereference below.
  step.absent = !report.step_volume_difference;
  if (report.step_volume_difference) {
    step.entries = {
        QuantityEntry("floated_as", "Floated as", kNumber,
                      std::string("triangulation")),
        QuantityEntry("volume_difference_m3", "Volume difference",
                      Dimension::kVolume, *report.step_volume_difference)};
  }
  e.push_back(Entry{step});
  // Lengths along the ship: forward of the aft end of the waterline.
  auto from_aft = [&](const std::string& key, const std::string& name,
                      double x) {
    // Multiplying by the forward sign makes distances toward the bow positive whichever way the
    // ship points. With the bow toward -x, an aft end at 10 and x = 4 give -1 * (4 - 10) = 6.
    // Without an aft end the entry is still added, with no value.
    e.push_back(TextOnly(
        key, name + " from aft end of waterline", kLength,
        p.aft_x ? Value(report.axes.forward_sign * (x - *p.aft_x)) : no_value));
  };
  // The earth frame's height of the water, as the drawing shows it.
  e.push_back(TextOnly("waterline_earth_z_m", "Waterline Z (earth frame)",
                       kLength, p.waterline_earth_z));
  // Only X is needed, since the ship's length runs along x whichever axis is up.
  from_aft("lcb_from_aft_m", "LCB", r.BuoyancyCenter.X);
  from_aft("lcg_from_aft_m", "LCG", r.MassCenter.X);
  if (r.FlotationCenter)
    from_aft("lcf_from_aft_m", "LCF", r.FlotationCenter->X);

  // From here on no figure is calculated; the lines only point at the entries above, and Gap()
  // parts the groups.
  std::vector<TextLine>& t = sheet.text;
  auto lines = [&t](std::initializer_list<const char*> paths) {
    for (const char* path : paths) t.push_back(FigureLine(path));
  };
  // Gives a vector one line for each component, starting at x; a count of 2 leaves out z.
  auto vector_lines = [&t](const char* path, int components) {
    for (int k = 0; k < components; ++k) t.push_back(ComponentLine(path, k));
  };
  lines({"equilibrium", "heel_deg", "trim_deg"});
  t.push_back(Gap());
  lines({"draft_m", "draft_aft_m", "draft_forward_m"});
  // The sign goes into words: 0.25 reads as 0.25 by the stern and -0.25 as 0.25 by the head.
  TextLine trim = FigureLine("trim_m");
  trim.magnitude = true;
  trim.positive_suffix = " by the stern";
  trim.negative_suffix = " by the head";
  trim.zero_suffix = " (even keel)";
  t.push_back(trim);
  lines({"waterplane_z_m", "keel_z_m"});
  t.push_back(Gap());
  lines({"submerged_volume_m3", "displacement_kg", "mass_kg"});
  t.push_back(Gap());
  vector_lines("center_of_buoyancy_m", 3);
  vector_lines("center_of_mass_m", 3);
  // G to B across the ship, whichever axis is up.
  t.push_back(ComponentLine("g_to_b_m", 0, "G to B X"));
  // With +y up the horizontal axes are x and z, so component 2 runs across the ship; with +z up it
  // is component 1. The printed name is the same in both cases.
  t.push_back(ComponentLine(
      "g_to_b_m", report.axes.up == ShipAxes::Up::kY ? 2 : 1, "G to B Y"));
  lines({"waterline_aft_x_m", "waterline_forward_x_m", "lcb_from_aft_m",
         "lcg_from_aft_m"});
  t.push_back(Gap());
  // B, G and the water where the drawing shows them: G keeps its place,
  // the bodies turn about it.
  for (int k = 0; k < 3; ++k) {
    // The std::string has to come first in the sum: adding a character to a plain literal would
    // move a pointer instead of joining text. "XYZ"[k] is the letter of component k.
    t.push_back(ComponentLine(
        "center_of_buoyancy_earth_m", k,
        std::string("Center of buoyancy (earth frame) ") + "XYZ"[k]));
  }
  for (int k = 0; k < 3; ++k) {
    t.push_back(
        ComponentLine("center_of_mass_earth_m", k,
                      std::string("Center of mass (earth frame) ") + "XYZ"[k]));
  }
  lines({"waterline_earth_z_m"});
  t.push_back(Gap());
  // Without a center of flotation the whole group goes, its gap included. The entry lcf_from_aft_m
  // is added under the same condition, so the two tests must stay alike.
  if (r.FlotationCenter) {
    lines({"waterplane_area_m2"});
    vector_lines("center_of_flotation_m", 2);
    lines({"lcf_from_aft_m"});
    t.push_back(Gap());
  }
  lines({"kb_m", "kg_m", "bm_transverse_m", "bm_longitudinal_m",
         "gm_transverse_m", "gm_longitudinal_m"});
  t.push_back(Gap());
  // The designers' figures close the text. The waterplane second moments, the stiffness and mass
  // matrices and the natural periods have entries but no line here.
  lines({"km_transverse_m", "km_longitudinal_m", "tpc_t_per_cm",
         "mct_1cm_t_m_per_cm", "lwl_m", "bwl_m", "midship_area_m2",
         "wetted_area_m2", "cb", "cp", "cm", "cw"});
  return sheet;
}

}  // namespace tarvenholm
