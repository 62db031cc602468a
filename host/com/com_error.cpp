/*
 * Turns a caught C++ exception into the two things a COM caller can read: a failure code and a
 * message in the thread's error info. HResultFromCurrentException sorts the exception by type,
 * stores its message through SetComErrorInfo and, for an Error, takes the code from
 * HResultForError. The remaining functions turn BSTRs and HRESULTs into UTF-8 text.
 */
#include "host/com/com_error.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "base/win32/com_ptr.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"

namespace tarvenholm {

HRESULT HResultForError(const Error& error) {
  if (auto com = dynamic_cast<const SystemError*>(&error)) {
    // A SystemError holding a success code falls through to its kind, so an error is never
    // returned as success.
    if (FAILED(com->hr())) return com->hr();
  }
  switch (error.kind()) {
    case ErrorKind::kOverflow:
      return DISP_E_OVERFLOW;
    case ErrorKind::kSubscript:
      return DISP_E_BADINDEX;
    case ErrorKind::kTypeMismatch:
      return DISP_E_TYPEMISMATCH;
    case ErrorKind::kFloatingPoint:
      if (error.cause() == FloatCause::kDivideByZero) return DISP_E_DIVBYZERO;
      if (error.cause() == FloatCause::kOverflow) return DISP_E_OVERFLOW;
      return E_FAIL;
    case ErrorKind::kObjectRequired:
      return E_POINTER;
    case ErrorKind::kBadInput:
      return E_INVALIDARG;
    case ErrorKind::kHostCall:
    case ErrorKind::kIo:
      return E_FAIL;
  }
  return E_FAIL;
}

void SetComErrorInfo(const std::wstring& message) noexcept {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Put()))) return;
  create->SetDescription(const_cast<LPOLESTR>(message.c_str()));
  create->SetSource(const_cast<LPOLESTR>(L"Tarvenholm.Application"));
  ComPtr<IErrorInfo> info = create.Query<IErrorInfo>(IID_IErrorInfo);
  // SetErrorInfo takes its own reference, so the object outlives the local pointers.
  SetErrorInfo(0, info.Get());
}

HRESULT HResultFromCurrentException() noexcept {
  try {
    // Rethrows the exception being handled; with none in flight this ends the process through
    // std::terminate.
    throw;
  } catch (const Error& error) {
    // Converting the message can itself throw, which would terminate in a noexcept function. Then
    // the message is given up and the code still returned.
    try {
      SetComErrorInfo(Utf8ToWide(error.what()));
    } catch (...) {
    }
    return HResultForError(error);
  } catch (const std::bad_alloc&) {
    SetComErrorInfo(L"Out of memory.");
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    try {
      SetComErrorInfo(Utf8ToWide(error.what()));
    } catch (...) {
    }
    return E_FAIL;
  } catch (...) {
    SetComErrorInfo(L"An unexpected error occurred.");
    return E_UNEXPECTED;
  }
}

std::string BstrToUtf8(BSTR text) {
  if (!text) return std::string();
  // The stored length is used rather than a search for a terminator, since a BSTR may contain null
  // characters.
  return WideToUtf8(text, SysStringLen(text));
}

std::string DescribeHResult(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX",
                static_cast<unsigned long>(static_cast<ULONG>(hr)));
  return std::string(code) + " (" + SystemMessage(static_cast<DWORD>(hr)) + ")";
}

}  // namespace tarvenholm
