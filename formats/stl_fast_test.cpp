// The sliced, multi-threaded measure of large binary files against the plain
// one-triangle-at-a-time sum.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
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
#include "formats/stl_reader.h"
#include "formats/testing/stl_bytes.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// A closed, outward-wound torus around the z axis through `centre`, with
// `around` quads along the ring and `across` around the tube, two triangles
// each.
constexpr double kPi = 3.14159265358979323846;

TriangleList Torus(const Vector3& centre, int around, int across) {
  auto at = [&](int i, int j) {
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
      list.push_back({a, b, c});
      list.push_back({a, c, d});
    }
  }
  return list;
}

std::string Binary(const TriangleList& list) { return BinaryStl(list); }

// Measuring on `threads` threads.
MeshOptions Sliced(int threads) {
  MeshOptions options;
  options.threads = threads;
  return options;
}

// The same, with so little memory for the closed-surface check that it
// takes many passes over the file.
MeshOptions Cramped(int threads) {
  MeshOptions options = Sliced(threads);
  options.check_memory = 4 << 20;
  return options;
}

class SlicedStl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("tarvenholm_stl_fast_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         // Other runs of the same tests may share the folder for temporary
         // files.
         "_" +
         std::to_string(
             std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const TriangleList& list) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << Binary(list);
    return path;
  }

  static std::string ErrorOf(const std::string& path, int threads) {
    return ErrorOf(path, Sliced(threads));
  }
  static std::string ErrorOf(const std::string& path,
                             const MeshOptions& options) {
    try {
      MeasureStl(path, LengthUnit::kMillimetre, options);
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
  static const TriangleList torus = Torus({10.25, -5.5, 2.125}, 240, 150);
  return torus;
}

TEST_F(SlicedStl, EveryThreadCountGivesThePlainSumsResult) {
  const std::string path = Write("torus.stl", BigTorus());

  MeshMeasure plain(path);
  ReadStlTriangles(path, LengthUnitScale(LengthUnit::kMillimetre),
                   [&](const Triangle& t, int64_t) { plain.Add(t); });
  const MeshProperties expected = plain.Finish();

  auto near = [](double want, double got) {
    return std::fabs(got - want) <= 1e-15 * std::fabs(want);
  };
  const MeshProperties one =
      MeasureStl(path, LengthUnit::kMillimetre, Sliced(1));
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
  EXPECT_NEAR(0.01025, one.centroid.X, 1e-10);
  EXPECT_NEAR(-0.0055, one.centroid.Y, 1e-10);
  EXPECT_NEAR(0.002125, one.centroid.Z, 1e-10);
}

TEST_F(SlicedStl, FaultsInAnySliceAreNamedAsTheReaderInOrderNamesThem) {
  TriangleList open = BigTorus();
  open.erase(open.begin() + 50000);
  TriangleList flipped = BigTorus();
  std::swap(flipped[60001].B, flipped[60001].C);
  TriangleList doubled = BigTorus();
  doubled.push_back(doubled[123]);
  TriangleList twice = BigTorus();
  twice.insert(twice.end(), BigTorus().begin(), BigTorus().end());
  // A cube after the torus, and the cube again.
  TriangleList shell_twice = BigTorus();
  for (int copy = 0; copy < 2; ++copy) {
    const TriangleList cube = Cube(40, 0, 0);
    shell_twice.insert(shell_twice.end(), cube.begin(), cube.end());
  }
  struct Case {
    const char* name;
    const TriangleList* list;
    const char* starts;  // the message after "path: "
  };
  const Case kCases[] = {
      {"open.stl", &open, "the mesh is not closed: the edge from ("},
      {"flipped.stl", &flipped,
       "the mesh is not consistently oriented: triangles "},
      {"doubled.stl", &doubled, "the mesh is not closed: the edge from ("},
      {"twice.stl", &twice,
       "the mesh is written twice: every triangle appears twice (triangle "
       "72001 repeats triangle 1)."},
      {"shell_twice.stl", &shell_twice,
       "a shell of the mesh is written twice: triangle 72013 and every other "
       "triangle of its shell repeat earlier triangles (triangle 72013 "
       "repeats triangle 72001)."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, *c.list);
    // One triangle at a time, in memory, in the file's own units.
    std::string plain = "no error";
    try {
      MeshMeasure measure(path, LengthUnitScale(LengthUnit::kMillimetre),
                          StoredPrecision::kSingle);
      ReadStlTriangles(path, 1,
                       [&](const Triangle& t, int64_t) { measure.Add(t); });
      measure.Finish();
    } catch (const Error& e) {
      plain = e.what();
    }
    EXPECT_EQ(0u, plain.find(path + ": " + c.starts)) << plain;
    for (int threads : {1, 7}) {
      EXPECT_EQ(plain, ErrorOf(path, Sliced(threads))) << threads << " threads";
    }
    EXPECT_EQ(plain, ErrorOf(path, Cramped(7))) << "many passes";
  }
}

// Edges shared by more than two triangles in a large file are counted
// exactly, whatever the threads and however many passes the check takes.
TEST_F(SlicedStl, SharedEdgesOfALargeMeshAreCounted) {
  TriangleList list = BigTorus();
  // Two cubes touching along an edge, one before the torus's middle and one
  // at its end, and a third on the second's face.
  const TriangleList a = Cube(40, 0, 0), b = Cube(41, 1, 0), c = Cube(42, 1, 0);
  list.insert(list.begin() + 30000, a.begin(), a.end());
  list.insert(list.end(), b.begin(), b.end());
  list.insert(list.end(), c.begin(), c.end());
  const std::string path = Write("touching.stl", list);
  const std::vector<std::string> notes = {
      path +
      ": the mesh is closed but not manifold: 6 edges are shared by more "
      "than two triangles."};
  const MeshProperties one =
      MeasureStl(path, LengthUnit::kMillimetre, Sliced(1));
  EXPECT_EQ(notes, one.notes);
  for (const MeshOptions& options : {Sliced(7), Cramped(1), Cramped(7)}) {
    const MeshProperties got =
        MeasureStl(path, LengthUnit::kMillimetre, options);
    EXPECT_EQ(notes, got.notes);
    EXPECT_EQ(one.volume, got.volume);
    EXPECT_EQ(one.centroid.X, got.centroid.X);
  }
}

// Shells that share faces in a large file are split and counted the same
// whatever the threads and passes: the torus, a cube inside it before its
// middle, and at the end a box twice the cube's length that shares the
// cube's face at x = 40 (triangles 30011 and 30012).
TEST_F(SlicedStl, ShellsSharingFacesInALargeMeshAreCounted) {
  TriangleList list = BigTorus();
  const TriangleList cube = Cube(40, 0, 0), box = Cube(40, 0, 0, 2);
  list.insert(list.begin() + 30000, cube.begin(), cube.end());
  list.insert(list.end(), box.begin(), box.end());
  const std::string path = Write("hulls.stl", list);
  const std::vector<std::string> notes = {
      path +
          ": the mesh is made of 3 shells that share faces (triangle 72023 "
          "repeats triangle 30011, 2 repeats in all); a region inside two "
          "shells counts once for each.",
      path +
          ": the mesh is closed but not manifold: 5 edges are shared by more "
          "than two triangles."};
  for (const MeshOptions& options :
       {Sliced(1), Sliced(7), Cramped(1), Cramped(7)}) {
    const MeshProperties got =
        MeasureStl(path, LengthUnit::kMillimetre, options);
    EXPECT_EQ(notes, got.notes);
    EXPECT_EQ(3, got.shells);
    EXPECT_NEAR(2 * kPi * kPi * 3e-9 + 3e-9, got.volume, 1e-3 * got.volume);
  }
}

TEST_F(SlicedStl, FirstNonFiniteTriangleInFileOrderIsNamed) {
  TriangleList list = BigTorus();
  list[70000].B.Y = std::nan("");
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
    other_thread |= std::this_thread::get_id() != caller;
    seen.push_back(fraction);
  };
  MeasureStl(path, LengthUnit::kMetre, options);
  EXPECT_FALSE(other_thread);
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
  EXPECT_LE(seen.back(), 1.0);
  EXPECT_GT(seen.back(), 0.0);
}

// --- ASCII in slices ---

// The list as ASCII STL, split into `solids` solids, with the keywords in
// mixed case and mixed indentation here and there, so that slices begin at
// lines of several shapes.
std::string Ascii(const TriangleList& list, int solids) {
  auto number = [](double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  };
  std::string out = "solid torus exported by hand\n";
  const size_t per_solid = (list.size() + solids - 1) / solids;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0 && i % per_solid == 0) out += "endsolid torus\nSOLID torus\n";
    const Triangle& t = list[i];
    out += i % 5 == 0 ? "\t FACET Normal 0 0 1\n" : "  facet normal 0 0 1\n";
    out += i % 3 == 0 ? "    Outer Loop\n" : "    outer loop\n";
    for (const Vector3* v : {&t.A, &t.B, &t.C}) {
      out += "      vertex " + number(v->X) + " " + number(v->Y) + " " +
             number(v->Z) + "\n";
    }
    out += "    endloop\n  endfacet\n";
  }
  return out + "endsolid torus\n";
}

// 10,000 triangles, about 2.4 MB: several slices of ASCII text.
const TriangleList& AsciiTorus() {
  static const TriangleList torus = Torus({-7.75, 3.5, 12.0}, 100, 50);
  return torus;
}

// The text without the triangle whose "facet" stands at `at`.
std::string WithoutTriangleAt(const std::string& text, size_t at) {
  const std::string end = "endfacet\n";
  return text.substr(0, at) + text.substr(text.find(end, at) + end.size());
}

class SlicedAsciiStl : public SlicedStl {
 protected:
  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // What the reader in file order, one triangle at a time, makes of the
  // file: its figures, or its error.
  static std::string PlainError(const std::string& path) {
    try {
      MeshMeasure plain(path, LengthUnitScale(LengthUnit::kMillimetre));
      ReadStlTriangles(path, 1,
                       [&](const Triangle& t, int64_t) { plain.Add(t); });
      plain.Finish();
    } catch (const Error& e) {
      return e.what();
    }
    return "no error";
  }

  // How a file that begins with "solid" but is not ASCII STL is refused:
  // its first 84 bytes are read as a binary header first.
  static std::string NotStl(const std::string& path, const std::string& text,
                            const std::string& ascii_reason) {
    uint32_t declared = 0;
    for (int i = 0; i < 4; ++i) {
      declared |= uint32_t{static_cast<unsigned char>(text[80 + i])} << (8 * i);
    }
    return path + ": the file is neither binary STL (its header declares " +
           std::to_string(declared) + " triangles, which take " +
           std::to_string(84 + 50 * uint64_t{declared}) +
           " bytes, but the file has " + std::to_string(text.size()) +
           ") nor ASCII STL (" + ascii_reason + ").";
  }
};

TEST_F(SlicedAsciiStl, EveryThreadCountGivesTheSameBitsAsOneThread) {
  for (int solids : {1, 3}) {
    SCOPED_TRACE(std::to_string(solids) + " solids");
    const std::string text = Ascii(AsciiTorus(), solids);
    ASSERT_GT(text.size(), 2'000'000u);
    const std::string path = WriteText("torus.stl", text);

    MeshMeasure plain(path);
    ReadStlTriangles(path, LengthUnitScale(LengthUnit::kMillimetre),
                     [&](const Triangle& t, int64_t) { plain.Add(t); });
    const MeshProperties expected = plain.Finish();
    auto near = [](double want, double got) {
      return std::fabs(got - want) <= 1e-15 * std::fabs(want);
    };

    const MeshProperties one =
        MeasureStl(path, LengthUnit::kMillimetre, Sliced(1));
    EXPECT_EQ(10000, one.triangles);
    EXPECT_TRUE(near(expected.volume, one.volume)) << one.volume;
    EXPECT_TRUE(near(expected.area, one.area)) << one.area;
    EXPECT_TRUE(near(expected.centroid.X, one.centroid.X));
    EXPECT_TRUE(near(expected.centroid.Y, one.centroid.Y));
    EXPECT_TRUE(near(expected.centroid.Z, one.centroid.Z));
    for (int threads : {2, 7, 0}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const MeshProperties got =
          MeasureStl(path, LengthUnit::kMillimetre, Sliced(threads));
      EXPECT_EQ(one.triangles, got.triangles);
      EXPECT_EQ(one.volume, got.volume);
      EXPECT_EQ(one.area, got.area);
      EXPECT_EQ(one.centroid.X, got.centroid.X);
      EXPECT_EQ(one.centroid.Y, got.centroid.Y);
      EXPECT_EQ(one.centroid.Z, got.centroid.Z);
    }
    EXPECT_NEAR(-0.00775, one.centroid.X, 1e-12);
    EXPECT_NEAR(0.0035, one.centroid.Y, 1e-12);
    EXPECT_NEAR(0.012, one.centroid.Z, 1e-12);
  }
}

TEST_F(SlicedAsciiStl, ALateFaultGivesTheMessageOfTheReaderInOrder) {
  const std::string good = Ascii(AsciiTorus(), 1);
  // The damage is done near the end, several slices in; `at` is where the
  // damaged triangle's text begins.
  const size_t at = good.find("facet normal", good.size() - 20000);
  const size_t triangle_line =
      std::count(good.begin(), good.begin() + at, '\n') + 1;
  const int64_t triangle =
      std::count(good.begin(), good.begin() + at, 'v') / 3 + 1;
  // Each triangle holds three "vertex" words and no other 'v'.
  const std::string number = std::to_string(triangle);
  const std::string vertex_line = std::to_string(triangle_line + 2);

  auto replace_word = [&](const std::string& word, const std::string& with) {
    std::string text = good;
    const size_t where = text.find(word, at);
    text.replace(where, word.size(), with);
    return text;
  };
  const size_t x = good.find("vertex ", at) + 7;
  const std::string first_x = good.substr(x, good.find(' ', x) - x);

  struct Case {
    std::string name;
    std::string text;
    std::string message;  // after "path: "; empty for NotStl(reason)
    std::string ascii_reason;
  };
  const std::vector<Case> cases = {
      {"bad_number.stl", replace_word(first_x, "1.2.3"), "",
       "line " + vertex_line + ": expected a number in triangle " + number +
           ", found '1.2.3'"},
      {"not_finite.stl", replace_word(first_x, "nan"),
       "triangle " + number + " has a coordinate that is not a finite number.",
       ""},
      {"cut_short.stl", good.substr(0, good.find("endloop", at)), "",
       "line " + std::to_string(triangle_line + 5) +
           ": the file ends in "
           "triangle " +
           number + "; expected 'endloop'"},
      {"second_solid_unnamed.stl",
       good.substr(0, at) + "endsolid torus\n" + good.substr(at), "",
       "line " + std::to_string(triangle_line + 1) +
           ": expected 'solid' or "
           "the end of the file after 'endsolid', found 'facet'"},
      {"open.stl", WithoutTriangleAt(good, at), "the mesh is not closed: ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteText(c.name, c.text);
    const std::string plain = PlainError(path);
    // A message that ends in a blank is the start of the message.
    const std::string expected =
        c.message.empty()         ? NotStl(path, c.text, c.ascii_reason)
        : c.message.back() == ' ' ? plain
                                  : path + ": " + c.message;
    EXPECT_EQ(
        0u, expected.find(path + ": " + c.message.substr(0, c.message.size())))
        << expected;
    EXPECT_EQ(expected, plain);
    for (int threads : {1, 2, 7}) {
      EXPECT_EQ(expected, ErrorOf(path, threads)) << threads << " threads";
    }
  }
}

TEST_F(SlicedAsciiStl, AnOpenEdgeIsNamedInOnePassOrInMany) {
  // Several slices of text: the open edge is named as the reader in order
  // names it, however little memory the check may hold.
  const std::string good = Ascii(AsciiTorus(), 2);
  const std::string path = WriteText(
      "open.stl",
      WithoutTriangleAt(good, good.find("facet normal", good.size() / 2)));
  const std::string plain = PlainError(path);
  EXPECT_EQ(0u, plain.find(path + ": the mesh is not closed: the edge from "))
      << plain;
  for (const MeshOptions& options : {Sliced(4), Cramped(4), Cramped(1)}) {
    EXPECT_EQ(plain, ErrorOf(path, options));
  }
}

TEST_F(SlicedAsciiStl, ProgressOnlyRisesWhenTheReaderInOrderTakesOver) {
  // A fault in the last slice: the sliced measure has reported most of the
  // file when the reader in order starts again from the beginning.
  std::string text = Ascii(AsciiTorus(), 1);
  text.replace(text.rfind("endloop"), 7, "endlop");
  const std::string path = WriteText("bad.stl", text);
  MeshOptions options = Sliced(3);
  std::vector<double> seen;
  options.progress = [&](double fraction) { seen.push_back(fraction); };
  EXPECT_THROW(MeasureStl(path, LengthUnit::kMetre, options), Error);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
}

// Asked for, the second moments come from the measuring pass itself on
// every path (binary slices, ASCII slices, ASCII in order), as the plain
// sum gives them, the same bits on any number of threads, and leave the
// other figures as they are.
TEST_F(SlicedAsciiStl, SecondMomentsComeFromTheMeasuringPassOnEveryPath) {
  std::string one_line = Ascii(AsciiTorus(), 1);
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  struct Case {
    const char* name;
    std::string path;
  };
  const Case kCases[] = {
      {"binary", Write("binary.stl", BigTorus())},
      {"ascii", WriteText("ascii.stl", Ascii(AsciiTorus(), 1))},
      {"ascii on one line", WriteText("line.stl", one_line)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MeshMeasure plain(c.path, LengthUnitScale(LengthUnit::kMillimetre),
                      StoredPrecision::kDouble, true);
    ReadStlTriangles(c.path, 1,
                     [&](const Triangle& t, int64_t) { plain.Add(t); });
    const MeshSecondMoments expected = *plain.Finish().second_moments;

    MeshOptions options = Sliced(1);
    options.second_moments = true;
    const MeshProperties one =
        MeasureStl(c.path, LengthUnit::kMillimetre, options);
    ASSERT_TRUE(one.second_moments);
    const MeshSecondMoments& m = *one.second_moments;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(expected.volume_inertia[i][j], m.volume_inertia[i][j],
                    1e-12 * expected.volume_inertia[2][2]);
        EXPECT_NEAR(expected.area_inertia[i][j], m.area_inertia[i][j],
                    1e-12 * expected.area_inertia[2][2]);
      }
    }
    EXPECT_NEAR(expected.area_centroid.Z, m.area_centroid.Z, 1e-12);

    options.threads = 7;
    const MeshProperties many =
        MeasureStl(c.path, LengthUnit::kMillimetre, options);
    EXPECT_EQ(m.volume_inertia, many.second_moments->volume_inertia);
    EXPECT_EQ(m.area_inertia, many.second_moments->area_inertia);

    const MeshProperties without =
        MeasureStl(c.path, LengthUnit::kMillimetre, Sliced(1));
    EXPECT_FALSE(without.second_moments);
    EXPECT_EQ(without.volume, one.volume);
    EXPECT_EQ(without.area, one.area);
    EXPECT_EQ(without.centroid.Z, one.centroid.Z);
  }
}

}  // namespace
}  // namespace tarvenholm
