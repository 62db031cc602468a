// The one way Windows headers enter the code base. Defines the macros that
// keep <windows.h> small and free of min/max, and selects the wide API.

#ifndef TARVENHOLM_HOST_COM_WINDOWS_API_H_
#define TARVENHOLM_HOST_COM_WINDOWS_API_H_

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
// WIN32_LEAN_AND_MEAN leaves out OLE automation; the COM edge needs it.
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#endif  // TARVENHOLM_HOST_COM_WINDOWS_API_H_
