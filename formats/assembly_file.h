// Assembly files: one simulated assembly document as JSON, all quantities SI.
//
//   {
//     "title": "Boat",            default: the file's name without extension
//     "density": 1000,            kg/m^3, default 1000; parts inherit it
//     "root": {                   the root component, or null for none
//       "name": "Boat",           Name2, unique in the file
//       "state": "resolved",      "lightweight", "suppressed" or a code
//       "transform": [...],       13 to 16 numbers as GetXform returns them
//                                 (never composed with the parents')
//       "components": [...],      children; absent or empty: a leaf
//       "measurable": true,       false: GetMassProperties2 status non-zero
//       "density": 7850,          this part's document density
//       "body": {"centroid": [x, y, z], "volume": V, "mass": M}
//            or {"mesh": "hull.stl", "units": "m" | "mm" | "in"}
//            or null / absent for no body
//     },
//     "selection": ["Hull-1", {"type": 2}, {"type": 20, "component": "K"}],
//     "features": [               oldest first
//       {"name": "COV_Helper", "type": "3dsketch", "points": [[x, y, z]]},
//       {"name": "Center of Volume", "type": "coordsys",
//        "origin": "COV_Helper"},  the sketch whose Point1 is the origin
//       {"name": "Boss-Extrude1", "type": "other"}
//     ]
//   }
//
// Paths of geometry files are relative to the assembly file. Every error is
// kBadInput naming the file, where in it (a JSON pointer such as
// /root/components/1/transform, or line and column for malformed JSON) and
// what is wrong; a file that cannot be read is kIo. The whole file is checked
// before anything is returned, so nothing is ever half-loaded.

#ifndef TARVENHOLM_FORMATS_ASSEMBLY_FILE_H_
#define TARVENHOLM_FORMATS_ASSEMBLY_FILE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "formats/assembly_description.h"
#include "formats/stl_reader.h"

namespace tarvenholm {

// Nesting deeper than this many JSON levels is refused before it can
// exhaust the stack.
constexpr int kMaxAssemblyFileDepth = 1000;

// An assembly file holding more bytes than this is refused before it is
// read (256 MiB: some millions of components).
constexpr uint64_t kMaxAssemblyFileBytes = uint64_t{256} << 20;

// Measures the mesh file at `path` (absolute, or relative to the working
// folder) in `unit`, raising the STL reader's errors.
using MeshMeasurer =
    std::function<MeshProperties(const std::string& path, LengthUnit unit)>;

// Reads and checks the file, measuring its meshes with `measure_mesh`
// (MeasureStl when empty), so a caller that keeps a catalogue of the files
// it read can measure a mesh shared by many components once. The file and
// every geometry file it names must be regular files (links to them are
// followed) and not gzip-compressed; a geometry path may not hold a NUL.
SimDocumentSpec ReadAssemblyFile(const std::string& path,
                                 const MeshMeasurer& measure_mesh = {});

// The same of an assembly file's `text` read from elsewhere (standard
// input): messages name it `name` ("stdin"), which is also its title when
// it gives none, and its geometry paths are relative to `folder`.
SimDocumentSpec ReadAssemblyText(const std::string& text,
                                 const std::string& name,
                                 const std::string& folder,
                                 const MeshMeasurer& measure_mesh = {});

// The document in the file format. Geometry paths are written relative to
// `path`'s folder; a part's density only where it differs from the
// document's.
std::string AssemblyFileText(const SimDocumentSpec& model,
                             const std::string& path);

// Replaces the file at `path` with AssemblyFileText as AtomicFile does
// (base/atomic_file.h): a failed save leaves the old file as it was, a link
// is written through (geometry paths then relative to its target's folder),
// and anything but a writable regular file is refused. Raises kIo: "PATH:
// cannot save the assembly file: CAUSE.".
void SaveAssemblyFile(const SimDocumentSpec& model, const std::string& path);

// Another kind of body, such as {"step": "PATH"}: `field` is the key that
// names the kind, and the loader gets the geometry file's absolute path and
// returns the body's figures in metres (its source is filled in here). The
// loader raises Error for a bad file; the message is prefixed with the
// assembly file, the place and the component. Registering again replaces.
using SimBodyKindLoader = std::function<SimBodySpec(const std::string& path)>;
void RegisterSimBodyKind(const std::string& field, SimBodyKindLoader loader);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_ASSEMBLY_FILE_H_
