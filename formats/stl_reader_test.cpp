#include "formats/stl_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/testing/stl_bytes.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and the helpers to fill it. Write must come before the reader is
// called on a path; Binary and Ascii only build bytes and touch no file.
class StlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name separates tests of one run, and the clock reading separates runs, so TearDown
    // can delete the whole folder without removing another test's files.
    dir_ =
        fs::temp_directory_path() /
        ("tarvenholm_stl_" +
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

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }

  // `declared` replaces the count in the header, to make a header that disagrees with the file's
  // size. At the default of -1 the expectations rely on the real count: a cube declares 12. The
  // type is 64 bits wide so that 0xffffffff stays 4294967295 and is not taken for -1.
  static std::string Binary(const TriangleList& list,
                            const std::string& header = "binary",
                            int64_t declared = -1) {
    return BinaryStl(list, header, declared);
  }

  static std::string Ascii(const TriangleList& list) {
    std::string out = "solid cube\n";
    char line[200];
    for (const Triangle& t : list) {
      out += "  facet normal 0 0 0\n    outer loop\n";
      for (const Vector3* v : {&t.A, &t.B, &t.C}) {
        // 17 significant digits give back the same double when parsed. A number takes at most 24
        // characters this way, so a line needs at most 88 and fits the buffer.
        std::snprintf(line, sizeof line, "      vertex %.17g %.17g %.17g\n",
                      v->X, v->Y, v->Z);
        out += line;
      }
      out += "    endloop\n  endfacet\n";
    }
    return out + "endsolid cube\n";
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the path is returned. Binary mode keeps line ends as given, and opening truncates, so a test
    // may reuse a name in a loop.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  // Returns the message of the Error that MeasureStl throws, or "no error" when the mesh is
  // accepted. A failure of another kind than kBadInput fails the test here but still returns its
  // text; an exception of another type passes through.
  static std::string ErrorOf(const std::string& path,
                             const MeshOptions& options = {}) {
    try {
      MeasureStl(path, LengthUnit::kMetre, options);
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      return e.what();
    }
    return "no error";
  }

  fs::path dir_;
};

TEST_F(StlFiles, CubeAndTetrahedronMatchTheirClosedForms) {
  // These offsets are exact in a float, so binary STL loses nothing and the tolerances can stay
  // near double rounding. The centre is each offset plus one half: (2.5, -2.5, 1).
  StlMesh cube =
      ReadStl(Write("cube.stl", Binary(Cube(2, -3, 0.5))), LengthUnit::kMetre);
  EXPECT_NEAR(1.0, cube.properties.volume, 1e-15);
  EXPECT_NEAR(2.5, cube.properties.centroid.X, 1e-15);
  EXPECT_NEAR(-2.5, cube.properties.centroid.Y, 1e-15);
  EXPECT_NEAR(1.0, cube.properties.centroid.Z, 1e-15);
  EXPECT_NEAR(6.0, cube.properties.area, 1e-15);
  EXPECT_EQ(12u, cube.triangles.size());

  // Corner (1, 1, 1) with unit edges along the axes: volume 1/6, centroid a
  // quarter of the way from the corner along each edge.
  const Vector3 o{1, 1, 1}, x{2, 1, 1}, y{1, 2, 1}, z{1, 1, 2};
  // The three faces at the corner o are wound to face away from the solid, and the slanted face x,
  // y, z closes it.
  TriangleList tetra = {{o, y, x}, {o, x, z}, {o, z, y}, {x, y, z}};
  MeshProperties t =
      MeasureStl(Write("tetra.stl", Binary(tetra)), LengthUnit::kMetre);
  EXPECT_NEAR(1.0 / 6, t.volume, 1e-15);
  EXPECT_NEAR(1.25, t.centroid.X, 1e-15);
  EXPECT_NEAR(1.25, t.centroid.Z, 1e-15);
}

// ReadStl keeps the very triangles ReadStlTriangles gives, from the
// measure's read of a binary file (on several threads, over several
// slices) or a second read of ASCII text; the box of the vertices comes
// with a binary file's measure when asked, and only then.
TEST_F(StlFiles, KeptTrianglesAndTheirBoxAreTheReadersOwn) {
  TriangleList big;
  for (int i = 0; i < 40000; ++i) {
    for (const Triangle& t : Cube(0.1 * i, -0.25 * (i % 7), 1e-3 * i))
      big.push_back(t);
  }
  struct Case {
    const char* name;
    std::string text;
    LengthUnit unit;
    bool boxed;
  };
  const Case cases[] = {
      {"binary, many slices", Binary(big), LengthUnit::kMillimetre, true},
      {"ASCII", Ascii(Cube(2, -3, 0.5)), LengthUnit::kInch, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("mesh.stl", c.text);
    TriangleList want;
    ReadStlTriangles(path, LengthUnitScale(c.unit),
                     [&](const Triangle& t, int64_t) { want.push_back(t); });
    for (const bool extremes : {false, true}) {
      MeshOptions options;
      options.threads = 3;
      options.extremes = extremes;
      const StlMesh mesh = ReadStl(path, c.unit, options);
      ASSERT_EQ(want.size(), mesh.triangles.size());
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(0,
                  std::memcmp(&want[i], &mesh.triangles[i], sizeof(Triangle)))
            << i;
      }
      if (!(extremes && c.boxed)) {
        EXPECT_TRUE(mesh.properties.extremes.empty());
        continue;
      }
      Vector3 lo = want[0].A, hi = lo;
      for (const Triangle& t : want) {
        for (const Vector3& p : {t.A, t.B, t.C}) {
          lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
          hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
        }
      }
      ASSERT_EQ(2u, mesh.properties.extremes.size());
      EXPECT_EQ(lo.X, mesh.properties.extremes[0].X);
      EXPECT_EQ(lo.Y, mesh.properties.extremes[0].Y);
      EXPECT_EQ(lo.Z, mesh.properties.extremes[0].Z);
      EXPECT_EQ(hi.X, mesh.properties.extremes[1].X);
      EXPECT_EQ(hi.Y, mesh.properties.extremes[1].Y);
      EXPECT_EQ(hi.Z, mesh.properties.extremes[1].Z);
    }
  }
}

TEST_F(StlFiles, UnitsScaleTheVertices) {
  const std::string path = Write("cube.stl", Binary(Cube(0, 0, 0)));
  struct Case {
    LengthUnit unit;
    double length;
  };
  // The volume must scale with the cube of the unit and the centroid with the unit itself: in
  // millimetres the unit cube has volume 1e-9 and its centre at 0.0005. The volume tolerance is
  // scaled too, since a fixed 1e-15 would be loose for so small a value.
  for (const Case& c :
       {Case{LengthUnit::kMetre, 1}, Case{LengthUnit::kMillimetre, 0.001},
        Case{LengthUnit::kInch, 0.0254}}) {
    MeshProperties p = MeasureStl(path, c.unit);
    EXPECT_NEAR(c.length * c.length * c.length, p.volume,
                1e-15 * c.length * c.length * c.length);
    EXPECT_NEAR(c.length / 2, p.centroid.X, 1e-16);
  }
}

// A latitude-longitude sphere is a stack of frusta of regular polygons, so
// its exact polyhedral volume follows from the frustum formula, independent
// of the divergence-theorem sum under test.
TEST_F(StlFiles, FineSphereMatchesItsPolyhedralVolume) {
  const int kRings = 120, kSectors = 240;
  const double r = 0.75;
  const Vector3 c{3, -2, 1};
  const double pi = std::acos(-1.0);
  auto at = [&](int i, int j) {
    // Rings run from the pole at +z (i = 0) to the one at -z. The modulo makes column 240 the same
    // points as column 0, so the seam closes without relying on sin(2 pi) coming out as zero.
    const double theta = pi * i / kRings,
                 phi = 2 * pi * (j % kSectors) / kSectors;
    return Vector3{c.X + r * std::sin(theta) * std::cos(phi),
                   c.Y + r * std::sin(theta) * std::sin(phi),
                   c.Z + r * std::cos(theta)};
  };
  TriangleList list;
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSectors; ++j) {
      const Vector3 a = at(i, j), b = at(i + 1, j), d = at(i + 1, j + 1),
                    e = at(i, j + 1);
      // At a pole a quad shrinks to one triangle, and all sectors use the single point at(0, 0) or
      // at(kRings, 0). Two triangles there would include one without area. In all there are 2 *
      // 240 * 119 = 57120 triangles.
      if (i == 0) {
        list.push_back({at(0, 0), b, d});
      } else if (i == kRings - 1) {
        list.push_back({a, at(kRings, 0), e});
      } else {
        // The edges a-e and b-d are parallel, so the four points lie in one plane and the choice
        // of diagonal does not change the volume. Going down from a to b and then along to d winds
        // the triangle outward.
        list.push_back({a, b, d});
        list.push_back({a, d, e});
      }
    }
  }
  double exact = 0;
  // Area of the regular 240-sided polygon on ring i: 240 triangles from the axis, each with two
  // sides of length `ring` and the angle 2 pi / 240 between them.
  auto polygon = [&](int i) {
    const double ring = r * std::sin(pi * i / kRings);
    return 0.5 * kSectors * ring * ring * std::sin(2 * pi / kSectors);
  };
  for (int i = 0; i < kRings; ++i) {
    const double h =
        r * (std::cos(pi * i / kRings) - std::cos(pi * (i + 1) / kRings));
    const double a1 = polygon(i), a2 = polygon(i + 1);
    // Frustum of height h between similar polygons a1 and a2. In the top layer a1 is 0 and this
    // becomes the cone formula h * a2 / 3.
    exact += h / 3 * (a1 + a2 + std::sqrt(a1 * a2));
  }
  // ASCII keeps the doubles exact; binary would round them to floats.
  MeshProperties p =
      MeasureStl(Write("sphere.stl", Ascii(list)), LengthUnit::kMetre);
  EXPECT_NEAR(exact, p.volume, 1e-12 * exact);
  // The vertices lie on the sphere and the flat faces cut inside it, so the volume must stay below
  // the true sphere's.
  EXPECT_LT(p.volume, 4.0 / 3 * pi * r * r * r);
  EXPECT_NEAR(c.X, p.centroid.X, 1e-12);
  EXPECT_NEAR(c.Y, p.centroid.Y, 1e-12);
  EXPECT_NEAR(c.Z, p.centroid.Z, 1e-12);
}

TEST_F(StlFiles, FormatIsDecidedBySizeThenByTheWordSolid) {
  // Binary files often begin with "solid"; the size decides.
  MeshProperties binary = MeasureStl(
      Write("b.stl", Binary(Cube(0, 0, 0), "solid exported by a CAD tool")),
      LengthUnit::kMetre);
  EXPECT_NEAR(1.0, binary.volume, 1e-15);
  MeshProperties ascii =
      MeasureStl(Write("a.stl", Ascii(Cube(0, 0, 0))), LengthUnit::kMetre);
  EXPECT_NEAR(1.0, ascii.volume, 1e-15);
  EXPECT_EQ(12, ascii.triangles);
  // Keywords in capitals, several solids, no name after endsolid.
  std::string two = Ascii(Cube(0, 0, 0));
  // Only the first solid is put in capitals; the second is appended in lower case, so one file
  // holds both spellings.
  for (char& ch : two) ch = static_cast<char>(std::toupper(ch));
  // The second cube starts at x = 5 and shares no point with the first, so the volumes simply add
  // up to 2.
  two += Ascii(Cube(5, 0, 0));
  EXPECT_NEAR(2.0, MeasureStl(Write("two.stl", two), LengthUnit::kMetre).volume,
              1e-15);
}

TEST_F(StlFiles, BadMeshesAreRejectedWithTheirReason) {
  TriangleList open = Cube(0, 0, 0);
  open.pop_back();
  TriangleList flipped = Cube(0, 0, 0);
  std::swap(flipped[3].B, flipped[3].C);
  TriangleList inside_out = Cube(0, 0, 0);
  for (Triangle& t : inside_out) std::swap(t.B, t.C);
  TriangleList not_finite = Cube(0, 0, 0);
  not_finite[4].B.Y = std::numeric_limits<double>::infinity();
  TriangleList flat = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
  // A fin on one edge of a closed cube: the edge is run three times, twice
  // one way, so it borders other triangles but does not close.
  TriangleList fin = Cube(0, 0, 0);
  fin.push_back({fin[0].A, fin[0].B, {-1, -1, -1}});
  const std::string cube = Binary(Cube(0, 0, 0));
  // A damaged file's bytes are quoted escaped, never raw.
  static const char kNulInWord[] = "solid x\nfacet\0normal 0 0 0\n";

  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after "<path>: "
  };
  const Case kCases[] = {
      {"open.stl", Binary(open),
       "the mesh is not closed: the edge from (0, 0, 0) to (0, 1, 0) of "
       "triangle 1 borders no other triangle (3 edges are open)."},
      {"fin.stl", Binary(fin),
       "the mesh is not closed: the edge from (0, 0, 0) to (0, 1, 0) is run "
       "that way twice (triangles 1 and 13) and back once (triangle 12), "
       "where a closed surface runs each edge as often one way as the other "
       "(3 edges are open)."},
      {"flipped.stl", Binary(flipped),
       "the mesh is not consistently oriented: triangles 3 and 4 both run "
       "the edge from (1, 1, 1) to (0, 0, 1) in the same direction (3 edges "
       "are run more often one way than the other)."},
      {"inside_out.stl", Binary(inside_out),
       "the mesh is inside out: its triangles are wound inward, so its "
       "volume is negative."},
      {"inf.stl", Binary(not_finite),
       "triangle 5 has a coordinate that is not a finite number."},
      {"flat.stl", Binary(flat), "the mesh encloses no volume."},
      {"empty.stl", Binary({}), "the mesh has no triangles."},
      {"truncated.stl", cube.substr(0, cube.size() - 7),
       "the file is neither binary STL (its header declares 12 triangles, "
       "which take 684 bytes, but the file has 677) nor ASCII STL (it does "
       "not begin with \"solid\")."},
      {"huge.stl", Binary(Cube(0, 0, 0), "binary", 0xffffffffu),
       "the file is neither binary STL (its header declares 4294967295 "
       "triangles, which take 214748364834 bytes, but the file has 684) nor "
       "ASCII STL (it does not begin with \"solid\")."},
      {"truncated_solid.stl",
       Binary(Cube(0, 0, 0), "solid part").substr(0, 300),
       "the file is neither binary STL (its header declares 12 triangles, "
       "which take 684 bytes, but the file has 300) nor ASCII STL (line 1: "
       "the file ends after triangle 0; expected 'facet' or 'endsolid')."},
      {"short.stl", "hello",
       "the file is neither binary STL (it is shorter "
       "than the 84 bytes of a binary header) nor ASCII STL (it does not "
       "begin with \"solid\")."},
      {"cut.stl", Ascii(Cube(0, 0, 0)).substr(0, 400),
       "the file is neither binary STL (its header declares 807416096 "
       "triangles, which take 40370804884 bytes, but the file has 400) nor "
       "ASCII STL (line 25: the file ends in triangle 4; expected 'vertex')."},
      {"word.stl", "solid x\nfacet normal 0 0 0\nouter loop\nvertex 1 2 zz\n",
       "the file is neither binary STL (it is shorter than the 84 bytes of a "
       "binary header) nor ASCII STL (line 4: expected a number in triangle "
       "1, found 'zz')."},
      {"zero_byte.stl", std::string(kNulInWord, sizeof kNulInWord - 1),
       "the file is neither binary STL (it is shorter than the 84 bytes of a "
       "binary header) nor ASCII STL (line 2: expected 'facet' or 'endsolid' "
       "after triangle 0, found 'facet\\x00normal')."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(path + ": " + c.message, ErrorOf(path));
  }
  EXPECT_EQ(Path("none.stl") + ": the mesh file does not exist.",
            ErrorOf(Path("none.stl")));
  EXPECT_EQ(Path("") + ": the mesh is not a regular file.", ErrorOf(Path("")));
}

// Meshes that are closed under the rule that every edge is run as often one
// way as the other, though not every edge joins exactly two triangles.
TEST_F(StlFiles, ClosedMeshesThatAreNotManifoldAreMeasuredWithANote) {
  auto join = [](TriangleList a, const TriangleList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TriangleList cube = Cube(0, 0, 0);
  // A triangle whose corners are one point, and one with two corners the
  // same: no area, and the second runs the edge (0,0,0)-(1,0,0) both ways.
  const Triangle at_origin{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  const TriangleList point = join(cube, {at_origin});
  const TriangleList points = join(cube, {at_origin, at_origin});
  const TriangleList sliver = join(cube, {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}});
  const std::string shared_face =
      "the mesh is closed but not manifold: 5 edges are shared by more than "
      "two triangles.";
  struct Case {
    const char* name;
    TriangleList list;
    double volume;
    int64_t shells;                  // 0 where they are not counted
    std::vector<std::string> notes;  // after "<path>: "
  };
  const Case kCases[] = {
      // Two cubes touching along the edge x = y = 1.
      {"edge.stl",
       join(cube, Cube(1, 1, 0)),
       2,
       2,
       {"the mesh is closed but not manifold: 1 edge is shared by more than "
        "two triangles."}},
      // Touching face to face: each triangle of the common face beside its
      // reversed twin, which is no repeat.
      {"face.stl", join(cube, Cube(1, 0, 0)), 2, 2, {shared_face}},
      // The cube inside a box twice its length, both with the face at x = 0
      // (triangles 11 and 12 of each): a union of two convex hulls that
      // share a face, the cube counted twice.
      {"hulls.stl",
       join(cube, Cube(0, 0, 0, 2)),
       3,
       2,
       {"the mesh is made of 2 shells that share faces (triangle 23 repeats "
        "triangle 11, 2 repeats in all); a region inside two shells counts "
        "once for each.",
        shared_face}},
      {"point.stl",
       point,
       1,
       0,
       {"1 triangle of the mesh has no area; they add nothing to the "
        "figures."}},
      // Repeated, but no part of a shell.
      {"points.stl",
       points,
       1,
       1,
       {"2 triangles of the mesh have no area; they add nothing to the "
        "figures."}},
      {"sliver.stl",
       sliver,
       1,
       1,
       {"the mesh is closed but not manifold: 1 edge is shared by more than "
        "two triangles.",
        "1 triangle of the mesh has no area; they add nothing to the "
        "figures."}},
      {"plain.stl", cube, 1, 0, {}},
  };
  for (const Case& c : kCases) {
    for (bool ascii : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ascii ? " ascii" : " binary"));
      const std::string path =
          Write(c.name, ascii ? Ascii(c.list) : Binary(c.list));
      const MeshProperties p = MeasureStl(path, LengthUnit::kMetre);
      EXPECT_NEAR(c.volume, p.volume, 1e-15);
      EXPECT_EQ(c.shells, p.shells);
      std::vector<std::string> notes;
      for (const std::string& note : c.notes)
        notes.push_back(path + ": " + note);
      EXPECT_EQ(notes, p.notes);
      EXPECT_EQ(notes, ReadStl(path, LengthUnit::kMetre).properties.notes);
    }
  }
}

// Repeated triangles are refused only where they make a closed surface of
// their own, a shell written twice, or leave edges run more often one way.
TEST_F(StlFiles, ShellsWrittenTwiceAreRefused) {
  auto join = [](TriangleList a, const TriangleList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TriangleList cube = Cube(0, 0, 0);
  const TriangleList twice = join(cube, cube);
  // A repeat given from another corner is the same triangle.
  TriangleList rotated = twice;
  rotated[20] = {cube[8].B, cube[8].C, cube[8].A};
  // Another cube beside the first, then written again.
  const TriangleList apart = join(twice, Cube(5, 0, 0));
  const TriangleList apart_twice =
      join(join(cube, Cube(5, 0, 0)), Cube(5, 0, 0));
  // Two hulls that share a face, then the first written again: its shared
  // face appears three times.
  const TriangleList hulls_twice = join(join(cube, Cube(0, 0, 0, 2)), cube);
  // A triangle written three times runs its edges three times one way.
  TriangleList one_more = cube;
  one_more.push_back({cube[4].C, cube[4].A, cube[4].B});
  one_more.push_back(cube[4]);
  struct Case {
    const char* name;
    const TriangleList* list;
    const char* message;
  };
  const Case kCases[] = {
      {"twice.stl", &twice,
       "the mesh is written twice: every triangle appears twice (triangle 13 "
       "repeats triangle 1)."},
      {"rotated.stl", &rotated,
       "the mesh is written twice: every triangle appears twice (triangle 13 "
       "repeats triangle 1)."},
      {"apart.stl", &apart,
       "a shell of the mesh is written twice: triangle 13 and every other "
       "triangle of its shell repeat earlier triangles (triangle 13 repeats "
       "triangle 1)."},
      {"apart_twice.stl", &apart_twice,
       "a shell of the mesh is written twice: triangle 25 and every other "
       "triangle of its shell repeat earlier triangles (triangle 25 repeats "
       "triangle 13)."},
      {"hulls_twice.stl", &hulls_twice,
       "a shell of the mesh is written twice: triangle 25 and every other "
       "triangle of its shell repeat earlier triangles (triangle 25 repeats "
       "triangle 1)."},
      {"one_more.stl", &one_more,
       "the mesh is not consistently oriented: triangles 5 and 13 both run "
       "the edge from (0, 0, 0) to (1, 0, 0) in the same direction (3 edges "
       "are run more often one way than the other)."},
  };
  for (const Case& c : kCases) {
    for (bool ascii : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ascii ? " ascii" : " binary"));
      const std::string path =
          Write(c.name, ascii ? Ascii(*c.list) : Binary(*c.list));
      EXPECT_EQ(path + ": " + c.message, ErrorOf(path));
      MeshOptions cramped;
      cramped.check_memory = 64;
      EXPECT_EQ(path + ": " + c.message, ErrorOf(path, cramped));
    }
  }
}

// Points in messages stand as the file has them: in its own units, with
// the shortest digits that give back the stored number (a float in binary
// files, the parsed double in ASCII ones).
TEST_F(StlFiles, PointsInMessagesAreInTheFilesOwnUnitsAndDigits) {
  // 0.45 has no exact float: the stored value is about 0.44999999, and the shortest digits that
  // give it back are still 0.45. The point must also not appear scaled, as 0.00045 for
  // millimetres.
  TriangleList open = Cube(0.45, 1, -2);
  open.pop_back();
  for (LengthUnit unit : {LengthUnit::kMillimetre, LengthUnit::kInch}) {
    for (bool ascii : {false, true}) {
      SCOPED_TRACE(ascii ? "ascii" : "binary");
      const std::string path =
          Write("open.stl", ascii ? Ascii(open) : Binary(open));
      try {
        MeasureStl(path, unit);
        // Reached only when the open mesh is accepted; without it such a run would pass unnoticed.
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(path +
                      ": the mesh is not closed: the edge from (0.45, 1, -2) "
                      "to (0.45, 2, -2) of triangle 1 borders no other "
                      "triangle (3 edges are open).",
                  e.what());
      }
    }
  }
}

// ASCII STL is words between white space: carriage returns alone, or both,
// end lines too, and a file may stand on one line.
TEST_F(StlFiles, AsciiLineEndsAndOneLineFilesAreRead) {
  const std::string text = Ascii(Cube(0, 0, 0));
  auto with_breaks = [&](const std::string& line_end) {
    std::string out;
    for (char ch : text) {
      if (ch == '\n') {
        out += line_end;
      } else {
        out += ch;
      }
    }
    return out;
  };
  // With a space or a tab nothing ends the line after the solid's name, so the reader has to find
  // the first facet without a line break.
  for (const char* line_end : {"\r", "\r\n", " ", "\t"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
    const std::string path = Write("cube.stl", with_breaks(line_end));
    const MeshProperties p = MeasureStl(path, LengthUnit::kMetre);
    EXPECT_NEAR(1.0, p.volume, 1e-15);
    EXPECT_EQ(12, p.triangles);
  }
  // A name that holds the word "facet" is still a name.
  std::string named = text;
  named.replace(0, named.find('\n'), "solid facet of a cube");
  EXPECT_NEAR(1.0,
              MeasureStl(Write("named.stl", named), LengthUnit::kMetre).volume,
              1e-15);
  // Line numbers count carriage returns as line ends, once for a pair.
  for (const char* line_end : {"\r", "\r\n"}) {
    std::string bad = with_breaks(line_end);
    bad.replace(bad.find("endloop"), 7, "endlop");
    const std::string path = Write("bad.stl", bad);
    const std::string message = ErrorOf(path);
    // Only part of the message is looked for, since it begins with the reason why the file is not
    // binary.
    EXPECT_NE(std::string::npos,
              message.find("line 7: expected 'endloop' in triangle 1, found "
                           "'endlop'"))
        << message;
  }
}

TEST_F(StlFiles, ACheckInManyPassesFindsWhatOnePassFinds) {
  MeshOptions cramped;
  cramped.check_memory = 64;
  TriangleList open = Cube(0, 0, 0);
  open.pop_back();
  TriangleList flipped = Cube(0, 0, 0);
  std::swap(flipped[3].B, flipped[3].C);
  TriangleList twice = Cube(0, 0, 0);
  twice.insert(twice.end(), twice.begin(), twice.end());
  // A sound mesh must still be accepted: a pass that sees only some of the edges must not report a
  // fault by itself.
  EXPECT_NEAR(1.0,
              MeasureStl(Write("cube.stl", Binary(Cube(0, 0, 0))),
                         LengthUnit::kMetre, cramped)
                  .volume,
              1e-15);
  for (const TriangleList* bad : {&open, &flipped, &twice}) {
    const std::string path = Write("bad.stl", Binary(*bad));
    const std::string one_pass = ErrorOf(path);
    // Without this check, the comparison below would also hold if both runs wrongly accepted the
    // mesh.
    EXPECT_NE("no error", one_pass);
    // The message carries the triangle numbers and the total count, so these must not depend on
    // how the edges are divided among the passes.
    EXPECT_EQ(one_pass, ErrorOf(path, cramped));
  }
}

}  // namespace
}  // namespace tarvenholm
