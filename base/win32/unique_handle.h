// Owners of Windows handles: a handle is closed when its owner is destroyed
// or assigned over, and a move hands it on and leaves the source empty.
// The traits name each kind of handle's empty value and how it is closed:
// registry keys (UniqueHKey), loaded modules (UniqueHModule) and open files
// (UniqueFileHandle).

#ifndef TARVENHOLM_BASE_WIN32_UNIQUE_HANDLE_H_
#define TARVENHOLM_BASE_WIN32_UNIQUE_HANDLE_H_

#include "base/win32/windows_api.h"

namespace tarvenholm {

// A handle closed by `Traits::Close`; `Traits::Invalid()` is the empty value.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  // For functions that return a handle through a pointer; closes the one held.
  Handle* Put() {
    Reset();
    return &handle_;
  }
  Handle Release() {
    Handle handle = handle_;
    handle_ = Traits::Invalid();
    return handle;
  }
  void Reset(Handle handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};
using UniqueHKey = UniqueHandle<RegKeyTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle module) { FreeLibrary(module); }
};
using UniqueHModule = UniqueHandle<ModuleTraits>;

// CreateFileW's failure value is INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle file) { CloseHandle(file); }
};
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_UNIQUE_HANDLE_H_
