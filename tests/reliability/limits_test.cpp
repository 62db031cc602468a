// The 16-bit limits of a measurement, through a real activation of the
// properties dialog on the simulated host: the body table's 32,750 records,
// a component's 32,768 children and a selection's 32,767 entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sim/sim_objects.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"
#include "ui/tarvenholm_dlg.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture with one dialog and one session slot per test. Measure() turns call recording off, so
// the tests that count host calls through CallTexts() build session_ and call Show() themselves,
// leaving recording on.
class LimitsTest : public ::testing::Test {
 protected:
  // `leaves` parts of 1 kg and 1 litre each, all at (1, 2, 3) m, under one
  // root. The call record is off: it would only cost time here.
  static SimDocumentBuilder Parts(int leaves) {
    std::vector<SimNode> children;
    children.reserve(leaves);
    for (int i = 0; i < leaves; ++i)
      children.push_back(
          Part("P-" + std::to_string(i + 1), {1, 2, 3}, 0.001, 1.0));
    SimDocumentBuilder builder("Fleet");
    builder.Root(Assembly("Fleet", std::move(children)));
    return builder;
  }

  // SwApp is pointed at the new session before Show(), because the activation reaches the host
  // through it.
  void Measure(const SimDocumentBuilder& builder) {
    session_ = builder.Build();
    session_.host->SetRecording(false);
    vars_.SwApp = session_.application;
    dlg_.Show();
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const auto& m : message_box_.Messages()) texts.push_back(m.text);
    return texts;
  }

  SimSession session_;
  // UnitsIndex 2 gives the kilograms and meters expected in the first test's report, and 0
  // decimals leaves a bare trailing point, as in "33.".
  PublicVars vars_ = [] {
    PublicVars v;
    v.UnitsIndex = 2;
    v.DecimalPlaces = 0;
    return v;
  }();
  HeadlessDialogFactory factory_;
  RecordingMessageBox message_box_;
  RecordingClipboard clipboard_;
  FixedDecimalSymbol decimal_symbol_;
  // Declared last because members are constructed in declaration order and dlg_ takes the members
  // above it in its initializer.
  TarvenholmDlg dlg_{vars_, factory_,
                     DialogServices{message_box_, clipboard_, decimal_symbol_}};
};

TEST_F(LimitsTest, AFullBodyTableMeasuresAndReports) {
  Measure(Parts(32750));
  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_EQ(32750, dlg_.Table().Count());
  EXPECT_EQ(32750, dlg_.Table().Capacity());
  EXPECT_EQ(0, dlg_.InitializingFlag());
  // The parts add up to 32,750 x 0.001 = 32.75 cubic meters, shown as 33. The displacement comes
  // from the unrounded volume: 32.75 x 1025 = 33,568.75, shown as 33569, where the rounded 33
  // would give 33825. With every part at the same point, both centers stay at (1, 2, 3).
  EXPECT_EQ(
      "Mass = 32750. kilograms\r\n\r\n"
      "Volume = 33. cubic meters\r\n\r\n"
      "Displacement = 33569. kilograms in Sea Water\r\n\r\n"
      "Center of mass: ( meters )\r\n"
      "\tX = 1.\r\n\tY = 2.\r\n\tZ = 3.\r\n\r\n"
      "Center of volume: ( meters )\r\n"
      "\tX = 1.\r\n\tY = 2.\r\n\tZ = 3.",
      dlg_.OutputText());
}

TEST_F(LimitsTest, TheNextBodyRaisesTheOverflowErrorAtTheLimit) {
  Measure(Parts(32751));
  EXPECT_THAT(Errors(),
              ElementsAre("Could not measure the selection: Overflow while "
                          "adding a record to the body table: the body limit "
                          "of 32,750 was reached."));
  // The records added before the error stay in the table, but the report stays empty because the
  // activation ended before writing it.
  EXPECT_EQ(32750, dlg_.Table().Count());
  EXPECT_EQ(32750, dlg_.Table().Capacity());
  EXPECT_EQ(-1, dlg_.InitializingFlag());
  EXPECT_EQ("", dlg_.OutputText());
}

// The two cases meet the 16-bit limit at different moments. With 32,769 children the upper bound
// is 32768, which fails before the first child is visited. With 32,768 the bound 32767 still fits,
// so all children are walked and only the step past the last one overflows.
TEST_F(LimitsTest, ChildArraysPastTheSixteenBitIndexOverflow) {
  struct Case {
    int children;
    int visited;  // children walked before the error
    const char* error;
  };
  // Bodiless children keep the table empty, so only the child index counts.
  const Case kCases[] = {
      {32769, 0,
       "Could not measure the selection: Overflow while taking the upper "
       "bound of the child array of a component: 32768 does not fit a 16-bit "
       "integer (-32768 to 32767)."},
      {32768, 32768,
       "Could not measure the selection: Overflow while stepping to the next "
       "child of a component: 32768 does not fit a 16-bit integer (-32768 to "
       "32767)."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.children);
    // The same dlg_ and message box serve both cases, so the earlier error is cleared to let
    // ElementsAre match this case's message alone.
    message_box_.ClearMessages();
    std::vector<SimNode> children(c.children, BodilessPart("Empty"));
    SimDocumentBuilder builder("Crowd");
    builder.Root(Assembly("Crowd", std::move(children)));
    session_ = builder.Build();
    vars_.SwApp = session_.application;
    dlg_.Show();
    EXPECT_THAT(Errors(), ElementsAre(c.error));
    // GetBody is called once for each child walked, even a bodiless one, so its call count shows
    // how far the walk got.
    EXPECT_EQ(static_cast<size_t>(c.visited),
              session_.host->CallTexts("GetBody").size());
    EXPECT_EQ(0, dlg_.Table().Count());
    EXPECT_EQ(-1, dlg_.InitializingFlag());
    dlg_.Controls()->btnOK.Click();
  }
}

TEST_F(LimitsTest, SelectionsPastTheSixteenBitIndexOverflowBeforeReading) {
  SimDocumentBuilder builder = Parts(1);
  for (int i = 0; i < 32768; ++i) builder.SelectFace();
  session_ = builder.Build();
  vars_.SwApp = session_.application;
  dlg_.Show();
  EXPECT_THAT(Errors(),
              ElementsAre("Could not measure the selection: Overflow while "
                          "counting the selected entries: 32768 does not fit "
                          "a 16-bit integer (-32768 to 32767)."));
  // The count is checked before any entry is read, so the failure leaves no list lines and no
  // records.
  EXPECT_THAT(session_.host->CallTexts("GetSelectedObject2"), IsEmpty());
  EXPECT_THAT(dlg_.ListLines(), IsEmpty());
  EXPECT_EQ(0, dlg_.Table().Count());
  EXPECT_EQ(-1, dlg_.InitializingFlag());
}

TEST_F(LimitsTest, TheLargestSelectionIsReadToItsLastEntry) {
  // 32,767 faces: every entry is read, none is a component, so the whole
  // assembly is measured.
  SimDocumentBuilder builder = Parts(1);
  for (int i = 0; i < 32767; ++i) builder.SelectFace();
  session_ = builder.Build();
  vars_.SwApp = session_.application;
  dlg_.Show();
  EXPECT_THAT(Errors(), IsEmpty());
  // One type query per entry shows that the loop reaches the last of the 32,767 entries and ends
  // without overflowing its index.
  EXPECT_EQ(32767u, session_.host->CallTexts("GetSelectedObjectType").size());
  EXPECT_THAT(dlg_.ListLines(), ElementsAre("Fleet"));
  EXPECT_EQ(1, dlg_.Table().Count());
}

}  // namespace
}  // namespace tarvenholm
