/*
 * Edits the settings in the dialog's own controls, so nothing reaches vars_ until btnOK_Click
 * copies it there. Show builds the controls, wires their handlers and then makes the window;
 * Form_Activate fills the controls, and the change handlers keep the decimals text box and its
 * spin button in step. Close sets the showing aside instead of destroying it, because a control's
 * handler may still be running.
 */
#include "ui/options_dlg.h"

#include <string>
#include <utility>

#include "base/checked.h"
#include "report/unit_tables.h"
#include "ui/handler_errors.h"

namespace tarvenholm {

namespace {

const char kDecimalsMessage[] = "Input value must be between 0 and 6.";

int16_t CheckState(int16_t flag) { return flag != 0 ? 1 : 0; }

}  // namespace

OptionsDlg::OptionsDlg(PublicVars& vars, DialogFactory& factory,
                       MessageBoxService& message_box)
    : vars_(vars), factory_(factory), message_box_(message_box) {}

OptionsDlg::~OptionsDlg() {
  // reset() empties window_ before it deletes the window, so an OnDestroyed arriving from that
  // deletion finds no window and Close returns at once.
  window_.reset();
  closed_window_.reset();
}

void OptionsDlg::Show() {
  if (window_) {
    window_->BringToFront();
    return;
  }
  closed_window_.reset();
  closed_controls_.reset();
  controls_ = std::make_unique<OptionsControls>();
  WireControls();
  try {
    window_ = factory_.CreateOptionsWindow(*controls_, *this);
  } catch (...) {
    // Without a window the controls go too, so Controls() and IsOpen() agree that the dialog is
    // closed.
    controls_.reset();
    throw;
  }
  window_->Show();
}

void OptionsDlg::OnActivated() {
  if (!controls_) return;
  RunHandler(message_box_, "Could not show the options",
             [&] { Form_Activate(); });
}

void OptionsDlg::OnCloseBox() { Close(); }

void OptionsDlg::OnDestroyed() { Close(); }

void OptionsDlg::WireControls() {
  // box refers to the service itself, so the handlers may capture it by reference and still use it
  // after this function has returned.
  MessageBoxService& box = message_box_;
  controls_->spnDecimals.on_change = [this, &box] {
    RunHandler(box, "Could not show the decimal places",
               [&] { spnDecimals_Change(); });
  };
  controls_->txtDecimals.on_change = [this, &box] {
    RunHandler(box, "Could not take the decimal places",
               [&] { txtDecimals_Change(); });
  };
  controls_->btnOK.on_click = [this, &box] {
    RunHandler(box, "Could not store the options", [&] { btnOK_Click(); });
  };
  controls_->btnCancel.on_click = [this, &box] {
    RunHandler(box, "Could not close the dialog", [&] { btnCancel_Click(); });
  };
}

void OptionsDlg::Close() {
  if (!window_) return;
  // Both moves come before the call to Close: should it lead to OnDestroyed, window_ is already
  // null and the second Close does nothing.
  closed_window_ = std::move(window_);
  closed_controls_ = std::move(controls_);
  closed_window_->Close();
}

void OptionsDlg::Form_Activate() {
  OptionsControls& c = *controls_;
  c.chkLightweight.SetValue(CheckState(vars_.UseLightweight));
  c.chkSuppressed.SetValue(CheckState(vars_.UseSuppressed));
  c.chkCoordSys.SetValue(CheckState(vars_.ShowCoordSys));
  // Emptied first, so the box holds the three names once however often the
  // dialog is activated.
  c.cbxUnits.Clear();
  for (const char* name : kLengthUnitNames) c.cbxUnits.AddItem(name);
  const bool units_valid = vars_.UnitsIndex >= 0 && vars_.UnitsIndex <= 2;
  c.cbxUnits.SetSelectedIndex(units_valid ? vars_.UnitsIndex : int16_t{2});
  c.spnDecimals.SetMin(0);
  c.spnDecimals.SetMax(6);
  // The spin button holds a value outside its range at the nearest bound.
  c.spnDecimals.SetValue(static_cast<int32_t>(vars_.DecimalPlaces));
  c.txtDecimals.SetText(std::to_string(c.spnDecimals.Value()));
}

void OptionsDlg::spnDecimals_Change() {
  OptionsControls& c = *controls_;
  c.txtDecimals.SetText(std::to_string(c.spnDecimals.Value()));
}

void OptionsDlg::txtDecimals_Change() {
  OptionsControls& c = *controls_;
  const std::string text = c.txtDecimals.Text();
  // One digit is the whole accepted form: "4" passes, while "", "7" and "04" are refused and the
  // box returns to the spin button's value.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') {
    c.spnDecimals.SetValue(text[0] - '0');
    return;
  }
  message_box_.Show(kDecimalsMessage, kMessageCaption,
                    MessageKind::kValidation);
  c.txtDecimals.SetText(std::to_string(c.spnDecimals.Value()));
}

void OptionsDlg::btnOK_Click() {
  OptionsControls& c = *controls_;
  vars_.UseLightweight = c.chkLightweight.Value();
  vars_.UseSuppressed = c.chkSuppressed.Value();
  vars_.ShowCoordSys = c.chkCoordSys.Value();
  vars_.UnitsIndex = c.cbxUnits.SelectedIndex();
  vars_.DecimalPlaces =
      CheckedNarrow16(c.spnDecimals.Value(), "storing the decimal places");
  Close();
}

void OptionsDlg::btnCancel_Click() { Close(); }

}  // namespace tarvenholm
