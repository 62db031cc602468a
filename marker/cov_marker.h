// The centre-of-volume marker in the active document: a 3D sketch named
// "COV_Helper" holding one point at the centre of volume, and a coordinate
// system named "Center of Volume" whose origin is that point. The first marked
// measurement creates both; later ones find the sketch by its name and move
// its point. The add-in keeps no record of the marker besides that name.

#ifndef TARVENHOLM_MARKER_COV_MARKER_H_
#define TARVENHOLM_MARKER_COV_MARKER_H_

#include "base/geometry.h"
#include "host/host.h"

namespace tarvenholm {

extern const char kMarkerSketchName[];  // "COV_Helper"
extern const char kMarkerAxesName[];    // "Center of Volume"

// Moves the marker's point to `center` (metres, assembly coordinates) when
// the document has a feature named exactly "COV_Helper", searching newest
// first; returns false, having changed nothing, when it has none. A host
// call that fails after the sketch was opened for editing closes the sketch
// again before the error goes on.
bool MoveCovMarker(const HostDocumentPtr& model,
                   const HostSelectionManagerPtr& sel_mgr,
                   const Vector3& center);

// Moves an existing marker, or creates the sketch, its point and the
// coordinate system and names them. Raises at the first failed host call;
// what was done before stays, except that a sketch this call opened is
// closed again.
void PlaceCovMarker(const HostDocumentPtr& model,
                    const HostSelectionManagerPtr& sel_mgr,
                    const Vector3& center);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MARKER_COV_MARKER_H_
