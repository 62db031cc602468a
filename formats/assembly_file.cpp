#include "formats/assembly_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "formats/mesh_units.h"
#include "formats/printable_text.h"
#include "formats/stl_reader.h"

namespace tarvenholm {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::map<std::string, SimBodyKindLoader>& BodyKinds() {
  static std::map<std::string, SimBodyKindLoader> kinds;
  return kinds;
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

struct DepthExceeded {};
struct DuplicateKey {
  std::string key;
};

class FileReader {
 public:
  FileReader(std::string path, const MeshMeasurer& measure_mesh)
      : path_(std::move(path)), measure_mesh_(measure_mesh) {
    dir_ = fs::absolute(fs::path(path_)).parent_path();
  }

  SimDocumentSpec Read() {
    const Json doc = Parse(Load());
    if (!doc.is_object()) Mistyped("", doc, "an object");
    CheckKnown(
        doc, "",
        {"$schema", "title", "density", "root", "selection", "features"});
    SimDocumentSpec model;
    // An editor's link to the file format's schema; kept, not interpreted.
    if (doc.contains("$schema")) {
      if (!doc["$schema"].is_string())
        Mistyped("/$schema", doc["$schema"], "a string");
      model.schema_link = doc["$schema"].get<std::string>();
    }
    model.title = doc.contains("title")
                      ? Name(doc["title"], "/title", "the title")
                      : fs::path(path_).stem().string();
    if (doc.contains("density"))
      model.density = Number(doc["density"], "/density");
    if (!doc.contains("root")) Fail("", "the field \"root\" is missing.");
    if (!doc["root"].is_null()) model.root = Component(doc["root"], "/root");
    if (doc.contains("selection")) Selection(doc["selection"], model);
    if (doc.contains("features")) Features(doc["features"], model);
    return model;
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw Error(ErrorKind::kBadInput,
                path_ + ": at " + (where.empty() ? "/" : where) + ": " + what);
  }

  [[noreturn]] void Mistyped(const std::string& where, const Json& value,
                             const char* expected) {
    Fail(where, std::string("expected ") + expected + ", found " +
                    (value.is_number()    ? "a number"
                     : value.is_string()  ? "a string"
                     : value.is_object()  ? "an object"
                     : value.is_array()   ? "an array"
                     : value.is_boolean() ? "a boolean"
                                          : "null") +
                    ".");
  }

  std::string Load() {
    std::error_code error;
    if (fs::is_directory(path_, error)) {
      throw Error(ErrorKind::kIo,
                  path_ + ": cannot read the assembly file: it is a folder.");
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
      throw Error(ErrorKind::kIo, path_ + ": cannot open the assembly file: " +
                                      std::strerror(errno) + ".");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      throw Error(ErrorKind::kIo, path_ + ": cannot read the assembly file.");
    }
    return text.str();
  }

  Json Parse(const std::string& text) {
    // The callback bounds the nesting before the tree grows deep and keeps
    // one set of keys per open object to refuse a key given twice, which the
    // parser would otherwise let the last one win.
    std::vector<std::set<std::string>> keys;
    auto callback = [&keys](int depth, Json::parse_event_t event,
                            Json& parsed) {
      if (depth > kMaxAssemblyFileDepth) throw DepthExceeded{};
      switch (event) {
        case Json::parse_event_t::object_start:
          keys.emplace_back();
          break;
        case Json::parse_event_t::object_end:
          keys.pop_back();
          break;
        case Json::parse_event_t::key:
          if (!keys.back().insert(parsed.get<std::string>()).second) {
            throw DuplicateKey{parsed.get<std::string>()};
          }
          break;
        default:
          break;
      }
      return true;
    };
    try {
      return Json::parse(text, callback);
    } catch (const DepthExceeded&) {
      Fail("", "the file nests deeper than " +
                   std::to_string(kMaxAssemblyFileDepth) + " levels.");
    } catch (const DuplicateKey& duplicate) {
      Fail("", "malformed JSON: an object has the key \"" +
                   Printable(duplicate.key) + "\" twice.");
    } catch (const Json::parse_error& error) {
      // "[json.exception.parse_error.101] parse error at line 3, column 5:
      // syntax error ..." becomes "at line 3, column 5: malformed JSON: ...".
      std::string message = error.what();
      const size_t at = message.find("at line ");
      const size_t colon = message.find(": ", at);
      if (at != std::string::npos && colon != std::string::npos) {
        throw Error(ErrorKind::kBadInput,
                    path_ + ": " + message.substr(at, colon - at) +
                        ": malformed JSON: " +
                        Printable(message.substr(colon + 2)) + ".");
      }
      throw Error(ErrorKind::kBadInput,
                  path_ + ": malformed JSON: " + Printable(message) + ".");
    } catch (const Json::exception& error) {
      // A number beyond the range of a double: "[json.exception.
      // out_of_range.406] number overflow parsing '1e400'".
      std::string message = error.what();
      const size_t end = message.find("] ");
      if (end != std::string::npos) message = message.substr(end + 2);
      throw Error(ErrorKind::kBadInput,
                  path_ + ": malformed JSON: " + Printable(message) + ".");
    }
  }

  void CheckKnown(const Json& object, const std::string& where,
                  std::initializer_list<const char*> known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool found = false;
      for (const char* name : known) found = found || it.key() == name;
      if (found) continue;
      std::string list;
      for (const char* name : known) {
        list += (list.empty() ? "" : ", ") + std::string(name);
      }
      Fail(where, "unknown field \"" + Printable(it.key()) +
                      "\" (known fields: " + list + ").");
    }
  }

  const Json& Required(const Json& object, const char* key,
                       const std::string& where) {
    if (!object.contains(key)) {
      Fail(where, std::string("the field \"") + key + "\" is missing.");
    }
    return object[key];
  }

  double Number(const Json& value, const std::string& where) {
    if (!value.is_number()) Mistyped(where, value, "a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
      Fail(where, "the number is out of the range of a double.");
    }
    return number;
  }

  int32_t Integer(const Json& value, const std::string& where) {
    if (!value.is_number_integer()) Mistyped(where, value, "an integer");
    const int64_t min = std::numeric_limits<int32_t>::min();
    const int64_t max = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned()
            ? value.get<uint64_t>() > uint64_t(max)
            : (value.get<int64_t>() < min || value.get<int64_t>() > max)) {
      Fail(where, "the integer is out of the range of a 32-bit code.");
    }
    return static_cast<int32_t>(value.get<int64_t>());
  }

  std::string Name(const Json& value, const std::string& where,
                   const char* what) {
    if (!value.is_string()) Mistyped(where, value, "a string");
    const std::string name = value.get<std::string>();
    if (name.empty()) Fail(where, std::string(what) + " is empty.");
    if (HasControlCharacter(name)) {
      Fail(where, std::string(what) + " \"" + Printable(name) +
                      "\" holds a control character.");
    }
    return name;
  }

  Vector3 Point(const Json& value, const std::string& where) {
    if (!value.is_array()) Mistyped(where, value, "an array of 3 numbers");
    if (value.size() != 3) {
      Fail(where,
           "expected 3 numbers, found " + std::to_string(value.size()) + ".");
    }
    return {Number(value[0], where + "/0"), Number(value[1], where + "/1"),
            Number(value[2], where + "/2")};
  }

  SimNode Component(const Json& value, const std::string& where) {
    if (!value.is_object()) Mistyped(where, value, "an object");
    CheckKnown(value, where,
               {"name", "state", "transform", "components", "measurable",
                "density", "body"});
    SimNode node;
    node.name = Name(Required(value, "name", where), where + "/name",
                     "the component name");
    auto [it, added] = component_places_.emplace(node.name, where);
    if (!added) {
      Fail(where + "/name", "the component name \"" + node.name +
                                "\" is used twice (first at " + it->second +
                                ").");
    }
    if (value.contains("state"))
      node.state = State(value["state"], where + "/state");
    if (value.contains("transform")) {
      const std::string at = where + "/transform";
      const Json& transform = value["transform"];
      if (!transform.is_array()) Mistyped(at, transform, "an array of numbers");
      if (transform.size() < 13 || transform.size() > 16) {
        Fail(at, "a transform has 13 to 16 numbers, this one has " +
                     std::to_string(transform.size()) + ".");
      }
      node.transform.clear();
      for (size_t i = 0; i < transform.size(); ++i) {
        node.transform.push_back(
            Number(transform[i], at + "/" + std::to_string(i)));
      }
    }
    if (value.contains("measurable")) {
      if (!value["measurable"].is_boolean()) {
        Mistyped(where + "/measurable", value["measurable"], "true or false");
      }
      node.measurable = value["measurable"].get<bool>();
    }
    if (value.contains("density")) {
      node.density = Number(value["density"], where + "/density");
    }
    if (value.contains("body") && !value["body"].is_null()) {
      node.body = Body(value["body"], where + "/body", node.name);
    }
    if (value.contains("components")) {
      const std::string at = where + "/components";
      const Json& children = value["components"];
      if (!children.is_array()) Mistyped(at, children, "an array");
      for (size_t i = 0; i < children.size(); ++i) {
        node.children.push_back(
            Component(children[i], at + "/" + std::to_string(i)));
      }
    }
    return node;
  }

  int32_t State(const Json& value, const std::string& where) {
    if (value.is_string()) {
      const std::string word = value.get<std::string>();
      if (word == "resolved") return kSpecResolved;
      if (word == "lightweight") return kSpecLightweight;
      if (word == "suppressed") return kSpecSuppressed;
      Fail(where, "unknown state \"" + Printable(word) +
                      "\" (use resolved, lightweight, suppressed or an "
                      "integer code).");
    }
    if (!value.is_number_integer()) {
      Mistyped(where, value, "a state word or an integer code");
    }
    return Integer(value, where);
  }

  std::string GeometryPath(const Json& value, const std::string& where) {
    if (!value.is_string()) Mistyped(where, value, "a path");
    const std::string text = value.get<std::string>();
    if (text.empty()) Fail(where, "the path is empty.");
    fs::path path(text);
    if (path.is_relative()) path = dir_ / path;
    return path.lexically_normal().string();
  }

  SimBodySpec Body(const Json& value, const std::string& where,
                   const std::string& component) {
    if (!value.is_object()) Mistyped(where, value, "an object or null");
    const std::string context =
        path_ + ": at " + where + " (component \"" + component + "\"): ";
    if (value.contains("mesh")) {
      CheckKnown(value, where, {"mesh", "units"});
      SimBodySpec body;
      body.source.kind = "mesh";
      body.source.path = GeometryPath(value["mesh"], where + "/mesh");
      body.source.units = MeshUnitWord(LengthUnit::kMetre);
      LengthUnit unit = LengthUnit::kMetre;
      if (value.contains("units")) {
        const Json& units = value["units"];
        if (!units.is_string()) Mistyped(where + "/units", units, "a string");
        body.source.units = units.get<std::string>();
        const std::optional<LengthUnit> named =
            MeshUnitOfWord(body.source.units);
        if (!named) {
          Fail(where + "/units", "unknown units \"" +
                                     Printable(body.source.units) +
                                     "\" (use m, mm or in).");
        }
        unit = *named;
      }
      try {
        MeshProperties mesh = measure_mesh_
                                  ? measure_mesh_(body.source.path, unit)
                                  : MeasureStl(body.source.path, unit);
        body.centroid = mesh.centroid;
        body.volume = mesh.volume;
        body.area = mesh.area;
      } catch (const Error& error) {
        throw Error(error.kind(), context + error.what());
      }
      return body;
    }
    for (const auto& [field, loader] : BodyKinds()) {
      if (!value.contains(field)) continue;
      CheckKnown(value, where, {field.c_str()});
      const std::string path = GeometryPath(value[field], where + "/" + field);
      SimBodySpec body;
      try {
        body = loader(path);
      } catch (const Error& error) {
        throw Error(error.kind(), context + error.what(), error.cause());
      }
      body.source = SimBodySource{field, path, ""};
      return body;
    }
    if (!value.contains("centroid") && !value.contains("volume")) {
      std::string kinds = "\"centroid\" and \"volume\", or \"mesh\"";
      for (const auto& entry : BodyKinds())
        kinds += ", or \"" + entry.first + "\"";
      Fail(where, "a body needs " + kinds + ".");
    }
    CheckKnown(value, where, {"centroid", "volume", "mass"});
    SimBodySpec body;
    body.centroid =
        Point(Required(value, "centroid", where), where + "/centroid");
    body.volume = Number(Required(value, "volume", where), where + "/volume");
    if (value.contains("mass"))
      body.mass = Number(value["mass"], where + "/mass");
    return body;
  }

  void Selection(const Json& value, SimDocumentSpec& model) {
    if (!value.is_array()) Mistyped("/selection", value, "an array");
    for (size_t i = 0; i < value.size(); ++i) {
      const std::string where = "/selection/" + std::to_string(i);
      const Json& entry = value[i];
      SimSelectionSpec selection;
      if (entry.is_string()) {
        selection.component = Name(entry, where, "the component name");
      } else if (entry.is_object()) {
        CheckKnown(entry, where, {"type", "component"});
        selection.type =
            Integer(Required(entry, "type", where), where + "/type");
        if (entry.contains("component")) {
          selection.component = Name(entry["component"], where + "/component",
                                     "the component name");
        }
      } else {
        Mistyped(where, entry, "a component name or an object");
      }
      if (selection.component &&
          component_places_.count(*selection.component) == 0) {
        Fail(where, "the selection names the component \"" +
                        *selection.component +
                        "\", which the file does not have.");
      }
      model.selection.push_back(selection);
    }
  }

  void Features(const Json& value, SimDocumentSpec& model) {
    if (!value.is_array()) Mistyped("/features", value, "an array");
    std::map<std::string, const SimFeatureSpec*> sketches;
    std::set<std::string> names;
    for (size_t i = 0; i < value.size(); ++i) {
      const std::string where = "/features/" + std::to_string(i);
      const Json& entry = value[i];
      if (!entry.is_object()) Mistyped(where, entry, "an object");
      SimFeatureSpec feature;
      feature.name = Name(Required(entry, "name", where), where + "/name",
                          "the feature name");
      if (!names.insert(feature.name).second) {
        Fail(where + "/name",
             "the feature name \"" + feature.name + "\" is used twice.");
      }
      const Json& type = Required(entry, "type", where);
      if (!type.is_string()) Mistyped(where + "/type", type, "a string");
      const std::string kind = type.get<std::string>();
      if (kind == "3dsketch") {
        CheckKnown(entry, where, {"name", "type", "points"});
        feature.type = SimFeatureType::kSketch3D;
        if (entry.contains("points")) {
          const std::string at = where + "/points";
          const Json& points = entry["points"];
          if (!points.is_array()) Mistyped(at, points, "an array of points");
          for (size_t k = 0; k < points.size(); ++k) {
            feature.points.push_back(
                Point(points[k], at + "/" + std::to_string(k)));
          }
        }
      } else if (kind == "coordsys") {
        CheckKnown(entry, where, {"name", "type", "origin", "point"});
        feature.type = SimFeatureType::kCoordinateSystem;
        feature.origin_sketch = Name(Required(entry, "origin", where),
                                     where + "/origin", "the origin sketch");
        if (entry.contains("point")) {
          feature.origin_point =
              Name(entry["point"], where + "/point", "the origin point");
        }
        auto sketch = sketches.find(feature.origin_sketch);
        if (sketch == sketches.end()) {
          Fail(where + "/origin", "\"" + feature.origin_sketch +
                                      "\" is not a 3D sketch listed before "
                                      "this coordinate system.");
        }
        // Points are named Point1, Point2, ... in creation order.
        const std::string& point = feature.origin_point;
        const std::string digits =
            point.size() > 5 && point.compare(0, 5, "Point") == 0
                ? point.substr(5)
                : "";
        const bool is_number =
            !digits.empty() && digits[0] != '0' && digits.size() < 10 &&
            digits.find_first_not_of("0123456789") == std::string::npos;
        if (!is_number || std::stoul(digits) > sketch->second->points.size()) {
          Fail(where, "the sketch \"" + feature.origin_sketch +
                          "\" has no point \"" + point + "\".");
        }
      } else if (kind == "other") {
        CheckKnown(entry, where, {"name", "type"});
        feature.type = SimFeatureType::kOther;
      } else {
        Fail(where + "/type", "unknown feature type \"" + Printable(kind) +
                                  "\" (use 3dsketch, coordsys or other).");
      }
      model.features.push_back(feature);
      if (feature.type == SimFeatureType::kSketch3D) {
        sketches[feature.name] = &model.features.back();
      }
    }
  }

  std::string path_;
  const MeshMeasurer& measure_mesh_;
  fs::path dir_;
  std::map<std::string, std::string> component_places_;
};

// --- writing ---

std::string StateWord(int32_t state) {
  switch (state) {
    case kSpecResolved:
      return "resolved";
    case kSpecLightweight:
      return "lightweight";
    case kSpecSuppressed:
      return "suppressed";
  }
  return "";
}

Json PointJson(const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); }

class FileWriter {
 public:
  FileWriter(const SimDocumentSpec& model, const std::string& path)
      : model_(model), dir_(fs::absolute(fs::path(path)).parent_path()) {}

  Json Write() {
    Json doc = Json::object();
    if (!model_.schema_link.empty()) doc["$schema"] = model_.schema_link;
    doc["title"] = model_.title;
    doc["density"] = model_.density;
    doc["root"] = model_.root ? Component(*model_.root) : Json();
    Json selection = Json::array();
    for (const SimSelectionSpec& entry : model_.selection) {
      if (entry.component && entry.type == kSpecSelectionTypeComponent) {
        selection.push_back(*entry.component);
      } else if (entry.component) {
        selection.push_back(
            {{"type", entry.type}, {"component", *entry.component}});
      } else {
        selection.push_back({{"type", entry.type}});
      }
    }
    if (!selection.empty()) doc["selection"] = selection;
    Json features = Json::array();
    for (const SimFeatureSpec& feature : model_.features) {
      Json f = {{"name", feature.name}};
      switch (feature.type) {
        case SimFeatureType::kSketch3D: {
          f["type"] = "3dsketch";
          Json points = Json::array();
          for (const Vector3& p : feature.points) {
            points.push_back(PointJson(p));
          }
          f["points"] = points;
          break;
        }
        case SimFeatureType::kCoordinateSystem:
          f["type"] = "coordsys";
          f["origin"] = feature.origin_sketch;
          if (feature.origin_point != "Point1") {
            f["point"] = feature.origin_point;
          }
          break;
        case SimFeatureType::kOther:
          f["type"] = "other";
          break;
      }
      features.push_back(f);
    }
    if (!features.empty()) doc["features"] = features;
    return doc;
  }

 private:
  std::string Relative(const std::string& path) const {
    std::error_code error;
    fs::path relative = fs::relative(fs::path(path), dir_, error);
    return (error || relative.empty() ? fs::path(path) : relative)
        .generic_string();
  }

  Json Component(const SimNode& node) {
    Json c = {{"name", node.name}};
    const std::string word = StateWord(node.state);
    if (word.empty()) {
      c["state"] = node.state;
    } else if (node.state != kSpecResolved) {
      c["state"] = word;
    }
    if (node.transform != SimIdentityTransform()) {
      c["transform"] = node.transform;
    }
    if (!node.measurable) c["measurable"] = false;
    if (node.density && *node.density != model_.density) {
      c["density"] = *node.density;
    }
    if (node.body) {
      const SimBodySpec& body = *node.body;
      const SimBodySource& source = body.source;
      if (source.kind == "mass" || source.path.empty()) {
        Json b = {{"centroid", PointJson(body.centroid)},
                  {"volume", body.volume}};
        if (body.mass) b["mass"] = *body.mass;
        c["body"] = b;
      } else if (source.kind == "mesh") {
        c["body"] = {{"mesh", Relative(source.path)}, {"units", source.units}};
      } else {
        c["body"] = {{source.kind, Relative(source.path)}};
      }
    }
    if (!node.children.empty()) {
      Json children = Json::array();
      for (const SimNode& child : node.children) {
        children.push_back(Component(child));
      }
      c["components"] = children;
    }
    return c;
  }

  const SimDocumentSpec& model_;
  fs::path dir_;
};

}  // namespace

SimDocumentSpec ReadAssemblyFile(const std::string& path,
                                 const MeshMeasurer& measure_mesh) {
  return FileReader(path, measure_mesh).Read();
}

std::string AssemblyFileText(const SimDocumentSpec& model,
                             const std::string& path) {
  return FileWriter(model, path).Write().dump(2) + "\n";
}

void SaveAssemblyFile(const SimDocumentSpec& model, const std::string& path) {
  const std::string text = AssemblyFileText(model, path);
  const std::string temporary = path + ".saving";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw Error(ErrorKind::kIo, path + ": cannot save the assembly file: " +
                                      std::strerror(errno) + ".");
    }
    out << text;
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw Error(ErrorKind::kIo,
                  path + ": cannot save the assembly file: writing failed.");
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    // Where rename does not replace an existing file, remove it first.
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::rename(temporary, path, error);
  }
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw Error(ErrorKind::kIo, path + ": cannot save the assembly file: " +
                                    error.message() + ".");
  }
}

void RegisterSimBodyKind(const std::string& field, SimBodyKindLoader loader) {
  BodyKinds()[field] = std::move(loader);
}

}  // namespace tarvenholm
