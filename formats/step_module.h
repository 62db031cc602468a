// The interface between the console host and its STEP module, a shared
// object that holds OpenCASCADE and is loaded only when a STEP file is read,
// so that a run on JSON or STL files does not pay for loading it. The module
// (step_module.cpp) wraps the reader of step_reader.cpp; the program's
// ReadStepAssembly and ReadStepPart (step_module_loader.cpp) call it.

#ifndef TARVENHOLM_FORMATS_STEP_MODULE_H_
#define TARVENHOLM_FORMATS_STEP_MODULE_H_

#include <string>

#include "base/error.h"
#include "formats/step_reader.h"

namespace tarvenholm {

// An error raised inside the module, carried back to the program as data
// and raised again there.
struct StepModuleError {
  bool failed = false;
  bool is_error = false;  // a tarvenholm::Error, else another exception
  ErrorKind kind = ErrorKind::kBadInput;
  FloatCause cause = FloatCause::kNone;
  std::string message;
};

// The module's functions. They raise nothing: a failure fills `error`.
struct StepModuleApi {
  int version;
  void (*read_assembly)(const std::string& path, const StepProgressFn& progress,
                        const StepReadOptions& options, StepAssembly* assembly,
                        StepModuleError* error);
  void (*read_part)(const std::string& path, const StepProgressFn& progress,
                    const StepReadOptions& options, StepPart* part,
                    StepModuleError* error);
};

// Changes whenever StepModuleApi or the types it passes change, so that a
// program never uses a module built from other sources.
constexpr int kStepModuleVersion = 3;

// The module's file name, and the name of its one exported function, which
// returns its StepModuleApi.
constexpr char kStepModuleFile[] = "tarvenholm-step.so";
constexpr char kStepModuleEntry[] = "TarvenholmStepModule";
// The Debian package that holds the module, apart from the program's so
// that the program installs without OpenCASCADE.
constexpr char kStepPackage[] = "tarvenholm-step";

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STEP_MODULE_H_
