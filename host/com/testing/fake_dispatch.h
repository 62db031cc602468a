// A scriptable IDispatch object for tests of the COM edge. Members are
// registered by name with a handler; every call is recorded with its flags
// and a dereferenced copy of each argument. Optionally it offers the host
// application interface, so it can stand in for the host's application
// object, with ActiveDoc answering from `SetActiveDoc`.

#ifndef TARVENHOLM_HOST_COM_TESTING_FAKE_DISPATCH_H_
#define TARVENHOLM_HOST_COM_TESTING_FAKE_DISPATCH_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/win32/com_ptr.h"
#include "host/com/com_host.h"
#include "host/com/com_resources.h"

namespace tarvenholm {

struct FakeCall {
  std::string name;
  WORD flags = 0;
  // Whether the call named its single argument DISPID_PROPERTYPUT.
  bool property_put = false;
  // The argument types as passed (VT_BYREF included), first to last.
  std::vector<VARTYPE> types;
  // The argument values without VT_BYREF, first to last, as they came in.
  std::vector<UniqueVariant> values;
};

// What a handler sees of one call. `args` run first to last and are the
// caller's own VARIANTs, so a handler can write through VT_BYREF ones.
struct FakeInvocation {
  WORD flags = 0;
  std::vector<VARIANT*> args;
  VARIANT* result = nullptr;  // null for a property put
  EXCEPINFO* exception = nullptr;
};

class FakeDispatch : public IHostAppDispatch {
 public:
  using Handler = std::function<HRESULT(FakeInvocation&)>;

  static ComPtr<FakeDispatch> Create(bool offers_host_application = false);

  // Makes `name` a member (names compare without case, as in automation).
  void On(const std::string& name, Handler handler);
  // Makes `name` a member that returns a copy of `value` on every call.
  void Returns(const std::string& name, const VARIANT& value);
  void ReturnsNothing(const std::string& name);
  void ReturnsObject(const std::string& name, IDispatch* object);
  void ReturnsBoolean(const std::string& name, bool value);
  void ReturnsLong(const std::string& name, int32_t value);
  void ReturnsString(const std::string& name, const std::string& value);
  // Makes `name` fail: with DISP_E_EXCEPTION, EXCEPINFO carries `description`
  // and `scode`; any other `hr` is returned as it is.
  void Fails(const std::string& name, HRESULT hr,
             const std::string& description = "", HRESULT scode = E_FAIL);

  void SetActiveDoc(IDispatch* document) {
    active_doc_ = ComPtr<IDispatch>(document);
  }
  void SetActiveDocFailure(HRESULT hr) { active_doc_hr_ = hr; }

  const std::vector<FakeCall>& calls() const { return calls_; }
  // The calls of member `name`, in order.
  std::vector<const FakeCall*> CallsOf(const std::string& name) const;
  // How often GetIDsOfNames was asked for `name`.
  int IdLookups(const std::string& name) const;
  int active_doc_reads() const { return active_doc_reads_; }
  // Drops the recorded calls and the references they hold.
  void ClearCalls() { calls_.clear(); }
  ULONG references() const { return references_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception,
                                   UINT* bad_argument) override;
  // IHostAppDispatch
  HRESULT STDMETHODCALLTYPE get_ActiveDoc(IDispatch** result) override;

 private:
  explicit FakeDispatch(bool offers_host_application)
      : offers_host_application_(offers_host_application) {}
  virtual ~FakeDispatch() = default;

  struct Member {
    std::string name;
    Handler handler;
  };

  bool offers_host_application_;
  ULONG references_ = 1;
  std::map<std::string, DISPID> ids_;  // lower-case name to id
  std::map<DISPID, Member> members_;
  std::map<std::string, int> lookups_;
  std::vector<FakeCall> calls_;
  ComPtr<IDispatch> active_doc_;
  HRESULT active_doc_hr_ = S_OK;
  int active_doc_reads_ = 0;
};

// VARIANT builders for results in each form a host uses.
UniqueVariant VariantLong(int32_t value);
UniqueVariant VariantDouble(double value);
UniqueVariant VariantString(const std::string& utf8);
UniqueVariant VariantObject(IDispatch* object);
// VT_ARRAY | VT_R8.
UniqueVariant DoubleArray(const std::vector<double>& values);
// VT_ARRAY | VT_VARIANT holding a copy of each value.
UniqueVariant VariantArray(const std::vector<const VARIANT*>& values);
// VT_ARRAY | VT_DISPATCH; null entries stay null.
UniqueVariant DispatchArray(const std::vector<IDispatch*>& objects);
// VT_BYREF | VT_VARIANT pointing at `target`, which must outlive the result.
UniqueVariant ByRef(VARIANT* target);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_TESTING_FAKE_DISPATCH_H_
