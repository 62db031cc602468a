// The dialogs as real Win32 windows. Each window is built from its control
// model at the model's layout (96-DPI pixels scaled to the screen's DPI),
// mirrors every model change into its controls, and feeds the user's input
// back into the model through the model's own setters, so that typing and
// code raise the dialogs' handlers alike. Notifications that the binding's
// own writes cause are ignored.
//
// The windows are modeless popups with a fixed dialog frame and no minimise
// or maximise box. One hidden top-level window of the module owns them all,
// so they get no taskbar button and no host window owns them.
//
// Keyboard: the host owns the message loop, does not call IsDialogMessage
// for them and runs every message through its accelerator table before
// dispatching it. A WH_GETMESSAGE hook on the user-interface thread sees each
// message as GetMessage or PeekMessage removes it, before the host's loop
// does. A key message (WM_KEYDOWN to WM_UNICHAR, system keys included) aimed
// at one of the add-in's windows or their controls is handled there: Tab,
// Shift+Tab, Esc and Enter on a button by the window itself, every other key
// translated and dispatched to its control from inside the hook. The message
// the host's loop then receives is WM_NULL, so the host's accelerators never
// see a key typed into the dialogs. No button is the default one, so Enter
// presses only the button that has the focus.
//
// Colours: the list's pink and the report's yellow, except under a
// high-contrast scheme, where both use the system's window colours. The
// scheme is asked for each time a control is coloured, so a change shows at
// the next repaint.
//
// DPI: the layout and the Tahoma font are scaled from 96 DPI to the screen's
// DPI when a window is made, and again to the new DPI on WM_DPICHANGED, when
// the window moves to the rectangle Windows suggests.
//
// Activation: a window tells its dialog it was activated when it is shown,
// and when it becomes active while the add-in's other dialog was the one
// active last. Returning from a host window or from one of the add-in's own
// message boxes finds itself still the last active one, so it is not an
// activation. The activation runs from the message loop, after the command
// that showed the window has returned to the host.
//
// Everything runs on the one user-interface thread.

#ifndef TARVENHOLM_UI_WIN32_WIN32_DIALOG_FACTORY_H_
#define TARVENHOLM_UI_WIN32_WIN32_DIALOG_FACTORY_H_

#include <functional>
#include <memory>
#include <vector>

#include "ui/dialog_window.h"
#include "ui/win32/win32_api.h"

namespace tarvenholm {

class Win32DialogWindow;

// Whether the user's high-contrast scheme is on.
using HighContrastQuery = std::function<bool()>;
// SystemParametersInfo(SPI_GETHIGHCONTRAST) with HCF_HIGHCONTRASTON set.
bool SystemHighContrast();

class Win32DialogFactory : public DialogFactory {
 public:
  // `module` is the instance handle the window classes are registered
  // under: the add-in module's own. `high_contrast` answers for the
  // system's scheme (tests answer for it, since Wine cannot switch it on).
  explicit Win32DialogFactory(
      HINSTANCE module, HighContrastQuery high_contrast = &SystemHighContrast);
  ~Win32DialogFactory() override;
  Win32DialogFactory(const Win32DialogFactory&) = delete;
  Win32DialogFactory& operator=(const Win32DialogFactory&) = delete;

  // Raise kIo when a window cannot be made.
  std::unique_ptr<DialogWindow> CreatePropertiesWindow(
      PropertiesControls& controls, DialogEvents& events) override;
  std::unique_ptr<DialogWindow> CreateOptionsWindow(
      OptionsControls& controls, DialogEvents& events) override;

  // The window a message box should belong to: the dialog whose handler is
  // running, else the add-in's active dialog, else null.
  HWND MessageOwner() const;
  // The open dialog windows, for disabling them while a message box is up.
  std::vector<HWND> OpenWindows() const;

 private:
  friend class Win32DialogWindow;

  // Module windows and the keyboard hook exist while a dialog window does:
  // made with the first window and removed with the last, so that nothing
  // of the module is left behind once it may be unloaded.
  void WindowOpened(Win32DialogWindow* window);
  void WindowClosed(Win32DialogWindow* window);
  // Once no window is open: removes the hook, the owner window and the
  // window classes. Called after a window has been destroyed.
  void ReleaseIfUnused();
  // The same, from the message loop: for a window destroyed from outside,
  // whose destruction is still running.
  void ReleaseLater();
  // The hidden owner's procedure: it ignores WM_CLOSE and runs the posted
  // release.
  static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wparam,
                                    LPARAM lparam);
  HWND OwnerWindow() const { return owner_; }
  void SetLastActive(Win32DialogWindow* window) { last_active_ = window; }
  Win32DialogWindow* LastActive() const { return last_active_; }
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM wparam, LPARAM lparam);
  Win32DialogWindow* FindWindowOf(HWND hwnd) const;
  HINSTANCE Module() const { return module_; }
  int Dpi() const { return dpi_; }
  bool HighContrast() const { return high_contrast_ && high_contrast_(); }

  HINSTANCE module_;
  HighContrastQuery high_contrast_;
  int dpi_ = 96;
  HWND owner_ = nullptr;
  HHOOK hook_ = nullptr;
  std::vector<Win32DialogWindow*> open_;
  Win32DialogWindow* last_active_ = nullptr;
  // The windows whose handlers are running, innermost last.
  std::vector<Win32DialogWindow*> dispatching_;
};

// The number of the add-in's dialog windows open now, in this process. The
// module refuses to be unloaded while it is not zero.
long OpenDialogWindowCount();
// Those and the hidden owner window, which stays a moment longer when a
// dialog window was destroyed from outside. Its procedure is the module's,
// so the module refuses to be unloaded while this is not zero.
long ModuleWindowCount();

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_WIN32_WIN32_DIALOG_FACTORY_H_
