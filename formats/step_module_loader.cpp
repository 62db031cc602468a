// The program's STEP reader: ReadStepAssembly and ReadStepPart, which load
// the STEP module on first use and call into it. The module is looked for
// where its package installs it, <program dir>/../TARVENHOLM_STEP_MODULE_DIR
// (lib/<multiarch>/tarvenholm), next to the program, where the build puts
// it, and, when this code was linked into a shared object of its own (the
// Python module), next to that object.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/step_module.h"
#include "formats/step_reader.h"

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// Locates the STEP module on disk, loads it with dlopen at the first read, and forwards both kinds
// of read through the function table it exports. Each public reader gets that table from Module,
// passes in an empty result and an error record to be filled, then returns the result or has Raise
// turn the record into an exception. The loaded table is shared by all threads; a mutex covers
// finding and loading it, but not the read itself.
fs::path ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path without reporting it, so a completely filled buffer counts as a
  // failure too.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  return fs::path(std::string(buffer, static_cast<size_t>(length)))
      .parent_path();
}

// The folder of the file holding this code: the program's, or that of the
// shared object it was linked into; empty when it cannot be told.
fs::path CodeFolder() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&CodeFolder), &info) == 0 ||
      !info.dli_fname)
    return {};
  std::error_code error;
  const fs::path file = fs::canonical(info.dli_fname, error);
  return error ? fs::path() : file.parent_path();
}

struct LoadedModule {
  const StepModuleApi* api = nullptr;
  // Why there is none, worded to follow "<path>: cannot read STEP files: ".
  std::string failure;
};

LoadedModule Load() {
  LoadedModule loaded;
  const fs::path folder = ProgramFolder();
  std::vector<fs::path> places = {
      (folder / ".." / TARVENHOLM_STEP_MODULE_DIR).lexically_normal(), folder};
  const fs::path code_folder = CodeFolder();
  if (!code_folder.empty() && code_folder != folder)
    places.push_back(code_folder);
  for (const fs::path& place : places) {
    const fs::path file = place / kStepModuleFile;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      loaded.failure = "loading " + file.string() +
                       " failed: " + (why ? why : "unknown error") + ".";
      return loaded;
    }
    using Entry = const StepModuleApi* (*)();
    const auto entry =
        reinterpret_cast<Entry>(::dlsym(handle, kStepModuleEntry));
    const StepModuleApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kStepModuleVersion) {
      loaded.failure = file.string() +
                       " is not the STEP module of this tarvenholm; install "
                       "tarvenholm's own version of " +
                       kStepPackage + ".";
      return loaded;
    }
    // Kept loaded until the program ends.
    loaded.api = api;
    return loaded;
  }
  std::string looked = places[0].string();
  for (size_t i = 1; i < places.size(); ++i)
    looked += (i + 1 == places.size() ? " or " : ", ") + places[i].string();
  loaded.failure = std::string("they are read by the package ") + kStepPackage +
                   ", which is not installed (its module " + kStepModuleFile +
                   " is not in " + looked +
                   "); install it with 'sudo apt install " + kStepPackage +
                   "'.";
  return loaded;
}

const StepModuleApi& Module(const std::string& path) {
  static std::mutex mutex;
  static LoadedModule loaded;
  std::lock_guard<std::mutex> lock(mutex);
  // A failure is not final: api stays null, so the next read searches again. Once set, loaded is
  // not assigned again, which keeps the returned reference valid after the lock is released.
  if (!loaded.api) loaded = Load();
  if (!loaded.api) {
    throw Error(ErrorKind::kIo,
                path + ": cannot read STEP files: " + loaded.failure);
  }
  return *loaded.api;
}

[[noreturn]] void Raise(const StepModuleError& error) {
  if (error.is_error) throw Error(error.kind, error.message, error.cause);
  throw std::runtime_error(error.message);
}

}  // namespace

StepAssembly ReadStepAssembly(const std::string& path,
                              const StepProgressFn& progress,
                              const StepReadOptions& options) {
  StepAssembly assembly;
  StepModuleError error;
  Module(path).read_assembly(path, progress, options, &assembly, &error);
  // When the read failed, Raise throws and whatever the module put in assembly is discarded.
  if (error.failed) Raise(error);
  return assembly;
}

StepPart ReadStepPart(const std::string& path, const StepProgressFn& progress,
                      const StepReadOptions& options) {
  StepPart part;
  StepModuleError error;
  Module(path).read_part(path, progress, options, &part, &error);
  if (error.failed) Raise(error);
  return part;
}

}  // namespace tarvenholm
