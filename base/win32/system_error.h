// Errors that carry the Windows code behind them, and the system's text for
// a code.
//
// A SystemError is a tarvenholm::Error that remembers its HRESULT (a Win32
// error code goes in as HRESULT_FROM_WIN32), so the COM boundary hands the
// host the code that caused the failure rather than one for the error's kind.

#ifndef TARVENHOLM_BASE_WIN32_SYSTEM_ERROR_H_
#define TARVENHOLM_BASE_WIN32_SYSTEM_ERROR_H_

#include <string>

#include "base/error.h"
#include "base/win32/windows_api.h"

namespace tarvenholm {

class SystemError : public Error {
 public:
  SystemError(ErrorKind kind, const std::string& message, HRESULT hr)
      : Error(kind, message), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// The system's message for a Win32 error code or an HRESULT, without the
// line break; "no description" when the system has none.
std::string SystemMessage(DWORD code);

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_SYSTEM_ERROR_H_
