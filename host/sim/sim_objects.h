// The simulated host: in-memory application, documents, components, bodies,
// features and sketch points implementing the interfaces of host/host.h the
// way the add-in relies on the real host to behave.
//
// Every object shares one SimHost (host/sim/sim_host.h): each host operation
// is recorded there and can be made to fail from there. The methods outside
// the host interfaces (builders, getters) are for the loader, the writer and
// tests; they are neither recorded nor subject to faults.
//
// Behaviour worth knowing:
// - SetSuppression(2) resolves a component for good; other codes are stored.
// - GetUserPreferenceDoubleValue(7) is the document's density; other keys 0.
// - GetMassProperties2 writes status 0 for a measurable document, else 1.
// - GetMassProperties(density) returns 12 values: centre x, y, z, volume,
//   surface area, mass (density x volume unless the body fixes its mass),
//   then six zero moments. A NaN or infinity in it, or in GetXform, raises
//   the floating-point error (invalid operation) as a binding would.
// - Features are kept oldest first; FeatureByPositionReverse(0) is the newest.
// - Insert3DSketch closes the sketch being edited, or else opens a new 3D
//   sketch ("3DSketch1", "3DSketch2", ...) as the newest feature. CreatePoint2
//   adds "Point1", "Point2", ... to the open sketch; with none open it does
//   nothing, as the host returns nothing then.
// - SelectByID / SelectByMark add to the selection and return whether they
//   found the entity: "SKETCH" a 3D sketch by name, "SKETCHPOINT" a point of
//   the sketch open for editing by its own name, "EXTSKETCHPOINT" a point as
//   "Point1@SketchName". EditSketch opens the first selected sketch.
// - InsertCoordinateSystem makes "Coordinate System1", ... the newest
//   feature, its origin the first selected sketch point (it follows the point
//   when the point moves); with no point selected it does nothing.
// - Renaming a feature to a name another feature holds fails (kHostCall).

#ifndef TARVENHOLM_HOST_SIM_SIM_OBJECTS_H_
#define TARVENHOLM_HOST_SIM_SIM_OBJECTS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "formats/assembly_description.h"
#include "host/host.h"
#include "host/sim/sim_host.h"

namespace tarvenholm {

class SimDocument;
class SimComponent;
class SimFeature;
class SimSketchPoint;

using SimHostPtr = std::shared_ptr<SimHost>;
using SimDocumentPtr = std::shared_ptr<SimDocument>;
using SimComponentPtr = std::shared_ptr<SimComponent>;
using SimFeaturePtr = std::shared_ptr<SimFeature>;
using SimSketchPointPtr = std::shared_ptr<SimSketchPoint>;

// Selection type codes of the simulated host other than components (20).
// They are the simulator's own; the add-in tests only for 20.
constexpr int32_t kSimSelectionTypeSketch = 9;
constexpr int32_t kSimSelectionTypeSketchPoint = 11;
constexpr int32_t kSimSelectionTypeFace = 2;

// Any selectable simulated object. A plain SimObject stands for an entity the
// add-in never uses as itself (a face, an edge): both views raise
// kTypeMismatch.
class SimObject : public HostObject {
 public:
  SimObject(SimHostPtr host, std::string kind, std::string label)
      : host_(std::move(host)),
        kind_(std::move(kind)),
        label_(std::move(label)) {}

  HostComponentPtr AsComponent() override;
  HostSketchPointPtr AsSketchPoint() override;

  const std::string& Kind() const { return kind_; }
  // The name the call record uses for this object.
  virtual std::string Label() const { return label_; }
  const SimHostPtr& Host() const { return host_; }

 protected:
  SimOutcome Enter(const char* operation, const std::string& args = "") {
    return host_->Enter(kind_, Label(), operation, args);
  }

  SimHostPtr host_;
  std::string kind_;
  std::string label_;
};

class SimBody : public HostBody {
 public:
  SimBody(SimHostPtr host, std::string label, const Vector3& centroid,
          double volume, std::optional<double> mass, double area = 0)
      : host_(std::move(host)),
        label_(std::move(label)),
        centroid_(centroid),
        volume_(volume),
        mass_(mass),
        area_(area) {}

  std::vector<double> GetMassProperties(double& density) override;

  const Vector3& Centroid() const { return centroid_; }
  double Volume() const { return volume_; }
  const std::optional<double>& FixedMass() const { return mass_; }
  double Area() const { return area_; }
  const SimBodySource& Source() const { return source_; }
  void SetSource(SimBodySource source) { source_ = std::move(source); }
  // The closed surfaces of a mesh body when they were counted, else 0.
  int64_t Shells() const { return shells_; }
  void SetShells(int64_t shells) { shells_ = shells; }
  const SimBodyInertia& Inertia() const { return inertia_; }
  void SetInertia(SimBodyInertia inertia) { inertia_ = std::move(inertia); }

 private:
  SimHostPtr host_;
  std::string label_;
  Vector3 centroid_;
  double volume_;
  std::optional<double> mass_;
  double area_;
  SimBodySource source_{"mass", "", ""};
  int64_t shells_ = 0;
  SimBodyInertia inertia_;
};
using SimBodyPtr = std::shared_ptr<SimBody>;

class SimComponent : public SimObject,
                     public HostComponent,
                     public std::enable_shared_from_this<SimComponent> {
 public:
  // `document` is the component's model document; `body` may be null.
  SimComponent(SimHostPtr host, std::string name, int32_t state,
               SimDocumentPtr document, SimBodyPtr body,
               std::vector<double> transform)
      : SimObject(std::move(host), "component", name),
        name_(std::move(name)),
        state_(state),
        document_(std::move(document)),
        body_(std::move(body)),
        transform_(std::move(transform)) {}

  HostComponentPtr AsComponent() override { return shared_from_this(); }

  std::string Name2() override;
  int32_t GetSuppression() override;
  void SetSuppression(int16_t state) override;
  std::vector<HostComponentPtr> GetChildren() override;
  HostDocumentPtr GetModelDoc() override;
  HostBodyPtr GetBody() override;
  std::vector<double> GetXform() override;

  const std::string& Name() const { return name_; }
  int32_t State() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  // A null child stands for an element the host gives as nothing.
  void AddChild(SimComponentPtr child) {
    children_.push_back(std::move(child));
  }
  const std::vector<SimComponentPtr>& Children() const { return children_; }
  const SimDocumentPtr& Document() const { return document_; }
  const SimBodyPtr& Body() const { return body_; }
  const std::vector<double>& Transform() const { return transform_; }

 private:
  std::string name_;
  int32_t state_;
  std::vector<SimComponentPtr> children_;
  SimDocumentPtr document_;
  SimBodyPtr body_;
  std::vector<double> transform_;
};

class SimSketchPoint : public SimObject,
                       public HostSketchPoint,
                       public std::enable_shared_from_this<SimSketchPoint> {
 public:
  SimSketchPoint(SimHostPtr host, std::string name, const Vector3& at,
                 std::weak_ptr<SimFeature> sketch)
      : SimObject(std::move(host), "sketch point", name),
        name_(std::move(name)),
        at_(at),
        sketch_(std::move(sketch)) {}

  HostSketchPointPtr AsSketchPoint() override { return shared_from_this(); }
  // "Point1@COV_Helper", with the sketch's current name.
  std::string Label() const override;

  void SetCoords(double& x, double& y, double& z) override;

  const std::string& Name() const { return name_; }
  const Vector3& At() const { return at_; }
  std::shared_ptr<SimFeature> Sketch() const { return sketch_.lock(); }

 private:
  std::string name_;
  Vector3 at_;
  std::weak_ptr<SimFeature> sketch_;
};

class SimFeature : public SimObject,
                   public HostFeature,
                   public std::enable_shared_from_this<SimFeature> {
 public:
  SimFeature(SimHostPtr host, std::string name, SimFeatureType type,
             std::weak_ptr<SimDocument> document)
      : SimObject(std::move(host), "feature", name),
        name_(std::move(name)),
        type_(type),
        document_(std::move(document)) {}

  std::string Label() const override { return name_; }

  std::string Name() override;
  // Fails with kHostCall when another feature of the document has the name.
  void Name(const std::string& new_name) override;

  const std::string& CurrentName() const { return name_; }
  SimFeatureType Type() const { return type_; }
  // A 3D sketch's points in creation order.
  const std::vector<SimSketchPointPtr>& Points() const { return points_; }
  SimSketchPointPtr FindPoint(const std::string& name) const;
  // Adds the next point, named "Point<n>" by creation order.
  SimSketchPointPtr AddPoint(const Vector3& at);
  // A coordinate system's origin point, which it follows.
  const SimSketchPointPtr& Origin() const { return origin_; }
  void SetOrigin(SimSketchPointPtr origin) { origin_ = std::move(origin); }

 private:
  std::string name_;
  SimFeatureType type_;
  std::weak_ptr<SimDocument> document_;
  std::vector<SimSketchPointPtr> points_;
  int next_point_ = 1;
  SimSketchPointPtr origin_;
};

// One entry of a document's selection. `object` may be null: the host then
// gives the entry's object as nothing.
struct SimSelectionEntry {
  std::shared_ptr<SimObject> object;
  int32_t type = 0;
  int16_t mark = 0;
};

class SimConfiguration : public HostConfiguration {
 public:
  SimConfiguration(SimHostPtr host, std::string label)
      : host_(std::move(host)), label_(std::move(label)) {}
  HostComponentPtr GetRootComponent() override;

  const SimComponentPtr& Root() const { return root_; }
  void SetRoot(SimComponentPtr root) { root_ = std::move(root); }

 private:
  SimHostPtr host_;
  std::string label_;
  SimComponentPtr root_;
};

class SimSelectionManager : public HostSelectionManager {
 public:
  SimSelectionManager(SimHostPtr host, std::string label,
                      std::weak_ptr<SimDocument> document)
      : host_(std::move(host)),
        label_(std::move(label)),
        document_(std::move(document)) {}

  int32_t GetSelectedObjectCount() override;
  HostObjectPtr GetSelectedObject2(int16_t& index) override;
  int32_t GetSelectedObjectType(int16_t& index) override;
  HostObjectPtr GetSelectedObject3(int16_t index) override;

 private:
  const SimSelectionEntry* Entry(int64_t index) const;

  SimHostPtr host_;
  std::string label_;
  std::weak_ptr<SimDocument> document_;
};

class SimDocument : public HostDocument,
                    public std::enable_shared_from_this<SimDocument> {
 public:
  // Documents are shared: make them with Create.
  static SimDocumentPtr Create(SimHostPtr host, const std::string& title,
                               double density = 1000);

  HostSelectionManagerPtr SelectionManager() override;
  std::string GetTitle() override;
  HostConfigurationPtr GetActiveConfiguration() override;
  void GetMassProperties2(int32_t& status) override;
  double GetUserPreferenceDoubleValue(int16_t preference) override;
  int32_t GetFeatureCount() override;
  HostFeaturePtr FeatureByPositionReverse(int32_t position) override;
  HostFeaturePtr FeatureByPositionReverse(int16_t position) override;
  bool SelectByID(const std::string& name, const std::string& type, int16_t x,
                  int16_t y, int16_t z) override;
  bool SelectByMark(const std::string& name, const std::string& type, int16_t x,
                    int16_t y, int16_t z, int16_t mark) override;
  void EditSketch() override;
  void ClearSelection() override;
  void Insert3DSketch() override;
  void CreatePoint2(double& x, double& y, double& z) override;
  void InsertCoordinateSystem(int16_t a, int16_t b, int16_t c) override;

  const SimHostPtr& Host() const { return host_; }
  const std::string& Title() const { return title_; }
  // The "$schema" link of the file the document came from, or empty.
  const std::string& SchemaLink() const { return schema_link_; }
  void SetSchemaLink(std::string link) { schema_link_ = std::move(link); }
  double Density() const { return density_; }
  void SetDensity(double density) { density_ = density; }
  bool Measurable() const { return measurable_; }
  void SetMeasurable(bool measurable) { measurable_ = measurable; }
  const SimComponentPtr& Root() const { return configuration_->Root(); }
  void SetRoot(SimComponentPtr root) {
    configuration_->SetRoot(std::move(root));
  }

  const std::vector<SimSelectionEntry>& Selection() const { return selection_; }
  void AddSelection(SimSelectionEntry entry) {
    selection_.push_back(std::move(entry));
  }
  // Selects `component` as a type-20 entry.
  void Select(const SimComponentPtr& component);

  // Features oldest first.
  const std::vector<SimFeaturePtr>& Features() const { return features_; }
  SimFeaturePtr FindFeature(const std::string& name) const;
  // These add a feature as the newest; they raise kBadInput when a feature
  // of that name exists.
  SimFeaturePtr AddSketch(const std::string& name,
                          const std::vector<Vector3>& points);
  SimFeaturePtr AddCoordinateSystem(const std::string& name,
                                    SimSketchPointPtr origin);
  SimFeaturePtr AddOtherFeature(const std::string& name);
  // Keeps the lookup by name true after `feature`, once `old_name`, took
  // its current name (SimFeature::Name calls it).
  void FeatureRenamed(const std::string& old_name,
                      const SimFeaturePtr& feature);
  // The sketch open for editing, or null.
  const SimFeaturePtr& EditedSketch() const { return edited_sketch_; }

 private:
  SimDocument(SimHostPtr host, std::string title, double density);

  SimOutcome Enter(const char* operation, const std::string& args = "") {
    return host_->Enter("document", title_, operation, args);
  }
  SimFeaturePtr AddFeature(const std::string& name, SimFeatureType type);
  std::string NextFreeName(const std::string& prefix, int& counter) const;
  HostFeaturePtr FeatureFromNewest(int64_t position) const;
  // The entity SelectByID and SelectByMark name, with its type code.
  bool Find(const std::string& name, const std::string& type,
            SimSelectionEntry& entry) const;

  SimHostPtr host_;
  std::string title_;
  std::string schema_link_;
  double density_;
  bool measurable_ = true;
  std::shared_ptr<SimConfiguration> configuration_;
  std::shared_ptr<SimSelectionManager> selection_manager_;
  std::vector<SimSelectionEntry> selection_;
  std::vector<SimFeaturePtr> features_;
  // The features by current name, so a lookup does not walk the list.
  std::unordered_map<std::string, SimFeaturePtr> features_by_name_;
  SimFeaturePtr edited_sketch_;
  int next_sketch_ = 1;
  int next_coordinate_system_ = 1;
};

struct SimMenuItem {
  int32_t doc_type = 0;
  int32_t cookie = 0;
  std::string text;  // "Tarvenholm...@Quorvel"
  int32_t position = 0;
  std::string callback;
  std::string enable_method;
  std::string hint;
};

struct SimMenu {
  int32_t doc_type = 0;
  std::string name;
  int32_t position = 0;
  std::vector<SimMenuItem> items;
};

class SimApplication : public HostApplication {
 public:
  explicit SimApplication(SimHostPtr host) : host_(std::move(host)) {}

  HostDocumentPtr ActiveDoc() override;
  bool SetAddinCallbackInfo(int32_t module_handle, AddinCallbacks& callbacks,
                            int32_t cookie) override;
  int32_t AddMenu(int32_t doc_type, const std::string& menu,
                  int32_t position) override;
  bool AddMenuItem2(int32_t doc_type, int32_t cookie,
                    const std::string& menu_item, int32_t position,
                    const std::string& menu_callback,
                    const std::string& menu_enable_method,
                    const std::string& hint) override;
  bool RemoveMenu(int32_t doc_type, const std::string& menu_item,
                  const std::string& callback_fcn_and_module) override;

  const SimHostPtr& Host() const { return host_; }
  const SimDocumentPtr& ActiveDocument() const { return active_; }
  void SetActiveDocument(SimDocumentPtr document) {
    active_ = std::move(document);
  }

  // What SetAddinCallbackInfo was given last; callbacks null before.
  AddinCallbacks* Callbacks() const { return callbacks_; }
  int32_t ModuleHandle() const { return module_handle_; }
  int32_t Cookie() const { return cookie_; }
  // The menus in the order they were added, each with its items.
  const std::vector<SimMenu>& Menus() const { return menus_; }

  // Picks a menu item the way a user would: `text` is the item's caption
  // ("Tarvenholm...") or its full text ("Tarvenholm...@Quorvel"). Calls the
  // registered callback object by the item's callback name. Raises
  // kBadInput when no menu holds such an item or no callback object is
  // registered; whatever the callback raises passes through.
  void PickMenuItem(const std::string& text);

 private:
  SimOutcome Enter(const char* operation, const std::string& args = "") {
    return host_->Enter("application", "Application", operation, args);
  }

  SimHostPtr host_;
  SimDocumentPtr active_;
  AddinCallbacks* callbacks_ = nullptr;
  int32_t module_handle_ = 0;
  int32_t cookie_ = 0;
  std::vector<SimMenu> menus_;
};
using SimApplicationPtr = std::shared_ptr<SimApplication>;

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_SIM_OBJECTS_H_
