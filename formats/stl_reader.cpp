#include "formats/stl_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/error.h"
#include "formats/printable_text.h"
#include "mesh/slice_threads.h"
#include "mesh/triangle_terms.h"

namespace tarvenholm {

namespace {

constexpr size_t kBinaryHeader = 84;
constexpr size_t kBinaryTriangle = 50;
// Triangles read per slice of a binary file (about 200 KB).
constexpr size_t kSliceTriangles = 4096;
// Records per slice of a binary file measured on several threads (about
// 400 KB). Fixed, so that the sums do not depend on the thread count.
constexpr uint64_t kParallelSlice = 8192;
constexpr size_t kLongestWord = 256;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw Error(ErrorKind::kBadInput, path + ": " + what);
}

[[noreturn]] void IoFailure(const std::string& path, const std::string& what,
                            int error) {
  throw Error(ErrorKind::kIo,
              path + ": " + what + ": " + std::strerror(error) + ".");
}

File Open(const std::string& path, uint64_t& size) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    Bad(path, "the mesh file does not exist.");
  }
  if (!std::filesystem::is_regular_file(status)) {
    Bad(path, "the mesh is not a regular file.");
  }
  size = std::filesystem::file_size(path, error);
  if (error) IoFailure(path, "cannot read the mesh", error.value());
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) IoFailure(path, "cannot open the mesh", errno);
  return file;
}

void ReadExactly(std::FILE* file, unsigned char* into, size_t bytes,
                 const std::string& path) {
  if (std::fread(into, 1, bytes, file) != bytes) {
    if (std::ferror(file)) IoFailure(path, "cannot read the mesh", errno);
    Bad(path, "the mesh file ended early; it changed while being read.");
  }
}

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

Vector3 BinaryVertex(const unsigned char* bytes, double scale) {
  return {Float32(bytes) * scale, Float32(bytes + 4) * scale,
          Float32(bytes + 8) * scale};
}

void ReadBinary(std::FILE* file, uint64_t count, double scale,
                const std::string& path,
                const std::function<void(const Triangle&, int64_t)>& visit) {
  std::vector<unsigned char> slice(kSliceTriangles * kBinaryTriangle);
  uint64_t number = 0;
  while (number < count) {
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>(kSliceTriangles, count - number));
    ReadExactly(file, slice.data(), n * kBinaryTriangle, path);
    for (size_t i = 0; i < n; ++i) {
      // 12 bytes of normal, which the measure does not need, then A, B, C.
      const unsigned char* record = slice.data() + i * kBinaryTriangle;
      Triangle triangle{BinaryVertex(record + 12, scale),
                        BinaryVertex(record + 24, scale),
                        BinaryVertex(record + 36, scale)};
      visit(triangle, static_cast<int64_t>(++number));
    }
  }
}

// One reader's own handle on a file, read at given offsets: pread where
// there is one, a stream of its own with a seek elsewhere. Each thread of
// the sliced measure opens its own.
class SliceFile {
 public:
  explicit SliceFile(const std::string& path) : path_(path) {
#ifdef _WIN32
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) IoFailure(path, "cannot open the mesh", errno);
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) IoFailure(path, "cannot open the mesh", errno);
#endif
  }
  ~SliceFile() {
#ifndef _WIN32
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  SliceFile(const SliceFile&) = delete;
  SliceFile& operator=(const SliceFile&) = delete;

  void Read(uint64_t offset, unsigned char* into, size_t bytes) {
#ifdef _WIN32
    if (_fseeki64(file_.get(), static_cast<__int64>(offset), SEEK_SET) != 0) {
      IoFailure(path_, "cannot read the mesh", errno);
    }
    ReadExactly(file_.get(), into, bytes, path_);
#else
    while (bytes > 0) {
      const ssize_t got = ::pread(fd_, into, bytes, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        IoFailure(path_, "cannot read the mesh", errno);
      }
      if (got == 0) {
        Bad(path_, "the mesh file ended early; it changed while being read.");
      }
      into += got;
      offset += static_cast<uint64_t>(got);
      bytes -= static_cast<size_t>(got);
    }
#endif
  }

 private:
  const std::string& path_;
#ifdef _WIN32
  File file_;
#else
  int fd_ = -1;
#endif
};

// Raised inside the ASCII parser; the caller words it with the binary
// alternative, since a damaged binary file may begin with "solid" too.
struct AsciiSyntaxError {
  std::string what;
};

// Where a word stands, for messages: a fixed text, or "in triangle N" (or
// "after triangle N"), whose text is made only when a message needs it.
struct Context {
  const char* text;
  int64_t triangle = -1;
  std::string Text() const {
    if (triangle < 0) return text;
    return std::string(text) + std::to_string(triangle);
  }
};

// Reads the file through one large buffer and hands out words as views of
// it, so that no word is copied unless it straddles two reads.
class AsciiReader {
 public:
  AsciiReader(std::FILE* file, const std::string& path)
      : file_(file), path_(path), buffer_(kAsciiBuffer) {}

  // The next whitespace-separated word, as it stands in the file; empty at
  // the end. Valid until the next call.
  std::string_view Word() {
    if (pending_newline_) {
      pending_newline_ = false;
      ++line_;
    }
    // Whitespace, counting line breaks.
    for (;;) {
      if (at_ == size_ && !Refill()) return {};
      const unsigned char c = buffer_[at_];
      if (!IsSpace(c)) break;
      if (c == '\n') ++line_;
      ++at_;
    }
    const size_t start = at_;
    const size_t limit = std::min(size_, start + kLongestWord);
    size_t end = start;
    while (end < limit && !IsSpace(buffer_[end])) ++end;
    if (end < size_) {
      // The whole word lies in the buffer.
      if (end - start == kLongestWord && !IsSpace(buffer_[end])) TooLong();
      Finish(end);
      return View(start, end);
    }
    // The word runs on past this read (or is too long): gather it.
    long_word_.assign(reinterpret_cast<const char*>(buffer_.data() + start),
                      end - start);
    at_ = end;
    for (;;) {
      if (at_ == size_ && !Refill()) return long_word_;
      const unsigned char c = buffer_[at_];
      if (IsSpace(c)) {
        Finish(at_);
        return long_word_;
      }
      if (long_word_.size() == kLongestWord) TooLong();
      long_word_.push_back(static_cast<char>(c));
      ++at_;
    }
  }

  void SkipLine() {
    if (pending_newline_) {
      pending_newline_ = false;
      ++line_;
      return;
    }
    for (;;) {
      if (at_ == size_ && !Refill()) return;
      const void* found = std::memchr(buffer_.data() + at_, '\n', size_ - at_);
      if (found) {
        at_ = static_cast<size_t>(static_cast<const unsigned char*>(found) -
                                  buffer_.data()) +
              1;
        ++line_;
        return;
      }
      at_ = size_;
    }
  }

  void Expect(const char* keyword, const Context& context) {
    const std::string_view word = Word();
    if (!IsKeyword(word, keyword)) {
      Unexpected(std::string("'") + keyword + "'", Lower(word), context);
    }
  }

  double NumberWord(const Context& context) {
    const std::string_view word = Word();
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    double value = 0;
    auto result = std::from_chars(first, last, value);
    if (word.empty() || result.ec == std::errc::invalid_argument ||
        result.ptr != last) {
      Unexpected("a number", std::string(word), context);
    }
    if (result.ec == std::errc::result_out_of_range) {
      Fail("the number '" + Printable(std::string(word)) + "' is out of range");
    }
    return value;
  }

  [[noreturn]] void Unexpected(const std::string& expected,
                               const std::string& found,
                               const Context& context) {
    if (found.empty()) {
      Fail("the file ends " + context.Text() + "; expected " + expected);
    }
    Fail("expected " + expected + " " + context.Text() + ", found '" +
         Printable(found) + "'");
  }

  [[noreturn]] void Fail(const std::string& what) {
    throw AsciiSyntaxError{"line " + std::to_string(line_) + ": " + what};
  }

  static std::string Lower(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) c = LowerChar(c);
    return lower;
  }

  // Whether `word` is the lower-case `keyword` in any case.
  static bool IsKeyword(std::string_view word, const char* keyword) {
    size_t i = 0;
    for (; keyword[i] != '\0'; ++i) {
      if (i == word.size() || LowerChar(word[i]) != keyword[i]) return false;
    }
    return i == word.size();
  }

  // The C locale's white space.
  static bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  static char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }

 private:
  static constexpr size_t kAsciiBuffer = 1 << 20;

  std::string_view View(size_t start, size_t end) const {
    return {reinterpret_cast<const char*>(buffer_.data() + start), end - start};
  }

  // Stops after the word; a line break right after it counts from the next
  // word on, so that messages about this word name its own line.
  void Finish(size_t end) {
    at_ = end + 1;
    if (buffer_[end] == '\n') pending_newline_ = true;
  }

  [[noreturn]] void TooLong() {
    Fail("a word longer than " + std::to_string(kLongestWord) + " characters");
  }

  bool Refill() {
    size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    at_ = 0;
    if (size_ == 0) {
      if (std::ferror(file_)) IoFailure(path_, "cannot read the mesh", errno);
      return false;
    }
    return true;
  }

  std::FILE* file_;
  const std::string& path_;
  std::vector<unsigned char> buffer_;
  std::string long_word_;
  size_t at_ = 0;
  size_t size_ = 0;
  int64_t line_ = 1;
  bool pending_newline_ = false;
};

void ReadAscii(std::FILE* file, double scale, const std::string& path,
               const std::function<void(const Triangle&, int64_t)>& visit) {
  AsciiReader reader(file, path);
  reader.Expect("solid", Context{"at the start"});
  reader.SkipLine();
  int64_t number = 0;
  for (;;) {
    const Context context{"in triangle ", number + 1};
    const std::string_view word = reader.Word();
    if (AsciiReader::IsKeyword(word, "endsolid")) {
      reader.SkipLine();
      const std::string next = AsciiReader::Lower(reader.Word());
      if (next.empty()) return;
      if (next != "solid") {
        reader.Unexpected("'solid' or the end of the file", next,
                          Context{"after 'endsolid'"});
      }
      reader.SkipLine();
      continue;
    }
    if (!AsciiReader::IsKeyword(word, "facet")) {
      reader.Unexpected("'facet' or 'endsolid'", AsciiReader::Lower(word),
                        Context{"after triangle ", number});
    }
    reader.Expect("normal", context);
    for (int i = 0; i < 3; ++i) reader.NumberWord(context);
    reader.Expect("outer", context);
    reader.Expect("loop", context);
    Vector3 v[3];
    for (Vector3& vertex : v) {
      reader.Expect("vertex", context);
      vertex.X = reader.NumberWord(context) * scale;
      vertex.Y = reader.NumberWord(context) * scale;
      vertex.Z = reader.NumberWord(context) * scale;
    }
    reader.Expect("endloop", context);
    reader.Expect("endfacet", context);
    visit(Triangle{v[0], v[1], v[2]}, ++number);
  }
}

// --- ASCII in slices ---

// Bytes of the shortest ASCII triangle, "facet normal 0 0 0 outer loop
// vertex 0 0 0 vertex 0 0 0 vertex 0 0 0 endloop endfacet" and the white
// space after it: a file has at most its size over this many triangles.
constexpr uint64_t kShortestAsciiTriangle = 86;
// Nominal bytes per slice of an ASCII file measured on several threads. A
// slice begins at the first line at or after its nominal start whose first
// word is "facet" (the file's first slice at the file's start) and ends
// where the next one begins. Fixed, and found from the bytes alone, so that
// the sums do not depend on the thread count.
constexpr uint64_t kAsciiSlice = 256 * 1024;
// Bytes read past what a slice needs at least, so that the search for the
// next slice's start seldom needs a second read.
constexpr uint64_t kAsciiSliceSlack = 16 * 1024;
// The most a slice may hold (a file with few line breaks); past it the
// file is read in order instead, so memory stays bounded.
constexpr uint64_t kAsciiSliceMost = 16 << 20;

// Raised when a slice outgrows kAsciiSliceMost.
struct SliceTooLong {};

// One thread's window on an ASCII file: the bytes from `base` on, read as
// far as they are needed. The buffer is kept from slice to slice.
class AsciiWindow {
 public:
  AsciiWindow(SliceFile& file, uint64_t size) : file_(file), size_(size) {}

  void Start(uint64_t base) {
    base_ = base;
    used_ = 0;
  }

  // Makes the window hold the bytes up to `end` (or the end of the file).
  void Reach(uint64_t end) {
    if (end <= base_ + used_) return;
    const uint64_t want =
        std::min(size_, std::max(end, base_ + used_ + kAsciiSliceSlack));
    if (want - base_ > kAsciiSliceMost + kAsciiSliceSlack) throw SliceTooLong{};
    const size_t need = static_cast<size_t>(want - base_);
    if (bytes_.size() < need) bytes_.resize(std::max(need, 2 * bytes_.size()));
    file_.Read(base_ + used_,
               reinterpret_cast<unsigned char*>(bytes_.data()) + used_,
               need - used_);
    used_ = need;
  }

  // Whether the byte at `offset` is in the file, reading it if need be.
  bool Has(uint64_t offset) {
    if (offset >= size_) return false;
    Reach(offset + 1);
    return true;
  }

  char At(uint64_t offset) const {
    return bytes_[static_cast<size_t>(offset - base_)];
  }
  const char* Pointer(uint64_t offset) const {
    return bytes_.data() + (offset - base_);
  }

  // The first slice start in [from, limit), or `limit` when there is none:
  // a line start (just after a line feed) followed by optional blanks and
  // the word "facet" in any case. `from` is at least 1 and at least the
  // window's base plus one.
  uint64_t SliceStart(uint64_t from, uint64_t limit) {
    uint64_t at = from - 1;  // where to look for the line feed
    while (at + 1 < limit) {
      Reach(at + 1);
      const uint64_t stop = std::min(limit - 1, base_ + used_);
      const void* found =
          std::memchr(Pointer(at), '\n', static_cast<size_t>(stop - at));
      if (!found) {
        at = stop;
        continue;
      }
      const uint64_t line =
          base_ +
          static_cast<uint64_t>(static_cast<const char*>(found) -
                                bytes_.data()) +
          1;
      if (BeginsWithFacet(line)) return line;
      at = line;
    }
    return limit;
  }

  uint64_t size() const { return size_; }

 private:
  bool BeginsWithFacet(uint64_t line) {
    uint64_t at = line;
    while (Has(at) && At(at) != '\n' &&
           AsciiReader::IsSpace(static_cast<unsigned char>(At(at)))) {
      ++at;
    }
    static const char kFacet[] = "facet";
    for (int i = 0; i < 5; ++i, ++at) {
      if (!Has(at) || AsciiReader::LowerChar(At(at)) != kFacet[i]) return false;
    }
    return Has(at) && AsciiReader::IsSpace(static_cast<unsigned char>(At(at)));
  }

  SliceFile& file_;
  uint64_t size_;
  uint64_t base_ = 0;
  size_t used_ = 0;
  std::vector<char> bytes_;
};

// Words of a slice held whole in memory, split as AsciiReader splits them
// (the same white space, the same longest word, a line feed right after a
// word ending that word's line for SkipLine), without line numbers: a
// failure only sends the caller back to the reader in order.
class AsciiSliceWords {
 public:
  AsciiSliceWords(const char* begin, const char* end) : at_(begin), end_(end) {}

  // The next word; empty at the end of the slice. Sets `failed` for a word
  // longer than AsciiReader allows.
  std::string_view Word() {
    pending_newline_ = false;
    while (at_ != end_ &&
           AsciiReader::IsSpace(static_cast<unsigned char>(*at_)))
      ++at_;
    const char* start = at_;
    while (at_ != end_ &&
           !AsciiReader::IsSpace(static_cast<unsigned char>(*at_)))
      ++at_;
    const std::string_view word(start, static_cast<size_t>(at_ - start));
    if (word.size() > kLongestWord) failed = true;
    if (at_ != end_) {
      if (*at_ == '\n') pending_newline_ = true;
      ++at_;
    }
    return word;
  }

  void SkipLine() {
    if (pending_newline_) {
      pending_newline_ = false;
      return;
    }
    const void* found = std::memchr(at_, '\n', static_cast<size_t>(end_ - at_));
    at_ = found ? static_cast<const char*>(found) + 1 : end_;
  }

  bool Keyword(const char* keyword) {
    return AsciiReader::IsKeyword(Word(), keyword);
  }

  // A number as AsciiReader::NumberWord reads it; sets `failed` where that
  // raises an error.
  double Number() {
    const std::string_view word = Word();
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (word.empty() || result.ec != std::errc() || result.ptr != last) {
      failed = true;
    }
    return value;
  }

  bool failed = false;

 private:
  const char* at_;
  const char* end_;
  bool pending_newline_ = false;
};

}  // namespace

double LengthUnitScale(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::kMetre:
      return 1;
    case LengthUnit::kMillimetre:
      return 0.001;
    case LengthUnit::kInch:
      return 0.0254;
  }
  return 1;
}

// --- reading ---

void ReadStlTriangles(
    const std::string& path, double scale,
    const std::function<void(const Triangle&, int64_t)>& visit) {
  uint64_t size = 0;
  File file = Open(path, size);
  unsigned char header[kBinaryHeader] = {};
  const size_t head = std::fread(header, 1, kBinaryHeader, file.get());
  if (head < kBinaryHeader && std::ferror(file.get())) {
    IoFailure(path, "cannot read the mesh", errno);
  }
  std::string binary_reason;
  if (head == kBinaryHeader) {
    const uint64_t count = LittleEndian32(header + 80);
    const uint64_t expected = kBinaryHeader + kBinaryTriangle * count;
    if (expected == size) {
      ReadBinary(file.get(), count, scale, path, visit);
      return;
    }
    binary_reason = "its header declares " + std::to_string(count) +
                    " triangles, which take " + std::to_string(expected) +
                    " bytes, but the file has " + std::to_string(size);
  } else {
    binary_reason = "it is shorter than the 84 bytes of a binary header";
  }
  if (head < 5 || AsciiReader::Lower(std::string(
                      reinterpret_cast<const char*>(header), 5)) != "solid") {
    Bad(path, "the file is neither binary STL (" + binary_reason +
                  ") nor ASCII STL (it does not begin with \"solid\").");
  }
  std::rewind(file.get());
  try {
    ReadAscii(file.get(), scale, path, visit);
  } catch (const AsciiSyntaxError& error) {
    Bad(path, "the file is neither binary STL (" + binary_reason +
                  ") nor ASCII STL (" + error.what + ").");
  }
}

namespace {

using Sums = MeshMeasure::Sums;
using VertexHash = MeshMeasure::VertexHash;
using mesh_terms::AddEdgeTerms;
using mesh_terms::AddTriangleTerms;
using mesh_terms::RegisterSum;

// Adds the `count` binary records at `records` to `sums`; false, with the
// sums incomplete, at a record with a coordinate that is not finite.
bool MeasureRecords(const unsigned char* records, size_t count, double scale,
                    const Vector3& origin, Sums& sums) {
  RegisterSum volume6{sums.volume6.sum, sums.volume6.compensation};
  RegisterSum cx{sums.cx.sum, sums.cx.compensation};
  RegisterSum cy{sums.cy.sum, sums.cy.compensation};
  RegisterSum cz{sums.cz.sum, sums.cz.compensation};
  RegisterSum area2{sums.area2.sum, sums.area2.compensation};
  uint64_t signature_a = sums.signature_a;
  uint64_t signature_b = sums.signature_b;
  bool finite = true;
  for (size_t i = 0; i < count; ++i) {
    // 12 bytes of normal, which the measure does not need, then A, B, C.
    const unsigned char* record = records + i * kBinaryTriangle + 12;
    uint32_t bits[9];
    uint32_t not_finite = 0;
    for (int k = 0; k < 9; ++k) {
      bits[k] = LittleEndian32(record + 4 * k);
      // All exponent bits set: an infinity or a NaN.
      not_finite |=
          static_cast<uint32_t>((bits[k] & 0x7f800000u) == 0x7f800000u);
    }
    if (not_finite != 0) {
      finite = false;
      break;
    }
    Vector3 v[3];
    VertexHash h[3];
    for (int k = 0; k < 3; ++k) {
      float f[3];
      uint64_t key[3];
      for (int j = 0; j < 3; ++j) {
        const uint32_t b = bits[3 * k + j];
        std::memcpy(&f[j], &b, sizeof b);
        // -0 and +0 are the same coordinate.
        key[j] = b == 0x80000000u ? 0 : b;
      }
      v[k] = {f[0] * scale - origin.X, f[1] * scale - origin.Y,
              f[2] * scale - origin.Z};
      h[k] = MeshMeasure::VertexHashOf(key[0] << 32 | key[1], key[2]);
    }
    AddTriangleTerms(v[0], v[1], v[2], volume6, cx, cy, cz, area2);
    AddEdgeTerms(h[0], h[1], h[2], signature_a, signature_b);
  }
  sums.volume6 = {volume6.sum, volume6.compensation};
  sums.cx = {cx.sum, cx.compensation};
  sums.cy = {cy.sum, cy.compensation};
  sums.cz = {cz.sum, cz.compensation};
  sums.area2 = {area2.sum, area2.compensation};
  sums.signature_a = signature_a;
  sums.signature_b = signature_b;
  return finite;
}

// Measures the `count` records of a binary file in fixed slices on several
// threads; only the signature checks the edges.
MeshProperties MeasureBinarySlices(const std::string& path, uint64_t count,
                                   double scale, const MeshOptions& options) {
  const uint64_t slices = (count + kParallelSlice - 1) / kParallelSlice;
  const unsigned threads = SliceThreadCount(options.threads, slices);

  // Per slice: its sums, the number of its first triangle with a coordinate
  // that is not finite (0: none), and the error that stopped it.
  struct SliceResult {
    Sums sums;
    uint64_t bad_triangle = 0;
    std::exception_ptr error;
  };
  std::vector<SliceResult> results(static_cast<size_t>(slices));

  // Every sum is taken from the first triangle's first vertex.
  Vector3 origin;
  {
    SliceFile file(path);
    unsigned char first[kBinaryTriangle];
    file.Read(kBinaryHeader, first, kBinaryTriangle);
    origin = BinaryVertex(first + 12, scale);
  }

  // One thread's file and buffer.
  struct Worker {
    const std::string& path;
    uint64_t count;
    double scale;
    const Vector3& origin;
    std::vector<SliceResult>& results;
    SliceFile file{path};
    std::vector<unsigned char> buffer =
        std::vector<unsigned char>(kParallelSlice * kBinaryTriangle);

    bool operator()(uint64_t slice) {
      SliceResult& result = results[static_cast<size_t>(slice)];
      try {
        const uint64_t first = slice * kParallelSlice;
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>(kParallelSlice, count - first));
        file.Read(kBinaryHeader + first * kBinaryTriangle, buffer.data(),
                  n * kBinaryTriangle);
        if (!MeasureRecords(buffer.data(), n, scale, origin, result.sums)) {
          // Find the record again, for its number.
          for (size_t i = 0;; ++i) {
            const unsigned char* record = buffer.data() + i * kBinaryTriangle;
            const Triangle triangle{BinaryVertex(record + 12, scale),
                                    BinaryVertex(record + 24, scale),
                                    BinaryVertex(record + 36, scale)};
            if (!MeshMeasure::Finite(triangle)) {
              result.bad_triangle = first + i + 1;
              break;
            }
          }
          return false;
        }
      } catch (...) {
        result.error = std::current_exception();
        return false;
      }
      return true;
    }
  };
  const SliceRun run = RunSlices(slices, threads, options.progress, [&] {
    return Worker{path, count, scale, origin, results};
  });
  // The helpers may have taken every slice before the calling thread, which
  // alone reports progress, got one.
  if (options.progress) {
    options.progress(static_cast<double>(run.done) /
                     static_cast<double>(slices));
  }

  Sums total;
  for (uint64_t slice = 0; slice < slices; ++slice) {
    SliceResult& result = results[static_cast<size_t>(slice)];
    if (result.error) std::rethrow_exception(result.error);
    if (result.bad_triangle != 0) {
      Bad(path, "triangle " + std::to_string(result.bad_triangle) +
                    " has a coordinate that is not a finite number.");
    }
    if (slice >= run.done) {
      // Not measured: no thread could read the file.
      for (const std::exception_ptr& error : run.thread_errors) {
        if (error) std::rethrow_exception(error);
      }
      if (run.start_error) std::rethrow_exception(run.start_error);
      IoFailure(path, "cannot read the mesh", EIO);
    }
    total.Add(result.sums);
  }
  return MeshMeasure::FinishSums(path, origin, total,
                                 static_cast<int64_t>(count));
}

// Adds the triangles of the ASCII text from `begin` to `end` to `sums` and
// counts them in `triangles`. `first`: the text opens the file (with
// "solid"); `last`: it closes it. False when the text departs from the
// grammar, holds a coordinate that is not finite, or ends anywhere but
// between two triangles (or, for the last, after "endsolid").
bool MeasureAsciiSlice(const char* begin, const char* end, bool first,
                       bool last, double scale, const Vector3& origin,
                       Sums& sums, uint64_t& triangles) {
  AsciiSliceWords words(begin, end);
  if (first) {
    if (!words.Keyword("solid")) return false;
    words.SkipLine();
  }
  for (;;) {
    const std::string_view word = words.Word();
    if (word.empty()) {
      // The end of the slice between two triangles: the next slice goes
      // on from here, but the file may not end here.
      return !last && !words.failed;
    }
    if (AsciiReader::IsKeyword(word, "endsolid")) {
      words.SkipLine();
      const std::string_view next = words.Word();
      // Only the file may end after "endsolid"; a slice that does is
      // followed by a "facet" where "solid" belongs.
      if (next.empty()) return last && !words.failed;
      if (!AsciiReader::IsKeyword(next, "solid")) return false;
      words.SkipLine();
      continue;
    }
    if (!AsciiReader::IsKeyword(word, "facet")) return false;
    if (!words.Keyword("normal")) return false;
    for (int i = 0; i < 3; ++i) words.Number();
    if (!words.Keyword("outer") || !words.Keyword("loop")) return false;
    Triangle triangle;
    for (Vector3* vertex : {&triangle.A, &triangle.B, &triangle.C}) {
      if (!words.Keyword("vertex")) return false;
      vertex->X = words.Number() * scale;
      vertex->Y = words.Number() * scale;
      vertex->Z = words.Number() * scale;
    }
    if (!words.Keyword("endloop") || !words.Keyword("endfacet") ||
        words.failed || !MeshMeasure::Finite(triangle)) {
      return false;
    }
    sums.Add(triangle, origin);
    ++triangles;
  }
}

// Measures a large ASCII file of `size` bytes in fixed slices on several
// threads, with the signature only, into `result`. False, with nothing
// measured, when the file must be read in order instead: a slice does not
// parse (the reader in order then words the error), a slice runs on too
// far, or the mesh turns out small enough for the exact check.
bool MeasureAsciiSlices(const std::string& path, uint64_t size, double scale,
                        const MeshOptions& options, MeshProperties& result) {
  // Every sum is taken from the first triangle's first vertex. A file that
  // does not open with a triangle is left to the reader in order.
  Vector3 origin;
  {
    uint64_t ignored = 0;
    File file = Open(path, ignored);
    AsciiReader reader(file.get(), path);
    try {
      const Context context{"in triangle 1"};
      reader.Expect("solid", context);
      reader.SkipLine();
      reader.Expect("facet", context);
      reader.Expect("normal", context);
      for (int i = 0; i < 3; ++i) reader.NumberWord(context);
      reader.Expect("outer", context);
      reader.Expect("loop", context);
      reader.Expect("vertex", context);
      origin.X = reader.NumberWord(context) * scale;
      origin.Y = reader.NumberWord(context) * scale;
      origin.Z = reader.NumberWord(context) * scale;
    } catch (const AsciiSyntaxError&) {
      return false;
    }
  }
  const uint64_t slices = (size + kAsciiSlice - 1) / kAsciiSlice;
  const unsigned threads = SliceThreadCount(options.threads, slices);

  struct SliceResult {
    Sums sums;
    uint64_t triangles = 0;
    bool measured = false;  // parsed whole (an empty slice too)
  };
  std::vector<SliceResult> results(static_cast<size_t>(slices));

  // One thread's file and window on it.
  struct Worker {
    const std::string& path;
    uint64_t size;
    double scale;
    const Vector3& origin;
    std::vector<SliceResult>& results;
    SliceFile file{path};
    AsciiWindow window{file, size};

    bool operator()(uint64_t slice) {
      SliceResult& slice_result = results[static_cast<size_t>(slice)];
      try {
        const uint64_t nominal = slice * kAsciiSlice;
        const uint64_t nominal_end = std::min(size, nominal + kAsciiSlice);
        window.Start(slice == 0 ? 0 : nominal - 1);
        const uint64_t begin =
            slice == 0 ? 0 : window.SliceStart(nominal, nominal_end);
        if (begin == nominal_end) {
          // No slice starts here: the one before runs on through.
          slice_result.measured = true;
        } else {
          const uint64_t end =
              nominal_end == size ? size : window.SliceStart(nominal_end, size);
          window.Reach(end);
          slice_result.measured =
              MeasureAsciiSlice(window.Pointer(begin), window.Pointer(end),
                                slice == 0, end == size, scale, origin,
                                slice_result.sums, slice_result.triangles);
        }
      } catch (...) {
        // Unreadable, or too long: the reader in order takes over.
        slice_result.measured = false;
      }
      return slice_result.measured;
    }
  };
  // A thread that cannot open the file leaves its slices to the others;
  // slices no thread measured send the file to the reader in order.
  RunSlices(slices, threads, options.progress, [&] {
    return Worker{path, size, scale, origin, results};
  });

  Sums total;
  uint64_t count = 0;
  for (const SliceResult& slice_result : results) {
    if (!slice_result.measured) return false;
    total.Add(slice_result.sums);
    count += slice_result.triangles;
  }
  // A mesh this small keeps the exact check, whose messages name the
  // triangle.
  if (static_cast<int64_t>(count) <= options.exact_check_limit) return false;
  // The helpers may have taken every slice before the calling thread, which
  // alone reports progress, got one.
  if (options.progress) options.progress(1.0);
  result =
      MeshMeasure::FinishSums(path, origin, total, static_cast<int64_t>(count));
  return true;
}

}  // namespace

MeshProperties MeasureStl(const std::string& path, LengthUnit unit,
                          const MeshOptions& options) {
  const double scale = LengthUnitScale(unit);
  // The progress only ever rises, also when a sliced ASCII measure gives
  // way to the reader in order, which starts again from the beginning.
  MeshOptions paced = options;
  double reached = 0;
  if (options.progress) {
    paced.progress = [&](double fraction) {
      if (fraction <= reached) return;
      reached = fraction;
      options.progress(fraction);
    };
  }
  // Triangles expected, only to pace the progress: the count of a binary
  // file, or about one per 250 bytes of an ASCII one.
  double expected = 0;
  {
    uint64_t size = 0;
    File file = Open(path, size);
    expected = static_cast<double>(size) / 250;
    unsigned char header[kBinaryHeader];
    const size_t head = std::fread(header, 1, kBinaryHeader, file.get());
    bool binary = false;
    if (head == kBinaryHeader) {
      const uint64_t count = LittleEndian32(header + 80);
      if (kBinaryHeader + kBinaryTriangle * count == size) {
        binary = true;
        expected = static_cast<double>(count);
        if (count > 0 &&
            static_cast<int64_t>(count) > options.exact_check_limit) {
          file.reset();
          return MeasureBinarySlices(path, count, scale, paced);
        }
      }
    }
    // An ASCII file that may hold more triangles than the exact check
    // takes is measured in slices with the signature alone; when it turns
    // out to hold fewer, or does not parse, it is read in order below.
    if (!binary && head >= 5 &&
        AsciiReader::Lower(std::string_view(
            reinterpret_cast<const char*>(header), 5)) == "solid" &&
        static_cast<int64_t>(size / kShortestAsciiTriangle) >
            options.exact_check_limit) {
      file.reset();
      MeshProperties result;
      if (MeasureAsciiSlices(path, size, scale, paced, result)) {
        return result;
      }
    }
  }
  MeshMeasure measure(path, options);
  ReadStlTriangles(path, scale, [&](const Triangle& t, int64_t number) {
    measure.Add(t);
    if (paced.progress && expected > 0 && number % 4096 == 0) {
      paced.progress(std::min(0.99, static_cast<double>(number) / expected));
    }
  });
  return measure.Finish();
}

StlMesh ReadStl(const std::string& path, LengthUnit unit,
                const MeshOptions& options) {
  StlMesh mesh;
  MeshMeasure measure(path, options);
  ReadStlTriangles(path, LengthUnitScale(unit),
                   [&](const Triangle& t, int64_t) {
                     measure.Add(t);
                     mesh.triangles.push_back(t);
                   });
  mesh.properties = measure.Finish();
  return mesh;
}

}  // namespace tarvenholm