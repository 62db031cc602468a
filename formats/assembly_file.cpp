/*
 * Turns JSON assembly documents into SimDocumentSpec values and back. Reading goes from text
 * through CheckingDomBuilder into a JSON tree, which FileReader then walks from the root component
 * to the selection and the features; that order matters, because selections are checked against
 * the component names met on the way. Problems the reader finds are thrown as Error with the
 * document's name and usually the place inside it. Bodies may point to geometry files, which are
 * measured during the read by the mesh measurer or by a loader from the table shared through
 * BodyKinds. FileWriter does the reverse, leaving out several values that the reader treats as
 * optional and storing geometry paths relative to the document's folder.
 */
#include "formats/assembly_file.h"

#include <cctype>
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

#include "base/atomic_file.h"
#include "base/error.h"
#include "formats/input_file.h"
#include "formats/mesh_units.h"
#include "formats/printable_text.h"
#include "formats/stl_reader.h"

namespace tarvenholm {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The table is a function-local static, so it is built on first use and a registration made during
// another unit's static initialisation already finds it ready. Being a std::map, it is walked in
// the order of the field names.
std::map<std::string, SimBodyKindLoader>& BodyKinds() {
  static std::map<std::string, SimBodyKindLoader> kinds;
  return kinds;
}

// The loop variable is unsigned on purpose: where char is signed, the bytes of a multi-byte UTF-8
// character are negative and would count as less than 0x20.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Neither of these two types derives from the library's exceptions, so they pass through its
// parser and reach their own handlers in FileReader::Parse.
struct DepthExceeded {};
struct DuplicateKey {
  std::string key;
};

// Builds the document as the library's own parser does, in one pass and in
// linear time, and checks two things the library lets pass while it goes:
// the nesting is bounded before the tree grows deep, and a key given twice
// in one object is refused (the library would let the last one win).
class CheckingDomBuilder {
 public:
  // The second argument lets the library's builder throw its own exceptions on syntax and range
  // errors. Parse relies on that and ignores the boolean that sax_parse returns.
  explicit CheckingDomBuilder(Json& result) : dom_(result, true) {}

  // Scalars are checked for depth before they are handed on, so a value that lies too deep never
  // enters the tree.
  bool null() {
    Value();
    return dom_.null();
  }
  bool boolean(bool value) {
    Value();
    return dom_.boolean(value);
  }
  bool number_integer(Json::number_integer_t value) {
    Value();
    return dom_.number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    Value();
    return dom_.number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    Value();
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) {
    Value();
    return dom_.string(value);
  }
  bool binary(Json::binary_t& value) {
    Value();
    return dom_.binary(value);
  }
  bool start_object(std::size_t size) {
    Open();
    keys_.emplace_back();
    return dom_.start_object(size);
  }
  bool key(Json::string_t& key) {
    if (!keys_.back().insert(key).second) throw DuplicateKey{key};
    return dom_.key(key);
  }
  bool end_object() {
    // The set goes with its object, so sibling objects and an object nested in another may use the
    // same keys.
    keys_.pop_back();
    --open_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    Open();
    return dom_.start_array(size);
  }
  bool end_array() {
    --open_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& last_token,
                   const Exception& error) {
    return dom_.parse_error(position, last_token, error);
  }

 private:
  // Limits how many containers may surround a value. With a limit of 2, [[1]] passes because open_
  // is 2 at the number, while [[[1]]] throws because open_ is 3 there. An empty third container,
  // as in [[[]]], still passes, since it is checked while open_ is 2.
  void Value() const {
    if (open_ > kMaxAssemblyFileDepth) throw DepthExceeded{};
  }
  // A container is itself a value of the one around it, so it is checked at the outer depth before
  // it adds a level of its own.
  void Open() {
    Value();
    ++open_;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  // One set of keys per open object.
  std::vector<std::set<std::string>> keys_;
  int open_ = 0;
};

// Reads one document per object: Load moves the text out and component_places_ fills up as the
// tree is walked, so Read is meant to be called once. The measurer is held by reference and must
// outlive the reader.
class FileReader {
 public:
  FileReader(std::string path, const MeshMeasurer& measure_mesh)
      : path_(std::move(path)), measure_mesh_(measure_mesh) {
    // The parameter has been moved from by now, so the folder is taken from path_. Making it
    // absolute first gives a bare file name such as "a.json" the current directory as its folder
    // instead of an empty path.
    dir_ = fs::absolute(fs::path(path_)).parent_path();
  }
  // A file's text read elsewhere, named `name`, its paths relative to
  // `folder`.
  FileReader(std::string text, std::string name, const std::string& folder,
             const MeshMeasurer& measure_mesh)
      : path_(std::move(name)),
        measure_mesh_(measure_mesh),
        dir_(fs::absolute(folder)),
        text_(std::move(text)) {}

  // Checks the field names first and then converts the fields one by one; the first problem ends
  // the read with an Error. Optional fields that are absent leave the spec's own defaults in
  // place.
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
    // Without a title the document is called after its file, so "parts/gear.json" gives "gear".
    // For text read elsewhere the given name plays that part.
    model.title = doc.contains("title")
                      ? Name(doc["title"], "/title", "the title")
                      : fs::path(path_).stem().string();
    if (doc.contains("density"))
      model.density = Amount(doc["density"], "/density", "a density");
    // The key must be present, but its value may be null, which stands for a document without a
    // root component. A forgotten root is thereby told apart from an intended empty one.
    if (!doc.contains("root")) Fail("", "the field \"root\" is missing.");
    if (!doc["root"].is_null()) model.root = Component(doc["root"], "/root");
    // Must come after the root, whose walk fills component_places_. With a null root that map is
    // empty, so a selection that names a component is refused.
    if (doc.contains("selection")) Selection(doc["selection"], model);
    if (doc.contains("features")) Features(doc["features"], model);
    return model;
  }

 private:
  // The place is written as a slash-separated path into the document, such as
  // /root/components/0/name, and an empty place is shown as "/". Since this throws without
  // exception, callers carry on below a failed check as if it had passed, with no return of their
  // own.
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
    // The text is moved, not copied, so this branch serves a single call.
    if (text_) return std::move(*text_);
    return ReadInputFile(path_, kMaxAssemblyFileBytes, "assembly file");
  }

  // Builds the tree and turns the failures of parsing into Error. The library's parse_error
  // derives from its general exception, so its handler has to stand before the general one.
  Json Parse(const std::string& text) {
    Json doc;
    CheckingDomBuilder builder(doc);
    try {
      Json::sax_parse(text, &builder);
      return doc;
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
      // Cuts off the library's bracketed identifier and the space after it, which leaves "number
      // overflow parsing '1e400'" in the example above.
      const size_t end = message.find("] ");
      if (end != std::string::npos) message = message.substr(end + 2);
      throw Error(ErrorKind::kBadInput,
                  path_ + ": malformed JSON: " + Printable(message) + ".");
    }
  }

  // Refuses the first field, in document order, that is not in the list, so a misspelt optional
  // field is reported instead of silently falling back to its default. The callers make sure
  // beforehand that the value is an object.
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
    // The library's const operator[] requires the key to exist, which is why it is tested first
    // here and guarded by contains() elsewhere. The reference returned points into the tree that
    // Read holds, so it stays valid for the whole walk.
    if (!object.contains(key)) {
      Fail(where, std::string("the field \"") + key + "\" is missing.");
    }
    return object[key];
  }

  // Accepts integers as well as fractions; an integer too large for a double to hold exactly is
  // rounded.
  double Number(const Json& value, const std::string& where) {
    if (!value.is_number()) Mistyped(where, value, "a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
      Fail(where, "the number is out of the range of a double.");
    }
    return number;
  }

  // A density, volume or mass: zero or more.
  double Amount(const Json& value, const std::string& where, const char* what) {
    const double number = Number(value, where);
    if (number < 0) Fail(where, std::string(what) + " cannot be negative.");
    return number;
  }

  // Tells integers by how they are written: 2.0 is stored as a floating-point number and is
  // refused, although its value is whole.
  int32_t Integer(const Json& value, const std::string& where) {
    if (!value.is_number_integer()) Mistyped(where, value, "an integer");
    const int64_t min = std::numeric_limits<int32_t>::min();
    const int64_t max = std::numeric_limits<int32_t>::max();
    // The parser stores non-negative integers as unsigned, so these are compared as unsigned. Read
    // as int64_t, 18446744073709551615 would become -1 and slip through the range test.
    if (value.is_number_unsigned()
            ? value.get<uint64_t>() > uint64_t(max)
            : (value.get<int64_t>() < min || value.get<int64_t>() > max)) {
      Fail(where, "the integer is out of the range of a 32-bit code.");
    }
    return static_cast<int32_t>(value.get<int64_t>());
  }

  // Names that pass are non-empty and free of control characters, which is why later messages can
  // quote them without Printable. Here the name has just failed the test, so it is escaped.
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
    // Braces evaluate their elements from left to right, so with several bad coordinates the first
    // one is reported.
    return {Number(value[0], where + "/0"), Number(value[1], where + "/1"),
            Number(value[2], where + "/2")};
  }

  // Reads one component and, by recursion, those below it. The depth check in Parse has already
  // bounded the nesting and with it this recursion.
  SimNode Component(const Json& value, const std::string& where) {
    if (!value.is_object()) Mistyped(where, value, "an object");
    CheckKnown(value, where,
               {"name", "state", "transform", "components", "measurable",
                "density", "body"});
    SimNode node;
    node.name = Name(Required(value, "name", where), where + "/name",
                     "the component name");
    // Names are unique across the whole tree, not just among siblings. emplace leaves an existing
    // entry alone, so on a clash it->second is still the place of the first use. A parent is
    // entered before its children.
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
      // The numbers are appended one by one, so whatever transform the node starts with has to go
      // first.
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
      node.density = Amount(value["density"], where + "/density", "a density");
    }
    // A null body means the same as no body field at all.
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

  // Takes one of three words or a bare 32-bit integer. Integers are passed through without a check
  // against the known states, so codes that have no word survive being saved and read again.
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

  // Makes the path absolute against the document's folder and tidies it: with the folder /a/b,
  // "../c.stl" becomes /a/c.stl. The tidying works on the text alone and does not look at the
  // disk, so the existence of the file is left to the callers' CheckInputFile.
  std::string GeometryPath(const Json& value, const std::string& where) {
    if (!value.is_string()) Mistyped(where, value, "a path");
    const std::string text = value.get<std::string>();
    if (text.empty()) Fail(where, "the path is empty.");
    // A file name ends at a NUL for the system, so such a path would open
    // another file than the one written.
    if (text.find('\0') != std::string::npos) {
      Fail(where, "the path \"" + Printable(text) +
                      "\" holds a NUL character, which no file name can.");
    }
    fs::path path(text);
    if (path.is_relative()) path = dir_ / path;
    return path.lexically_normal().string();
  }

  // Reads one of three forms, tried in this order: a mesh, a registered geometry kind, or a given
  // centroid and volume. The branch taken checks the fields against its own list, so a body that
  // mixes two forms is refused, not half ignored.
  SimBodySpec Body(const Json& value, const std::string& where,
                   const std::string& component) {
    if (!value.is_object()) Mistyped(where, value, "an object or null");
    const std::string context =
        path_ + ": at " + where + " (component \"" + component + "\"): ";
    if (value.contains("mesh")) {
      CheckKnown(value, where, {"mesh", "units", "mass", "inertia"});
      SimBodySpec body;
      body.source.kind = "mesh";
      body.source.path = GeometryPath(value["mesh"], where + "/mesh");
      // The default is recorded as a word too, because the writer puts source.units into the file
      // as it stands.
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
      // Errors from the geometry code know nothing of this document, so they are thrown again with
      // the same kind and with the document, place and component in front.
      try {
        CheckInputFile(body.source.path, "mesh file");
        // An empty measurer selects the built-in STL measurement. Either way the unit is handed
        // over, so the results are taken as they come and not scaled here.
        MeshProperties mesh = measure_mesh_
                                  ? measure_mesh_(body.source.path, unit)
                                  : MeasureStl(body.source.path, unit);
        body.centroid = mesh.centroid;
        body.volume = mesh.volume;
        body.area = mesh.area;
        body.shells = mesh.shells;
      } catch (const Error& error) {
        throw Error(error.kind(), context + error.what());
      }
      MassAndInertia(value, where, true, body);
      return body;
    }
    for (const auto& [field, loader] : BodyKinds()) {
      if (!value.contains(field)) continue;
      // The pointer refers to the key stored in the table, which outlives the call.
      CheckKnown(value, where, {field.c_str(), "mass", "inertia"});
      const std::string path = GeometryPath(value[field], where + "/" + field);
      SimBodySpec body;
      try {
        // The key names the format: "step" is a STEP file.
        std::string format = field;
        for (char& c : format) c = static_cast<char>(std::toupper(c));
        CheckInputFile(path, format + " file");
        body = loader(path);
      } catch (const Error& error) {
        throw Error(error.kind(), context + error.what(), error.cause());
      }
      // The loader's result replaces the whole body, so the source has to be set after it. The
      // same holds for the mass and inertia below, which override what the loader returned only
      // where the document gives them.
      body.source = SimBodySource{field, path, ""};
      MassAndInertia(value, where, true, body);
      return body;
    }
    // Reached when no geometry field was found. With neither value present the message lists the
    // possible forms, registered kinds included; with just one of them, Required below names the
    // other.
    if (!value.contains("centroid") && !value.contains("volume")) {
      std::string kinds = "\"centroid\" and \"volume\", or \"mesh\"";
      for (const auto& entry : BodyKinds())
        kinds += ", or \"" + entry.first + "\"";
      Fail(where, "a body needs " + kinds + ".");
    }
    CheckKnown(value, where, {"centroid", "volume", "mass", "inertia"});
    SimBodySpec body;
    body.centroid =
        Point(Required(value, "centroid", where), where + "/centroid");
    body.volume =
        Amount(Required(value, "volume", where), where + "/volume", "a volume");
    MassAndInertia(value, where, false, body);
    return body;
  }

  // A body's "mass" (instead of its density times its volume) and
  // "inertia" ("solid", the default, or "shell": its mass in a thin skin
  // over its surface, which only a body with geometry has).
  void MassAndInertia(const Json& value, const std::string& where,
                      bool has_surface, SimBodySpec& body) {
    if (value.contains("mass"))
      body.mass = Amount(value["mass"], where + "/mass", "a mass");
    // An absent field leaves the inertia as the body already has it, whereas an explicit "solid"
    // clears the shell flag further down.
    if (!value.contains("inertia")) return;
    const Json& inertia = value["inertia"];
    const std::string at = where + "/inertia";
    if (!inertia.is_string()) Mistyped(at, inertia, "a string");
    const std::string word = inertia.get<std::string>();
    if (word != "solid" && word != "shell") {
      Fail(at,
           "unknown inertia \"" + Printable(word) + "\" (use solid or shell).");
    }
    if (word == "shell" && !has_surface) {
      Fail(at,
           "a shell's inertia is taken from the body's surface, and a body "
           "given by its centroid and volume has none; give its geometry "
           "file instead.");
    }
    body.inertia.shell = word == "shell";
  }

  // An entry is either a component's name, which keeps the spec's default type, or an object with
  // a type code and, if wanted, a component. An object without a component is not checked against
  // the tree.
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

  // Reads the features in order and keeps that order in the model. The order carries meaning: a
  // coordinate system may refer only to a sketch listed before it.
  void Features(const Json& value, SimDocumentSpec& model) {
    if (!value.is_array()) Mistyped("/features", value, "an array");
    // The number of points of each sketch listed so far, by name (kept by
    // value: model.features grows as the loop runs).
    std::map<std::string, size_t> sketch_points;
    std::set<std::string> names;
    for (size_t i = 0; i < value.size(); ++i) {
      const std::string where = "/features/" + std::to_string(i);
      const Json& entry = value[i];
      if (!entry.is_object()) Mistyped(where, entry, "an object");
      SimFeatureSpec feature;
      feature.name = Name(Required(entry, "name", where), where + "/name",
                          "the feature name");
      // One set serves the three feature types, so a sketch and a coordinate system cannot share a
      // name either.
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
        // A sketch without this field has no points, so a coordinate system cannot be placed on
        // it: even Point1 fails the count check below.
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
        // When the field is absent, the spec's default point stays and goes through the same check
        // as a written one.
        if (entry.contains("point")) {
          feature.origin_point =
              Name(entry["point"], where + "/point", "the origin point");
        }
        auto sketch = sketch_points.find(feature.origin_sketch);
        if (sketch == sketch_points.end()) {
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
        // Accepts just the plain form of a number from 1 upwards, so that each point has one
        // spelling: "Point03", "Point0" and "Point" are refused. At most nine digits are allowed,
        // which keeps the value, up to 999999999, within an unsigned long of 32 bits.
        const bool is_number =
            !digits.empty() && digits[0] != '0' && digits.size() < 10 &&
            digits.find_first_not_of("0123456789") == std::string::npos;
        // is_number is tested first, so stoul is not given text it would throw on. In a sketch
        // with 3 points Point3 passes and Point4 is refused, as 4 is more than 3.
        if (!is_number || std::stoul(digits) > sketch->second) {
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
      if (feature.type == SimFeatureType::kSketch3D) {
        // Recorded once the points are read and before the feature is moved into the model, since
        // the move may empty its name and points.
        sketch_points[feature.name] = feature.points.size();
      }
      model.features.push_back(std::move(feature));
    }
  }

  // Stands at the front of error messages and supplies the default title; for text read elsewhere
  // it is just a label.
  std::string path_;
  const MeshMeasurer& measure_mesh_;
  // Absolute folder against which relative geometry paths are resolved.
  fs::path dir_;
  // Set only when the text was handed in; otherwise Load reads the file at path_.
  std::optional<std::string> text_;
  // Maps a component's name to the place where it was first used. Component fills it, and
  // Selection looks names up in it.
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
  // An empty result tells the caller that the code has no word and must be written as a number.
  return "";
}

Json PointJson(const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); }

// Builds the JSON tree for a model that it holds by reference, so the model must outlive the
// writer. Because the JSON type keeps insertion order, the order of the assignments below is the
// order of the fields in the file.
class FileWriter {
 public:
  FileWriter(const SimDocumentSpec& model, const std::string& path)
      : model_(model),
        path_(path),
        dir_(fs::absolute(fs::path(path)).parent_path()) {}

  Json Write() {
    Json doc = Json::object();
    if (!model_.schema_link.empty()) doc["$schema"] = model_.schema_link;
    doc["title"] = model_.title;
    doc["density"] = model_.density;
    // The key is written even without a root, as null, because the reader insists on it.
    doc["root"] = model_.root ? Component(*model_.root) : Json();
    Json selection = Json::array();
    for (const SimSelectionSpec& entry : model_.selection) {
      // The short form, a bare name, is used for the plain component type; other types need the
      // object form to keep their code.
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
          // Point1 is left out as the usual choice, and other points are written by name.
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
  // Counterpart of the reader's path handling: with the folder /a/b, /a/c.stl becomes "../c.stl".
  // Where no relative path exists, for instance between two Windows drives, the path is kept as
  // given. The generic form uses forward slashes on all platforms.
  std::string Relative(const std::string& path) const {
    std::error_code error;
    fs::path relative = fs::relative(fs::path(path), dir_, error);
    return (error || relative.empty() ? fs::path(path) : relative)
        .generic_string();
  }

  Json Component(const SimNode& node) {
    Json c = {{"name", node.name}};
    const std::string word = StateWord(node.state);
    // A code without a word is written as a number, a resolved state is left out, and the other
    // known states are written as words.
    if (word.empty()) {
      c["state"] = node.state;
    } else if (node.state != kSpecResolved) {
      c["state"] = word;
    }
    if (node.transform != SimIdentityTransform()) {
      c["transform"] = node.transform;
    }
    if (!node.measurable) c["measurable"] = false;
    // A density equal to the document's is not repeated, so after a reload the component has no
    // density of its own.
    if (node.density && *node.density != model_.density) {
      c["density"] = *node.density;
    }
    if (node.body) {
      const SimBodySpec& body = *node.body;
      const SimBodySource& source = body.source;
      // Without a geometry file to point to, the numbers themselves are saved. No inertia is
      // written in this form, because the reader refuses a shell for a body that has no surface.
      if (source.kind == "mass" || source.path.empty()) {
        Json b = {{"centroid", PointJson(body.centroid)},
                  {"volume", body.volume}};
        if (body.mass) b["mass"] = *body.mass;
        c["body"] = b;
      } else {
        // For geometry bodies the measured centroid and volume are not saved; they are worked out
        // again from the file on the next read. Only a mesh carries units.
        if (source.kind == "mesh") {
          c["body"] = {{"mesh", GeometryPath(source, node.name)},
                       {"units", source.units}};
        } else {
          // The kind doubles as the field name, the same one under which its loader was
          // registered.
          c["body"] = {{source.kind, GeometryPath(source, node.name)}};
        }
        if (body.mass) c["body"]["mass"] = *body.mass;
        if (body.inertia.shell) c["body"]["inertia"] = "shell";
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

  // A geometry path as the file will hold it, refused when it is not UTF-8:
  // replacing its bad bytes would name another file.
  std::string GeometryPath(const SimBodySource& source,
                           const std::string& component) const {
    // The check is made on the path as it will be stored. Folders that drop out of the relative
    // form therefore do not matter, even if their names are not UTF-8.
    const std::string relative = Relative(source.path);
    if (!IsValidUtf8(relative)) {
      throw Error(ErrorKind::kBadInput,
                  path_ + ": cannot save the assembly file: the " +
                      source.kind + " path \"" + Printable(relative) +
                      "\" of component \"" + Printable(component) +
                      "\" is not valid UTF-8, which a JSON file cannot hold.");
    }
    return relative;
  }

  // Refers to the caller's model; its density is also what component densities are compared with.
  const SimDocumentSpec& model_;
  std::string path_;
  fs::path dir_;
};

}  // namespace

// Reads the document at the path and throws Error if it or a geometry file it names cannot be
// used. An empty measurer means the built-in STL measurement.
SimDocumentSpec ReadAssemblyFile(const std::string& path,
                                 const MeshMeasurer& measure_mesh) {
  return FileReader(path, measure_mesh).Read();
}

// Works as ReadAssemblyFile does, but on text already in memory. The name appears in messages and
// supplies the default title, while the folder is what relative geometry paths start from.
SimDocumentSpec ReadAssemblyText(const std::string& text,
                                 const std::string& name,
                                 const std::string& folder,
                                 const MeshMeasurer& measure_mesh) {
  return FileReader(text, name, folder, measure_mesh).Read();
}

// Returns the text without writing anything. The path decides what geometry paths are relative to
// and appears in errors, so the text is meant for that location: saved in another folder, its
// relative paths would lead elsewhere.
std::string AssemblyFileText(const SimDocumentSpec& model,
                             const std::string& path) {
  // Geometry paths are refused above when they are not UTF-8; any other
  // text that is not (a title taken from a file name) gets U+FFFD for each
  // bad byte.
  return FileWriter(model, path)
             .Write()
             .dump(2, ' ', false, Json::error_handler_t::replace) +
         "\n";
}

// The text is complete before anything is written, and an error while building or writing it
// leaves the function before Commit is reached.
void SaveAssemblyFile(const SimDocumentSpec& model, const std::string& path) {
  AtomicFile file(path, "save the assembly file");
  // Geometry paths are relative to the folder the file lands in: for a
  // link, its target's.
  file.Write(AssemblyFileText(model, file.Target()));
  file.Commit();
}

// Makes the field usable as a body's geometry key in documents read from then on. Registering the
// same field again replaces the earlier loader. The table has no lock, so registration must not
// run alongside a read on another thread.
void RegisterSimBodyKind(const std::string& field, SimBodyKindLoader loader) {
  BodyKinds()[field] = std::move(loader);
}

}  // namespace tarvenholm
