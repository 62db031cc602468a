/*
 * Exercises Study from loading to solving: a test sets StudyOptions, loads a file, the built-in
 * sample or an assembly or mesh held in memory, and, where it needs figures, measures and compares
 * reports, geometry or notes. Load comes before Measure, which works on the loaded input, and the
 * floating solves take the measured study after that. Error tests look at the head of the message,
 * where the input's name stands. Progress tests gather events through the callback in the options
 * and check their order afterwards. The fixture supplies the scratch folder that holds both the
 * input files and the settings.
 */
#include "app/study.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/float_study.h"
#include "app/floating_assembly.h"
#include "app/sample_yacht.h"
#include "app/stability_study.h"
#include "base/error.h"
#include "formats/testing/scratch_folder.h"
#include "formats/testing/stl_bytes.h"
#include "host/sim/testing/sim_document_builder.h"

namespace tarvenholm {
namespace {

// Each test reads the stored settings from its own empty folder.
class StudyTest : public ScratchFolderTest {
 protected:
  // The base class runs first because dir_ is used right after it. The last argument of setenv
  // replaces a value already in the environment, so the settings of whoever runs the tests cannot
  // change a report.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }

  // The message of the Error `work` raises, or "no error".
  template <typename Work>
  static std::string ErrorOf(Work&& work) {
    // Catches Error alone; an exception of another type leaves the helper and fails the test.
    // Callers that expect a failure compare against the "no error" text, so a missing throw shows
    // up as a mismatch.
    try {
      work();
    } catch (const Error& error) {
      return error.what();
    }
    return "no error";
  }
};

// With density 1000, Far-1 has mass 1e10 * 1000 = 1e13, and its moment 1e13 * 1e300 = 1e313 is
// beyond the largest double, about 1.8e308. Heavy-1 and Heavy-2 each give 1e308, which still fits,
// but their sum of 2e308 does not.
TEST_F(StudyTest, AFloatingPointFaultNamesTheOneComponentThatCausesIt) {
  // A body whose mass times its distance overflows the totals on its own is
  // named; bodies that overflow only together are not, since no one of them
  // is at fault.
  struct Case {
    const char* label;
    std::vector<SimNode> parts;
    // Ends with the colon and space, so the case without a component fails if one is named:
    // "(component" would then stand where the colon is expected.
    std::string context;
  };
  const Case kCases[] = {
      {"one too far",
       {Part("Near-1", {1, 0, 0}, 1), Part("Far-1", {1e300, 0, 0}, 1e10),
        Part("Near-2", {2, 0, 0}, 1)},
       "the assembly \"Boat\" (component \"Far-1\"): "},
      {"two heavy together",
       {Part("Heavy-1", {1, 0, 0}, 1, 1e308),
        Part("Heavy-2", {1, 0, 0}, 1, 1e308)},
       "the assembly \"Boat\": "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    SimDocumentSpec model;
    model.title = "Boat";
    model.density = 1000;
    model.root = Assembly("Boat", c.parts);
    Study study{StudyOptions()};
    study.Load(AssemblyInput(model, {}));
    const std::string message = ErrorOf([&] { study.Measure(); });
    // rfind with position 0 tests for a prefix: it gives 0 when the message starts with the
    // context and npos otherwise.
    EXPECT_EQ(0u, message.rfind(c.context, 0)) << message;
    EXPECT_NE(std::string::npos, message.find("Floating-point error"))
        << message;
  }
}

TEST_F(StudyTest, AnAssemblyInMemoryMeasuresAsTheSampleDoes) {
  Study from_sample{StudyOptions()};
  from_sample.Load();
  from_sample.Measure();

  SampleYacht yacht = MakeSampleYacht();
  StudyOptions options;
  options.geometry = true;
  Study in_memory(options);
  // The yacht is used again below to count the hull's triangles, so its document and meshes are
  // passed as they are and not moved.
  in_memory.Load(AssemblyInput(yacht.document, yacht.meshes));
  in_memory.Measure();

  EXPECT_EQ(from_sample.Measured().report, in_memory.Measured().report);
  EXPECT_EQ("the assembly \"Sample Yacht\"", in_memory.Name());
  // Its bodies' geometry is the meshes it was given, placed.
  const MeasuredBody& hull = in_memory.Measured().bodies.front();
  // Stops here if the first body is another one, because the triangle count below is compared with
  // the mesh stored under this name.
  ASSERT_EQ("Hull-1", hull.component);
  const auto source = in_memory.Geometry().Source(hull);
  ASSERT_TRUE(source);
  EXPECT_EQ(yacht.meshes["Hull-1"].size(), source->TriangleCount());
}

TEST_F(StudyTest, TheLoadOptionsApplyToAnAssemblyInMemory) {
  SampleYacht yacht = MakeSampleYacht();
  StudyOptions options;
  // One name exists and one does not. A single unknown name is enough to refuse the load, and the
  // message names that one. Load applies the options before it adopts the input, so the study
  // keeps nothing of it.
  options.input.select = std::vector<std::string>{"Keel-1", "Nowhere-1"};
  Study study(options);
  EXPECT_EQ(
      "the assembly \"Sample Yacht\": --select names the component "
      "\"Nowhere-1\", which it does not have.",
      ErrorOf(
          [&] { study.Load(AssemblyInput(yacht.document, yacht.meshes)); }));

  options.input.select = std::vector<std::string>{"Keel-1"};
  options.input.density = 2000;
  // The first study holds its own copy of the options, so changing them for this one does not
  // affect it.
  Study keel(options);
  keel.Load(AssemblyInput(yacht.document, yacht.meshes));
  keel.Measure();
  ASSERT_EQ(1u, keel.Measured().bodies.size());
  EXPECT_EQ("Keel-1", keel.Measured().bodies[0].component);
  // The density the model was given is kept for saving it.
  EXPECT_EQ(1000, keel.Input().input_density);
  // The two densities differ on purpose: measuring uses the 2000 given for the run, while the 1000
  // kept beside it is what saving puts back into the document.
  EXPECT_EQ(2000, keel.Input().model.density);
}

TEST_F(StudyTest, EveryReadStartedIsFinishedEvenWhenItFails) {
  // A binary STL whose count promises more triangles than it holds.
  std::string bytes(80, ' ');
  // The length is passed because the bytes contain zeros; built from the literal alone, the string
  // would end after the first byte. The count is little-endian 5, which calls for 5 * 50 = 250
  // bytes of triangles, and one record of 50 follows.
  bytes += std::string("\x05\x00\x00\x00", 4);
  bytes += std::string(50, '\0');
  StudyOptions options;
  options.file = Write("short.stl", bytes);
  std::vector<ProgressEvent> events;
  options.progress = [&](const ProgressEvent& event) {
    events.push_back(event);
  };
  Study study(options);
  EXPECT_NE("no error", ErrorOf([&] { study.Load(); }));
  // Two events are needed for the first and last to be different ones. With exactly two, the loop
  // below has nothing to check.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(ProgressEvent::Stage::kStarted, events.front().stage);
  EXPECT_EQ(options.file, events.front().what);
  EXPECT_EQ(ProgressEvent::Stage::kFinished, events.back().stage);
  for (size_t i = 1; i + 1 < events.size(); ++i)
    EXPECT_EQ(ProgressEvent::Stage::kAdvanced, events[i].stage);
}

// The meshes an assembly file names are read as pieces of work of their
// own, each once however many components place it.
TEST_F(StudyTest, AnAssemblyFilesMeshesAreReadWithProgress) {
  // The normals are zero, so the vertex order alone tells which way a facet faces. The first facet
  // gives (0,1,0) x (1,0,0) = (0,0,-1), pointing down and out of the tetrahedron.
  const std::string mesh =
      Write("tet.stl",
            "solid t\n"
            "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\n"
            "vertex 1 0 0\nendloop\nendfacet\n"
            "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\n"
            "vertex 0 1 0\nendloop\nendfacet\n"
            "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
            "vertex 0 0 1\nendloop\nendfacet\n"
            "facet normal 0 0 0\nouter loop\nvertex 1 0 0\nvertex 0 1 0\n"
            "vertex 0 0 1\nendloop\nendfacet\nendsolid t\n");
  StudyOptions options;
  options.file = Write("boat.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "body": {"mesh": "tet.stl"}},
    {"name": "P-2", "body": {"mesh": "tet.stl"}}]}})");
  std::vector<ProgressEvent> events;
  options.progress = [&](const ProgressEvent& event) {
    events.push_back(event);
  };
  Study study(options);
  study.Load();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(ProgressEvent::Stage::kStarted, events.front().stage);
  EXPECT_EQ(ProgressEvent::Phase::kReading, events.front().phase);
  // Compares the files and not the path texts, since the assembly names the mesh relative to its
  // own folder and the reported path may be spelled differently.
  EXPECT_TRUE(std::filesystem::equivalent(mesh, events.front().what))
      << events.front().what;
  EXPECT_EQ(ProgressEvent::Stage::kFinished, events.back().stage);
  // The second component's mesh is the one already read.
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                             [](const ProgressEvent& e) {
                               return e.stage == ProgressEvent::Stage::kStarted;
                             }));
}

TEST_F(StudyTest, NamedHeadsAnErrorWithTheInputAndKeepsItsKind) {
  Study study{StudyOptions()};
  study.Load();
  try {
    study.Named([]() -> int {
      throw Error(ErrorKind::kFloatingPoint, "the solver failed.");
    });
    // Without this the test would pass when nothing is thrown, as the checks stand in the catch
    // block.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, error.kind());
    EXPECT_EQ(std::string("the sample assembly: the solver failed."),
              error.what());
  }
}

// A tank below the water and a lamp above it have no geometry: their notes
// name them as the bodies they are about, the others name no one.
TEST_F(StudyTest, FloatNotesNameTheBodiesTheyAreAbout) {
  Write("hull.stl", BinaryStl(Cube(0, -0.5, 0, 4)));
  StudyOptions options;
  options.geometry = true;
  // Lamp-1 and Tank-1 give a centroid and a volume but no mesh. The file lists the lamp before the
  // tank, so the order expected at the end cannot come from the file order.
  options.file = Write("boat.json", R"({"root": {"name": "A", "components": [
    {"name": "Hull-1", "density": 400, "body": {"mesh": "hull.stl"}},
    {"name": "Lamp-1", "body": {"centroid": [2, 0, 3], "volume": 0.01}},
    {"name": "Tank-1", "body": {"centroid": [2, 0, 0.1], "volume": 0.1}}]}})");
  Study study(options);
  study.Load();
  study.Measure();
  FloatingAssembly assembly =
      BuildFloatingAssembly(study, kSeaWaterDensity, "float");
  const FloatReport report = FloatAssembly(study, assembly, FloatRequest());
  const std::vector<Note> notes = FloatNotes(assembly, report, ".");
  std::vector<std::string> named;
  // Checks the link both ways: a note without a component must not be of kind kBody, and one with
  // a component must be.
  for (const Note& note : notes) {
    if (note.component.empty()) {
      EXPECT_NE(NoteKind::kBody, note.kind) << note.text;
      continue;
    }
    EXPECT_EQ(NoteKind::kBody, note.kind);
    EXPECT_EQ(0u, note.text.rfind(note.component + " has no geometry", 0))
        << note.text;
    named.push_back(note.component);
  }
  // The submerged one first.
  EXPECT_EQ((std::vector<std::string>{"Tank-1", "Lamp-1"}), named);
}

// A solve reports the passes it makes over the geometry, on the calling
// thread although helpers share the passes, as one piece of solving work
// named after the input; a failing solve still finishes it.
TEST_F(StudyTest, SolvesReportTheirPassesAsSolvingWork) {
  struct Event {
    ProgressEvent event;
    bool on_caller;
  };
  std::vector<Event> events;
  const std::thread::id caller = std::this_thread::get_id();
  StudyOptions options;
  options.geometry = true;
  options.input.threads = 4;
  options.progress = [&](const ProgressEvent& event) {
    // The thread is compared inside the callback, since afterwards there is no telling which
    // thread delivered the event.
    events.push_back({event, std::this_thread::get_id() == caller});
  };
  Study study(options);
  study.Load();
  study.Measure();
  FloatingAssembly assembly =
      BuildFloatingAssembly(study, kSeaWaterDensity, "stability");
  // The solves share one assembly and their order matters: the check on failure below expects
  // index 2, the last, to be the one that throws.
  const std::vector<std::function<void()>> solves = {
      [&] { FloatAssembly(study, assembly, FloatRequest()); },
      [&] { HeelAssembly(study, assembly, StabilityRequest()); },
      [&] {
        FloatRequest too_shallow;
        too_shallow.draft = -1;  // nothing lies below: the solver refuses
        FloatAssembly(study, assembly, too_shallow);
      }};
  for (size_t i = 0; i < solves.size(); ++i) {
    SCOPED_TRACE(i);
    // Drops what loading, measuring or the solve before it reported, so that the first event seen
    // is the start of this solve.
    events.clear();
    bool failed = false;
    try {
      solves[i]();
    } catch (const Error&) {
      failed = true;
    }
    EXPECT_EQ(i == 2, failed);
    // A start, at least one pass and a finish. This holds for the refused solve too, which must
    // report a pass before it fails.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(ProgressEvent::Stage::kStarted, events.front().event.stage);
    EXPECT_EQ("the sample assembly", events.front().event.what);
    EXPECT_EQ(ProgressEvent::Stage::kFinished, events.back().event.stage);
    int64_t passes = 0;
    for (size_t k = 0; k < events.size(); ++k) {
      const Event& e = events[k];
      EXPECT_TRUE(e.on_caller);
      EXPECT_EQ(ProgressEvent::Phase::kSolving, e.event.phase);
      if (k == 0 || k + 1 == events.size()) continue;
      EXPECT_EQ(ProgressEvent::Stage::kAdvanced, e.event.stage);
      EXPECT_LT(e.event.fraction, 0);
      // Starting from 0, the first pass must report 1 or more and later ones must rise: 1, 2, 3 is
      // accepted, 1, 1 is not.
      EXPECT_GT(e.event.passes, passes);
      passes = e.event.passes;
    }
  }
}

TEST_F(StudyTest, AnEmptySelectionMeasuresTheWholeAssembly) {
  SimDocumentSpec model;
  model.title = "Boat";
  model.root = Assembly("Boat", {Part("Hull-1", {0, 0, 0.5}, 2),
                                 Part("Keel-1", {0, 0, -1}, 0.5)});
  SimSelectionSpec keel;
  keel.component = "Keel-1";
  model.selection = {keel};

  Study as_selected{StudyOptions()};
  as_selected.Load(AssemblyInput(model, {}));
  as_selected.Measure();
  EXPECT_EQ(1u, as_selected.Measured().bodies.size());

  StudyOptions options;
  // Setting the option to the whole assembly differs from leaving it unset. Unset, the model's own
  // selection stands and the keel alone is measured; set, it replaces that selection and both
  // parts count, 2 + 0.5 = 2.5.
  options.input.select = WholeAssembly();
  Study whole(options);
  whole.Load(AssemblyInput(model, {}));
  whole.Measure();
  EXPECT_EQ(2u, whole.Measured().bodies.size());
  EXPECT_EQ(2.5, whole.Measured().totals.TotalVolume);
}

// The triangles of an axis-aligned box from the origin to `size`, facing
// out; with `open`, its top left out.
TriangleList Box(const Vector3& size, bool open = false) {
  const double x = size.X, y = size.Y, z = size.Z;
  // Corners 0 to 3 go round the bottom and 4 to 7 lie above them in the same order. The sizes must
  // be positive, since one negative size would mirror the box and turn its faces inward.
  const Vector3 p[8] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                        {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
  // Corners run counterclockwise seen from outside. Row 1 is the top, which the loop skips by its
  // index, so the rows cannot be reordered freely.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  TriangleList triangles;
  for (int f = 0; f < 6; ++f) {
    if (open && f == 1) continue;
    const int* q = faces[f];
    // Splits the face along the diagonal from its first to its third corner; both halves keep the
    // winding. A closed box gives 6 * 2 = 12 triangles, an open one 10.
    triangles.push_back({p[q[0]], p[q[1]], p[q[2]]});
    triangles.push_back({p[q[0]], p[q[2]], p[q[3]]});
  }
  return triangles;
}

TEST_F(StudyTest, AMeshInMemoryIsMeasuredAsOnePart) {
  StudyOptions options;
  options.input.density = 500;
  options.geometry = true;
  Study study(options);
  study.Load(MeshInput(Box({2, 1, 1}), "box"));
  study.Measure();
  const Measurement& m = study.Measured();
  // The box is 2 * 1 * 1 = 2 in volume, so at density 500 its mass is 1000, and its centroid lies
  // halfway along x, at 1.
  EXPECT_EQ(2.0, m.totals.TotalVolume);
  EXPECT_EQ(1000.0, m.totals.TotalMass);
  ASSERT_EQ(1u, m.bodies.size());
  EXPECT_EQ("box-1", m.bodies[0].component);
  EXPECT_EQ(1.0, m.bodies[0].record.Centroid.X);
  ASSERT_TRUE(study.Geometry().Source(m.bodies[0]));
  EXPECT_EQ(12u, study.Geometry().Source(m.bodies[0])->TriangleCount());

  // The open box is refused by MeshInput itself, before a study exists, so the input's name in the
  // message does not come from Study.
  const std::string open = ErrorOf([] {
    MeshInput(Box({2, 1, 1}, true), "box");
  });
  EXPECT_EQ(0u, open.rfind("the assembly \"box\": ", 0)) << open;
}

}  // namespace
}  // namespace tarvenholm
