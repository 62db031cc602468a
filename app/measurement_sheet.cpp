#include <utility>

#include "app/sheet_writers.h"
#include "app/sheets.h"
#include "base/physics.h"

namespace tarvenholm {

Sheet MeasurementSheet(const Measurement& m, bool list,
                       std::vector<Note> notes) {
  const CalcTotals& t = m.totals;
  const double displacement = t.TotalVolume * kSeaWaterDensity;
  auto unit_name = [&](Dimension dimension) {
    return Value(DisplayUnitOf(dimension, m.units_index).long_name);
  };

  Sheet sheet;
  sheet.units_index = m.units_index;
  sheet.decimals = m.decimals;
  sheet.notes = std::move(notes);
  std::vector<Entry>& e = sheet.root.entries;
  e.push_back(
      QuantityEntry("document", "Document", Dimension::kNumber, m.document));
  Section units;
  units.key = "units";
  units.entries = {QuantityEntry("length", "", Dimension::kNumber,
                                 unit_name(Dimension::kLength)),
                   QuantityEntry("mass", "", Dimension::kNumber,
                                 unit_name(Dimension::kMass)),
                   QuantityEntry("volume", "", Dimension::kNumber,
                                 unit_name(Dimension::kVolume))};
  e.push_back(Entry{units});
  e.push_back(QuantityEntry("decimals", "Decimals", Dimension::kNumber,
                            static_cast<long long>(m.decimals)));
  e.push_back(QuantityEntry("report", "Report", Dimension::kNumber,
                            WithLineEnds(m.report, "\n")));
  e.push_back(QuantityEntry("mass_kg", "Mass", Dimension::kMass, t.TotalMass));
  e.push_back(
      QuantityEntry("volume_m3", "Volume", Dimension::kVolume, t.TotalVolume));
  e.push_back(QuantityEntry("displacement_kg", "Displacement", Dimension::kMass,
                            displacement));
  e.push_back(QuantityEntry("center_of_mass_m", "Center of mass",
                            Dimension::kLength, t.MassCenter));
  e.push_back(QuantityEntry("center_of_volume_m", "Center of volume",
                            Dimension::kLength, t.VolumeCenter));
  e.push_back(QuantityEntry("net_buoyancy_kg", "Net buoyancy", Dimension::kMass,
                            displacement - t.TotalMass));
  e.push_back(
      QuantityEntry("com_to_cov_m", "Center of mass to center of volume",
                    Dimension::kLength, Minus(t.VolumeCenter, t.MassCenter)));

  // The centroid is one vector in JSON, three columns in CSV.
  Table bodies;
  bodies.key = "bodies";
  bodies.columns = {
      {"component", "Component", "", Dimension::kNumber},
      {"centroid_m", "Centroid", "", Dimension::kLength, kJsonForm},
      {"x_m", "X", "", Dimension::kLength, kCsvForm},
      {"y_m", "Y", "", Dimension::kLength, kCsvForm},
      {"z_m", "Z", "", Dimension::kLength, kCsvForm},
      {"volume_m3", "Volume", "", Dimension::kVolume},
      {"mass_kg", "Mass", "", Dimension::kMass},
      {"shells", "Shells", "", Dimension::kNumber, kJsonForm}};
  for (const MeasuredBody& body : m.bodies) {
    const BodyRecord& r = body.record;
    bodies.rows.push_back(
        {{body.component, r.Centroid, r.Centroid.X, r.Centroid.Y, r.Centroid.Z,
          r.Volume, r.Mass, static_cast<long long>(body.shells)}});
  }
  e.push_back(Entry{bodies});
  sheet.csv_table = "bodies";

  if (list) {
    for (const std::string& line : m.list_lines)
      sheet.text.push_back(LiteralLine(line));
    sheet.text.push_back(Gap());
  }
  sheet.text.push_back(VerbatimLine(m.report));
  return sheet;
}

}  // namespace tarvenholm
