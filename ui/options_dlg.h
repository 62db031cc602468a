// The options dialog: shows the five settings and, on OK, writes the values
// its controls show into the settings globals. Cancel, the Esc key and the
// close box change nothing. It never writes the settings store.
//
// Every activation reloads the controls from the globals. Settings the
// controls cannot show are shown as the nearest value they can (a unit index
// outside 0 to 2 as meters, decimals outside 0 to 6 as the nearest bound, a
// flag other than 0 as checked) and reach the globals only on OK.

#ifndef TARVENHOLM_UI_OPTIONS_DLG_H_
#define TARVENHOLM_UI_OPTIONS_DLG_H_

#include <memory>

#include "ui/dialog_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"

namespace tarvenholm {

class OptionsDlg : public DialogEvents {
 public:
  OptionsDlg(PublicVars& vars, DialogFactory& factory,
             MessageBoxService& message_box);
  ~OptionsDlg() override;

  // As TarvenholmDlg::Show.
  void Show();
  bool IsOpen() const { return window_ != nullptr; }
  // The controls of the open window, or nullptr when the dialog is closed.
  OptionsControls* Controls() const { return controls_.get(); }

  // DialogEvents.
  void OnActivated() override;
  void OnCloseBox() override;
  void OnDestroyed() override;

 private:
  void Form_Activate();
  void spnDecimals_Change();
  void txtDecimals_Change();
  void btnOK_Click();
  void btnCancel_Click();
  void WireControls();
  void Close();

  PublicVars& vars_;
  DialogFactory& factory_;
  MessageBoxService& message_box_;

  std::unique_ptr<OptionsControls> controls_;
  std::unique_ptr<DialogWindow> window_;
  std::unique_ptr<OptionsControls> closed_controls_;
  std::unique_ptr<DialogWindow> closed_window_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_OPTIONS_DLG_H_
