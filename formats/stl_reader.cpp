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
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/error.h"
#include "formats/printable_text.h"
#include "mesh/shell_split.h"
#include "mesh/slice_threads.h"
#include "mesh/surface_check.h"
#include "mesh/surface_signature.h"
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
    if (!pushed_.empty()) {
      long_word_ = std::move(pushed_.back());
      pushed_.pop_back();
      return long_word_;
    }
    if (pending_newline_) {
      pending_newline_ = false;
      ++line_;
    }
    // Whitespace, counting line breaks.
    for (;;) {
      if (at_ == size_ && !Refill()) return {};
      const unsigned char c = buffer_[at_];
      if (!IsSpace(c)) break;
      CountBreak(c);
      ++at_;
    }
    after_cr_ = false;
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
    pushed_.clear();
    if (pending_newline_) {
      pending_newline_ = false;
      ++line_;
      return;
    }
    for (;;) {
      if (at_ == size_ && !Refill()) return;
      const unsigned char* begin = buffer_.data() + at_;
      const unsigned char* end = buffer_.data() + size_;
      const unsigned char* found = begin;
      while (found != end && !IsBreak(*found)) ++found;
      if (found != end) {
        at_ = static_cast<size_t>(found - buffer_.data()) + 1;
        after_cr_ = false;
        CountBreak(*found);
        return;
      }
      at_ = size_;
    }
  }

  // Skips the rest of the line after "solid" or "endsolid": the solid's
  // name. A file whose triangles follow on the same line (a file of one
  // line) goes on at the word `stop` (with "normal" after it when `stop` is
  // "facet"), or at the word `other`.
  void SkipName(const char* stop, const char* other) {
    if (pending_newline_) return SkipLine();
    for (;;) {
      // Blanks up to the next word or the end of the line.
      for (;;) {
        if (at_ == size_ && !Refill()) return;
        const unsigned char c = buffer_[at_];
        if (IsBreak(c)) return SkipLine();
        if (!IsSpace(c)) break;
        ++at_;
      }
      std::string word(Word());
      if (IsKeyword(word, stop) || (other && IsKeyword(word, other))) {
        if (!IsKeyword(word, "facet")) {
          pushed_.push_back(std::move(word));
          return;
        }
        // A name that ends in "facet".
        if (pending_newline_) return;
        std::string next(Word());
        if (IsKeyword(next, "normal")) {
          pushed_.push_back(std::move(next));
          pushed_.push_back(std::move(word));
          return;
        }
        if (pending_newline_) return;
        continue;
      }
      if (pending_newline_) return;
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
  // Line ends: a line feed, a carriage return, or both.
  static bool IsBreak(unsigned char c) { return c == '\n' || c == '\r'; }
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
    if (IsBreak(buffer_[end])) {
      pending_newline_ = true;
      after_cr_ = buffer_[end] == '\r';
    }
  }

  // Counts a line break: a line feed right after a carriage return ends
  // the same line.
  void CountBreak(unsigned char c) {
    if (c == '\r' || (c == '\n' && !after_cr_)) ++line_;
    after_cr_ = c == '\r';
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
  bool after_cr_ = false;
  // Words read ahead and given back, the next one last.
  std::vector<std::string> pushed_;
};

void ReadAscii(std::FILE* file, double scale, const std::string& path,
               const std::function<void(const Triangle&, int64_t)>& visit) {
  AsciiReader reader(file, path);
  reader.Expect("solid", Context{"at the start"});
  reader.SkipName("facet", "endsolid");
  int64_t number = 0;
  for (;;) {
    const Context context{"in triangle ", number + 1};
    const std::string_view word = reader.Word();
    if (AsciiReader::IsKeyword(word, "endsolid")) {
      reader.SkipName("solid", nullptr);
      const std::string next = AsciiReader::Lower(reader.Word());
      if (next.empty()) return;
      if (next != "solid") {
        reader.Unexpected("'solid' or the end of the file", next,
                          Context{"after 'endsolid'"});
      }
      reader.SkipName("facet", "endsolid");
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
  // a line start (just after a line feed or a carriage return) followed by
  // optional blanks and
  // the word "facet" in any case. `from` is at least 1 and at least the
  // window's base plus one.
  uint64_t SliceStart(uint64_t from, uint64_t limit) {
    uint64_t at = from - 1;  // where to look for the line feed
    while (at + 1 < limit) {
      Reach(at + 1);
      const uint64_t stop = std::min(limit - 1, base_ + used_);
      const char* found = Pointer(at);
      const char* stop_at = Pointer(stop);
      while (found != stop_at &&
             !AsciiReader::IsBreak(static_cast<unsigned char>(*found))) {
        ++found;
      }
      if (found == stop_at) {
        at = stop;
        continue;
      }
      const uint64_t line =
          base_ + static_cast<uint64_t>(found - bytes_.data()) + 1;
      if (BeginsWithFacet(line)) return line;
      at = line;
    }
    return limit;
  }

  uint64_t size() const { return size_; }

 private:
  bool BeginsWithFacet(uint64_t line) {
    uint64_t at = line;
    while (Has(at) &&
           !AsciiReader::IsBreak(static_cast<unsigned char>(At(at))) &&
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
      if (AsciiReader::IsBreak(static_cast<unsigned char>(*at_))) {
        pending_newline_ = true;
      }
      ++at_;
    }
    return word;
  }

  void SkipLine() {
    if (pending_newline_) {
      pending_newline_ = false;
      return;
    }
    while (at_ != end_ &&
           !AsciiReader::IsBreak(static_cast<unsigned char>(*at_))) {
      ++at_;
    }
    if (at_ != end_) ++at_;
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
using mesh_terms::AddSecondMomentTerms;
using mesh_terms::AddTriangleTerms;
using mesh_terms::RegisterSum;

// Forward-edge hashes kept per triangle, at most; a closed mesh has 1.5.
constexpr double kHashesPerTriangle = 1.5;
// Bytes the exact check's tables take per entry (an edge or a triangle),
// about.
constexpr double kExactBytesPerEntry = 144;

// The box of the vertices a binary pass reads, slice by slice.
struct VertexBox {
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  double lo[3] = {kNone, kNone, kNone};
  double hi[3] = {-kNone, -kNone, -kNone};
  bool Empty() const { return lo[0] > hi[0]; }
  void Add(const Triangle& t) {
    for (const Vector3* p : {&t.A, &t.B, &t.C}) {
      const double c[3] = {p->X, p->Y, p->Z};
      for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = std::min(lo[axis], c[axis]);
        hi[axis] = std::max(hi[axis], c[axis]);
      }
    }
  }
  void Add(const VertexBox& other) {
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], other.lo[axis]);
      hi[axis] = std::max(hi[axis], other.hi[axis]);
    }
  }
};

// What a pass over a slice of a file found. The first pass over a file
// gathers the sums and the signature; every pass gathers the hashes of the
// forward edges in its share.
struct SliceOutcome {
  Sums sums;
  surface::Signature signature;
  uint64_t triangles = 0;
  // Triangles whose three corners are one point.
  uint64_t point_triangles = 0;
  surface::HashRun hashes;
  // The number of the first triangle with a coordinate that is not finite
  // (0: none), and the error that stopped the slice.
  uint64_t bad_triangle = 0;
  std::exception_ptr error;
  bool measured = false;
  VertexBox box;
};

// The share of the forward-edge hashes a pass keeps.
struct Share {
  int part = 0;
  int parts = 1;
  bool Keeps(uint64_t hash) const {
    return parts == 1 || SurfaceCheck::ShareOf(hash, parts) == part;
  }
};

// What one pass over a whole file found: its slices' outcomes combined in
// order, and the hashes of each slice.
struct PassOutcome {
  Sums sums;
  surface::Signature signature;
  uint64_t triangles = 0;
  uint64_t point_triangles = 0;
  std::vector<surface::HashRun> hashes;
  VertexBox box;
};

// A triangle's corners as words, for the signature and the hashes.
template <int M>
struct Corners {
  uint32_t w[3][M];
};

template <int M>
inline __attribute__((always_inline)) void AddTopology(
    const Corners<M>& c, bool first, int keys, const Share& share,
    SliceOutcome& out, surface::Signature& signature) {
  auto keep = [&](uint64_t hash) {
    if (share.Keeps(hash)) out.hashes.hashes.push_back(hash);
  };
  const bool point =
      first ? surface::AddTriangleAndForwardEdges<M>(c.w[0], c.w[1], c.w[2],
                                                     keys, signature, keep)
            : surface::ForwardEdges<M>(c.w[0], c.w[1], c.w[2], keep);
  if (point) ++out.point_triangles;
}

template <int M>
void AddTopology(const Corners<M>& c, bool first, int keys, const Share& share,
                 SliceOutcome& out) {
  AddTopology(c, first, keys, share, out, out.signature);
}

// The corners of a triangle read as doubles.
Corners<6> DoubleCorners(const Triangle& t) {
  Corners<6> c;
  const Vector3* v[3] = {&t.A, &t.B, &t.C};
  for (int k = 0; k < 3; ++k) {
    surface::DoubleWords(v[k]->X, &c.w[k][0]);
    surface::DoubleWords(v[k]->Y, &c.w[k][2]);
    surface::DoubleWords(v[k]->Z, &c.w[k][4]);
  }
  return c;
}

Vector3 Scaled(const Vector3& v, double scale) {
  return {v.X * scale, v.Y * scale, v.Z * scale};
}

// Adds the `count` binary records at `records` to `out`: the sums and the
// signature when `first` (the second moments too when `second`), the
// forward-edge hashes of the share always. False, with `out` incomplete, at
// a record with a coordinate that is not finite.
template <bool first, bool second>
bool MeasureRecords(const unsigned char* records, size_t count, double scale,
                    const Vector3& origin, int keys, const Share& share,
                    SliceOutcome& out) {
  RegisterSum volume6{out.sums.volume6.sum, out.sums.volume6.compensation};
  RegisterSum cx{out.sums.cx.sum, out.sums.cx.compensation};
  RegisterSum cy{out.sums.cy.sum, out.sums.cy.compensation};
  RegisterSum cz{out.sums.cz.sum, out.sums.cz.compensation};
  RegisterSum area2{out.sums.area2.sum, out.sums.area2.compensation};
  int64_t degenerate = out.sums.degenerate;
  // A copy of its own, which the stores of the hashes cannot alias.
  surface::Signature signature = out.signature;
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
    Corners<3> corners;
    for (int k = 0; k < 9; ++k) {
      // -0 and +0 are the same coordinate.
      corners.w[k / 3][k % 3] = bits[k] == 0x80000000u ? 0 : bits[k];
    }
    if constexpr (first) {
      Vector3 v[3];
      for (int k = 0; k < 3; ++k) {
        float f[3];
        std::memcpy(f, &bits[3 * k], sizeof f);
        v[k] = {f[0] * scale - origin.X, f[1] * scale - origin.Y,
                f[2] * scale - origin.Z};
      }
      if (AddTriangleTerms(v[0], v[1], v[2], volume6, cx, cy, cz, area2)) {
        ++degenerate;
      }
      if constexpr (second) {
        AddSecondMomentTerms(v[0], v[1], v[2], out.sums.solid,
                             out.sums.skin_first, out.sums.skin);
      }
    }
    AddTopology(corners, first, keys, share, out, signature);
  }
  out.signature = signature;
  out.sums.volume6 = {volume6.sum, volume6.compensation};
  out.sums.cx = {cx.sum, cx.compensation};
  out.sums.cy = {cy.sum, cy.compensation};
  out.sums.cz = {cz.sum, cz.compensation};
  out.sums.area2 = {area2.sum, area2.compensation};
  out.sums.degenerate = degenerate;
  return finite;
}

// Combines the outcomes of a pass's slices in order.
PassOutcome Combine(std::vector<SliceOutcome>& slices) {
  PassOutcome pass;
  pass.hashes.reserve(slices.size());
  for (SliceOutcome& slice : slices) {
    pass.sums.Add(slice.sums);
    pass.signature.Add(slice.signature);
    pass.triangles += slice.triangles;
    pass.point_triangles += slice.point_triangles;
    pass.hashes.push_back(std::move(slice.hashes));
    pass.box.Add(slice.box);
  }
  return pass;
}

// One pass over the `count` records of a binary file in fixed slices on
// several threads. `kept`, when given on the first pass, has room for
// `count` triangles and takes each as ReadStlTriangles gives it, from the
// records the pass reads.
PassOutcome BinaryPass(const std::string& path, uint64_t count, double scale,
                       const Vector3& origin, bool first, int keys,
                       const Share& share, const MeshOptions& options,
                       const std::function<void(double)>& progress,
                       Triangle* kept = nullptr) {
  const uint64_t slices = (count + kParallelSlice - 1) / kParallelSlice;
  const unsigned threads = SliceThreadCount(options.threads, slices);
  std::vector<SliceOutcome> results(static_cast<size_t>(slices));

  // One thread's file and buffer.
  struct Worker {
    const std::string& path;
    uint64_t count;
    double scale;
    const Vector3& origin;
    bool first;
    bool second_moments;
    int keys;
    const Share& share;
    std::vector<SliceOutcome>& results;
    Triangle* kept;
    bool extremes;
    SliceFile file{path};
    std::vector<unsigned char> buffer =
        std::vector<unsigned char>(kParallelSlice * kBinaryTriangle);

    bool operator()(uint64_t slice) {
      SliceOutcome& result = results[static_cast<size_t>(slice)];
      try {
        const uint64_t start = slice * kParallelSlice;
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>(kParallelSlice, count - start));
        file.Read(kBinaryHeader + start * kBinaryTriangle, buffer.data(),
                  n * kBinaryTriangle);
        result.hashes.hashes.reserve(
            static_cast<size_t>(static_cast<double>(n) * kHashesPerTriangle /
                                share.parts) +
            16);
        result.triangles = n;
        result.sums.second_moments = first && second_moments;
        const bool finite =
            !first ? MeasureRecords<false, false>(buffer.data(), n, scale,
                                                  origin, keys, share, result)
            : second_moments
                ? MeasureRecords<true, true>(buffer.data(), n, scale, origin,
                                             keys, share, result)
                : MeasureRecords<true, false>(buffer.data(), n, scale, origin,
                                              keys, share, result);
        if (finite && (kept || extremes)) {
          for (size_t i = 0; i < n; ++i) {
            const unsigned char* record = buffer.data() + i * kBinaryTriangle;
            const Triangle t{BinaryVertex(record + 12, scale),
                             BinaryVertex(record + 24, scale),
                             BinaryVertex(record + 36, scale)};
            if (kept) kept[start + i] = t;
            if (extremes) result.box.Add(t);
          }
        }
        if (!finite) {
          // Find the record again, for its number.
          for (size_t i = 0;; ++i) {
            const unsigned char* record = buffer.data() + i * kBinaryTriangle;
            const Triangle triangle{BinaryVertex(record + 12, 1),
                                    BinaryVertex(record + 24, 1),
                                    BinaryVertex(record + 36, 1)};
            if (!MeshMeasure::Finite(triangle)) {
              result.bad_triangle = start + i + 1;
              break;
            }
          }
          return false;
        }
      } catch (...) {
        result.error = std::current_exception();
        return false;
      }
      surface::GroupRun(result.hashes);
      result.measured = true;
      return true;
    }
  };
  const SliceRun run = RunSlices(slices, threads, progress, [&] {
    return Worker{path,
                  count,
                  scale,
                  origin,
                  first,
                  options.second_moments,
                  keys,
                  share,
                  results,
                  first ? kept : nullptr,
                  first && options.extremes};
  });
  for (uint64_t slice = 0; slice < slices; ++slice) {
    SliceOutcome& result = results[static_cast<size_t>(slice)];
    if (result.error) std::rethrow_exception(result.error);
    if (result.bad_triangle != 0) {
      Bad(path, "triangle " + std::to_string(result.bad_triangle) +
                    " has a coordinate that is not a finite number.");
    }
    if (slice >= run.done || !result.measured) {
      // Not measured: no thread could read the file.
      for (const std::exception_ptr& error : run.thread_errors) {
        if (error) std::rethrow_exception(error);
      }
      if (run.start_error) std::rethrow_exception(run.start_error);
      IoFailure(path, "cannot read the mesh", EIO);
    }
  }
  return Combine(results);
}

// Adds the triangles of the ASCII text from `begin` to `end` to `out`.
// `first_slice`: the text opens the file (with "solid"); `last`: it closes
// it. False when the text departs from the grammar, holds a coordinate that
// is not finite, or ends anywhere but between two triangles (or, for the
// last, after "endsolid").
bool MeasureAsciiSlice(const char* begin, const char* end, bool first_slice,
                       bool last, double scale, const Vector3& origin,
                       bool first, int keys, const Share& share,
                       SliceOutcome& out) {
  AsciiSliceWords words(begin, end);
  if (first_slice) {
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
      vertex->X = words.Number();
      vertex->Y = words.Number();
      vertex->Z = words.Number();
    }
    if (!words.Keyword("endloop") || !words.Keyword("endfacet") ||
        words.failed || !MeshMeasure::Finite(triangle)) {
      return false;
    }
    if (first) {
      out.sums.AddMeasures(Minus(Scaled(triangle.A, scale), origin),
                           Minus(Scaled(triangle.B, scale), origin),
                           Minus(Scaled(triangle.C, scale), origin));
    }
    AddTopology(DoubleCorners(triangle), first, keys, share, out);
    ++out.triangles;
  }
}

// One pass over an ASCII file of `size` bytes in fixed slices on several
// threads. False, with nothing measured, when the file must be read in
// order instead: a slice does not parse (the reader in order then words
// the error) or a slice runs on too far.
bool AsciiPass(const std::string& path, uint64_t size, double scale,
               const Vector3& origin, bool first, int keys, const Share& share,
               const MeshOptions& options,
               const std::function<void(double)>& progress,
               PassOutcome& outcome) {
  const uint64_t slices = (size + kAsciiSlice - 1) / kAsciiSlice;
  const unsigned threads = SliceThreadCount(options.threads, slices);
  std::vector<SliceOutcome> results(static_cast<size_t>(slices));

  // One thread's file and window on it.
  struct Worker {
    const std::string& path;
    uint64_t size;
    double scale;
    const Vector3& origin;
    bool first;
    bool second_moments;
    int keys;
    const Share& share;
    std::vector<SliceOutcome>& results;
    SliceFile file{path};
    AsciiWindow window{file, size};

    bool operator()(uint64_t slice) {
      SliceOutcome& result = results[static_cast<size_t>(slice)];
      try {
        const uint64_t nominal = slice * kAsciiSlice;
        const uint64_t nominal_end = std::min(size, nominal + kAsciiSlice);
        window.Start(slice == 0 ? 0 : nominal - 1);
        const uint64_t begin =
            slice == 0 ? 0 : window.SliceStart(nominal, nominal_end);
        if (begin == nominal_end) {
          // No slice starts here: the one before runs on through.
          result.measured = true;
        } else {
          const uint64_t end =
              nominal_end == size ? size : window.SliceStart(nominal_end, size);
          window.Reach(end);
          result.sums.second_moments = first && second_moments;
          result.measured = MeasureAsciiSlice(
              window.Pointer(begin), window.Pointer(end), slice == 0,
              end == size, scale, origin, first, keys, share, result);
          if (result.measured) surface::GroupRun(result.hashes);
        }
      } catch (...) {
        // Unreadable, or too long: the reader in order takes over.
        result.measured = false;
      }
      return result.measured;
    }
  };
  // A thread that cannot open the file leaves its slices to the others;
  // slices no thread measured send the file to the reader in order.
  RunSlices(slices, threads, progress, [&] {
    return Worker{path, size,  scale,  origin, first, options.second_moments,
                  keys, share, results};
  });
  for (const SliceOutcome& result : results) {
    if (!result.measured) return false;
  }
  outcome = Combine(results);
  return true;
}

// One pass over a file read in order, triangle by triangle, on the calling
// thread: ASCII text that the slices cannot take (a file of one line, say);
// the second moments too when `second_moments`.
PassOutcome OrderedPass(const std::string& path, double scale,
                        const Vector3& origin, bool first, int keys,
                        const Share& share, double expected,
                        bool second_moments,
                        const std::function<void(double)>& progress) {
  SliceOutcome out;
  out.sums.second_moments = first && second_moments;
  ReadStlTriangles(path, 1, [&](const Triangle& t, int64_t number) {
    if (progress && expected > 0 && number % 4096 == 0) {
      progress(std::min(0.99, static_cast<double>(number) / expected));
    }
    if (!MeshMeasure::Finite(t)) {
      Bad(path, "triangle " + std::to_string(number) +
                    " has a coordinate that is not a finite number.");
    }
    if (first) {
      out.sums.AddMeasures(Minus(Scaled(t.A, scale), origin),
                           Minus(Scaled(t.B, scale), origin),
                           Minus(Scaled(t.C, scale), origin));
    }
    AddTopology(DoubleCorners(t), first, keys, share, out);
    ++out.triangles;
  });
  surface::GroupRun(out.hashes);
  std::vector<SliceOutcome> one(1);
  one[0] = std::move(out);
  return Combine(one);
}

// What the fast passes found: whether the edges are unbalanced, the
// forward-edge hashes that repeat (all of them, unless `repeats.more`), and
// whether a triangle is one point.
struct Suspects {
  bool unbalanced = false;
  surface::Repeats repeats;
  bool point_triangles = false;
};

// The hashes of a triangle's edges (A to B, B to C, C to A) as the fast
// passes make them, each from the edge taken forward (from the earlier
// corner to the later) whichever way the triangle runs it; bit i of
// `collapsed` is set when edge i joins a point to itself, and `point` when
// all three corners are one point.
struct EdgeHashes {
  uint64_t hash[3] = {0, 0, 0};
  unsigned collapsed = 0;
  bool point = false;
};

template <int M>
EdgeHashes HashesOf(const Corners<M>& c) {
  EdgeHashes out;
  uint64_t alpha[3], beta[3];
  for (int k = 0; k < 3; ++k) {
    surface::VertexTerms<M>(c.w[k], surface::Keys()[0], alpha[k], beta[k]);
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (surface::Same<M>(c.w[i], c.w[j])) {
      out.collapsed |= 1u << i;
    } else if (surface::Before<M>(c.w[i], c.w[j])) {
      out.hash[i] = surface::EdgeHash(alpha[i], beta[j]);
    } else {
      out.hash[i] = surface::EdgeHash(alpha[j], beta[i]);
    }
  }
  out.point = out.collapsed == 7;
  return out;
}

EdgeHashes HashesOf(const Triangle& t, StoredPrecision precision) {
  if (precision == StoredPrecision::kDouble) return HashesOf(DoubleCorners(t));
  Corners<3> c;
  const Vector3* v[3] = {&t.A, &t.B, &t.C};
  for (int k = 0; k < 3; ++k) {
    const float f[3] = {static_cast<float>(v[k]->X) + 0.0f,
                        static_cast<float>(v[k]->Y) + 0.0f,
                        static_cast<float>(v[k]->Z) + 0.0f};
    std::memcpy(c.w[k], f, sizeof f);
  }
  return HashesOf(c);
}

// Buckets of edges for finding the unbalanced ones: by the top bits of the
// edge's hash.
constexpr int kBucketBits = 20;

// The exact check of the file, raising for a fault and returning what it
// found of the surface's shape. Only the edges and triangles that can
// be at fault go into its tables: an edge shared by more than two triangles
// runs forward at least twice and a repeated triangle repeats its forward
// edges, so their hashes are among the repeats; an unbalanced edge lies in a
// bucket whose count of uses one way less the other, or whose sum of the
// edges' hashes signed the same way, is not zero, which a first pass over
// the file finds. (Two unbalanced edges in one bucket cancel in both only
// when their mixed hashes do, a chance of 2^-64.) When the repeats are too
// many to list (a mesh written twice), every edge and triangle goes in. The
// tables are shared out over as many passes as keep them within the memory
// allowed. A mesh with repeated triangles or shared edges is then split into
// its shells, over every triangle.
SurfaceShape ExactCheck(const std::string& path, uint64_t triangles,
                        StoredPrecision precision, const MeshOptions& options,
                        const Suspects& suspects) {
  const bool everything = suspects.repeats.more;
  std::vector<bool> unbalanced_buckets;
  uint64_t suspect_buckets = 0;
  if (suspects.unbalanced && !everything) {
    const size_t buckets = size_t{1} << kBucketBits;
    std::vector<int64_t> balance(buckets, 0);
    std::vector<uint64_t> weight(buckets, 0);
    ReadStlTriangles(path, 1, [&](const Triangle& t, int64_t) {
      const EdgeHashes e = HashesOf(t, precision);
      const Corners<6> c = DoubleCorners(t);
      for (int i = 0; i < 3; ++i) {
        if (e.collapsed & (1u << i)) continue;
        const bool forward = surface::Before<6>(c.w[i], c.w[(i + 1) % 3]);
        const size_t b = static_cast<size_t>(e.hash[i] >> (64 - kBucketBits));
        const uint64_t mixed = surface::Mix(e.hash[i]);
        balance[b] += forward ? 1 : -1;
        weight[b] += forward ? mixed : 0 - mixed;
      }
    });
    unbalanced_buckets.resize(buckets);
    for (size_t b = 0; b < buckets; ++b) {
      if (balance[b] != 0 || weight[b] != 0) {
        unbalanced_buckets[b] = true;
        ++suspect_buckets;
      }
    }
  }
  // The repeats in an open-addressed table, for a quick lookup (none when
  // every edge goes in).
  static const std::vector<uint64_t> kNone;
  const std::vector<uint64_t>& repeated =
      everything ? kNone : suspects.repeats.values;
  size_t size = 16;
  while (size < 2 * repeated.size()) size *= 2;
  std::vector<uint64_t> table(everything ? 0 : size, 0);
  bool zero_repeats = false;
  for (const uint64_t h : repeated) {
    if (h == 0) {
      zero_repeats = true;
      continue;
    }
    size_t at = static_cast<size_t>(h) & (size - 1);
    while (table[at] != 0) at = (at + 1) & (size - 1);
    table[at] = h;
  }
  auto is_repeated = [&](uint64_t h) {
    if (everything) return true;
    if (h == 0) return zero_repeats;
    size_t at = static_cast<size_t>(h) & (size - 1);
    while (table[at] != 0) {
      if (table[at] == h) return true;
      at = (at + 1) & (size - 1);
    }
    return false;
  };
  auto in_unbalanced_bucket = [&](uint64_t h) {
    return everything ||
           (!unbalanced_buckets.empty() &&
            unbalanced_buckets[static_cast<size_t>(h >> (64 - kBucketBits))]);
  };
  auto parts_for = [&](double entries) {
    return static_cast<int>(std::clamp<double>(
        std::ceil(
            entries * kExactBytesPerEntry /
            static_cast<double>(std::max<int64_t>(1, options.check_memory))),
        1, 1 << 20));
  };
  // The repeated triangles (among the triangles with a repeated edge, and
  // those that are one point), then the edges.
  const double count = static_cast<double>(triangles);
  const double repeats = static_cast<double>(repeated.size());
  SurfaceFindings findings;
  std::vector<std::pair<int64_t, int64_t>> repeat_pairs;
  for (const bool edges : {false, true}) {
    const int parts =
        parts_for(everything ? (edges ? 1.5 * count : count)
                  : edges ? static_cast<double>(suspect_buckets) * 1.5 * count /
                                    std::ldexp(1.0, kBucketBits) +
                                3 * repeats
                          : std::min(count, 3 * repeats) + 1);
    for (int part = 0; part < parts; ++part) {
      SurfaceCheck check(part, parts);
      ReadStlTriangles(path, 1, [&](const Triangle& t, int64_t number) {
        const EdgeHashes e = HashesOf(t, precision);
        unsigned chosen = 0;
        bool whole = e.point;
        for (int i = 0; i < 3; ++i) {
          if (e.collapsed & (1u << i)) continue;
          const bool again = is_repeated(e.hash[i]);
          whole = whole || again;
          if (again || in_unbalanced_bucket(e.hash[i])) chosen |= 1u << i;
        }
        if (edges && chosen != 0) check.Add(t, number, chosen, false);
        if (!edges && whole) check.Add(t, number, 0, true);
      });
      findings.Add(check.Finish());
      repeat_pairs.insert(repeat_pairs.end(), check.Repeats().begin(),
                          check.Repeats().end());
    }
  }
  RaiseSurfaceFaults(path, findings, precision);
  ShellFindings shells;
  if (NeedsShellSplit(findings)) {
    // At most every edge of the mesh, 1.5 a triangle, waits at once.
    const int parts = parts_for(1.5 * count);
    ShellSplit split(static_cast<int64_t>(triangles));
    for (int part = 0; part < parts; ++part) {
      ReadStlTriangles(path, 1, [&](const Triangle& t, int64_t number) {
        split.Add(t, number, part, parts);
      });
      split.EndPass();
    }
    shells = split.Finish(repeat_pairs);
  }
  return JudgeShells(path, findings, shells, static_cast<int64_t>(triangles));
}

// A pass over the whole file with the given share of hashes: `first` also
// gathers the sums and the signature.
using Pass = std::function<PassOutcome(bool first, const Share& share)>;

// Measures the file through `pass`: the sums and the signature in the first
// pass, and the forward-edge hashes in as many passes as keep them within
// the memory allowed. Only when the signature finds the edges unbalanced,
// a forward edge repeats, or a triangle is one point does the exact check
// read the file again, to name the fault or count the shared edges.
MeshProperties MeasurePasses(const std::string& path, uint64_t most_triangles,
                             const Vector3& origin, StoredPrecision precision,
                             const MeshOptions& options, const Pass& pass) {
  const double budget =
      static_cast<double>(std::max<int64_t>(1, options.check_memory));
  const int parts = static_cast<int>(
      std::clamp<double>(std::ceil(static_cast<double>(most_triangles) *
                                   kHashesPerTriangle * 8 / budget),
                         1, 1 << 20));
  // The repeats listed for the exact check, at most.
  const size_t most_repeats =
      static_cast<size_t>(std::max(1.0, budget / 4 / sizeof(uint64_t)));
  PassOutcome whole = pass(true, Share{0, parts});
  const int words = precision == StoredPrecision::kSingle ? 3 : 6;
  const int keys = surface::KeysFor(most_triangles, words);
  const unsigned threads = static_cast<unsigned>(std::max(1, options.threads));
  Suspects suspects;
  suspects.unbalanced = !whole.signature.Balanced(keys);
  suspects.point_triangles = whole.point_triangles > 0;
  suspects.repeats = surface::FindRepeats(whole.hashes, threads, most_repeats);
  decltype(whole.hashes)().swap(whole.hashes);
  for (int part = 1; part < parts && !suspects.repeats.more; ++part) {
    const PassOutcome share = pass(false, Share{part, parts});
    surface::Repeats more = surface::FindRepeats(
        share.hashes, threads, most_repeats - suspects.repeats.values.size());
    suspects.repeats.more = more.more;
    suspects.repeats.values.insert(suspects.repeats.values.end(),
                                   more.values.begin(), more.values.end());
  }
  std::sort(suspects.repeats.values.begin(), suspects.repeats.values.end());
  SurfaceShape shape;
  if ((suspects.unbalanced || suspects.point_triangles ||
       suspects.repeats.Any()) &&
      whole.triangles > 0) {
    shape = ExactCheck(path, whole.triangles, precision, options, suspects);
  }
  MeshProperties properties = MeshMeasure::FinishSums(
      path, origin, whole.sums, static_cast<int64_t>(whole.triangles), shape);
  if (options.extremes && !whole.box.Empty()) {
    properties.extremes = {{whole.box.lo[0], whole.box.lo[1], whole.box.lo[2]},
                           {whole.box.hi[0], whole.box.hi[1], whole.box.hi[2]}};
  }
  return properties;
}

}  // namespace

namespace {

// MeasureStl's work; a binary file's triangles also go to `kept` (when
// given) from the same read, an ASCII file's do not.
MeshProperties MeasureStlKeeping(const std::string& path, LengthUnit unit,
                                 const MeshOptions& options,
                                 TriangleList* kept) {
  const double scale = LengthUnitScale(unit);
  // The progress only ever rises, also over several passes, or when a
  // sliced ASCII measure gives way to the reader in order.
  double reached = 0;
  auto report = [&](double fraction) {
    if (!options.progress || fraction <= reached) return;
    reached = fraction;
    options.progress(fraction);
  };
  // The first pass is most of the work; later passes share the rest.
  auto paced = [&](bool first) -> std::function<void(double)> {
    if (!options.progress) return {};
    if (first) return [&](double f) { report(0.9 * f); };
    return {};
  };

  uint64_t size = 0;
  unsigned char header[kBinaryHeader];
  size_t head = 0;
  {
    File file = Open(path, size);
    head = std::fread(header, 1, kBinaryHeader, file.get());
    if (head < kBinaryHeader && std::ferror(file.get())) {
      IoFailure(path, "cannot read the mesh", errno);
    }
  }
  if (head == kBinaryHeader) {
    const uint64_t count = LittleEndian32(header + 80);
    if (kBinaryHeader + kBinaryTriangle * count == size) {
      if (count == 0) Bad(path, "the mesh has no triangles.");
      // Every sum is taken from the first triangle's first vertex.
      Vector3 origin;
      {
        SliceFile file(path);
        unsigned char first[kBinaryTriangle];
        file.Read(kBinaryHeader, first, kBinaryTriangle);
        origin = BinaryVertex(first + 12, scale);
      }
      const int keys = surface::KeysFor(count, 3);
      if (kept) kept->resize(static_cast<size_t>(count));
      const MeshProperties result =
          MeasurePasses(path, count, origin, StoredPrecision::kSingle, options,
                        [&](bool first, const Share& share) {
                          return BinaryPass(path, count, scale, origin, first,
                                            keys, share, options, paced(first),
                                            kept ? kept->data() : nullptr);
                        });
      report(1.0);
      return result;
    }
  }
  // ASCII, or neither: a file that does not open with a triangle is left to
  // the reader in order, which words what is wrong.
  const uint64_t most = std::max<uint64_t>(1, size / kShortestAsciiTriangle);
  const int keys = surface::KeysFor(most, 6);
  Vector3 origin;
  bool sliced = false;
  if (head >= 5 && AsciiReader::Lower(std::string_view(
                       reinterpret_cast<const char*>(header), 5)) == "solid") {
    uint64_t ignored = 0;
    File file = Open(path, ignored);
    AsciiReader reader(file.get(), path);
    try {
      const Context context{"in triangle 1"};
      reader.Expect("solid", context);
      reader.SkipName("facet", "endsolid");
      reader.Expect("facet", context);
      reader.Expect("normal", context);
      for (int i = 0; i < 3; ++i) reader.NumberWord(context);
      reader.Expect("outer", context);
      reader.Expect("loop", context);
      reader.Expect("vertex", context);
      origin.X = reader.NumberWord(context) * scale;
      origin.Y = reader.NumberWord(context) * scale;
      origin.Z = reader.NumberWord(context) * scale;
      sliced = true;
    } catch (const AsciiSyntaxError&) {
    }
  }
  if (sliced) {
    // Raised when the first pass finds text the slices cannot take.
    struct Unsliceable {};
    try {
      const MeshProperties result = MeasurePasses(
          path, most, origin, StoredPrecision::kDouble, options,
          [&](bool first, const Share& share) {
            PassOutcome outcome;
            if (!AsciiPass(path, size, scale, origin, first, keys, share,
                           options, paced(first), outcome)) {
              if (first) throw Unsliceable{};
              // It parsed in slices before.
              Bad(path, "the mesh file changed while being read.");
            }
            return outcome;
          });
      report(1.0);
      return result;
    } catch (const Unsliceable&) {
    }
  }
  // In order, on this thread; the reader names what is wrong with the text.
  {
    // Raised to stop at the first triangle.
    struct Found {};
    try {
      ReadStlTriangles(path, scale, [&](const Triangle& t, int64_t) {
        origin = t.A;
        throw Found{};
      });
    } catch (const Found&) {
    }
  }
  const MeshProperties result =
      MeasurePasses(path, most, origin, StoredPrecision::kDouble, options,
                    [&](bool first, const Share& share) {
                      // About one triangle per 250 bytes, only to pace the
                      // progress.
                      return OrderedPass(path, scale, origin, first, keys,
                                         share, static_cast<double>(size) / 250,
                                         options.second_moments, paced(first));
                    });
  report(1.0);
  return result;
}

}  // namespace

MeshProperties MeasureStl(const std::string& path, LengthUnit unit,
                          const MeshOptions& options) {
  return MeasureStlKeeping(path, unit, options, nullptr);
}

StlMesh ReadStl(const std::string& path, LengthUnit unit,
                const MeshOptions& options) {
  StlMesh mesh;
  mesh.properties = MeasureStlKeeping(path, unit, options, &mesh.triangles);
  if (mesh.triangles.empty()) {
    // ASCII text, read once more in order.
    mesh.triangles.reserve(static_cast<size_t>(mesh.properties.triangles));
    ReadStlTriangles(
        path, LengthUnitScale(unit),
        [&](const Triangle& t, int64_t) { mesh.triangles.push_back(t); });
  }
  return mesh;
}

}  // namespace tarvenholm
