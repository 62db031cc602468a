// A STEP assembly as a simulated document: every assembly node and part
// instance becomes a component of the same name with its full placement as
// its transform, and each part instance's solids its body.

#ifndef TARVENHOLM_HOST_SIM_STEP_DOCUMENT_H_
#define TARVENHOLM_HOST_SIM_STEP_DOCUMENT_H_

#include <string>

#include "base/geometry.h"
#include "formats/step_reader.h"
#include "host/sim/sim_model.h"

namespace tarvenholm {

// The document titled `title`, whose root component carries the assembly's
// name, with `density` for every part. The body sources name `path`.
// `meshes` receives each part instance's triangulation by component name,
// the part's own list, not a copy.
SimDocumentSpec StepDocumentSpec(const StepAssembly& assembly,
                                 const std::string& title,
                                 const std::string& path, double density,
                                 ComponentMeshes* meshes);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_STEP_DOCUMENT_H_
