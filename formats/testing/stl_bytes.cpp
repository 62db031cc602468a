/*
 * Builds binary STL bytes in memory, and a box mesh to fill them with, using byte packing of its
 * own rather than the writer's. The count field may disagree with the list, but the records always
 * follow the list.
 */
#include "formats/testing/stl_bytes.h"

#include <cstring>

namespace tarvenholm {

namespace {

void PutFloat(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

}  // namespace

std::string BinaryStl(const TriangleList& list, const std::string& header,
                      int64_t declared) {
  std::string out = header;
  // This also cuts a longer header, so the count starts at byte 80 either way.
  out.resize(80, ' ');
  // A declared 0 stays 0, and 5 with a list of two writes 5 ahead of two records.
  const uint32_t n = declared < 0 ? static_cast<uint32_t>(list.size())
                                  : static_cast<uint32_t>(declared);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
  for (const Triangle& t : list) {
    for (int i = 0; i < 3; ++i) PutFloat(out, 0);
    for (const Vector3* v : {&t.A, &t.B, &t.C}) {
      PutFloat(out, static_cast<float>(v->X));
      PutFloat(out, static_cast<float>(v->Y));
      PutFloat(out, static_cast<float>(v->Z));
    }
    out += std::string(2, '\0');
  }
  return out;
}

TriangleList Cube(double x0, double y0, double z0, double length) {
  const double x1 = x0 + length;
  const Vector3 p[8] = {{x0, y0, z0},         {x1, y0, z0},
                        {x1, y0 + 1, z0},     {x0, y0 + 1, z0},
                        {x0, y0, z0 + 1},     {x1, y0, z0 + 1},
                        {x1, y0 + 1, z0 + 1}, {x0, y0 + 1, z0 + 1}};
  // Corners run counterclockwise seen from outside: with a positive length, 0, 3, 2 on the bottom
  // gives a normal along -z.
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  TriangleList list;
  for (const auto& q : quads) {
    // Both halves share the diagonal from q[0] to q[2] and keep the row's winding.
    list.push_back({p[q[0]], p[q[1]], p[q[2]]});
    list.push_back({p[q[0]], p[q[2]], p[q[3]]});
  }
  return list;
}

}  // namespace tarvenholm
