// The POSIX side of AtomicFile: open(2) with O_EXCL for the temporary file,
// fsync(2) before rename(2), which replaces the target in one step.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"

namespace tarvenholm {

namespace {

// Symbolic links followed before giving up, as the system's own limit.
constexpr int kMaxLinks = 40;

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The temporaries not yet committed or dropped, for a signal handler to
// remove: fixed slots, each free, being filled or holding a path. Only
// lock-free atomics and plain arrays, so that a handler may read them at
// any point of a registration.
class LiveTemporaries {
 public:
  static constexpr int kSlots = 64;

  // The slot now holding `path`; -1 when all are taken or the path is too
  // long to hold.
  int Add(const std::string& path) {
    if (path.size() >= sizeof slots_[0].path) return -1;
    for (int i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (!slots_[i].state.compare_exchange_strong(expected, kFilling))
        continue;
      std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
      slots_[i].state.store(kHeld);
      return i;
    }
    return -1;
  }

  void Remove(int slot) {
    if (slot >= 0) slots_[slot].state.store(kFree);
  }

  void UnlinkAll() {
    for (Slot& slot : slots_) {
      if (slot.state.load() == kHeld) ::unlink(slot.path);
    }
  }

 private:
  enum { kFree, kFilling, kHeld };
  struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
  };
  static_assert(std::atomic<int>::is_always_lock_free);
  Slot slots_[kSlots];
};

// Constant-initialized, so that a handler never meets it half made.
LiveTemporaries live_temporaries;

LiveTemporaries& Live() { return live_temporaries; }

}  // namespace

void RemoveUncommittedTemporaries() { Live().UnlinkAll(); }

struct AtomicFile::State {
  std::string path;
  std::string action;
  std::string target;
  std::string temporary;
  int fd = -1;
  bool owns_temporary = false;
  bool committed = false;
  int live_slot = -1;  // where a signal handler finds the temporary

  // Closes and removes the temporary file, if this made one.
  void Discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (owns_temporary) ::unlink(temporary.c_str());
    owns_temporary = false;
    Live().Remove(live_slot);
    live_slot = -1;
  }

  [[noreturn]] void Fail(const std::string& cause) {
    Discard();
    throw Error(ErrorKind::kIo,
                path + ": cannot " + action + ": " + cause + ".");
  }

  // "it" for the path itself, "its target T" when a link led elsewhere.
  std::string Subject() const {
    return target == path ? std::string("it") : "its target " + target;
  }

  // Follows symbolic links from `path` to the file they end at, which need
  // not exist. A relative link is read from the link's own folder.
  void FindTarget() {
    target = path;
    for (int links = 0;; ++links) {
      struct stat link;
      if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
      if (links == kMaxLinks) Fail(std::strerror(ELOOP));
      std::vector<char> text(
          static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
      const ssize_t length =
          ::readlink(target.c_str(), text.data(), text.size());
      if (length < 0) Fail(std::strerror(errno));
      if (static_cast<size_t>(length) == text.size()) {
        // The link grew while it was read: read it again, larger.
        --links;
        continue;
      }
      const std::string next(text.data(), static_cast<size_t>(length));
      target = next.front() == '/' ? next : Joined(Folder(target), next);
    }
  }

  // Refuses what a regular file may not replace. Returns the target's
  // status, or nothing filled in when there is no file yet.
  bool CheckTarget(struct stat& status) {
    if (::stat(target.c_str(), &status) != 0) {
      if (errno == ENOENT) return false;
      Fail(std::strerror(errno));
    }
    const char* kind = nullptr;
    if (S_ISDIR(status.st_mode)) {
      kind = "a folder";
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
      kind = "a device";
    } else if (S_ISFIFO(status.st_mode)) {
      kind = "a named pipe (FIFO)";
    } else if (S_ISSOCK(status.st_mode)) {
      kind = "a socket";
    } else if (!S_ISREG(status.st_mode)) {
      kind = "a special file";
    }
    if (kind != nullptr)
      Fail(Subject() + " is " + kind + ", not a regular file");
    // No write permission for anyone is read-only even for root, who
    // could otherwise replace it.
    if ((status.st_mode & 0222) == 0 ||
        (::access(target.c_str(), W_OK) != 0 &&
         (errno == EACCES || errno == EROFS || errno == EPERM))) {
      Fail(Subject() + " is read-only");
    }
    return true;
  }

  void MakeTemporary(const std::string& fixed) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      if (fixed.empty()) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.writing",
                      static_cast<unsigned>(random()));
        temporary = target + suffix;
      } else {
        temporary = fixed;
      }
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
      if (fd >= 0) break;
      if (errno == EEXIST && fixed.empty() && attempt < 100) continue;
      const std::string folder = Folder(temporary);
      Fail("cannot create a file in " +
           (folder.empty() ? std::string("the working folder") : folder) +
           ": " + std::strerror(errno));
    }
    owns_temporary = true;
    // Listed only once it is ours: a file that was there first is never
    // removed.
    live_slot = Live().Add(temporary);
  }
};

AtomicFile::AtomicFile(const std::string& path, const std::string& action,
                       const std::string& temporary_path)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = path;
  s.action = action;
  if (path.empty()) s.Fail("no file name was given");
  s.FindTarget();
  struct stat status;
  const bool exists = s.CheckTarget(status);
  s.MakeTemporary(temporary_path);
  if (exists) {
    // Only root may give a file away; for anyone else the new file is
    // theirs, as a save from an editor makes it.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      if (::fchown(s.fd, status.st_uid, status.st_gid) != 0) {
        // Keeping the owner is best effort.
      }
    }
    if (::fchmod(s.fd, status.st_mode & 07777) != 0)
      s.Fail(std::strerror(errno));
  }
}

AtomicFile::~AtomicFile() {
  if (state_ && !state_->committed) state_->Discard();
}

void AtomicFile::Write(std::string_view bytes) {
  State& s = *state_;
  if (s.fd < 0) s.Fail("the file is no longer open");
  while (!bytes.empty()) {
    const ssize_t written = ::write(s.fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      s.Fail(std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void AtomicFile::Commit() {
  State& s = *state_;
  if (s.fd < 0) s.Fail("the file is no longer open");
  if (::fsync(s.fd) != 0) s.Fail(std::strerror(errno));
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0) s.Fail(std::strerror(errno));
  if (::rename(s.temporary.c_str(), s.target.c_str()) != 0)
    s.Fail(std::strerror(errno));
  s.owns_temporary = false;
  s.committed = true;
  Live().Remove(s.live_slot);
  s.live_slot = -1;
  // The rename itself reaches the disk with its folder; the file is in
  // place either way, so a failure here changes nothing for the caller.
  const std::string folder = Folder(s.target);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

const std::string& AtomicFile::Target() const { return state_->target; }

}  // namespace tarvenholm
