/*
 * Builds the text of a box mesh from a table of corner indices, and reads files back as raw bytes.
 * The box is made face by face, each face giving two triangles, so the text holds twelve facets.
 */
#include "cli/testing/program_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarvenholm {

std::string BoxStl(double l, double b, double h) {
  const double x[2] = {0, l}, y[2] = {-b / 2, b / 2}, z[2] = {0, h};
  // Each face as four corners counter-clockwise seen from outside.
  const int faces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // bottom
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // top
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // y = -b/2
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // y = b/2
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // x = 0
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // x = l
  };
  // Both halves start at corner 0 and keep the face's order, so each triangle has the same winding
  // as its face.
  const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
  std::string stl = "solid box\n";
  for (const auto& f : faces) {
    for (const auto& half : halves) {
      stl += " facet normal 0 0 0\n  outer loop\n";
      for (int k = 0; k < 3; ++k) {
        // Each index picks the low or high end of its axis: for l = 2, b = 4, h = 3 the corner {1,
        // 0, 1} is (2, -2, 3).
        const int* c = f[half[k]];
        char text[120];
        // Seventeen significant digits let a reader recover the exact double.
        std::snprintf(text, sizeof text, "   vertex %.17g %.17g %.17g\n",
                      x[c[0]], y[c[1]], z[c[2]]);
        stl += text;
      }
      stl += "  endloop\n endfacet\n";
    }
  }
  return stl + "endsolid box\n";
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tarvenholm
