/*
 * Serves the triangles of an STL file from disk on each visit, scaled by the unit. The constructor
 * opens the file, stores its state in opened_ and settles binary_ and count_, which the const
 * visits then only read. A binary visit works out byte offsets from the slice number and decodes
 * runs of records; an ASCII visit has ReadStlTriangles parse the file by path and groups what it
 * gives. Both compare the file's state with opened_ before and during or after reading, and throw
 * when it differs.
 */
#include "formats/stl_source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvenholm {

namespace {

constexpr uint64_t kHeader = 84;
// 12 bytes of normal, three vertices of 12 bytes each, and 2 closing bytes that are never decoded.
constexpr uint64_t kRecord = 50;
// Records decoded at a time within a slice.
constexpr size_t kRun = 4096;
// Triangles an ASCII visit hands on at a time.
constexpr size_t kAsciiRun = 4096;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void IoFailure(const std::string& path, int error) {
  throw Error(ErrorKind::kIo,
              path + ": cannot read the mesh: " + std::strerror(error) + ".");
}

[[noreturn]] void Changed(const std::string& path) {
  throw Error(ErrorKind::kBadInput,
              path + ": the mesh file changed while it was read.");
}

// Built by shifts, so the result does not depend on the machine's byte order: bytes 01 02 00 00
// give 1 + 2 * 256 = 513.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
         uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

float Float32(const unsigned char* bytes) {
  const uint32_t bits = LittleEndian32(bytes);
  float value;
  // Copying the bits avoids the undefined behaviour of reading a uint32_t through a float pointer.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// As the reader turns a binary vertex into metres.
Vector3 Vertex(const unsigned char* bytes, double scale) {
  return {Float32(bytes) * scale, Float32(bytes + 4) * scale,
          Float32(bytes + 8) * scale};
}

#ifdef _WIN32
// Windows reads by path, each visit with a stream of its own.
bool Seek(std::FILE* file, uint64_t offset) {
  // A plain fseek takes a long, which has 32 bits on Windows and could not reach past 2 GB.
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

File OpenOrFail(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) IoFailure(path, errno);
  return file;
}
#endif

#ifndef _WIN32
FileState StateOf(const struct stat& status) {
  FileState state;
  state.device = static_cast<uint64_t>(status.st_dev);
  state.inode = static_cast<uint64_t>(status.st_ino);
  state.size = static_cast<uint64_t>(status.st_size);
  state.modified_ns =
      int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  return state;
}

// Reads `bytes` at `offset` of the descriptor; false when the file ends
// first.
bool ReadAt(int fd, uint64_t offset, unsigned char* into, size_t bytes,
            const std::string& path) {
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped. It takes
  // its offset as an argument and leaves the descriptor's own position alone, which lets threads
  // share one descriptor.
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, into, bytes, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      IoFailure(path, errno);
    }
    if (got == 0) return false;
    into += got;
    offset += static_cast<uint64_t>(got);
    bytes -= static_cast<size_t>(got);
  }
  return true;
}
#endif

}  // namespace

bool FileState::operator==(const FileState& other) const {
  // On Windows device and inode stay 0 on both sides, so size and time alone decide there.
  return device == other.device && inode == other.inode && size == other.size &&
         modified_ns == other.modified_ns;
}

std::optional<FileState> FileStateOf(const std::string& path) {
#ifdef _WIN32
  std::error_code error;
  FileState state;
  state.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  state.modified_ns =
      static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               written.time_since_epoch())
                               .count());
  return state;
#else
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return StateOf(status);
#endif
}

void CheckMeshUnchanged(const std::string& path,
                        const std::optional<FileState>& before) {
  // A file that can no longer be examined gives an empty optional, which differs from any state
  // held in `before` and so counts as changed.
  if (before && FileStateOf(path) != before) Changed(path);
}

StlFileSource::StlFileSource(std::string path, LengthUnit unit,
                             int64_t known_count,
                             std::optional<FileState> measured,
                             std::vector<Vector3> extremes)
    : path_(std::move(path)),
      scale_(LengthUnitScale(unit)),
      extremes_(std::move(extremes)) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path_, error)) {
    // The reader words what is wrong with it.
    ReadStlTriangles(path_, scale_, [](const Triangle&, int64_t) {});
  }
  unsigned char header[kHeader] = {};
  bool has_header = false;
#ifdef _WIN32
  const std::optional<FileState> state = FileStateOf(path_);
  if (!state) IoFailure(path_, errno);
  opened_ = *state;
  File file = OpenOrFail(path_);
  has_header = std::fread(header, 1, kHeader, file.get()) == kHeader;
#else
  // Not blocking: a named pipe put at the path since it was checked is
  // refused below instead of waiting for a writer.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) IoFailure(path_, errno);
  // Owned from here on, so that a throw further down still closes the descriptor.
  descriptor_ = std::shared_ptr<const int>(new int(fd), [](const int* owned) {
    ::close(*owned);
    delete owned;
  });
  struct stat status;
  if (::fstat(fd, &status) != 0) IoFailure(path_, errno);
  if (!S_ISREG(status.st_mode)) Changed(path_);
  // Taken from the descriptor, not the path, so it describes the very file that was opened.
  opened_ = StateOf(status);
  has_header = ReadAt(fd, 0, header, kHeader, path_);
#endif
  if (measured && opened_ != *measured) Changed(path_);
  if (has_header) {
    const uint64_t count = LittleEndian32(header + 80);
    // Five triangles need 84 + 50 * 5 = 334 bytes. The 64-bit constants keep the product from
    // wrapping even for the largest 32-bit count. A file shorter than the header never gets here
    // and is treated as ASCII.
    binary_ = kHeader + kRecord * count == opened_.size;
    count_ = count;
  }
  // A known count matters for ASCII only; a binary file keeps its header's count. It is tested
  // against the triangles really read at the end of each ASCII visit.
  if (!binary_ && known_count >= 0) {
    count_ = static_cast<uint64_t>(known_count);
  } else if (!binary_) {
    // Clears what the header bytes of a text file gave, since the callback below counts up from
    // here.
    count_ = 0;
    CheckUnchanged(true);
    ReadStlTriangles(path_, scale_,
                     [&](const Triangle&, int64_t) { ++count_; });
    CheckUnchanged(true);
  }
}

void StlFileSource::CheckUnchanged(bool by_path) const {
#ifndef _WIN32
  struct stat status;
  // Finds changes made in place; a file renamed over the path shows only in the check by path.
  if (::fstat(*descriptor_, &status) != 0) IoFailure(path_, errno);
  if (StateOf(status) != opened_) Changed(path_);
#else
  by_path = true;
#endif
  if (by_path) CheckMeshUnchanged(path_, opened_);
}

size_t StlFileSource::TriangleCount() const {
  return static_cast<size_t>(count_);
}

size_t StlFileSource::SliceCount() const {
  if (!binary_) return count_ > 0 ? 1 : 0;
  // Rounds up: 131075 triangles make 3 slices, the last holding 3, and 0 make none.
  return static_cast<size_t>((count_ + kSliceTriangles - 1) / kSliceTriangles);
}

// May call `visit` several times per slice, reusing the buffer, so the pointer holds good only
// during the call. An error can come after some runs were handed on. A slice past the end visits
// nothing.
void StlFileSource::VisitSlice(size_t slice, const Visitor& visit) const {
  if (!binary_) {
    if (slice != 0) return;
    std::vector<Triangle> run;
    run.reserve(kAsciiRun);
    uint64_t seen = 0;
    // The reader reads by path: the path must still lead to the file
    // opened, unchanged, before and after.
    CheckUnchanged(true);
    ReadStlTriangles(path_, scale_, [&](const Triangle& t, int64_t) {
      run.push_back(t);
      ++seen;
      if (run.size() == kAsciiRun) {
        visit(run.data(), run.size());
        run.clear();
      }
    });
    // The remainder: 10000 triangles arrive as 4096, 4096 and 1808.
    if (!run.empty()) visit(run.data(), run.size());
    CheckUnchanged(true);
    if (seen != count_) Changed(path_);
    return;
  }
  const uint64_t first = uint64_t{slice} * kSliceTriangles;
  if (first >= count_) return;
  const uint64_t end = std::min<uint64_t>(count_, first + kSliceTriangles);
  CheckUnchanged(false);
#ifdef _WIN32
  File file = OpenOrFail(path_);
  if (!Seek(file.get(), kHeader + first * kRecord)) IoFailure(path_, errno);
#endif
  // Local to the call, so visits on several threads share no buffer.
  std::vector<unsigned char> bytes(kRun * kRecord);
  std::vector<Triangle> triangles(kRun);
  for (uint64_t at = first; at < end;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kRun, end - at));
#ifdef _WIN32
    if (std::fread(bytes.data(), 1, n * kRecord, file.get()) != n * kRecord) {
      // A short read without a stream error means the file ended before its header's count was
      // reached.
      if (std::ferror(file.get())) IoFailure(path_, errno);
      Changed(path_);
    }
#else
    if (!ReadAt(*descriptor_, kHeader + at * kRecord, bytes.data(), n * kRecord,
                path_))
      Changed(path_);
#endif
    for (size_t i = 0; i < n; ++i) {
      // 12 bytes of normal, then A, B, C.
      const unsigned char* record = bytes.data() + i * kRecord;
      triangles[i] = {Vertex(record + 12, scale_), Vertex(record + 24, scale_),
                      Vertex(record + 36, scale_)};
    }
    // What was read is handed on only while the file is as it was opened:
    // a window written over meanwhile is never mixed into the pass.
    CheckUnchanged(false);
    visit(triangles.data(), n);
    at += n;
  }
}

}  // namespace tarvenholm
