#include "formats/stl_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "formats/testing/stl_bytes.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// `n` triangles of no particular shape: the source hands on whatever the
// file holds.
TriangleList Triangles(size_t n) {
  TriangleList list;
  for (size_t i = 0; i < n; ++i) {
    // x grows by 0.001 per triangle, so a lost, repeated or reordered one shows up in the
    // comparison.
    const double x = 0.001 * static_cast<double>(i);
    list.push_back({{x, 0.5, -1.25}, {x + 0.1, 2, 0.3}, {x, std::sin(x), 7}});
  }
  return list;
}

std::string Ascii(const TriangleList& list) {
  std::string out = "solid strip\n";
  char line[200];
  for (const Triangle& t : list) {
    out += "facet normal 0 0 0\nouter loop\n";
    for (const Vector3* v : {&t.A, &t.B, &t.C}) {
      // Nine significant digits are enough to tell any two floats apart.
      std::snprintf(line, sizeof line, "vertex %.9g %.9g %.9g\n", v->X, v->Y,
                    v->Z);
      out += line;
    }
    out += "endloop\nendfacet\n";
  }
  return out + "endsolid strip\n";
}

class StlSource : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("tarvenholm_stl_source_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its path is returned. An existing file is truncated, so a test can replace a
    // mesh under the same name.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

TriangleList Slice(const TriangleSource& source, size_t slice) {
  TriangleList out;
  source.VisitSlice(slice, [&](const Triangle* t, size_t n) {
    // Copies inside the visitor, since the source reuses its buffer between runs; a full binary
    // slice arrives as 16 runs of 4096.
    out.insert(out.end(), t, t + n);
  });
  return out;
}

void ExpectSameTriangles(const TriangleList& want, const TriangleList& got) {
  // A size mismatch returns here, before got could be indexed past its end.
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Vector3* a[3] = {&want[i].A, &want[i].B, &want[i].C};
    const Vector3* b[3] = {&got[i].A, &got[i].B, &got[i].C};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(a[k]->X, b[k]->X) << "triangle " << i;
      ASSERT_EQ(a[k]->Y, b[k]->Y) << "triangle " << i;
      ASSERT_EQ(a[k]->Z, b[k]->Z) << "triangle " << i;
    }
  }
}

// Each slice, read in any order and from several threads at once, gives
// the reader's own triangles in metres, bit for bit: binary files at the
// edges of a slice and ASCII files, in each unit.
TEST_F(StlSource, SlicesGiveTheReadersTriangles) {
  const size_t per = StlFileSource::kSliceTriangles;
  struct Case {
    const char* name;
    size_t triangles;
    bool binary;
    LengthUnit unit;
  };
  const Case cases[] = {
      {"binary, one short slice", 5, true, LengthUnit::kMillimetre},
      {"binary, exactly one slice", per, true, LengthUnit::kMetre},
      {"binary, two slices and a bit", 2 * per + 3, true, LengthUnit::kInch},
      {"binary, empty", 0, true, LengthUnit::kMetre},
      {"ascii", 3000, false, LengthUnit::kMillimetre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TriangleList list = Triangles(c.triangles);
    const std::string path =
        Write("mesh.stl", c.binary ? BinaryStl(list) : Ascii(list));
    TriangleList want;
    // The reader's output is the reference rather than list, whose doubles lose precision on their
    // way through the file.
    ReadStlTriangles(path, LengthUnitScale(c.unit),
                     [&](const Triangle& t, int64_t) { want.push_back(t); });
    const StlFileSource source(path, c.unit);
    EXPECT_EQ(c.binary, source.Binary());
    EXPECT_EQ(c.triangles, source.TriangleCount());
    const size_t slices = source.SliceCount();
    // For 2 * per + 3 = 131075 triangles this is 196610 / 65536 = 3, and for the empty binary file
    // it is 0.
    EXPECT_EQ(c.binary ? (c.triangles + per - 1) / per : 1, slices);
    // Backwards, then all at once on threads.
    std::vector<TriangleList> got(slices);
    // Testing before decrementing visits 2, 1, 0 for three slices and nothing for zero, so s never
    // wraps inside the body.
    for (size_t s = slices; s-- > 0;) got[s] = Slice(source, s);
    TriangleList all;
    for (const TriangleList& part : got)
      all.insert(all.end(), part.begin(), part.end());
    ExpectSameTriangles(want, all);
    // Sized before the threads start, so each thread fills its own element and nothing is
    // reallocated under it. The lambda takes s by value because the loop goes on changing it.
    std::vector<TriangleList> threaded(slices);
    std::vector<std::thread> threads;
    for (size_t s = 0; s < slices; ++s)
      threads.emplace_back([&, s] { threaded[s] = Slice(source, s); });
    for (std::thread& t : threads) t.join();
    for (size_t s = 0; s < slices; ++s)
      ExpectSameTriangles(got[s], threaded[s]);
  }
}

// A file that is no mesh fails with the reader's message; one that
// changes after it was opened fails on the visit that finds it.
TEST_F(StlSource, FaultsNameTheFile) {
  const std::string missing = (dir_ / "missing.stl").string();
  try {
    StlFileSource source(missing, LengthUnit::kMetre);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(missing + ": the mesh file does not exist.", e.what());
  }
  try {
    StlFileSource source(dir_.string(), LengthUnit::kMetre);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(dir_.string() + ": the mesh is not a regular file.", e.what());
  }

  struct Case {
    const char* name;
    bool binary;
  };
  for (const Case& c : {Case{"binary", true}, Case{"ascii", false}}) {
    SCOPED_TRACE(c.name);
    const TriangleList list = Triangles(100);
    const std::string path =
        Write("changing.stl", c.binary ? BinaryStl(list) : Ascii(list));
    const StlFileSource source(path, LengthUnit::kMetre);
    const TriangleList shorter(list.begin(), list.begin() + 60);
    Write("changing.stl", c.binary ? BinaryStl(shorter) : Ascii(shorter));
    try {
      Slice(source, 0);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(path + ": the mesh file changed while it was read.",
                std::string(e.what()));
    }
  }
}

#ifndef _WIN32
// The file at the path swapped or rewritten between the source's opening
// and a pass, as another program saving a mesh does: a binary file is read
// through the descriptor opened first, so a file renamed over the path
// changes nothing; a change in place, or an ASCII file (read by path) that
// no longer stands there, is the error; a named pipe is never waited on.
TEST_F(StlSource, APassReadsTheFileItOpenedOrSaysItChanged) {
  const TriangleList first = Triangles(100);
  TriangleList second = first;
  for (Triangle& t : second) t.A.X += 1;  // the same size, other triangles
  enum class Swap { kRenamedOver, kRewrittenInPlace, kPipeRenamedOver };
  struct Case {
    const char* label;
    bool binary;
    Swap swap;
    bool reads_first;  // else: the error
  };
  const Case kCases[] = {
      {"binary, renamed over", true, Swap::kRenamedOver, true},
      {"binary, rewritten in place", true, Swap::kRewrittenInPlace, false},
      {"binary, a pipe renamed over", true, Swap::kPipeRenamedOver, true},
      {"ASCII, renamed over", false, Swap::kRenamedOver, false},
      {"ASCII, rewritten in place", false, Swap::kRewrittenInPlace, false},
      {"ASCII, a pipe renamed over", false, Swap::kPipeRenamedOver, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto bytes = [&](const TriangleList& list) {
      return c.binary ? BinaryStl(list) : Ascii(list);
    };
    fs::remove(dir_ / "mesh.stl");  // the last case's pipe
    const std::string path = Write("mesh.stl", bytes(first));
    // Its time set back, so that a rewrite within the clock's tick shows.
    fs::last_write_time(path,
                        fs::last_write_time(path) - std::chrono::hours(1));
    const StlFileSource source(path, LengthUnit::kMetre, 100);
    const TriangleList first_pass = Slice(source, 0);
    switch (c.swap) {
      case Swap::kRenamedOver:
        fs::rename(Write("other.stl", bytes(second)), path);
        break;
      case Swap::kRewrittenInPlace:
        Write("mesh.stl", bytes(second));
        break;
      case Swap::kPipeRenamedOver:
        ASSERT_EQ(0, ::mkfifo((dir_ / "pipe").c_str(), 0600));
        fs::rename(dir_ / "pipe", path);
        break;
    }
    if (c.reads_first) {
      ExpectSameTriangles(first_pass, Slice(source, 0));
      continue;
    }
    try {
      Slice(source, 0);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(path + ": the mesh file changed while it was read.",
                std::string(e.what()));
    }
  }
}

// A source made for a file measured earlier refuses another file standing
// at the path now, also one of the same size.
TEST_F(StlSource, RefusesAFileOtherThanTheOneMeasured) {
  const TriangleList list = Triangles(10);
  const std::string path = Write("mesh.stl", BinaryStl(list));
  const std::optional<FileState> measured = FileStateOf(path);
  ASSERT_TRUE(measured);
  fs::rename(Write("other.stl", BinaryStl(list)), path);
  try {
    StlFileSource source(path, LengthUnit::kMetre, 10, measured);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(path + ": the mesh file changed while it was read.",
              std::string(e.what()));
  }
  EXPECT_NO_THROW(
      StlFileSource(path, LengthUnit::kMetre, 10, FileStateOf(path)));
}
#endif

}  // namespace
}  // namespace tarvenholm
