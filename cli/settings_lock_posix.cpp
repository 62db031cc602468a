/*
 * Makes the lock file's folder, opens or creates the file, and waits in flock until no other
 * holder is left; the destructor's close lets go.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "cli/settings_lock.h"

namespace tarvenholm {

SettingsLock::SettingsLock(const std::string& settings_path) {
  const std::string path = settings_path + ".lock";
  auto fail = [&path](const std::string& cause) {
    throw Error(ErrorKind::kIo,
                path + ": cannot lock the settings: " + cause + ".");
  };
  const std::filesystem::path folder =
      std::filesystem::path(path).parent_path();
  // A bare file name has no parent folder, so there is nothing to create.
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) fail(error.message());
  }
  descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor_ < 0) fail(std::strerror(errno));
  while (::flock(descriptor_, LOCK_EX) != 0) {
    // A signal that interrupts the wait is no failure: wait again.
    if (errno == EINTR) continue;
    // close can overwrite errno, so the cause is copied first.
    const int cause = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    fail(std::strerror(cause));
  }
}

SettingsLock::~SettingsLock() {
  // Closing the file releases the lock.
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tarvenholm
