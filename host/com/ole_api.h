// The Windows headers of the COM edge: the module's common Windows header
// and OLE automation (BSTR, VARIANT, SAFEARRAY, IDispatch, error info, the
// self-registration codes), which WIN32_LEAN_AND_MEAN leaves out.

#ifndef TARVENHOLM_HOST_COM_OLE_API_H_
#define TARVENHOLM_HOST_COM_OLE_API_H_

// The Windows headers come in through the one edge header, which must come
// before every other Windows header.
// clang-format off
#include "base/win32/windows_api.h"

#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
// clang-format on

#endif  // TARVENHOLM_HOST_COM_OLE_API_H_
