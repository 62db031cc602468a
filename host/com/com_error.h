// Errors across the COM boundary, and the text of HRESULTs and BSTRs.
//
// Every COM method the host calls runs its body in one try and returns
// HResultFromCurrentException() from its catch: no C++ exception leaves a
// COM method.

#ifndef TARVENHOLM_HOST_COM_COM_ERROR_H_
#define TARVENHOLM_HOST_COM_COM_ERROR_H_

#include <string>

#include "base/error.h"
#include "host/com/ole_api.h"

namespace tarvenholm {

// The HRESULT a SystemError carries when it is a failure code, else the one
// for an error of `kind`: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// DISP_E_BADINDEX, DISP_E_DIVBYZERO, ... and E_FAIL where no code fits.
HRESULT HResultForError(const Error& error);

// To be called inside a catch block: sets the thread's COM error info to the
// exception's message (source "Tarvenholm.Application") and returns the
// failure HRESULT for it. Never throws.
HRESULT HResultFromCurrentException() noexcept;

// Sets the thread's COM error info to `message`. Never throws.
void SetComErrorInfo(const std::wstring& message) noexcept;

// The text of `text` in UTF-8; empty for a null BSTR.
std::string BstrToUtf8(BSTR text);

// "0x80020003" and the system's message for `hr`, as in
// "0x80020003 (Member not found.)".
std::string DescribeHResult(HRESULT hr);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_COM_ERROR_H_
