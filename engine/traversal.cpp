/*
 * Walks a component tree depth first and appends a record for each leaf that can be measured.
 * AccumulateComponent checks the suppression state, then either recurses into the children or
 * hands a childless component to MeasureLeaf. The order of host calls is part of the contract, so
 * moving a call or a check changes what the host has seen when an error stops the walk.
 */
#include "engine/traversal.h"

#include <string>
#include <vector>

#include "base/checked.h"
#include "base/error.h"
#include "base/transform.h"

namespace tarvenholm {

namespace {

// Completes the message of the subscript error when a property array is too short.
constexpr char kMassProperties[] = "the mass properties of a body";

// Whether a component in state `code` takes part, resolving it when a
// setting lets a lightweight or suppressed component in.
bool TakesPart(HostComponent& component, int16_t code,
               const TraversalSettings& settings) {
  if (code == kResolved) return true;
  if ((code == kLightweight && settings.UseLightweight != 0) ||
      (code == kSuppressed && settings.UseSuppressed != 0)) {
    // The change is made on the host's component and is not undone, even if a later step raises.
    component.SetSuppression(kResolved);
    return true;
  }
  // Unknown codes, such as 3 or -1, end here too: they are skipped without an error, whatever the
  // settings.
  return false;
}

void MeasureLeaf(const HostComponentPtr& component, BodyTable& table,
                 RecordObserver* observer) {
  const HostDocumentPtr document = component->GetModelDoc();
  if (!document) {
    throw Error(ErrorKind::kObjectRequired,
                "Object required: the document of a leaf component is "
                "missing, so its GetMassProperties2 cannot be called.");
  }
  int32_t status = 0;
  document->GetMassProperties2(status);
  // A nonzero status leaves the body out silently, before its density or body is asked for.
  if (status != 0) return;
  double density = document->GetUserPreferenceDoubleValue(kDensityPreference);
  const HostBodyPtr body = component->GetBody();
  if (!body) return;
  const std::vector<double> properties = body->GetMassProperties(density);
  // Room is made before the transform is asked for, so a full table stops
  // the walk before GetXform.
  table.GrowIfNeeded();
  const std::vector<double> xform = component->GetXform();
  Vector3 point;
  point.X = CheckedAt(properties, 0, kMassProperties);
  point.Y = CheckedAt(properties, 1, kMassProperties);
  point.Z = CheckedAt(properties, 2, kMassProperties);
  // The transform moves only the centroid; volume and mass are recorded as the body reports them.
  TransformPoint(point, xform);
  BodyRecord record;
  record.Centroid = point;
  record.Volume = CheckedAt(properties, 3, kMassProperties);
  // The highest index read, so an array of five elements raises here, before Write, and no partial
  // record is left.
  record.Mass = CheckedAt(properties, 5, kMassProperties);
  table.Write(record);
  // Called after Write, so the table already holds the record the observer is told of.
  if (observer != nullptr) observer->OnRecord(record, component, body);
}

}  // namespace

void AccumulateComponent(const HostComponentPtr& component,
                         const TraversalSettings& settings, BodyTable& table,
                         RecordObserver* observer) {
  if (!component) {
    throw Error(ErrorKind::kObjectRequired,
                "Object required: the component to measure is nothing.");
  }
  const int16_t code =
      CheckedNarrow16(component->GetSuppression(),
                      "reading the suppression state of a component");
  if (!TakesPart(*component, code, settings)) return;

  const std::vector<HostComponentPtr> children = component->GetChildren();
  // An empty array gives -1, which marks a leaf. With 32,769 children the bound is 32,768 and
  // raises before any child is visited.
  const int16_t upper = CheckedNarrow16(
      static_cast<int64_t>(children.size()) - 1,
      "taking the upper bound of the child array of a component");
  if (upper < 0) {
    MeasureLeaf(component, table, observer);
    return;
  }
  // The child index is 16-bit: stepping past the last of 32,768 children
  // overflows, as the host's own loop counter would.
  for (int16_t i = 0; i <= upper;
       i = CheckedAdd16(i, 1, "stepping to the next child of a component")) {
    const HostComponentPtr& child = children[static_cast<size_t>(i)];
    if (!child) {
      throw Error(ErrorKind::kObjectRequired,
                  "Object required: child " + std::to_string(i) +
                      " of a component is nothing.");
    }
    AccumulateComponent(child, settings, table, observer);
  }
}

}  // namespace tarvenholm
