// The one way Windows headers enter the code base. Defines the macros that
// keep <windows.h> small and free of min/max, and selects the wide API.
// Every other Windows header comes after this one; the COM edge adds OLE
// automation on top of it (host/com/ole_api.h), the window layer the common
// controls (ui/win32/win32_api.h).

#ifndef TARVENHOLM_BASE_WIN32_WINDOWS_API_H_
#define TARVENHOLM_BASE_WIN32_WINDOWS_API_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>

#endif  // TARVENHOLM_BASE_WIN32_WINDOWS_API_H_
