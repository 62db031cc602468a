// Runs `tarvenholm float --wetted-mesh` on a box barge, level and heeled,
// and reads the STL file back: the wetted area has the closed form
// L B + 2 (L + B) T whatever the heel, while the sides stay within the
// waterline, T being the submerged volume over L B.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

struct StlFigures {
  uint32_t count = 0;
  bool sized = false;  // the file is as long as its count says
  double area = 0;
  double lowest = 1e300, highest = -1e300;
};

StlFigures ReadBinaryStl(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  StlFigures f;
  if (bytes.size() < 84) return f;
  std::memcpy(&f.count, bytes.data() + 80, 4);
  f.sized = bytes.size() == 84 + 50 * static_cast<size_t>(f.count);
  if (!f.sized) return f;
  for (uint32_t i = 0; i < f.count; ++i) {
    float v[12];
    std::memcpy(v, bytes.data() + 84 + 50 * i, sizeof v);
    const double a[3] = {v[3], v[4], v[5]}, b[3] = {v[6], v[7], v[8]},
                 c[3] = {v[9], v[10], v[11]};
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    f.area += std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]) /
              2;
    for (const double* p : {a, b, c}) {
      f.lowest = std::min(f.lowest, p[2]);
      f.highest = std::max(f.highest, p[2]);
    }
  }
  return f;
}

class FloatWettedMeshTest : public ProgramTest {};

TEST_F(FloatWettedMeshTest, BoxAreaInClosedFormLevelAndHeeled) {
  const double L = 10, B = 4, H = 2;
  Write("barge.stl", BoxStl(L, B, H));
  // Half the water's density: the box floats at half its height.
  const double T = H / 2;
  struct Case {
    std::vector<std::string> position;
    double heel_deg;
  };
  const Case kCases[] = {{{"--level"}, 0}, {{"--heel", "10"}, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.heel_deg);
    std::vector<std::string> args = {"float", "barge.stl",     "--density",
                                     "512.5", "--wetted-mesh", "wet.stl"};
    args.insert(args.end(), c.position.begin(), c.position.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(0, run.status) << run.err;
    const StlFigures f = ReadBinaryStl(folder_ / "wet.stl");
    ASSERT_TRUE(f.sized);
    EXPECT_GT(f.count, 0u);
    // 32-bit floats in the file: a relative 1e-6.
    EXPECT_NEAR(L * B + 2 * (L + B) * T, f.area, 1e-5 * f.area);
    EXPECT_NEAR(0, f.highest, 1e-6);
    const double theta = c.heel_deg * std::acos(-1.0) / 180;
    EXPECT_NEAR(-(T * std::cos(theta) + B / 2 * std::sin(theta)), f.lowest,
                1e-5);
    EXPECT_FALSE(fs::exists(folder_ / "wet.stl.writing"));
  }
}

// A file that cannot be written fails the run with its name and reason,
// and nothing on standard output.
TEST_F(FloatWettedMeshTest, UnwritableFileFailsTheRun) {
  Write("barge.stl", BoxStl(10, 4, 2));
  const ProgramRun run = Run({"float", "barge.stl", "--density", "512.5",
                              "--wetted-mesh", "missing/wet.stl"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "tarvenholm: missing/wet.stl: cannot write the mesh: cannot create a "
      "file in missing: No such file or "
      "directory.\n",
      run.err);
}

}  // namespace
}  // namespace tarvenholm
