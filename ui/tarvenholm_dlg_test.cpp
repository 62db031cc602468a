/*
 * Drives the properties dialog through headless windows and a simulated host, from its showing to
 * its close. The fixture owns the settings, the recording services and one dialog; a test picks a
 * document with UseDocument, shows the dialog and then works its controls as a user would. Results
 * are read from the controls, the settings, the message box and the published measurement.
 * Counting the recorded host calls tells a fresh measurement from a mere rewrite of the report.
 */
#include "ui/tarvenholm_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/sim/sim_objects.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"
#include "ui/options_dlg.h"
#include "ui/public_vars.h"
#include "ui/services.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The report of one body of 1 kg and 1 litre at (0.1, 0.2, 0.3) m, in
// millimetres with two decimals.
const char kMillimetreReport[] =
    "Mass = 1000.00 grams\r\n\r\n"
    "Volume = 1000000.00 cubic millimeters\r\n\r\n"
    "Displacement = 1025.00 grams in Sea Water\r\n\r\n"
    "Center of mass: ( millimeters )\r\n"
    "\tX = 100.00\r\n\tY = 200.00\r\n\tZ = 300.00\r\n\r\n"
    "Center of volume: ( millimeters )\r\n"
    "\tX = 100.00\r\n\tY = 200.00\r\n\tZ = 300.00";

// The same body in inches and pounds: 1 kg is 2.2046 pounds, 0.001 cubic metres are 61.02 cubic
// inches and 1.025 kg are 2.26 pounds. The coordinates are divided by 0.0254, so 0.1 m becomes
// 3.94.
const char kInchReport[] =
    "Mass = 2.20 pounds\r\n\r\n"
    "Volume = 61.02 cubic inches\r\n\r\n"
    "Displacement = 2.26 pounds in Sea Water\r\n\r\n"
    "Center of mass: ( inches )\r\n"
    "\tX = 3.94\r\n\tY = 7.87\r\n\tZ = 11.81\r\n\r\n"
    "Center of volume: ( inches )\r\n"
    "\tX = 3.94\r\n\tY = 7.87\r\n\tZ = 11.81";

// The dialog keeps references to the settings, the factory and the services, so it is declared
// after them: it is built last and destroyed first.
class TarvenholmDlgTest : public ::testing::Test {
 protected:
  TarvenholmDlgTest() { UseDocument(SimDocumentBuilder("Boat")); }

  // One box of 1 kg and 1 litre, and a lightweight part the defaults skip.
  static SimDocumentBuilder OneBox() {
    SimDocumentBuilder builder("Boat");
    // The last two numbers of Box-1 are its volume and its mass. Spare-1 gives only a volume of
    // 1.0, and the simulation makes that 1000 kg, as the total of 1001 in the options test shows.
    builder.Root(Assembly(
        "Boat", {Part("Box-1", {0.1, 0.2, 0.3}, 0.001, 1.0),
                 Part("Spare-1", {5, 5, 5}, 1.0).State(kLightweight)}));
    return builder;
  }

  // The dialog reads SwApp at each activation, so a new document takes effect at the next showing
  // and not in a window that is already open.
  void UseDocument(const SimDocumentBuilder& builder) {
    session_ = builder.Build();
    vars_.SwApp = session_.application;
  }

  // Shows the dialog and returns its controls.
  PropertiesControls& Show() {
    // The returned controls outlive a close but not the Show after it, which frees them. A test
    // that shows the dialog again must take the new reference.
    dlg_.Show();
    EXPECT_NE(nullptr, factory_.Properties());
    return *factory_.Properties();
  }

  // Checks the caption of every message but returns only the errors, so a validation message does
  // not appear in the result.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const auto& m : message_box_.Messages()) {
      EXPECT_EQ("Tarvenholm", m.caption);
      if (m.kind == MessageKind::kError) texts.push_back(m.text);
    }
    return texts;
  }

  SimSession session_;
  // Index 1 is millimeters; with two decimals these settings match kMillimetreReport.
  PublicVars vars_ = [] {
    PublicVars v;
    v.UnitsIndex = 1;
    v.DecimalPlaces = 2;
    return v;
  }();
  HeadlessDialogFactory factory_;
  RecordingMessageBox message_box_;
  RecordingClipboard clipboard_;
  FixedDecimalSymbol decimal_symbol_;
  TarvenholmDlg dlg_{vars_, factory_,
                     DialogServices{message_box_, clipboard_, decimal_symbol_}};
};

TEST_F(TarvenholmDlgTest, FirstShowingMeasuresAndWritesTheReportOnce) {
  UseDocument(OneBox());
  // The output box is written by the mass report, then by the volume report.
  std::vector<std::string> output_writes;
  // Puts the host window in front first, as it is when a user opens the dialog.
  factory_.ActivateHostWindow();
  dlg_.Show();
  PropertiesControls& c = *factory_.Properties();

  EXPECT_THAT(c.cbxUnits.Items(),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ(1, c.cbxUnits.SelectedIndex());
  EXPECT_EQ(0, c.spnDecimals.Min());
  EXPECT_EQ(6, c.spnDecimals.Max());
  EXPECT_EQ(2, c.spnDecimals.Value());
  EXPECT_EQ("2", c.txtDecimals.Text());
  EXPECT_THAT(c.lbSelItems.Items(), ElementsAre("Boat"));
  EXPECT_EQ(kMillimetreReport, c.txtPropsOutput.Text());
  EXPECT_TRUE(c.txtPropsOutput.ReadOnly());
  EXPECT_EQ(0, dlg_.InitializingFlag());
  // Only Box-1 is in the table, because UseLightweight is 0 and Spare-1 is lightweight.
  EXPECT_EQ(1, dlg_.Table().Count());
  EXPECT_EQ(1.0, dlg_.Totals().TotalMass);
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
  EXPECT_EQ(session_.document, dlg_.ActiveModel());
}

// Every write of the output box during an activation: the mass report, then
// the whole report; the change handlers that the initialisation raises do
// not write it.
TEST_F(TarvenholmDlgTest, ActivationWritesTheReportExactlyOnce) {
  UseDocument(OneBox());
  // Wraps the headless factory to hook the output box before the window is made, so that even the
  // first write is caught.
  struct Recorder : DialogFactory {
    HeadlessDialogFactory inner;
    std::vector<std::string> writes;
    std::unique_ptr<DialogWindow> CreatePropertiesWindow(
        PropertiesControls& c, DialogEvents& e) override {
      c.txtPropsOutput.observer = [this, &c] {
        writes.push_back(c.txtPropsOutput.Text());
      };
      return inner.CreatePropertiesWindow(c, e);
    }
    std::unique_ptr<DialogWindow> CreateOptionsWindow(
        OptionsControls& c, DialogEvents& e) override {
      return inner.CreateOptionsWindow(c, e);
    }
  } recorder;
  // The fixture's own dialog is bound to factory_, so the recorder needs a dialog of its own.
  TarvenholmDlg dlg(vars_, recorder,
                    DialogServices{message_box_, clipboard_, decimal_symbol_});
  dlg.Show();
  const std::string report = kMillimetreReport;
  // The first write ends just before the "Center of volume" heading; the second is the whole
  // report.
  EXPECT_THAT(recorder.writes,
              ElementsAre(report.substr(0, report.find("\r\n\r\nCenter of v")),
                          report));
}

TEST_F(TarvenholmDlgTest, UnitChangeRewritesFromTheStoredTotals) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  // Forgets the calls of the showing, so the empty list expected at the end proves that the
  // rewrites asked the host nothing.
  session_.host->ClearCalls();

  c.cbxUnits.SetSelectedIndex(0);
  EXPECT_EQ(0, vars_.UnitsIndex);
  EXPECT_EQ(kInchReport, c.txtPropsOutput.Text());
  c.cbxUnits.SetSelectedIndex(1);
  EXPECT_EQ(1, vars_.UnitsIndex);
  EXPECT_EQ(kMillimetreReport, c.txtPropsOutput.Text());

  EXPECT_THAT(session_.host->CallTexts(), IsEmpty());
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(TarvenholmDlgTest, SpinButtonStopsAtItsBoundsAndRewrites) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  session_.host->ClearCalls();

  c.spnDecimals.SpinUp();
  EXPECT_EQ(3, vars_.DecimalPlaces);
  EXPECT_EQ("3", c.txtDecimals.Text());
  EXPECT_THAT(c.txtPropsOutput.Text(),
              ::testing::StartsWith("Mass = 1000.000 grams\r\n"));

  // Five steps up from 3 would reach 8; the spin button stops at 6 and the setting and the text
  // stop with it.
  for (int i = 0; i < 5; ++i) c.spnDecimals.SpinUp();
  EXPECT_EQ(6, c.spnDecimals.Value());
  EXPECT_EQ(6, vars_.DecimalPlaces);
  EXPECT_EQ("6", c.txtDecimals.Text());
  // Eight steps down from 6 would pass 0, which tests the lower bound in the same way.
  for (int i = 0; i < 8; ++i) c.spnDecimals.SpinDown();
  EXPECT_EQ(0, c.spnDecimals.Value());
  EXPECT_EQ(0, vars_.DecimalPlaces);
  EXPECT_EQ("0", c.txtDecimals.Text());
  // With no decimals the separator is still written, hence "1000." with its point.
  EXPECT_THAT(c.txtPropsOutput.Text(),
              ::testing::StartsWith("Mass = 1000. grams\r\n"));

  EXPECT_THAT(session_.host->CallTexts(), IsEmpty());
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(TarvenholmDlgTest, TypedDigitIsTakenAndASecondDigitRefused) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();

  c.txtDecimals.SetText("5");  // typed over the selected "2"
  EXPECT_EQ(5, vars_.DecimalPlaces);
  EXPECT_EQ(5, c.spnDecimals.Value());
  EXPECT_THAT(c.txtPropsOutput.Text(),
              ::testing::StartsWith("Mass = 1000.00000 grams\r\n"));
  EXPECT_THAT(message_box_.Messages(), IsEmpty());

  const std::string report = c.txtPropsOutput.Text();
  // Two characters are refused even though each is a digit from 0 to 6. The spin button still
  // holds 5, and that value returns to the text box.
  c.txtDecimals.SetText("54");
  ASSERT_EQ(1u, message_box_.Messages().size());
  EXPECT_EQ("Input value must be between 0 and 6.",
            message_box_.Messages()[0].text);
  EXPECT_EQ("Tarvenholm", message_box_.Messages()[0].caption);
  EXPECT_EQ(MessageKind::kValidation, message_box_.Messages()[0].kind);
  EXPECT_EQ("5", c.txtDecimals.Text());
  EXPECT_EQ(5, vars_.DecimalPlaces);
  EXPECT_EQ(report, c.txtPropsOutput.Text());
}

TEST_F(TarvenholmDlgTest, RefusedTextsRestoreTheLastAcceptedValue) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  const std::string report = c.txtPropsOutput.Text();
  // These fail in different ways: "" is too short, "02" and "-1" are too long, and "7" and "x" are
  // single characters outside '0' to '6'. A space counts as a character, so " 2" is refused as
  // well.
  for (const char* text : {"", " 2", "02", "23", "7", "-1", "x", "2 "}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    message_box_.ClearMessages();
    c.txtDecimals.SetText(text);
    // Exactly one message: putting "2" back raises another change, but that text is accepted.
    ASSERT_EQ(1u, message_box_.Messages().size());
    EXPECT_EQ("Input value must be between 0 and 6.",
              message_box_.Messages()[0].text);
    EXPECT_EQ(MessageKind::kValidation, message_box_.Messages()[0].kind);
    EXPECT_EQ("2", c.txtDecimals.Text());
    EXPECT_EQ(2, c.spnDecimals.Value());
    EXPECT_EQ(2, vars_.DecimalPlaces);
    EXPECT_EQ(1, vars_.UnitsIndex);
    EXPECT_EQ(report, c.txtPropsOutput.Text());
  }
}

TEST_F(TarvenholmDlgTest, ReturningFromTheOptionsDialogMeasuresAfresh) {
  UseDocument(OneBox());
  OptionsDlg options(vars_, factory_, message_box_);
  PropertiesControls& c = Show();
  // The number of GetSuppression calls serves as a yardstick for a walk: twice the number means
  // that the assembly was walked once more.
  const int walks =
      static_cast<int>(session_.host->CallTexts("GetSuppression").size());

  // Returning from a host window is no activation.
  factory_.ActivateHostWindow();
  factory_.PropertiesWindow()->Activate();
  EXPECT_EQ(walks, static_cast<int>(
                       session_.host->CallTexts("GetSuppression").size()));

  // The options window belongs to the add-in, so coming back from it does count as an activation,
  // unlike the return from the host above.
  options.Show();
  factory_.Options()->cbxUnits.SetSelectedIndex(0);
  factory_.Options()->chkLightweight.SetValue(1);
  factory_.Options()->btnOK.Click();
  factory_.PropertiesWindow()->Activate();

  // Exactly double although the option changed: a lightweight part is asked for its state whether
  // or not its body is then measured.
  EXPECT_EQ(2 * walks, static_cast<int>(
                           session_.host->CallTexts("GetSuppression").size()));
  EXPECT_THAT(c.cbxUnits.Items(),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ(0, c.cbxUnits.SelectedIndex());
  EXPECT_THAT(c.lbSelItems.Items(), ElementsAre("Boat"));
  // The lightweight part now takes part; the totals are this pass's alone.
  EXPECT_EQ(2, dlg_.Table().Count());
  // 1 kg of Box-1 and 1000 kg of Spare-1. Totals left over from the first pass would make this
  // 1002. In pounds, 1001 times 2.20462 gives the 2206.83 expected below.
  EXPECT_EQ(1001.0, dlg_.Totals().TotalMass);
  EXPECT_THAT(c.txtPropsOutput.Text(),
              ::testing::StartsWith("Mass = 2206.83 pounds\r\n"));
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(TarvenholmDlgTest, CommandForAnOpenDialogShowsTheSameWindow) {
  UseDocument(OneBox());
  Show();
  PropertiesControls* first = factory_.Properties();
  // Taken after the first showing, so an unchanged number means no new measurement and a doubled
  // one means exactly one more.
  const size_t walks = session_.host->CallTexts("GetSuppression").size();

  dlg_.Show();  // already the active window: nothing happens
  EXPECT_EQ(first, factory_.Properties());
  EXPECT_EQ(1, factory_.WindowsCreated());
  EXPECT_EQ(walks, session_.host->CallTexts("GetSuppression").size());

  OptionsDlg options(vars_, factory_, message_box_);
  options.Show();
  dlg_.Show();  // brought back to the front from the options dialog
  EXPECT_EQ(first, factory_.Properties());
  EXPECT_EQ(2 * walks, session_.host->CallTexts("GetSuppression").size());
}

TEST_F(TarvenholmDlgTest, OkClosesAndTheNextShowingStartsFromTheLayout) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  // Raises the decimals from 2 to 3. The setting lives in vars_ and not in the controls, so the
  // new controls of the next showing must start with 3.
  c.spnDecimals.SpinUp();
  c.btnOK.Click();
  EXPECT_FALSE(dlg_.IsOpen());
  EXPECT_EQ(nullptr, factory_.Properties());
  EXPECT_EQ(3, vars_.DecimalPlaces);
  EXPECT_EQ(1, dlg_.Table().Count());  // the instance keeps its tables

  // This Show frees the controls that c refers to, so only the new reference is used from here on.
  PropertiesControls& again = Show();
  EXPECT_EQ(2, factory_.WindowsCreated());
  EXPECT_EQ("3", again.txtDecimals.Text());
  EXPECT_THAT(again.lbSelItems.Items(), ElementsAre("Boat"));
  EXPECT_THAT(again.txtPropsOutput.Text(),
              ::testing::StartsWith("Mass = 1000.000 grams\r\n"));

  // The close box goes through OnCloseBox and must end in the same state as the OK button.
  factory_.PropertiesWindow()->PressCloseBox();
  EXPECT_FALSE(dlg_.IsOpen());
}

TEST_F(TarvenholmDlgTest, CopyPutsExactlyTheOutputOnTheClipboard) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  c.btnCopy.Click();
  EXPECT_EQ(kMillimetreReport, clipboard_.Text());
  EXPECT_THAT(clipboard_.Calls(), ElementsAre("Clear", "SetText"));

  // With an empty box (the activation stopped) the clipboard ends up empty.
  c.btnOK.Click();
  // Without a connection Form_Activate raises before any report is written, and the new showing
  // begins with an empty output box.
  vars_.SwApp = nullptr;
  PropertiesControls& empty = Show();
  ASSERT_EQ("", empty.txtPropsOutput.Text());
  empty.btnCopy.Click();
  // SetText ran with an empty string after Clear, so the clipboard holds a text, though an empty
  // one.
  EXPECT_TRUE(clipboard_.HasText());
  EXPECT_EQ("", clipboard_.Text());
}

TEST_F(TarvenholmDlgTest, FailedActivationShowsWhyAndLeavesControlsInert) {
  // A null failing_call lets every host call succeed. The expected lines show how far the
  // activation came: none when it stopped before the selection was gathered, "Boat" when it
  // stopped during or after the walk.
  struct Case {
    const char* name;
    SimDocumentBuilder document;
    bool active_document;
    const char* failing_call;
    const char* error;
    std::vector<std::string> lines;
  };
  // UseSuppressed is 0, so the only part is skipped and the table stays empty. The failure then
  // shows up in the division by the total mass, which the dialog reports as nothing measurable.
  SimDocumentBuilder suppressed("Boat");
  suppressed.Root(
      Assembly("Boat", {Part("Box-1", {0, 0, 0}, 1.0).State(kSuppressed)}));
  const Case kCases[] = {
      {"no active document",
       OneBox(),
       false,
       nullptr,
       "Could not measure the selection: There is no active document. Open "
       "an assembly in the host and choose Tarvenholm... again.",
       {}},
      {"nothing measurable",
       suppressed,
       true,
       nullptr,
       "Could not measure the selection: Nothing measurable was found: no "
       "component in the selection or the assembly has a body that the "
       "options let in.",
       {"Boat"}},
      {"host call fails",
       OneBox(),
       true,
       "GetXform",
       "Could not measure the selection: GetXform failed: the simulated host "
       "refused the call.",
       {"Boat"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    message_box_.ClearMessages();
    // Each case gets a new session, so a fault set for one case does not reach the next.
    UseDocument(k.document);
    if (!k.active_document) session_.application->SetActiveDocument(nullptr);
    if (k.failing_call) session_.host->FailCall(k.failing_call);
    PropertiesControls& c = Show();

    EXPECT_THAT(Errors(), ElementsAre(k.error));
    EXPECT_EQ(-1, dlg_.InitializingFlag());
    EXPECT_EQ(k.lines, c.lbSelItems.Items());
    EXPECT_EQ("", c.txtPropsOutput.Text());

    // Until an activation completes, units and decimals change nothing.
    message_box_.ClearMessages();
    c.cbxUnits.SetSelectedIndex(0);
    c.spnDecimals.SpinUp();
    // Refused text would normally bring up the validation message. None may appear, since the
    // handler returns before it looks at the text.
    c.txtDecimals.SetText("x");
    // The unchanged settings also matter to the next case, which has to start from the same 1 and
    // 2.
    EXPECT_EQ(1, vars_.UnitsIndex);
    EXPECT_EQ(2, vars_.DecimalPlaces);
    EXPECT_EQ("", c.txtPropsOutput.Text());
    EXPECT_THAT(message_box_.Messages(), IsEmpty());
    // An open dialog would only be brought to the front by the next Show, so it is closed to give
    // every case new controls and a new activation.
    c.btnOK.Click();
  }
}

TEST_F(TarvenholmDlgTest, DisconnectedAddinCannotMeasure) {
  // Undoes the connection that the fixture's constructor made through UseDocument.
  vars_.SwApp = nullptr;
  Show();
  EXPECT_THAT(Errors(),
              ElementsAre("Could not measure the selection: the add-in is not "
                          "connected to the host, so there is no active "
                          "document to measure."));
}

TEST_F(TarvenholmDlgTest, SettingsOutsideTheControlsAreShownAtTheNearestValue) {
  struct Case {
    int16_t units;
    int16_t decimals;
    int16_t shown_units;
    int16_t shown_decimals;
  };
  // The unit index does not go to the closer end: both -1 and 7 become 2, meters. Decimals do: -3
  // becomes 0, and 9 and 32767 become 6. The last row, already in range, must come through
  // unchanged.
  const Case kCases[] = {
      {7, 9, 2, 6}, {-1, -3, 2, 0}, {3, 32767, 2, 6}, {0, 0, 0, 0}};
  UseDocument(OneBox());
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::to_string(k.units) + ", " + std::to_string(k.decimals));
    vars_.UnitsIndex = k.units;
    vars_.DecimalPlaces = k.decimals;
    PropertiesControls& c = Show();
    EXPECT_EQ(k.shown_units, c.cbxUnits.SelectedIndex());
    EXPECT_EQ(k.shown_decimals, c.spnDecimals.Value());
    EXPECT_EQ(std::to_string(k.shown_decimals), c.txtDecimals.Text());
    // The corrected values are stored back in the settings as well as shown, because the report
    // takes its unit and decimals from there.
    EXPECT_EQ(k.shown_units, vars_.UnitsIndex);
    EXPECT_EQ(k.shown_decimals, vars_.DecimalPlaces);
    // A written report shows that the activation went on with the corrected values instead of
    // stopping.
    EXPECT_FALSE(c.txtPropsOutput.Text().empty());
    c.btnOK.Click();
  }
  EXPECT_THAT(message_box_.Messages(), IsEmpty());
}

TEST_F(TarvenholmDlgTest, MarkerIsPlacedByActivationsOnly) {
  UseDocument(OneBox());
  vars_.ShowCoordSys = 1;
  PropertiesControls& c = Show();
  ASSERT_THAT(message_box_.Messages(), IsEmpty());
  ASSERT_NE(nullptr, session_.document->FindFeature("COV_Helper"));
  ASSERT_NE(nullptr, session_.document->FindFeature("Center of Volume"));
  // Counted with the marker in place, to compare with the number after the second activation.
  const int32_t features = session_.document->GetFeatureCount();

  session_.host->ClearCalls();
  c.cbxUnits.SetSelectedIndex(2);
  c.spnDecimals.SpinDown();
  EXPECT_THAT(session_.host->CallTexts(), IsEmpty());

  c.btnOK.Click();
  Show();
  // The second activation finds the marker of the first and moves it with one SetCoords call, so
  // the document gains no features. The calls were cleared after the first showing, so that one
  // belongs to this pass.
  EXPECT_EQ(features, session_.document->GetFeatureCount());
  EXPECT_EQ(1u, session_.host->CallTexts("SetCoords").size());
}

TEST_F(TarvenholmDlgTest, FailedMarkerKeepsTheReportAndStopsTheActivation) {
  UseDocument(OneBox());
  vars_.ShowCoordSys = 1;
  // The fault hits only the marker, which is placed after both parts of the report have been
  // written. That is why the full report is expected together with the flag still at -1.
  session_.host->FailCall("InsertCoordinateSystem");
  PropertiesControls& c = Show();
  EXPECT_THAT(Errors(),
              ElementsAre("Could not measure the selection: "
                          "InsertCoordinateSystem failed: the simulated host "
                          "refused the call."));
  EXPECT_EQ(kMillimetreReport, c.txtPropsOutput.Text());
  EXPECT_EQ(-1, dlg_.InitializingFlag());
}

// The result is made from what the dialog already holds: the host sees the
// same calls whether or not anyone reads it.
TEST_F(TarvenholmDlgTest, ActivationPublishesItsMeasurementWithoutHostCalls) {
  SimDocumentBuilder two("Boat");
  // One part lies directly under the root and one in a sub-assembly, so the records also show the
  // order of the walk.
  two.Root(Assembly(
      "Boat", {Part("Box-1", {0.1, 0.2, 0.3}, 0.001, 1.0),
               Assembly("Rig-1", {Part("Mast-1", {0, 0, 5}, 0.002, 3.0)})}));
  UseDocument(two);
  Show();
  // Copied, because the next UseDocument replaces the session together with its recorded calls.
  const std::vector<std::string> unread = session_.host->CallTexts();
  dlg_.OnCloseBox();

  UseDocument(two);
  PropertiesControls& c = Show();
  // Taken before the result is read and compared again at the end, so a host call made by reading
  // it would show as a difference.
  const std::vector<std::string> calls = session_.host->CallTexts();
  const MeasurementResult& result = dlg_.LastMeasurement();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(dlg_.Totals().TotalMass, result.totals.TotalMass);
  EXPECT_EQ(dlg_.Totals().TotalVolume, result.totals.TotalVolume);
  EXPECT_EQ(dlg_.Totals().VolumeCenter.Z, result.totals.VolumeCenter.Z);
  EXPECT_EQ(dlg_.Totals().MassCenter.Z, result.totals.MassCenter.Z);
  EXPECT_EQ(c.lbSelItems.Items(), result.list_lines);
  EXPECT_EQ(c.txtPropsOutput.Text(), result.report);
  EXPECT_EQ(1, result.units_index);
  EXPECT_EQ(2, result.decimal_places);
  ASSERT_EQ(2u, result.records.size());
  const char* const names[] = {"Box-1", "Mast-1"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const MeasuredRecord& r = result.records[i];
    const SimComponentPtr component = session_.Component(names[i]);
    // Compares pointers: the record must hold the very component object of the session, not an
    // equal one.
    EXPECT_EQ(component, r.component);
    EXPECT_EQ(component->Body(), r.body);
    EXPECT_EQ(dlg_.Table().At(static_cast<int16_t>(i)).Mass, r.record.Mass);
    EXPECT_EQ(dlg_.Table().At(static_cast<int16_t>(i)).Centroid.Z,
              r.record.Centroid.Z);
  }
  EXPECT_EQ(unread, calls);
  EXPECT_EQ(calls, session_.host->CallTexts());
}

TEST_F(TarvenholmDlgTest, ClosingLetsGoOfTheMeasuredHostObjectsOnly) {
  UseDocument(OneBox());
  PropertiesControls& c = Show();
  ASSERT_EQ(1u, dlg_.LastMeasurement().records.size());
  // A copy of the record, which holds its own reference to the component and the body. It keeps
  // both alive after the close, so their counts can still be read.
  const MeasuredRecord open = dlg_.LastMeasurement().records[0];
  ASSERT_NE(nullptr, open.component);
  ASSERT_NE(nullptr, open.body);
  const long component_holders = open.component.use_count();
  const long body_holders = open.body.use_count();

  c.btnOK.Click();
  const MeasurementResult& result = dlg_.LastMeasurement();
  ASSERT_EQ(1u, result.records.size());
  EXPECT_EQ(nullptr, result.records[0].component);
  EXPECT_EQ(nullptr, result.records[0].body);
  // The close must give up exactly one reference, the one in the published record. The copy here
  // and the document keep theirs.
  EXPECT_EQ(component_holders - 1, open.component.use_count());
  EXPECT_EQ(body_holders - 1, open.body.use_count());
  EXPECT_EQ(open.record.Mass, result.records[0].record.Mass);
  EXPECT_FALSE(result.report.empty());
  // The document and its selection manager stay until the next activation.
  EXPECT_NE(nullptr, dlg_.ActiveModel());
  EXPECT_NE(nullptr, dlg_.ActiveSelectionManager());
}

TEST_F(TarvenholmDlgTest, StoppedActivationPublishesItsErrorAndKind) {
  // The number of records tells where the activation stopped: GetXform fails before Box-1 is
  // recorded, so 0, while the marker fails after the walk is complete, so 1.
  struct Case {
    const char* name;
    bool nothing_measurable;
    const char* failing_call;
    ErrorKind kind;
    size_t records;
  };
  const Case kCases[] = {
      {"nothing measurable", true, nullptr, ErrorKind::kFloatingPoint, 0},
      {"host call fails", false, "GetXform", ErrorKind::kHostCall, 0},
      {"marker fails", false, "InsertCoordinateSystem", ErrorKind::kHostCall,
       1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    message_box_.ClearMessages();
    SimDocumentBuilder document = OneBox();
    if (k.nothing_measurable) {
      document.Root(
          Assembly("Boat", {Part("Box-1", {0, 0, 0}, 1.0).State(kSuppressed)}));
    }
    UseDocument(document);
    // Needed for the marker case. The other two stop before the marker is reached, so the setting
    // does not affect them.
    vars_.ShowCoordSys = 1;
    if (k.failing_call) session_.host->FailCall(k.failing_call);
    PropertiesControls& c = Show();

    const MeasurementResult& result = dlg_.LastMeasurement();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(k.kind, result.error->kind);
    // The box and the result must carry the same text, as both are made from the same exception
    // and the same introduction.
    EXPECT_THAT(Errors(), ElementsAre(result.error->message));
    EXPECT_EQ(k.records, result.records.size());
    // The result must match the controls even after a stop: an empty report in the first two
    // cases, a full one when only the marker failed.
    EXPECT_EQ(c.txtPropsOutput.Text(), result.report);
    EXPECT_EQ(c.lbSelItems.Items(), result.list_lines);
    c.btnOK.Click();
  }
  // The next activation that completes clears the error.
  session_.host->ClearFaults();
  Show();
  EXPECT_FALSE(dlg_.LastMeasurement().error);
}

TEST_F(TarvenholmDlgTest, RecordObserverSeesEachMeasuredBody) {
  UseDocument(OneBox());
  struct Names : RecordObserver {
    std::vector<std::string> names;
    void OnRecord(const BodyRecord&, const HostComponentPtr& component,
                  const HostBodyPtr&) override {
      names.push_back(
          std::dynamic_pointer_cast<SimComponent>(component)->Name());
    }
  } observer;
  // Must be set before Show, since showing the dialog measures at once and earlier records are not
  // repeated to a later observer.
  dlg_.SetRecordObserver(&observer);
  Show();
  // Spare-1 is missing because a part that the options leave out produces no record.
  EXPECT_THAT(observer.names, ElementsAre("Box-1"));
}

}  // namespace
}  // namespace tarvenholm
