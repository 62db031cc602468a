// A loaded module's exported functions, typed. GetProcAddress hands every
// export back as FARPROC, a pointer to a function of no arguments returning
// INT_PTR, which matches no real export; a direct cast to the export's type
// is one gcc warns of (-Wcast-function-type). The cast here goes through
// void (*)(), the type that stands for "any function", and so is the one
// place that converts.

#ifndef TARVENHOLM_BASE_WIN32_MODULE_EXPORT_H_
#define TARVENHOLM_BASE_WIN32_MODULE_EXPORT_H_

#include <type_traits>

#include "base/win32/windows_api.h"

namespace tarvenholm {

// Returns the export `name` of `module` as a `Function` (a pointer to the
// export's function type, with its calling convention), or null when the
// module has no such export. The type is the caller's word: nothing checks
// it against the export.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  static_assert(std::is_pointer_v<Function> &&
                    std::is_function_v<std::remove_pointer_t<Function>>,
                "ExportOf returns a pointer to a function");
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_MODULE_EXPORT_H_
