// The STL reader, binary and ASCII. Any file gives its figures or a bad-input
// error naming the file; the figures of an accepted mesh are finite with a
// positive volume; the closed-surface check decides the same in one pass
// as in many of little memory, with the same message; and reading the
// triangles gives the same mesh.

#include <cmath>
#include <string>

#include "base/error.h"
#include "formats/stl_reader.h"
#include "fuzz/targets.h"

namespace tarvenholm {
namespace fuzz {

namespace {

struct Result {
  bool accepted = false;
  MeshProperties properties;
  std::string message;
};

Result Measure(const std::string& path, const MeshOptions& options) {
  Result result;
  try {
    result.properties = MeasureStl(path, LengthUnit::kMillimetre, options);
    result.accepted = true;
  } catch (const Error& e) {
    const std::string message = e.what();
    if (e.kind() != ErrorKind::kBadInput || message.rfind(path + ": ", 0) != 0)
      Violated("MeasureStl raised: " + message);
    result.message = message;
  }
  return result;
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

}  // namespace

int StlReaderOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteScratchFile("mesh.stl", data, size);
  const Result exact = Measure(path, MeshOptions{});
  MeshOptions cramped;
  cramped.check_memory = 64;
  cramped.threads = 3;
  const Result signature = Measure(path, cramped);
  if (exact.message != signature.message)
    Violated("one pass and many refused the mesh differently");

  if (exact.accepted) {
    const MeshProperties& p = exact.properties;
    if (!(p.volume > 0) || !std::isfinite(p.volume) || !Finite(p.centroid) ||
        !(p.area >= 0) || !std::isfinite(p.area) || p.triangles < 1)
      Violated("MeasureStl accepted a mesh with figures that cannot be");
    if (!signature.accepted || signature.properties.volume != p.volume ||
        signature.properties.notes != p.notes)
      Violated("one pass and many measured the mesh differently");

    const StlMesh mesh = ReadStl(path, LengthUnit::kMillimetre);
    if (static_cast<int64_t>(mesh.triangles.size()) != p.triangles ||
        mesh.properties.volume != p.volume)
      Violated("ReadStl and MeasureStl disagree on the same file");
  }
  return 0;
}

}  // namespace fuzz
}  // namespace tarvenholm
