/*
 * Turns triangles into binary STL bytes, either as one string or through a stream that writes them
 * to a file. Both routes share Head and AppendRecord, so the same triangles and header give the
 * same bytes. The stream writes its head on construction, gathers records in block_ and hands them
 * to file_ whenever a block fills. Commit comes last, since it writes what remains before it
 * commits the file.
 */
#include "formats/stl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/error.h"

namespace tarvenholm {

namespace {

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

Vector3 UnitNormal(const Triangle& t) {
  const double ux = t.B.X - t.A.X, uy = t.B.Y - t.A.Y, uz = t.B.Z - t.A.Z;
  const double vx = t.C.X - t.A.X, vy = t.C.Y - t.A.Y, vz = t.C.Z - t.A.Z;
  const Vector3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  const double length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  // A triangle without area has length 0, and the negated test also catches NaN. These, like an
  // infinite length, give the default vector, as dividing would put NaN in the record.
  if (!(length > 0) || !std::isfinite(length)) return {};
  return {n.X / length, n.Y / length, n.Z / length};
}

// The header and count, then the records of triangles [begin, end).
std::string Head(size_t count, const std::string& header) {
  // Checked before the cast below, which would wrap: 4294967296 triangles would be written as 0.
  if (count > std::numeric_limits<uint32_t>::max()) {
    throw Error(ErrorKind::kBadInput,
                "A binary STL file holds at most 4294967295 triangles.");
  }
  std::string out = header.substr(0, 80);
  out.resize(80, ' ');
  PutU32(out, static_cast<uint32_t>(count));
  return out;
}

void AppendRecord(const Triangle& t, std::string& out) {
  PutVector(out, UnitNormal(t));
  PutVector(out, t.A);
  PutVector(out, t.B);
  PutVector(out, t.C);
  out += std::string(2, '\0');
}

// Records are written in blocks of this many, so the file's bytes are
// never all held at once.
constexpr size_t kBlock = 4096;

}  // namespace

std::string BinaryStlBytes(const TriangleList& triangles,
                           const std::string& header) {
  std::string out = Head(triangles.size(), header);
  out.reserve(84 + 50 * triangles.size());
  for (const Triangle& t : triangles) AppendRecord(t, out);
  return out;
}

void WriteBinaryStl(const std::string& path, const TriangleList& triangles,
                    const std::string& header) {
  BinaryStlStream stream(path, triangles.size(), header);
  for (const Triangle& t : triangles) stream.Add(t);
  stream.Commit();
}

BinaryStlStream::BinaryStlStream(const std::string& path, size_t count,
                                 const std::string& header)
    : file_(path, "write the mesh"), count_(count) {
  file_.Write(Head(count, header));
}

void BinaryStlStream::Add(const Triangle& triangle) {
  AppendRecord(triangle, block_);
  ++added_;
  // A record is 50 bytes, so a block goes out at exactly 4096 records, or 204800 bytes.
  if (block_.size() >= kBlock * 50) Flush();
}

void BinaryStlStream::Flush() {
  file_.Write(block_);
  block_.clear();
}

void BinaryStlStream::Commit() {
  // The count was written ahead of the records and is not revisited, so a mismatch has to stop the
  // file before it is committed.
  if (added_ != count_) {
    throw std::logic_error("an STL stream announced " + std::to_string(count_) +
                           " triangles and got " + std::to_string(added_));
  }
  Flush();
  file_.Commit();
}

}  // namespace tarvenholm
