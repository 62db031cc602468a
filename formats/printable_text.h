// Text taken from an input file, made safe to quote in a message.

#ifndef TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_
#define TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_

#include <string>
#include <string_view>

namespace tarvenholm {

// `text` with control characters and bytes outside ASCII written as \xNN, so
// a message never carries raw bytes of a damaged file to the terminal.
std::string Printable(std::string_view text);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_PRINTABLE_TEXT_H_
