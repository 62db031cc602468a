// The COM class Tarvenholm.Application and its class factory.
//
// One object implements the default interface _Application (the menu
// callbacks OnTarvenholm and OnOptions, which the host calls by name) and
// the host's SwAddin (ConnectToSW, DisconnectFromSW, which it calls through
// the function table). Both are dual: each has its own IDispatch, answered
// from the embedded type library. Every method runs its body in one try and
// converts errors with HResultFromCurrentException(). Called on another
// thread than the one that created the object, they return
// RPC_E_WRONG_THREAD and do nothing.

#ifndef TARVENHOLM_ADDIN_COM_COM_APPLICATION_H_
#define TARVENHOLM_ADDIN_COM_COM_APPLICATION_H_

#include "addin/com/core_application.h"
#include "base/win32/com_ptr.h"
#include "host/com/com_host.h"
#include "tarvenholm.h"

namespace tarvenholm {

// IDispatch of one dual interface, through its type information.
template <typename Interface>
class TypeInfoDispatch : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID,
                                        ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception,
                                   UINT* bad_argument) override;

 protected:
  ComPtr<ITypeInfo> type_info_;
};

class ComApplication final : public TypeInfoDispatch<_Application>,
                             public TypeInfoDispatch<SwAddin>,
                             public ISupportErrorInfo {
 public:
  // A new object with one reference. Raises when the type library cannot
  // be loaded from the module.
  static ComPtr<ComApplication> Create();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // _Application
  HRESULT STDMETHODCALLTYPE OnTarvenholm() override;
  HRESULT STDMETHODCALLTYPE OnOptions() override;
  // SwAddin
  HRESULT STDMETHODCALLTYPE ConnectToSW(IDispatch* this_sw, LONG cookie,
                                        VARIANT_BOOL* is_connected) override;
  HRESULT STDMETHODCALLTYPE
  DisconnectFromSW(VARIANT_BOOL* is_disconnected) override;
  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  ComApplication(ITypeLib& library);
  ~ComApplication();

  ULONG references_ = 1;
  // The thread whose apartment created the object. The dialogs' windows and
  // the keyboard hook belong to the thread that makes them, and the host's
  // objects to its apartment, so every method refuses other threads.
  DWORD thread_;
};

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid,
                                           void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

// The module's one class factory; its references count as module objects.
ClassFactory& TheClassFactory();

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_COM_COM_APPLICATION_H_
