#include "formats/input_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error.h"

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarvenholm {

namespace {

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

std::string Quantity(uint64_t bytes) {
  const uint64_t mib = uint64_t{1} << 20;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

[[noreturn]] void NotRegular(const std::string& path, const std::string& what,
                             const char* kind) {
  throw Error(ErrorKind::kIo, path + ": cannot read the " + what + ": it is " +
                                  kind + ", not a regular file.");
}

[[noreturn]] void Compressed(const std::string& path) {
  throw Error(ErrorKind::kBadInput,
              path +
                  ": the file is gzip-compressed; decompress it first "
                  "(gunzip).");
}

[[noreturn]] void TooLarge(const std::string& path, const std::string& what,
                           uint64_t size, uint64_t limit) {
  throw Error(ErrorKind::kBadInput, path + ": the " + what + " holds " +
                                        std::to_string(size) + " bytes; " +
                                        what + "s over " + Quantity(limit) +
                                        " are refused.");
}

bool StartsCompressed(const unsigned char* head, size_t size) {
  return size >= 2 && head[0] == kGzipMagic[0] && head[1] == kGzipMagic[1];
}

#ifdef _WIN32

namespace fs = std::filesystem;

// Windows has no named pipes or devices in the file system's folders the
// way POSIX has; a folder is the one non-file a path names there.
void CheckType(const std::string& path, const std::string& what) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    throw Error(ErrorKind::kIo,
                path + ": cannot read the " + what + ": it is a folder.");
  }
  if (!fs::is_regular_file(status)) NotRegular(path, what, "a device");
}

}  // namespace

void CheckInputFile(const std::string& path, const std::string& what) {
  std::error_code error;
  if (fs::is_directory(path, error)) return;
  CheckType(path, what);
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  unsigned char head[2] = {0, 0};
  in.read(reinterpret_cast<char*>(head), 2);
  if (StartsCompressed(head, static_cast<size_t>(in.gcount())))
    Compressed(path);
}

std::string ReadInputFile(const std::string& path, uint64_t limit,
                          const std::string& what) {
  CheckType(path, what);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error(ErrorKind::kIo, path + ": cannot open the " + what + ": " +
                                    std::strerror(errno) + ".");
  }
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (!error && size > limit) TooLarge(path, what, size, limit);
  std::string text(static_cast<size_t>(error ? 0 : size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  char more[4096];
  while (in.read(more, sizeof more) || in.gcount() > 0) {
    text.append(more, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) TooLarge(path, what, text.size(), limit);
  }
  if (in.bad()) {
    throw Error(ErrorKind::kIo, path + ": cannot read the " + what + ".");
  }
  if (StartsCompressed(reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()))
    Compressed(path);
  return text;
}

#else

// The kind of a non-regular file, as the message names it.
void CheckType(const std::string& path, const std::string& what, mode_t mode) {
  if (S_ISREG(mode)) return;
  if (S_ISDIR(mode)) {
    throw Error(ErrorKind::kIo,
                path + ": cannot read the " + what + ": it is a folder.");
  }
  if (S_ISFIFO(mode)) NotRegular(path, what, "a named pipe (FIFO)");
  if (S_ISSOCK(mode)) NotRegular(path, what, "a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) NotRegular(path, what, "a device");
  NotRegular(path, what, "no file");
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens without blocking: a named pipe put in the file's place between the
// check and the open would otherwise wait for a writer. The descriptor's own
// type is checked again after the open.
int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Reads up to `size` bytes, retrying after signals; -1 on an error.
ssize_t ReadSome(int fd, char* into, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

void CheckInputFile(const std::string& path, const std::string& what) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return;
  CheckType(path, what, status.st_mode);
  Descriptor file(OpenForReading(path));
  if (file.get() < 0) return;
  if (::fstat(file.get(), &status) != 0) return;
  CheckType(path, what, status.st_mode);
  unsigned char head[2];
  size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ReadSome(file.get(), reinterpret_cast<char*>(head) + got,
                               sizeof head - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (StartsCompressed(head, got)) Compressed(path);
}

std::string ReadInputFile(const std::string& path, uint64_t limit,
                          const std::string& what) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) CheckType(path, what, status.st_mode);
  Descriptor file(OpenForReading(path));
  if (file.get() < 0) {
    throw Error(ErrorKind::kIo, path + ": cannot open the " + what + ": " +
                                    std::strerror(errno) + ".");
  }
  if (::fstat(file.get(), &status) != 0) {
    throw Error(ErrorKind::kIo, path + ": cannot read the " + what + ": " +
                                    std::strerror(errno) + ".");
  }
  CheckType(path, what, status.st_mode);
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (size > limit) TooLarge(path, what, size, limit);
  // The size is a hint only: the file may change while it is read, so the
  // loop reads to the end and keeps to the limit all the same.
  std::string text(static_cast<size_t>(size), '\0');
  size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      if (text.size() > limit) TooLarge(path, what, text.size(), limit);
      text.resize(text.size() + 65536);
    }
    const ssize_t got =
        ReadSome(file.get(), &text[length], text.size() - length);
    if (got < 0) {
      throw Error(ErrorKind::kIo, path + ": cannot read the " + what + ": " +
                                      std::strerror(errno) + ".");
    }
    if (got == 0) break;
    length += static_cast<size_t>(got);
  }
  text.resize(length);
  if (text.size() > limit) TooLarge(path, what, text.size(), limit);
  if (StartsCompressed(reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()))
    Compressed(path);
  return text;
}

#endif

}  // namespace tarvenholm
