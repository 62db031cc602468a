/*
 * Tests the conversion between setting text and 16-bit integers, and the loading and saving of all
 * five settings, without touching a file. Tables of cases cover rounding, the decimal symbol and
 * the range limits. Loading and saving run against an in-memory store that records writes and can
 * refuse one, and against a small store that watches the variables while they are being loaded.
 * Helpers fill the five fields with one marker value and read them back as a list, so a single
 * comparison shows which fields a call changed.
 */
#include "addin/settings.h"

#include <string>
#include <utility>
#include <vector>

#include "addin/memory_settings_store.h"
#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

// Gives the five fields the same value, as a marker: a field that still holds it after a load was
// not assigned.
PublicVars Filled(int16_t value) {
  PublicVars vars;
  vars.UseLightweight = vars.UseSuppressed = vars.ShowCoordSys = value;
  vars.UnitsIndex = vars.DecimalPlaces = value;
  return vars;
}

// Lists the fields in the order of the key table, so a position in the result stands for a key.
std::vector<int16_t> Settings(const PublicVars& v) {
  return {v.UseLightweight, v.UseSuppressed, v.ShowCoordSys, v.UnitsIndex,
          v.DecimalPlaces};
}

// Uses Set, which records no write and does not count towards FailWrite.
void Store(MemorySettingsStore& store, const char* key,
           const std::string& text) {
  store.Set("Quorvel", "Startup", key, text);
}

TEST(SettingTextTest, ReadsNumbersInTheLocaleAndRoundsHalvesToEven) {
  struct Case {
    const char* text;
    const char* symbol;
    int16_t value;
  };
  // The halves show rounding to even on both sides of zero, and "-32768.5" shows that rounding
  // comes before the range test. The long run of zeros must not count as too many digits. The last
  // case has a two-byte decimal symbol and reads 1.6 as 2; its literal is split because the digit
  // 6 would otherwise join the hex escape.
  const Case kCases[] = {
      {" 3 ", ".", 3},
      {"\t12\t", ".", 12},
      {"2.5", ".", 2},
      {"3.5", ".", 4},
      {"-2.5", ".", -2},
      {"-3.5", ".", -4},
      {"0.5", ".", 0},
      {"0.50001", ".", 1},
      {"2.4999", ".", 2},
      {"+7", ".", 7},
      {"007", ".", 7},
      {"3.", ".", 3},
      {".6", ".", 1},
      {"-0.4", ".", 0},
      {"32767", ".", 32767},
      {"000000000000000000001", ".", 1},
      {"-32768", ".", -32768},
      {"32767.4", ".", 32767},
      {"-32768.5", ".", -32768},
      {"2,5", ",", 2},
      {" 3,5 ", ",", 4},
      {"1\xD9\xAB"
       "6",
       "\xD9\xAB", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, SettingTextToInt16(c.text, c.symbol));
  }
}

TEST(SettingTextTest, RejectsTextThatIsNoNumberOrOutOfRange) {
  struct Case {
    const char* text;
    const char* symbol;
    ErrorKind kind;
  };
  // The overflow cases take two routes: "99999999999999999999999" has more than five significant
  // digits and is refused before conversion, while "-0032769" drops its zeros, converts and then
  // fails the range test. "32767.5" fails only because it rounds up to 32768.
  const Case kCases[] = {
      {"abc", ".", ErrorKind::kTypeMismatch},
      {"", ".", ErrorKind::kTypeMismatch},
      {"  ", ".", ErrorKind::kTypeMismatch},
      {"-", ".", ErrorKind::kTypeMismatch},
      {".", ".", ErrorKind::kTypeMismatch},
      {"1.2.3", ".", ErrorKind::kTypeMismatch},
      {"3 4", ".", ErrorKind::kTypeMismatch},
      {"- 3", ".", ErrorKind::kTypeMismatch},
      {"1e3", ".", ErrorKind::kTypeMismatch},
      {"2.5", ",", ErrorKind::kTypeMismatch},  // not the locale's symbol
      {"40000", ".", ErrorKind::kOverflow},
      {"32768", ".", ErrorKind::kOverflow},
      {"-32769", ".", ErrorKind::kOverflow},
      {"32767.5", ".", ErrorKind::kOverflow},
      {"-0032769", ".", ErrorKind::kOverflow},
      {"99999999999999999999999", ".", ErrorKind::kOverflow},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      SettingTextToInt16(c.text, c.symbol);
      // Unlike FAIL, ADD_FAILURE does not return from the test, so the remaining cases still run.
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(c.kind, e.kind());
    }
  }
  try {
    SettingTextToInt16("abc", ".");
  } catch (const Error& e) {
    EXPECT_STREQ("Type mismatch: \"abc\" is not a number.", e.what());
  }
}

TEST(SettingTextTest, WritesPlainDecimals) {
  EXPECT_EQ("-1", Int16ToSettingText(-1));
  EXPECT_EQ("0", Int16ToSettingText(0));
  EXPECT_EQ("32767", Int16ToSettingText(32767));
  EXPECT_EQ("-32768", Int16ToSettingText(-32768));
}

TEST(LoadSettingsTest, EmptyStoreGivesDefaultsAndStaysEmpty) {
  MemorySettingsStore store;
  // Starting from 9 proves that the defaults are assigned, since no default has that value.
  PublicVars vars = Filled(9);
  LoadSettings(store, vars, ".");
  EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 2, 4}), Settings(vars));
  EXPECT_EQ(0u, store.size());
  EXPECT_TRUE(store.writes().empty());
}

// Values are held to the 16-bit range only, so Units 7 and Decimals 9 load as they are. The text
// rules still apply: " -1 " loses its blanks and "2.5" rounds to 2.
TEST(LoadSettingsTest, LoadsStoredValuesWithoutRangeChecks) {
  MemorySettingsStore store;
  Store(store, "Lightweight", "1");
  Store(store, "suppressed", " -1 ");  // keys are matched without case
  Store(store, "CoordSys", "2.5");
  Store(store, "Units", "7");
  Store(store, "Decimals", "9");
  PublicVars vars;
  LoadSettings(store, vars, ".");
  EXPECT_EQ((std::vector<int16_t>{1, -1, 2, 7, 9}), Settings(vars));
}

// Checks that each key is read after the previous one was stored.
class WatchingStore : public SettingsStore {
 public:
  // Keeps a reference, so the variables must outlive the store and be the same object that is
  // passed to LoadSettings; a copy would show no progress between reads.
  explicit WatchingStore(const PublicVars& vars) : vars_(vars) {}
  std::optional<std::string> GetSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key) override {
    // Takes a snapshot of the five fields at the moment of the read, before LoadSettings can
    // assign this key.
    reads.push_back({app + "\\" + section + "\\" + key, Settings(vars_)});
    // The count already includes this read, so the keys receive 1, 2, 3, 4 and 5 in turn.
    return std::to_string(reads.size());
  }
  void SaveSetting(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {}
  std::vector<std::pair<std::string, std::vector<int16_t>>> reads;

 private:
  const PublicVars& vars_;
};

TEST(LoadSettingsTest, ReadsKeysInOrderStoringEachBeforeTheNext) {
  PublicVars vars = Filled(0);
  WatchingStore store(vars);
  LoadSettings(store, vars, ".");
  using Read = std::pair<std::string, std::vector<int16_t>>;
  // Each row shows the fields just before its key is assigned. When Suppressed is read,
  // Lightweight already holds 1; the 5 given to Decimals appears only in the check after the load.
  EXPECT_EQ((std::vector<Read>{
                {"Quorvel\\Startup\\Lightweight", {0, 0, 0, 0, 0}},
                {"Quorvel\\Startup\\Suppressed", {1, 0, 0, 0, 0}},
                {"Quorvel\\Startup\\CoordSys", {1, 2, 0, 0, 0}},
                {"Quorvel\\Startup\\Units", {1, 2, 3, 0, 0}},
                {"Quorvel\\Startup\\Decimals", {1, 2, 3, 4, 0}},
            }),
            store.reads);
  EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4, 5}), Settings(vars));
}

TEST(LoadSettingsTest, StopsAtTheFailingKeyKeepingEarlierOnes) {
  struct Case {
    const char* key;
    std::string text;
    ErrorKind kind;
    const char* message;
    std::vector<int16_t> after;
  };
  // The first text needs an explicit length of 5, because a string built from the literal alone
  // would end at the NUL.
  const Case kCases[] = {
      // A NUL or another control character shows in the message, which it
      // would otherwise cut.
      {"Units",
       std::string("1\0zz\t", 5),
       ErrorKind::kTypeMismatch,
       "Type mismatch loading the setting Quorvel\\Startup\\Units: "
       "\"1\\x00zz\\x09\" is not a number.",
       {1, 1, 1, 9, 9}},
      {"CoordSys",
       "abc",
       ErrorKind::kTypeMismatch,
       "Type mismatch loading the setting Quorvel\\Startup\\CoordSys: \"abc\" "
       "is not a number.",
       {1, 1, 9, 9, 9}},
      {"Lightweight",
       "",
       ErrorKind::kTypeMismatch,
       "Type mismatch loading the setting Quorvel\\Startup\\Lightweight: \"\" "
       "is not a number.",
       {9, 9, 9, 9, 9}},
      {"Decimals",
       "40000",
       ErrorKind::kOverflow,
       "Overflow loading the setting Quorvel\\Startup\\Decimals: \"40000\" "
       "does not fit a 16-bit integer (-32768 to 32767).",
       {1, 1, 1, 1, 9}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    MemorySettingsStore store;
    // The keys all start out valid, and then one is overwritten with the bad text, so the load can
    // fail at that key only.
    for (const char* key :
         {"Lightweight", "Suppressed", "CoordSys", "Units", "Decimals"})
      Store(store, key, "1");
    Store(store, c.key, c.text);
    PublicVars vars = Filled(9);
    try {
      LoadSettings(store, vars, ".");
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(c.kind, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
    // 1 marks a field that was loaded and 9 one that was not reached or not assigned. For Units
    // that gives {1, 1, 1, 9, 9}: the failing field itself keeps its old value.
    EXPECT_EQ(c.after, Settings(vars));
  }
}

TEST(LoadSettingsTest, UsesTheLocaleDecimalSymbol) {
  MemorySettingsStore store;
  Store(store, "Units", "1,5");
  PublicVars vars;
  LoadSettings(store, vars, ",");
  // "1,5" is exactly a half above an odd number, so it rounds up to 2.
  EXPECT_EQ(2, vars.UnitsIndex);
  // With "." as the symbol, the comma ends the digits and leaves text behind, which is a type
  // mismatch.
  EXPECT_THROW(LoadSettings(store, vars, "."), Error);
}

TEST(SaveSettingsTest, WritesAllFiveKeysInOrder) {
  MemorySettingsStore store;
  PublicVars vars;
  vars.UseLightweight = -1;
  vars.UseSuppressed = 0;
  vars.ShowCoordSys = 1;
  // The two ends of the 16-bit range check that the extreme values survive the way to text and
  // back.
  vars.UnitsIndex = -32768;
  vars.DecimalPlaces = 32767;
  SaveSettings(store, vars);
  SaveSettings(store, vars);  // unchanged values are written again
  // Two saves of five keys give ten writes. The assertion stops the test on a different count,
  // before the loop indexes the list; i % 5 maps both rounds onto the same expected keys and
  // texts.
  ASSERT_EQ(10u, store.writes().size());
  const char* keys[] = {"Lightweight", "Suppressed", "CoordSys", "Units",
                        "Decimals"};
  const char* texts[] = {"-1", "0", "1", "-32768", "32767"};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("Quorvel", store.writes()[i].app);
    EXPECT_EQ("Startup", store.writes()[i].section);
    EXPECT_EQ(keys[i % 5], store.writes()[i].key);
    EXPECT_EQ(texts[i % 5], store.writes()[i].value);
  }
  PublicVars loaded;
  LoadSettings(store, loaded, ".");
  EXPECT_EQ(Settings(vars), Settings(loaded));
}

TEST(SaveSettingsTest, FailedWriteStopsAtThatKey) {
  MemorySettingsStore store;
  // The third write is CoordSys, so Lightweight and Suppressed go through first.
  store.FailWrite(3);
  try {
    SaveSettings(store, Filled(5));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    EXPECT_STREQ(
        "Cannot write the setting Quorvel\\Startup\\CoordSys: the store "
        "refused the write.",
        e.what());
  }
  ASSERT_EQ(2u, store.writes().size());
  EXPECT_EQ("Suppressed", store.writes()[1].key);
  // The store holds just the two values written before the failure: SaveSettings does not undo
  // them, and it tries neither Units nor Decimals.
  EXPECT_EQ(2u, store.size());
}

}  // namespace
}  // namespace tarvenholm
