#include "app/geometry_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/study.h"
#include "base/transform.h"
#include "formats/testing/stl_bytes.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("tarvenholm_catalogue_" +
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
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // An assembly of `count` components, each the mesh `mesh` (in mm) moved
  // along x by its index and the odd ones turned a quarter about z.
  std::string Assembly(const std::string& mesh, int count) {
    std::ostringstream json;
    json << R"({"title": "Fleet", "density": 1000, "root": {"name": "Fleet",
        "components": [)";
    for (int i = 0; i < count; ++i) {
      json << (i ? "," : "") << R"({"name": "Part-)" << i
           << R"(", "transform": [)"
           << (i % 2 ? "0, 1, 0, -1, 0, 0" : "1, 0, 0, 0, 1, 0")
           << ", 0, 0, 1, " << i << R"(, 0, 0, 1], "body": {"mesh": ")" << mesh
           << R"(", "units": "mm"}})";
    }
    json << "]}}";
    return Write("fleet.json", json.str());
  }

  fs::path dir_;
};

// One mesh named by a hundred components is parsed once, whether the run
// only measures or also reads the geometry, small (held) or large
// (streamed); every component gets its own placement of it.
TEST_F(Catalogue, AMeshSharedByAHundredComponentsIsParsedOnce) {
  struct Case {
    const char* name;
    int segments;  // of the torus; its triangles are 2 × segments × 40
    bool geometry;
    bool streamed;
  };
  const Case cases[] = {
      {"measured only", 30, false, false},
      {"small, with geometry", 30, true, false},
      {"large, with geometry", 3200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TriangleList torus =
        testing::MakeTorus({0, 0, 0}, 300, 100, c.segments, 40);
    ASSERT_EQ(c.streamed, static_cast<int64_t>(torus.size()) >
                              GeometryCatalogue::kHeldTriangles);
    Write("torus.stl", BinaryStl(torus));
    StudyOptions options;
    options.file = Assembly("torus.stl", 100);
    options.geometry = c.geometry;
    Study study(options);
    study.Load();
    study.Measure();
    const Measurement& measured = study.Measured();
    const std::shared_ptr<GeometryCatalogue>& catalogue =
        study.Input().catalogue;
    ASSERT_EQ(100u, measured.bodies.size());
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(1, catalogue->Parses());
    // The inertia of every body, from the second moments that one parse
    // gathered.
    ASSERT_TRUE(measured.inertia);
    EXPECT_TRUE(measured.bodies[99].inertia);
    if (!c.geometry) continue;

    BodyGeometry& geometry = study.Geometry();
    const MeasuredBody& first = measured.bodies[0];
    const MeasuredBody& turned = measured.bodies[1];
    EXPECT_EQ(first.record.Volume, turned.record.Volume);
    for (const MeasuredBody& body : measured.bodies) {
      const auto source = geometry.Source(body);
      ASSERT_TRUE(source);
      EXPECT_EQ(torus.size(), source->TriangleCount());
    }
    EXPECT_EQ(c.streamed, catalogue->Streams((dir_ / "torus.stl").string(),
                                             LengthUnit::kMillimetre));
    // The placed triangles: the reader's, moved as the component.
    TriangleList file;
    ReadStlTriangles((dir_ / "torus.stl").string(), 0.001,
                     [&](const Triangle& t, int64_t) { file.push_back(t); });
    const TriangleList placed = geometry.Placed(turned);
    ASSERT_EQ(torus.size(), placed.size());
    for (size_t i : {size_t{0}, torus.size() / 2, torus.size() - 1}) {
      Vector3 want = file[i].B;
      TransformPoint(want, turned.transform);
      EXPECT_EQ(want.X, placed[i].B.X);
      EXPECT_EQ(want.Y, placed[i].B.Y);
      EXPECT_EQ(want.Z, placed[i].B.Z);
    }
    EXPECT_EQ(1, catalogue->Parses());
  }
}

// A faulty mesh named by several components fails on the first with the
// reader's message, as it did when each was measured on its own.
TEST_F(Catalogue, AFaultyMeshFailsWithTheReadersMessage) {
  TriangleList open = testing::MakeBox({0, 0, 0}, {1, 1, 1});
  open.pop_back();
  Write("open.stl", BinaryStl(open));
  StudyOptions options;
  options.file = Assembly("open.stl", 3);
  Study study(options);
  try {
    study.Load();
    study.Measure();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    const std::string message = e.what();
    EXPECT_NE(std::string::npos, message.find("(component \"Part-0\")"))
        << message;
    EXPECT_NE(std::string::npos, message.find("open.stl")) << message;
  }
}

}  // namespace
}  // namespace tarvenholm
