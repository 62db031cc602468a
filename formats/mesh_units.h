// The words that name a mesh file's length unit, as an assembly file's
// "units" and the console host's --mesh-units give them: "m", "mm", "in".
// Every reader and writer of those words maps them here.

#ifndef TARVENHOLM_FORMATS_MESH_UNITS_H_
#define TARVENHOLM_FORMATS_MESH_UNITS_H_

#include <optional>
#include <string>

#include "formats/stl_reader.h"

namespace tarvenholm {

// The words in LengthUnit order: metre, millimetre, inch.
extern const char* const kMeshUnitWords[3];

// The word of `unit`.
const char* MeshUnitWord(LengthUnit unit);
// The unit a word names; nothing for any other word.
std::optional<LengthUnit> MeshUnitOfWord(const std::string& word);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_MESH_UNITS_H_
