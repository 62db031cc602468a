// The walk over the component tree: every measured leaf body appends one
// record to the body table, under the suppression and lightweight rules.

#ifndef TARVENHOLM_ENGINE_TRAVERSAL_H_
#define TARVENHOLM_ENGINE_TRAVERSAL_H_

#include <cstdint>

#include "engine/body_table.h"
#include "host/host.h"

namespace tarvenholm {

// Told of each record as it is appended, with the leaf component and body it
// came from. It must make no host call through these objects for the add-in;
// the console host uses it to name bodies and reach their geometry.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  virtual void OnRecord(const BodyRecord& record,
                        const HostComponentPtr& component,
                        const HostBodyPtr& body) = 0;
};

struct TraversalSettings {
  int16_t UseSuppressed = 0;
  int16_t UseLightweight = 0;
};

// Walks `component` and everything below it into `table`, making exactly the
// host calls of the measurement in their order. Raises on the first failure;
// records appended and components resolved up to then stay.
void AccumulateComponent(const HostComponentPtr& component,
                         const TraversalSettings& settings, BodyTable& table,
                         RecordObserver* observer = nullptr);

}  // namespace tarvenholm

#endif  // TARVENHOLM_ENGINE_TRAVERSAL_H_
