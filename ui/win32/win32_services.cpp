/*
 * Shows modal messages, writes the clipboard and reads the decimal symbol through Win32,
 * converting between UTF-8 and UTF-16 on the way. The message box and the clipboard ask the dialog
 * factory for the owner window on each call. Clipboard work runs inside a scope that opens with
 * retries and closes on exit, and the old content is emptied before new text goes in. Clipboard
 * failures are thrown as kIo errors, while a failed locale query yields a default.
 */
#include "ui/win32/win32_services.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "base/error.h"
#include "base/win32/text_conversion.h"
#include "ui/win32/win32_dialog_factory.h"

namespace tarvenholm {

void Win32MessageBox::Show(const std::string& text, const std::string& caption,
                           MessageKind kind) {
  const HWND owner = dialogs_.MessageOwner();
  // The owner is disabled by the box itself; the other dialogs here.
  std::vector<HWND> disabled;
  for (HWND window : dialogs_.OpenWindows()) {
    if (window != owner && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      disabled.push_back(window);
    }
  }
  UINT style = MB_OK;
  if (kind == MessageKind::kError) style |= MB_ICONERROR;
  MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(),
              style);
  for (HWND window : disabled) {
    // MessageBoxW runs a message loop, so a dialog may have been destroyed by now.
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
}

bool OpenClipboardPatiently(HWND owner) {
  constexpr DWORD kPatienceMs = 500;
  constexpr DWORD kRetryEveryMs = 10;
  // Counts requested sleep, not measured time: 500 / 10 gives 50 tries, and the return below makes
  // one more after the last sleep.
  for (DWORD waited = 0; waited < kPatienceMs; waited += kRetryEveryMs) {
    if (OpenClipboard(owner)) return true;
    Sleep(kRetryEveryMs);
  }
  return OpenClipboard(owner) != FALSE;
}

namespace {

// Opens the clipboard for the add-in's window and closes it again.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) {
    // A throw here means the destructor never runs, so CloseClipboard is called only after a
    // successful open.
    if (!OpenClipboardPatiently(owner)) {
      throw Error(ErrorKind::kIo,
                  "the clipboard is in use by another program (Windows error " +
                      std::to_string(GetLastError()) + ").");
    }
  }
  ~OpenClipboardScope() { CloseClipboard(); }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
};

void EmptyOpenClipboard() {
  if (!EmptyClipboard()) {
    throw Error(ErrorKind::kIo,
                "the clipboard could not be emptied (Windows error " +
                    std::to_string(GetLastError()) + ").");
  }
}

}  // namespace

void Win32Clipboard::Clear() {
  OpenClipboardScope open(dialogs_.MessageOwner());
  EmptyOpenClipboard();
}

void Win32Clipboard::SetText(const std::string& text) {
  const std::wstring wide = Utf8ToWide(text);
  // CF_UNICODETEXT ends at a null character, hence the extra one: "ab" takes (2 + 1) * 2 = 6
  // bytes, empty text 2.
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) {
    throw Error(ErrorKind::kIo,
                "there is not enough memory for the clipboard text.");
  }
  void* target = GlobalLock(memory);
  std::memcpy(target, wide.c_str(), bytes);
  GlobalUnlock(memory);
  OpenClipboardScope open(dialogs_.MessageOwner());
  try {
    EmptyOpenClipboard();
  } catch (...) {
    GlobalFree(memory);
    throw;
  }
  // On success the clipboard owns the memory.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    // Saved first because GlobalFree may change the last error.
    const DWORD error = GetLastError();
    GlobalFree(memory);
    throw Error(ErrorKind::kIo,
                "the text could not be put on the clipboard (Windows error " +
                    std::to_string(error) + ").");
  }
}

std::string Win32DecimalSymbol::DecimalSymbol() {
  wchar_t symbol[8] = {};
  const int length =
      GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                      static_cast<int>(std::size(symbol)));
  // The length counts the terminating null: "," gives 2, an empty symbol 1 and a failure 0.
  if (length <= 1) return ".";
  return WideToUtf8(symbol);
}

}  // namespace tarvenholm
