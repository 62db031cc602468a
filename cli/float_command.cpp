#include "cli/float_command.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>

#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/body_drawing.h"
#include "cli/command_line.h"
#include "cli/floating_bodies.h"
#include "cli/pipeline.h"
#include "cli/processor_count.h"
#include "drawing/svg_drawing.h"
#include "formats/stl_writer.h"
#include "hydrostatics/metacentres.h"
#include "hydrostatics/midship_section.h"
#include "hydrostatics/neutral.h"
#include "hydrostatics/wetted_surface.h"
#include "report/number_format.h"

namespace tarvenholm {

namespace {

// A body point in the earth frame, given along, across and up (up the
// third coordinate whichever axis the model has up).
Vector3 EarthAxesPoint(const EquilibriumResult& r, const ShipAxes& axes,
                       const Vector3& p) {
  const Vector3 q = r.Plane.ToPlane(p);
  const double g_height =
      Dot(r.Plane.N, r.MassCenter) - Dot(r.Plane.N, r.Plane.Origin);
  return {Dot(axes.Along(), r.MassCenter) + q.X,
          Dot(axes.Across(), r.MassCenter) + q.Y,
          Dot(axes.UpAxis(), r.MassCenter) + q.Z - g_height};
}

// A source's triangles with each vertex mapped, as they are read.
class MappedSource : public TriangleSource {
 public:
  MappedSource(const TriangleSource* source,
               std::function<Vector3(const Vector3&)> map)
      : source_(source), map_(std::move(map)) {}
  size_t TriangleCount() const override {
    return source_ ? source_->TriangleCount() : 0;
  }
  size_t SliceCount() const override {
    return source_ ? source_->SliceCount() : 0;
  }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
      std::vector<Triangle> mapped(count);
      for (size_t i = 0; i < count; ++i)
        mapped[i] = {map_(t[i].A), map_(t[i].B), map_(t[i].C)};
      visit(mapped.data(), mapped.size());
    });
  }

 private:
  const TriangleSource* source_;
  std::function<Vector3(const Vector3&)> map_;
};

// The side and front views at the reported position, in the earth frame:
// the bodies turned by the heel and trim, the waterline level.
std::string DrawingText(const FloatingBodies& bodies, const FloatReport& report,
                        const Vector3& center_of_volume) {
  const EquilibriumResult& r = report.result;
  auto earth = [&](const Vector3& p) {
    return EarthAxesPoint(r, report.axes, p);
  };
  DrawingInput drawing;
  drawing.center_of_mass = earth(r.MassCenter);
  drawing.center_of_volume = earth(center_of_volume);
  const Vector3 b = earth(r.BuoyancyCenter);
  drawing.waterline = DrawingWaterline{
      Dot(report.axes.UpAxis(), r.MassCenter) -
          (Dot(r.Plane.N, r.MassCenter) - Dot(r.Plane.N, r.Plane.Origin)),
      b};
  for (const FloatingBody& body : bodies.input.Bodies) {
    const MappedSource turned(body.Geometry.get(), earth);
    drawing.bodies.push_back(BodyOutline(
        body.Name, body.Geometry ? &turned : nullptr, earth(body.Centroid)));
  }
  return BodyDrawingSvg(drawing, report.units_index, report.decimals);
}

std::string JoinNames(const FloatingModel& floating,
                      const std::vector<size_t>& indices) {
  std::string names;
  for (size_t k = 0; k < indices.size(); ++k) {
    if (k > 0) names += k + 1 == indices.size() ? " and " : ", ";
    names += floating.Bodies[indices[k]].Name;
  }
  return names;
}

std::vector<std::string> Notes(const FloatingModel& floating,
                               const FloatReport& report,
                               const std::string& decimal_symbol) {
  const EquilibriumResult& r = report.result;
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  auto length = [&](double metres) {
    return FormatNumber(metres * units.length, report.decimals,
                        decimal_symbol) +
           " " + units.length_name;
  };
  std::vector<std::string> notes;
  for (size_t i : r.SubmergedPointBodies) {
    notes.push_back(floating.Bodies[i].Name +
                    " has no geometry to cut at the waterplane: its centroid "
                    "lies below the water, so its whole volume counts as "
                    "submerged.");
  }
  for (size_t i : r.DryPointBodies) {
    const bool on =
        std::find(r.PointBodiesOnPlane.begin(), r.PointBodiesOnPlane.end(),
                  i) != r.PointBodiesOnPlane.end();
    notes.push_back(floating.Bodies[i].Name +
                    " has no geometry to cut at the waterplane: its centroid "
                    "lies " +
                    (on ? "on" : "above") + " the water, so it counts as dry.");
  }
  if (r.AtPointBodyJump) {
    const bool one = r.JumpBodies.size() == 1;
    notes.push_back(
        "no waterplane displaces the mass exactly: it falls inside the jump "
        "that " +
        JoinNames(floating, r.JumpBodies) + " (no geometry) make" +
        (one ? "s in the submerged volume at its centroid"
             : " in the submerged volume at their centroids") +
        ", so the draft given is the draft at that jump, where the "
        "displacement is " +
        FormatNumber(r.Displacement * units.mass, report.decimals,
                     decimal_symbol) +
        " " + units.mass_name + ".");
  }
  if (!r.FlotationCenter) {
    notes.push_back(
        std::string("no waterplane: ") +
        (r.Integrals.WettedArea > 0 && r.Volume > 0
             ? "the assembly lies wholly below the water"
             : "nothing crosses the water") +
        ", so the centre of flotation and the waterplane figures (area, BM, "
        "GM) are absent.");
  }
  if (r.JustBelow && r.JustAbove) {
    const double b_above_g =
        Dot(r.Plane.N, r.BuoyancyCenter) - Dot(r.Plane.N, r.MassCenter);
    auto side = [&](const char* name, const PlaneIntegrals& s) {
      // B moves by a vanishing amount across the face: only the section
      // jumps.
      const Metacentres m = MetacentresOf(s, b_above_g);
      std::string text =
          std::string(name) + " a waterplane area of " +
          FormatNumber(m.area * units.area, report.decimals, decimal_symbol) +
          " " + units.area_name;
      if (m.gm_t) {
        text += ", GM transverse " + length(*m.gm_t) + " and GM longitudinal " +
                length(*m.gm_l);
      }
      return text;
    };
    notes.push_back(
        "the waterplane lies on a horizontal face of the geometry, where the "
        "waterplane area and GM jump: " +
        side("just below it", *r.JustBelow) + "; " +
        side("just above it", *r.JustAbove) + "; the figures given are those " +
        (std::abs(r.Integrals.Area - r.JustBelow->Area) <=
                 std::abs(r.Integrals.Area - r.JustAbove->Area)
             ? "just below."
             : "just above."));
  }
  if (report.upright_gm) {
    constexpr double kDegree = 180 / 3.14159265358979323846;
    notes.push_back(
        "the assembly lolls: upright its GM transverse is " +
        length(*report.upright_gm) +
        ", so it is unstable there and settles at an angle of loll of " +
        FormatNumber(std::abs(r.Heel) * kDegree, report.decimals,
                     decimal_symbol) +
        " degrees to " + (r.Heel > 0 ? "starboard" : "port") +
        ", the position found from upright; it may loll to the other side "
        "as well.");
  } else if (report.equilibrium == "free" && report.position.gm_t &&
             *report.position.gm_t < -NeutralGm(report.figures)) {
    notes.push_back(
        "GM transverse is negative here and no stable position was found: "
        "this is the equilibrium found from upright, and it is unstable in "
        "heel.");
  }
  if (report.step_volume_difference) {
    const double diff = *report.step_volume_difference;
    const double exact = report.step_volume - diff;
    char percent[40];
    std::snprintf(percent, sizeof percent, "%.3g",
                  exact > 0 ? 100 * diff / exact : 0.0);
    notes.push_back(
        "STEP solids float as their triangulation, for their mass and centre "
        "of mass as for their buoyancy: its volume differs from the exact "
        "solids' by " +
        FormatNumber(diff * units.volume, report.decimals, decimal_symbol) +
        " " + units.volume_name + " (" + percent + " %).");
  }
  return notes;
}

}  // namespace

FloatPosition DescribePosition(const EquilibriumResult& r,
                               const ShipAxes& axes) {
  FloatPosition p;
  const Vector3 up = axes.UpAxis();
  const Vector3 n = r.Plane.N;
  const double h = Dot(n, r.Plane.Origin);
  const Vector3& k = r.Keel;
  p.keel_z = Dot(up, k);
  const double n_up = Dot(n, up);
  // The draft at station x: how far above K's line, along the up axis, the
  // plane lies there.
  const bool crosses = std::abs(n_up) > 1e-6;
  auto draft_at = [&](double x) -> std::optional<double> {
    if (!crosses) return std::nullopt;
    const Vector3 base{x, k.Y, k.Z};
    return (h - Dot(n, base)) / n_up;
  };
  const double g_height = Dot(n, r.MassCenter) - h;
  if (crosses) p.waterplane_z = Dot(up, r.MassCenter) - g_height / n_up;
  double middle = r.MassCenter.X;
  const PlaneIntegrals& s = r.Integrals;
  if (r.FlotationCenter && s.MinX <= s.MaxX) {
    const double x0 = r.Plane.Origin.X + s.MinX * r.Plane.U.X;
    const double x1 = r.Plane.Origin.X + s.MaxX * r.Plane.U.X;
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    p.aft_x = axes.forward_sign < 0 ? hi : lo;
    p.forward_x = axes.forward_sign < 0 ? lo : hi;
    p.draft_aft = draft_at(*p.aft_x);
    p.draft_forward = draft_at(*p.forward_x);
    if (crosses) p.trim = *p.draft_aft - *p.draft_forward;
    middle = (lo + hi) / 2;
  }
  p.draft = draft_at(middle);
  const Vector3 d{r.BuoyancyCenterEarth.X - r.MassCenterEarth.X,
                  r.BuoyancyCenterEarth.Y - r.MassCenterEarth.Y,
                  r.BuoyancyCenterEarth.Z - r.MassCenterEarth.Z};
  p.g_to_b = {up.X == 1 ? 0 : d.X, up.Y == 1 ? 0 : d.Y, up.Z == 1 ? 0 : d.Z};
  p.kb = Dot(n, r.BuoyancyCenter) - Dot(n, k);
  p.kg = Dot(n, r.MassCenter) - Dot(n, k);
  const Metacentres m = MetacentresOf(s, p.kb - p.kg);
  p.bm_t = m.bm_t;
  p.bm_l = m.bm_l;
  p.gm_t = m.gm_t;
  p.gm_l = m.gm_l;
  return p;
}

CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "float",
      "Float the measured assembly freely in still water (sinkage, heel and "
      "trim): drafts, centre of buoyancy, metacentric heights and the "
      "hydrostatic stiffness.");
  AddFileAndSelection(cmd, a.file, a.select);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  cmd->add_option("--water-density", a.water_density,
                  "density of the water, kg/m^3 (default 1025)")
      ->check(Positive())
      ->type_name("KG_PER_M3");
  cmd->add_option("--draft", a.draft,
                  "report at this depth of the waterplane above the keel, "
                  "in the length unit of --units, instead of solving (level "
                  "unless --heel or --trim is given)")
      ->check(Positive())
      ->type_name("T");
  cmd->add_flag("--level", a.level,
                "float level (no heel, no trim), solving the sinkage only");
  const CLI::Validator finite = Finite("a number of degrees");
  cmd->add_option("--heel", a.heel_deg,
                  "hold this heel, degrees, positive with starboard down; "
                  "sinkage and trim stay free")
      ->check(finite)
      ->type_name("DEG");
  cmd->add_option("--trim", a.trim_deg,
                  "hold this trim, degrees, positive by the stern; sinkage "
                  "and heel stay free")
      ->check(finite)
      ->type_name("DEG");
  cmd->add_option("--forward", a.forward,
                  "the way the bow points along x (default -x)")
      ->check(OneOf({"+x", "-x"}))
      ->type_name("+x|-x");
  cmd->add_option("--up", a.up, "the model's up axis (default +z)")
      ->check(OneOf({"+z", "+y"}))
      ->type_name("+z|+y");
  cmd->add_option("--keel-z", a.keel_z,
                  "height of the baseline K along the up axis, in the length "
                  "unit of --units (default: the lowest point)")
      ->check(Finite("a number"))
      ->type_name("Z");
  AddDeflectionOption(cmd, a.deflection);
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format")
      ->check(OneOf({"text", "json"}))
      ->type_name("text|json");
  cmd->add_option("--svg", a.svg,
                  "draw the side and front views with the waterline, B and G")
      ->type_name("OUT.svg");
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "floating it as a component without a body");
  cmd->add_option("--wetted-mesh", a.wetted_mesh,
                  "write the wetted surface at the reported position as "
                  "binary STL, in metres, x along, y across and z up from "
                  "the waterplane below G")
      ->type_name("OUT.stl");
  return cmd;
}

std::string FloatText(const FloatReport& report,
                      const std::string& decimal_symbol,
                      const std::string& line_end) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  const double length = units.length;
  const std::string& length_name = units.length_name;
  const EquilibriumResult& r = report.result;
  const FloatPosition& p = report.position;
  constexpr double kDegree = 180 / 3.14159265358979323846;

  std::string text;
  auto number = [&](double value) {
    return FormatNumber(value, report.decimals, decimal_symbol);
  };
  auto line = [&](const std::string& name, double value, double factor,
                  const std::string& unit) {
    text += name + " = " + number(value * factor) + " " + unit + line_end;
  };
  auto lengths = [&](const std::string& name, const Vector3& v, bool z) {
    line(name + " X", v.X, length, length_name);
    line(name + " Y", v.Y, length, length_name);
    if (z) line(name + " Z", v.Z, length, length_name);
  };
  auto maybe = [&](const std::string& name, const std::optional<double>& v) {
    if (v) line(name, *v, length, length_name);
  };
  // A length along the ship: forward of the aft end of the waterline.
  auto from_aft = [&](const std::string& name, double x) {
    if (!p.aft_x) return;
    line(name + " from aft end of waterline",
         report.axes.forward_sign * (x - *p.aft_x), length, length_name);
  };
  auto gap = [&] { text += line_end; };

  text += "Position = " + report.equilibrium + line_end;
  line("Heel angle", r.Heel, kDegree, "degrees");
  line("Trim angle", r.Trim, kDegree, "degrees");
  gap();
  maybe("Draft", p.draft);
  maybe("Draft aft", p.draft_aft);
  maybe("Draft forward", p.draft_forward);
  if (p.trim) {
    text += "Trim = " + number(std::abs(*p.trim) * length) + " " + length_name +
            (*p.trim > 0   ? " by the stern"
             : *p.trim < 0 ? " by the head"
                           : " (even keel)") +
            line_end;
  }
  maybe("Waterplane Z", p.waterplane_z);
  line("Keel Z", p.keel_z, length, length_name);
  gap();
  line("Submerged volume", r.Volume, units.volume, units.volume_name);
  line("Displacement", r.Displacement, units.mass, units.mass_name);
  line("Mass", r.Mass, units.mass, units.mass_name);
  gap();
  lengths("Center of buoyancy", r.BuoyancyCenter, true);
  lengths("Center of mass", r.MassCenter, true);
  line("G to B X", p.g_to_b.X, length, length_name);
  line("G to B Y", report.axes.up == ShipAxes::Up::kY ? p.g_to_b.Z : p.g_to_b.Y,
       length, length_name);
  if (p.aft_x) {
    line("Waterline aft end X", *p.aft_x, length, length_name);
    line("Waterline forward end X", *p.forward_x, length, length_name);
  }
  from_aft("LCB", r.BuoyancyCenter.X);
  from_aft("LCG", r.MassCenter.X);
  gap();
  if (r.FlotationCenter) {
    line("Waterplane area", r.Integrals.Area, units.area, units.area_name);
    lengths("Center of flotation", *r.FlotationCenter, false);
    from_aft("LCF", r.FlotationCenter->X);
    gap();
  }
  line("KB", p.kb, length, length_name);
  line("KG", p.kg, length, length_name);
  maybe("BM transverse", p.bm_t);
  maybe("BM longitudinal", p.bm_l);
  maybe("GM transverse", p.gm_t);
  maybe("GM longitudinal", p.gm_l);

  // The designers' figures of the position.
  const HydrostaticFigures& f = report.figures;
  auto plain = [&](const std::string& name, const std::optional<double>& v) {
    if (v) text += name + " = " + number(*v) + line_end;
  };
  auto scaled = [&](const std::string& name, const std::optional<double>& v,
                    double factor, const std::string& unit) {
    if (v) line(name, *v, factor, unit);
  };
  gap();
  maybe("KM transverse", f.KMT);
  maybe("KM longitudinal", f.KML);
  // Immersion and the moment to change trim: per centimetre in tonnes in
  // the metre set, per length unit in its mass unit in the others.
  constexpr double kPerTonneCentimetre = 1e5;
  if (report.units_index == 2) {
    scaled("TPC", f.TPC, 1, "tonnes per centimeter");
    scaled("MCT 1 cm", f.MCT, 1, "tonne-meters per centimeter");
  } else {
    const std::string one = report.units_index == 0 ? "inch" : "millimeter";
    const std::string per = " per " + one;
    const double mass_per_length = units.mass / units.length;
    scaled(report.units_index == 0 ? "PPI" : "Immersion", f.TPC,
           kPerTonneCentimetre * mass_per_length, units.mass_name + per);
    scaled(report.units_index == 0 ? "MTI" : "Moment to trim", f.MCT,
           kPerTonneCentimetre * units.mass, one + "-" + units.mass_name + per);
  }
  maybe("Waterline length", f.LWL);
  maybe("Waterline beam", f.BWL);
  scaled("Midship section area", f.MidshipArea, units.area, units.area_name);
  line("Wetted area", f.WettedArea, units.area, units.area_name);
  plain("Cb", f.Cb);
  plain("Cp", f.Cp);
  plain("Cm", f.Cm);
  plain("Cw", f.Cw);
  return text;
}

std::string FloatJson(const FloatReport& report) {
  using Json = nlohmann::ordered_json;
  auto vec = [](const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); };
  auto opt = [](const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  const EquilibriumResult& r = report.result;
  const FloatPosition& p = report.position;
  const PlaneIntegrals& s = r.Integrals;
  constexpr double kDegree = 180 / 3.14159265358979323846;
  Json doc;
  doc["document"] = report.document;
  doc["water_density_kg_m3"] = report.water_density;
  doc["draft_m"] = opt(p.draft);
  doc["waterplane_z_m"] = opt(p.waterplane_z);
  doc["keel_z_m"] = p.keel_z;
  doc["submerged_volume_m3"] = r.Volume;
  doc["displacement_kg"] = r.Displacement;
  doc["mass_kg"] = r.Mass;
  doc["center_of_buoyancy_m"] = vec(r.BuoyancyCenter);
  doc["center_of_mass_m"] = vec(r.MassCenter);
  doc["g_to_b_m"] = vec(p.g_to_b);
  doc["waterplane_area_m2"] = r.FlotationCenter ? Json(s.Area) : Json(nullptr);
  doc["center_of_flotation_m"] =
      r.FlotationCenter ? vec(*r.FlotationCenter) : Json(nullptr);
  doc["kb_m"] = p.kb;
  doc["kg_m"] = p.kg;
  doc["bm_transverse_m"] = opt(p.bm_t);
  doc["bm_longitudinal_m"] = opt(p.bm_l);
  doc["gm_transverse_m"] = opt(p.gm_t);
  doc["gm_longitudinal_m"] = opt(p.gm_l);
  doc["at_point_body_jump"] = r.AtPointBodyJump;
  // The designers' figures, keyed as in the hydrostatic table.
  const HydrostaticFigures& f = report.figures;
  doc["km_transverse_m"] = opt(f.KMT);
  doc["km_longitudinal_m"] = opt(f.KML);
  doc["tpc_t_per_cm"] = opt(f.TPC);
  doc["mct_1cm_t_m_per_cm"] = opt(f.MCT);
  doc["lwl_m"] = opt(f.LWL);
  doc["bwl_m"] = opt(f.BWL);
  doc["midship_area_m2"] = opt(f.MidshipArea);
  doc["wetted_area_m2"] = f.WettedArea;
  doc["cb"] = opt(f.Cb);
  doc["cp"] = opt(f.Cp);
  doc["cm"] = opt(f.Cm);
  doc["cw"] = opt(f.Cw);
  doc["waterplane_it_m4"] = opt(f.WaterplaneIT);
  doc["waterplane_il_m4"] = opt(f.WaterplaneIL);
  doc["waterplane_ixy_m4"] = opt(f.WaterplaneIxy);
  // Added with the free position.
  doc["equilibrium"] = report.equilibrium;
  doc["forward"] = report.axes.forward_sign < 0 ? "-x" : "+x";
  doc["up"] = report.axes.up == ShipAxes::Up::kY ? "+y" : "+z";
  doc["heel_rad"] = r.Heel;
  doc["trim_rad"] = r.Trim;
  doc["heel_deg"] = r.Heel * kDegree;
  doc["trim_deg"] = r.Trim * kDegree;
  doc["draft_aft_m"] = opt(p.draft_aft);
  doc["draft_forward_m"] = opt(p.draft_forward);
  doc["draft_midships_m"] = opt(p.draft);
  doc["trim_m"] = opt(p.trim);
  doc["waterline_aft_x_m"] = opt(p.aft_x);
  doc["waterline_forward_x_m"] = opt(p.forward_x);
  doc["keel_point_m"] = vec(r.Keel);
  doc["waterplane_normal"] = vec(r.Plane.N);
  doc["center_of_buoyancy_earth_m"] = vec(r.BuoyancyCenterEarth);
  doc["center_of_mass_earth_m"] = vec(r.MassCenterEarth);
  doc["righting_lever_m"] = r.LeverStarboard;
  doc["trimming_lever_m"] = r.LeverForward;
  doc["waterplane_on_face"] = r.JustBelow
                                  ? Json{{"area_below_m2", r.JustBelow->Area},
                                         {"area_above_m2", r.JustAbove->Area}}
                                  : Json(nullptr);
  doc["gravity_m_s2"] = kStandardGravity;
  Json k = Json::array();
  for (const auto& row : r.Stiffness) {
    Json json_row = Json::array();
    for (double v : row) json_row.push_back(v);
    k.push_back(json_row);
  }
  doc["stiffness_dofs"] =
      Json::array({"surge", "sway", "heave", "roll", "pitch", "yaw"});
  doc["stiffness_matrix"] = k;
  doc["iterations"] = r.Iterations;
  doc["step_geometry"] =
      report.step_volume_difference
          ? Json{{"floated_as", "triangulation"},
                 {"volume_difference_m3", *report.step_volume_difference}}
          : Json(nullptr);
  // Names from files that are not UTF-8 show U+FFFD for each bad byte.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int RunFloat(const FloatArgs& a, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env) {
  std::optional<StepDeflection> deflection;
  if (a.deflection) deflection = ParseStepDeflection(*a.deflection);

  PipelineOptions options = PipelineOptionsOf(a);
  // Floating changes nothing in the model: no marker.
  options.flags.marker = false;
  options.geometry = true;
  options.deflection = deflection;
  const MeasuredRun run = LoadAndMeasure(options, err, env);
  const Measurement& m = run.measurement;
  const LoadedInput& input = run.input;

  BodyGeometry geometry(run);
  FloatingBodies bodies =
      BuildFloatingBodies(run, geometry, a.water_density, "float");
  FloatingModel& floating = bodies.input;
  const double metres_per_unit = 1 / DisplayUnitsOf(m.units_index).length;
  floating.Axes.forward_sign = a.forward == "+x" ? 1 : -1;
  floating.Axes.up = a.up == "+y" ? ShipAxes::Up::kY : ShipAxes::Up::kZ;
  if (a.keel_z) floating.KeelHeight = *a.keel_z * metres_per_unit;
  // Each pass over the geometry is shared among the processors; the
  // results do not depend on how many.
  floating.Threads = ProcessorCount();

  if (a.level && (a.heel_deg || a.trim_deg))
    throw UsageError{"--level cannot be given with --heel or --trim."};
  constexpr double kRadian = 3.14159265358979323846 / 180;
  EquilibriumRequest request;
  FloatReport report;
  if (a.heel_deg) request.Heel = *a.heel_deg * kRadian;
  if (a.trim_deg) request.Trim = *a.trim_deg * kRadian;
  if (a.level) request = EquilibriumRequest::Level();
  if (a.draft) {
    request.Draft = *a.draft * metres_per_unit;
    if (!request.Heel) request.Heel = 0;
    if (!request.Trim) request.Trim = 0;
    report.equilibrium = "draft given";
  } else if (a.level || (request.Heel && request.Trim)) {
    report.equilibrium = a.level ? "level" : "heel and trim held";
  } else if (request.Heel) {
    report.equilibrium = "heel held";
  } else if (request.Trim) {
    report.equilibrium = "trim held";
  }

  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = a.water_density;
  report.axes = floating.Axes;
  if (bodies.any_step) {
    report.step_volume_difference =
        bodies.step_triangulated - bodies.step_exact;
    report.step_volume = bodies.step_triangulated;
  }
  try {
    report.result = SolveEquilibrium(floating, request);
  } catch (const Error& error) {
    throw Error(error.kind(), InputName(input) + ": " + error.what(),
                error.cause());
  }
  report.position = DescribePosition(report.result, report.axes);
  {
    const EquilibriumResult& r = report.result;
    FigureInputs figures;
    figures.Integrals = r.Integrals;
    figures.WaterDensity = a.water_density;
    figures.KeelW = r.Integrals.Vw / r.Volume - report.position.kb;
    figures.MidshipDraft = report.position.draft.value_or(0);
    figures.KG = report.position.kg;
    if (r.FlotationCenter) {
      std::vector<const TriangleSource*> sources;
      for (const FloatingBody& body : floating.Bodies) {
        if (body.Geometry) sources.push_back(body.Geometry.get());
      }
      figures.MidshipArea = ImmersedSectionAreas(
          sources, {SectionCut{r.Plane, MidshipStation(r.Integrals)}})[0];
    }
    report.figures = ComputeHydrostaticFigures(figures);
  }
  if (!request.Heel && std::abs(report.result.Heel) > 1e-6) {
    // Heeled by itself: a loll when upright is unstable.
    EquilibriumRequest upright = request;
    upright.Heel = 0.0;
    const EquilibriumResult held = SolveEquilibrium(floating, upright);
    const double rho_g_volume =
        a.water_density * kStandardGravity * held.Volume;
    if (held.Stiffness[3][3] < 0 && rho_g_volume > 0) {
      const FloatPosition at = DescribePosition(held, report.axes);
      if (at.gm_t && *at.gm_t < -NeutralGm(report.figures))
        report.upright_gm = at.gm_t;
    }
  }

  const std::string text =
      a.format == "json" ? FloatJson(report)
                         : FloatText(report, env.decimal_symbol, env.line_end);
  if (!a.svg.empty()) {
    WriteFileAtomically(a.svg,
                        DrawingText(bodies, report, m.totals.VolumeCenter),
                        "write the drawing");
  }
  if (!a.wetted_mesh.empty()) {
    std::vector<const TriangleSource*> meshes;
    for (const FloatingBody& body : floating.Bodies) {
      if (body.Geometry) meshes.push_back(body.Geometry.get());
    }
    WriteBinaryStl(a.wetted_mesh, WettedSurface(meshes, report.result.Plane),
                   "tarvenholm wetted surface of " + m.document);
  }
  out << text;
  // Output that cannot be written ends the run here; the console host
  // says why.
  if (!out.flush()) return kExitFailure;
  WriteNotes(run, err);
  for (const std::string& note : Notes(floating, report, env.decimal_symbol)) {
    err << "tarvenholm: note: " << note << "\n";
  }
  if (a.mesh_units && input.kind != InputKind::kStl) {
    err << "tarvenholm: note: --mesh-units applies to bare STL files only; "
           "the meshes of an assembly file carry their own units.\n";
  }
  const bool step_input =
      !a.file.empty() && InputKindOf(a.file) == InputKind::kStep;
  if (deflection && !step_input && !geometry.ReadStep()) {
    err << "tarvenholm: note: --deflection applies to STEP solids only; "
           "this run triangulated none.\n";
  }
  return kExitSuccess;
}

}  // namespace tarvenholm
