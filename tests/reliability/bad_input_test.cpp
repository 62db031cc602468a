// Malformed input from outside: assembly files and STL meshes of every kind
// of damage give a clear error naming the file, and a settings file that
// cannot be read, cannot be written or holds garbage gives the settings
// errors through the Application and is left exactly as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "addin/application.h"
#include "addin/ini_settings_store.h"
#include "base/error.h"
#include "formats/assembly_file.h"
#include "formats/stl_reader.h"
#include "host/sim/sim_model.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary directory. The process id and
// the test's name are both in the folder's name, so test processes running at the same time do not
// write into each other's files.
class ScratchFolder : public ::testing::Test {
 protected:
  ScratchFolder() {
    dir_ = fs::temp_directory_path() /
           ("tarvenholm_reliability_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder of this name can remain from a run that was killed
    // before its destructor; its files would otherwise mix with this test's.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ScratchFolder() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  // Replaces a file of the same name, which lets a loop write settings.ini anew in each round.
  // Binary mode keeps CR LF and control bytes as given, and the stream closes on return, so the
  // file is complete before the caller opens the returned path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
    return Path(name);
  }
  // Reads in binary mode so that a comparison with the written text covers every byte, line ends
  // included. A file that cannot be opened reads as an empty string.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// A binary STL of `triangles` whose header declares `declared` of them.
std::string BinaryStl(const std::vector<std::array<float, 9>>& triangles,
                      uint32_t declared) {
  // The 80 header bytes are spaces, so the file never begins with "solid" and the ASCII reader's
  // reason is the same in every binary case. The size follows the real triangles, not `declared`:
  // 80 + 4 + 50 for each, which makes 284 bytes for four.
  std::string bytes(80, ' ');
  bytes.append(reinterpret_cast<const char*>(&declared), 4);
  for (const auto& t : triangles) {
    // The normal is left zero. With the 36 bytes of vertices and the two zero bytes after them, it
    // fills the 50 bytes of one binary STL triangle.
    const float normal[3] = {0, 0, 0};
    bytes.append(reinterpret_cast<const char*>(normal), 12);
    bytes.append(reinterpret_cast<const char*>(t.data()), 36);
    bytes.append(2, '\0');
  }
  return bytes;
}

// The corner tetrahedron with its vertices at the origin and at 1 on each axis, nine floats (three
// vertices) to a row. The faces close the solid and wind outward: the first gives (0,1,0) x
// (1,0,0) = (0,0,-1), pointing down from the base. The tests therefore start from a sound mesh and
// add one kind of damage.
const std::vector<std::array<float, 9>> kTetrahedron = {
    {0, 0, 0, 0, 1, 0, 1, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 1, 0, 1, 0},
    {1, 0, 0, 0, 1, 0, 0, 0, 1}};

std::string AsciiTetrahedron(const std::string& first_vertex) {
  std::string text = "solid t\n";
  bool first = true;
  for (const auto& t : kTetrahedron) {
    text += "facet normal 0 0 0\nouter loop\n";
    for (int v = 0; v < 3; ++v) {
      if (first && !first_vertex.empty()) {
        text += "vertex " + first_vertex + "\n";
      } else {
        text += "vertex " + std::to_string(t[3 * v]) + " " +
                std::to_string(t[3 * v + 1]) + " " +
                std::to_string(t[3 * v + 2]) + "\n";
      }
      first = false;
    }
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid t\n";
}

using BadFileTest = ScratchFolder;

TEST_F(BadFileTest, DamagedMeshesGiveTheirReason) {
  std::vector<std::array<float, 9>> nan_tetrahedron = kTetrahedron;
  // Indexes count from 0 and messages from 1: row 2 is reported as triangle 3. Element 4 is the y
  // of its second vertex, so the check has to look beyond the first vertex of the first triangle.
  nan_tetrahedron[2][4] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after "<path>: "
  };
  // A file that fits neither format must report both reasons. The binary reason takes bytes 80 to
  // 83 as the count even in a text file: in overflow_ascii.stl they are "0.00", read as 808463920,
  // and 84 + 50 * 808463920 = 40423196084 bytes. A count must match the size exactly, so 3
  // declared (234 bytes) and 5 declared (334) both fail against 284. The word "nan" gets past
  // number parsing and is caught as not finite, while 1e999 already fails as a number.
  const Case kCases[] = {
      {"nan_binary.stl", BinaryStl(nan_tetrahedron, 4),
       "triangle 3 has a coordinate that is not a finite number."},
      {"nan_ascii.stl", AsciiTetrahedron("nan 0 0"),
       "triangle 1 has a coordinate that is not a finite number."},
      {"inf_ascii.stl", AsciiTetrahedron("0 inf 0"),
       "triangle 1 has a coordinate that is not a finite number."},
      {"overflow_ascii.stl", AsciiTetrahedron("0 0 1e999"),
       "the file is neither binary STL (its header declares 808463920 "
       "triangles, which take 40423196084 bytes, but the file has 598) nor "
       "ASCII STL (line 4: the number '1e999' is out of range)."},
      {"short_count.stl", BinaryStl(kTetrahedron, 3),
       "the file is neither binary STL (its header declares 3 triangles, which "
       "take 234 bytes, but the file has 284) nor ASCII STL (it does not begin "
       "with \"solid\")."},
      {"long_count.stl", BinaryStl(kTetrahedron, 5),
       "the file is neither binary STL (its header declares 5 triangles, which "
       "take 334 bytes, but the file has 284) nor ASCII STL (it does not begin "
       "with \"solid\")."},
      {"zero_count.stl", BinaryStl(kTetrahedron, 0),
       "the file is neither binary STL (its header declares 0 triangles, which "
       "take 84 bytes, but the file has 284) nor ASCII STL (it does not begin "
       "with \"solid\")."},
      {"four_vertices.stl",
       "solid q\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 "
       "0\nvertex 0 1 0\nvertex 0 0 1\nendloop\nendfacet\nendsolid q\n",
       "the file is neither binary STL (its header declares 544761204 "
       "triangles, which take 27238060284 bytes, but the file has 118) nor "
       "ASCII STL (line 7: expected 'endloop' in triangle 1, found 'vertex')."},
      {"control_chars.stl", "solid \x01\x02\x7f\nfacet normal\n",
       "the file is neither binary STL (it is shorter than the 84 bytes of a "
       "binary header) nor ASCII STL (line 3: the file ends in triangle 1; "
       "expected a number)."},
      {"long_line.stl", "solid x\nfacet normal " + std::string(1 << 20, '1'),
       "the file is neither binary STL (its header declares 825307441 "
       "triangles, which take 41265372134 bytes, but the file has 1048597) nor "
       "ASCII STL (line 2: a word longer than 256 characters)."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    try {
      MeasureStl(path, LengthUnit::kMetre);
      // This records a failure without throwing, so the loop still goes on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(path + ": " + c.message, e.what());
    }
  }
}

TEST_F(BadFileTest, DamagedAssemblyFilesGiveTheirReason) {
  Write("tetra.stl", BinaryStl(kTetrahedron, 4));
  // The mesh cases below refer to these files by bare name, and the expected messages hold their
  // full paths in this folder. No none.stl is written, which is what the missing-mesh case needs.
  Write("nan.stl", AsciiTetrahedron("nan 0 0"));
  fs::create_directory(Path("folder.stl"));
  // Each of the 600 components opens an object and an array, so with the outermost object and the
  // leaf the text nests 1202 levels, beyond the limit of 1000. All brackets are closed again, so
  // depth is the only thing wrong with it.
  std::string deep_components = "{\"root\": ";
  for (int i = 0; i < 600; ++i)
    deep_components +=
        "{\"name\": \"C" + std::to_string(i) + "\", \"components\": [";
  deep_components += "{\"name\": \"Leaf\"}";
  for (int i = 0; i < 600; ++i) deep_components += "]}";
  deep_components += "}";
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after "<path>: "
  };
  // Columns count bytes from 1. The truncated text is 36 bytes long, so its error is at column 37.
  // In bad_utf8.json the byte C3 at column 21 needs a continuation byte, so the error falls on the
  // 28 after it, at column 22; in overlong_utf8.json C0 is itself illegal, at column 20. The
  // escaped control characters are valid JSON, so those two cases get through the parser and are
  // rejected with the path of the value instead of a line and column.
  const Case kCases[] = {
      {"truncated.json", "{\"root\": {\"name\": \"A\", \"body\": {\"cen",
       "at line 1, column 37: malformed JSON: syntax error while parsing "
       "object key - invalid string: missing closing quote; last read: "
       "'\"cen'; expected string literal."},
      {"empty.json", "",
       "at line 1, column 1: malformed JSON: syntax error while parsing value "
       "- unexpected end of input; expected '[', '{', or a literal."},
      {"nan.json",
       "{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [NaN, 0, 0], "
       "\"volume\": 1}}}",
       "at line 1, column 46: malformed JSON: syntax error while parsing value "
       "- invalid literal; last read: '\"centroid\": [N'."},
      {"huge.json",
       "{\"root\": {\"name\": \"A\", \"body\": {\"centroid\": [0, 0, 0], "
       "\"volume\": -1e999}}}",
       "malformed JSON: number overflow parsing '-1e999'."},
      {"deep.json", deep_components,
       "at /: the file nests deeper than 1000 levels."},
      {"nul_name.json", "{\"root\": {\"name\": \"A\\u0000B\"}}",
       "at /root/name: the component name \"A\\x00B\" holds a control "
       "character."},
      {"newline_title.json", "{\"title\": \"Boat\\n\", \"root\": null}",
       "at /title: the title \"Boat\\x0A\" holds a control character."},
      {"bad_utf8.json", "{\"root\": {\"name\": \"K\xC3\x28l\"}}",
       "at line 1, column 22: malformed JSON: syntax error while parsing value "
       "- invalid string: ill-formed UTF-8 byte; last read: '\"K\\xC3('."},
      {"overlong_utf8.json", "{\"root\": {\"name\": \"\xC0\xAF\"}}",
       "at line 1, column 20: malformed JSON: syntax error while parsing value "
       "- invalid string: ill-formed UTF-8 byte; last read: '\"\\xC0'."},
      {"mesh_is_folder.json",
       "{\"root\": {\"name\": \"A\", \"body\": {\"mesh\": \"folder.stl\"}}}",
       "at /root/body (component \"A\"): " + Path("folder.stl") +
           ": the mesh is not a regular file."},
      {"mesh_with_nan.json",
       "{\"root\": {\"name\": \"A\", \"body\": {\"mesh\": \"nan.stl\"}}}",
       "at /root/body (component \"A\"): " + Path("nan.stl") +
           ": triangle 1 has a coordinate that is not a finite number."},
      {"mesh_missing.json",
       "{\"root\": {\"name\": \"A\", \"body\": {\"mesh\": \"none.stl\"}}}",
       "at /root/body (component \"A\"): " + Path("none.stl") +
           ": the mesh file does not exist."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.text);
    try {
      LoadAssemblyFile(path);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(path + ": " + c.message, e.what());
    }
  }
}

// The settings file under the Application: connect loads it, disconnect
// saves it.
class BadSettingsTest : public ScratchFolder {
 protected:
  // One measurable part is enough, as these tests only connect and disconnect.
  BadSettingsTest() {
    SimDocumentBuilder builder("Boat");
    builder.Root(Assembly("Boat", {Part("Box-1", {0, 0, 0}, 0.001)}));
    session_ = builder.Build();
  }

  // Connects through a fresh Application over `store`; returns the error's
  // kind and message, or nothing when connect completed.
  std::string Connect(SettingsStore& store, ErrorKind* kind = nullptr) {
    // The Application lives only for this call, while `vars_` and `session_` outlast it. The tests
    // can therefore look afterwards at which settings were loaded and whether the menu is still
    // there.
    Application app(
        vars_, {store, factory_, message_box_, clipboard_, decimal_symbol_},
        0x10000000);
    try {
      app.SwAddin_ConnectToSW(session_.application, 42);
    } catch (const Error& e) {
      // Written only on an error; after a completed connect the caller's value stays as it was, so
      // the returned text is what tells the two apart.
      if (kind != nullptr) *kind = e.kind();
      return e.what();
    }
    return "";
  }

  // Shared by all connects of one test, so a menu left by a failed connect is still there for the
  // next one unless the test removes it.
  SimSession session_;
  PublicVars vars_;
  HeadlessDialogFactory factory_;
  RecordingMessageBox message_box_;
  RecordingClipboard clipboard_;
  FixedDecimalSymbol decimal_symbol_;
};

TEST_F(BadSettingsTest, GarbageUnderAnyKeyStopsConnectAtThatKey) {
  // This order is the order in which connect reads the keys, and `loaded` and `before` below
  // follow it. The check on what was loaded depends on all three agreeing.
  const char* const kKeys[] = {"Lightweight", "Suppressed", "CoordSys", "Units",
                               "Decimals"};
  struct Garbage {
    const char* text;
    ErrorKind kind;
  };
  // Text that is not a plain whole number, hexadecimal included, is a type mismatch; a whole
  // number too large for the setting is an overflow. 32768 is one above the largest 16-bit signed
  // integer, and the last entry does not fit in 64 bits either.
  const Garbage kGarbage[] = {
      {"yes", ErrorKind::kTypeMismatch},
      {"", ErrorKind::kTypeMismatch},
      {"1 2", ErrorKind::kTypeMismatch},
      {"\x01", ErrorKind::kTypeMismatch},
      {"0x10", ErrorKind::kTypeMismatch},
      {"32768", ErrorKind::kOverflow},
      {"-99999999999999999999", ErrorKind::kOverflow},
  };
  for (size_t bad = 0; bad < 5; ++bad) {
    for (const Garbage& g : kGarbage) {
      SCOPED_TRACE(std::string(kKeys[bad]) + "=" + g.text);
      // The comment line and the CR LF ends are there for the byte comparison at the end of the
      // round: a store that rewrote the file in a form of its own would be noticed.
      std::string text = "; kept as it is\r\n[Startup]\r\n";
      for (size_t i = 0; i < 5; ++i)
        text +=
            std::string(kKeys[i]) + "=" + (i == bad ? g.text : "1") + "\r\n";
      const std::string path = Write("settings.ini", text);
      IniSettingsStore store(path);
      // The round before may have loaded some keys, so the settings go back to their starting
      // values. Decimals starts at 9, so a value that was kept differs from the 1 in the file and
      // from zero.
      vars_ = PublicVars();
      vars_.DecimalPlaces = 9;
      ErrorKind kind{};
      const std::string error = Connect(store, &kind);
      EXPECT_EQ(g.kind, kind) << error;
      EXPECT_THAT(error, ::testing::HasSubstr(kKeys[bad]));
      // The keys before the bad one were loaded, the others kept theirs.
      const int16_t loaded[] = {vars_.UseLightweight, vars_.UseSuppressed,
                                vars_.ShowCoordSys, vars_.UnitsIndex,
                                vars_.DecimalPlaces};
      const int16_t before[] = {0, 0, 0, 0, 9};
      // With Units bad (index 3), for example, the first three settings read 1, Units stays 0 and
      // Decimals stays 9.
      for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(i < bad ? 1 : before[i], loaded[i]) << kKeys[i];
      // The menu was added before the settings were read.
      EXPECT_EQ(1u, session_.application->Menus().size());
      EXPECT_EQ(text, Read(path));
      // The failed connect leaves its menu in the shared session; without this the next round's
      // count of one menu would not be about that round alone.
      session_.application->RemoveMenu(2, "Quorvel", "");
    }
  }
}

TEST_F(BadSettingsTest, UnreadableOrUnwritableFilesFailAndStayAsTheyWere) {
  // A folder at the file's path can be neither read nor written, even by
  // root.
  const std::string folder = Path("settings.ini");
  fs::create_directory(folder);
  IniSettingsStore folder_store(folder);
  ErrorKind kind{};
  EXPECT_EQ("Cannot read the settings file \"" + folder +
                "\": a folder stands at its path.",
            Connect(folder_store, &kind));
  EXPECT_EQ(ErrorKind::kIo, kind);
  EXPECT_TRUE(fs::is_directory(folder));
  // The second half writes a regular file at this same path, which is impossible while the folder
  // stands there.
  fs::remove(folder);
  session_.application->RemoveMenu(2, "Quorvel", "");

  // A file that reads but cannot be replaced: disconnect fails at the first
  // key, and the menu and the host stay.
  const std::string original = "[Startup]\nUnits=1\nDecimals=3\n";
  const std::string path = Write("settings.ini", original);
  // The folder stands at the path given to the store as its second argument. Loading still works,
  // as the connect below shows, but saving fails.
  fs::create_directory(Path("blocked.tmp"));
  IniSettingsStore store(path, Path("blocked.tmp"));
  // Built here and not through Connect, because the disconnect has to reach the same Application
  // that connected.
  Application app(vars_,
                  {store, factory_, message_box_, clipboard_, decimal_symbol_},
                  0x10000000);
  ASSERT_TRUE(app.SwAddin_ConnectToSW(session_.application, 42));
  // The file holds only these two keys, so this also shows that absent keys do not stop connect.
  EXPECT_EQ(1, vars_.UnitsIndex);
  EXPECT_EQ(3, vars_.DecimalPlaces);
  // Makes the settings differ from the file, so a save that got through would change Units=1 and
  // the comparison with `original` would catch it.
  vars_.UnitsIndex = 0;
  try {
    app.SwAddin_DisconnectFromSW();
    ADD_FAILURE() << "disconnect completed";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    // Only the start is compared; what follows it is left open.
    EXPECT_THAT(e.what(), ::testing::StartsWith(
                              path + ": cannot write the settings file: "
                                     "cannot create a file in "));
  }
  EXPECT_EQ(original, Read(path));
  // Saving comes before the menu is removed and the host is let go, so a failed save leaves the
  // add-in connected.
  EXPECT_EQ(1u, session_.application->Menus().size());
  EXPECT_NE(nullptr, vars_.SwApp);
}

}  // namespace
}  // namespace tarvenholm
