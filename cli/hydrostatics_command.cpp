#include "cli/hydrostatics_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "cli/measurement_output.h"
#include "drawing/curves_drawing.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// How a figure converts from SI to a unit set.
enum class Dimension {
  kLength,
  kArea,
  kVolume,
  kMass,
  kImmersion,   // mass per length of immersion
  kTrimMoment,  // moment per length of trim
  kNumber,
};

struct Column {
  const char* name;       // in the text and the drawing
  const char* long_name;  // in the drawing and the CSV header
  const char* key;        // in JSON, with the SI unit
  Dimension dimension;
  std::function<std::optional<double>(const TableRow&)> value;  // SI
};

// TPC and MCT come in tonnes per centimetre; these are their SI figures,
// kilograms per metre and kilogram metres per metre.
constexpr double kPerTonneCentimetre = 1e5;

const std::vector<Column>& Columns() {
  using F = HydrostaticFigures;
  auto plain = [](double F::*member) {
    return [member](const TableRow& r) -> std::optional<double> {
      return r.Figures.*member;
    };
  };
  // B is nowhere when nothing is below the water.
  auto of_buoyancy = [](double F::*member) {
    return [member](const TableRow& r) -> std::optional<double> {
      if (!(r.Figures.Volume > 0)) return std::nullopt;
      return r.Figures.*member;
    };
  };
  auto optional = [](std::optional<double> F::*member) {
    return [member](const TableRow& r) { return r.Figures.*member; };
  };
  static const std::vector<Column> kColumns = {
      {"Draft", "Draft", "draft_m", Dimension::kLength,
       [](const TableRow& r) -> std::optional<double> { return r.Draft; }},
      {"Displ", "Displacement", "displacement_kg", Dimension::kMass,
       plain(&F::Displacement)},
      {"Volume", "Volume", "volume_m3", Dimension::kVolume, plain(&F::Volume)},
      {"LCB", "LCB", "lcb_m", Dimension::kLength, of_buoyancy(&F::LCB)},
      {"KB", "KB (VCB)", "kb_m", Dimension::kLength, of_buoyancy(&F::KB)},
      {"LCF", "LCF", "lcf_m", Dimension::kLength, optional(&F::LCF)},
      {"WPA", "Waterplane area", "waterplane_area_m2", Dimension::kArea,
       optional(&F::WaterplaneArea)},
      {"BMT", "BM transverse", "bm_transverse_m", Dimension::kLength,
       optional(&F::BMT)},
      {"BML", "BM longitudinal", "bm_longitudinal_m", Dimension::kLength,
       optional(&F::BML)},
      {"KMT", "KM transverse", "km_transverse_m", Dimension::kLength,
       optional(&F::KMT)},
      {"KML", "KM longitudinal", "km_longitudinal_m", Dimension::kLength,
       optional(&F::KML)},
      {"TPC", "Immersion", "tpc_t_per_cm", Dimension::kImmersion,
       [](const TableRow& r) -> std::optional<double> {
         if (!r.Figures.TPC) return std::nullopt;
         return *r.Figures.TPC * kPerTonneCentimetre;
       }},
      {"MCT", "Moment to trim", "mct_1cm_t_m_per_cm", Dimension::kTrimMoment,
       [](const TableRow& r) -> std::optional<double> {
         if (!r.Figures.MCT) return std::nullopt;
         return *r.Figures.MCT * kPerTonneCentimetre;
       }},
      {"LWL", "LWL", "lwl_m", Dimension::kLength, optional(&F::LWL)},
      {"BWL", "BWL", "bwl_m", Dimension::kLength, optional(&F::BWL)},
      {"AM", "Midship section", "midship_area_m2", Dimension::kArea,
       optional(&F::MidshipArea)},
      {"WSA", "Wetted surface", "wetted_area_m2", Dimension::kArea,
       plain(&F::WettedArea)},
      {"Cb", "Cb", "cb", Dimension::kNumber, optional(&F::Cb)},
      {"Cp", "Cp", "cp", Dimension::kNumber, optional(&F::Cp)},
      {"Cm", "Cm", "cm", Dimension::kNumber, optional(&F::Cm)},
      {"Cw", "Cw", "cw", Dimension::kNumber, optional(&F::Cw)},
  };
  return kColumns;
}

// A column's name and unit in unit set `units_index`, and the factor from
// SI. In the metre set immersion and trim moment come per centimetre in
// tonnes (TPC, MCT 1 cm); in the others per length unit in its mass unit.
struct Presented {
  std::string name;
  std::string unit;
  double factor = 1;
};

Presented Present(const Column& column, int16_t units_index) {
  const DisplayUnits u = DisplayUnitsOf(units_index);
  static const char* const kArea[3] = {"in^2", "mm^2", "m^2"};
  static const char* const kVolume[3] = {"in^3", "mm^3", "m^3"};
  static const char* const kMass[3] = {"lb", "g", "kg"};
  Presented p{column.name, "", 1};
  switch (column.dimension) {
    case Dimension::kLength:
      p.unit = u.word;
      p.factor = u.length;
      break;
    case Dimension::kArea:
      p.unit = kArea[units_index];
      p.factor = u.area;
      break;
    case Dimension::kVolume:
      p.unit = kVolume[units_index];
      p.factor = u.volume;
      break;
    case Dimension::kMass:
      p.unit = kMass[units_index];
      p.factor = u.mass;
      break;
    case Dimension::kImmersion:
      if (units_index == 2) {
        p.unit = "t/cm";
        p.factor = 1 / kPerTonneCentimetre;
      } else {
        p.name = units_index == 0 ? "PPI" : "Immersion";
        p.unit = std::string(kMass[units_index]) + "/" + u.word;
        p.factor = u.mass / u.length;
      }
      break;
    case Dimension::kTrimMoment:
      if (units_index == 2) {
        p.name = "MCT 1cm";
        p.unit = "t-m/cm";
        p.factor = 1 / kPerTonneCentimetre;
      } else {
        p.name = units_index == 0 ? "MTI" : "MCT";
        p.unit = u.word + "-" + kMass[units_index] + "/" + u.word;
        p.factor = u.mass;
      }
      break;
    case Dimension::kNumber:
      break;
  }
  return p;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::vector<double> ParseDraftRange(const std::string& text) {
  const std::optional<std::array<double, 3>> range = DecimalRange(text);
  if (!range) {
    throw UsageError{
        "--drafts needs FROM:TO:STEP, three numbers in the "
        "length unit of --units, not '" +
        text + "'."};
  }
  const auto [from, to, step] = *range;
  if (!(step > 0)) {
    throw UsageError{"--drafts " + text + ": the step must be positive."};
  }
  if (from > to) {
    throw UsageError{"--drafts " + text + ": FROM lies above TO."};
  }
  const double steps = (to - from) / step;
  if (!(steps < kMaxDraftRows)) {
    throw UsageError{"--drafts " + text + " makes more than " +
                     std::to_string(kMaxDraftRows) + " rows."};
  }
  const int rows = static_cast<int>(std::floor(steps + 1e-6)) + 1;
  std::vector<double> drafts;
  for (int i = 0; i < rows; ++i) drafts.push_back(from + i * step);
  return drafts;
}

CLI::App* AddHydrostaticsCommand(CLI::App& app, HydrostaticsArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "hydrostatics",
      "Tabulate the hydrostatics of the measured assembly floating level or "
      "at a held trim, one row a draft, and draw the curves of form.");
  AddFileAndSelection(cmd, a.file, a.select);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  cmd->add_option("--drafts", a.drafts,
                  "drafts above the lowest point, from FROM to TO in steps "
                  "of STEP, in the length unit of --units")
      ->required()
      ->type_name("FROM:TO:STEP");
  AddWaterDensityOption(cmd, a.water_density);
  cmd->add_option("--trim", a.trim_deg,
                  "hold this trim, degrees, positive by the stern; the "
                  "drafts are then taken at the middle of the length")
      ->check(CLI::Validator(
          [](std::string& text) {
            const std::optional<double> value = FiniteDecimal(text);
            return value && std::abs(*value) < 90
                       ? std::string()
                       : "must be a number of degrees between -90 and 90, "
                         "not '" +
                             text + "'";
          },
          ""))
      ->type_name("DEG");
  AddShipAxesOptions(cmd, a.forward, a.up,
                     "the way the bow points along x (default -x)",
                     "the model's up axis (default +z)");
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format")
      ->check(OneOf({"text", "csv", "json"}))
      ->type_name("text|csv|json");
  cmd->add_option("--svg", a.svg, "draw the curves of form")
      ->type_name("OUT.svg");
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "reading it as a component without a body");
  return cmd;
}

std::string HydrostaticsText(const HydrostaticsReport& report,
                             const std::string& decimal_symbol,
                             const std::string& line_end) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  const std::vector<Column>& columns = Columns();
  std::vector<Presented> presented;
  for (const Column& c : columns)
    presented.push_back(Present(c, report.units_index));

  std::string text;
  std::string position = "floating level";
  if (report.trim_deg != 0) {
    position = "at a trim of " +
               FormatNumber(std::abs(report.trim_deg), report.decimals,
                            decimal_symbol) +
               " degrees by the " + (report.trim_deg > 0 ? "stern" : "head") +
               ", the drafts at the middle of the length";
  }
  text += "Hydrostatics of " + report.document + ", " + position +
          ", in water of " +
          FormatNumber(report.water_density, 1, decimal_symbol) + " kg/m^3." +
          line_end;
  text += "Drafts, KB and KM from the keel, the lowest point (" +
          report.up_axis + " = " +
          FormatNumber(report.table.KeelZ * units.length, report.decimals,
                       decimal_symbol) +
          " " + units.word + "); LCB and LCF along x from the origin." +
          line_end;
  text += "No centre of mass belongs to a draft: " + presented[12].name +
          " takes BM longitudinal for GM longitudinal, and there is no GM." +
          line_end;
  text +=
      "Displ displacement, WPA waterplane area, AM immersed area of the "
      "midship section, WSA wetted surface; Cb and Cm with T the draft at "
      "the middle of the waterline. '-': absent (no waterplane; for LCB and "
      "KB, nothing below the water)." +
      line_end + line_end;

  // Each column as wide as its widest cell, right-aligned.
  std::vector<std::vector<std::string>> cells(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    cells[c].push_back(presented[c].name);
    cells[c].push_back(presented[c].unit.empty()
                           ? std::string()
                           : "(" + presented[c].unit + ")");
    for (const TableRow& row : report.table.Rows) {
      const std::optional<double> v = columns[c].value(row);
      cells[c].push_back(v ? FormatNumber(*v * presented[c].factor,
                                          report.decimals, decimal_symbol)
                           : "-");
    }
  }
  const size_t lines = report.table.Rows.size() + 2;
  for (size_t l = 0; l < lines; ++l) {
    std::string out;
    for (size_t c = 0; c < columns.size(); ++c) {
      size_t width = 0;
      for (const std::string& cell : cells[c])
        width = std::max(width, cell.size());
      if (c > 0) out += "  ";
      out += std::string(width - cells[c][l].size(), ' ') + cells[c][l];
    }
    // The pure numbers have no unit: no blanks after the last unit.
    out.erase(out.find_last_not_of(' ') + 1);
    text += out + line_end;
  }
  return text;
}

std::string HydrostaticsCsv(const HydrostaticsReport& report,
                            const std::string& line_end) {
  const std::vector<Column>& columns = Columns();
  std::string text;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) text += ",";
    std::string name = columns[c].key;
    if (name == "mct_1cm_t_m_per_cm") name = "mct_1cm_from_bml_t_m_per_cm";
    text += CsvField(name);
  }
  text += line_end;
  for (const TableRow& row : report.table.Rows) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) text += ",";
      std::optional<double> v = columns[c].value(row);
      if (v && (columns[c].dimension == Dimension::kImmersion ||
                columns[c].dimension == Dimension::kTrimMoment))
        *v /= kPerTonneCentimetre;
      if (v) text += ShortestNumber(*v);
    }
    text += line_end;
  }
  return text;
}

std::string HydrostaticsJson(const HydrostaticsReport& report) {
  using Json = nlohmann::ordered_json;
  auto number = [](const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  Json doc;
  doc["document"] = report.document;
  doc["water_density_kg_m3"] = report.water_density;
  doc["trim_deg"] = report.trim_deg;
  doc["keel_z_m"] = report.table.KeelZ;
  doc["draft_station_x_m"] = report.table.DraftStation;
  doc["mct_from_bm_longitudinal"] = true;
  Json rows = Json::array();
  for (const TableRow& row : report.table.Rows) {
    const HydrostaticFigures& f = row.Figures;
    Json r;
    for (const Column& c : Columns()) {
      std::optional<double> v = c.value(row);
      if (v && (c.dimension == Dimension::kImmersion ||
                c.dimension == Dimension::kTrimMoment))
        *v /= kPerTonneCentimetre;
      r[c.key] = number(v);
    }
    r["waterplane_z_m"] = row.WaterplaneZ;
    r["displacement_t"] = f.DisplacementTonnes;
    const Vector3 b = row.Plane.FromPlane(f.CenterOfBuoyancy);
    r["center_of_buoyancy_m"] =
        f.Volume > 0 ? Json::array({b.X, b.Y, b.Z}) : Json(nullptr);
    r["tcf_m"] = number(f.TCF);
    r["waterplane_it_m4"] = number(f.WaterplaneIT);
    r["waterplane_il_m4"] = number(f.WaterplaneIL);
    r["waterplane_ixy_m4"] = number(f.WaterplaneIxy);
    rows.push_back(r);
  }
  doc["rows"] = rows;
  // Names from files that are not UTF-8 show U+FFFD for each bad byte.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string HydrostaticsSvg(const HydrostaticsReport& report) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  CurvesInput input;
  input.title = "Curves of form: " + report.document;
  input.draft_unit = units.word;
  input.format = [&report](double v) {
    return FormatNumber(v, report.decimals, ".");
  };
  for (const TableRow& row : report.table.Rows)
    input.drafts.push_back(row.Draft * units.length);
  const std::vector<Column>& columns = Columns();
  for (size_t c = 1; c < columns.size(); ++c) {
    const Presented p = Present(columns[c], report.units_index);
    Curve curve;
    curve.name = columns[c].dimension == Dimension::kImmersion ||
                         columns[c].dimension == Dimension::kTrimMoment
                     ? p.name
                     : columns[c].long_name;
    if (columns[c].dimension == Dimension::kTrimMoment)
      curve.name += " (from BML)";
    curve.unit = p.unit;
    for (const TableRow& row : report.table.Rows) {
      const std::optional<double> v = columns[c].value(row);
      curve.values.push_back(v ? std::optional<double>(*v * p.factor)
                               : std::nullopt);
    }
    input.curves.push_back(std::move(curve));
  }
  return DrawCurvesSvg(input);
}

int RunHydrostatics(const HydrostaticsArgs& a, std::ostream& out,
                    std::ostream& err, const ConsoleEnvironment& env) {
  const std::vector<double> drafts_in_units = ParseDraftRange(a.drafts);

  ProgressLine progress(err, env.stderr_is_terminal);
  Study study(GeometryStudyOptionsOf(a, env, progress));
  LoadAndMeasure(study, err);
  const DisplayUnits units = DisplayUnitsOf(study.Measured().units_index);

  HydrostaticsRequest request;
  request.water_density = a.water_density;
  request.axes = ShipAxesOf(a.forward, a.up);
  request.trim_deg = a.trim_deg;
  for (double d : drafts_in_units) request.drafts.push_back(d / units.length);
  const HydrostaticsReport report = TabulateHydrostatics(study, request);

  const std::string text =
      a.format == "json" ? HydrostaticsJson(report)
      : a.format == "csv"
          ? HydrostaticsCsv(report, env.line_end)
          : HydrostaticsText(report, env.decimal_symbol, env.line_end);
  if (!a.svg.empty())
    WriteFileAtomically(a.svg, HydrostaticsSvg(report), "write the drawing");
  out << text;
  // Output that cannot be written ends the run here; the console host
  // says why.
  if (!out.flush()) return kExitFailure;
  WriteNotes(study.Notes(), err);
  WriteNotes(HydrostaticsNotes(report, env.decimal_symbol), err);
  WriteUnusedOptionNotes(a, study, err);
  return kExitSuccess;
}

}  // namespace tarvenholm
