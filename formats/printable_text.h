// Text taken from an input file or a file name, made safe to quote in a
// message, and the test for text that JSON can hold as it is.

#ifndef TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_
#define TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_

#include <string>
#include <string_view>

namespace tarvenholm {

// `text` with control characters and bytes outside ASCII written as \xNN, so
// a message never carries raw bytes of a damaged file to the terminal.
std::string Printable(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF), as JSON text must be. File names on Linux are
// bytes and need not be.
bool IsValidUtf8(std::string_view text);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_
