/*
 * Keeps the counts and callbacks that decide whether the module may be unloaded, and finds the
 * module's own handle and path. Objects, factory references and locks move two atomic counters.
 * ModuleCanUnload reads these first and then asks the installed callbacks, a null one counting as
 * zero.
 */
#include "addin/com/module.h"

#include <atomic>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tarvenholm {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
std::atomic<OpenWindowCounter> g_window_counter{nullptr};
std::atomic<HeldHostObjectCounter> g_host_object_counter{nullptr};

}  // namespace

HMODULE ModuleHandle() { return reinterpret_cast<HMODULE>(&__ImageBase); }

std::wstring ModulePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(ModuleHandle(), buffer.data(),
                                      static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    // A length equal to the buffer size means the path was cut off, so the buffer doubles, from
    // 260 to 520 characters at first, and the call repeats.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

void ModuleObjectCreated() { ++g_objects; }
void ModuleObjectDestroyed() { --g_objects; }

void ModuleLock(bool lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
}

void SetOpenWindowCounter(OpenWindowCounter counter) {
  g_window_counter = counter;
}

void SetHeldHostObjectCounter(HeldHostObjectCounter counter) {
  g_host_object_counter = counter;
}

bool ModuleCanUnload() {
  if (g_objects > 0 || g_locks > 0) return false;
  OpenWindowCounter windows = g_window_counter;
  if (windows && windows() != 0) return false;
  HeldHostObjectCounter host_objects = g_host_object_counter;
  return !host_objects || host_objects() == 0;
}

}  // namespace tarvenholm
