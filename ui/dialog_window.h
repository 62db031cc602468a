// The controls of the two dialogs, and the windows that show them. A dialog
// builds its controls afresh from the layout for each showing, then asks a
// DialogFactory for a window over them. The DLL's factory makes Win32 windows
// (ui/win32/); the console host's and the tests' make headless ones
// (ui/headless_window.h).

#ifndef TARVENHOLM_UI_DIALOG_WINDOW_H_
#define TARVENHOLM_UI_DIALOG_WINDOW_H_

#include <memory>

#include "ui/controls.h"

namespace tarvenholm {

// The properties dialog's controls, as its layout loads them: the lists
// empty, txtDecimals "Text1", the output box empty. Client area 329 x 384.
struct PropertiesControls {
  static constexpr int kClientWidth = 329;
  static constexpr int kClientHeight = 384;
  static constexpr const char* kCaption = "Tarvenholm";

  Caption Label1{"Label1", {8, 8, 153, 17, 1}, "Selected Items:"};
  ListBox lbSelItems{"lbSelItems", {8, 32, 313, 82, 2}};
  Caption Frame1{"Frame1", {8, 120, 313, 57, 3}, "Units"};
  ComboBox cbxUnits{"cbxUnits", {16, 24, 129, 21, 4, "Frame1"}};
  Caption Label2{"Label2", {152, 24, 89, 17, 5, "Frame1"}, "Decimal Places:"};
  TextBox txtDecimals{"txtDecimals", {240, 24, 41, 19, 6, "Frame1"}, "Text1"};
  SpinButton spnDecimals{"spnDecimals", {280, 23, 15, 21, 7, "Frame1"}};
  TextBox txtPropsOutput{"txtPropsOutput",
                         {8, 184, 313, 161, 8},
                         "",
                         /*read_only=*/true,
                         /*multi_line=*/true};
  Button btnCopy{"btnCopy", {168, 352, 73, 25, 9}, "Copy"};
  Button btnOK{"btnOK", {248, 352, 73, 25, 0}, "OK"};
};

// The options dialog's controls, as its layout loads them: check boxes
// clear, the units box empty, txtDecimals "Text1", the spin button at 0.
// Client area 355 x 223. chkSuppressed and chkLightweight sit on the dialog
// over Frame2's area; chkCoordSys is inside Frame2.
struct OptionsControls {
  static constexpr int kClientWidth = 355;
  static constexpr int kClientHeight = 223;
  static constexpr const char* kCaption = "Options";

  Caption Frame2{"Frame2", {8, 8, 337, 97, 2}, "Mass Prop Calculation"};
  CheckBox chkSuppressed{
      "chkSuppressed", {24, 24, 169, 25, 3}, "Use suppressed components"};
  CheckBox chkLightweight{
      "chkLightweight", {24, 48, 161, 25, 4}, "Use lightweight components"};
  CheckBox chkCoordSys{"chkCoordSys",
                       {16, 72, 217, 17, 10, "Frame2"},
                       "Show C.O.V. coordinate location"};
  Caption Frame1{"Frame1", {8, 112, 337, 65, 5}, "Units"};
  ComboBox cbxUnits{"cbxUnits", {16, 24, 145, 21, 6, "Frame1"}};
  Caption Label1{"Label1", {176, 24, 81, 25, 7, "Frame1"}, "Decimal Places:"};
  TextBox txtDecimals{"txtDecimals", {264, 24, 41, 25, 8, "Frame1"}, "Text1"};
  SpinButton spnDecimals{"spnDecimals", {304, 24, 17, 25, 9, "Frame1"}};
  Button btnOK{"btnOK", {176, 192, 81, 25, 0}, "OK"};
  // The cancel button: the Esc key presses it.
  Button btnCancel{"btnCancel", {264, 192, 81, 25, 1}, "Cancel"};
};

// What a window tells its dialog.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;
  // The window became the active one of the add-in's windows: when it is
  // shown, and when the user returns to it from the add-in's other dialog.
  // Returning from a host window, or closing one of the add-in's own message
  // boxes, is not an activation.
  virtual void OnActivated() = 0;
  // The user closed the window with its close box. No handler runs; the
  // dialog drops its window and controls as on OK.
  virtual void OnCloseBox() = 0;
  // The window was destroyed by someone else (another program or routine
  // destroying it or its owner). The dialog drops its window and controls as
  // on OK, so the next command shows a new window.
  virtual void OnDestroyed() = 0;
};

// One showing of a dialog. The window does not own the controls; they
// outlive it, so a binding may still read them while it is torn down.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  // Shows the window without modality and without an owner window, and
  // returns. The window makes itself the active one, so OnActivated runs
  // (at once for a headless window, from the message loop for a real one).
  virtual void Show() = 0;
  // The dialog was commanded again while open: bring it to the front. That
  // is an activation only when another of the add-in's windows was the
  // active one; an already active window sees nothing.
  virtual void BringToFront() = 0;
  // Hides and destroys the window. Calls no DialogEvents. Called at most once.
  virtual void Close() = 0;
};

class DialogFactory {
 public:
  virtual ~DialogFactory() = default;
  // A window over `controls` that reports to `events`; both outlive it.
  // Does not show it yet.
  virtual std::unique_ptr<DialogWindow> CreatePropertiesWindow(
      PropertiesControls& controls, DialogEvents& events) = 0;
  virtual std::unique_ptr<DialogWindow> CreateOptionsWindow(
      OptionsControls& controls, DialogEvents& events) = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_DIALOG_WINDOW_H_
