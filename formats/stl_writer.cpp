/*
 * Encodes triangles as binary STL, into a string or into a file. Head checks the count and makes
 * the first 84 bytes, and AppendRecords adds 50 bytes for each triangle; both public functions
 * build on these two. WriteBinaryStl feeds the bytes in blocks to WriteFileInPlace, which picks
 * the destination, checks the stream and moves the finished file into place.
 */
#include "formats/stl_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "base/error.h"

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// Shifting gives little-endian order on any host: 258 becomes 02 01 00 00.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, double value) {
  const float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}

void PutVector(std::string& out, const Vector3& v) {
  PutFloat(out, v.X);
  PutFloat(out, v.Y);
  PutFloat(out, v.Z);
}

// Normalizes the cross product of AB and AC, so corner order sets the direction: (0,0,0), (1,0,0),
// (0,1,0) gives (0,0,1), and swapping the last two flips it.
Vector3 UnitNormal(const Triangle& t) {
  const double ux = t.B.X - t.A.X, uy = t.B.Y - t.A.Y, uz = t.B.Z - t.A.Z;
  const double vx = t.C.X - t.A.X, vy = t.C.Y - t.A.Y, vz = t.C.Z - t.A.Z;
  const Vector3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  const double length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  // A triangle without area has no direction, and dividing by its length would give NaN. The
  // negated test also catches a length that is already NaN.
  if (!(length > 0) || !std::isfinite(length)) return {};
  return {n.X / length, n.Y / length, n.Z / length};
}

// The header and count, then the records of triangles [begin, end).
std::string Head(size_t count, const std::string& header) {
  if (count > std::numeric_limits<uint32_t>::max()) {
    throw Error(ErrorKind::kBadInput,
                "A binary STL file holds at most 4294967295 triangles.");
  }
  // Longer text is cut and shorter text padded, so the count starts at byte 80.
  std::string out = header.substr(0, 80);
  out.resize(80, ' ');
  PutU32(out, static_cast<uint32_t>(count));
  return out;
}

void AppendRecords(const TriangleList& triangles, size_t begin, size_t end,
                   std::string& out) {
  for (size_t i = begin; i < end; ++i) {
    const Triangle& t = triangles[i];
    PutVector(out, UnitNormal(t));
    PutVector(out, t.A);
    PutVector(out, t.B);
    PutVector(out, t.C);
    // Two closing bytes bring the 12 floats, 48 bytes, up to the 50-byte record.
    out += std::string(2, '\0');
  }
}

// Writes what `write` puts into a stream to `path`. A regular file (new,
// or where a symbolic link leads) is written through a temporary file
// beside it, renamed into place; a device or pipe is written directly.
template <typename Write>
void WriteFileInPlace(const std::string& path, const Write& write) {
  std::error_code status_error;
  const fs::file_status status = fs::status(path, status_error);
  // Renaming onto a device or pipe would put a regular file in its place, so those are opened
  // themselves.
  const bool special = fs::exists(status) && !fs::is_regular_file(status) &&
                       !fs::is_directory(status);
  fs::path target = path;
  if (!special && fs::is_symlink(fs::symlink_status(path, status_error))) {
    // Following the link makes the rename replace the file it leads to and keeps the link itself.
    target = fs::weakly_canonical(path, status_error);
    if (status_error) target = path;
  }
  const std::string temporary = special ? path : target.string() + ".writing";
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    // For a special file, temporary is path itself and must not be removed.
    if (!special) fs::remove(temporary, ignored);
    throw Error(ErrorKind::kIo,
                path + ": cannot write the mesh: " + reason + ".");
  };
  {
    errno = 0;
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) fail(std::strerror(errno));
    write(file);
    // Closing flushes the last buffered bytes, so a full disk may show only here; the stream is
    // checked after this and before the rename.
    file.close();
    if (!file) fail(errno != 0 ? std::strerror(errno) : "writing failed");
  }
  if (special) return;
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) fail(error.message());
}

}  // namespace

std::string BinaryStlBytes(const TriangleList& triangles,
                           const std::string& header) {
  std::string out = Head(triangles.size(), header);
  out.reserve(84 + 50 * triangles.size());
  AppendRecords(triangles, 0, triangles.size(), out);
  return out;
}

void WriteBinaryStl(const std::string& path, const TriangleList& triangles,
                    const std::string& header) {
  // Built before the file is opened, so a count over the limit throws without touching path.
  const std::string head = Head(triangles.size(), header);
  WriteFileInPlace(path, [&](std::ofstream& file) {
    file.write(head.data(), static_cast<std::streamsize>(head.size()));
    // In blocks, so the file's bytes are never all held at once.
    constexpr size_t kBlock = 4096;
    std::string block;
    // Stops once the stream has failed, which WriteFileInPlace then reports. 5000 triangles go out
    // as blocks of 4096 and 904.
    for (size_t begin = 0; begin < triangles.size() && file; begin += kBlock) {
      block.clear();
      AppendRecords(triangles, begin,
                    std::min(triangles.size(), begin + kBlock), block);
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  });
}

}  // namespace tarvenholm
