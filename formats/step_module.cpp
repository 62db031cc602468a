// The STEP module: the STEP reader behind the plain functions of
// StepModuleApi.

#include "formats/step_module.h"

#include <exception>
#include <new>

namespace tarvenholm {

namespace {

template <typename Read>
void Guarded(StepModuleError* error, Read read) {
  try {
    read();
  } catch (const Error& e) {
    error->failed = true;
    error->is_error = true;
    error->kind = e.kind();
    error->cause = e.cause();
    error->message = e.what();
  } catch (const std::exception& e) {
    error->failed = true;
    error->message = e.what();
  } catch (...) {
    error->failed = true;
    error->message = "the STEP reader failed";
  }
}

void ReadAssembly(const std::string& path, const StepProgressFn& progress,
                  const StepReadOptions& options, StepAssembly* assembly,
                  StepModuleError* error) {
  Guarded(error,
          [&] { *assembly = ReadStepAssembly(path, progress, options); });
}

void ReadPart(const std::string& path, const StepProgressFn& progress,
              const StepReadOptions& options, StepPart* part,
              StepModuleError* error) {
  Guarded(error, [&] { *part = ReadStepPart(path, progress, options); });
}

constexpr StepModuleApi kApi = {kStepModuleVersion, &ReadAssembly, &ReadPart};

}  // namespace

}  // namespace tarvenholm

extern "C" __attribute__((visibility("default")))
const tarvenholm::StepModuleApi*
TarvenholmStepModule() {
  return &tarvenholm::kApi;
}
