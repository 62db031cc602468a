// The live simulated objects of one session, made from a description of the
// document as plain values (formats/assembly_description.h), and back: the
// document's current state as such a description. The assembly file is
// read and written through these (formats/assembly_file.h); tests write a
// description in code (host/sim/testing/sim_document_builder.h).

#ifndef TARVENHOLM_HOST_SIM_SIM_MODEL_H_
#define TARVENHOLM_HOST_SIM_SIM_MODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "formats/assembly_description.h"
#include "host/host.h"
#include "host/sim/sim_objects.h"

namespace tarvenholm {

// Triangles of bodies by component name, in their parts' coordinates;
// instances of one part share one list.
using ComponentMeshes =
    std::map<std::string, std::shared_ptr<const TriangleList>>;

// The live objects of one simulated session.
struct SimSession {
  SimHostPtr host;
  SimApplicationPtr application;  // its active document is `document`
  SimDocumentPtr document;

  // The component of that name, or null; with names used twice, the first
  // in depth-first order. Looked up in an index of the tree made on the
  // first call and made again when the document's root changes; a name the
  // index lacks (a component added since) is searched for in the tree.
  SimComponentPtr Component(const std::string& name) const;

 private:
  mutable std::unordered_map<std::string, SimComponentPtr> index_;
  mutable SimComponentPtr indexed_root_;
};

// Makes the objects. A part document's title is its component's name. A
// selection entry naming no component, a coordinate system whose origin
// names no sketch point, or a duplicate feature name raises kBadInput.
// `host` null: a fresh SimHost.
SimSession BuildSimSession(const SimDocumentSpec& model,
                           SimHostPtr host = nullptr);

// The document's current state as a description, as the assembly file can
// hold it: component states (after SetSuppression), features with their
// points' current places, and the selection's components and plain entries
// (selected features and sketch points are left out: the file cannot name
// them; so is a coordinate system whose origin is no sketch's point, which
// becomes a plain feature).
SimDocumentSpec DescribeSimDocument(const SimDocument& document);

// Reads the assembly file and makes the session: a host (`host`, or a fresh
// one), an application whose active document is the file's document.
SimSession LoadAssemblyFile(const std::string& path, SimHostPtr host = nullptr);

// The document in the assembly file format (DescribeSimDocument), with
// geometry paths relative to `path`'s folder.
std::string AssemblyFileText(const SimDocument& document,
                             const std::string& path);

// Writes AssemblyFileText in place of `path`, as the assembly file's
// SaveAssemblyFile does: a failed save leaves the old file. Raises kIo.
void SaveAssemblyFile(const SimDocument& document, const std::string& path);

// Depth-first search of the tree under `root` (root included).
SimComponentPtr FindSimComponent(const SimComponentPtr& root,
                                 const std::string& name);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_SIM_MODEL_H_
