// Dialog windows without a screen: the control model alone. The console host
// and the tests use them. The factory keeps track of which of the add-in's
// windows is the active one, so that switching between the two dialogs
// activates them as real windows would, and a window that is already active
// sees no second activation.

#ifndef TARVENHOLM_UI_HEADLESS_WINDOW_H_
#define TARVENHOLM_UI_HEADLESS_WINDOW_H_

#include <memory>
#include <string>

#include "ui/dialog_window.h"

namespace tarvenholm {

class HeadlessDialogFactory;

class HeadlessWindow : public DialogWindow {
 public:
  HeadlessWindow(HeadlessDialogFactory& factory, DialogEvents& events,
                 std::string caption);
  ~HeadlessWindow() override;

  // Shown: becomes the active window and is activated at once.
  void Show() override;
  void BringToFront() override { Activate(); }
  void Close() override;

  // The user makes this window the active one (returns to it from the other
  // dialog). Runs the dialog's activation unless it already was active.
  void Activate();
  // The user presses the close box.
  void PressCloseBox();

  const std::string& Caption() const { return caption_; }
  bool IsShown() const { return shown_; }
  bool IsClosed() const { return closed_; }

 private:
  HeadlessDialogFactory& factory_;
  DialogEvents& events_;
  std::string caption_;
  bool shown_ = false;
  bool closed_ = false;
};

class HeadlessDialogFactory : public DialogFactory {
 public:
  std::unique_ptr<DialogWindow> CreatePropertiesWindow(
      PropertiesControls& controls, DialogEvents& events) override;
  std::unique_ptr<DialogWindow> CreateOptionsWindow(
      OptionsControls& controls, DialogEvents& events) override;

  // The open window of each dialog, or nullptr when it is closed.
  HeadlessWindow* PropertiesWindow() const { return properties_; }
  HeadlessWindow* OptionsWindow() const { return options_; }
  // The controls of the open windows, or nullptr.
  PropertiesControls* Properties() const;
  OptionsControls* Options() const;

  // The user clicks into a host window: no add-in window is activated, and
  // the one that was active stays the add-in's last active window.
  void ActivateHostWindow() {}
  // Another of the add-in's windows (not one of the two dialogs) becomes
  // active, so the next Activate of a dialog is an activation again.
  void SwitchToAnotherAddinWindow() { active_ = nullptr; }

  // Windows created so far, for tests of "one window per showing".
  int WindowsCreated() const { return windows_created_; }

 private:
  friend class HeadlessWindow;

  HeadlessWindow* properties_ = nullptr;
  HeadlessWindow* options_ = nullptr;
  PropertiesControls* properties_controls_ = nullptr;
  OptionsControls* options_controls_ = nullptr;
  // The add-in's window that was active last, or nullptr after it closed.
  HeadlessWindow* active_ = nullptr;
  int windows_created_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_HEADLESS_WINDOW_H_
