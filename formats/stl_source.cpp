/*
 * Settles in the constructor whether a file is binary or ASCII and how many triangles it has, then
 * serves later visits from those stored facts. A binary visit turns its slice number into a byte
 * offset and decodes records in runs for the visitor, with its own handle and no change to any
 * member. An ASCII visit batches what ReadStlTriangles delivers. Both throw through Changed when
 * the file no longer matches what was stored.
 */
#include "formats/stl_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tarvenholm {

namespace {

// These are 64-bit so that size arithmetic cannot wrap: the largest 32-bit count gives 84 + 50 *
// 4294967295 = 214748364834 bytes.
constexpr uint64_t kHeader = 84;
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
              path + ": the mesh file changed while being read.");
}

// Widening each byte before its shift keeps the top byte out of a signed int's sign bit. The bytes
// 00 00 80 3F give 0x3F800000, which Float32 turns into 1.0.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
         uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

float Float32(const unsigned char* bytes) {
  const uint32_t bits = LittleEndian32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// As the reader turns a binary vertex into metres.
Vector3 Vertex(const unsigned char* bytes, double scale) {
  return {Float32(bytes) * scale, Float32(bytes + 4) * scale,
          Float32(bytes + 8) * scale};
}

bool Seek(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

File OpenOrFail(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) IoFailure(path, errno);
  return file;
}

uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) IoFailure(path, error.value());
  return size;
}

}  // namespace

StlFileSource::StlFileSource(std::string path, LengthUnit unit,
                             int64_t known_count)
    : path_(std::move(path)), scale_(LengthUnitScale(unit)) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path_, error)) {
    // The reader words what is wrong with it.
    ReadStlTriangles(path_, scale_, [](const Triangle&, int64_t) {});
  }
  size_ = SizeOf(path_);
  File file = OpenOrFail(path_);
  unsigned char header[kHeader] = {};
  if (std::fread(header, 1, kHeader, file.get()) == kHeader) {
    const uint64_t count = LittleEndian32(header + 80);
    // The exact size decides the kind: a count of 2 needs 184 bytes. On a mismatch count_ briefly
    // holds a meaningless number, which both branches below replace.
    binary_ = kHeader + kRecord * count == size_;
    count_ = count;
  }
  // A known count is used only for ASCII, where it saves a full read; a negative one means
  // unknown.
  if (!binary_ && known_count >= 0) {
    count_ = static_cast<uint64_t>(known_count);
  } else if (!binary_) {
    count_ = 0;
    ReadStlTriangles(path_, scale_,
                     [&](const Triangle&, int64_t) { ++count_; });
  }
}

size_t StlFileSource::TriangleCount() const {
  return static_cast<size_t>(count_);
}

size_t StlFileSource::SliceCount() const {
  if (!binary_) return count_ > 0 ? 1 : 0;
  // Rounds up so that a partial last slice counts: 131075 triangles give 196610 / 65536 = 3
  // slices, and an empty file gives 0.
  return static_cast<size_t>((count_ + kSliceTriangles - 1) / kSliceTriangles);
}

void StlFileSource::VisitSlice(size_t slice, const Visitor& visit) const {
  if (!binary_) {
    if (slice != 0) return;
    std::vector<Triangle> run;
    run.reserve(kAsciiRun);
    uint64_t seen = 0;
    ReadStlTriangles(path_, scale_, [&](const Triangle& t, int64_t) {
      run.push_back(t);
      ++seen;
      if (run.size() == kAsciiRun) {
        visit(run.data(), run.size());
        run.clear();
      }
    });
    if (!run.empty()) visit(run.data(), run.size());
    // The count is complete only after the whole read, so the visitor may already have received
    // triangles when this throws.
    if (seen != count_) Changed(path_);
    return;
  }
  const uint64_t first = uint64_t{slice} * kSliceTriangles;
  if (first >= count_) return;
  const uint64_t end = std::min<uint64_t>(count_, first + kSliceTriangles);
  File file = OpenOrFail(path_);
  if (SizeOf(path_) != size_) Changed(path_);
  // Slice 2 starts at triangle 131072, which is byte 84 + 131072 * 50 = 6553684.
  if (!Seek(file.get(), kHeader + first * kRecord)) IoFailure(path_, errno);
  std::vector<unsigned char> bytes(kRun * kRecord);
  std::vector<Triangle> triangles(kRun);
  for (uint64_t at = first; at < end;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kRun, end - at));
    if (std::fread(bytes.data(), 1, n * kRecord, file.get()) != n * kRecord) {
      if (std::ferror(file.get())) IoFailure(path_, errno);
      Changed(path_);
    }
    for (size_t i = 0; i < n; ++i) {
      // 12 bytes of normal, then A, B, C.
      const unsigned char* record = bytes.data() + i * kRecord;
      triangles[i] = {Vertex(record + 12, scale_), Vertex(record + 24, scale_),
                      Vertex(record + 36, scale_)};
    }
    // The next run overwrites this buffer, so a visitor must copy what it wants to keep.
    visit(triangles.data(), n);
    at += n;
  }
}

}  // namespace tarvenholm
