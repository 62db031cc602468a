/*
 * Exercises the options dialog through headless windows, with a recorder taking the message boxes.
 * A typical test stores five settings, shows the dialog, acts on its controls as a user would and
 * compares the settings left behind with those expected. Handlers run inside the control calls
 * themselves, so results can be checked on the next line. Edits must stay in the controls until
 * OK, and a new activation discards them.
 */
#include "ui/options_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The field order matters because the cases fill it by position: {0, 1, 0, 1, 3} means suppressed
// on, units index 1 and three decimals.
struct Settings {
  int16_t lightweight, suppressed, coord_sys, units, decimals;
  bool operator==(const Settings& o) const {
    return lightweight == o.lightweight && suppressed == o.suppressed &&
           coord_sys == o.coord_sys && units == o.units &&
           decimals == o.decimals;
  }
};

class OptionsDlgTest : public ::testing::Test {
 protected:
  OptionsDlgTest() { Set({0, 0, 0, 2, 4}); }

  void Set(const Settings& s) {
    vars_.UseLightweight = s.lightweight;
    vars_.UseSuppressed = s.suppressed;
    vars_.ShowCoordSys = s.coord_sys;
    vars_.UnitsIndex = s.units;
    vars_.DecimalPlaces = s.decimals;
  }
  Settings Get() const {
    return {vars_.UseLightweight, vars_.UseSuppressed, vars_.ShowCoordSys,
            vars_.UnitsIndex, vars_.DecimalPlaces};
  }

  // The returned reference outlasts a close, because the dialog keeps closed controls until its
  // next showing. After that showing it dangles.
  OptionsControls& Show() {
    dlg_.Show();
    EXPECT_NE(nullptr, factory_.Options());
    return *factory_.Options();
  }

  PublicVars vars_;
  // Declared before dlg_ and so destroyed after it, because the dialog's windows reach into the
  // factory as they are destroyed.
  HeadlessDialogFactory factory_;
  RecordingMessageBox message_box_;
  OptionsDlg dlg_{vars_, factory_, message_box_};
};

TEST_F(OptionsDlgTest, FirstOpeningShowsTheDefaults) {
  OptionsControls& c = Show();
  EXPECT_EQ(0, c.chkLightweight.Value());
  EXPECT_EQ(0, c.chkSuppressed.Value());
  EXPECT_EQ(0, c.chkCoordSys.Value());
  EXPECT_THAT(c.cbxUnits.Items(),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ(2, c.cbxUnits.SelectedIndex());
  EXPECT_EQ(0, c.spnDecimals.Min());
  EXPECT_EQ(6, c.spnDecimals.Max());
  EXPECT_EQ(4, c.spnDecimals.Value());
  EXPECT_EQ("4", c.txtDecimals.Text());
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(OptionsDlgTest, OkWritesAllFiveAndCloses) {
  Set({0, 1, 0, 1, 3});
  OptionsControls& c = Show();
  c.chkLightweight.SetValue(1);
  c.btnOK.Click();
  EXPECT_EQ((Settings{1, 1, 0, 1, 3}), Get());
  EXPECT_FALSE(dlg_.IsOpen());

  // Zero decimals come back through the text box unchanged.
  Set({0, 0, 0, 2, 0});
  // A fresh spin button already holds 0, so the "0" in the text box depends on the dialog writing
  // it outright rather than on a change event. This showing also destroys the controls that c
  // refers to.
  OptionsControls& again = Show();
  EXPECT_EQ("0", again.txtDecimals.Text());
  again.btnOK.Click();
  EXPECT_EQ((Settings{0, 0, 0, 2, 0}), Get());
}

TEST_F(OptionsDlgTest, SpinAndTextAgreeWithoutTouchingTheSetting) {
  OptionsControls& c = Show();
  c.spnDecimals.SpinUp();
  EXPECT_EQ("5", c.txtDecimals.Text());
  c.spnDecimals.SpinUp();
  // The value has gone from 4 to 5 to 6, and this third press is absorbed at the maximum. The nine
  // presses down then outrun the six steps to 0.
  c.spnDecimals.SpinUp();
  EXPECT_EQ(6, c.spnDecimals.Value());
  EXPECT_EQ("6", c.txtDecimals.Text());
  for (int i = 0; i < 9; ++i) c.spnDecimals.SpinDown();
  EXPECT_EQ(0, c.spnDecimals.Value());
  EXPECT_EQ("0", c.txtDecimals.Text());

  c.txtDecimals.SetText("5");
  EXPECT_EQ(5, c.spnDecimals.Value());
  EXPECT_EQ(4, vars_.DecimalPlaces);
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
  c.btnOK.Click();
  EXPECT_EQ(5, vars_.DecimalPlaces);
}

TEST_F(OptionsDlgTest, RefusedTextsRestoreTheLastAcceptedValue) {
  OptionsControls& c = Show();
  for (const char* text : {"", " 4", "04", "54", "7", "-1", "x"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    message_box_.ClearMessages();
    // Each text differs from the "4" in the box, so the write raises the handler. The restoring
    // write raises it again, but "4" is accepted, hence exactly one message.
    c.txtDecimals.SetText(text);
    ASSERT_EQ(1u, message_box_.Messages().size());
    EXPECT_EQ("Input value must be between 0 and 6.",
              message_box_.Messages()[0].text);
    EXPECT_EQ("Tarvenholm", message_box_.Messages()[0].caption);
    EXPECT_EQ(MessageKind::kValidation, message_box_.Messages()[0].kind);
    EXPECT_EQ("4", c.txtDecimals.Text());
    EXPECT_EQ(4, c.spnDecimals.Value());
  }
  EXPECT_EQ((Settings{0, 0, 0, 2, 4}), Get());
}

TEST_F(OptionsDlgTest, CancelEscAndCloseBoxChangeNothing) {
  for (const char* way : {"Cancel", "Esc", "close box"}) {
    SCOPED_TRACE(way);
    OptionsControls& c = Show();
    c.chkSuppressed.SetValue(1);
    c.chkCoordSys.SetValue(1);
    c.cbxUnits.SetSelectedIndex(0);
    c.spnDecimals.SpinDown();
    if (std::string(way) == "close box") {
      factory_.OptionsWindow()->PressCloseBox();
    } else {
      c.btnCancel.Click();  // the Esc key presses the cancel button
    }
    EXPECT_FALSE(dlg_.IsOpen());
    EXPECT_EQ((Settings{0, 0, 0, 2, 4}), Get());
  }
}

TEST_F(OptionsDlgTest, ReactivationReloadsFromTheSettings) {
  OptionsControls& c = Show();
  c.chkLightweight.SetValue(1);
  c.cbxUnits.SetSelectedIndex(0);
  c.txtDecimals.SetText("1");

  factory_.ActivateHostWindow();
  factory_.OptionsWindow()->Activate();  // from a host window: no activation
  EXPECT_EQ(1, c.chkLightweight.Value());

  // Another add-in window was active in between.
  factory_.SwitchToAnotherAddinWindow();
  factory_.OptionsWindow()->Activate();
  // The reload drops the edits: the flag returns to 0, the units index goes from 0 to 2 and the
  // decimals from 1 to 4.
  EXPECT_EQ(0, c.chkLightweight.Value());
  EXPECT_EQ(2, c.cbxUnits.SelectedIndex());
  EXPECT_THAT(c.cbxUnits.Items(),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ("4", c.txtDecimals.Text());
  EXPECT_EQ(4, c.spnDecimals.Value());
}

TEST_F(OptionsDlgTest, OutOfRangeSettingsAreShownNearestAndWrittenOnlyOnOk) {
  struct Case {
    Settings stored;
    Settings shown;
  };
  // In the first row the flags 2, -1 and 7 show as 1, units index 5 as 2 and decimals 9 as 6. The
  // second row goes below the ranges: units -1 also shows as 2, but decimals -4 as 0.
  const Case kCases[] = {
      {{2, -1, 7, 5, 9}, {1, 1, 1, 2, 6}},
      {{0, 0, 0, -1, -4}, {0, 0, 0, 2, 0}},
  };
  for (const Case& k : kCases) {
    Set(k.stored);
    OptionsControls& c = Show();
    EXPECT_EQ(k.shown,
              (Settings{c.chkLightweight.Value(), c.chkSuppressed.Value(),
                        c.chkCoordSys.Value(), c.cbxUnits.SelectedIndex(),
                        static_cast<int16_t>(c.spnDecimals.Value())}));
    EXPECT_EQ(std::to_string(k.shown.decimals), c.txtDecimals.Text());
    EXPECT_EQ(k.stored, Get());
    c.btnCancel.Click();
    EXPECT_EQ(k.stored, Get());
    // Cancel left the stored values alone, so this showing starts from the same out-of-range
    // settings, and OK replaces them with the values shown.
    Show().btnOK.Click();
    EXPECT_EQ(k.shown, Get());
  }
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(OptionsDlgTest, EachShowingStartsFromTheLayout) {
  Show().btnOK.Click();
  // OK closed the first window, so this showing has to create a second one.
  dlg_.Show();
  EXPECT_EQ(2, factory_.WindowsCreated());
  dlg_.Show();  // open and active: the same window, nothing reloaded
  EXPECT_EQ(2, factory_.WindowsCreated());
}

}  // namespace
}  // namespace tarvenholm
