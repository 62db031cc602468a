// The HTML form of a sheet: one page that needs nothing beside it. Text is
// escaped as the drawings escape theirs, bytes that are not UTF-8 becoming
// U+FFFD. The
// sheet's entries are tables in the units of their keys, unrounded, as the
// JSON gives them; the pictures are inline SVG; the 3D view is three.js
// and the page's own script, inline too, over the scene's meshes carried
// as base64. The tables and pictures need no script.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/html_page.h"
#include "app/page_scripts.h"
#include "app/sheet_writers.h"
#include "drawing/svg_drawing.h"

namespace tarvenholm {

namespace {

using Json = nlohmann::ordered_json;

// Builds one HTML page from a sheet. SheetHtml writes the head, then the optional 3D view,
// pictures, results, notes, footer and scripts, in that order; the results come from SectionHtml,
// which calls itself for nested sections and hands tables and criteria to their own writers. A
// JSON path grows along that descent, and Cell and Leaf put it in a data-path attribute, so that a
// figure on the page can be matched with the same figure in the JSON form. Sheet text is escaped
// as it enters the markup, while the scene travels as JSON inside a script element and is handled
// by SceneJson instead.
std::string Leaf(const std::string& path, const std::string& text) {
  return "<span data-path=\"" + SvgEscape(path) + "\">" + SvgEscape(text) +
         "</span>";
}

// A cell holding one value at JSON path `path`; lists and matrices hold
// each element at its index under it.
std::string Cell(const Value& value, const std::string& path) {
  // One overload for each type a Value can hold, so a new type in Value fails to compile here
  // until it has a form. The path is held by reference, which is enough because the visitor lives
  // only for the call to std::visit.
  struct Visitor {
    const std::string& path;
    std::string operator()(std::monostate) const {
      // An absent value still gets its path, with data-null to tell the dash from a text that
      // happens to be a dash.
      return "<span data-path=\"" + SvgEscape(path) + "\" data-null>—</span>";
    }
    std::string operator()(double v) const {
      return Leaf(path, ShortestNumber(v));
    }
    std::string operator()(long long v) const {
      return Leaf(path, std::to_string(v));
    }
    std::string operator()(bool v) const {
      return Leaf(path, v ? "true" : "false");
    }
    std::string operator()(const std::string& v) const { return Leaf(path, v); }
    // The coordinates take the indices 0 to 2 that they have in the JSON array: center_m of {1, 2,
    // 3} gives 3 at center_m/2.
    std::string operator()(const Vector3& v) const {
      return Leaf(path + "/0", ShortestNumber(v.X)) + ", " +
             Leaf(path + "/1", ShortestNumber(v.Y)) + ", " +
             Leaf(path + "/2", ShortestNumber(v.Z));
    }
    std::string operator()(const std::vector<std::string>& v) const {
      std::string out;
      for (size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + Leaf(path + "/" + std::to_string(i), v[i]);
      return out;
    }
    // Rows are parted by line breaks and elements by blanks, each element at path/row/column. Rows
    // may differ in length, since each is walked by its own size.
    std::string operator()(const Matrix& m) const {
      std::string out;
      for (size_t i = 0; i < m.size(); ++i) {
        out += i ? "<br>" : "";
        for (size_t j = 0; j < m[i].size(); ++j) {
          out += (j ? " " : "") +
                 Leaf(path + "/" + std::to_string(i) + "/" + std::to_string(j),
                      ShortestNumber(m[i][j]));
        }
      }
      return out;
    }
  };
  return std::visit(Visitor{path}, value);
}

// The SI unit a value of `dimension` is held in, as its key names it.
std::string UnitOf(Dimension dimension) {
  // Index 2 is the metre set. A factor of 1 means the value is already held in that unit; with
  // another factor the label would not fit the unconverted number the page shows, so the unit is
  // left empty.
  const DisplayUnit unit = DisplayUnitOf(dimension, 2);
  return unit.factor == 1 ? unit.short_name : std::string();
}

// The root has an empty prefix, so its keys get no leading slash: "draft_m" at the root,
// "starboard/gm_m" one section down.
std::string Joined(const std::string& prefix, const std::string& key) {
  return prefix.empty() ? key : prefix + "/" + key;
}

// Writes the columns that JSON has, under their long names where they have one, with the key as
// the tooltip. Header and body must skip the same columns, or the cells would shift under the
// wrong headings.
std::string TableHtml(const Table& table, const std::string& path) {
  std::string out = "<div class=\"wide\"><table class=\"rows\" data-table=\"" +
                    SvgEscape(path) + "\">\n<thead><tr>";
  for (const Column& column : table.columns) {
    if (!(column.forms & kJsonForm)) continue;
    const std::string unit = UnitOf(column.dimension);
    out +=
        "<th title=\"" + SvgEscape(column.key) + "\">" +
        SvgEscape(column.long_name.empty() ? column.name : column.long_name) +
        (unit.empty() ? "" : "<br><small>" + SvgEscape(unit) + "</small>") +
        "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  // Row::shown is not asked here: a hidden row is listed too, as in the JSON, and the row numbers
  // in the paths therefore agree with the JSON array.
  for (size_t r = 0; r < table.rows.size(); ++r) {
    out += "<tr>";
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (!(table.columns[c].forms & kJsonForm)) continue;
      // Cells are indexed by the column's place among all columns, skipped ones included. at()
      // throws std::out_of_range if a row has fewer cells than that.
      out += "<td>" +
             Cell(table.rows[r].cells.at(c),
                  path + "/" + std::to_string(r) + "/" + table.columns[c].key) +
             "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody></table></div>\n";
}

// Each criterion is a row whose cells sit at path/index/field, with the field names that the JSON
// form uses, so the two must be changed together.
std::string CriteriaHtml(const Criteria& criteria, const std::string& path) {
  std::string out =
      "<div class=\"wide\"><table "
      "class=\"rows\"><thead><tr><th>criterion</th><th>unit</th>"
      "<th>required</th><th>attained</th><th>passed</th></tr></thead>"
      "<tbody>\n";
  for (size_t i = 0; i < criteria.items.size(); ++i) {
    const Criterion& c = criteria.items[i];
    const std::string at = path + "/" + std::to_string(i) + "/";
    out += "<tr><td>" + Cell(c.name, at + "name") + "</td><td>" +
           Cell(c.unit, at + "unit") + "</td><td>" +
           Cell(c.required, at + "required") + "</td><td>" +
           Cell(ValueOf(c.attained), at + "attained") + "</td><td>" +
           Cell(c.passed, at + "passed") + "</td></tr>\n";
  }
  return out + "</tbody></table></div>\n";
}

// Returns the section's figures as one table, followed by its tables, criteria and inner sections
// in their own order. Figures thus come first even where the sheet lists them after a table. The
// caller writes the section's own heading; level is the heading level for what lies inside.
std::string SectionHtml(const Section& section, const std::string& path,
                        int level) {
  std::string figures, rest;
  for (const Entry& entry : section.entries) {
    if (const Quantity* q = std::get_if<Quantity>(&entry.item)) {
      // A quantity that is kept out of the JSON is kept out of the page as well, since the page
      // promises the same entries.
      if (!q->in_json) continue;
      const std::string unit = UnitOf(q->dimension);
      figures += "<tr><th title=\"" + SvgEscape(q->key) + "\">" +
                 SvgEscape(q->name.empty() ? q->key : q->name) + "</th><td>" +
                 Cell(q->value, Joined(path, q->key)) + "</td><td>" +
                 SvgEscape(unit) + "</td></tr>\n";
      continue;
    }
    // HTML has headings only down to h6, so deeper sections stay there: the root starts at level
    // 3, and a section four levels down would ask for h7 but gets h6.
    const std::string heading = "h" + std::to_string(std::min(level, 6));
    auto headed = [&](const std::string& key) {
      return "<" + heading + ">" + SvgEscape(key) + "</" + heading + ">\n";
    };
    if (const Table* table = std::get_if<Table>(&entry.item)) {
      rest += headed(table->key) + TableHtml(*table, Joined(path, table->key));
    } else if (const Criteria* c = std::get_if<Criteria>(&entry.item)) {
      rest += headed(c->key) + CriteriaHtml(*c, Joined(path, c->key));
    } else {
      const Section& inner = std::get<Section>(entry.item);
      rest += "<section>" + headed(inner.key);
      // An absent section keeps its heading and path and says "none", matching the null it is in
      // the JSON. A section that is present but empty shows only its heading.
      rest += inner.absent
                  ? "<p data-path=\"" + SvgEscape(Joined(path, inner.key)) +
                        "\" data-null>none</p>\n"
                  : SectionHtml(inner, Joined(path, inner.key), level + 1);
      rest += "</section>\n";
    }
  }
  // Without this test a section with no figures would leave an empty table on the page.
  if (!figures.empty())
    figures = "<table class=\"figures\">\n" + figures + "</table>\n";
  return figures + rest;
}

// Encodes size bytes, three at a time into four digits, with "=" filling up the last group. Zero
// bytes give an empty string.
std::string Base64(const void* data, size_t size) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  // The exact length of the result: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Packs three bytes into 24 bits, the first one highest, with zeros for bytes past the end.
    // The single byte 0x4D gives 0x4D0000, whose six-bit groups are 19, 16, 0 and 0; the last two
    // are padding, so it is written "TQ==".
    const unsigned n = bytes[i] << 16 | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < size ? bytes[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < size ? kDigits[n & 63] : '=';
  }
  return out;
}

Json JsonOf(const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); }

Json JsonOf(const std::vector<SceneMarker>& markers) {
  Json list = Json::array();
  for (const SceneMarker& m : markers)
    list.push_back(
        {{"label", m.label}, {"name", m.name}, {"point", JsonOf(m.point)}});
  return list;
}

// The scene as the view's script reads it: vertices as 32-bit floats from
// the origin (G, where the view turns the model), so that a model far from
// its axes keeps its detail.
std::string SceneJson(const Scene& scene) {
  // The first marker is taken as the origin, so the order of the scene's markers matters. Without
  // markers the vertices stay as they are.
  const Vector3 origin =
      scene.markers.empty() ? Vector3{0, 0, 0} : scene.markers[0].point;
  Json doc;
  doc["origin"] = JsonOf(origin);
  doc["up"] = JsonOf(scene.up);
  Json bodies = Json::array();
  for (const SceneBody& body : scene.bodies) {
    Json b = {{"name", body.name},
              {"mass", body.mass},
              {"volume", body.volume},
              {"centroid", JsonOf(body.centroid)}};
    // A body without triangles is still listed with its name and mass, but has neither of the two
    // mesh keys.
    if (!body.mesh.corners.empty()) {
      std::vector<float> vertices;
      for (const Vector3& p : body.mesh.vertices) {
        // The subtraction is done in double and only the difference is narrowed. A float near
        // 100000 moves in steps of about 0.008, so narrowing first would lose millimetres that no
        // later subtraction could bring back.
        vertices.push_back(static_cast<float>(p.X - origin.X));
        vertices.push_back(static_cast<float>(p.Y - origin.Y));
        vertices.push_back(static_cast<float>(p.Z - origin.Z));
      }
      // The raw memory of the arrays is encoded, three floats to a vertex and in the byte order of
      // the machine that writes the page. The reader has to decode the same widths and order.
      b["vertices"] = Base64(vertices.data(), vertices.size() * sizeof(float));
      b["corners"] = Base64(body.mesh.corners.data(),
                            body.mesh.corners.size() * sizeof(uint32_t));
    }
    bodies.push_back(std::move(b));
  }
  doc["bodies"] = std::move(bodies);
  doc["markers"] = JsonOf(scene.markers);
  Json poses = Json::array();
  for (const ScenePose& pose : scene.poses) {
    poses.push_back({{"label", pose.label},
                     {"water_normal", JsonOf(pose.water_normal)},
                     {"water_point", JsonOf(pose.water_point)},
                     {"markers", JsonOf(pose.markers)}});
  }
  doc["poses"] = std::move(poses);
  doc["initial_pose"] = scene.initial_pose;
  // Without the replace handler dump() would throw on a name that is not valid UTF-8.
  std::string text = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
  // "</" would end the script element that holds it.
  for (size_t at = text.find("</"); at != std::string::npos;
       at = text.find("</", at + 2))
    text.replace(at, 2, "<\\/");
  return text;
}

// The picture without the XML prolog an SVG file starts with.
std::string InlinePicture(const std::string& svg) {
  // A DOCTYPE or XML declaration has no place inside an HTML body. A text without an svg element
  // is passed on unchanged.
  const size_t start = svg.find("<svg");
  return start == std::string::npos ? svg : svg.substr(start);
}

// "G is the centre of mass and V the centre of volume. ", for the markers
// the scene shows, and what the plane is when there is one.
std::string MarkerLegend(const Scene& scene) {
  std::vector<SceneMarker> markers = scene.markers;
  // Markers of the first pose are added to the scene's own. The other poses are not read, so a
  // marker found only in them goes unnamed in the legend.
  if (!scene.poses.empty()) {
    for (const SceneMarker& m : scene.poses.front().markers)
      markers.push_back(m);
  }
  std::string text;
  for (size_t i = 0; i < markers.size(); ++i) {
    // Commas between names and "and" before the last: with three markers, i = 1 gets ", " and i =
    // 2 gets " and ".
    text += i == 0 ? "" : i + 1 < markers.size() ? ", " : " and ";
    text += SvgEscape(markers[i].label) + (i == 0 ? " is the " : " the ") +
            SvgEscape(markers[i].name);
  }
  if (!text.empty()) text += ". ";
  if (!scene.poses.empty()) text += "The translucent plane is the water. ";
  return text;
}

constexpr char kStyle[] = R"(
body{font:15px/1.4 system-ui,sans-serif;margin:1.5em auto;max-width:78em;
padding:0 1em;color:#1d2733}
h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.6em}
table{border-collapse:collapse;margin:.5em 0}.wide{overflow-x:auto}
th,td{padding:.15em .6em;border-bottom:1px solid #dde3e8;text-align:right}
th{font-weight:600}table.figures th{text-align:left}
thead th{vertical-align:bottom;background:#eef2f5}
.pictures figure{margin:1em 0}
.pictures svg{max-width:100%;height:auto;border:1px solid #dde3e8}
#view{position:relative;height:34em;border:1px solid #c9d2da;overflow:hidden}
#view canvas{display:block}
.marker{position:absolute;transform:translate(6px,-100%);font-weight:700;
pointer-events:none;text-shadow:0 0 3px #fff}
#picked{min-height:1.5em;font-weight:600}
#poses{width:100%}
footer{margin-top:2em;font-size:.8em;color:#56626e}
)";

}  // namespace

// Puts the page together from the sheet and the page's title, pictures and optional scene. Without
// a scene neither the view nor a script element is written, and the tables read the same.
std::string SheetHtml(const Sheet& sheet, const HtmlPage& page) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing may be fetched: the page must open offline the same.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
      "'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
      "img-src data:\">\n<meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\">\n<title>" +
      SvgEscape(page.title) + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<h1>" + SvgEscape(page.title) + "</h1>\n";
  if (page.scene) {
    const Scene& scene = *page.scene;
    // Counts the triangles actually carried in the page, to be set against full_triangles below.
    // With 1 of 1 the sentence about gathering vertices is left out.
    size_t shown = 0;
    for (const SceneBody& body : scene.bodies)
      shown += body.mesh.TriangleCount();
    out +=
        "<section>\n<h2>3D view</h2>\n<div id=\"view\"><noscript><p>The 3D "
        "view needs JavaScript; the tables and pictures do not."
        "</p></noscript></div>\n"
        "<input type=\"range\" id=\"poses\" min=\"0\" max=\"0\" step=\"1\" "
        "hidden aria-label=\"position\">\n"
        "<p id=\"pose\"></p>\n<p id=\"picked\"></p>\n<p>Drag to turn, "
        "scroll to zoom, right-drag to pan; click a body for its name, "
        "mass and volume. " +
        MarkerLegend(scene) + "The view shows " + std::to_string(shown) +
        " of the bodies' " + std::to_string(scene.full_triangles) +
        " triangles" +
        (shown < scene.full_triangles
             ? ", their vertices gathered on a grid to at most " +
                   std::to_string(kMaxViewTriangles) + " triangles a report"
             : std::string()) +
        "; every figure comes from the full meshes.</p>\n</section>\n";
  }
  if (!page.pictures.empty()) {
    out += "<section class=\"pictures\">\n";
    for (const std::string& svg : page.pictures)
      out += "<figure>" + InlinePicture(svg) + "</figure>\n";
    out += "</section>\n";
  }
  // The root has no key, so its path is empty. Its headings start at h3 because they stand below
  // the h2 written here.
  out +=
      "<section>\n<h2>Results</h2>\n<p>In SI units, unrounded, as the JSON "
      "form gives them.</p>\n" +
      SectionHtml(sheet.root, "", 3) + "</section>\n";
  if (!sheet.notes.empty()) {
    out += "<section>\n<h2>Notes</h2>\n<ul>\n";
    for (const Note& note : sheet.notes)
      out += "<li>" + SvgEscape(note.text) + "</li>\n";
    out += "</ul>\n</section>\n";
  }
  out += "<footer>Written by Tarvenholm. The 3D view uses three.js " +
         std::string(ThreeJsRelease()) +
         ", © 2010-2017 three.js authors, under the MIT (Expat) licence "
         "quoted in the page's source.</footer>\n";
  if (page.scene) {
    // Inline scripts run in the order they stand in. The scene data comes first, then three.js,
    // then the orbit controls that build on it, and last the view's script, which needs them all.
    out += "<script type=\"application/json\" id=\"scene\">" +
           SceneJson(*page.scene) + "</script>\n<script>\n/*\n" +
           std::string(ThreeJsLicence()) + "*/\n" + std::string(ThreeJs()) +
           "\n</script>\n<script>\n" + std::string(OrbitControlsJs()) +
           "\n</script>\n<script>\n" + std::string(ReportViewJs()) +
           "\n</script>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace tarvenholm
