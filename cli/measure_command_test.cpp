// What `measure --save` and `--svg` write, and what they refuse to write
// over: links, devices, named pipes, folders and read-only files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Two parts, of which the file selects the hull: 2000 kg measured, 2500 kg
// for the whole.
const char kSelected[] = R"({"title": "Boat", "density": 1000,
  "root": {"name": "Boat", "components": [
    {"name": "Hull-1", "body": {"centroid": [1, 0, 0.5], "volume": 2}},
    {"name": "Keel-1", "body": {"centroid": [1, 0, -1], "volume": 0.5}}]},
  "selection": ["Hull-1"]})";

// Adds to ProgramTest's Write and Run the means to look at the test folder afterwards: one file's
// bytes, and the names at its top level.
class MeasureCommandTest : public ProgramTest {
 protected:
  // Binary mode keeps every byte, so contents can be compared exactly. A file that cannot be
  // opened reads as an empty string, not as a failure.
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The iterator gives names in no set order and does not go into subfolders. Sorting makes the
  // list comparable with a fixed one, which also shows up stray temporary files.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The saved selection must be the one read from the file: --select and --whole-assembly change
// what a run measures, not what it saves. A file without a selection stays without one.
TEST_F(MeasureCommandTest, SaveKeepsTheSelectionTheFileWasReadWith) {
  Write("plain.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "body": {"centroid": [0, 0, 0], "volume": 1}}]}})");
  struct Case {
    std::vector<std::string> args;
    const char* saved;
    const char* selection;  // as JSON; null: the file has none
  };
  const Case kCases[] = {
      {{"measure", "boat.json", "--marker", "--save", "boat.json"},
       "boat.json",
       R"(["Hull-1"])"},
      {{"measure", "boat.json", "--select", "Keel-1", "--save", "out.json"},
       "out.json",
       R"(["Hull-1"])"},
      {{"measure", "boat.json", "--select", "Keel-1", "--marker", "--save",
        "out.json"},
       "out.json",
       R"(["Hull-1"])"},
      {{"measure", "plain.json", "--select", "P-1", "--marker", "--save",
        "out.json"},
       "out.json",
       nullptr},
      {{"measure", "boat.json", "--whole-assembly", "--marker", "--save",
        "out.json"},
       "out.json",
       R"(["Hull-1"])"},
  };
  for (const Case& c : kCases) {
    // Names the argument just before --save: "Keel-1" in the second case, "--marker" in the
    // others.
    SCOPED_TRACE(c.args[c.args.size() - 3]);
    // Written anew each time, as the first case saves over it.
    Write("boat.json", kSelected);
    const ProgramRun run = Run(c.args);
    ASSERT_EQ(0, run.status) << run.err;
    const Json saved = Json::parse(Read(c.saved));
    if (c.selection) {
      EXPECT_EQ(Json::parse(c.selection), saved["selection"]);
    } else {
      EXPECT_FALSE(saved.contains("selection"));
    }
  }
  // The saved file measures what the original did.
  Write("boat.json", kSelected);
  ASSERT_EQ(
      0,
      Run({"measure", "boat.json", "--marker", "--save", "boat.json"}).status);
  // The hull's 2 m³ at 1000 kg/m³ give 2000 kg; a save that lost the selection would give 2500
  // with the keel.
  EXPECT_THAT(Run({"measure", "boat.json"}).out,
              ::testing::StartsWith("Mass = 2000.0000 kilograms\n"));
}

// --whole-assembly measures every body whatever the file selects, in each
// measuring command, and cannot be given with --select.
TEST_F(MeasureCommandTest, WholeAssemblyClearsTheSelectionForTheRun) {
  Write("boat.json", kSelected);
  struct Case {
    std::vector<std::string> args;
    double volume;  // m³: the hull's 2 selected, 2.5 with the keel
  };
  const Case kCases[] = {
      {{"measure", "boat.json"}, 2},
      {{"measure", "boat.json", "--whole-assembly"}, 2.5},
      {{"float", "boat.json", "--whole-assembly"}, 2.5},
      {{"stability", "boat.json", "--whole-assembly", "--heel", "0:0:1"}, 2.5},
      {{"hydrostatics", "boat.json", "--whole-assembly", "--drafts", "3:3:1"},
       2.5},
      {{"hydrostatics", "boat.json", "--drafts", "3:3:1"}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = c.args;
    for (const char* a : {"--format", "json", "--quiet"}) args.push_back(a);
    const ProgramRun run = Run(args);
    ASSERT_EQ(0, run.status) << run.err;
    const Json j = Json::parse(run.out);
    // The figure stands in a different place for each command: at the top for measure, in the
    // first row for hydrostatics. For float and stability it is worked back from the mass, 2500 kg
    // / 1000 kg/m³ = 2.5 m³.
    const double volume = c.args[0] == "measure" ? j["volume_m3"].get<double>()
                          : c.args[0] == "hydrostatics"
                              ? j["rows"][0]["volume_m3"].get<double>()
                              : j["mass_kg"].get<double>() / 1000;
    EXPECT_DOUBLE_EQ(c.volume, volume);
  }
  const ProgramRun both =
      Run({"float", "boat.json", "--whole-assembly", "--select", "Keel-1"});
  EXPECT_EQ(2, both.status);
  EXPECT_EQ(
      "tarvenholm: --whole-assembly cannot be given with --select; try "
      "'tarvenholm float --help'\n",
      both.err);
}

// Each bad target is paired with a good one for the other option. The run must fail with one line
// on standard error, print nothing, leave the target as it was and not make the good file either.
TEST_F(MeasureCommandTest, SaveAndDrawingRefuseWhatIsNoRegularFile) {
  Write("boat.json", kSelected);
  fs::create_directory(folder_ / "folder");
  // Nothing reads this pipe, so a plain open for writing would wait for a reader and hang the test
  // instead of failing it.
  ASSERT_EQ(0, ::mkfifo((folder_ / "pipe").c_str(), 0644));
  Write("locked.json", "kept");
  fs::permissions(folder_ / "locked.json", fs::perms::owner_read);
  const std::string save = "cannot save the assembly file";
  const std::string draw = "cannot write the drawing";
  struct Case {
    std::string option;
    std::string path;
    std::string error;
  };
  const Case kCases[] = {
      {"--save", "/dev/null",
       "/dev/null: " + save + ": it is a device, not a regular file."},
      {"--svg", "/dev/null",
       "/dev/null: " + draw + ": it is a device, not a regular file."},
      {"--save", "pipe",
       "pipe: " + save + ": it is a named pipe (FIFO), not a regular file."},
      {"--svg", "pipe",
       "pipe: " + draw + ": it is a named pipe (FIFO), not a regular file."},
      {"--save", "folder",
       "folder: " + save + ": it is a folder, not a regular file."},
      {"--svg", "folder",
       "folder: " + draw + ": it is a folder, not a regular file."},
      {"--save", "locked.json", "locked.json: " + save + ": it is read-only."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.option + " " + c.path);
    // With both outputs, a refused one leaves the other unwritten too.
    const std::vector<std::string> args =
        c.option == "--save"
            ? std::vector<std::string>{"measure",     "boat.json", "--svg",
                                       "drawing.svg", "--save",    c.path}
            : std::vector<std::string>{"measure", "boat.json", "--svg",
                                       c.path,    "--save",    "saved.json"};
    const ProgramRun run = Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("tarvenholm: " + c.error + "\n", run.err);
  }
  // A program that renamed a new file over its target would turn /dev/null into a regular file; it
  // must still be a character device.
  struct stat null_status;
  ASSERT_EQ(0, ::stat("/dev/null", &null_status));
  EXPECT_TRUE(S_ISCHR(null_status.st_mode));
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
  EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
  EXPECT_EQ("kept", Read("locked.json"));
  // Neither drawing.svg nor saved.json may be here, nor a temporary file. The home entry is not
  // made by this test's own steps; it comes with the folder.
  EXPECT_EQ((std::vector<std::string>{"boat.json", "folder", "home",
                                      "locked.json", "pipe"}),
            Entries());
}

// A write that fails part way must leave boat.json byte for byte as it was, with no drawing and no
// temporary file beside it.
TEST_F(MeasureCommandTest, WritesThatRunOutOfSpaceLeaveTheOldFiles) {
  Write("boat.json", kSelected);
  const std::string original = Read("boat.json");
  // A file-size limit makes the writes stop part way, as a full disk does.
  // The program starts with it, and with SIGXFSZ ignored so that the write
  // fails instead of ending the program.
  auto run_limited = [&](const std::vector<std::string>& args) {
    rlimit old_limit;
    // EXPECT rather than ASSERT, since a fatal assertion returns void and this lambda returns a
    // ProgramRun.
    EXPECT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old_limit));
    rlimit small = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without privileges. Sixteen bytes above the original must be too little for both the drawing
    // and the file as saved with --marker.
    small.rlim_cur = original.size() + 16;
    // Ignored before the limit drops, so that this process is covered too; the old handler is put
    // back only after the old limit.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const ProgramRun run = Run(args);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    return run;
  };
  // Taken from the C library, as the words for EFBIG differ between systems.
  const std::string cause = std::strerror(EFBIG);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case kCases[] = {
      {{"measure", "boat.json", "--marker", "--save", "boat.json"},
       "boat.json: cannot save the assembly file: " + cause + "."},
      // The drawing fails first, and the save is not made.
      {{"measure", "boat.json", "--marker", "--svg", "boat.svg", "--save",
        "boat.json"},
       "boat.svg: cannot write the drawing: " + cause + "."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    const ProgramRun run = run_limited(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("tarvenholm: " + c.error + "\n", run.err);
    EXPECT_EQ(original, Read("boat.json"));
    EXPECT_EQ((std::vector<std::string>{"boat.json", "home"}), Entries());
  }
}

// The links must stay links and their targets take the new contents; replacing a link itself would
// leave the file behind it unchanged.
TEST_F(MeasureCommandTest, SaveAndDrawingWriteThroughLinksAndKeepTheMode) {
  Write("models/boat.json", kSelected);
  Write("models/boat.svg", "old drawing");
  // Owner read and write only, 0600, differs from the 0644 a new file gets under the common umask
  // 022, so a mode that was not carried over shows.
  fs::permissions(folder_ / "models/boat.json",
                  fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("models/boat.json", folder_ / "current.json");
  fs::create_symlink("models/boat.svg", folder_ / "current.svg");
  const ProgramRun run = Run({"measure", "current.json", "--marker", "--save",
                              "current.json", "--svg", "current.svg"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(fs::is_symlink(folder_ / "current.json"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "current.svg"));
  EXPECT_THAT(Read("models/boat.json"), ::testing::HasSubstr("COV_Helper"));
  EXPECT_THAT(Read("models/boat.svg"), ::testing::HasSubstr("<svg"));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(folder_ / "models/boat.json").permissions());
  // Entries lists the test folder only, so the targets' folder is read here, to show that no
  // temporary file stays beside them.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_ / "models"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"boat.json", "boat.svg"}), names);
}

// A mesh path is relative to the file that holds it. Saved through the link it must suit
// models/saved.json, hence tet.stl; relative to the link's own folder it would be models/tet.stl,
// which from models/saved.json would lead to models/models/tet.stl.
TEST_F(MeasureCommandTest, SaveThroughALinkWritesMeshPathsForItsTarget) {
  // A tetrahedron of volume 1/6 m^3 beside the model the link points into.
  Write("models/tet.stl",
        "solid t\n"
        "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\n"
        "vertex 1 0 0\nendloop\nendfacet\n"
        "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
        "vertex 0 0 1\nendloop\nendfacet\n"
        "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\n"
        "vertex 0 1 0\nendloop\nendfacet\n"
        "facet normal 0 0 0\nouter loop\nvertex 1 0 0\nvertex 0 1 0\n"
        "vertex 0 0 1\nendloop\nendfacet\n"
        "endsolid t\n");
  Write("models/boat.json", R"({"root": {"name": "A", "components": [
    {"name": "Tet-1", "body": {"mesh": "tet.stl"}}]}})");
  Write("models/saved.json", "old");
  fs::create_symlink("models/saved.json", folder_ / "saved-link.json");
  const ProgramRun save =
      Run({"measure", "models/boat.json", "--save", "saved-link.json"});
  ASSERT_EQ(0, save.status) << save.err;
  EXPECT_EQ("tet.stl",
            Json::parse(Read(
                "models/saved.json"))["root"]["components"][0]["body"]["mesh"]);
  const ProgramRun again = Run({"measure", "models/saved.json"});
  EXPECT_EQ(0, again.status) << again.err;
  EXPECT_EQ(Run({"measure", "models/boat.json"}).out, again.out);
}

// A mesh made of two convex hulls that share a face, as robot collision
// meshes are: measured, both hulls counted whole, with a note; JSON gives
// its shells.
TEST_F(MeasureCommandTest, HullsThatShareAFaceAreMeasuredWithTheirShells) {
  // The cube [0, 1]^3 inside the box [0, 2] x [0, 1]^2; both have the face
  // at x = 0 (triangles 9 and 10 of each).
  std::string hulls = BoxStlBetween({0, 0, 0}, {1, 1, 1});
  // Cuts the closing line off the first box; the opening line of the second is dropped below, so
  // that the file holds one solid of 24 triangles.
  hulls.erase(hulls.rfind("endsolid"));
  const std::string box = BoxStlBetween({0, 0, 0}, {2, 1, 1});
  // The second box's triangles are numbered on from 13: its triangle 9 becomes 12 + 9 = 21 and
  // repeats the first box's 9, and 22 repeats 10. The shared face has four sides and a diagonal,
  // the 5 edges of the second note.
  hulls += box.substr(box.find('\n') + 1);
  Write("hulls.stl", hulls);
  const ProgramRun run =
      Run({"measure", "hulls.stl", "--units", "m", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "tarvenholm: note: hulls.stl: the mesh is made of 2 shells that share "
      "faces (triangle 21 repeats triangle 9, 2 repeats in all); a region "
      "inside two shells counts once for each.\n"
      "tarvenholm: note: hulls.stl: the mesh is closed but not manifold: 5 "
      "edges are shared by more than two triangles.\n",
      run.err);
  const Json doc = Json::parse(run.out);
  // 1 m³ for the cube and 2 m³ for the box, although the two together fill only 2 m³.
  EXPECT_DOUBLE_EQ(3, doc["volume_m3"].get<double>());
  EXPECT_EQ(2, doc["bodies"][0]["shells"]);
}

// --check-overlap says, after the measure's own notes, whether a mesh's
// shells cross or lie one inside another; every command that measures
// takes it.
TEST_F(MeasureCommandTest, CheckOverlapSaysWhichShellsOverlap) {
  // Joins the unit cube, triangles 1 to 12, and a box between the given corners, triangles 13 to
  // 24, into one solid, so that two shells lie in one file.
  auto two = [](const std::array<double, 3>& low,
                const std::array<double, 3>& high) {
    std::string stl = BoxStlBetween({0, 0, 0}, {1, 1, 1});
    stl.erase(stl.rfind("endsolid"));
    const std::string other = BoxStlBetween(low, high);
    return stl + other.substr(other.find('\n') + 1);
  };
  // The cube fills the half of this box up to x = 1, so the two overlap without passing through
  // each other.
  Write("hulls.stl", two({0, 0, 0}, {2, 1, 1}));
  // This box runs from x = 0.5 to 1.5 within the cube's y and z, so it comes out through the face
  // at x = 1.
  Write("crossing.stl", two({0.5, 0.25, 0.25}, {1.5, 0.75, 0.75}));
  Write("apart.stl", two({3, 0, 0}, {4, 1, 1}));
  Write("one.stl", BoxStlBetween({0, 0, 0}, {1, 1, 1}));
  struct Case {
    std::vector<std::string> args;
    const char* last_note;
  };
  const Case kCases[] = {
      {{"measure", "hulls.stl"},
       "hulls.stl: part of shell 1 (from triangle 1) of the mesh lies inside "
       "shell 2 (from triangle 13); the region inside both counts once for "
       "each."},
      {{"measure", "crossing.stl"},
       "crossing.stl: shells 1 and 2 of the mesh cross: triangles 11 and 13 "
       "pass through each other; a region inside both shells counts once for "
       "each."},
      {{"measure", "apart.stl"},
       "apart.stl: no two of the mesh's 2 shells overlap."},
      {{"float", "one.stl"}, "one.stl: the mesh is one shell; none overlap."},
      {{"hydrostatics", "apart.stl", "--drafts", "0.5:0.5:1"},
       "apart.stl: no two of the mesh's 2 shells overlap."},
      {{"stability", "crossing.stl", "--heel", "0:10:10"},
       "crossing.stl: shells 1 and 2 of the mesh cross: triangles 11 and 13 "
       "pass through each other; a region inside both shells counts once for "
       "each."},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back("--check-overlap");
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ProgramRun run = Run(args);
    ASSERT_EQ(0, run.status) << run.err;
    const std::string last = "tarvenholm: note: " + std::string(c.last_note);
    // The note is looked for up to its line end but anywhere in the output, since a mesh can bring
    // other notes before it, as the shared faces of hulls.stl do.
    EXPECT_NE(std::string::npos, run.err.find(last + "\n")) << run.err;
  }
  // Without it, no word of overlap.
  EXPECT_EQ(std::string::npos,
            Run({"measure", "crossing.stl"}).err.find("cross:"));
}

}  // namespace
}  // namespace tarvenholm
