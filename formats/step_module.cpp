// The STEP module: the STEP reader behind the plain functions of
// StepModuleApi.

#include "formats/step_module.h"

#include <exception>
#include <new>

namespace tarvenholm {

namespace {

// Runs `read`, filling `error` with what it raised; an exception other than
// tarvenholm::Error is worded after `path`, as every message is.
template <typename Read>
void Guarded(const std::string& path, StepModuleError* error, Read read) {
  try {
    read();
  } catch (const Error& e) {
    error->failed = true;
    error->is_error = true;
    error->kind = e.kind();
    error->cause = e.cause();
    error->message = e.what();
  } catch (const std::bad_alloc&) {
    error->failed = true;
    error->message = path + ": the STEP reader ran out of memory.";
  } catch (const std::exception& e) {
    error->failed = true;
    error->message = path + ": the STEP reader failed: " + e.what() + ".";
  } catch (...) {
    error->failed = true;
    error->message = path + ": the STEP reader failed.";
  }
}

void ReadAssembly(const std::string& path, const StepProgressFn& progress,
                  const StepReadOptions& options, StepAssembly* assembly,
                  StepModuleError* error) {
  Guarded(path, error,
          [&] { *assembly = ReadStepAssembly(path, progress, options); });
}

void ReadPart(const std::string& path, const StepProgressFn& progress,
              const StepReadOptions& options, StepPart* part,
              StepModuleError* error) {
  Guarded(path, error, [&] { *part = ReadStepPart(path, progress, options); });
}

constexpr StepModuleApi kApi = {kStepModuleVersion, &ReadAssembly, &ReadPart};

}  // namespace

}  // namespace tarvenholm

extern "C" __attribute__((visibility("default")))
const tarvenholm::StepModuleApi*
TarvenholmStepModule() {
  return &tarvenholm::kApi;
}
