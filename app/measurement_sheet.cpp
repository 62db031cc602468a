/*
 * Lays a finished Measurement out as a Sheet, and writes a note on figures that its display
 * settings round away. MeasurementSheet puts the totals, the inertia and a table of bodies into
 * entries held in SI units, while the report text keeps the units the dialog measured with. One
 * table of bodies serves both JSON and CSV, its columns marked for the form they belong to, so its
 * rows must fill every column in order. RoundedAwayNote stands apart: it returns its note to the
 * caller, who may pass it in among the sheet's notes. An inertia that was not found becomes null
 * cells rather than zeros.
 */
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/inertia.h"
#include "app/sheet_writers.h"
#include "app/sheets.h"
#include "base/physics.h"
#include "mesh/mesh_inertia.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

struct ReportFigure {
  const char* name;
  double value;  // SI
  enum class Kind { kLength, kMass, kVolume } kind;
};

// Whether `figure` shows as other than zero in unit set `units_index` at
// `decimals` places: a half at the last place rounds away from zero.
bool Shows(const ReportFigure& figure, int16_t units_index, int16_t decimals) {
  const DisplayUnits units = DisplayUnitsOf(units_index);
  const double factor =
      figure.kind == ReportFigure::Kind::kLength ? units.length
      : figure.kind == ReportFigure::Kind::kMass ? units.mass
                                                 : units.volume;
  // At 4 decimals the limit is 0.00005. A length of 0.00004 m stays hidden in metres but shows in
  // millimetres, where it is 0.04.
  return std::abs(figure.value * factor) >= 0.5 * std::pow(10.0, -decimals);
}

// True for an empty list as well; RoundedAwayNote returns before it could ask about one.
bool AllShow(const std::vector<ReportFigure>& figures, int16_t units_index,
             int16_t decimals) {
  for (const ReportFigure& figure : figures) {
    if (!Shows(figure, units_index, decimals)) return false;
  }
  return true;
}

Value MatrixValue(const std::optional<Tensor3>& tensor) {
  if (!tensor) return std::monostate{};
  Matrix matrix;
  for (const auto& row : *tensor) matrix.emplace_back(row.begin(), row.end());
  return matrix;
}

// A tensor's principal moments and axes and its radii of gyration for
// `mass`, null each when there is no tensor (or, for the radii, no mass).
struct InertiaCells {
  Value principal_moments, principal_axes, radii;

  InertiaCells(const std::optional<Tensor3>& tensor, double mass) {
    // Leaving here keeps all three cells at their default, null.
    if (!tensor) return;
    const PrincipalInertia principal = PrincipalOf(*tensor);
    principal_moments = principal.moments;
    principal_axes = MatrixValue(principal.axes);
    // The radii stay null when none can be given, while the moments and axes are still filled in.
    if (const std::optional<Vector3> k = RadiiOfGyration(*tensor, mass))
      radii = *k;
  }
};

// The six distinct terms of a tensor, for the CSV: xx, yy, zz, xy, xz, yz.
std::vector<Value> TensorTerms(const std::optional<Tensor3>& tensor) {
  // Six nulls rather than an empty list, so that the cells after them stay under their own
  // columns.
  if (!tensor) return std::vector<Value>(6);
  const Tensor3& t = *tensor;
  // The tensor is symmetric, so the terms above the diagonal stand for those below. The order must
  // match the list of terms in TensorColumns.
  return {t[0][0], t[1][1], t[2][2], t[0][1], t[0][2], t[1][2]};
}

// The CSV's columns of the six terms, "ixx_kg_m2" with `prefix` "i".
std::vector<Column> TensorColumns(const std::string& prefix,
                                  const std::string& name) {
  std::vector<Column> columns;
  for (const char* term : {"xx", "yy", "zz", "xy", "xz", "yz"}) {
    columns.push_back(Column(prefix + term + "_kg_m2", name + " " + term, "",
                             Dimension::kInertia, kCsvForm));
  }
  return columns;
}

}  // namespace

// Gathers the figures that are not zero yet would print as zero, then looks for display settings
// under which all of them show. Returns nothing when no figure is hidden; otherwise the note names
// the figures and either the options to use or the fact that none would help.
std::optional<Note> RoundedAwayNote(const Measurement& m) {
  constexpr int16_t kMostDecimals = 6;
  const CalcTotals& t = m.totals;
  // A length typical of the assembly, the edge of a cube of the same volume. For 1000 m³ it is 10
  // m, so coordinates up to 1e-8 m count as zero below.
  const double size = std::cbrt(std::abs(t.TotalVolume));
  using Kind = ReportFigure::Kind;
  const std::vector<ReportFigure> figures = {
      {"Mass", t.TotalMass, Kind::kMass},
      {"Volume", t.TotalVolume, Kind::kVolume},
      {"Displacement", t.TotalVolume * kSeaWaterDensity, Kind::kMass},
      {"the centre of mass's X", t.MassCenter.X, Kind::kLength},
      {"the centre of mass's Y", t.MassCenter.Y, Kind::kLength},
      {"the centre of mass's Z", t.MassCenter.Z, Kind::kLength},
      {"the centre of volume's X", t.VolumeCenter.X, Kind::kLength},
      {"the centre of volume's Y", t.VolumeCenter.Y, Kind::kLength},
      {"the centre of volume's Z", t.VolumeCenter.Z, Kind::kLength}};
  std::vector<ReportFigure> hidden;
  std::vector<std::string> names;
  for (const ReportFigure& figure : figures) {
    // A coordinate within rounding noise of the assembly's size is zero.
    const double zero = figure.kind == Kind::kLength ? 1e-9 * size : 0;
    // The negated comparison also passes over a NaN, which is neither zero nor rounded away.
    // Masses and volumes have a limit of 0, so for them only an exact zero is skipped.
    if (!(std::abs(figure.value) > zero) ||
        Shows(figure, m.units_index, m.decimals))
      continue;
    hidden.push_back(figure);
    names.push_back(figure.name);
  }
  if (hidden.empty()) return std::nullopt;

  // The finer unit sets first: millimetres, then inches, then metres.
  const int16_t kSets[] = {1, 0, 2};
  std::string remedy;
  // Tries each unit set at the present decimals before raising them to six, and the first setting
  // that shows every hidden figure wins. The present units at the present decimals can never win,
  // since each hidden figure failed there; a match therefore always leaves some text in `remedy`,
  // which is what stops the search.
  for (const int16_t decimals : {m.decimals, kMostDecimals}) {
    for (const int16_t set : kSets) {
      if (!remedy.empty() || !AllShow(hidden, set, decimals)) continue;
      if (set != m.units_index) remedy = "--units " + DisplayUnitsOf(set).word;
      // Both options may be needed; the space goes in only when a unit option stands before this
      // one.
      if (decimals != m.decimals) {
        remedy += std::string(remedy.empty() ? "" : " ") + "--decimals " +
                  std::to_string(decimals);
      }
    }
  }
  const bool one = hidden.size() == 1;
  std::string text = JoinedNames(names) + (one ? " is" : " are") +
                     " not zero but round" + (one ? "s" : "") + " to zero at " +
                     std::to_string(m.decimals) + " decimals with --units " +
                     DisplayUnitsOf(m.units_index).word + "; ";
  text += remedy.empty()
              ? std::string(one ? "it is" : "they are") +
                    " too small to show in any of the report's units."
              : remedy + " shows " + (one ? "it." : "them.");
  // The names of the centres begin with a small letter but open the sentence here. The cast to
  // unsigned char is needed because toupper is undefined for negative char values.
  text[0] =
      static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return Note{NoteKind::kResult, "", text};
}

// Fills the sheet in three parts: entries for the figures, the table of bodies that CSV output
// uses, and text lines that repeat the dialog's report. The caller's notes come first and the
// measurement's inertia notes after them.
Sheet MeasurementSheet(const Measurement& m, bool list,
                       std::vector<Note> notes) {
  notes.insert(notes.end(), m.inertia_notes.begin(), m.inertia_notes.end());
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
  // Names the units of the measurement's display setting; the figures further down stay in the SI
  // units their keys end in.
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
  // The entry gets plain line feeds in place of the dialog's CR LF, while the text line at the end
  // is handed the report unchanged.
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
  // Positive when the sea water displaced by the whole volume outweighs the assembly, negative
  // when the assembly is the heavier.
  e.push_back(QuantityEntry("net_buoyancy_kg", "Net buoyancy", Dimension::kMass,
                            displacement - t.TotalMass));
  // Points from the centre of mass to the centre of volume, so a positive Z means that the
  // volume's centre lies above.
  e.push_back(
      QuantityEntry("com_to_cov_m", "Center of mass to center of volume",
                    Dimension::kLength, Minus(t.VolumeCenter, t.MassCenter)));
  Section inertia;
  inertia.key = "inertia";
  // The section is added even without an inertia, marked absent and with no entries.
  inertia.absent = !m.inertia;
  if (m.inertia) {
    const InertiaCells cells(m.inertia, t.TotalMass);
    inertia.entries = {
        QuantityEntry("about_center_of_mass_kg_m2", "Inertia about G",
                      Dimension::kInertia, MatrixValue(m.inertia)),
        QuantityEntry("principal_moments_kg_m2", "Principal moments",
                      Dimension::kInertia, cells.principal_moments),
        QuantityEntry("principal_axes", "Principal axes", Dimension::kNumber,
                      cells.principal_axes),
        QuantityEntry("radii_of_gyration_m", "Radii of gyration",
                      Dimension::kLength, cells.radii)};
  }
  e.push_back(Entry{inertia});

  // The centroid is one vector in JSON, three columns in CSV.
  Table bodies;
  bodies.key = "bodies";
  // The order here is a contract with the rows below. These 13 columns come first, then six terms
  // of the inertia, six of the inertia about G and three radii, 28 in all; a column added here
  // needs its cell at the same place in each row.
  bodies.columns = {
      {"component", "Component", "", Dimension::kNumber},
      {"centroid_m", "Centroid", "", Dimension::kLength, kJsonForm},
      {"x_m", "X", "", Dimension::kLength, kCsvForm},
      {"y_m", "Y", "", Dimension::kLength, kCsvForm},
      {"z_m", "Z", "", Dimension::kLength, kCsvForm},
      {"volume_m3", "Volume", "", Dimension::kVolume},
      {"mass_kg", "Mass", "", Dimension::kMass},
      {"shells", "Shells", "", Dimension::kNumber, kJsonForm},
      // The inertia: matrices and vectors in JSON, their terms in CSV.
      {"inertia_kg_m2", "Inertia", "", Dimension::kInertia, kJsonForm},
      {"inertia_about_g_kg_m2", "Inertia about G", "", Dimension::kInertia,
       kJsonForm},
      {"principal_moments_kg_m2", "Principal moments", "", Dimension::kInertia,
       kJsonForm},
      {"principal_axes", "Principal axes", "", Dimension::kNumber, kJsonForm},
      {"radii_of_gyration_m", "Radii of gyration", "", Dimension::kLength,
       kJsonForm}};
  for (Column& column : TensorColumns("i", "Inertia"))
    bodies.columns.push_back(std::move(column));
  for (Column& column : TensorColumns("g_i", "Inertia about G"))
    bodies.columns.push_back(std::move(column));
  for (const char* axis : {"kx_m", "ky_m", "kz_m"}) {
    bodies.columns.push_back(
        Column(axis, "Radius of gyration", "", Dimension::kLength, kCsvForm));
  }
  for (const MeasuredBody& body : m.bodies) {
    const BodyRecord& r = body.record;
    std::optional<Tensor3> about_g;
    // Moves the body's tensor from its own centre of mass to that of the assembly by the
    // parallel-axis theorem. A body of 10 kg lying 2 m away along X gains 40 kg·m² in yy and zz,
    // and nothing in xx.
    if (body.inertia) {
      about_g =
          ShiftedTensor(*body.inertia, r.Mass, Minus(r.Centroid, t.MassCenter));
    }
    // Taken from the tensor about the body's own centre, not the shifted one, so moments, axes and
    // radii describe the body by itself.
    const InertiaCells cells(body.inertia, r.Mass);
    // Shells are counted only where a mesh's edges or faces are shared;
    // elsewhere the count is unknown, not zero.
    const Value shells =
        body.shells > 0 ? Value(static_cast<long long>(body.shells)) : Value();
    Row row{{body.component, r.Centroid, r.Centroid.X, r.Centroid.Y,
             r.Centroid.Z, r.Volume, r.Mass, shells, MatrixValue(body.inertia),
             MatrixValue(about_g), cells.principal_moments,
             cells.principal_axes, cells.radii}};
    // The CSV cells follow in the order in which their columns were added: inertia, inertia about
    // G, then radii.
    for (Value& term : TensorTerms(body.inertia))
      row.cells.push_back(std::move(term));
    for (Value& term : TensorTerms(about_g))
      row.cells.push_back(std::move(term));
    // Null when the radii cell holds no vector; the three cells are then still added, empty, to
    // keep the row at its full length.
    const Vector3* k = std::get_if<Vector3>(&cells.radii);
    for (double Vector3::*axis : {&Vector3::X, &Vector3::Y, &Vector3::Z}) {
      row.cells.push_back(
          ValueOf(k ? std::optional<double>(k->*axis) : std::nullopt));
    }
    bodies.rows.push_back(std::move(row));
  }
  e.push_back(Entry{bodies});
  // Must be the key given to the table above.
  sheet.csv_table = "bodies";

  // The listed lines go before the report with a gap between; the gap is added even if the list is
  // empty.
  if (list) {
    for (const std::string& line : m.list_lines)
      sheet.text.push_back(LiteralLine(line));
    sheet.text.push_back(Gap());
  }
  sheet.text.push_back(VerbatimLine(m.report));
  return sheet;
}

}  // namespace tarvenholm
