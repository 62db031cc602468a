/*
 * Turns the host's IDispatch objects into the C++ host interfaces, so callers see plain strings,
 * numbers, vectors and shared pointers. A typical call fills a DispatchArgs in the order of the
 * host's parameters, calls the host by name through a DispatchObject, and hands the returned
 * variant to a Result function that converts it or throws. Objects that come back go through Wrap,
 * which gives a new wrapper or null. MakeComHostApplication makes the root, from which callers
 * reach documents, configurations and components. The wrappers share one counter, which
 * HeldHostObjectCount reads.
 */
#include "host/com/com_host.h"

#include <atomic>
#include <utility>

#include "base/error.h"
#include "base/win32/com_ptr.h"
#include "base/win32/system_error.h"
#include "host/com/com_error.h"

namespace tarvenholm {

// {83A33D22-27C5-11CE-BFD4-00400513BB57}
const IID IID_IHostAppDispatch = {
    0x83A33D22,
    0x27C5,
    0x11CE,
    {0xBF, 0xD4, 0x00, 0x40, 0x05, 0x13, 0xBB, 0x57}};

namespace {

// Atomic, so that wrappers made and destroyed on different threads still add up.
std::atomic<long> g_held_host_objects{0};

// A member of every wrapper below: counts the wrapper, and so the host
// object it holds, from its construction to its destruction.
class HeldHostObject {
 public:
  HeldHostObject() { ++g_held_host_objects; }
  // A copy is a further instance with its own destruction to come, so it must add one. A defaulted
  // copy constructor would not, and the total would fall below the real number.
  HeldHostObject(const HeldHostObject&) { ++g_held_host_objects; }
  // Assignment leaves the total alone, because both sides were counted when they were made.
  HeldHostObject& operator=(const HeldHostObject&) = default;
  ~HeldHostObject() { --g_held_host_objects; }
};

// T is the interface the caller sees and Wrapper the class behind it. The object is not asked
// whether it is of that kind: a wrong pairing shows only when a later call by name fails.
template <typename T, typename Wrapper>
std::shared_ptr<T> Wrap(ComPtr<IDispatch> object) {
  // An absent object becomes a null pointer, not a wrapper around nothing, so callers must test
  // the result before they use it. Nothing is counted in that case.
  if (!object) return nullptr;
  return std::make_shared<Wrapper>(std::move(object));
}

// The wrappers form a ring: a document leads to a configuration, that to a component, and a
// component back to its document. make_shared needs the complete class, so the methods that refer
// forward are defined after ComDocument.
class ComComponent;
class ComSketchPoint;
class ComDocument;

// A selected object whose kind the caller has yet to name. It makes no host calls of its own, so
// it keeps the bare pointer and not a DispatchObject.
class ComObject : public HostObject {
 public:
  explicit ComObject(ComPtr<IDispatch> object) : object_(std::move(object)) {}
  HostComponentPtr AsComponent() override;
  HostSketchPointPtr AsSketchPoint() override;

 private:
  // Declared before the host pointer, here and in the other wrappers. Members are destroyed in
  // reverse order, so the host's reference is released first and the count goes down after it.
  // With the order swapped, the count could reach zero while a release was still to come.
  HeldHostObject held_;
  ComPtr<IDispatch> object_;
};

class ComFeature : public HostFeature {
 public:
  explicit ComFeature(ComPtr<IDispatch> object) : object_(std::move(object)) {}
  std::string Name() override {
    // The name is given twice: Call looks the member up by it, and ResultString puts it in the
    // error text. The two strings must agree.
    return ResultString(*object_.Call("Name").Get(), "Name");
  }
  void Name(const std::string& new_name) override {
    DispatchArgs args;
    args.String(new_name);
    object_.PutProperty("Name", args);
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComSketchPoint : public HostSketchPoint {
 public:
  explicit ComSketchPoint(ComPtr<IDispatch> object)
      : object_(std::move(object)) {}
  void SetCoords(double& x, double& y, double& z) override {
    DispatchArgs args;
    args.DoubleRef(x).DoubleRef(y).DoubleRef(z);
    object_.Call("SetCoords", args);
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComBody : public HostBody {
 public:
  explicit ComBody(ComPtr<IDispatch> object) : object_(std::move(object)) {}
  // density is both input and output, since DoubleRef passes the caller's variable by reference.
  // If it holds 1000 and the host doubles it, the caller finds 2000 after the call.
  std::vector<double> GetMassProperties(double& density) override {
    DispatchArgs args;
    args.DoubleRef(density);
    return ResultDoubles(*object_.Call("GetMassProperties", args).Get(),
                         "GetMassProperties");
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComComponent : public HostComponent {
 public:
  explicit ComComponent(ComPtr<IDispatch> object)
      : object_(std::move(object)) {}
  std::string Name2() override {
    return ResultString(*object_.Call("Name2").Get(), "Name2");
  }
  int32_t GetSuppression() override {
    return ResultLong(*object_.Call("GetSuppression").Get(), "GetSuppression");
  }
  void SetSuppression(int16_t state) override {
    DispatchArgs args;
    args.Integer(state);
    object_.Call("SetSuppression", args);
  }
  // Keeps one entry for each array element, in the host's order. An element without an object
  // becomes a null entry, so callers must test each child.
  std::vector<HostComponentPtr> GetChildren() override {
    std::vector<HostComponentPtr> children;
    for (ComPtr<IDispatch>& child :
         ResultObjects(*object_.Call("GetChildren").Get(), "GetChildren"))
      children.push_back(Wrap<HostComponent, ComComponent>(std::move(child)));
    return children;
  }
  HostDocumentPtr GetModelDoc() override;
  HostBodyPtr GetBody() override {
    return Wrap<HostBody, ComBody>(
        ResultObject(*object_.Call("GetBody").Get(), "GetBody"));
  }
  std::vector<double> GetXform() override {
    return ResultDoubles(*object_.Call("GetXform").Get(), "GetXform");
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComConfiguration : public HostConfiguration {
 public:
  explicit ComConfiguration(ComPtr<IDispatch> object)
      : object_(std::move(object)) {}
  HostComponentPtr GetRootComponent() override {
    return Wrap<HostComponent, ComComponent>(ResultObject(
        *object_.Call("GetRootComponent").Get(), "GetRootComponent"));
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComSelectionManager : public HostSelectionManager {
 public:
  explicit ComSelectionManager(ComPtr<IDispatch> object)
      : object_(std::move(object)) {}
  int32_t GetSelectedObjectCount() override {
    return ResultLong(*object_.Call("GetSelectedObjectCount").Get(),
                      "GetSelectedObjectCount");
  }
  // The index goes by reference, so a host that writes to it changes the caller's variable.
  // GetSelectedObject3 passes it by value and leaves it as it was.
  HostObjectPtr GetSelectedObject2(int16_t& index) override {
    DispatchArgs args;
    args.IntegerRef(index);
    return Wrap<HostObject, ComObject>(ResultObject(
        *object_.Call("GetSelectedObject2", args).Get(), "GetSelectedObject2"));
  }
  int32_t GetSelectedObjectType(int16_t& index) override {
    DispatchArgs args;
    args.IntegerRef(index);
    return ResultLong(*object_.Call("GetSelectedObjectType", args).Get(),
                      "GetSelectedObjectType");
  }
  HostObjectPtr GetSelectedObject3(int16_t index) override {
    DispatchArgs args;
    args.Integer(index);
    return Wrap<HostObject, ComObject>(ResultObject(
        *object_.Call("GetSelectedObject3", args).Get(), "GetSelectedObject3"));
  }

 private:
  HeldHostObject held_;
  DispatchObject object_;
};

class ComDocument : public HostDocument {
 public:
  explicit ComDocument(ComPtr<IDispatch> object) : object_(std::move(object)) {}
  HostSelectionManagerPtr SelectionManager() override {
    return Wrap<HostSelectionManager, ComSelectionManager>(ResultObject(
        *object_.Call("SelectionManager").Get(), "SelectionManager"));
  }
  std::string GetTitle() override {
    return ResultString(*object_.Call("GetTitle").Get(), "GetTitle");
  }
  HostConfigurationPtr GetActiveConfiguration() override {
    return Wrap<HostConfiguration, ComConfiguration>(
        ResultObject(*object_.Call("GetActiveConfiguration").Get(),
                     "GetActiveConfiguration"));
  }
  void GetMassProperties2(int32_t& status) override {
    DispatchArgs args;
    args.LongRef(status);
    object_.Call("GetMassProperties2", args);
  }
  double GetUserPreferenceDoubleValue(int16_t preference) override {
    DispatchArgs args;
    args.Integer(preference);
    return ResultDouble(
        *object_.Call("GetUserPreferenceDoubleValue", args).Get(),
        "GetUserPreferenceDoubleValue");
  }
  int32_t GetFeatureCount() override {
    return ResultLong(*object_.Call("GetFeatureCount").Get(),
                      "GetFeatureCount");
  }
  // The two overloads send different variant types, VT_I4 here and VT_I2 below, so the type of the
  // caller's argument decides what the host receives.
  HostFeaturePtr FeatureByPositionReverse(int32_t position) override {
    DispatchArgs args;
    args.Long(position);
    return FeatureAt(args);
  }
  HostFeaturePtr FeatureByPositionReverse(int16_t position) override {
    DispatchArgs args;
    args.Integer(position);
    return FeatureAt(args);
  }
  bool SelectByID(const std::string& name, const std::string& type, int16_t x,
                  int16_t y, int16_t z) override {
    DispatchArgs args;
    args.String(name).String(type).Integer(x).Integer(y).Integer(z);
    // A result of an odd type, such as Empty or a string, reads as false here. It does not turn a
    // call the host has already answered into an error.
    return UnreadBoolean(*object_.Call("SelectByID", args).Get());
  }
  bool SelectByMark(const std::string& name, const std::string& type, int16_t x,
                    int16_t y, int16_t z, int16_t mark) override {
    DispatchArgs args;
    args.String(name).String(type).Integer(x).Integer(y).Integer(z).Integer(
        mark);
    return UnreadBoolean(*object_.Call("SelectByMark", args).Get());
  }
  void EditSketch() override { object_.Call("EditSketch"); }
  void ClearSelection() override { object_.Call("ClearSelection"); }
  void Insert3DSketch() override { object_.Call("Insert3DSketch"); }
  void CreatePoint2(double& x, double& y, double& z) override {
    DispatchArgs args;
    args.DoubleRef(x).DoubleRef(y).DoubleRef(z);
    object_.Call("CreatePoint2", args);
  }
  void InsertCoordinateSystem(int16_t a, int16_t b, int16_t c) override {
    DispatchArgs args;
    args.Integer(a).Integer(b).Integer(c);
    object_.Call("InsertCoordinateSystem", args);
  }

 private:
  HostFeaturePtr FeatureAt(DispatchArgs& args) {
    return Wrap<HostFeature, ComFeature>(
        ResultObject(*object_.Call("FeatureByPositionReverse", args).Get(),
                     "FeatureByPositionReverse"));
  }

  HeldHostObject held_;
  DispatchObject object_;
};

// The new wrapper gets its own copy of the pointer and is counted separately, so it stays usable
// after this ComObject is gone.
HostComponentPtr ComObject::AsComponent() {
  return Wrap<HostComponent, ComComponent>(object_);
}

HostSketchPointPtr ComObject::AsSketchPoint() {
  return Wrap<HostSketchPoint, ComSketchPoint>(object_);
}

HostDocumentPtr ComComponent::GetModelDoc() {
  return Wrap<HostDocument, ComDocument>(
      ResultObject(*object_.Call("GetModelDoc").Get(), "GetModelDoc"));
}

class ComApplication : public HostApplication {
 public:
  // object_ is built from application_, since the parameter has been moved from by then. This
  // needs application_ to be declared before object_. Each holds a reference, so the application
  // is held twice but counted once.
  explicit ComApplication(ComPtr<IHostAppDispatch> application)
      : application_(std::move(application)),
        object_(ComPtr<IDispatch>(application_.Get())) {}

  HostDocumentPtr ActiveDoc() override {
    ComPtr<IDispatch> document;
    // This call goes through the function table and not through DispatchObject, so the error text
    // has to be built here.
    HRESULT hr = application_->get_ActiveDoc(document.Put());
    if (FAILED(hr)) {
      std::string text = DescribeHResult(hr);
      ComPtr<IErrorInfo> info;
      // GetErrorInfo hands over the thread's error object and clears it. Without one it returns
      // S_FALSE, which SUCCEEDED would accept, hence the comparison with S_OK. The text made from
      // the code stays unless the host left a description that is not empty.
      if (GetErrorInfo(0, info.Put()) == S_OK && info) {
        UniqueBstr description;
        if (SUCCEEDED(info->GetDescription(description.Put())) &&
            SysStringLen(description.Get()) > 0)
          text = BstrToUtf8(description.Get());
      }
      throw SystemError(ErrorKind::kHostCall,
                        "Host call ActiveDoc failed: " + text, hr);
    }
    return Wrap<HostDocument, ComDocument>(std::move(document));
  }

  bool SetAddinCallbackInfo(int32_t module_handle, AddinCallbacks& callbacks,
                            int32_t cookie) override {
    // Refuses both another kind of AddinCallbacks and a ComAddinCallbacks whose pointer is not
    // set, before the host is called at all.
    auto* com_callbacks = dynamic_cast<ComAddinCallbacks*>(&callbacks);
    if (!com_callbacks || !com_callbacks->dispatch())
      throw Error(ErrorKind::kTypeMismatch,
                  "SetAddinCallbackInfo needs a callback object the host can "
                  "call through IDispatch.");
    DispatchArgs args;
    args.Long(module_handle).Object(com_callbacks->dispatch()).Long(cookie);
    return UnreadBoolean(*object_.Call("SetAddinCallbackInfo", args).Get());
  }

  int32_t AddMenu(int32_t doc_type, const std::string& menu,
                  int32_t position) override {
    DispatchArgs args;
    args.Long(doc_type).String(menu).Long(position);
    return UnreadLong(*object_.Call("AddMenu", args).Get());
  }

  bool AddMenuItem2(int32_t doc_type, int32_t cookie,
                    const std::string& menu_item, int32_t position,
                    const std::string& menu_callback,
                    const std::string& menu_enable_method,
                    const std::string& hint) override {
    DispatchArgs args;
    args.Long(doc_type)
        .Long(cookie)
        .String(menu_item)
        .Long(position)
        .String(menu_callback)
        .String(menu_enable_method)
        .String(hint);
    return UnreadBoolean(*object_.Call("AddMenuItem2", args).Get());
  }

  bool RemoveMenu(int32_t doc_type, const std::string& menu_item,
                  const std::string& callback_fcn_and_module) override {
    DispatchArgs args;
    args.Long(doc_type).String(menu_item).String(callback_fcn_and_module);
    return UnreadBoolean(*object_.Call("RemoveMenu", args).Get());
  }

 private:
  HeldHostObject held_;
  ComPtr<IHostAppDispatch> application_;
  DispatchObject object_;
};

}  // namespace

std::shared_ptr<HostApplication> MakeComHostApplication(
    ComPtr<IHostAppDispatch> application) {
  // Wrap would turn a missing object into null; here it is an error, because the application is
  // where every other object is reached from.
  if (!application)
    throw Error(ErrorKind::kObjectRequired,
                "There is no host application object.");
  return std::make_shared<ComApplication>(std::move(application));
}

long HeldHostObjectCount() { return g_held_host_objects; }

// Calls the method without arguments and drops its result. The temporary DispatchObject holds a
// reference for the length of the call, although the class itself holds none.
void ComAddinCallbacks::InvokeByName(const std::string& method) {
  if (!dispatch_)
    throw Error(ErrorKind::kObjectRequired,
                "There is no callback object to call " + method + " on.");
  DispatchObject(ComPtr<IDispatch>(dispatch_)).Call(method.c_str());
}

}  // namespace tarvenholm
