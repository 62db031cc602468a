// The Windows headers of the window layer: the module's common Windows
// header and the common controls.

#ifndef TARVENHOLM_UI_WIN32_WIN32_API_H_
#define TARVENHOLM_UI_WIN32_WIN32_API_H_

#include "host/com/windows_api.h"

#include <commctrl.h>

#endif  // TARVENHOLM_UI_WIN32_WIN32_API_H_
