/*
 * Takes one AtomicFile through its whole life: create, write, commit, or discard on failure.
 */
#include "base/atomic_file.h"

namespace tarvenholm {

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::string& action) {
  AtomicFile file(path, action);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tarvenholm
