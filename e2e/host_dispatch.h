// The simulated host seen through COM, as the add-in module sees the real
// one: IDispatch objects with the host's member names over the host
// interfaces of host/host.h. The application object also offers the host
// application interface with ActiveDoc first in its function table. A failed
// host operation comes back from Invoke as DISP_E_EXCEPTION with the host's
// text in the EXCEPINFO.

#ifndef TARVENHOLM_E2E_HOST_DISPATCH_H_
#define TARVENHOLM_E2E_HOST_DISPATCH_H_

#include <memory>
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

// Calls `method` by name on `object` (GetIDsOfNames, then Invoke with no
// arguments) and returns Invoke's result.
HRESULT InvokeByName(IDispatch* object, const std::wstring& method);

}  // namespace tarvenholm

#endif  // TARVENHOLM_E2E_HOST_DISPATCH_H_
