/*
 * Puts the add-in behind COM: the class factory makes ComApplication objects, the host calls them
 * through _Application or SwAddin, and they pass the work on to the one Application that
 * CoreApplication() returns. The objects themselves hold just a reference count, a thread id and
 * type information, so settings and dialogs outlast any single object. Methods that run add-in
 * code turn exceptions into HRESULTs, because a C++ exception must not cross a COM boundary. A
 * connect also points the module's callbacks at the object that received it, and that object's
 * destructor undoes this.
 */
#include "addin/com/com_application.h"

#include <atomic>
#include <utility>

#include "addin/com/module.h"
#include "base/error.h"
#include "base/win32/com_ptr.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"
#include "host/com/com_error.h"

namespace tarvenholm {
namespace {

// The Application objects alive; the host's last release of the last one
// ends its use of the add-in.
std::atomic<long> live_applications{0};

// Reads the type library from the module's own file. REGKIND_NONE loads it without registering it,
// so creating an object changes nothing in the registry.
ComPtr<ITypeLib> LoadModuleTypeLib() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, library.Put());
  if (FAILED(hr))
    throw SystemError(ErrorKind::kIo,
                      "Could not load the type library of " +
                          WideToUtf8(ModulePath()) + ": " + DescribeHResult(hr),
                      hr);
  return library;
}

ComPtr<ITypeInfo> TypeInfoOf(ITypeLib& library, REFIID iid) {
  ComPtr<ITypeInfo> info;
  HRESULT hr = library.GetTypeInfoOfGuid(iid, info.Put());
  if (FAILED(hr))
    throw SystemError(
        ErrorKind::kIo,
        "The type library lacks an interface: " + DescribeHResult(hr), hr);
  return info;
}

}  // namespace

template <typename Interface>
HRESULT TypeInfoDispatch<Interface>::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

// The caller gets a reference of its own: copying the ComPtr adds one, and Detach hands it over
// without releasing it, so type_info_ keeps the one it had.
template <typename Interface>
HRESULT TypeInfoDispatch<Interface>::GetTypeInfo(UINT index, LCID,
                                                 ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // GetTypeInfoCount reports 1, so 0 is the only valid index.
  if (index != 0) return DISP_E_BADINDEX;
  *info = ComPtr<ITypeInfo>(type_info_).Detach();
  return S_OK;
}

template <typename Interface>
HRESULT TypeInfoDispatch<Interface>::GetIDsOfNames(REFIID, LPOLESTR* names,
                                                   UINT count, LCID,
                                                   DISPID* ids) {
  return DispGetIDsOfNames(type_info_.Get(), names, count, ids);
}

template <typename Interface>
HRESULT TypeInfoDispatch<Interface>::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                            DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO* exception,
                                            UINT* bad_argument) {
  // The cast picks the function table that this type information describes. ITypeInfo::Invoke
  // calls through the table by position, so a pointer to the object's other interface would run
  // the wrong method.
  return type_info_->Invoke(static_cast<Interface*>(this), id, flags, params,
                            result, exception, bad_argument);
}

ComPtr<ComApplication> ComApplication::Create() {
  ComPtr<ITypeLib> library = LoadModuleTypeLib();
  // The object starts with a count of 1, and Attach takes that reference over; adding another
  // would leave the object alive after its last user is gone.
  return ComPtr<ComApplication>::Attach(new ComApplication(*library.Get()));
}

ComApplication::ComApplication(ITypeLib& library)
    : thread_(GetCurrentThreadId()) {
  // Each of the two bases has its own type_info_, so the name must be qualified to say which one
  // is meant.
  TypeInfoDispatch<_Application>::type_info_ =
      TypeInfoOf(library, IID__Application);
  TypeInfoDispatch<SwAddin>::type_info_ = TypeInfoOf(library, IID_SwAddin);
  // Counted only after both lookups have succeeded. If one throws, the destructor never runs, and
  // a count raised earlier would never come down again.
  ++live_applications;
  ModuleObjectCreated();
}

ComApplication::~ComApplication() {
  // The host holds its own reference while it may call back; once this
  // object is gone nothing may reach it through the callbacks.
  if (ModuleCallbacks().dispatch() == static_cast<_Application*>(this))
    ModuleCallbacks().set_dispatch(nullptr);
  // The host is done with the add-in, disconnected or not: what the module
  // still holds of the host's would otherwise stay alive, and the module
  // loaded, for the rest of the process.
  if (--live_applications == 0) CoreApplication().ReleaseHost();
  // Comes last so that the module counts this object until the cleanup above is done.
  ModuleObjectDestroyed();
}

HRESULT ComApplication::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown has to give the same pointer on every query, since COM compares objects by it, so one
  // base is chosen for it. IDispatch leads to _Application as well, which lets calls by name find
  // OnTarvenholm and OnOptions.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, IID__Application)) {
    *object = static_cast<_Application*>(this);
  } else if (IsEqualIID(iid, IID_SwAddin)) {
    *object = static_cast<SwAddin*>(this);
  } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ComApplication::AddRef() { return ++references_; }

ULONG ComApplication::Release() {
  // Copied out first, because references_ no longer exists after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ComApplication::OnTarvenholm() {
  if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
  try {
    CoreApplication().OnTarvenholm();
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

HRESULT ComApplication::OnOptions() {
  if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
  try {
    CoreApplication().OnOptions();
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

HRESULT ComApplication::ConnectToSW(IDispatch* this_sw, LONG cookie,
                                    VARIANT_BOOL* is_connected) {
  try {
    if (!is_connected) return E_POINTER;
    *is_connected = VARIANT_FALSE;
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    ComPtr<IHostAppDispatch> host;
    // The result needs no check of its own: a failed query leaves host empty, as a null this_sw
    // does, and both end in the throw below.
    if (this_sw) this_sw->QueryInterface(IID_IHostAppDispatch, host.PutVoid());
    if (!host)
      throw SystemError(
          ErrorKind::kTypeMismatch,
          "ConnectToSW was handed an object that does not offer the "
          "host application interface "
          "{83A33D22-27C5-11CE-BFD4-00400513BB57}.",
          DISP_E_TYPEMISMATCH);
    // Set before the connect, which registers the module's callbacks object with the host; from
    // then on a callback needs an object to reach. If the connect fails, the pointer stays until
    // the destructor clears it.
    ModuleCallbacks().set_dispatch(static_cast<_Application*>(this));
    if (CoreApplication().SwAddin_ConnectToSW(
            MakeComHostApplication(std::move(host)), cookie))
      *is_connected = VARIANT_TRUE;
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

HRESULT ComApplication::DisconnectFromSW(VARIANT_BOOL* is_disconnected) {
  try {
    if (!is_disconnected) return E_POINTER;
    *is_disconnected = VARIANT_FALSE;
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    if (CoreApplication().SwAddin_DisconnectFromSW())
      *is_disconnected = VARIANT_TRUE;
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

// Tells a caller which interfaces may have an error object behind a failed call; for others the
// answer is S_FALSE, which is not a failure code.
HRESULT ComApplication::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, IID__Application) || IsEqualIID(iid, IID_SwAddin)
             ? S_OK
             : S_FALSE;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The factory is a static object, so no count decides its lifetime. Each reference is counted as a
// module object instead, and the fixed results 2 here and 1 in Release only signal that the
// factory still exists.
ULONG ClassFactory::AddRef() {
  ModuleObjectCreated();
  return 2;
}

ULONG ClassFactory::Release() {
  ModuleObjectDestroyed();
  return 1;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                     void** object) {
  try {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<ComApplication> application = ComApplication::Create();
    // On success the count goes from 1 to 2 and back to 1 when the local pointer lets go, leaving
    // the caller's reference. For an unsupported interface it drops to 0 and the new object is
    // destroyed.
    return application->QueryInterface(iid, object);
  } catch (...) {
    return HResultFromCurrentException();
  }
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  ModuleLock(lock != FALSE);
  return S_OK;
}

ClassFactory& TheClassFactory() {
  static ClassFactory factory;
  return factory;
}

}  // namespace tarvenholm
