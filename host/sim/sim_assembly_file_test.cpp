/*
 * Checks that JSON assembly text becomes a working simulated session and that the session can be
 * written back as text. A test writes its input into the scratch folder, loads it and examines the
 * resulting components, selection and features. The saving tests go on from there: the document,
 * in one case changed through host operations first, is written out and compared as text, and in
 * two of them also loaded again. Paths matter throughout, because meshes and other body files are
 * named relative to the assembly file that refers to them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "formats/assembly_file.h"
#include "formats/testing/scratch_folder.h"
#include "host/sim/sim_model.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

using SimAssemblyFileTest = ScratchFolderTest;

// A component without its own density takes the file's, so Hull gets 800 while Keel keeps 7850. An
// omitted state means resolved, and an omitted transform means identity.
TEST_F(SimAssemblyFileTest, DefaultsAndInheritance) {
  WriteCube("cube.stl");
  WriteCube("cube_mm.stl");
  const std::string path = Write("Sloop.json", R"({
    "density": 800,
    "root": {"name": "Sloop", "components": [
      {"name": "Hull", "body": {"centroid": [1, 2, 3], "volume": 2}},
      {"name": "Keel", "density": 7850, "body": {"mesh": "cube.stl"}},
      {"name": "Pin", "body": {"mesh": "cube_mm.stl", "units": "mm"}},
      {"name": "Bare"}
    ]}
  })");
  SimSession s = LoadAssemblyFile(path);
  EXPECT_EQ("Sloop", s.document->Title());
  EXPECT_EQ(s.document, s.application->ActiveDocument());
  EXPECT_EQ(800, s.Component("Hull")->Document()->Density());
  EXPECT_EQ(7850, s.Component("Keel")->Document()->Density());
  EXPECT_EQ(kResolved, s.Component("Hull")->State());
  EXPECT_EQ(SimIdentityTransform(), s.Component("Hull")->Transform());
  // A component without a body still has a document, and that document counts as measurable.
  EXPECT_EQ(nullptr, s.Component("Bare")->Body());
  EXPECT_TRUE(s.Component("Bare")->Document()->Measurable());

  // A variable rather than a literal, because GetMassProperties takes the density by non-const
  // reference.
  double density = 7850;
  std::vector<double> keel =
      s.Component("Keel")->GetBody()->GetMassProperties(density);
  // The cube has edge 1 with a corner at the origin, so its centre is at 0.5 and its volume is 1.
  // At 7850 per cubic metre the mass is 7850.
  EXPECT_NEAR(0.5, keel[0], 1e-15);
  EXPECT_NEAR(1.0, keel[3], 1e-15);  // units default to metres
  EXPECT_NEAR(7850, keel[5], 1e-9);
  // The same edge of 1 read as millimetres is 0.001 m, and 0.001 cubed is 1e-9 cubic metres.
  EXPECT_NEAR(1e-9, s.Component("Pin")->Body()->Volume(), 1e-24);

  // No title, a file name with dots: the name up to its last dot.
  const std::string dotted = Write("v1.2.json", R"({"root": null})");
  EXPECT_EQ("v1.2", ReadAssemblyFile(dotted).title);
  EXPECT_FALSE(ReadAssemblyFile(dotted).root.has_value());
  // With no density in the file either, 1000 applies.
  EXPECT_EQ(1000, ReadAssemblyFile(dotted).density);
}

TEST_F(SimAssemblyFileTest, SelectionEntries) {
  const std::string path = Write("sel.json", R"({"root": {"name": "A",
      "components": [{"name": "B"}]},
      "selection": ["B", {"type": 2}, {"type": 20}, {"type": 20, "component": "A"}]})");
  SimSession s = LoadAssemblyFile(path);
  const auto& entries = s.document->Selection();
  ASSERT_EQ(4u, entries.size());
  // A bare string is short for a component entry: it is looked up by name and gets type 20.
  EXPECT_EQ(s.Component("B"), entries[0].object);
  EXPECT_EQ(20, entries[0].type);
  EXPECT_EQ(2, entries[1].type);
  // An entry of another type still needs an object, one that refuses to be viewed as a component.
  // Type 20 without a component name gives a null object instead.
  ASSERT_NE(nullptr, entries[1].object);
  EXPECT_THROW(entries[1].object->AsComponent(), Error);
  EXPECT_EQ(nullptr, entries[2].object);
  EXPECT_EQ(s.Component("A"), entries[3].object);
}

// Features listed between a sketch and the coordinate system that names it
// must not disturb the lookup of the sketch's points while the list grows.
TEST_F(SimAssemblyFileTest, CoordinateSystemFindsItsSketchPastOtherFeatures) {
  const std::string path = Write("features.json", R"({"root": null,
      "features": [{"name":"COV_Helper","type":"3dsketch","points":[[0,0,0]]},{"name":"Fillet1","type":"other"},{"name":"Center of Volume","type":"coordsys","origin":"COV_Helper"}]})");
  SimSession s = LoadAssemblyFile(path);
  const auto& features = s.document->Features();
  ASSERT_EQ(3u, features.size());
  EXPECT_EQ("Fillet1", features[1]->CurrentName());
  ASSERT_NE(nullptr, features[2]->Origin());
  // The entry names no point, so the sketch's first one is taken.
  EXPECT_EQ("Point1@COV_Helper", features[2]->Origin()->Label());

  // Many features between, so the list reallocates several times.
  std::string many = R"({"root": null, "features": [
      {"name": "S", "type": "3dsketch", "points": [[1, 2, 3], [4, 5, 6]]})";
  // Each added entry brings its own leading comma, since the sketch already opens the array. One
  // sketch, 40 fillers and one coordinate system make the 42 features expected below.
  for (int i = 0; i < 40; ++i) {
    many += ",{\"name\": \"F" + std::to_string(i) + "\", \"type\": \"other\"}";
  }
  many += R"(, {"name": "C", "type": "coordsys", "origin": "S",
      "point": "Point2"}]})";
  SimSession t = LoadAssemblyFile(Write("many.json", many));
  ASSERT_EQ(42u, t.document->Features().size());
  ASSERT_NE(nullptr, t.document->Features().back()->Origin());
  // Point2 is the second point, [4, 5, 6], so X is 4; falling back to the first point would give
  // 1.
  EXPECT_EQ(4, t.document->Features().back()->Origin()->At().X);
}

TEST_F(SimAssemblyFileTest, SavedFileHoldsWhatAMeasurementChanged) {
  WriteCube("cube.stl");
  const std::string path = Write("boat.json", R"({
    "title": "Boat", "density": 1025,
    "root": {"name": "Boat", "components": [
      {"name": "Keel", "state": "lightweight", "measurable": false,
       "transform": [0, 1, 0, -1, 0, 0, 0, 0, 1, 0.5, 0.25, 0.125, 2],
       "body": {"centroid": [0.1, 0.2, 0.3], "volume": 0.5, "mass": 4000}},
      {"name": "Hull", "state": 3, "density": 900,
       "body": {"mesh": "cube.stl", "mass": 120, "inertia": "shell"}}
    ]},
    "selection": ["Keel", {"type": 2}],
    "features": [
      {"name": "cov_helper", "type": "3dsketch", "points": [[1, 2, 3]]},
      {"name": "Origin", "type": "other"}
    ]
  })");
  SimSession s = LoadAssemblyFile(path);
  EXPECT_TRUE(s.Component("Hull")->Body()->Inertia().shell);
  EXPECT_EQ(120, s.Component("Hull")->Body()->FixedMass());
  EXPECT_FALSE(s.Component("Keel")->Body()->Inertia().shell);
  // Resolved is the default, so Keel's "state" vanishes from the saved text, while Hull's 3 stays.
  s.Component("Keel")->SetSuppression(kResolved);
  // A marker as a measurement places it.
  SimDocument& doc = *s.document;
  // The two Insert3DSketch calls bracket CreatePoint2 and together yield one sketch.
  doc.Insert3DSketch();
  double x = 0.25, y = -0.5, z = 1e-3;
  doc.CreatePoint2(x, y, z);
  doc.Insert3DSketch();
  doc.ClearSelection();
  // The selected point becomes the origin of the coordinate system inserted next. It must be
  // selected before the renaming below, because its label contains the sketch's current name.
  doc.SelectByMark("Point1@3DSketch1", "EXTSKETCHPOINT", 0, 0, 0, 1);
  doc.InsertCoordinateSystem(0, 0, 0);
  doc.FindFeature("3DSketch1")->Name("COV_Helper");
  doc.FindFeature("Coordinate System1")->Name("Center of Volume");

  // Saving into a subfolder shows that mesh paths are rewritten relative to the new file:
  // "cube.stl" becomes "../cube.stl".
  fs::create_directories(dir_ / "out");
  const std::string saved = Path("out/boat.json");
  SaveAssemblyFile(doc, saved);
  EXPECT_FALSE(fs::exists(saved + ".saving"));
  // The selection is not saved, and inherited densities and default states are left out, but the
  // mesh's default unit is written as "m".
  EXPECT_EQ(R"({
  "title": "Boat",
  "density": 1025.0,
  "root": {
    "name": "Boat",
    "components": [
      {
        "name": "Keel",
        "transform": [
          0.0,
          1.0,
          0.0,
          -1.0,
          0.0,
          0.0,
          0.0,
          0.0,
          1.0,
          0.5,
          0.25,
          0.125,
          2.0
        ],
        "measurable": false,
        "body": {
          "centroid": [
            0.1,
            0.2,
            0.3
          ],
          "volume": 0.5,
          "mass": 4000.0
        }
      },
      {
        "name": "Hull",
        "state": 3,
        "density": 900.0,
        "body": {
          "mesh": "../cube.stl",
          "units": "m",
          "mass": 120.0,
          "inertia": "shell"
        }
      }
    ]
  },
  "features": [
    {
      "name": "cov_helper",
      "type": "3dsketch",
      "points": [
        [
          1.0,
          2.0,
          3.0
        ]
      ]
    },
    {
      "name": "Origin",
      "type": "other"
    },
    {
      "name": "COV_Helper",
      "type": "3dsketch",
      "points": [
        [
          0.25,
          -0.5,
          0.001
        ]
      ]
    },
    {
      "name": "Center of Volume",
      "type": "coordsys",
      "origin": "COV_Helper"
    }
  ]
}
)",
            Read(saved));

  // Read back, the document is the same again.
  SimSession again = LoadAssemblyFile(saved);
  EXPECT_EQ(Read(saved), AssemblyFileText(*again.document, saved));
  SimFeaturePtr axes = again.document->FindFeature("Center of Volume");
  ASSERT_NE(nullptr, axes);
  // Compares the point objects themselves, not coordinates. The file also holds a sketch named
  // "cov_helper", so the origin must resolve to the one with the exact case.
  EXPECT_EQ(again.document->FindFeature("COV_Helper")->Points()[0],
            axes->Origin());
}

TEST_F(SimAssemblyFileTest, SchemaLinkIsKeptWhenSaving) {
  const std::string path = Write("linked.json", R"({
    "$schema": "/usr/share/tarvenholm/assembly.schema.json",
    "root": {"name": "A", "body": {"centroid": [0, 0, 0], "volume": 1}}
  })");
  SimSession s = LoadAssemblyFile(path);
  const std::string saved = Path("saved.json");
  SaveAssemblyFile(*s.document, saved);
  const std::string text = AssemblyFileText(*s.document, saved);
  // Position 0 requires the link to be the first key, not merely present.
  EXPECT_EQ(0u, text.find("{\n  \"$schema\": "
                          "\"/usr/share/tarvenholm/assembly.schema.json\",\n"));
  EXPECT_EQ("/usr/share/tarvenholm/assembly.schema.json",
            LoadAssemblyFile(saved).document->SchemaLink());
}

TEST_F(SimAssemblyFileTest, FailedSaveLeavesTheOldFile) {
  const std::string path = Write("boat.json", R"({"root": null})");
  SimSession s = LoadAssemblyFile(path);
  // A read-only file is not replaced.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                            fs::perms::others_read);
  EXPECT_THROW(SaveAssemblyFile(*s.document, path), Error);
  // The compact input would differ from the indented form a save writes, so even a rewrite of the
  // same content would show here.
  EXPECT_EQ(R"({"root": null})", Read(path));
  // The add option keeps the read bits; without it the call would replace all permissions with
  // owner write alone.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SimAssemblyFileTest, OtherBodyKindsPlugIn) {
  // The key inside "body" selects the registered reader, which receives the path already resolved
  // against the assembly file's folder.
  RegisterSimBodyKind("step", [](const std::string& path) -> SimBodySpec {
    if (path.find("bad") != std::string::npos) {
      throw Error(ErrorKind::kBadInput, path + ": not a STEP file.");
    }
    SimBodySpec body;
    body.centroid = {1, 2, 3};
    body.volume = 0.25;
    return body;
  });
  const std::string path = Write("s.json", R"({"root": {"name": "P",
      "body": {"step": "part.step"}}})");
  SimSession s = LoadAssemblyFile(path);
  EXPECT_EQ(0.25, s.Component("P")->Body()->Volume());
  EXPECT_EQ("step", s.Component("P")->Body()->Source().kind);
  EXPECT_THAT(AssemblyFileText(*s.document, path),
              ::testing::HasSubstr("\"step\": \"part.step\""));
  const std::string bad = Write("b.json", R"({"root": {"name": "P",
      "body": {"step": "bad.step"}}})");
  // The reader's own message is kept at the end, after the assembly file, the place in the JSON
  // and the component's name.
  EXPECT_EQ(bad + ": at /root/body (component \"P\"): " + Path("bad.step") +
                ": not a STEP file.",
            ReadError(bad));
}

}  // namespace
}  // namespace tarvenholm
