#include "host/com/com_error.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "host/com/com_resources.h"

namespace tarvenholm {

HRESULT HResultForError(const Error& error) {
  if (auto com = dynamic_cast<const ComError*>(&error)) {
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
  SetErrorInfo(0, info.Get());
}

HRESULT HResultFromCurrentException() noexcept {
  try {
    throw;
  } catch (const Error& error) {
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

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0)
    throw Error(ErrorKind::kBadInput, "The text is not valid UTF-8.");
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::string WideToUtf8(const wchar_t* text, size_t size) {
  if (size == 0) return std::string();
  int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size),
                                   nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}

std::string WideToUtf8(const std::wstring& text) {
  return WideToUtf8(text.data(), text.size());
}

std::string BstrToUtf8(BSTR text) {
  if (!text) return std::string();
  return WideToUtf8(text, SysStringLen(text));
}

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length && buffer) {
    while (length &&
           (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
            buffer[length - 1] == L' '))
      --length;
    message = WideToUtf8(buffer, length);
  }
  if (buffer) LocalFree(buffer);
  if (message.empty()) message = "no description";
  return message;
}

std::string DescribeHResult(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX",
                static_cast<unsigned long>(static_cast<ULONG>(hr)));
  return std::string(code) + " (" + SystemMessage(static_cast<DWORD>(hr)) + ")";
}

}  // namespace tarvenholm
