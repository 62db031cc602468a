// Keeps a module loaded while a setup program runs, as the host keeps the
// add-in it loaded:
//   dll_holder PATH READY STOP
// loads PATH with LoadLibrary, creates the file READY, and holds the module
// until the file STOP exists (or two minutes pass). While it is loaded,
// Windows (and Wine) refuse to open PATH for writing or to delete it, but
// allow renaming it. Exit status 0 when PATH was loaded.

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>

namespace {

int Fail(const char* what, const wchar_t* path) {
  std::fprintf(stderr, "dll_holder: %s %ls failed: %lu\n", what, path,
               static_cast<unsigned long>(GetLastError()));
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dll_holder PATH READY STOP\n");
    return 2;
  }
  HMODULE module = LoadLibraryW(argv[1]);
  if (!module) return Fail("LoadLibrary", argv[1]);
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return Fail("CreateFile", argv[2]);
  CloseHandle(ready);
  for (int i = 0; i < 1200; ++i) {
    if (GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  FreeLibrary(module);
  return 0;
}
