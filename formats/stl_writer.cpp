#include "formats/stl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
  if (!(length > 0) || !std::isfinite(length)) return {};
  return {n.X / length, n.Y / length, n.Z / length};
}

// The header and count, then the records of triangles [begin, end).
std::string Head(size_t count, const std::string& header) {
  if (count > std::numeric_limits<uint32_t>::max()) {
    throw Error(ErrorKind::kBadInput,
                "A binary STL file holds at most 4294967295 triangles.");
  }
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
    out += std::string(2, '\0');
  }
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
  const std::string head = Head(triangles.size(), header);
  AtomicFile file(path, "write the mesh");
  file.Write(head);
  // In blocks, so the file's bytes are never all held at once.
  constexpr size_t kBlock = 4096;
  std::string block;
  for (size_t begin = 0; begin < triangles.size(); begin += kBlock) {
    block.clear();
    AppendRecords(triangles, begin, std::min(triangles.size(), begin + kBlock),
                  block);
    file.Write(block);
  }
  file.Commit();
}

}  // namespace tarvenholm
