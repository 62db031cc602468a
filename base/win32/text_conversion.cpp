/*
 * Converts between UTF-8 and UTF-16 by calling Windows twice, once for the length the result needs
 * and once to fill a string of that size.
 */
#include "base/win32/text_conversion.h"

#include "base/error.h"
#include "base/win32/windows_api.h"

namespace tarvenholm {

std::wstring Utf8ToWide(const std::string& text) {
  // Windows treats an input length of zero as a failure, so without this return empty text would
  // raise kBadInput.
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0)
    throw Error(ErrorKind::kBadInput, "The text is not valid UTF-8.");
  // The input length is passed explicitly, so the count includes no terminator: the two bytes C3
  // BC give a length of 1.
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

}  // namespace tarvenholm
