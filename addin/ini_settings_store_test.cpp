/*
 * Checks the INI-backed settings store against real files, comparing whole file contents byte for
 * byte so that a lost comment or a changed line end shows up. A fixture gives each test a scratch
 * folder and helpers that write, read and list it without going through the store. Some tests call
 * the store directly, while others go through LoadSettings and SaveSettings to cover the text a
 * user's file would hold. Failure cases put folders and regular files where the store expects the
 * opposite, and then check both the error and what is left on disk.
 */
#include "addin/ini_settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "addin/settings.h"
#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and the path of a settings file in it. The file does not exist
// until a test or the store writes it, so a test can also cover the missing-file case.
class IniSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps test processes running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("tarvenholm-ini-" + std::to_string(random()));
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.ini").string();
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void WriteFile(const std::string& text) {
    // Binary mode here and in ReadFile keeps the library from translating line ends, which the
    // tests compare exactly.
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Directory order is unspecified, so the result suits comparison only where at most one entry is
  // expected, as in the tests here.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniSettingsStoreTest, MissingFileReadsEmptyAndIsNotCreated) {
  // The parent folder is missing too, so the test can tell whether a read creates the folder as
  // well as the file.
  const std::string nested = (dir_ / "Quorvel" / "settings.ini").string();
  IniSettingsStore store(nested);
  EXPECT_EQ(std::nullopt, store.GetSetting("Quorvel", "Startup", "Units"));
  EXPECT_FALSE(fs::exists(dir_ / "Quorvel"));

  PublicVars vars;
  LoadSettings(store, vars, ".");
  // 2 is the default for Units in LoadSettings, taken because the store returned nothing.
  EXPECT_EQ(2, vars.UnitsIndex);
  EXPECT_FALSE(fs::exists(dir_ / "Quorvel"));
}

TEST_F(IniSettingsStoreTest, NewFileHoldsTheSectionAndKeys) {
  const std::string nested = (dir_ / "Quorvel" / "settings.ini").string();
  IniSettingsStore store(nested);
  PublicVars vars;
  vars.UseLightweight = -1;
  vars.UnitsIndex = 1;
  SaveSettings(store, vars);
  std::ifstream in(nested, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(
      "[Startup]\nLightweight=-1\nSuppressed=0\nCoordSys=0\nUnits=1\n"
      "Decimals=0\n",
      text.str());
  // Decimals loads as 0, not as its default 4, because the key is present in the file; defaults
  // stand in for absent keys only.
  PublicVars loaded;
  LoadSettings(store, loaded, ".");
  EXPECT_EQ(-1, loaded.UseLightweight);
  EXPECT_EQ(1, loaded.UnitsIndex);
  EXPECT_EQ(0, loaded.DecimalPlaces);
}

TEST_F(IniSettingsStoreTest, WriteKeepsEveryOtherLine) {
  // Units stands in two sections, so a search that ignored sections would return 5 for Startup.
  // The odd case and the blanks in "[ startup ]" and "  UNITS = 0" must not prevent a match.
  WriteFile(
      "; written by hand\n"
      "[Other]\n"
      "Units=5\n"
      "\n"
      "[ startup ]\n"
      "# the unit set\n"
      "  UNITS = 0\n"
      "Extra=x\n"
      "; trailing comment\n"
      "\n"
      "[Last]\n"
      "key=value\n");
  IniSettingsStore store(path_);
  // Blanks around the key are dropped, but the text after '=' comes back with its leading blank.
  // ParseSetting skips such blanks when the value becomes a number.
  EXPECT_EQ(" 0", store.GetSetting("Quorvel", "Startup", "units"));
  EXPECT_EQ("5", store.GetSetting("Quorvel", "OTHER", "Units"));
  EXPECT_EQ(std::nullopt, store.GetSetting("Quorvel", "Startup", "key"));

  // The three writes take different paths: Units replaces its line and keeps the file's spelling
  // "UNITS", Decimals goes in after the section's last key line and before the trailing comment,
  // and New is appended as a section after a blank line.
  store.SaveSetting("Quorvel", "Startup", "Units", "1");
  store.SaveSetting("Quorvel", "Startup", "Decimals", "4");
  store.SaveSetting("Quorvel", "New", "Flag", "-1");
  EXPECT_EQ(
      "; written by hand\n"
      "[Other]\n"
      "Units=5\n"
      "\n"
      "[ startup ]\n"
      "# the unit set\n"
      "UNITS=1\n"
      "Extra=x\n"
      "Decimals=4\n"
      "; trailing comment\n"
      "\n"
      "[Last]\n"
      "key=value\n"
      "\n"
      "[New]\n"
      "Flag=-1\n",
      ReadFile());
  EXPECT_EQ("1", store.GetSetting("Quorvel", "startup", "units"));
  EXPECT_EQ("-1", store.GetSetting("Quorvel", "new", "FLAG"));
  // Only the file itself is left: the temporary file was renamed.
  EXPECT_EQ(std::vector<std::string>{"settings.ini"}, Entries());
}

TEST_F(IniSettingsStoreTest, KeepsWindowsLineEnds) {
  WriteFile("[Startup]\r\nUnits=0\r\n");
  IniSettingsStore store(path_);
  // The carriage return belongs to the line end. Left in the value, it would give "0\r", which
  // ParseSetting rejects as not a number.
  EXPECT_EQ("0", store.GetSetting("Quorvel", "Startup", "Units"));
  store.SaveSetting("Quorvel", "Startup", "Units", "2");
  EXPECT_EQ("[Startup]\r\nUnits=2\r\n", ReadFile());
}

TEST_F(IniSettingsStoreTest, ReadsAndKeepsAByteOrderMark) {
  // Editors on Windows often save UTF-8 with a byte-order mark.
  WriteFile("\xEF\xBB\xBF[Startup]\r\nUnits=0\r\n");
  // If the mark counted as part of the first line, "[Startup]" would not be recognised as a
  // section and Units would not be found.
  IniSettingsStore store(path_);
  EXPECT_EQ("0", store.GetSetting("Quorvel", "Startup", "Units"));
  store.SaveSetting("Quorvel", "Startup", "Units", "2");
  EXPECT_EQ("\xEF\xBB\xBF[Startup]\r\nUnits=2\r\n", ReadFile());
}

// The same file as UTF-16 bytes, byte-order mark first.
std::string Utf16(const std::string& ascii_or_latin, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  // Each input byte becomes one 16-bit unit with a zero high byte, which is right for characters
  // up to U+00FF. For example, 'U' becomes 55 00 in little-endian order and 00 55 in big-endian
  // order.
  for (char c : ascii_or_latin) {
    const char unit[2] = {c, '\0'};
    // The explicit lengths matter: building a string from a plain char pointer would stop at the
    // zero byte.
    out += little_endian ? std::string(unit, 2)
                         : std::string(1, '\0') + std::string(1, c);
  }
  return out;
}

TEST_F(IniSettingsStoreTest, ReadsEveryLineEndAndEncodingAndWritesThemBack) {
  // A comment with a letter outside ASCII ("Größe", UTF-8 in the UTF-8
  // files, U+00F6 and U+00DF in the UTF-16 ones) comes back as it was.
  struct Case {
    const char* label;
    std::string before;
    std::string after;
  };
  // The literal is split because 'e' is a hex digit and would otherwise be read as part of the
  // \xDF escape.
  const std::string latin =
      "; Gr\xF6\xDF"
      "e\r[Startup]\rUnits=0\r";
  const std::string latin_after =
      "; Gr\xF6\xDF"
      "e\r[Startup]\rUnits=2\r";
  // The "CR alone" input has no line end after its last line; the expected output shows that a
  // write adds one, in the file's own style.
  const Case kCases[] = {
      {"LF",
       "; Gr\xC3\xB6\xC3\x9F"
       "e\n[Startup]\nUnits=0\n",
       "; Gr\xC3\xB6\xC3\x9F"
       "e\n[Startup]\nUnits=2\n"},
      {"CR LF", "[Startup]\r\nUnits=0\r\n", "[Startup]\r\nUnits=2\r\n"},
      {"CR alone", "[Startup]\rUnits=0\rDecimals=3",
       "[Startup]\rUnits=2\rDecimals=3\r"},
      {"UTF-16, little-endian", Utf16(latin, true), Utf16(latin_after, true)},
      {"UTF-16, big-endian", Utf16(latin, false), Utf16(latin_after, false)},
  };
  // The cases share one path; WriteFile truncates the previous contents and each case opens a
  // fresh store.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteFile(c.before);
    IniSettingsStore store(path_);
    EXPECT_EQ("0", store.GetSetting("Quorvel", "Startup", "Units"));
    store.SaveSetting("Quorvel", "Startup", "Units", "2");
    EXPECT_EQ(c.after, ReadFile());
  }
}

TEST_F(IniSettingsStoreTest, FailedWriteLeavesTheFileAsItWas) {
  const std::string original = "[Startup]\nUnits=0\n";
  WriteFile(original);
  // A folder where the temporary file would go makes that write fail.
  const std::string temporary = path_ + ".new";
  fs::create_directory(temporary);
  IniSettingsStore store(path_, temporary);
  try {
    store.SaveSetting("Quorvel", "Startup", "Units", "1");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    // The system's cause follows; its words differ between systems.
    const std::string message = e.what();
    EXPECT_EQ(0u,
              message.find(path_ +
                           ": cannot write the settings file: cannot "
                           "create a file in " +
                           fs::path(temporary).parent_path().string() + ": "))
        << message;
    // The cause must have at least two characters: it starts two past the last ": ", so the size
    // has to exceed that position plus 3.
    EXPECT_GT(message.size(), message.rfind(": ") + 3) << message;
  }
  EXPECT_EQ(original, ReadFile());
  // The failed write must not remove what it found at the temporary path.
  EXPECT_TRUE(fs::is_directory(temporary));
}

TEST_F(IniSettingsStoreTest, UnwritableFolderRaisesNamingItsPath) {
  // Tests may run as root, for whom permissions fail nothing: a regular
  // file in place of the folder does.
  WriteFile("not a folder");
  const fs::path folder = fs::path(path_) / "Quorvel";
  IniSettingsStore store((folder / "settings.ini").string());
  // The same folder creation is tried here first, to obtain the system's own wording of the cause
  // for the comparison below.
  std::error_code expected;
  fs::create_directories(folder, expected);
  ASSERT_TRUE(expected);
  try {
    store.SaveSetting("Quorvel", "Startup", "Units", "1");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    EXPECT_EQ("Cannot create the settings folder \"" + folder.string() +
                  "\": " + expected.message() + ".",
              e.what());
  }
  EXPECT_EQ("not a folder", ReadFile());
  EXPECT_EQ(std::vector<std::string>{"settings.ini"}, Entries());
}

TEST_F(IniSettingsStoreTest, FolderAtTheFilePathCannotBeRead) {
  fs::create_directory(path_);
  IniSettingsStore store(path_);
  const std::string message = "Cannot read the settings file \"" + path_ +
                              "\": a folder stands at its path.";
  try {
    store.GetSetting("Quorvel", "Startup", "Units");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    EXPECT_EQ(message, e.what());
  }
  // Saving fails with the read message, since a write has to keep the other lines and so needs the
  // present contents first.
  try {
    store.SaveSetting("Quorvel", "Startup", "Units", "1");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(message, e.what());
  }
}

TEST_F(IniSettingsStoreTest, RefusesWhatALineCannotHold) {
  IniSettingsStore store(path_);
  // Each text would change the meaning of the file: '=' would end the key early, ']' would end the
  // section name, a line feed would let the value open a section "[X]", and a leading ';' would
  // turn the entry into a comment.
  EXPECT_THROW(store.SaveSetting("Quorvel", "Startup", "a=b", "1"), Error);
  EXPECT_THROW(store.SaveSetting("Quorvel", "Start]", "Units", "1"), Error);
  EXPECT_THROW(store.SaveSetting("Quorvel", "Startup", "Units", "1\n[X]"),
               Error);
  EXPECT_THROW(store.SaveSetting("Quorvel", "Startup", ";Units", "1"), Error);
  EXPECT_FALSE(fs::exists(path_));
}

// Sets an environment variable for the rest of the process; putenv keeps
// the text, so it lives as long as the process.
void SetEnvironment(const std::string& name, const std::string& value) {
  // Allocated once and not freed, so the environment does not point at destroyed strings during
  // process exit.
  static std::vector<std::string>* texts = new std::vector<std::string>();
  // Short strings may keep their characters inside the string object, so a growing vector would
  // move text that putenv still points to. The reserve prevents that for up to 16 calls in a
  // process; later reserve calls change nothing.
  texts->reserve(16);
  texts->push_back(name + "=" + value);
  putenv(&texts->back()[0]);
}

TEST_F(IniSettingsStoreTest, DefaultPathFollowsTheConfigFolder) {
  const fs::path config = dir_ / "config";
  const fs::path home = dir_ / "home";
  SetEnvironment("HOME", home.string());
  SetEnvironment("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ((config / "Quorvel" / "settings.ini").string(),
            IniSettingsStore::DefaultPath("Quorvel"));
  // A relative folder is not a config folder.
  SetEnvironment("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ((home / ".config" / "Quorvel" / "settings.ini").string(),
            IniSettingsStore::DefaultPath("Quorvel"));
  SetEnvironment("XDG_CONFIG_HOME", config.string());
  // A store built without a path follows DefaultPath, so the absolute config folder has to be set
  // again before it is used.
  IniSettingsStore store;
  store.SaveSetting("Quorvel", "Startup", "Units", "1");
  EXPECT_EQ("1", store.GetSetting("Quorvel", "Startup", "Units"));
  EXPECT_TRUE(fs::exists(config / "Quorvel" / "settings.ini"));
}

}  // namespace
}  // namespace tarvenholm
