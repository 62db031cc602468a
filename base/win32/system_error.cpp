/*
 * Asks Windows for the text of an error code, trims the end of it and converts the rest to UTF-8.
 */
#include "base/win32/system_error.h"

#include "base/win32/text_conversion.h"

namespace tarvenholm {

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function expects the address of the pointer, hence the cast, and what
  // it stores there must be released with LocalFree.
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

}  // namespace tarvenholm
