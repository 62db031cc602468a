/*
 * Implements the simulated host's operations on in-memory objects. A host operation first reports
 * itself to the shared SimHost through Enter and only then reads or changes state, so an error
 * raised there leaves the object as it was; the returned outcome can also ask for a null result or
 * a shortened array. The document owns the features, the selection and the sketch open for
 * editing, while features, points and the selection manager refer back to their owner weakly.
 * Calls build on that state: a sketch must be selected before EditSketch opens it, and a point
 * before InsertCoordinateSystem uses it.
 */
#include "host/sim/sim_objects.h"

#include <algorithm>
#include <cmath>

#include "base/checked.h"

namespace tarvenholm {

namespace {

// Returns the error for the caller to throw, so the throw stands in the method itself and no
// return value is needed after it.
Error TypeMismatch(const std::string& kind, const std::string& label,
                   const char* wanted) {
  return Error(ErrorKind::kTypeMismatch, "Type mismatch: the selected " + kind +
                                             " '" + label + "' is not a " +
                                             wanted + ".");
}

// The binding rejects a NaN or infinity when it converts a host array.
void RejectNonFinite(const std::vector<double>& values, SimHost& host) {
  for (double value : values) {
    if (!std::isfinite(value)) {
      // Noted before raising, so the host keeps the fact after the error has unwound the call.
      // Values after the first bad one are not looked at.
      host.NoteNonFinite();
      RaiseFloatError(FloatCause::kInvalid);
    }
  }
}

// Shortens, never lengthens: with 12 values, a limit of 3 leaves 3, while a limit of 20 or none
// leaves 12.
template <typename T>
void Truncate(std::vector<T>& values, const SimOutcome& outcome) {
  if (outcome.truncate_to && *outcome.truncate_to < values.size()) {
    values.resize(*outcome.truncate_to);
  }
}

}  // namespace

// --- SimObject ---

HostComponentPtr SimObject::AsComponent() {
  // Label() is virtual, so the message carries the object's current name. SimComponent overrides
  // this view and SimSketchPoint the other to return themselves.
  throw TypeMismatch(kind_, Label(), "component");
}

HostSketchPointPtr SimObject::AsSketchPoint() {
  throw TypeMismatch(kind_, Label(), "sketch point");
}

// --- SimBody ---

std::vector<double> SimBody::GetMassProperties(double& density) {
  SimOutcome outcome =
      host_->Enter("body", label_, "GetMassProperties", SimArgs(density));
  // A fixed mass wins over the density passed in. Without one, density 2700 and volume 0.002 give
  // 5.4.
  const double mass = mass_ ? *mass_ : density * volume_;
  std::vector<double> values = {centroid_.X, centroid_.Y, centroid_.Z, volume_,
                                area_,       mass,        0,           0,
                                0,           0,           0,           0};
  // Cut before the check, so a NaN in the part cut off raises nothing: a NaN mass, at index 5,
  // goes unnoticed when 5 values are kept.
  Truncate(values, outcome);
  RejectNonFinite(values, *host_);
  return values;
}

// --- SimComponent ---

std::string SimComponent::Name2() {
  Enter("Name2");
  return name_;
}

int32_t SimComponent::GetSuppression() {
  Enter("GetSuppression");
  return state_;
}

void SimComponent::SetSuppression(int16_t state) {
  Enter("SetSuppression", SimArgs(state));
  state_ = state;
}

std::vector<HostComponentPtr> SimComponent::GetChildren() {
  SimOutcome outcome = Enter("GetChildren");
  // Null children stay in as null elements, so the positions match the stored list. The others are
  // the live components themselves, not copies.
  std::vector<HostComponentPtr> children(children_.begin(), children_.end());
  Truncate(children, outcome);
  return children;
}

HostDocumentPtr SimComponent::GetModelDoc() {
  SimOutcome outcome = Enter("GetModelDoc");
  // The caller cannot tell this null from that of a component made without a document.
  if (outcome.return_nothing) return nullptr;
  return document_;
}

HostBodyPtr SimComponent::GetBody() {
  SimOutcome outcome = Enter("GetBody");
  if (outcome.return_nothing) return nullptr;
  return body_;
}

std::vector<double> SimComponent::GetXform() {
  SimOutcome outcome = Enter("GetXform");
  // Works on a copy, so a shortened answer leaves the stored transform whole.
  std::vector<double> values = transform_;
  Truncate(values, outcome);
  RejectNonFinite(values, *host_);
  return values;
}

// --- SimSketchPoint ---

std::string SimSketchPoint::Label() const {
  // Once the sketch is gone the label falls back to the bare point name.
  std::shared_ptr<SimFeature> sketch = sketch_.lock();
  return sketch ? name_ + "@" + sketch->CurrentName() : name_;
}

void SimSketchPoint::SetCoords(double& x, double& y, double& z) {
  Enter("SetCoords", SimArgs(x, y, z));
  // Changed in place: coordinate systems hold a pointer to this same point, which is how they
  // follow it.
  at_ = Vector3{x, y, z};
}

// --- SimFeature ---

std::string SimFeature::Name() {
  Enter("Name");
  return name_;
}

void SimFeature::Name(const std::string& new_name) {
  // Label() is the feature's name, so the call is recorded under the old name with the new one as
  // its argument.
  Enter("Name", SimArgs(new_name));
  // With the document gone there is no list of names to keep unique, and the rename goes ahead
  // unchecked.
  SimDocumentPtr document = document_.lock();
  if (document) {
    SimFeaturePtr holder = document->FindFeature(new_name);
    // A feature may be given the name it already has; only a different holder is refused, before
    // anything has changed.
    if (holder && holder.get() != this) {
      throw Error(ErrorKind::kHostCall,
                  "Name failed: the document already has a feature named '" +
                      new_name + "'.");
    }
  }
  // Copied because the next line overwrites it. The document is told last, since FeatureRenamed
  // reads the new name from the feature.
  const std::string old_name = name_;
  name_ = new_name;
  if (document) document->FeatureRenamed(old_name, shared_from_this());
}

SimSketchPointPtr SimFeature::FindPoint(const std::string& name) const {
  for (const SimSketchPointPtr& point : points_) {
    if (point->Name() == name) return point;
  }
  return nullptr;
}

SimSketchPointPtr SimFeature::AddPoint(const Vector3& at) {
  // The link back to the sketch is weak, because the sketch owns its points and two strong links
  // would keep both alive for good. weak_from_this needs the feature to be held by a shared
  // pointer, as AddFeature arranges.
  auto point = std::make_shared<SimSketchPoint>(
      host_, "Point" + std::to_string(next_point_++), at, weak_from_this());
  points_.push_back(point);
  return point;
}

// --- SimConfiguration ---

HostComponentPtr SimConfiguration::GetRootComponent() {
  SimOutcome outcome =
      host_->Enter("configuration", label_, "GetRootComponent", "");
  // The root is also null until SetRoot has been called.
  if (outcome.return_nothing) return nullptr;
  return root_;
}

// --- SimSelectionManager ---

const SimSelectionEntry* SimSelectionManager::Entry(int64_t index) const {
  // The result points into the document's own vector, so it may be used only until the selection
  // next changes.
  SimDocumentPtr document = document_.lock();
  if (!document) return nullptr;
  const std::vector<SimSelectionEntry>& entries = document->Selection();
  // Positions count from 1: with 3 entries, 1 to 3 map to elements 0 to 2, while 0, -1 and 4 give
  // null.
  if (index < 1 || index > static_cast<int64_t>(entries.size())) {
    return nullptr;
  }
  return &entries[static_cast<size_t>(index - 1)];
}

int32_t SimSelectionManager::GetSelectedObjectCount() {
  host_->Enter("selection manager", label_, "GetSelectedObjectCount", "");
  SimDocumentPtr document = document_.lock();
  return document ? static_cast<int32_t>(document->Selection().size()) : 0;
}

HostObjectPtr SimSelectionManager::GetSelectedObject2(int16_t& index) {
  SimOutcome outcome = host_->Enter("selection manager", label_,
                                    "GetSelectedObject2", SimArgs(index));
  const SimSelectionEntry* entry = Entry(index);
  // An index out of range and a requested empty answer look the same to the caller, and so does an
  // entry whose object is null.
  if (outcome.return_nothing || entry == nullptr) return nullptr;
  return entry->object;
}

int32_t SimSelectionManager::GetSelectedObjectType(int16_t& index) {
  host_->Enter("selection manager", label_, "GetSelectedObjectType",
               SimArgs(index));
  const SimSelectionEntry* entry = Entry(index);
  // 0 stands for no such entry. The host's outcome is not consulted, as there is no object to
  // withhold.
  return entry ? entry->type : 0;
}

// The same lookup as GetSelectedObject2, with the index taken by value and the call recorded under
// its own name.
HostObjectPtr SimSelectionManager::GetSelectedObject3(int16_t index) {
  SimOutcome outcome = host_->Enter("selection manager", label_,
                                    "GetSelectedObject3", SimArgs(index));
  const SimSelectionEntry* entry = Entry(index);
  if (outcome.return_nothing || entry == nullptr) return nullptr;
  return entry->object;
}

// --- SimDocument ---

SimDocument::SimDocument(SimHostPtr host, std::string title, double density)
    : host_(std::move(host)), title_(std::move(title)), density_(density) {}

SimDocumentPtr SimDocument::Create(SimHostPtr host, const std::string& title,
                                   double density) {
  // The constructor is private, so make_shared cannot reach it.
  SimDocumentPtr document(new SimDocument(host, title, density));
  // Has to be set before the document is handed out: Root() and SetRoot() use the configuration
  // without a null check.
  document->configuration_ =
      std::make_shared<SimConfiguration>(host, "Configuration of " + title);
  // Made only now because the manager takes a weak pointer, which needs a document already owned
  // by a shared one.
  document->selection_manager_ = std::make_shared<SimSelectionManager>(
      host, "SelectionManager of " + title, document);
  return document;
}

HostSelectionManagerPtr SimDocument::SelectionManager() {
  SimOutcome outcome = Enter("SelectionManager");
  if (outcome.return_nothing) return nullptr;
  return selection_manager_;
}

std::string SimDocument::GetTitle() {
  Enter("GetTitle");
  return title_;
}

HostConfigurationPtr SimDocument::GetActiveConfiguration() {
  SimOutcome outcome = Enter("GetActiveConfiguration");
  if (outcome.return_nothing) return nullptr;
  return configuration_;
}

void SimDocument::GetMassProperties2(int32_t& status) {
  // Recorded before the write, so the record shows the status as the caller passed it in.
  Enter("GetMassProperties2", SimArgs(status));
  status = measurable_ ? 0 : 1;
}

double SimDocument::GetUserPreferenceDoubleValue(int16_t preference) {
  Enter("GetUserPreferenceDoubleValue", SimArgs(preference));
  return preference == kDensityPreference ? density_ : 0;
}

int32_t SimDocument::GetFeatureCount() {
  Enter("GetFeatureCount");
  return static_cast<int32_t>(features_.size());
}

// With 4 features, position 0 is element 3 and position 3 is element 0; -1 and 4 give null. Each
// feature added moves the older ones up by one position. The 64-bit parameter takes both public
// widths without loss.
HostFeaturePtr SimDocument::FeatureFromNewest(int64_t position) const {
  const int64_t count = static_cast<int64_t>(features_.size());
  if (position < 0 || position >= count) return nullptr;
  return features_[static_cast<size_t>(count - 1 - position)];
}

HostFeaturePtr SimDocument::FeatureByPositionReverse(int32_t position) {
  SimOutcome outcome = Enter("FeatureByPositionReverse", SimArgs(position));
  if (outcome.return_nothing) return nullptr;
  return FeatureFromNewest(position);
}

// Differs from the 32-bit overload only in the argument's width; both are recorded under the same
// operation name.
HostFeaturePtr SimDocument::FeatureByPositionReverse(int16_t position) {
  SimOutcome outcome = Enter("FeatureByPositionReverse", SimArgs(position));
  if (outcome.return_nothing) return nullptr;
  return FeatureFromNewest(position);
}

// Fills `entry` only on success and leaves its mark to the caller.
bool SimDocument::Find(const std::string& name, const std::string& type,
                       SimSelectionEntry& entry) const {
  if (type == "SKETCH") {
    SimFeaturePtr feature = FindFeature(name);
    if (!feature || feature->Type() != SimFeatureType::kSketch3D) return false;
    entry.object = feature;
    entry.type = kSimSelectionTypeSketch;
    return true;
  }
  SimFeaturePtr sketch;
  std::string point_name = name;
  if (type == "SKETCHPOINT") {
    // Null when no sketch is open, which the check below turns into "not found".
    sketch = edited_sketch_;
  } else if (type == "EXTSKETCHPOINT") {
    // Split at the first '@', so "Point1@My@Sketch" means point "Point1" of the sketch
    // "My@Sketch".
    const size_t at = name.find('@');
    if (at == std::string::npos) return false;
    point_name = name.substr(0, at);
    sketch = FindFeature(name.substr(at + 1));
    if (sketch && sketch->Type() != SimFeatureType::kSketch3D) sketch = nullptr;
  } else {
    return false;
  }
  if (!sketch) return false;
  SimSketchPointPtr point = sketch->FindPoint(point_name);
  if (!point) return false;
  entry.object = point;
  entry.type = kSimSelectionTypeSketchPoint;
  return true;
}

bool SimDocument::SelectByID(const std::string& name, const std::string& type,
                             int16_t x, int16_t y, int16_t z) {
  // The coordinates are recorded but play no part in the search, which goes by name and type.
  Enter("SelectByID", SimArgs(name, type, x, y, z));
  SimSelectionEntry entry;
  if (!Find(name, type, entry)) return false;
  // Appended without looking for duplicates: selecting the same entity twice makes two entries.
  selection_.push_back(entry);
  return true;
}

bool SimDocument::SelectByMark(const std::string& name, const std::string& type,
                               int16_t x, int16_t y, int16_t z, int16_t mark) {
  Enter("SelectByMark", SimArgs(name, type, x, y, z, mark));
  SimSelectionEntry entry;
  if (!Find(name, type, entry)) return false;
  // The mark is stored with the entry; the selection manager's lookups do not use it.
  entry.mark = mark;
  selection_.push_back(entry);
  return true;
}

void SimDocument::EditSketch() {
  Enter("EditSketch");
  for (const SimSelectionEntry& entry : selection_) {
    auto feature = std::dynamic_pointer_cast<SimFeature>(entry.object);
    if (feature && feature->Type() == SimFeatureType::kSketch3D) {
      // Replaces a sketch that is already open. If the selection holds no 3D sketch, the open one
      // stays open.
      edited_sketch_ = feature;
      return;
    }
  }
}

void SimDocument::ClearSelection() {
  Enter("ClearSelection");
  // A sketch open for editing stays open.
  selection_.clear();
}

// The caller's counter moves past every number tried and is never set back. With counter 1 and
// "3DSketch1" taken, this returns "3DSketch2" and leaves the counter at 3.
std::string SimDocument::NextFreeName(const std::string& prefix,
                                      int& counter) const {
  std::string name;
  do {
    name = prefix + std::to_string(counter++);
  } while (FindFeature(name));
  return name;
}

void SimDocument::Insert3DSketch() {
  Enter("Insert3DSketch");
  if (edited_sketch_) {
    // Closing only drops this pointer; the sketch and its points remain in the feature list.
    edited_sketch_ = nullptr;
    return;
  }
  edited_sketch_ = AddFeature(NextFreeName("3DSketch", next_sketch_),
                              SimFeatureType::kSketch3D);
}

void SimDocument::CreatePoint2(double& x, double& y, double& z) {
  Enter("CreatePoint2", SimArgs(x, y, z));
  // The new point is not selected. InsertCoordinateSystem finds it only after a SelectByID or
  // SelectByMark call.
  if (edited_sketch_) edited_sketch_->AddPoint(Vector3{x, y, z});
}

void SimDocument::InsertCoordinateSystem(int16_t a, int16_t b, int16_t c) {
  Enter("InsertCoordinateSystem", SimArgs(a, b, c));
  for (const SimSelectionEntry& entry : selection_) {
    // The cast gives null for other kinds of object and for entries without one, so both are
    // passed over. The three integers are only recorded.
    auto point = std::dynamic_pointer_cast<SimSketchPoint>(entry.object);
    if (point) {
      SimFeaturePtr system =
          AddFeature(NextFreeName("Coordinate System", next_coordinate_system_),
                     SimFeatureType::kCoordinateSystem);
      // Shares the point instead of copying its place, so later SetCoords calls move the origin
      // too.
      system->SetOrigin(point);
      return;
    }
  }
}

void SimDocument::Select(const SimComponentPtr& component) {
  selection_.push_back(
      SimSelectionEntry{component, kSelectionTypeComponent, 0});
}

SimFeaturePtr SimDocument::FindFeature(const std::string& name) const {
  auto found = features_by_name_.find(name);
  return found == features_by_name_.end() ? nullptr : found->second;
}

void SimDocument::FeatureRenamed(const std::string& old_name,
                                 const SimFeaturePtr& feature) {
  auto found = features_by_name_.find(old_name);
  // Erases only an entry that belongs to this feature. Renaming "A" to "B" removes "A" and adds
  // "B"; renaming "A" to "A" removes the entry and puts it back.
  if (found != features_by_name_.end() && found->second == feature) {
    features_by_name_.erase(found);
  }
  features_by_name_[feature->CurrentName()] = feature;
}

SimFeaturePtr SimDocument::AddFeature(const std::string& name,
                                      SimFeatureType type) {
  // Checked before anything is added, so a refused name leaves both the list and the lookup
  // unchanged.
  if (FindFeature(name)) {
    throw Error(ErrorKind::kBadInput, "The document '" + title_ +
                                          "' already has a feature named '" +
                                          name + "'.");
  }
  auto feature =
      std::make_shared<SimFeature>(host_, name, type, weak_from_this());
  // The list keeps the order and the map serves lookups by name; a feature has to be in both.
  features_.push_back(feature);
  features_by_name_.emplace(name, feature);
  return feature;
}

SimFeaturePtr SimDocument::AddSketch(const std::string& name,
                                     const std::vector<Vector3>& points) {
  SimFeaturePtr sketch = AddFeature(name, SimFeatureType::kSketch3D);
  // Names follow the vector's order, from "Point1". The sketch is not opened for editing.
  for (const Vector3& at : points) sketch->AddPoint(at);
  return sketch;
}

SimFeaturePtr SimDocument::AddCoordinateSystem(const std::string& name,
                                               SimSketchPointPtr origin) {
  SimFeaturePtr system = AddFeature(name, SimFeatureType::kCoordinateSystem);
  system->SetOrigin(std::move(origin));
  return system;
}

SimFeaturePtr SimDocument::AddOtherFeature(const std::string& name) {
  return AddFeature(name, SimFeatureType::kOther);
}

// --- SimApplication ---

HostDocumentPtr SimApplication::ActiveDoc() {
  SimOutcome outcome = Enter("ActiveDoc");
  if (outcome.return_nothing) return nullptr;
  return active_;
}

bool SimApplication::SetAddinCallbackInfo(int32_t module_handle,
                                          AddinCallbacks& callbacks,
                                          int32_t cookie) {
  Enter("SetAddinCallbackInfo", SimArgs(module_handle, cookie));
  // Kept as a plain pointer, so the callback object must live as long as menu items can be picked.
  callbacks_ = &callbacks;
  module_handle_ = module_handle;
  cookie_ = cookie;
  return true;
}

int32_t SimApplication::AddMenu(int32_t doc_type, const std::string& menu,
                                int32_t position) {
  Enter("AddMenu", SimArgs(doc_type, menu, position));
  menus_.push_back(SimMenu{doc_type, menu, position, {}});
  // The number of menus after adding, so the first call returns 1. Menus of equal name are not
  // merged.
  return static_cast<int32_t>(menus_.size());
}

bool SimApplication::AddMenuItem2(int32_t doc_type, int32_t cookie,
                                  const std::string& menu_item,
                                  int32_t position,
                                  const std::string& menu_callback,
                                  const std::string& menu_enable_method,
                                  const std::string& hint) {
  Enter("AddMenuItem2", SimArgs(doc_type, cookie, menu_item, position,
                                menu_callback, menu_enable_method, hint));
  // The text has the form "caption@menu": "Tarvenholm...@Quorvel" goes into the menu "Quorvel".
  // That menu must have been added before with the same document type, or the result is false.
  const size_t at = menu_item.find('@');
  if (at == std::string::npos) return false;
  const std::string menu_name = menu_item.substr(at + 1);
  for (SimMenu& menu : menus_) {
    if (menu.doc_type == doc_type && menu.name == menu_name) {
      menu.items.push_back(SimMenuItem{doc_type, cookie, menu_item, position,
                                       menu_callback, menu_enable_method,
                                       hint});
      return true;
    }
  }
  return false;
}

bool SimApplication::RemoveMenu(int32_t doc_type, const std::string& menu_item,
                                const std::string& callback_fcn_and_module) {
  Enter("RemoveMenu", SimArgs(doc_type, menu_item, callback_fcn_and_module));
  for (auto it = menus_.begin(); it != menus_.end(); ++it) {
    // Compares with the menu's own name, not with its items' texts; the items go with the menu.
    // Erasing invalidates the iterator, so the loop ends at the first match.
    if (it->doc_type == doc_type && it->name == menu_item) {
      menus_.erase(it);
      return true;
    }
  }
  return false;
}

void SimApplication::PickMenuItem(const std::string& text) {
  for (const SimMenu& menu : menus_) {
    for (const SimMenuItem& item : menu.items) {
      const std::string caption = item.text.substr(0, item.text.find('@'));
      // The first match in menu order wins, so a caption used in two menus picks the earlier one;
      // the full text tells them apart.
      if (item.text != text && caption != text) continue;
      // Tested only after a match, so an unknown item is reported as such even when no callback
      // object is registered.
      if (callbacks_ == nullptr) {
        throw Error(ErrorKind::kBadInput,
                    "The menu item '" + item.text +
                        "' has no callback object to call.");
      }
      // Copied: the callback may remove the menu that holds the item.
      const std::string callback = item.callback;
      callbacks_->InvokeByName(callback);
      // Leaves at once, because the callback may have changed the menus and the loops' references
      // may no longer be valid.
      return;
    }
  }
  throw Error(ErrorKind::kBadInput, "No menu holds an item '" + text + "'.");
}

}  // namespace tarvenholm
