/*
 * Makes box meshes as ASCII STL text and reads files back whole, for tests that run the program.
 */
#include "cli/testing/program_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarvenholm {

std::string BoxStlBetween(const std::array<double, 3>& low,
                          const std::array<double, 3>& high) {
  const double* corner[2] = {low.data(), high.data()};
  // Each face as four corners counter-clockwise seen from outside, by
  // which corner gives x, y and z.
  const int faces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
  };
  // Cuts each face along its diagonal from corner 0 to corner 2, keeping the turn of the corners:
  // twelve triangles in all. The zero normals leave the outside to that order.
  const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
  std::string stl = "solid box\n";
  for (const auto& f : faces) {
    for (const auto& half : halves) {
      stl += " facet normal 0 0 0\n  outer loop\n";
      for (int k = 0; k < 3; ++k) {
        const int* c = f[half[k]];
        char text[120];
        // 17 significant digits bring a double back exactly.
        std::snprintf(text, sizeof text, "   vertex %.17g %.17g %.17g\n",
                      corner[c[0]][0], corner[c[1]][1], corner[c[2]][2]);
        stl += text;
      }
      stl += "  endloop\n endfacet\n";
    }
  }
  return stl + "endsolid box\n";
}

std::string BoxStl(double l, double b, double h) {
  // Centred across y only: BoxStl(4, 2, 1) spans x 0 to 4, y -1 to 1, z 0 to 1.
  return BoxStlBetween({0, -b / 2, 0}, {l, b / 2, h});
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tarvenholm
