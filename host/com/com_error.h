// Errors across the COM boundary, and text between UTF-8 and UTF-16.
//
// Every COM method the host calls runs its body in one try and returns
// HResultFromCurrentException() from its catch: no C++ exception leaves a
// COM method.

#ifndef TARVENHOLM_HOST_COM_COM_ERROR_H_
#define TARVENHOLM_HOST_COM_COM_ERROR_H_

#include <string>

#include "base/error.h"
#include "host/com/windows_api.h"

namespace tarvenholm {

// A tarvenholm::Error that remembers the HRESULT behind it, so the boundary
// hands the host the code that caused the failure.
class ComError : public Error {
 public:
  ComError(ErrorKind kind, const std::string& message, HRESULT hr)
      : Error(kind, message), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// The HRESULT for an error of `kind`: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// DISP_E_BADINDEX, DISP_E_DIVBYZERO, ... and E_FAIL where no code fits.
HRESULT HResultForError(const Error& error);

// To be called inside a catch block: sets the thread's COM error info to the
// exception's message (source "Tarvenholm.Application") and returns the
// failure HRESULT for it. Never throws.
HRESULT HResultFromCurrentException() noexcept;

// Sets the thread's COM error info to `message`. Never throws.
void SetComErrorInfo(const std::wstring& message) noexcept;

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const std::wstring& text);
std::string BstrToUtf8(BSTR text);

// "0x80020003" and the system's message for `hr`, as in
// "0x80020003 (Member not found.)".
std::string DescribeHResult(HRESULT hr);
// The system's message for a Win32 error code, without the line break.
std::string SystemMessage(DWORD code);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_COM_ERROR_H_
