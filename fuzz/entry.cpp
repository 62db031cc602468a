// libFuzzer's entry point for one target, chosen when the target is built
// (TARVENHOLM_FUZZ_TARGET names one of the functions of targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tarvenholm::fuzz::TARVENHOLM_FUZZ_TARGET(data, size);
}
