// The fuzz targets, one function per input format. Each takes one input of
// any bytes, runs the code under test on it and checks what must hold for
// every input; a broken property aborts with a note on standard error, which
// libFuzzer reports as a finding. The same functions replay the committed
// corpora in the ordinary test build (corpus_test.cpp).

#ifndef TARVENHOLM_FUZZ_TARGETS_H_
#define TARVENHOLM_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvenholm {
namespace fuzz {

// An assembly file: the bytes are the file's text.
int AssemblyFileOneInput(const uint8_t* data, size_t size);
// An STL file, binary or ASCII: the bytes are the file.
int StlReaderOneInput(const uint8_t* data, size_t size);
// Settings text: byte 0 chooses the decimal symbol, the rest is the text.
int SettingTextOneInput(const uint8_t* data, size_t size);
// The report's number format: 8 bytes of a double, 2 of the decimal count,
// 1 choosing the separator.
int NumberFormatOneInput(const uint8_t* data, size_t size);
// The floating solver: the bytes choose the bodies and the request
// (floating_target.cpp).
int FloatingOneInput(const uint8_t* data, size_t size);

// Writes `size` bytes to `name` in this process's own scratch folder and
// returns the file's path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data,
                             size_t size);

// Reports a broken property and aborts.
[[noreturn]] void Violated(const std::string& what);

}  // namespace fuzz
}  // namespace tarvenholm

#endif  // TARVENHOLM_FUZZ_TARGETS_H_
