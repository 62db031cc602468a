/*
 * Feeds broken assembly files to the reader and compares the error text it gives, word for word
 * where the text is fixed. The tests write their inputs with Write, which returns the path, then
 * hand that path to ReadError and expect a message that opens with it. One test runs a table of
 * small faults, one covers extreme nesting, bad encoding and an absent file, and one covers an
 * error raised while a mesh is measured. A change to the wording of a message, to the place it
 * names or to the order of the reader's checks shows up here.
 */
#include "formats/assembly_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "formats/testing/scratch_folder.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

using AssemblyFileTest = ScratchFolderTest;

// Each input is expected to give one message, so a case also fixes which check speaks first. A
// body holding just "weight" is told which fields a body needs, not that "weight" is unknown,
// while a body holding just "volume" is told that "centroid" is missing.
TEST_F(AssemblyFileTest, BadInputNamesFilePlaceAndFault) {
  struct Case {
    // Passed on as a C string, which ends at the first NUL byte. The mesh path case therefore
    // spells its NUL as a JSON escape, and the character comes into being only when the JSON is
    // parsed.
    const char* text;
    const char* message;  // after "<path>: "
  };
  // Columns count from 1 and point at the character where parsing stopped: in the first case the
  // closing brace after the comma is character 23, and in the 0x10 case the 0 is read as a whole
  // number, so the fault is the x at 14. The overflow of 1e400 comes without line and column. The
  // state 4294967296 is 2^32, one past the largest unsigned 32-bit value. Transforms are tried at
  // 12 and 17 numbers, just outside the permitted 13 to 16. Duplicate names are reported where the
  // second one stands.
  const Case kCases[] = {
      {"{\"root\": {\"name\": \"A\",}}",
       "at line 1, column 23: malformed JSON: syntax error while parsing "
       "object key - unexpected '}'; expected string literal."},
      {"[1, 2]", "at /: expected an object, found an array."},
      {"{}", "at /: the field \"root\" is missing."},
      {"{\"root\": null, \"colour\": 1}",
       "at /: unknown field \"colour\" (known fields: $schema, title, "
       "density, root, selection, features)."},
      {"{\"$schema\": 1, \"root\": null}",
       "at /$schema: expected a string, found a number."},
      {"{\"root\": {\"name\": \"A\", \"name\": \"B\"}}",
       "at /: malformed JSON: an object has the key \"name\" twice."},
      {"{\"root\": {}}", "at /root: the field \"name\" is missing."},
      {"{\"root\": {\"name\": 5}}",
       "at /root/name: expected a string, found a number."},
      {"{\"root\": {\"name\": \"A\\u0007\"}}",
       "at /root/name: the component name \"A\\x07\" holds a control "
       "character."},
      {"{\"root\": {\"name\": \"A\", \"components\": [{\"name\": \"B\"}, "
       "{\"name\": \"A\"}]}}",
       "at /root/components/1/name: the component name \"A\" is used twice "
       "(first at /root)."},
      {"{\"root\": {\"name\": \"A\", \"state\": \"frozen\"}}",
       "at /root/state: unknown state \"frozen\" (use resolved, lightweight, "
       "suppressed or an integer code)."},
      {"{\"root\": {\"name\": \"A\", \"state\": 4294967296}}",
       "at /root/state: the integer is out of the range of a 32-bit code."},
      // A suppressed component's transform is checked all the same.
      {"{\"root\": {\"name\": \"A\", \"components\": [{\"name\": \"B\"}, "
       "{\"name\": \"C\", \"state\": \"suppressed\", \"transform\": "
       "[1,0,0,0,1,0,0,0,1,0,0,0]}]}}",
       "at /root/components/1/transform: a transform has 13 to 16 numbers, "
       "this one has 12."},
      {"{\"root\": {\"name\": \"A\", \"transform\": "
       "[1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,0]}}",
       "at /root/transform: a transform has 13 to 16 numbers, this one has "
       "17."},
      {"{\"root\": {\"name\": \"A\", \"transform\": "
       "[1,0,0,0,1,0,0,0,1,0,0,\"x\",1]}}",
       "at /root/transform/11: expected a number, found a string."},
      {"{\"density\": -1000, \"root\": null}",
       "at /density: a density cannot be negative."},
      {"{\"root\": {\"name\": \"A\", \"components\": [{\"name\": \"B\", "
       "\"density\": -0.5}]}}",
       "at /root/components/0/density: a density cannot be negative."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": -1e-9}}}",
       "at /root/body/volume: a volume cannot be negative."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": 1, \"mass\": -3}}}",
       "at /root/body/mass: a mass cannot be negative."},
      // JSON has no hexadecimal numbers.
      {"{\"density\": 0x10, \"root\": null}",
       "at line 1, column 14: malformed JSON: syntax error while parsing "
       "object - invalid literal; last read: '0x'; expected '}'."},
      {"{\"density\": 1e400, \"root\": null}",
       "malformed JSON: number overflow parsing '1e400'."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": 1, \"inertia\": \"shell\"}}}",
       "at /root/body/inertia: a shell's inertia is taken from the body's "
       "surface, and a body given by its centroid and volume has none; give "
       "its geometry file instead."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": 1, \"inertia\": \"hollow\"}}}",
       "at /root/body/inertia: unknown inertia \"hollow\" (use solid or "
       "shell)."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": 1, \"inertia\": 1}}}",
       "at /root/body/inertia: expected a string, found a number."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"volume\": 1}}}",
       "at /root/body: the field \"centroid\" is missing."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [1, 2], "
       "\"volume\": 1}}}",
       "at /root/body/centroid: expected 3 numbers, found 2."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"weight\": 1}}}",
       "at /root/body: a body needs \"centroid\" and \"volume\", or "
       "\"mesh\"."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"mesh\": \"a.stl\", "
       "\"units\": \"ft\"}}}",
       "at /root/body/units: unknown units \"ft\" (use m, mm or in)."},
      {"{\"root\": {\"name\": \"A\", \"body\": {\"mesh\": "
       "\"cube\\u0000.stl\"}}}",
       "at /root/body/mesh: the path \"cube\\x00.stl\" holds a NUL "
       "character, which no file name can."},
      {"{\"root\": {\"name\": \"A\", \"measurable\": 0}}",
       "at /root/measurable: expected true or false, found a number."},
      {"{\"root\": {\"name\": \"A\"}, \"selection\": [\"B\"]}",
       "at /selection/0: the selection names the component \"B\", which the "
       "file does not have."},
      {"{\"root\": {\"name\": \"A\"}, \"selection\": [{\"component\": "
       "\"A\"}]}",
       "at /selection/0: the field \"type\" is missing."},
      {"{\"root\": null, \"features\": [{\"name\": \"S\", \"type\": "
       "\"sketch\"}]}",
       "at /features/0/type: unknown feature type \"sketch\" (use 3dsketch, "
       "coordsys or other)."},
      {"{\"root\": null, \"features\": [{\"name\": \"S\", \"type\": "
       "\"other\"}, {\"name\": \"S\", \"type\": \"other\"}]}",
       "at /features/1/name: the feature name \"S\" is used twice."},
      {"{\"root\": null, \"features\": [{\"name\": \"C\", \"type\": "
       "\"coordsys\", \"origin\": \"S\"}, {\"name\": \"S\", \"type\": "
       "\"3dsketch\", \"points\": [[0, 0, 0]]}]}",
       "at /features/0/origin: \"S\" is not a 3D sketch listed before this "
       "coordinate system."},
      {"{\"root\": null, \"features\": [{\"name\": \"S\", \"type\": "
       "\"3dsketch\"}, {\"name\": \"C\", \"type\": \"coordsys\", \"origin\": "
       "\"S\"}]}",
       "at /features/1: the sketch \"S\" has no point \"Point1\"."},
  };
  // The cases are independent, and EXPECT_EQ lets the loop go on after a mismatch, so one run
  // lists all the cases that differ.
  for (const Case& c : kCases) {
    // All cases share the file name bad.json, so the path in a failure can't tell them apart; the
    // trace adds the JSON text that can.
    SCOPED_TRACE(c.text);
    const std::string path = Write("bad.json", c.text);
    EXPECT_EQ(path + ": " + c.message, ReadError(path));
  }
}

// These inputs are built in code because they are too long for the table, hold a raw byte or need
// no file at all.
TEST_F(AssemblyFileTest, HostileFilesGiveClearErrors) {
  // The brackets balance, so this is well-formed JSON and its depth is what gets it refused. At
  // 100000 levels it is a hundred times over kMaxAssemblyFileDepth, deep enough to endanger the
  // stack of a parser that recurses without a limit.
  const std::string deep =
      Write("deep.json", "{\"root\": " + std::string(100000, '[') +
                             std::string(100000, ']') + "}");
  // The limit is spelled out as 1000 in the expected text, so changing kMaxAssemblyFileDepth means
  // changing this line too.
  EXPECT_EQ(deep + ": at /: the file nests deeper than 1000 levels.",
            ReadError(deep));
  // The byte E5 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence. The t after
  // it is no continuation byte, so the fault is found at the t, column 14, and not at the E5 in
  // column 13. The t is also no hexadecimal digit, which is what ends the C++ escape after E5.
  const std::string latin1 =
      Write("latin1.json", "{\"title\": \"B\xE5t\", \"root\": null}");
  EXPECT_EQ(latin1 +
                ": at line 1, column 14: malformed JSON: syntax error while "
                "parsing value - invalid string: ill-formed UTF-8 byte; last "
                "read: '\"B\\xE5t'.",
            ReadError(latin1));
  // Only the start is compared, because the cause after the last colon may be worded differently
  // from one platform to another.
  EXPECT_THAT(ReadError(Path("missing.json")),
              ::testing::StartsWith(Path("missing.json") +
                                    ": cannot open the assembly file: "));
}

// An error from the mesh reader has to keep its own text and gain the assembly file, the JSON
// pointer and the component name in front, since the mesh path alone would not show which
// component asked for it.
TEST_F(AssemblyFileTest, MeshErrorsNameTheAssemblyComponentAndMesh) {
  // No hull.stl is written here, so measuring the mesh is bound to fail. The assembly itself is
  // valid, which lets the reader get as far as the mesh.
  const std::string path = Write("boat.json", R"({"root": {"name": "Boat",
      "components": [{"name": "Hull", "body": {"mesh": "hull.stl"}}]}})");
  // The JSON gives the bare name hull.stl, yet the message shows its full path beside boat.json,
  // so this also checks that mesh paths are resolved from the assembly file's folder.
  EXPECT_EQ(path + ": at /root/components/0/body (component \"Hull\"): " +
                Path("hull.stl") + ": the mesh file does not exist.",
            ReadError(path));
}

}  // namespace
}  // namespace tarvenholm
