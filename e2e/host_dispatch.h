// The simulated host seen through COM, as the add-in module sees the real
// one: IDispatch objects with the host's member names over the host
// interfaces of host/host.h. The application object also offers the host
// application interface with ActiveDoc first in its function table. A failed
// host operation comes back from Invoke as DISP_E_EXCEPTION with the host's
// text in the EXCEPINFO. Like a real host, it hands out one object per open
// document and selection manager; the references others hold on its
// objects can be counted.

#ifndef TARVENHOLM_E2E_HOST_DISPATCH_H_
#define TARVENHOLM_E2E_HOST_DISPATCH_H_

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "host/com/ole_api.h"
#include "host/host.h"
#include "host/sim/sim_objects.h"

namespace tarvenholm {

// The host application interface {83A33D22-27C5-11CE-BFD4-00400513BB57} as
// far as the add-in knows it.
struct IHostApplicationDispatch : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ActiveDoc(IDispatch** result) = 0;
};
extern const IID kHostApplicationIid;

// The host's add-in interface {DA306A0D-EAC5-4406-8610-B1DA805D9270}, as the
// host calls it. Declared here, with external linkage, and not in a file's
// anonymous namespace: there the compiler sees that no class of the program
// derives from it and turns every call through it into a pure-virtual call.
struct ISwAddin : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE ConnectToSW(IDispatch* this_sw, long cookie,
                                                VARIANT_BOOL* connected) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  DisconnectFromSW(VARIANT_BOOL* disconnected) = 0;
};
extern const IID kSwAddinIid;

// How arrays are handed out; a real host uses each of these.
enum class DoubleArrayForm { kDoubles, kVariants };  // VT_R8 or VT_VARIANT
enum class ObjectArrayForm {
  kVariants,
  kDispatches
};  // VT_VARIANT or VT_DISPATCH

struct ArrayForms {
  DoubleArrayForm doubles = DoubleArrayForm::kDoubles;
  ObjectArrayForm objects = ObjectArrayForm::kVariants;
};

// The application object over `application`; the caller owns the returned
// reference. `offers_host_interface` false gives a plain IDispatch that
// refuses the host application interface.
IDispatch* MakeHostApplicationDispatch(
    std::shared_ptr<SimApplication> application, ArrayForms forms = {},
    bool offers_host_interface = true);

// The IDispatch handed to SetAddinCallbackInfo, or null before (no
// reference is added).
IDispatch* RegisteredCallbacks(IDispatch* application_dispatch);

// The host lets go of the callback object, as it does once it has
// disconnected the add-in.
void ReleaseRegisteredCallbacks(IDispatch* application_dispatch);

// The user closes the active document: the host has no active document any
// more and drops its own references to the document and its selection
// manager. References others hold stay.
void CloseActiveDocument(IDispatch* application_dispatch);

// The kinds of the host's objects, for counting references.
enum class HostObjectKind {
  kApplication,
  kDocument,
  kSelectionManager,
  kOther  // configurations, components, bodies, features, selected objects
};

// The references others than the host hold on the objects of one
// application object: the host hands out one object per open document and
// per selection manager, keeping one reference of its own to each, which is
// not counted; every other object is made for the caller. The application's
// count includes the caller's own reference.
struct HostReferenceCounts {
  ULONG application = 0;
  ULONG documents = 0;
  ULONG selection_managers = 0;
  ULONG others = 0;
  bool operator==(const HostReferenceCounts& o) const {
    return application == o.application && documents == o.documents &&
           selection_managers == o.selection_managers && others == o.others;
  }
};
std::ostream& operator<<(std::ostream& out, const HostReferenceCounts& counts);

HostReferenceCounts ReferenceCounts(IDispatch* application_dispatch);

// Calls `method` by name on `object` (GetIDsOfNames, then Invoke with no
// arguments) and returns Invoke's result.
HRESULT InvokeByName(IDispatch* object, const std::wstring& method);

// The Windows path of a file of the build, whose Unix path Wine shows on
// its Z: drive.
std::wstring WindowsPathOf(const std::string& unix_path);

// Loads the add-in module at `path` and calls its DllRegisterServer, as
// regsvr32 would. Returns the loaded module, or nullptr when it cannot be
// loaded, exports no DllRegisterServer or the registration fails; `result`
// then holds the failure.
HMODULE LoadAndRegisterModule(const std::wstring& path, HRESULT& result);

// The add-in's settings as the per-user store holds them, by key; a value
// that is not text reads "not text:" and its bytes as text.
std::map<std::string, std::string> StoredSettings();

}  // namespace tarvenholm

#endif  // TARVENHOLM_E2E_HOST_DISPATCH_H_
