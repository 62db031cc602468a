// Driving the add-in's windows from a test the way a user does: finding
// windows by caption, class and position, reading controls, typing, picking,
// clicking, and answering message boxes from a second thread while the
// box's own message loop runs on the user-interface thread.

#ifndef TARVENHOLM_UI_WIN32_TESTING_WINDOW_DRIVER_H_
#define TARVENHOLM_UI_WIN32_TESTING_WINDOW_DRIVER_H_

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/win32_api.h"

namespace tarvenholm {

// Dispatches every message waiting on this thread, as the host's loop does.
void PumpMessages();
// Pumps until `done` holds, at most about `limit_ms`; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000);

// A visible top-level window of this process with this caption and class.
HWND FindTopWindow(const std::wstring& caption,
                   const std::wstring& window_class = L"TarvenholmDialog");
// The child of `dialog` of class `window_class` whose top-left corner is at
// (`left`, `top`) in 96-DPI client pixels, or null.
HWND FindControlAt(HWND dialog, const std::wstring& window_class, int left,
                   int top);
// The child of `dialog` of class `window_class` with this caption, or null.
HWND FindControlByText(HWND dialog, const std::wstring& window_class,
                       const std::wstring& text);
// The child's rectangle in 96-DPI client pixels of its top-level window.
RECT ClientRectOf(HWND control);
// The child's rectangle in client pixels of its top-level window, unscaled.
RECT ClientPixelRectOf(HWND control);

std::wstring TextOf(HWND window);
std::string Utf8TextOf(HWND window);
std::vector<std::string> ListItems(HWND list_box);
std::vector<std::string> ComboItems(HWND combo_box);

// What a user's actions send.
void PickComboItem(HWND combo_box, int index);
// Selects the whole text, as a double click does, and types over it.
void SelectAllAndType(HWND edit, const std::wstring& characters);
// Types at the caret.
void Type(HWND edit, const std::wstring& characters);
// Presses and releases the mouse on the upper or lower arrow.
void ClickSpinArrow(HWND spin, bool up);
void ClickButton(HWND button);
// A key press posted to the window with the focus, then the queue pumped.
void PressKey(WORD key);
// A key press and release posted to `target` as the keyboard posts them,
// with the key's scan code, so that TranslateMessage makes its characters.
// Nothing is pumped.
void PostKeyStroke(HWND target, WORD key);

// The clipboard's CF_UNICODETEXT as UTF-8; `present` says whether it held
// any.
std::string ClipboardText(bool* present = nullptr);
void PutClipboardText(const std::wstring& text);

// Watches for message boxes of this process, notes each and presses its OK
// button. Stops when destroyed.
class MessageBoxAnswerer {
 public:
  struct Box {
    std::string caption;
    std::string text;
    bool has_icon = false;
    HWND owner = nullptr;
  };
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  std::vector<Box> Seen() const;
  void Forget();

 private:
  void Watch();

  mutable std::mutex mutex_;
  std::vector<Box> seen_;
  std::vector<HWND> answered_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_WIN32_TESTING_WINDOW_DRIVER_H_
