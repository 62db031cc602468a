// The host interfaces of host/host.h over the real host's IDispatch objects.
// The active document is read through the first member of the host's
// application interface; every other operation is a late-bound call by name.
// The wrappers are counted, so the module knows whether it still holds any
// host object.

#ifndef TARVENHOLM_HOST_COM_COM_HOST_H_
#define TARVENHOLM_HOST_COM_COM_HOST_H_

#include <memory>
#include <string>

#include "base/win32/com_ptr.h"
#include "host/com/dispatch_object.h"
#include "host/host.h"

namespace tarvenholm {

// The host application interface {83A33D22-27C5-11CE-BFD4-00400513BB57}, as
// far as the add-in knows its function table: the property get ActiveDoc
// comes right after the seven members of IDispatch.
struct IHostAppDispatch : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ActiveDoc(IDispatch** result) = 0;
};
extern const IID IID_IHostAppDispatch;

// Wraps the host application object, which must offer IHostAppDispatch.
std::shared_ptr<HostApplication> MakeComHostApplication(
    ComPtr<IHostAppDispatch> application);

// How many host objects the wrappers of this file hold now, in the whole
// process: each wrapper holds its host object from its making until it is
// destroyed. The module must not be unloaded while one is held, since the
// host's reference would then never be released.
long HeldHostObjectCount();

// The callback object as the host sees it: the IDispatch of the add-in's
// Application object, on which the host calls the menu callbacks by name.
// Holds no reference: the object it belongs to owns it, and sets it to the
// object that connects.
class ComAddinCallbacks : public AddinCallbacks {
 public:
  explicit ComAddinCallbacks(IDispatch* dispatch = nullptr)
      : dispatch_(dispatch) {}
  IDispatch* dispatch() const { return dispatch_; }
  void set_dispatch(IDispatch* dispatch) { dispatch_ = dispatch; }
  void InvokeByName(const std::string& method) override;

 private:
  IDispatch* dispatch_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_COM_HOST_H_
