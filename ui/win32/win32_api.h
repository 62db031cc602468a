// The Windows headers of the window layer: the module's common Windows
// header and the common controls.

#ifndef TARVENHOLM_UI_WIN32_WIN32_API_H_
#define TARVENHOLM_UI_WIN32_WIN32_API_H_

// The Windows headers come in through the one edge header, which must come
// before every other Windows header.
// clang-format off
#include "base/win32/windows_api.h"

#include <commctrl.h>
// clang-format on

#endif  // TARVENHOLM_UI_WIN32_WIN32_API_H_
