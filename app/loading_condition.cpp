/*
 * Turns a lightship and one condition of a loading file into an assembly to float, then reports
 * it. LoadCondition works on a copy: it takes tank components out of the hull's mass, moment and
 * geometry, builds a Tank for each, and joins hull, weights and tanks in a LoadedModel. SummaryOf
 * reads that model back, upright, into plain figures, and AddConditionSection writes them to a
 * sheet as entries, tables and text. SummaryOf needs the `loaded` model that LoadCondition sets.
 * It leaves the corrected GM and the flooding angles unset, so a caller that wants them shown
 * fills them in before adding the section.
 */
#include "app/loading_condition.h"

#include <filesystem>
#include <utility>

#include "base/error.h"
#include "formats/stl_reader.h"

namespace tarvenholm {

namespace {

[[noreturn]] void BadInput(const std::string& message) {
  throw Error(ErrorKind::kBadInput, message);
}

// The STL mesh of a tank, its path taken from the loading file's folder
// when relative.
std::shared_ptr<const TriangleSource> TankMesh(const LoadingFile& file,
                                               const std::string& mesh) {
  // With the loading file at "cases/a.json", the mesh "tank.stl" is read from "cases/tank.stl"; an
  // absolute path is used as it stands. A loading file named without a folder has an empty parent
  // path, which leaves the mesh's path relative to the working directory.
  std::filesystem::path path(mesh);
  if (path.is_relative())
    path = std::filesystem::path(file.path).parent_path() / path;
  return std::make_shared<TriangleListSource>(
      ReadStl(path.string(), LengthUnit::kMetre).triangles);
}

}  // namespace

FloatingAssembly LoadCondition(const FloatingAssembly& lightship,
                               const LoadingFile& file,
                               const LoadingCondition& condition) {
  FloatingAssembly loaded = lightship;
  FloatingModel& hull = loaded.model;
  const ShipAxes& axes = hull.Axes;
  const std::string in = " in condition '" + condition.name + "'";
  std::vector<Tank> tanks;
  double mass = 0;
  for (const FloatingBody& body : hull.Bodies) mass += body.Mass;
  // Mass and first moment are running totals, from which each tank component is taken off below. A
  // component of 500 kg at z = 0.7 m lowers the moment's z term by 350 kg·m. The result is right
  // only if MassCenter is the mass-weighted mean of the bodies' centroids.
  Vector3 moment = Times(mass, hull.MassCenter);
  for (const LoadingTank& t : condition.tanks) {
    const std::string named = "Tank '" + t.name + "'" + in;
    std::shared_ptr<const TriangleSource> geometry;
    if (!t.component.empty()) {
      // The component's bodies leave the lightship: their weight and their
      // buoyancy are the fluid's now.
      // The body stays in its place, weightless and with nothing to
      // displace, so the bodies still line up with the measured ones.
      int found = 0;
      // The loop goes on after a match, so that a name borne by several bodies is counted and
      // refused below.
      for (FloatingBody& body : hull.Bodies) {
        if (body.Name != t.component) continue;
        ++found;
        // The mesh must be taken before the body is given an empty one: from here on it bounds the
        // fluid.
        geometry = body.Geometry;
        mass -= body.Mass;
        moment = Minus(moment, Times(body.Mass, body.Centroid));
        body.Mass = 0;
        body.Geometry = std::make_shared<TriangleListSource>(TriangleList{});
      }
      if (found == 0) {
        BadInput(named + ": the assembly has no measured component '" +
                 t.component + "'.");
      }
      // A component named by two tanks of one condition ends here too: the first tank left its
      // body with no triangles, so the second finds nothing to bound its fluid.
      if (found > 1 || !geometry || geometry->TriangleCount() == 0) {
        BadInput(named + ": component '" + t.component +
                 "' must be one body with a closed mesh to bound the fluid.");
      }
    } else {
      geometry = TankMesh(file, t.mesh);
    }
    double volume = 0;
    // A tank with no fluid in it, made only to ask the capacity that a fill given as a fraction
    // needs.
    const Tank empty(t.name, geometry, t.density_kg_m3, 0, axes);
    // Each way of giving the fill comes down to a volume in m³. In a tank of 8 m³ with fluid of
    // 1000 kg/m³, a fraction of 0.5 and a mass of 4000 kg both give 4 m³.
    switch (t.fill) {
      case LoadingTank::Fill::kFraction:
        volume = t.fill_value * empty.Capacity();
        break;
      case LoadingTank::Fill::kVolume:
        volume = t.fill_value;
        break;
      case LoadingTank::Fill::kMass:
        volume = t.fill_value / t.density_kg_m3;
        break;
      case LoadingTank::Fill::kSounding:
        volume = Tank::VolumeAtSounding(*geometry, axes, t.fill_value);
        break;
    }
    // Puts the condition's name into Tank's own message, right after the tank's: "Tank 'Water':
    // ..." becomes "Tank 'Water' in condition 'Half': ...". The place is found by length alone, so
    // Tank's messages have to open with exactly that text.
    try {
      tanks.emplace_back(t.name, geometry, t.density_kg_m3, volume, axes);
    } catch (const Error& e) {
      throw Error(e.kind(),
                  std::string(e.what()).insert(
                      std::string("Tank '" + t.name + "'").size(), in));
    }
  }
  // Tested after the loop, since the tanks may have taken every body that had mass. Written as a
  // negation so that a NaN mass is refused as well, and the division below never meets zero.
  if (!(mass > 0))
    BadInput("Condition '" + condition.name +
             "' leaves no lightship to float.");
  // Without tanks the centre stays exactly as given, free of the rounding that multiplying and
  // dividing by the mass would bring.
  if (!tanks.empty()) hull.MassCenter = Times(1 / mass, moment);
  std::vector<FixedWeight> weights;
  for (const LoadingWeight& w : condition.weights)
    weights.push_back({w.name, w.mass_kg, w.center_m});
  // `hull` refers to loaded.model, which is overwritten just below, so the lightship has to be
  // handed over first.
  auto model =
      std::make_shared<LoadedModel>(hull, std::move(weights), std::move(tanks));
  // Uses `model` before the next line moves it away and leaves it null.
  loaded.model = model->ModelWith(model->MassCenterAt(0, 0));
  loaded.loaded = std::move(model);
  loaded.condition = condition.name;
  // Any text other than "correction" selects the exact method.
  loaded.free_surface = condition.free_surface == "correction"
                            ? FreeSurfaceMethod::kCorrection
                            : FreeSurfaceMethod::kExact;
  // The points belong to the file, not to the condition, so every condition of one file gets the
  // same ones.
  for (const DownfloodingOpening& p : file.downflooding_points)
    loaded.downflooding.push_back({p.name, p.point_m});
  return loaded;
}

ConditionSummary SummaryOf(const FloatingAssembly& assembly) {
  ConditionSummary s;
  // `loaded` must be set, as LoadCondition does; a bare lightship has no model to read here.
  const LoadedModel& m = *assembly.loaded;
  s.name = assembly.condition;
  s.free_surface = assembly.free_surface == FreeSurfaceMethod::kCorrection
                       ? "correction"
                       : "exact";
  s.lightship_mass = m.LightshipMass();
  s.lightship_center = m.LightshipCenter();
  s.deadweight = m.Deadweight();
  s.displacement = m.Mass();
  s.mass_center = m.MassCenterAt(0, 0);
  s.free_surface_correction = m.FreeSurfaceCorrection();
  // Weights come first, then tanks, each in the model's order. A weight's four tank figures stay
  // unset.
  for (const FixedWeight& w : m.Weights())
    s.items.push_back({w.name, "weight", w.mass, w.center, {}, {}, {}, {}});
  for (const Tank& t : m.Tanks()) {
    // Settled at zero angles, as the mass centre above is, so the items' centres agree with it.
    // The fill is worked out from the volume, so a tank given by mass or sounding shows a fraction
    // too.
    const FluidSurface fluid = t.Settle(0, 0);
    s.items.push_back({t.Name(), "tank", t.Mass(), fluid.centroid,
                       t.Volume() / t.Capacity(), t.Volume(), t.Capacity(),
                       t.Density() * fluid.i_t});
  }
  s.downflooding = assembly.downflooding;
  return s;
}

void AddConditionSection(const ConditionSummary& s, Sheet& sheet) {
  constexpr Dimension kMass = Dimension::kMass;
  constexpr Dimension kLength = Dimension::kLength;
  constexpr Dimension kNumber = Dimension::kNumber;
  constexpr Dimension kVolume = Dimension::kVolume;
  Section section{"condition", false, {}};
  // The keys given here are the names that the text lines further down look up as "condition/" and
  // the key; change both together.
  auto add = [&section](std::string key, std::string name, Dimension d,
                        Value value) {
    section.entries.push_back(
        QuantityEntry(std::move(key), std::move(name), d, std::move(value)));
  };
  add("name", "Condition", kNumber, s.name);
  add("free_surface", "Free surface", kNumber, s.free_surface);
  add("lightship_mass_kg", "Lightship", kMass, s.lightship_mass);
  add("lightship_center_of_mass_m", "Lightship center of mass", kLength,
      s.lightship_center);
  add("deadweight_kg", "Deadweight", kMass, s.deadweight);
  add("displacement_kg", "Displacement", kMass, s.displacement);
  add("center_of_mass_m", "Center of mass", kLength, s.mass_center);
  add("free_surface_correction_m", "Free-surface correction", kLength,
      s.free_surface_correction);
  if (s.gm_corrected) {
    add("gm_transverse_corrected_m", "GM transverse corrected", kLength,
        *s.gm_corrected);
  }
  for (const StabilityReport::Flooding& f : s.flooding) {
    add(f.side + "_downflooding_deg", "Downflooding angle " + f.side,
        Dimension::kAngle, f.angle_deg);
    add(f.side + "_downflooding_point", "Downflooding point " + f.side, kNumber,
        f.point);
  }
  Table loads{
      "loads",
      {Column("name", "Name", "", kNumber), Column("kind", "Kind", "", kNumber),
       Column("mass_kg", "Mass", "", kMass), Column("x_m", "X", "", kLength),
       Column("y_m", "Y", "", kLength), Column("z_m", "Z", "", kLength),
       Column("fill", "Fill", "", kNumber),
       Column("volume_m3", "Volume", "", kVolume),
       Column("capacity_m3", "Capacity", "", kVolume),
       Column("free_surface_moment_kg_m", "FSM", "Free-surface moment",
              kNumber)},
      {}};
  // Cells follow the order of the columns above, with the centre spread over X, Y and Z.
  for (const LoadItem& item : s.items) {
    loads.rows.push_back(
        {{item.name, item.kind, item.mass, item.center.X, item.center.Y,
          item.center.Z, ValueOf(item.fill), ValueOf(item.volume),
          ValueOf(item.capacity), ValueOf(item.free_surface_moment)}});
  }
  // Both tables are added even when they have no rows; only their text lines depend on there being
  // any.
  section.entries.push_back({std::move(loads)});
  Table points{
      "downflooding_points",
      {Column("name", "Name", "", kNumber), Column("x_m", "X", "", kLength),
       Column("y_m", "Y", "", kLength), Column("z_m", "Z", "", kLength)},
      {}};
  for (const DownfloodingPoint& p : s.downflooding)
    points.rows.push_back({{p.name, p.point.X, p.point.Y, p.point.Z}});
  section.entries.push_back({std::move(points)});
  sheet.root.entries.push_back({std::move(section)});

  // The condition heads the text, its results follow.
  std::vector<TextLine> text;
  for (const char* key : {"name", "free_surface", "lightship_mass_kg",
                          "deadweight_kg", "displacement_kg"}) {
    text.push_back(FigureLine(std::string("condition/") + key));
  }
  // One text line for each of X, Y and Z, all pointing at the same vector entry.
  for (int component = 0; component < 3; ++component) {
    TextLine line = FigureLine("condition/center_of_mass_m");
    line.component = component;
    text.push_back(line);
  }
  text.push_back(FigureLine("condition/free_surface_correction_m"));
  if (s.gm_corrected)
    text.push_back(FigureLine("condition/gm_transverse_corrected_m"));
  for (const StabilityReport::Flooding& f : s.flooding) {
    text.push_back(FigureLine("condition/" + f.side + "_downflooding_deg"));
    text.push_back(FigureLine("condition/" + f.side + "_downflooding_point"));
  }
  if (!s.items.empty()) {
    text.push_back(Gap());
    text.push_back(TableLine("condition/loads", TableStyle::kUnitsBelow));
  }
  if (!s.downflooding.empty()) {
    text.push_back(Gap());
    text.push_back(
        TableLine("condition/downflooding_points", TableStyle::kUnitsBelow));
  }
  // Parts the condition's lines from the text already in the sheet, which the insertion below
  // pushes down.
  text.push_back(Gap());
  sheet.text.insert(sheet.text.begin(), text.begin(), text.end());
}

}  // namespace tarvenholm
