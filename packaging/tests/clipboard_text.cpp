// Puts text on the clipboard or prints what is there, for the test that
// Wine programs of two prefixes share a clipboard only on one X display:
//   clipboard_text put TEXT MS   puts TEXT there and stays MS milliseconds
//   clipboard_text get           prints the text there (nothing if none)
// Exit status 0 when the clipboard could be opened.

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

bool OpenTheClipboard() {
  for (int tries = 0; tries < 100; ++tries) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(10);
  }
  return false;
}

int Put(const wchar_t* text, DWORD stay_ms) {
  if (!OpenTheClipboard()) return 1;
  EmptyClipboard();
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(memory), text, bytes);
  GlobalUnlock(memory);
  const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  Sleep(stay_ms);
  return put ? 0 : 1;
}

int Get() {
  if (!OpenTheClipboard()) return 1;
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  std::printf("%ls\n", text.c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"put") == 0)
    return Put(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  if (argc == 2 && std::wcscmp(argv[1], L"get") == 0) return Get();
  std::fprintf(stderr, "usage: clipboard_text put TEXT MS | get\n");
  return 2;
}
