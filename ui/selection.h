// Choosing what the properties dialog measures: every component the user
// selected in the active assembly, or the whole assembly through the root
// component of the active configuration when no component is selected.

#ifndef TARVENHOLM_UI_SELECTION_H_
#define TARVENHOLM_UI_SELECTION_H_

#include "engine/body_table.h"
#include "engine/traversal.h"
#include "host/host.h"
#include "ui/controls.h"

namespace tarvenholm {

// For each selected entry of type 20 with an object, in selection order,
// adds the component's Name2 to `list` and then walks it into `table`.
// Without one, adds the document's title and walks the root component, if
// there is one. A selection count above 32767 raises the overflow error
// before any entry is read. Raises at the first failed host call; lines and
// records added until then stay.
void GatherSelection(const HostDocumentPtr& model,
                     const HostSelectionManagerPtr& sel_mgr, ListBox& list,
                     const TraversalSettings& settings, BodyTable& table,
                     RecordObserver* observer = nullptr);

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_SELECTION_H_
