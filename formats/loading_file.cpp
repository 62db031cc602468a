/*
 * Turns the JSON text of a loading file into a LoadingFile, or throws at the first fault.
 * ReadLoadingFile fetches the text under a size limit and ParseLoadingFile passes it to a
 * LoadingParser, which walks the document from the top down. Each helper is given the JSON pointer
 * of the value it checks, so that Fail can name the exact place. Since a fault leaves by
 * exception, callers get a fully checked result or none. SelectConditions then picks from that
 * result and returns pointers into it, so the LoadingFile must outlive them.
 */
#include "formats/loading_file.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "base/error.h"
#include "formats/input_file.h"

namespace tarvenholm {

namespace {

using Json = nlohmann::json;

// 64 MiB, or 67108864 bytes. A file of exactly this size is still read; one byte more is refused.
constexpr uint64_t kMaxLoadingFileBytes = uint64_t{64} << 20;

// Holds no state but the path used in messages. The helpers rely on Object having been called
// first on a value, as the field lookups that follow need it to be a JSON object.
class LoadingParser {
 public:
  explicit LoadingParser(std::string path) : path_(std::move(path)) {}

  // The JSON document is local to this call and the references that Array returns point into it,
  // so everything kept in the result is copied out before the return.
  LoadingFile Parse(const std::string& text) {
    Json doc;
    try {
      doc = Json::parse(text);
    } catch (const Json::exception& error) {
      // The library puts a tag such as [json.exception.parse_error.101] before its text. Cutting
      // after the first "] " leaves just the part that tells the user something.
      std::string message = error.what();
      const size_t end = message.find("] ");
      if (end != std::string::npos) message = message.substr(end + 2);
      throw Error(ErrorKind::kBadInput,
                  path_ + ": malformed JSON: " + message + ".");
    }
    LoadingFile file;
    file.path = path_;
    Object(doc, "", {"format_version", "conditions", "downflooding_points"});
    // The version may be left out, but if given it must be the integer 1: both 1.0 and "1" are
    // refused.
    if (doc.contains("format_version") &&
        !(doc["format_version"].is_number_integer() &&
          doc["format_version"] == 1)) {
      Fail("/format_version", "this program reads version 1.");
    }
    const Json& conditions = Array(doc, "", "conditions", true);
    std::set<std::string> names;
    for (size_t i = 0; i < conditions.size(); ++i) {
      const std::string at = "/conditions/" + std::to_string(i);
      file.conditions.push_back(Condition(conditions[i], at));
      // The condition is checked in full before its name is compared, so a fault inside a repeated
      // condition is reported ahead of the repetition. Unique names let SelectConditions find at
      // most one match.
      if (!names.insert(file.conditions.back().name).second)
        Fail(at + "/name", "the condition name is given twice.");
    }
    // Array only makes sure that the field is there, so an empty list gets this far.
    // SelectConditions depends on there being at least one condition.
    if (file.conditions.empty())
      Fail("/conditions", "there must be at least one condition.");
    const Json& points = Array(doc, "", "downflooding_points", false);
    for (size_t i = 0; i < points.size(); ++i) {
      const std::string at = "/downflooding_points/" + std::to_string(i);
      Object(points[i], at, {"name", "point_m"});
      file.downflooding_points.push_back(
          {Text(points[i], at, "name"), Point(points[i], at, "point_m")});
    }
    return file;
  }

 private:
  // An empty pointer stands for the whole document and is shown as "/". Being noreturn, it lets
  // callers use a value right after the check without an else branch.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw Error(ErrorKind::kBadInput,
                path_ + ": at " + (where.empty() ? "/" : where) + ": " + what);
  }

  // Refusing unknown keys catches misspelt optional fields: "tank" written for "tanks" would
  // otherwise load as a condition without tanks.
  void Object(const Json& value, const std::string& at,
              const std::set<std::string>& known) {
    if (!value.is_object()) Fail(at, "expected an object.");
    for (const auto& item : value.items()) {
      if (!known.count(item.key()))
        Fail(at + "/" + item.key(), "unknown field.");
    }
  }

  // Returns a reference into `object`, or to a shared empty array when an optional field is
  // absent, so callers can loop without asking whether it was given.
  const Json& Array(const Json& object, const std::string& at,
                    const std::string& key, bool required) {
    // Static because a reference to it is returned; a local would be gone by the time the caller
    // looped over it.
    static const Json kEmpty = Json::array();
    if (!object.contains(key)) {
      if (required) Fail(at, "the field \"" + key + "\" is missing.");
      return kEmpty;
    }
    // On a const object, operator[] must not be used with a missing key, hence the contains test
    // before it here and in the other helpers.
    const Json& value = object[key];
    if (!value.is_array()) Fail(at + "/" + key, "expected an array.");
    return value;
  }

  std::string Text(const Json& object, const std::string& at,
                   const std::string& key) {
    if (!object.contains(key))
      Fail(at, "the field \"" + key + "\" is missing.");
    const Json& value = object[key];
    // The type is tested first because get would throw the library's own exception for a
    // non-string, and outside the try block in Parse that would reach the caller without file or
    // place.
    if (!value.is_string() || value.get<std::string>().empty())
      Fail(at + "/" + key, "expected a name that is not empty.");
    return value.get<std::string>();
  }

  // Accepts finite numbers from `lowest` up, or strictly above it when `above_lowest` is set. With
  // a bound of 0, a mass of 0 kg passes and a density of 0 does not.
  double Number(const Json& value, const std::string& at, double lowest,
                bool above_lowest) {
    if (!value.is_number()) Fail(at, "expected a number.");
    const double x = value.get<double>();
    if (!std::isfinite(x) || x < lowest || (above_lowest && x == lowest)) {
      // The text knows the two bounds in use, 0 and minus infinity; a call with another bound
      // needs its own wording here.
      Fail(at, std::string("expected a number ") +
                   (above_lowest ? "above " : "of at least ") +
                   (lowest == 0 ? "0" : "-inf") + ".");
    }
    return x;
  }

  Vector3 Point(const Json& object, const std::string& at,
                const std::string& key) {
    if (!object.contains(key))
      Fail(at, "the field \"" + key + "\" is missing.");
    const Json& value = object[key];
    if (!value.is_array() || value.size() != 3)
      Fail(at + "/" + key, "expected three coordinates [x, y, z].");
    double c[3];
    // The index becomes part of the pointer, so a bad y of a weight's centre is reported at
    // /center_m/1. The bound of minus infinity leaves finiteness as the one limit on a coordinate.
    for (int k = 0; k < 3; ++k) {
      c[k] = Number(value[k], at + "/" + key + "/" + std::to_string(k),
                    -HUGE_VAL, false);
    }
    return {c[0], c[1], c[2]};
  }

  LoadingCondition Condition(const Json& value, const std::string& at) {
    Object(value, at, {"name", "free_surface", "weights", "tanks"});
    LoadingCondition c;
    c.name = Text(value, at, "name");
    if (value.contains("free_surface")) {
      const Json& method = value["free_surface"];
      // A value that is not a string equals neither word, so it fails here too and the get below
      // is sure to find a string. Without the field, the default "exact" stays.
      if (method != "exact" && method != "correction")
        Fail(at + "/free_surface", "expected \"exact\" or \"correction\".");
      c.free_surface = method.get<std::string>();
    }
    // Weights and tanks share this one set, so a weight and a tank of one condition can't both be
    // called "Fuel"; the clash is reported at the tank, which is read later. Another condition may
    // use the name again.
    std::set<std::string> names;
    const Json& weights = Array(value, at, "weights", false);
    for (size_t i = 0; i < weights.size(); ++i) {
      const std::string w = at + "/weights/" + std::to_string(i);
      Object(weights[i], w, {"name", "mass_kg", "center_m"});
      if (!weights[i].contains("mass_kg"))
        Fail(w, "the field \"mass_kg\" is missing.");
      c.weights.push_back(
          {Text(weights[i], w, "name"),
           Number(weights[i]["mass_kg"], w + "/mass_kg", 0, false),
           Point(weights[i], w, "center_m")});
      if (!names.insert(c.weights.back().name).second)
        Fail(w + "/name", "the name is given twice in the condition.");
    }
    const Json& tanks = Array(value, at, "tanks", false);
    for (size_t i = 0; i < tanks.size(); ++i) {
      const std::string t = at + "/tanks/" + std::to_string(i);
      c.tanks.push_back(Tank(tanks[i], t));
      if (!names.insert(c.tanks.back().name).second)
        Fail(t + "/name", "the name is given twice in the condition.");
    }
    return c;
  }

  // Checks the tank's description by itself. Whether the component exists or the mesh can be read
  // is not looked at here; both are kept as the text gives them.
  LoadingTank Tank(const Json& value, const std::string& at) {
    Object(value, at,
           {"name", "component", "mesh", "density_kg_m3", "fill_fraction",
            "fill_volume_m3", "fill_mass_kg", "sounding_m"});
    LoadingTank tank;
    tank.name = Text(value, at, "name");
    const bool component = value.contains("component");
    // The two flags are equal when both fields are given or neither is, and both cases are
    // refused.
    if (component == value.contains("mesh"))
      Fail(at, "a tank needs either \"component\" or \"mesh\".");
    if (component) {
      tank.component = Text(value, at, "component");
    } else {
      tank.mesh = Text(value, at, "mesh");
    }
    if (!value.contains("density_kg_m3"))
      Fail(at, "the field \"density_kg_m3\" is missing.");
    tank.density_kg_m3 =
        Number(value["density_kg_m3"], at + "/density_kg_m3", 0, true);
    const std::pair<const char*, LoadingTank::Fill> kFills[] = {
        {"fill_fraction", LoadingTank::Fill::kFraction},
        {"fill_volume_m3", LoadingTank::Fill::kVolume},
        {"fill_mass_kg", LoadingTank::Fill::kMass},
        {"sounding_m", LoadingTank::Fill::kSounding}};
    int fills = 0;
    // Each fill present is checked before the count is judged, so a fraction of 1.5 beside a mass
    // is reported as a bad fraction. With two valid fills the later one overwrites the earlier,
    // but the count of 2 then stops the tank from being returned.
    for (const auto& [key, fill] : kFills) {
      if (!value.contains(key)) continue;
      ++fills;
      tank.fill = fill;
      tank.fill_value = Number(value[key], at + "/" + key, 0, false);
      // Only a fraction has an upper limit that is known without the tank's shape. A fill of 0, an
      // empty tank, is accepted for all four kinds.
      if (fill == LoadingTank::Fill::kFraction && tank.fill_value > 1)
        Fail(at + "/" + key, "a fraction is at most 1.");
    }
    if (fills != 1) {
      Fail(at,
           "a tank needs exactly one of \"fill_fraction\", "
           "\"fill_volume_m3\", \"fill_mass_kg\" and \"sounding_m\".");
    }
    return tank;
  }

  std::string path_;
};

}  // namespace

// `path` serves as a label for messages and is stored in the result; nothing is opened under it.
LoadingFile ParseLoadingFile(const std::string& text, const std::string& path) {
  return LoadingParser(path).Parse(text);
}

LoadingFile ReadLoadingFile(const std::string& path) {
  return ParseLoadingFile(
      ReadInputFile(path, kMaxLoadingFileBytes, "loading file"), path);
}

// The pointers refer to elements of file.conditions, so they stop being valid when `file` is
// destroyed or that vector is changed. Conditions keep the order of the file.
std::vector<const LoadingCondition*> SelectConditions(
    const LoadingFile& file, const std::optional<std::string>& name) {
  std::vector<const LoadingCondition*> chosen;
  std::string names;
  for (const LoadingCondition& c : file.conditions) {
    if (!name || c.name == *name) chosen.push_back(&c);
    // Gathers the names as it goes, for example 'Full', 'Light', for the message below.
    names += (names.empty() ? "'" : ", '") + c.name + "'";
  }
  // With no name given every condition is chosen, so for a file with at least one condition this
  // is reached only when `name` holds a value, and reading *name is then valid.
  if (chosen.empty()) {
    throw Error(ErrorKind::kBadInput, file.path + " has no condition '" +
                                          *name + "'; it has " + names + ".");
  }
  return chosen;
}

}  // namespace tarvenholm
