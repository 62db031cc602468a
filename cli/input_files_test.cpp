// Runs the built tarvenholm program on inputs that are not what a reader
// expects: named pipes, devices, folders, compressed files, paths with a
// NUL, files over the size limit. Each is refused with one line naming the
// file, quickly, without reading what it cannot use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// An ASCII STL of the unit tetrahedron, outward wound.
std::string TetrahedronStl() {
  std::string stl = "solid tet\n";
  // Each row is one facet, its vertices counter-clockwise as seen from outside. The first row
  // gives (0,1,0) x (1,0,0) = (0,0,-1), which points down and out of the solid. The normals are
  // written as zero, so this order is all that tells which way a facet faces.
  const char* const facets[4][3] = {{"0 0 0", "0 1 0", "1 0 0"},
                                    {"0 0 0", "1 0 0", "0 0 1"},
                                    {"0 0 0", "0 0 1", "0 1 0"},
                                    {"1 0 0", "0 1 0", "0 0 1"}};
  for (const auto& f : facets) {
    stl += " facet normal 0 0 0\n  outer loop\n";
    for (const char* v : f) stl += std::string("   vertex ") + v + "\n";
    stl += "  endloop\n endfacet\n";
  }
  return stl + "endsolid tet\n";
}

// The first bytes of a gzip stream: enough for the magic to be seen.
const char kGzipHead[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03";

// Tests put their files under folder_ and mostly name them relative to it; RunBounded hands the
// same folder to RunProgram.
class InputFilesTest : public ProgramTest {
 protected:
  // Runs the program under a time limit, so a read that blocks fails the
  // test instead of hanging it.
  ProgramRun RunBounded(const std::vector<std::string>& args) {
    // The first argument of timeout is the limit in seconds. When it runs out, timeout stops the
    // program and exits with 124, which is neither the 0 nor the 1 the tests expect; otherwise the
    // program's own exit status comes through.
    std::vector<std::string> bounded = {"10", TARVENHOLM_PROGRAM};
    bounded.insert(bounded.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/timeout", bounded, folder_.string(), env_);
  }
  void Fifo(const std::string& name) {
    // Nothing in these tests opens a pipe's writing end, so a plain open for reading would wait
    // until the time limit. ASSERT_EQ returns from this helper alone; the calling test carries on
    // after a failure.
    ASSERT_EQ(0, ::mkfifo((folder_ / name).c_str(), 0600)) << name;
  }
  // Builds the path as messages show it for geometry named inside an assembly file: joined to the
  // folder and tidied as text. lexically_normal does not consult the disk, so links in the path
  // stay as they are.
  std::string Abs(const std::string& name) const {
    return (folder_ / name).lexically_normal().string();
  }
};

// Covers both ways to reach such an input: named on the command line, and named by a component of
// a readable assembly file. /dev/zero never ends and the pipes have no writer, so reading them to
// the end would run into the time limit.
TEST_F(InputFilesTest, WhatIsNoRegularFileIsRefusedUnread) {
  Fifo("pipe.json");
  Fifo("pipe.stl");
  Fifo("pipe.step");
  fs::create_directories(folder_ / "folder.stl");
  // The assembly files from here on are ordinary and parse, so the refusal comes while a body's
  // geometry is loaded and must carry the place in the JSON and the component's name.
  Write("pipe-mesh.json", R"({"root": {"name": "A", "components": [
    {"name": "Hull", "body": {"mesh": "pipe.stl"}}]}})");
  Write("pipe-step.json", R"({"root": {"name": "A", "components": [
    {"name": "Keel", "body": {"step": "pipe.step"}}]}})");
  Write("device-mesh.json", R"({"root": {"name": "A", "components": [
    {"name": "Hull", "body": {"mesh": "/dev/zero"}}]}})");
  Write("folder-mesh.json", R"({"root": {"name": "A", "components": [
    {"name": "Hull", "body": {"mesh": "folder.stl"}}]}})");
  const std::string fifo = ": it is a named pipe (FIFO), not a regular file.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The extension decides which kind of file the message speaks of: .stl is a mesh, .step a STEP
  // file, and /dev/zero, with none, counts as an assembly file. A path typed on the command line
  // is shown as typed, while a relative one inside an assembly file is shown in full, as Abs
  // builds it.
  const Case kCases[] = {
      {{"measure", "/dev/zero"},
       "tarvenholm: /dev/zero: cannot read the assembly file: it is a device, "
       "not a regular file.\n"},
      {{"float", "/dev/zero"},
       "tarvenholm: /dev/zero: cannot read the assembly file: it is a device, "
       "not a regular file.\n"},
      {{"measure", "pipe.json"},
       "tarvenholm: pipe.json: cannot read the assembly file" + fifo},
      {{"measure", "pipe.stl"},
       "tarvenholm: pipe.stl: cannot read the mesh file" + fifo},
      {{"measure", "pipe.step"},
       "tarvenholm: pipe.step: cannot read the STEP file" + fifo},
      {{"measure", "folder.stl"},
       "tarvenholm: folder.stl: the mesh is not a regular file.\n"},
      {{"measure", "pipe-mesh.json"},
       "tarvenholm: pipe-mesh.json: at /root/components/0/body (component "
       "\"Hull\"): " +
           Abs("pipe.stl") + ": cannot read the mesh file" + fifo},
      {{"measure", "pipe-step.json"},
       "tarvenholm: pipe-step.json: at /root/components/0/body (component "
       "\"Keel\"): " +
           Abs("pipe.step") + ": cannot read the STEP file" + fifo},
      {{"measure", "device-mesh.json"},
       "tarvenholm: device-mesh.json: at /root/components/0/body (component "
       "\"Hull\"): /dev/zero: cannot read the mesh file: it is a device, not "
       "a regular file.\n"},
      {{"measure", "folder-mesh.json"},
       "tarvenholm: folder-mesh.json: at /root/components/0/body (component "
       "\"Hull\"): " +
           Abs("folder.stl") + ": the mesh is not a regular file.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    const ProgramRun run = RunBounded(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ("", run.out);
  }
}

TEST_F(InputFilesTest, LinksToRegularFilesAreFollowed) {
  Write("real/tet.stl", TetrahedronStl());
  Write("real/boat.json", R"({"root": {"name": "A", "components": [
    {"name": "Tet", "body": {"mesh": "tet.stl"}}]}})");
  // A relative link target is resolved from the folder that holds the link, not from the working
  // folder. So this one names real/, while link.stl below, itself inside real/, names just
  // tet.stl.
  fs::create_symlink("real/tet.stl", folder_ / "tet.stl");
  fs::create_symlink("real/boat.json", folder_ / "boat.json");
  fs::create_symlink("tet.stl", folder_ / "real" / "link.stl");
  Write("linked-mesh.json", R"({"root": {"name": "A", "components": [
    {"name": "Tet", "body": {"mesh": "real/link.stl"}}]}})");
  for (const char* file : {"tet.stl", "boat.json", "linked-mesh.json"}) {
    SCOPED_TRACE(file);
    const ProgramRun run = RunBounded({"measure", file, "--format", "csv"});
    EXPECT_EQ("", run.err);
    EXPECT_EQ(0, run.status);
    // The unit tetrahedron holds 1/6 m^3, printed in full double precision. The commas on both
    // sides pin the whole CSV field, so a longer number that merely contains these digits does not
    // match.
    EXPECT_THAT(run.out, ::testing::HasSubstr(",0.16666666666666666,"));
  }
}

TEST_F(InputFilesTest, CompressedFilesAreRefusedByTheirFirstBytes) {
  // The length is given because the bytes include zeros: a string built from the pointer alone
  // would end after three bytes. sizeof counts the closing NUL, hence 11 - 1 = 10.
  const std::string gzip(kGzipHead, sizeof kGzipHead - 1);
  // The extension does not matter: the bytes do.
  Write("boat.json.gz", gzip);
  Write("boat.json", gzip);
  Write("hull.stl", gzip);
  Write("keel.step", gzip);
  Write("t20_data.step.gz", gzip);
  Write("mesh.json", R"({"root": {"name": "A", "components": [
    {"name": "Hull", "body": {"mesh": "hull.stl"}}]}})");
  Write("step.json", R"({"root": {"name": "A", "components": [
    {"name": "Keel", "body": {"step": "keel.step"}}]}})");
  // One byte of the magic alone is no gzip file: the JSON parser judges it.
  Write("half.json", "\x1f");
  const std::string advice =
      ": the file is gzip-compressed; decompress it first (gunzip).\n";
  struct Case {
    std::string file;
    std::string err;
  };
  const Case kCases[] = {
      {"boat.json.gz", "tarvenholm: boat.json.gz" + advice},
      {"boat.json", "tarvenholm: boat.json" + advice},
      {"hull.stl", "tarvenholm: hull.stl" + advice},
      {"keel.step", "tarvenholm: keel.step" + advice},
      {"t20_data.step.gz", "tarvenholm: t20_data.step.gz" + advice},
      {"mesh.json",
       "tarvenholm: mesh.json: at /root/components/0/body (component "
       "\"Hull\"): " +
           Abs("hull.stl") + advice},
      {"step.json",
       "tarvenholm: step.json: at /root/components/0/body (component "
       "\"Keel\"): " +
           Abs("keel.step") + advice},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = RunBounded({"measure", c.file});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.err, run.err);
  }
  // The text after the prefix is left open, so this case cannot join the table, which compares
  // whole messages. Column 1 places the fault at the lone byte.
  const ProgramRun half = RunBounded({"measure", "half.json"});
  EXPECT_EQ(1, half.status);
  EXPECT_THAT(half.err, ::testing::StartsWith(
                            "tarvenholm: half.json: at line 1, column 1: "
                            "malformed JSON: "));
}

TEST_F(InputFilesTest, AnAssemblyFileOverTheLimitIsRefusedUnread) {
  // Sparse: the size is there without the bytes, and reading it would take
  // far longer than the refusal.
  Write("huge.json", "");
  // 256 << 20 is 268435456, the limit itself; one more byte gives the 268435457 in the message,
  // the smallest size over it.
  fs::resize_file(folder_ / "huge.json", (uint64_t{256} << 20) + 1);
  const ProgramRun run = RunBounded({"measure", "huge.json"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "tarvenholm: huge.json: the assembly file holds 268435457 bytes; "
      "assembly files over 256 MiB are refused.\n",
      run.err);
}

TEST_F(InputFilesTest, AGeometryPathWithANulIsRefusedWhole) {
  Write("cube", TetrahedronStl());
  // The raw string keeps the escape as six plain characters, so the NUL comes into being when the
  // JSON is decoded. A path cut off there would read "cube", which exists and holds a valid mesh,
  // so the wrong file could be measured without a word.
  Write("nul.json", R"({"root": {"name": "A", "components": [
    {"name": "Cube", "body": {"mesh": "cube\u0000.stl"}}]}})");
  Write("nul-step.json", R"({"root": {"name": "A", "components": [
    {"name": "Cube", "body": {"step": "cube\u0000.step"}}]}})");
  struct Case {
    std::string file;
    std::string err;
  };
  // The fault lies in the value itself, so the place ends in /mesh or /step, whereas a geometry
  // file that cannot be read is reported at /body. The message shows the NUL as the four
  // characters \x00.
  const Case kCases[] = {
      {"nul.json",
       "tarvenholm: nul.json: at /root/components/0/body/mesh: the path "
       "\"cube\\x00.stl\" holds a NUL character, which no file name can.\n"},
      {"nul-step.json",
       "tarvenholm: nul-step.json: at /root/components/0/body/step: the path "
       "\"cube\\x00.step\" holds a NUL character, which no file name can.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = RunBounded({"measure", c.file});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.err, run.err);
  }
}

// The add-in's own messages stay as its message box shows them; the
// console line puts the file, and the component a fault came from, first.
TEST_F(InputFilesTest, MeasuringErrorsNameTheFileAndTheComponent) {
  Write("state.json", R"({"root": {"name": "A", "components": [
    {"name": "Odd", "state": 70000}]}})");
  // The add-in steps a 16-bit index over the children: past 32767 it fails
  // on the step after the last child, or on the last index itself.
  for (const auto& [name, count] :
       {std::pair<std::string, int>{"wide.json", 32768},
        {"wider.json", 40000}}) {
    std::string text = R"({"root": {"name": "Top", "components": [
        {"name": "Wide", "components": [)";
    for (int i = 0; i < count; ++i) {
      text +=
          (i ? ",{\"name\":\"P" : "{\"name\":\"P") + std::to_string(i) + "\"}";
    }
    Write(name, text + "]}]}}");
  }
  // 1e308 m^3 at 1000 kg/m^3: the part's own mass is not finite.
  Write("huge.json", R"({"root": {"name": "A", "components": [
    {"name": "Small", "body": {"centroid": [0, 0, 0], "volume": 1}},
    {"name": "Huge", "body": {"centroid": [0, 0, 0], "volume": 1e308}},
    {"name": "Last", "body": {"centroid": [0, 0, 0], "volume": 1}}]}})");
  // Each mass is finite; only their sum is not, which no part is to blame
  // for.
  Write("sum.json", R"({"root": {"name": "A", "components": [
    {"name": "B", "body": {"centroid": [0, 0, 0], "volume": 1, "mass": 1e308}},
    {"name": "C", "body": {"centroid": [0, 0, 0], "volume": 1,
     "mass": 1e308}}]}})");
  Write("hidden.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "state": "suppressed",
     "body": {"centroid": [0, 0, 0], "volume": 1}}]}})");
  const std::string overflow =
      " does not fit a 16-bit integer (-32768 to 32767).\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // In sum.json 1e308 + 1e308 = 2e308 is past the largest double, about 1.8e308, and the message
  // names the file with no component. In hidden.json the one part is suppressed, which leaves
  // nothing to measure, and again no component is named.
  const Case kCases[] = {
      {{"measure", "state.json"},
       "tarvenholm: state.json (component \"Odd\"): Could not measure the "
       "selection: Overflow while reading the suppression state of a "
       "component: 70000" +
           overflow},
      {{"float", "state.json"},
       "tarvenholm: state.json (component \"Odd\"): Could not measure the "
       "selection: Overflow while reading the suppression state of a "
       "component: 70000" +
           overflow},
      {{"measure", "wide.json"},
       "tarvenholm: wide.json (component \"Wide\"): Could not measure the "
       "selection: Overflow while stepping to the next child of a component: "
       "32768" +
           overflow},
      {{"measure", "wider.json"},
       "tarvenholm: wider.json (component \"Wide\"): Could not measure the "
       "selection: Overflow while taking the upper bound of the child array "
       "of a component: 39999" +
           overflow},
      {{"measure", "huge.json"},
       "tarvenholm: huge.json (component \"Huge\"): Could not measure the "
       "selection: Floating-point error: invalid operation.\n"},
      {{"measure", "sum.json"},
       "tarvenholm: sum.json: Could not measure the selection: "
       "Floating-point error: overflow.\n"},
      {{"measure", "hidden.json"},
       "tarvenholm: hidden.json: Could not measure the selection: Nothing "
       "measurable was found: no component in the selection or the assembly "
       "has a body that the options let in.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProgramRun run = RunBounded(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ("", run.out);
  }
}

// File names are bytes; JSON text is UTF-8. Names shown in JSON get U+FFFD
// for each bad byte; a geometry path a saved file would name is refused, as
// a replaced path would name another file.
TEST_F(InputFilesTest, NamesThatAreNotUtf8) {
  // Byte E5 is a whole letter in Latin-1, but in UTF-8 it opens a three-byte sequence, and the r
  // after it cannot continue one. A \x escape takes in every hex digit that follows, so the next
  // letter in these literals must not be a to f.
  const std::string latin1_folder = "d\xe5r";
  const std::string boat = "b\xe5t.json";
  Write("t.stl", TetrahedronStl());
  Write("k\xe5l.stl", TetrahedronStl());
  Write(latin1_folder + "/t.stl", TetrahedronStl());
  const char kBoat[] = R"({"root": {"name": "A", "components": [
    {"name": "H", "body": {"mesh": "t.stl"}}]}})";
  Write(boat, kBoat);
  Write(latin1_folder + "/x.json", kBoat);
  // The folder exists beforehand, so the refused save at the end cannot be down to a missing
  // folder.
  fs::create_directories(folder_ / "out");

  const ProgramRun json = RunBounded({"measure", boat, "--format", "json"});
  EXPECT_EQ("", json.err);
  EXPECT_EQ(0, json.status);
  // The document name is the file name without its extension, and EF BF BD is U+FFFD in UTF-8: one
  // bad byte gives one such character.
  EXPECT_THAT(json.out,
              ::testing::HasSubstr("\"document\": \"b\xef\xbf\xbdt\""));

  const ProgramRun mesh =
      RunBounded({"measure", "k\xe5l.stl", "--format", "json"});
  EXPECT_EQ("", mesh.err);
  EXPECT_EQ(0, mesh.status);
  // For a bare mesh the component's name is taken from the file: the name without its extension,
  // followed by -1.
  EXPECT_THAT(mesh.out,
              ::testing::HasSubstr("\"component\": \"k\xef\xbf\xbdl-1\""));

  // Every command's JSON shows the same replacement.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"float", "k\xe5l.stl"},
        std::vector<std::string>{"hydrostatics", "k\xe5l.stl", "--drafts",
                                 "0.1:0.2:0.1"},
        std::vector<std::string>{"stability", "k\xe5l.stl", "--heel",
                                 "0:20:10"}}) {
    std::vector<std::string> with_json = args;
    with_json.insert(with_json.end(), {"--format", "json"});
    const ProgramRun run = RunBounded(with_json);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("k\xef\xbf\xbdl"));
  }

  // The title comes from the file name; the mesh path stays "t.stl".
  const ProgramRun saved = RunBounded({"measure", boat, "--save", "boat.json"});
  EXPECT_EQ("", saved.err);
  EXPECT_EQ(0, saved.status);
  std::ifstream in(folder_ / "boat.json", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in),
                         std::istreambuf_iterator<char>()};
  EXPECT_THAT(text, ::testing::HasSubstr("\"title\": \"b\xef\xbf\xbdt\""));
  EXPECT_THAT(text, ::testing::HasSubstr("\"mesh\": \"t.stl\""));
  const ProgramRun again = RunBounded({"measure", "boat.json"});
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(RunBounded({"measure", boat}).out, again.out);

  // Saved beside its mesh the path is "t.stl"; elsewhere it would be
  // "../d\xe5r/t.stl".
  const ProgramRun beside = RunBounded({"measure", latin1_folder + "/x.json",
                                        "--save", latin1_folder + "/y.json"});
  EXPECT_EQ("", beside.err);
  EXPECT_EQ(0, beside.status);
  const ProgramRun away = RunBounded(
      {"measure", latin1_folder + "/x.json", "--save", "out/y.json"});
  EXPECT_EQ(1, away.status);
  // On the console line the bad byte is shown as \xE5 rather than replaced, so the name stays
  // recognizable.
  EXPECT_EQ(
      "tarvenholm: out/y.json: cannot save the assembly file: the mesh path "
      "\"../d\\xE5r/t.stl\" of component \"H\" is not valid UTF-8, which a "
      "JSON file cannot hold.\n",
      away.err);
  EXPECT_FALSE(fs::exists(folder_ / "out" / "y.json"));
  // An empty folder also rules out a temporary file left behind by the refused save.
  EXPECT_TRUE(fs::is_empty(folder_ / "out"));
}

}  // namespace
}  // namespace tarvenholm
