// Text between UTF-8, the code base's encoding, and UTF-16, the wide
// Windows API's. Invalid sequences become U+FFFD on the way.

#ifndef TARVENHOLM_BASE_WIN32_TEXT_CONVERSION_H_
#define TARVENHOLM_BASE_WIN32_TEXT_CONVERSION_H_

#include <cstddef>
#include <string>

namespace tarvenholm {

// Raises kBadInput when Windows cannot convert `text` at all.
std::wstring Utf8ToWide(const std::string& text);
// The first `length` characters of `text`; empty when Windows cannot
// convert them.
std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const std::wstring& text);

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_TEXT_CONVERSION_H_
