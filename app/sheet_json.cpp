// The JSON form of a sheet: every entry in order, in the units of its keys.

#include <nlohmann/json.hpp>

#include "app/sheet_writers.h"

namespace tarvenholm {

namespace {

using Json = nlohmann::ordered_json;

// Writes a sheet as a JSON document. SheetJson puts the version in and lets AddEntries walk the
// section tree, which calls itself for inner sections and turns values, tables and criteria into
// JSON through the JsonOf overloads. The ordered_json type keeps keys in the order of insertion,
// so the order of the entries is the order in the output.
Json JsonOf(const Value& value) {
  struct Visitor {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(double v) const { return v; }
    Json operator()(long long v) const { return v; }
    Json operator()(bool v) const { return v; }
    Json operator()(const std::string& v) const { return v; }
    Json operator()(const Vector3& v) const {
      return Json::array({v.X, v.Y, v.Z});
    }
    Json operator()(const std::vector<std::string>& v) const { return v; }
    Json operator()(const Matrix& m) const {
      Json rows = Json::array();
      for (const std::vector<double>& row : m) rows.push_back(row);
      return rows;
    }
  };
  return std::visit(Visitor{}, value);
}

// A table becomes an array of objects, one for each row, hidden rows included; a table without
// rows gives an empty array.
Json JsonOf(const Table& table) {
  Json rows = Json::array();
  for (const Row& row : table.rows) {
    Json object = Json::object();
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (table.columns[c].forms & kJsonForm)
        object[table.columns[c].key] = JsonOf(row.cells.at(c));
    }
    rows.push_back(object);
  }
  return rows;
}

Json JsonOf(const Criteria& criteria) {
  Json items = Json::array();
  for (const Criterion& c : criteria.items) {
    items.push_back({{"name", c.name},
                     {"unit", c.unit},
                     {"required", c.required},
                     {"attained", JsonOf(ValueOf(c.attained))},
                     {"passed", c.passed}});
  }
  return items;
}

// Adds the section's entries to object. A key used twice in one section would keep its first place
// but hold the later value.
void AddEntries(const Section& section, Json& object) {
  for (const Entry& entry : section.entries) {
    if (const Quantity* q = std::get_if<Quantity>(&entry.item)) {
      if (q->in_json) object[q->key] = JsonOf(q->value);
    } else if (const Table* table = std::get_if<Table>(&entry.item)) {
      object[table->key] = JsonOf(*table);
    } else if (const Criteria* c = std::get_if<Criteria>(&entry.item)) {
      object[c->key] = JsonOf(*c);
    } else {
      const Section& inner = std::get<Section>(entry.item);
      // An absent section stays null, while one that is present but empty becomes {}, so a reader
      // can tell them apart.
      Json value = nullptr;
      if (!inner.absent) {
        value = Json::object();
        AddEntries(inner, value);
      }
      object[inner.key] = value;
    }
  }
}

}  // namespace

std::string SheetJson(const Sheet& sheet) {
  // Starts as null and becomes an object at the first key, which must be the version for it to
  // stand first.
  Json doc;
  doc["format_version"] = kFormatVersion;
  AddEntries(sheet.root, doc);
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tarvenholm
