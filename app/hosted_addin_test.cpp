/*
 * Runs MeasureWithAddin against simulated host sessions and checks the measurement it returns or
 * the Error it raises. The fixture points XDG_CONFIG_HOME at a folder emptied before a test
 * starts, so the settings stored on the machine have no say. A test builds a document with
 * SimDocumentBuilder, then either reads the Measurement or goes through FailureOf, which hands the
 * thrown Error back as a value to inspect.
 */
#include "app/hosted_addin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/error.h"
#include "host/sim/testing/sim_document_builder.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;

// Each test reads the stored settings from an empty folder of its own.
class MeasureWithAddinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart; tests within one process
    // reuse the path, so it is emptied before use.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("tarvenholm_hosted_addin_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The final 1 replaces a value the environment already holds; with 0 the user's own settings
    // folder would stay in effect.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The error MeasureWithAddin raises on `session`.
  static Error FailureOf(const SimSession& session) {
    try {
      MeasureWithAddin(session, MeasureFlags(), ".");
    } catch (const Error& e) {
      return e;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned.
    ADD_FAILURE() << "the measurement did not fail";
    return Error(ErrorKind::kBadInput, "");
  }

  std::filesystem::path folder_;
};

TEST_F(MeasureWithAddinTest, BodiesAreNamedAndPlacedFromTheirOwnObjects) {
  // Nine numbers of rotation, here the identity, come first, then the translation: 0.5 along x.
  // The mast's centroid at x = 0 must therefore be reported at x = 0.5.
  const std::vector<double> offset = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 0, 1};
  const SimSession session =
      SimDocumentBuilder("Boat")
          .Root(Assembly(
              "Boat",
              {Part("Hull-1", {0, 0, 0.5}, 2.0, 1800.0),
               Assembly("Rig-1",
                        {Part("Mast-1", {0, 0, 5}, 0.05).Transform(offset)})}))
          .Build();
  MeasureFlags flags;
  flags.units = UnitSet::kMillimetres;
  flags.decimals = 1;
  const Measurement m = MeasureWithAddin(session, flags, ".");

  EXPECT_EQ("Boat", m.document);
  EXPECT_EQ(1, m.units_index);
  EXPECT_EQ(1, m.decimals);
  EXPECT_THAT(m.list_lines, ElementsAre("Boat"));
  // Position 0 means the report opens with this line. The hull's 1800 kg and the mast's 50 make
  // 1850 kg, which is 1850000.0 grams at one decimal.
  EXPECT_EQ(0u, m.report.find("Mass = 1850000.0 grams\r\n"));
  EXPECT_EQ(1850.0, m.totals.TotalMass);
  // An assertion, not an expectation: the lines below index both bodies.
  ASSERT_EQ(2u, m.bodies.size());
  EXPECT_EQ("Hull-1", m.bodies[0].component);
  EXPECT_EQ("Mast-1", m.bodies[1].component);
  for (const MeasuredBody& body : m.bodies) {
    SCOPED_TRACE(body.component);
    EXPECT_TRUE(body.simulated);
    EXPECT_EQ(session.Component(body.component)->Transform(), body.transform);
    EXPECT_EQ("mass", body.source.kind);
  }
  EXPECT_EQ(offset, m.bodies[1].transform);
  EXPECT_EQ(0.5, m.bodies[1].record.Centroid.X);
}

TEST_F(MeasureWithAddinTest, TheDialogsErrorKeepsItsKind) {
  SimSession failing_call =
      SimDocumentBuilder("Boat")
          .Root(Assembly("Boat", {Part("Hull-1", {0, 0, 0.5}, 2.0)}))
          .Build();
  failing_call.host->FailCall("GetXform");
  const Error host = FailureOf(failing_call);
  EXPECT_EQ(ErrorKind::kHostCall, host.kind());
  EXPECT_STREQ(
      "Could not measure the selection: GetXform failed: the simulated host "
      "refused the call.",
      host.what());

  // The only part is lightweight, so the measurement finds no body to work on.
  const SimSession empty =
      SimDocumentBuilder("Boat")
          .Root(Assembly(
              "Boat", {Part("Hull-1", {0, 0, 0.5}, 2.0).State(kLightweight)}))
          .Build();
  const Error nothing = FailureOf(empty);
  EXPECT_EQ(ErrorKind::kFloatingPoint, nothing.kind());
  EXPECT_EQ(FloatCause::kInvalid, nothing.cause());
  EXPECT_STREQ(
      "Could not measure the selection: Nothing measurable was found: no "
      "component in the selection or the assembly has a body that the "
      "options let in.",
      nothing.what());
}

TEST_F(MeasureWithAddinTest, WithoutStoredSettingsTheFirstRunsDefaultsApply) {
  // Stored settings the add-in would refuse, in a file that must not change.
  std::filesystem::create_directories(folder_ / "Quorvel");
  const std::filesystem::path ini = folder_ / "Quorvel" / "settings.ini";
  const std::string stored = "[Startup]\nUnits=0\nDecimals=many\n";
  { std::ofstream(ini) << stored; }
  const SimSession session =
      SimDocumentBuilder("Boat")
          .Root(Assembly("Boat", {Part("Hull-1", {0, 0, 0.5}, 2.0)}))
          .Build();
  // This failure proves that the file is read by default, so the success below shows that `stored
  // = false` passes it by.
  EXPECT_EQ(ErrorKind::kTypeMismatch, FailureOf(session).kind());

  MeasureFlags flags;
  flags.stored = false;
  const Measurement m = MeasureWithAddin(session, flags, ".");
  EXPECT_EQ(2, m.units_index);
  EXPECT_EQ(4, m.decimals);
  // A unit given as a flag still overrides the default of metres.
  flags.units = UnitSet::kInches;
  EXPECT_EQ(0, MeasureWithAddin(session, flags, ".").units_index);

  std::ifstream in(ini);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string after((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, after);
}

}  // namespace
}  // namespace tarvenholm
