#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/targets.h"

namespace tarvenholm {
namespace fuzz {

namespace {

// One folder per process, made on first use and removed at exit, so parallel
// fuzz jobs and test runs never share files.
struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvenholm-fuzz-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) Violated("cannot make " + path);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

}  // namespace

std::string WriteScratchFile(const std::string& name, const uint8_t* data,
                             size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data),
            static_cast<std::streamsize>(size));
  out.close();
  if (!out) Violated("cannot write " + path);
  return path;
}

void Violated(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
}  // namespace tarvenholm
