// Answers a setup program's window as a user would, for the tests of its
// interactive paths:
//   press_button TEXT ID
// waits (up to a minute) for a visible top-level window that shows TEXT, in
// its caption or in one of its controls, and presses its button ID there
// (1 is NSIS's Next, Install, Uninstall and Close; a message box's buttons
// are IDOK, IDCANCEL, IDRETRY...); ID 0 only waits for the window. Exit
// status 0 when the button was pressed.

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cwchar>

namespace {

struct Search {
  const wchar_t* text;
  bool shown = false;
  HWND window = nullptr;
};

bool Shows(HWND window, const wchar_t* text) {
  wchar_t buffer[1024] = L"";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024,
                           reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                           1000, &length)) {
    return false;
  }
  return std::wcsstr(buffer, text) != nullptr;
}

BOOL CALLBACK VisitControl(HWND control, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (IsWindowVisible(control) && Shows(control, search->text)) {
    search->shown = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  search->shown = Shows(window, search->text);
  if (!search->shown) EnumChildWindows(window, VisitControl, data);
  if (!search->shown) return TRUE;
  search->window = window;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: press_button TEXT ID\n");
    return 2;
  }
  const int id = _wtoi(argv[2]);
  for (int i = 0; i < 600; ++i) {
    Search search{argv[1]};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    if (search.window && id == 0) return 0;
    HWND button = search.window ? GetDlgItem(search.window, id) : nullptr;
    if (button && IsWindowVisible(button) && IsWindowEnabled(button)) {
      PostMessageW(search.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      return 0;
    }
    Sleep(100);
  }
  std::fprintf(stderr, "press_button: no window shows '%ls' with button %d\n",
               argv[1], id);
  return 1;
}
