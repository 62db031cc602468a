// Writes a closed, outward-wound torus as STL for the bench script:
//   make_torus OUT.stl TRIANGLES binary|ascii
// The torus (ring radius 20, tube radius 6) is centred at (37.5, -12.25, 8)
// and its vertices lie on a grid of 1/1024, so every coordinate is exact in
// single precision and in decimal, and the exact polyhedral volume and
// centroid can be summed in integers.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGrid = 1024;

struct Point {
  float x, y, z;
};

float Snap(double v) {
  return static_cast<float>(std::round(v * kGrid) / kGrid);
}

void PutNumber(std::string& out, float v) {
  char buffer[32];
  auto r =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v));
  out.append(buffer, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_torus OUT.stl TRIANGLES binary|ascii\n");
    return 2;
  }
  const long long wanted = std::atoll(argv[2]);
  const bool ascii = std::strcmp(argv[3], "ascii") == 0;
  // around x across quads, two triangles each, around about twice across.
  long long across = static_cast<long long>(std::sqrt(wanted / 4.0));
  while (across > 3 && (wanted / 2) % across != 0) --across;
  const long long around = wanted / 2 / across;
  const long long count = 2 * around * across;

  std::vector<Point> ring(static_cast<size_t>(across));
  auto at = [&](long long i, long long j) {
    const double u = 2 * kPi * static_cast<double>(i % around) / around;
    const double v = 2 * kPi * static_cast<double>(j % across) / across;
    const double r = 20 + 6 * std::cos(v);
    return Point{Snap(37.5 + r * std::cos(u)), Snap(-12.25 + r * std::sin(u)),
                 Snap(8 + 6 * std::sin(v))};
  };

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::string buffer;
  auto flush = [&](bool force) {
    if (force || buffer.size() > (1u << 22)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  };
  auto binary_point = [&](const Point& p) {
    buffer.append(reinterpret_cast<const char*>(&p), sizeof p);
  };
  auto ascii_point = [&](const Point& p) {
    buffer += "      vertex ";
    PutNumber(buffer, p.x);
    buffer += ' ';
    PutNumber(buffer, p.y);
    buffer += ' ';
    PutNumber(buffer, p.z);
    buffer += '\n';
  };
  auto triangle = [&](const Point& a, const Point& b, const Point& c) {
    if (ascii) {
      buffer += "  facet normal 0 0 0\n    outer loop\n";
      ascii_point(a);
      ascii_point(b);
      ascii_point(c);
      buffer += "    endloop\n  endfacet\n";
    } else {
      const Point normal{0, 0, 0};
      binary_point(normal);
      binary_point(a);
      binary_point(b);
      binary_point(c);
      buffer.append(2, '\0');
    }
    flush(false);
  };

  if (ascii) {
    buffer += "solid torus\n";
  } else {
    std::string header = "torus for the bench";
    header.resize(80, ' ');
    buffer += header;
    const uint32_t n = static_cast<uint32_t>(count);
    buffer.append(reinterpret_cast<const char*>(&n), 4);
  }
  for (long long i = 0; i < around; ++i) {
    for (long long j = 0; j < across; ++j) {
      const Point a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1),
                  d = at(i, j + 1);
      triangle(a, b, c);
      triangle(a, c, d);
    }
  }
  if (ascii) buffer += "endsolid torus\n";
  flush(true);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%lld\n", count);
  return 0;
}
