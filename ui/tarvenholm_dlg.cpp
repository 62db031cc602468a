/*
 * Measures what is selected in the active document each time the window is activated and keeps a
 * text report of it in the output box. OnActivated runs Form_Activate, which resets the controls,
 * lets GatherSelection fill table_, turns the table into totals_ in two steps and writes the
 * report after each; PublishMeasurement then copies the outcome into measurement_. Later changes
 * of units or decimals rewrite the text from totals_ alone, with no new traversal. Initializing
 * holds the change handlers back while the controls are being filled, and a closed showing stays
 * alive in closed_window_ and closed_controls_ until the next Show.
 */
#include "ui/tarvenholm_dlg.h"

#include <string>
#include <utility>

#include "base/checked.h"
#include "base/error.h"
#include "marker/cov_marker.h"
#include "report/report_writer.h"
#include "ui/handler_errors.h"
#include "ui/selection.h"

namespace tarvenholm {

namespace {

const char kDecimalsMessage[] = "Input value must be between 0 and 6.";
const char kMeasuring[] = "Could not measure the selection";

// The three names of the units box, items 0, 1 and 2.
void FillUnits(ComboBox& units) {
  for (const char* name : kLengthUnitNames) units.AddItem(name);
}

bool IsAcceptedDecimalsText(const std::string& text) {
  return text.size() == 1 && text[0] >= '0' && text[0] <= '6';
}

// Inside a catch block: the error that stopped an activation, as its handler
// shows it.
MeasurementFailure CurrentMeasurementFailure() {
  MeasurementFailure failure;
  try {
    // Rethrowing the exception in hand lets the catch clauses sort it by type; anything but an
    // Error leaves kind unset.
    throw;
  } catch (const Error& e) {
    failure.kind = e.kind();
    failure.cause = e.cause();
  } catch (...) {
  }
  failure.message = HandlerFailureText(kMeasuring);
  return failure;
}

}  // namespace

TarvenholmDlg::TarvenholmDlg(PublicVars& vars, DialogFactory& factory,
                             DialogServices services)
    : vars_(vars), factory_(factory), services_(services) {
  RunHandler(services_.message_box, "Could not build the unit tables",
             [&] { Form_Initialize(); });
}

TarvenholmDlg::~TarvenholmDlg() {
  // Windows go before the controls they show.
  window_.reset();
  closed_window_.reset();
}

void TarvenholmDlg::Show() {
  if (window_) {
    window_->BringToFront();
    return;
  }
  closed_window_.reset();
  closed_controls_.reset();
  controls_ = std::make_unique<PropertiesControls>();
  WireControls();
  try {
    window_ = factory_.CreatePropertiesWindow(*controls_, *this);
  } catch (...) {
    controls_.reset();
    throw;
  }
  // window_ is already set, so a handler that runs during the first activation can close the
  // dialog; Close does nothing while window_ is null.
  window_->Show();
}

std::vector<std::string> TarvenholmDlg::ListLines() const {
  if (!controls_) return {};
  return controls_->lbSelItems.Items();
}

std::string TarvenholmDlg::OutputText() const {
  if (!controls_) return std::string();
  return controls_->txtPropsOutput.Text();
}

void TarvenholmDlg::OnActivated() {
  if (!controls_) return;
  measurement_ = MeasurementResult();
  RunHandler(services_.message_box, kMeasuring, [&] {
    try {
      Form_Activate();
    } catch (...) {
      // The result is published before the rethrow, so it already carries the error when
      // RunHandler gets to deal with it.
      PublishMeasurement(CurrentMeasurementFailure());
      throw;
    }
    PublishMeasurement(std::nullopt);
  });
}

void TarvenholmDlg::PublishMeasurement(
    std::optional<MeasurementFailure> error) {
  // The records are not copied here, as the collector has added them during the traversal. If the
  // dialog was closed in the meantime there are no controls to read, and the lines and the report
  // stay empty.
  measurement_.totals = totals_;
  if (controls_) {
    measurement_.list_lines = controls_->lbSelItems.Items();
    measurement_.report = controls_->txtPropsOutput.Text();
  }
  measurement_.units_index = vars_.UnitsIndex;
  measurement_.decimal_places = vars_.DecimalPlaces;
  measurement_.error = std::move(error);
}

void TarvenholmDlg::RecordCollector::OnRecord(const BodyRecord& record,
                                              const HostComponentPtr& component,
                                              const HostBodyPtr& body) {
  dialog_.measurement_.records.push_back({record, component, body});
  if (dialog_.observer_) dialog_.observer_->OnRecord(record, component, body);
}

void TarvenholmDlg::OnCloseBox() { Close(); }

void TarvenholmDlg::OnDestroyed() { Close(); }

void TarvenholmDlg::WireControls() {
  MessageBoxService& box = services_.message_box;
  controls_->cbxUnits.on_change = [this, &box] {
    RunHandler(box, "Could not rewrite the report in the new units",
               [&] { cbxUnits_Click(); });
  };
  controls_->spnDecimals.on_change = [this, &box] {
    RunHandler(box, "Could not rewrite the report with the new decimal places",
               [&] { spnDecimals_Change(); });
  };
  controls_->txtDecimals.on_change = [this, &box] {
    RunHandler(box, "Could not rewrite the report with the new decimal places",
               [&] { txtDecimals_Change(); });
  };
  controls_->btnCopy.on_click = [this, &box] {
    RunHandler(box, "Could not copy the report to the clipboard",
               [&] { btnCopy_Click(); });
  };
  controls_->btnOK.on_click = [this, &box] {
    RunHandler(box, "Could not close the dialog", [&] { btnOK_Click(); });
  };
}

void TarvenholmDlg::Close() {
  if (!window_) return;
  // Nothing reads the measured components and bodies once the window is
  // gone, and the next activation replaces them: let the host have its
  // objects back. The figures stay.
  for (MeasuredRecord& record : measurement_.records) {
    record.component.reset();
    record.body.reset();
  }
  // Window and controls change hands before Close is called, so a call that comes back through
  // OnDestroyed stops at the null window_.
  closed_window_ = std::move(window_);
  closed_controls_ = std::move(controls_);
  closed_window_->Close();
}

void TarvenholmDlg::ReleaseHostObjects() {
  SwModel.reset();
  SwSelMgr.reset();
  for (MeasuredRecord& record : measurement_.records) {
    record.component.reset();
    record.body.reset();
  }
}

void TarvenholmDlg::Form_Initialize() { units_ = BuildUnitTables(); }

void TarvenholmDlg::InitDialogControls() {
  PropertiesControls& c = *controls_;
  // Set before the first control is touched: a change event raised by the filling below then
  // returns at once instead of writing a report from the totals of the previous activation.
  Initializing = -1;
  c.cbxUnits.Clear();
  c.lbSelItems.Clear();
  FillUnits(c.cbxUnits);
  // Settings can hold values the controls cannot show: a unit index outside
  // 0 to 2 is shown as meters and decimals outside 0 to 6 as the nearest
  // bound. The shown values are stored back, so the report can be written.
  if (vars_.UnitsIndex < 0 || vars_.UnitsIndex > 2) vars_.UnitsIndex = 2;
  c.cbxUnits.SetSelectedIndex(vars_.UnitsIndex);
  if (vars_.DecimalPlaces < 0) vars_.DecimalPlaces = 0;
  if (vars_.DecimalPlaces > 6) vars_.DecimalPlaces = 6;
  c.spnDecimals.SetMin(0);
  c.spnDecimals.SetMax(6);
  c.spnDecimals.SetValue(static_cast<int32_t>(vars_.DecimalPlaces));
  c.txtDecimals.SetText(std::to_string(c.spnDecimals.Value()));
  // Emptied before any check in Form_Activate can throw, so an activation that stops early
  // publishes fresh totals, not the last ones.
  table_.Reset();
  totals_ = CalcTotals();
}

void TarvenholmDlg::Form_Activate() {
  InitDialogControls();
  if (!vars_.SwApp) {
    throw Error(ErrorKind::kObjectRequired,
                "the add-in is not connected to the host, so there is no "
                "active document to measure.");
  }
  SwModel = vars_.SwApp->ActiveDoc();
  if (!SwModel) {
    throw Error(ErrorKind::kObjectRequired,
                "There is no active document. Open an assembly in the host "
                "and choose Tarvenholm... again.");
  }
  SwSelMgr = SwModel->SelectionManager();
  if (!SwSelMgr) {
    throw Error(ErrorKind::kObjectRequired,
                "The active document has no selection manager.");
  }
  TraversalSettings settings;
  settings.UseSuppressed = vars_.UseSuppressed;
  settings.UseLightweight = vars_.UseLightweight;
  // collector_ sees each record as it is appended, so an activation that fails midway still
  // publishes those found so far.
  GatherSelection(SwModel, SwSelMgr, controls_->lbSelItems, settings, table_,
                  &collector_);
  // Mass goes first: it starts the report text afresh, and the volume step builds on the text it
  // finds in the box.
  ComputeMassCenter();
  ComputeVolumeCenter();
  Initializing = 0;
}

void TarvenholmDlg::ComputeMassCenter() {
  try {
    // The qualified name calls the free function; the bare name would find this member instead.
    tarvenholm::ComputeMassCenter(table_, totals_);
  } catch (const Error& e) {
    // The division by the total mass is where an empty measurement shows.
    if (e.kind() == ErrorKind::kFloatingPoint && table_.Count() == 0) {
      throw Error(ErrorKind::kFloatingPoint,
                  "Nothing measurable was found: no component in the "
                  "selection or the assembly has a body that the options let "
                  "in.",
                  e.cause());
    }
    // Checked after the empty table, whose total mass is zero too. Three bodies without mass give
    // a count of 3 and land here.
    if (e.kind() == ErrorKind::kFloatingPoint && totals_.TotalMass == 0) {
      throw Error(ErrorKind::kFloatingPoint,
                  "The measured bodies have no mass, so there is no centre of "
                  "mass.",
                  e.cause());
    }
    throw;
  }
  WriteMassReport();
}

void TarvenholmDlg::ComputeVolumeCenter() {
  try {
    tarvenholm::ComputeVolumeCenter(table_, totals_);
  } catch (const Error& e) {
    // An empty table needs no message of its own here, since the mass step has stopped on it
    // before.
    if (e.kind() == ErrorKind::kFloatingPoint && totals_.TotalVolume == 0) {
      throw Error(ErrorKind::kFloatingPoint,
                  "The measured bodies have no volume, so there is no centre "
                  "of volume.",
                  e.cause());
    }
    throw;
  }
  WriteVolumeReport();
  // The marker comes last, so a failure to place it leaves the finished report in the box.
  if (vars_.ShowCoordSys != 0)
    PlaceCovMarker(SwModel, SwSelMgr, totals_.VolumeCenter);
}

namespace {

ReportInputs InputsFor(const PublicVars& vars, const ComboBox& units,
                       DecimalSymbolService& decimal_symbol) {
  // The index and decimal places come from the settings, the shown name and selection from the
  // units box, and the decimal symbol is asked for again at each write.
  ReportInputs inputs;
  inputs.UnitsIndex = vars.UnitsIndex;
  inputs.DecimalPlaces = vars.DecimalPlaces;
  inputs.SelectedUnitIndex = units.SelectedIndex();
  inputs.ShownUnitText = units.Text();
  inputs.DecimalSeparator = decimal_symbol.DecimalSymbol();
  return inputs;
}

}  // namespace

void TarvenholmDlg::WriteMassReport() {
  std::string text = tarvenholm::WriteMassReport(
      totals_, units_,
      InputsFor(vars_, controls_->cbxUnits, services_.decimal_symbol));
  controls_->txtPropsOutput.SetText(text);
}

void TarvenholmDlg::WriteVolumeReport() {
  TextBox& output = controls_->txtPropsOutput;
  std::string text = tarvenholm::WriteVolumeReport(
      output.Text(), totals_, units_,
      InputsFor(vars_, controls_->cbxUnits, services_.decimal_symbol));
  output.SetText(text);
}

void TarvenholmDlg::cbxUnits_Click() {
  if (Initializing) return;
  vars_.UnitsIndex = controls_->cbxUnits.SelectedIndex();
  WriteMassReport();
  WriteVolumeReport();
}

void TarvenholmDlg::spnDecimals_Change() {
  if (Initializing) return;
  SpinButton& spin = controls_->spnDecimals;
  // The settings take the value before the rewrite because InputsFor reads the decimal places from
  // vars_, not from the spin button.
  vars_.DecimalPlaces =
      CheckedNarrow16(spin.Value(), "storing the decimal places");
  controls_->txtDecimals.SetText(std::to_string(spin.Value()));
  WriteMassReport();
  WriteVolumeReport();
}

void TarvenholmDlg::txtDecimals_Change() {
  if (Initializing) return;
  PropertiesControls& c = *controls_;
  const std::string text = c.txtDecimals.Text();
  // With the spin button at 4, typing 2 moves it to 2 and rewrites both parts; typing 8 shows the
  // message, puts 4 back and leaves DecimalPlaces alone.
  if (IsAcceptedDecimalsText(text)) {
    c.spnDecimals.SetValue(text[0] - '0');
    vars_.DecimalPlaces =
        CheckedNarrow16(c.spnDecimals.Value(), "storing the decimal places");
    WriteMassReport();
    WriteVolumeReport();
    return;
  }
  services_.message_box.Show(kDecimalsMessage, kMessageCaption,
                             MessageKind::kValidation);
  c.txtDecimals.SetText(std::to_string(c.spnDecimals.Value()));
}

void TarvenholmDlg::btnCopy_Click() {
  services_.clipboard.Clear();
  // Takes the text as shown, including any later change of units; measurement_.report keeps the
  // text from the end of the activation.
  services_.clipboard.SetText(controls_->txtPropsOutput.Text());
}

void TarvenholmDlg::btnOK_Click() { Close(); }

}  // namespace tarvenholm
