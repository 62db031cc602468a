/*
 * A scriptable IDispatch for tests that answers calls with registered handlers and records what it
 * was sent. On gives a member name a DISPID and a handler, and the Returns and Fails helpers are
 * built on it. A caller resolves the name through GetIDsOfNames, then Invoke records the call and
 * runs the handler. Tests read the records back through CallsOf and IdLookups. The free functions
 * at the end build VARIANTs for use as arguments and results.
 */
#include "host/com/testing/fake_dispatch.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/win32/text_conversion.h"

namespace tarvenholm {
namespace {

// Member names are compared in lower case, as automation names ignore case. The unsigned char
// matters because tolower is undefined for negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return text;
}

UniqueVariant Copy(const VARIANT& value) {
  UniqueVariant copy;
  VariantCopy(copy.Put(), const_cast<VARIANT*>(&value));
  return copy;
}

}  // namespace

// Attach takes over the reference the new object starts with, so the count is 1 on return.
ComPtr<FakeDispatch> FakeDispatch::Create(bool offers_host_application) {
  return ComPtr<FakeDispatch>::Attach(
      new FakeDispatch(offers_host_application));
}

void FakeDispatch::On(const std::string& name, Handler handler) {
  std::string key = Lower(name);
  auto found = ids_.find(key);
  // A name registered again keeps its DISPID, so an id already cached by a DispatchObject reaches
  // the new handler. New names get 100, 101 and so on.
  DISPID id = found != ids_.end() ? found->second
                                  : static_cast<DISPID>(100 + ids_.size());
  ids_[key] = id;
  members_[id] = Member{name, std::move(handler)};
}

void FakeDispatch::Returns(const std::string& name, const VARIANT& value) {
  // Invoke copies handlers, and a UniqueVariant cannot be copied, so the lambda shares one kept
  // value. Each call hands out a fresh copy of it.
  auto kept = std::make_shared<UniqueVariant>(Copy(value));
  On(name, [kept](FakeInvocation& call) {
    // There is no result to fill when the call is a property put.
    if (call.result) VariantCopy(call.result, kept->Get());
    return S_OK;
  });
}

void FakeDispatch::ReturnsNothing(const std::string& name) {
  On(name, [](FakeInvocation&) { return S_OK; });
}

// The handler's stored VARIANT holds a reference to the object until the member is replaced or the
// fake is destroyed.
void FakeDispatch::ReturnsObject(const std::string& name, IDispatch* object) {
  Returns(name, *VariantObject(object).Get());
}

void FakeDispatch::ReturnsBoolean(const std::string& name, bool value) {
  UniqueVariant result;
  V_VT(result.Get()) = VT_BOOL;
  V_BOOL(result.Get()) = value ? VARIANT_TRUE : VARIANT_FALSE;
  Returns(name, *result.Get());
}

void FakeDispatch::ReturnsLong(const std::string& name, int32_t value) {
  Returns(name, *VariantLong(value).Get());
}

void FakeDispatch::ReturnsString(const std::string& name,
                                 const std::string& value) {
  Returns(name, *VariantString(value).Get());
}

void FakeDispatch::Fails(const std::string& name, HRESULT hr,
                         const std::string& description, HRESULT scode) {
  std::wstring text = Utf8ToWide(description);
  On(name, [hr, text, scode](FakeInvocation& call) {
    if (hr == DISP_E_EXCEPTION && call.exception) {
      *call.exception = EXCEPINFO{};
      // New strings are allocated on each call because the caller frees those it receives.
      call.exception->bstrSource = SysAllocString(L"Fake host");
      call.exception->bstrDescription =
          SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      call.exception->scode = scode;
    }
    return hr;
  });
}

std::vector<const FakeCall*> FakeDispatch::CallsOf(
    const std::string& name) const {
  std::vector<const FakeCall*> found;
  for (const FakeCall& call : calls_)
    if (Lower(call.name) == Lower(name)) found.push_back(&call);
  return found;
}

// Shows whether a caller caches ids: two calls of one name through the same DispatchObject count
// as 1.
int FakeDispatch::IdLookups(const std::string& name) const {
  auto found = lookups_.find(Lower(name));
  return found == lookups_.end() ? 0 : found->second;
}

HRESULT FakeDispatch::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // One pointer answers for all the interfaces offered. IHostAppDispatch is refused unless the
  // fake was created to offer it, which lets a test drive the plain IDispatch path.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      (offers_host_application_ && IsEqualIID(iid, IID_IHostAppDispatch))) {
    *object = static_cast<IHostAppDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG FakeDispatch::AddRef() { return ++references_; }

ULONG FakeDispatch::Release() {
  // The count is kept in a local because the member is gone after `delete this`.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT FakeDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT FakeDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                    DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  std::string key = Lower(WideToUtf8(names[0], wcslen(names[0])));
  // Counted before the name is found, so failed lookups show as well.
  ++lookups_[key];
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  auto found = ids_.find(key);
  if (found == ids_.end()) return DISP_E_UNKNOWNNAME;
  ids[0] = found->second;
  // Only the member name is resolved. Asking for two names fills in the first id, leaves the
  // second DISPID_UNKNOWN and reports failure.
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT FakeDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags,
                             DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT*) {
  auto member = members_.find(id);
  if (member == members_.end()) return DISP_E_MEMBERNOTFOUND;
  FakeCall record;
  record.name = member->second.name;
  record.flags = flags;
  FakeInvocation call;
  call.flags = flags;
  call.result = result;
  call.exception = exception;
  if (params) {
    record.property_put = params->cNamedArgs == 1 &&
                          params->rgdispidNamedArgs &&
                          params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    // Walking from the last entry to the first restores declared order: with three arguments the
    // indexes are 2, 1, 0. Testing before the decrement keeps the unsigned index from wrapping.
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT* arg = &params->rgvarg[i];
      // The handler gets the caller's own VARIANT, so it can write through a byref argument. The
      // record keeps a dereferenced copy instead, which shows the value as it was before the
      // handler ran.
      call.args.push_back(arg);
      record.types.push_back(V_VT(arg));
      UniqueVariant value;
      VariantCopyInd(value.Put(), arg);
      record.values.push_back(std::move(value));
    }
  }
  // Recorded before the handler runs, so calls that fail are recorded too. A DISPID with no member
  // is not.
  calls_.push_back(std::move(record));
  if (result) VariantInit(result);
  // The handler may replace members or clear calls; copy it first.
  Handler handler = member->second.handler;
  return handler(call);
}

HRESULT FakeDispatch::get_ActiveDoc(IDispatch** result) {
  if (!result) return E_POINTER;
  // Reads that go on to fail with active_doc_hr_ are counted too.
  ++active_doc_reads_;
  *result = nullptr;
  if (FAILED(active_doc_hr_)) return active_doc_hr_;
  *result = active_doc_.Get();
  if (*result) (*result)->AddRef();
  return S_OK;
}

UniqueVariant VariantLong(int32_t value) {
  UniqueVariant v;
  V_VT(v.Get()) = VT_I4;
  V_I4(v.Get()) = value;
  return v;
}

UniqueVariant VariantDouble(double value) {
  UniqueVariant v;
  V_VT(v.Get()) = VT_R8;
  V_R8(v.Get()) = value;
  return v;
}

UniqueVariant VariantString(const std::string& utf8) {
  std::wstring wide = Utf8ToWide(utf8);
  UniqueVariant v;
  V_VT(v.Get()) = VT_BSTR;
  V_BSTR(v.Get()) =
      SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return v;
}

UniqueVariant VariantObject(IDispatch* object) {
  UniqueVariant v;
  V_VT(v.Get()) = VT_DISPATCH;
  V_DISPATCH(v.Get()) = object;
  // This reference belongs to the VARIANT and is released when it is cleared.
  if (object) object->AddRef();
  return v;
}

UniqueVariant DoubleArray(const std::vector<double>& values) {
  // An empty vector gives an array with bounds 0 to -1, which ForEachElement walks without a
  // visit.
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
    SafeArrayPutElement(array, &i, const_cast<double*>(&values[i]));
  UniqueVariant v;
  V_VT(v.Get()) = VT_ARRAY | VT_R8;
  V_ARRAY(v.Get()) = array;
  return v;
}

UniqueVariant VariantArray(const std::vector<const VARIANT*>& values) {
  // SafeArrayPutElement copies each VARIANT, so the callers keep ownership of theirs.
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
    SafeArrayPutElement(array, &i, const_cast<VARIANT*>(values[i]));
  UniqueVariant v;
  V_VT(v.Get()) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(v.Get()) = array;
  return v;
}

UniqueVariant DispatchArray(const std::vector<IDispatch*>& objects) {
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(objects.size()));
  // Entries left out stay null: the array starts zeroed.
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i)
    if (objects[i]) SafeArrayPutElement(array, &i, objects[i]);
  UniqueVariant v;
  V_VT(v.Get()) = VT_ARRAY | VT_DISPATCH;
  V_ARRAY(v.Get()) = array;
  return v;
}

// The VARIANT does not own `target`: clearing it leaves the target untouched, and the target must
// outlive it.
UniqueVariant ByRef(VARIANT* target) {
  UniqueVariant v;
  V_VT(v.Get()) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(v.Get()) = target;
  return v;
}

}  // namespace tarvenholm
