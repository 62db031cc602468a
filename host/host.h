// The host objects the add-in calls, one abstract class per kind of object,
// one method per host operation, named as the host names it. Quantities are
// the host's SI units: metres, kilograms, cubic metres. "Nothing" is a null
// pointer. A failed call, or a result of the wrong kind, raises
// tarvenholm::Error where the binding converts it (kHostCall with the
// operation's name and the host's text, kTypeMismatch, kSubscript, or the
// floating-point error for a NaN or infinity).
//
// Integer arguments keep the width the add-in passes: `int16_t` for the
// host's Integer, `int32_t` for its Long. Arguments the add-in passes by
// reference are non-const references.

#ifndef TARVENHOLM_HOST_HOST_H_
#define TARVENHOLM_HOST_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvenholm {

class HostObject;
class HostDocument;
class HostSelectionManager;
class HostConfiguration;
class HostComponent;
class HostBody;
class HostFeature;
class HostSketchPoint;
class AddinCallbacks;

using HostObjectPtr = std::shared_ptr<HostObject>;
using HostDocumentPtr = std::shared_ptr<HostDocument>;
using HostSelectionManagerPtr = std::shared_ptr<HostSelectionManager>;
using HostConfigurationPtr = std::shared_ptr<HostConfiguration>;
using HostComponentPtr = std::shared_ptr<HostComponent>;
using HostBodyPtr = std::shared_ptr<HostBody>;
using HostFeaturePtr = std::shared_ptr<HostFeature>;
using HostSketchPointPtr = std::shared_ptr<HostSketchPoint>;

// Selection type code of a component.
constexpr int16_t kSelectionTypeComponent = 20;
// Suppression codes.
constexpr int16_t kSuppressed = 0;
constexpr int16_t kLightweight = 1;
constexpr int16_t kResolved = 2;
// Document type of assembly documents, for menus.
constexpr int32_t kAssemblyDocumentType = 2;
// Preference key of a document's material density.
constexpr int16_t kDensityPreference = 7;

// Any host object. A selected entry is only known as an object until its type
// code says what it is; these views give it as the kind the add-in needs and
// raise kTypeMismatch when the object is not of that kind.
class HostObject {
 public:
  virtual ~HostObject() = default;
  virtual HostComponentPtr AsComponent() = 0;
  virtual HostSketchPointPtr AsSketchPoint() = 0;
};

// The object the host calls back by name: the add-in's Application. The
// console host's simulated application invokes the menu callbacks through it;
// the COM binding hands the host the IDispatch behind it.
class AddinCallbacks {
 public:
  virtual ~AddinCallbacks() = default;
  // Runs the public method named `method` ("OnTarvenholm", "OnOptions").
  virtual void InvokeByName(const std::string& method) = 0;
};

class HostApplication {
 public:
  virtual ~HostApplication() = default;
  // The active document, or nothing.
  virtual HostDocumentPtr ActiveDoc() = 0;
  virtual bool SetAddinCallbackInfo(int32_t module_handle,
                                    AddinCallbacks& callbacks,
                                    int32_t cookie) = 0;
  virtual int32_t AddMenu(int32_t doc_type, const std::string& menu,
                          int32_t position) = 0;
  virtual bool AddMenuItem2(int32_t doc_type, int32_t cookie,
                            const std::string& menu_item, int32_t position,
                            const std::string& menu_callback,
                            const std::string& menu_enable_method,
                            const std::string& hint) = 0;
  virtual bool RemoveMenu(int32_t doc_type, const std::string& menu_item,
                          const std::string& callback_fcn_and_module) = 0;
};

class HostDocument {
 public:
  virtual ~HostDocument() = default;
  virtual HostSelectionManagerPtr SelectionManager() = 0;
  virtual std::string GetTitle() = 0;
  virtual HostConfigurationPtr GetActiveConfiguration() = 0;
  // Writes the status; the returned properties are not used by the add-in.
  virtual void GetMassProperties2(int32_t& status) = 0;
  virtual double GetUserPreferenceDoubleValue(int16_t preference) = 0;
  virtual int32_t GetFeatureCount() = 0;
  // The feature at `position` counted back from the newest, which is 0.
  // The two overloads differ only in the integer width passed to the host.
  virtual HostFeaturePtr FeatureByPositionReverse(int32_t position) = 0;
  virtual HostFeaturePtr FeatureByPositionReverse(int16_t position) = 0;
  virtual bool SelectByID(const std::string& name, const std::string& type,
                          int16_t x, int16_t y, int16_t z) = 0;
  virtual bool SelectByMark(const std::string& name, const std::string& type,
                            int16_t x, int16_t y, int16_t z, int16_t mark) = 0;
  virtual void EditSketch() = 0;
  virtual void ClearSelection() = 0;
  virtual void Insert3DSketch() = 0;
  virtual void CreatePoint2(double& x, double& y, double& z) = 0;
  virtual void InsertCoordinateSystem(int16_t a, int16_t b, int16_t c) = 0;
};

class HostSelectionManager {
 public:
  virtual ~HostSelectionManager() = default;
  virtual int32_t GetSelectedObjectCount() = 0;
  // `index` is 1-based and passed by reference.
  virtual HostObjectPtr GetSelectedObject2(int16_t& index) = 0;
  // The type code, as the host reports it (the caller narrows it to 16 bits).
  virtual int32_t GetSelectedObjectType(int16_t& index) = 0;
  virtual HostObjectPtr GetSelectedObject3(int16_t index) = 0;
};

class HostConfiguration {
 public:
  virtual ~HostConfiguration() = default;
  virtual HostComponentPtr GetRootComponent() = 0;
};

class HostComponent {
 public:
  virtual ~HostComponent() = default;
  virtual std::string Name2() = 0;
  // The code as the host reports it (the caller narrows it to 16 bits).
  virtual int32_t GetSuppression() = 0;
  virtual void SetSuppression(int16_t state) = 0;
  // The child array; elements may be nothing.
  virtual std::vector<HostComponentPtr> GetChildren() = 0;
  virtual HostDocumentPtr GetModelDoc() = 0;
  virtual HostBodyPtr GetBody() = 0;
  // At least 13 values: rotation rows, translation, scale (and up to 3 more).
  virtual std::vector<double> GetXform() = 0;
};

class HostBody {
 public:
  virtual ~HostBody() = default;
  // Elements 0 to 2 the centre of mass, 3 the volume, 5 the mass.
  virtual std::vector<double> GetMassProperties(double& density) = 0;
};

class HostFeature {
 public:
  virtual ~HostFeature() = default;
  virtual std::string Name() = 0;
  virtual void Name(const std::string& new_name) = 0;
};

class HostSketchPoint {
 public:
  virtual ~HostSketchPoint() = default;
  virtual void SetCoords(double& x, double& y, double& z) = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_HOST_H_
