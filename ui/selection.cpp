/*
 * Makes one pass over the host's selection, listing and walking each component at once, and falls
 * back to the root component only when that pass found none. Lines and records are added as the
 * pass goes, with no rollback, so a caller that sees an error finds the work done up to it.
 */
#include "ui/selection.h"

#include <cstdint>

#include "base/checked.h"
#include "base/error.h"

namespace tarvenholm {

void GatherSelection(const HostDocumentPtr& model,
                     const HostSelectionManagerPtr& sel_mgr, ListBox& list,
                     const TraversalSettings& settings, BodyTable& table,
                     RecordObserver* observer) {
  const int32_t count = sel_mgr->GetSelectedObjectCount();
  bool found = false;
  if (count > 0) {
    const int16_t last =
        CheckedNarrow16(count, "counting the selected entries");
    // The index is 16-bit, as the host's selection operations take it; the
    // loop counter is wider so that a selection of exactly 32767 entries
    // ends after its last entry instead of overflowing.
    for (int32_t i = 1; i <= last; ++i) {
      // The host's calls take the index by non-const reference, so each pass hands them its own
      // 16-bit copy and the loop counter stays out of their reach.
      int16_t index = static_cast<int16_t>(i);
      HostObjectPtr object = sel_mgr->GetSelectedObject2(index);
      const int16_t type =
          CheckedNarrow16(sel_mgr->GetSelectedObjectType(index),
                          "reading the type of a selected entry");
      // Skipped entries leave found unset, so a selection of faces alone measures the whole
      // assembly.
      if (type != kSelectionTypeComponent || !object) continue;
      HostComponentPtr component = object->AsComponent();
      if (!component) {
        throw Error(ErrorKind::kTypeMismatch,
                    "Selected entry " + std::to_string(i) +
                        " has the component type but is not a component.");
      }
      found = true;
      list.AddItem(component->Name2());
      AccumulateComponent(component, settings, table, observer);
    }
  }
  if (found) return;

  // The title is listed before the configuration is checked, so it stays in the list when that
  // check raises.
  list.AddItem(model->GetTitle());
  HostConfigurationPtr configuration = model->GetActiveConfiguration();
  if (!configuration) {
    throw Error(ErrorKind::kObjectRequired,
                "The active document has no active configuration to measure.");
  }
  HostComponentPtr root = configuration->GetRootComponent();
  if (root) AccumulateComponent(root, settings, table, observer);
}

}  // namespace tarvenholm
