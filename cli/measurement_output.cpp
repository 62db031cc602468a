/*
 * Renders a finished Measurement as strings and writes no file itself. The text and JSON forms
 * both pass the report through WithLineEnds, since it is stored with the dialog's line ends. The
 * CSV form builds its rows from the body records, with CsvField for names and ShortestNumber for
 * figures, while JSON leaves the figures to its library.
 */
#include "cli/measurement_output.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "base/physics.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

using Json = nlohmann::ordered_json;

Json VectorJson(const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); }

// Whether a spreadsheet would read a cell that starts so as a formula.
bool StartsLikeAFormula(const std::string& text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
  }
  return false;
}

// A text cell: a single quote before what would start a formula, then
// quoted as RFC 4180 asks where it needs it.
std::string CsvField(const std::string& text) {
  // The formula guard comes first so that the added quote ends up inside the quoting: =A,1 becomes
  // '=A,1 and then "'=A,1".
  const std::string cell = StartsLikeAFormula(text) ? "'" + text : text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // Takes CR LF as one line end: "a\r\nb\rc" with "\n" gives "a\nb\nc", with no empty line
      // after a.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += line_end;
    } else if (text[i] == '\n') {
      out += line_end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string TextOutput(const Measurement& m, bool list,
                       const std::string& line_end) {
  std::string out;
  if (list) {
    for (const std::string& line : m.list_lines) out += line + line_end;
    out += line_end;
  }
  out += WithLineEnds(m.report, line_end) + line_end;
  return out;
}

std::string JsonOutput(const Measurement& m) {
  const DisplayUnits units = DisplayUnitsOf(m.units_index);
  const CalcTotals& t = m.totals;
  const double displacement = t.TotalVolume * kSeaWaterDensity;

  Json doc;
  doc["document"] = m.document;
  doc["units"] = {{"length", units.length_name},
                  {"mass", units.mass_name},
                  {"volume", units.volume_name}};
  doc["decimals"] = m.decimals;
  doc["report"] = WithLineEnds(m.report, "\n");
  doc["mass_kg"] = t.TotalMass;
  doc["volume_m3"] = t.TotalVolume;
  doc["displacement_kg"] = displacement;
  doc["center_of_mass_m"] = VectorJson(t.MassCenter);
  doc["center_of_volume_m"] = VectorJson(t.VolumeCenter);
  // Positive when the sea water displaced by the whole volume outweighs the assembly.
  doc["net_buoyancy_kg"] = displacement - t.TotalMass;
  doc["com_to_cov_m"] = VectorJson(Minus(t.VolumeCenter, t.MassCenter));
  Json bodies = Json::array();
  for (const MeasuredBody& body : m.bodies) {
    // nlohmann/json reads a braced list of pairs that each start with a string as an object, not
    // an array.
    bodies.push_back({{"component", body.component},
                      {"centroid_m", VectorJson(body.record.Centroid)},
                      {"volume_m3", body.record.Volume},
                      {"mass_kg", body.record.Mass}});
  }
  doc["bodies"] = bodies;
  // Names taken from file names are bytes and need not be UTF-8, as JSON
  // text must: each byte that is not becomes U+FFFD.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string CsvOutput(const Measurement& m, const std::string& line_end) {
  std::string out = "component,x_m,y_m,z_m,volume_m3,mass_kg" + line_end;
  for (const MeasuredBody& body : m.bodies) {
    const BodyRecord& r = body.record;
    // Only the name goes through CsvField; a figure such as -0.5 would otherwise get a quote
    // before its minus sign.
    out += CsvField(body.component) + "," + ShortestNumber(r.Centroid.X) + "," +
           ShortestNumber(r.Centroid.Y) + "," + ShortestNumber(r.Centroid.Z) +
           "," + ShortestNumber(r.Volume) + "," + ShortestNumber(r.Mass) +
           line_end;
  }
  return out;
}

std::string ShortestNumber(double value) {
  char buffer[64];
  // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
  // the error code is not looked at. to_chars writes no final zero, hence the end taken from
  // result.ptr.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace tarvenholm
