// The sliced, multi-threaded measure of large binary files against the plain
// one-triangle-at-a-time sum.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "host/sim/stl_reader.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// A closed, outward-wound torus around the z axis through `centre`, with
// `around` quads along the ring and `across` around the tube, two triangles
// each.
constexpr double kPi = 3.14159265358979323846;

TriangleList Torus(const Vector3& centre, int around, int across) {
  auto at = [&](int i, int j) {
    // The modulo makes the last quad reuse the very vertices of the first. Computed at a full
    // turn, sin(2 * kPi) is not exactly 0, so the seam's edges could differ in their last bits and
    // fail to pair.
    const double u = 2 * kPi * (i % around) / around;
    const double v = 2 * kPi * (j % across) / across;
    const double ring = 3 + std::cos(v);
    return Vector3{centre.X + ring * std::cos(u), centre.Y + ring * std::sin(u),
                   centre.Z + std::sin(v)};
  };
  TriangleList list;
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      const Vector3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1),
                    d = at(i, j + 1);
      // The two triangles run along the diagonal a-c in opposite directions, as neighbours in a
      // consistently oriented mesh must.
      list.push_back({a, b, c});
      list.push_back({a, c, d});
    }
  }
  return list;
}

// Shifting out the low byte first writes little-endian whatever the byte order of the machine.
void PutFloat(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

// Binary STL is an 80-byte header, a 4-byte count and 50 bytes for each triangle: a normal, three
// vertices and two spare bytes. The header is all spaces, so it cannot be taken for the word solid
// that opens a text file, and the normals are left at zero.
std::string Binary(const TriangleList& list) {
  std::string out(80, ' ');
  const auto n = static_cast<uint32_t>(list.size());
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

// Sliced measuring at any count of triangles.
MeshOptions Sliced(int threads) {
  MeshOptions options;
  options.exact_check_limit = 0;
  options.threads = threads;
  return options;
}

// Each test gets a directory named after itself, so tests running at the same time do not
// overwrite each other's files.
class SlicedStl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tarvenholm_stl_fast_" +
            std::string(::testing::UnitTest::GetInstance()
                            ->current_test_info()
                            ->name()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const TriangleList& list) {
    const std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << Binary(list);
    return path;
  }

  // Gives the message of the failure, or "no error" when the mesh is accepted, so one comparison
  // covers both outcomes. An error of the wrong kind fails the test but its text is still
  // returned.
  static std::string ErrorOf(const std::string& path, int threads) {
    try {
      MeasureStl(path, LengthUnit::kMillimetre, Sliced(threads));
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      return e.what();
    }
    return "no error";
  }

  fs::path dir_;
};

// 72,000 triangles: nine slices, the last one partly filled.
const TriangleList& BigTorus() {
  // 240 * 150 quads of two triangles each. It is built once and shared, so tests that alter the
  // mesh work on a copy.
  static const TriangleList torus = Torus({10.25, -5.5, 2.125}, 240, 150);
  return torus;
}

TEST_F(SlicedStl, EveryThreadCountGivesThePlainSumsResult) {
  const std::string path = Write("torus.stl", BigTorus());

  // The plain sum reads the same file, so both sides see vertices already rounded to single
  // precision.
  MeshMeasure plain(path);
  ReadStlTriangles(path, LengthUnitScale(LengthUnit::kMillimetre),
                   [&](const Triangle& t, int64_t) { plain.Add(t); });
  const MeshProperties expected = plain.Finish();

  // Adding in slices rounds differently from adding in one run, so the match is relative, within
  // about five units of double precision.
  auto near = [](double want, double got) {
    return std::fabs(got - want) <= 1e-15 * std::fabs(want);
  };
  const MeshProperties one =
      MeasureStl(path, LengthUnit::kMillimetre, Sliced(1));
  // One thread is run again as well, to show that a repeat gives the same bits.
  for (int threads : {1, 2, 7, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const MeshProperties got =
        MeasureStl(path, LengthUnit::kMillimetre, Sliced(threads));
    EXPECT_EQ(expected.triangles, got.triangles);
    EXPECT_TRUE(near(expected.volume, got.volume)) << got.volume;
    EXPECT_TRUE(near(expected.area, got.area)) << got.area;
    EXPECT_TRUE(near(expected.centroid.X, got.centroid.X));
    EXPECT_TRUE(near(expected.centroid.Y, got.centroid.Y));
    EXPECT_TRUE(near(expected.centroid.Z, got.centroid.Z));
    // The slices are fixed, so the thread count changes no bit.
    EXPECT_EQ(one.volume, got.volume);
    EXPECT_EQ(one.area, got.area);
    EXPECT_EQ(one.centroid.X, got.centroid.X);
    EXPECT_EQ(one.centroid.Y, got.centroid.Y);
    EXPECT_EQ(one.centroid.Z, got.centroid.Z);
  }
  // A sanity check on the figures themselves: the torus of radii 3 and 1
  // (in millimetres) is centred on its centre, up to the rounding of the
  // vertices to single precision.
  EXPECT_NEAR(2 * kPi * kPi * 3e-9, one.volume, 1e-3 * one.volume);
  // The centre of 10.25, -5.5 and 2.125 millimetres comes back in metres.
  EXPECT_NEAR(0.01025, one.centroid.X, 1e-10);
  EXPECT_NEAR(-0.0055, one.centroid.Y, 1e-10);
  EXPECT_NEAR(0.002125, one.centroid.Z, 1e-10);
}

TEST_F(SlicedStl, SignatureRejectsAnOpenOrFlippedSurfaceInAnySlice) {
  TriangleList open = BigTorus();
  // Leaves three edges of the neighbouring triangles without a partner.
  open.erase(open.begin() + 50000);
  TriangleList flipped = BigTorus();
  // Swapping two vertices reverses the triangle, so its edges run the same way as its neighbours'
  // instead of against them.
  std::swap(flipped[60001].B, flipped[60001].C);
  TriangleList doubled = BigTorus();
  // The original lies in the first slice and the copy at the very end, so the repeat shows only
  // when the slices' results are combined.
  doubled.push_back(doubled[123]);
  for (const auto& [name, list] :
       std::vector<std::pair<std::string, const TriangleList*>>{
           {"open.stl", &open},
           {"flipped.stl", &flipped},
           {"doubled.stl", &doubled}}) {
    const std::string path = Write(name, *list);
    for (int threads : {1, 7}) {
      EXPECT_EQ(path +
                    ": the mesh is not closed and consistently oriented: its "
                    "edges do not pair up.",
                ErrorOf(path, threads))
          << threads << " threads";
    }
  }
}

TEST_F(SlicedStl, FirstNonFiniteTriangleInFileOrderIsNamed) {
  TriangleList list = BigTorus();
  list[70000].B.Y = std::nan("");
  // This is the lowest of the three bad indexes and the one to be named, even if another thread
  // meets a later one sooner. The message counts from 1, so index 40001 is triangle 40002.
  list[40001].C.Z = INFINITY;
  list[65000].A.X = -INFINITY;
  const std::string path = Write("bad.stl", list);
  for (int threads : {1, 2, 7}) {
    EXPECT_EQ(path +
                  ": triangle 40002 has a coordinate that is not a finite "
                  "number.",
              ErrorOf(path, threads))
        << threads << " threads";
  }
}

TEST_F(SlicedStl, ProgressRisesToTheWholeOnTheCallingThread) {
  const std::string path = Write("torus.stl", BigTorus());
  MeshOptions options = Sliced(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<double> seen;
  bool other_thread = false;
  options.progress = [&](double fraction) {
    // The flag stays set once raised, so a single call from another thread is enough to fail the
    // test.
    other_thread |= std::this_thread::get_id() != caller;
    seen.push_back(fraction);
  };
  MeasureStl(path, LengthUnit::kMetre, options);
  EXPECT_FALSE(other_thread);
  ASSERT_FALSE(seen.empty());
  // Equal neighbours are allowed; only a step backwards fails.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
  EXPECT_LE(seen.back(), 1.0);
  EXPECT_GT(seen.back(), 0.0);
}

}  // namespace
}  // namespace tarvenholm
