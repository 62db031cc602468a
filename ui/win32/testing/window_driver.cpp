/*
 * Drives the program's real windows from inside the same process: it finds them by caption, class,
 * text or position, sends them the messages that mouse and keyboard would cause, and reads back
 * their text, items and the clipboard. The input helpers send or post messages and, PostKeyStroke
 * aside, pump the calling thread's queue so that what follows from them is handled before they
 * return. MessageBoxAnswerer works beside them on a thread of its own, since a message box blocks
 * its caller: it records the dialog boxes it finds and presses OK. Its mutex guards the stop flag
 * and the lists.
 */
#include "ui/win32/testing/window_driver.h"

#include <algorithm>

#include "base/win32/text_conversion.h"
#include "ui/win32/win32_services.h"

namespace tarvenholm {

namespace {

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A zero would make MulDiv fail in ClientRectOf, so 96 stands in and leaves coordinates
  // unscaled.
  return dpi > 0 ? dpi : 96;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool SameClass(HWND window, const std::wstring& window_class) {
  // Windows ignores case in class names, so "Edit" and "EDIT" must match.
  return lstrcmpiW(ClassOf(window).c_str(), window_class.c_str()) == 0;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

}  // namespace

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool PumpUntil(const std::function<bool()>& done, int limit_ms) {
  // Each round counts as 10 even if input ends the wait early. A limit of 50 gives five rounds at
  // most, and the check after the loop means that even a limit of 0 pumps and asks once.
  for (int waited = 0; waited < limit_ms; waited += 10) {
    PumpMessages();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  PumpMessages();
  return done();
}

HWND FindTopWindow(const std::wstring& caption,
                   const std::wstring& window_class) {
  struct Search {
    std::wstring caption;
    std::wstring window_class;
    HWND found = nullptr;
  } search{caption, window_class};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // Windows of other processes are passed over before their text is asked for, as sending a
        // message to a program that hangs would block here.
        if (process != GetCurrentProcessId() || !IsWindowVisible(window))
          return TRUE;
        if (!SameClass(window, s->window_class) || TextOf(window) != s->caption)
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

RECT ClientRectOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetAncestor(control, GA_ROOT),
                  reinterpret_cast<POINT*>(&rect), 2);
  const int dpi = ScreenDpi();
  // Scaled back to 96 dots per inch, so that one set of positions serves screens of different
  // scale: at 144 a left edge of 150 pixels comes out as 100.
  return RECT{MulDiv(rect.left, 96, dpi), MulDiv(rect.top, 96, dpi),
              MulDiv(rect.right, 96, dpi), MulDiv(rect.bottom, 96, dpi)};
}

RECT ClientPixelRectOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetAncestor(control, GA_ROOT),
                  reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HWND FindControlAt(HWND dialog, const std::wstring& window_class, int left,
                   int top) {
  for (HWND child : ChildrenOf(dialog)) {
    if (!SameClass(child, window_class)) continue;
    const RECT rect = ClientRectOf(child);
    if (rect.left == left && rect.top == top) return child;
  }
  return nullptr;
}

HWND FindControlByText(HWND dialog, const std::wstring& window_class,
                       const std::wstring& text) {
  for (HWND child : ChildrenOf(dialog)) {
    if (SameClass(child, window_class) && TextOf(child) == text) return child;
  }
  return nullptr;
}

std::wstring TextOf(HWND window) {
  const int length =
      static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = static_cast<int>(SendMessageW(
      window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // WM_GETTEXT returns the count without the terminating null, and the length asked for beforehand
  // may be too large, so the copied count decides.
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

std::string Utf8TextOf(HWND window) { return WideToUtf8(TextOf(window)); }

namespace {

// The items of a list or combo box, read with its own count, length and
// text messages.
std::vector<std::string> ItemsOf(HWND box, UINT count_message,
                                 UINT length_message, UINT text_message) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(box, count_message, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring item(
        static_cast<size_t>(SendMessageW(box, length_message, i, 0)) + 1,
        L'\0');
    const LRESULT length = SendMessageW(box, text_message, i,
                                        reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    items.push_back(WideToUtf8(item));
  }
  return items;
}

}  // namespace

std::vector<std::string> ListItems(HWND list_box) {
  return ItemsOf(list_box, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

std::vector<std::string> ComboItems(HWND combo_box) {
  return ItemsOf(combo_box, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

void PickComboItem(HWND combo_box, int index) {
  // A pick in the list sets the selection and tells the parent.
  SendMessageW(combo_box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE itself, so without this message the dialog would not learn
  // of the pick.
  SendMessageW(GetParent(combo_box), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(combo_box), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo_box));
  PumpMessages();
}

void Type(HWND edit, const std::wstring& characters) {
  for (wchar_t c : characters) {
    SendMessageW(edit, WM_CHAR, c, 1);
    PumpMessages();
  }
}

void SelectAllAndType(HWND edit, const std::wstring& characters) {
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  if (characters.empty()) {
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    PumpMessages();
    return;
  }
  Type(edit, characters);
}

void ClickSpinArrow(HWND spin, bool up) {
  RECT rect;
  GetClientRect(spin, &rect);
  const int x = (rect.right - rect.left) / 2;
  // The up arrow is the upper half of the control: at a height of 20 the click lands at 5 for up
  // and 15 for down.
  const int y =
      up ? (rect.bottom - rect.top) / 4 : (rect.bottom - rect.top) * 3 / 4;
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages();
}

void ClickButton(HWND button) {
  SendMessageW(button, BM_CLICK, 0, 0);
  PumpMessages();
}

void PressKey(WORD key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  PumpMessages();
}

void PostKeyStroke(HWND target, WORD key) {
  // Bits 16 to 23 carry the scan code and the low word a repeat count of 1; the release also sets
  // bits 30 and 31, for a key that was down and is now going up. Scan code 0x0F gives 0x000F0001
  // and 0xC00F0001.
  const LPARAM scan =
      static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) & 0xFF) << 16;
  PostMessageW(target, WM_KEYDOWN, key, scan | 1);
  PostMessageW(target, WM_KEYUP, key, scan | 0xC0000001);
}

std::string ClipboardText(bool* present) {
  if (present) *present = false;
  if (!OpenClipboardPatiently(nullptr)) return std::string();
  std::string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = WideToUtf8(chars);
      GlobalUnlock(data);
      if (present) *present = true;
    }
  }
  CloseClipboard();
  return text;
}

void PutClipboardText(const std::wstring& text) {
  if (!OpenClipboardPatiently(nullptr)) return;
  EmptyClipboard();
  // Counts the terminating null, which marks the end of CF_UNICODETEXT data: three characters take
  // 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

MessageBoxAnswerer::MessageBoxAnswerer() : thread_([this] { Watch(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  {
    // The lock must be released before the join, or Watch could not take it to read stop_ and
    // would never end.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  thread_.join();
}

std::vector<MessageBoxAnswerer::Box> MessageBoxAnswerer::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void MessageBoxAnswerer::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  // answered_ is kept, so a box that is still closing is not recorded a second time.
  seen_.clear();
}

void MessageBoxAnswerer::Watch() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    std::vector<HWND> boxes;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
              SameClass(window, L"#32770")) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Handles of destroyed windows are dropped because Windows may give the same value to a
      // later box, which would then go unanswered.
      answered_.erase(std::remove_if(answered_.begin(), answered_.end(),
                                     [](HWND box) { return !IsWindow(box); }),
                      answered_.end());
    }
    for (HWND box : boxes) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(answered_.begin(), answered_.end(), box) !=
            answered_.end())
          continue;
      }
      // Read without the lock: these calls send messages to the box's thread, which could itself
      // be waiting for the mutex in Seen or Forget.
      Box seen;
      seen.caption = Utf8TextOf(box);
      seen.owner = GetWindow(box, GW_OWNER);
      for (HWND child : ChildrenOf(box)) {
        if (!SameClass(child, L"Static") || !IsWindowVisible(child)) continue;
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // Icon and text are both Static controls, told apart by their style; the first text that
        // is not empty is kept.
        if ((style & SS_TYPEMASK) == SS_ICON) {
          if (SendMessageW(child, STM_GETICON, 0, 0) != 0) seen.has_icon = true;
        } else if (seen.text.empty()) {
          seen.text = Utf8TextOf(child);
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(seen);
        answered_.push_back(box);
      }
      // Posted after the box has been recorded, so it is in Seen() by the time the blocked caller
      // goes on.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
    Sleep(20);
  }
}

}  // namespace tarvenholm
