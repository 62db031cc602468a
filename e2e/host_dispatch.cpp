/*
 * Presents a simulated CAD application to an add-in as late-bound COM objects. A call travels from
 * GetIDsOfNames to Invoke to a stored lambda, which reads its Args, calls the simulated object and
 * packs the answer into a VARIANT, wrapping returned objects in turn. The objects of one
 * application share a Context, which lists the live ones and holds a reference to documents and
 * selection managers until the document is closed or the application object dies. The remaining
 * functions count outstanding references, call a method by name, load and register a module, and
 * read stored settings.
 */
#include "e2e/host_dispatch.h"

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/win32/module_export.h"
#include "base/win32/text_conversion.h"

namespace tarvenholm {

// QueryInterface answers to this identifier only on the application object, and only if that
// object was made with offers_host_interface set.
const IID kHostApplicationIid = {
    0x83A33D22,
    0x27C5,
    0x11CE,
    {0xBF, 0xD4, 0x00, 0x40, 0x05, 0x13, 0xBB, 0x57}};
const IID kSwAddinIid = {0xDA306A0D,
                         0xEAC5,
                         0x4406,
                         {0x86, 0x10, 0xB1, 0xDA, 0x80, 0x5D, 0x92, 0x70}};

namespace {

// The arguments of one Invoke, first to last, by-reference ones reachable.
class Args {
 public:
  // Borrows the DISPPARAMS of the running Invoke, so an Args must not be stored beyond that call.
  // A null pointer counts as no arguments.
  explicit Args(DISPPARAMS* params) : params_(params) {}
  size_t Count() const { return params_ ? params_->cArgs : 0; }
  // The argument itself (VT_BYREF|VT_VARIANT followed).
  VARIANT* At(size_t i) const {
    if (i >= Count()) throw Error(ErrorKind::kBadInput, "argument missing");
    // COM passes arguments last to first, so the index is mirrored: with three arguments, At(0)
    // reads rgvarg[2] and At(2) reads rgvarg[0].
    VARIANT* v = &params_->rgvarg[Count() - 1 - i];
    if (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
    return v;
  }
  bool ByRef(size_t i) const { return (V_VT(At(i)) & VT_BYREF) != 0; }
  // Drops the by-reference bit, so an int16 passed by value and one passed by reference both
  // report VT_I2.
  VARTYPE Type(size_t i) const { return V_VT(At(i)) & ~VT_BYREF; }
  // Converts a copy, leaving the caller's argument untouched. `type` must be VT_I4, VT_I2 or
  // VT_R8; another type would convert but leave the value at zero. Numbers that do not fit fail
  // the conversion: 40000 read as VT_I2 throws kTypeMismatch. The copy needs no VariantClear
  // because these three types own no memory.
  template <typename T>
  T Number(size_t i, VARTYPE type) const {
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, At(i), 0, type)))
      throw Error(ErrorKind::kTypeMismatch, "argument of the wrong type");
    T value{};
    if (type == VT_I4) value = static_cast<T>(V_I4(&copy));
    if (type == VT_I2) value = static_cast<T>(V_I2(&copy));
    if (type == VT_R8) value = static_cast<T>(V_R8(&copy));
    return value;
  }
  int32_t Long(size_t i) const { return Number<int32_t>(i, VT_I4); }
  int16_t Integer(size_t i) const { return Number<int16_t>(i, VT_I2); }
  double Double(size_t i) const { return Number<double>(i, VT_R8); }
  std::string String(size_t i) const {
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, At(i), 0, VT_BSTR)))
      throw Error(ErrorKind::kTypeMismatch, "argument is not text");
    // A null BSTR is a legal empty string in COM, so it is replaced by L"" before it is read as a
    // wide string.
    std::string text = WideToUtf8(V_BSTR(&copy) ? V_BSTR(&copy) : L"");
    VariantClear(&copy);
    return text;
  }
  // Writes back through a by-reference argument of these types.
  void SetLong(size_t i, int32_t value) const {
    VARIANT* v = At(i);
    // The type must match exactly. An argument passed by value, or by reference to another type,
    // is silently left alone, so callers may write back without checking first.
    if (V_VT(v) == (VT_BYREF | VT_I4)) *V_I4REF(v) = value;
  }
  void SetInteger(size_t i, int16_t value) const {
    VARIANT* v = At(i);
    if (V_VT(v) == (VT_BYREF | VT_I2)) *V_I2REF(v) = value;
  }
  void SetDouble(size_t i, double value) const {
    VARIANT* v = At(i);
    if (V_VT(v) == (VT_BYREF | VT_R8)) *V_R8REF(v) = value;
  }

 private:
  DISPPARAMS* params_;
};

using Member = std::function<void(const Args&, WORD flags, VARIANT* result)>;

// Declared ahead because Context stores pointers to it, while HostDispatch in turn holds a
// ContextPtr.
class HostDispatch;

// What the objects handed out by one application object share.
struct Context {
  // The array layouts chosen for this application; the lambdas hand them to SetDoubles and
  // SetObjects.
  ArrayForms forms;
  // Lets CloseActiveDocument reach the simulated application when it has only the COM object in
  // hand.
  std::shared_ptr<SimApplication> application;
  // Every object of this application now alive, the application included.
  std::set<HostDispatch*> live;
  // The objects the host keeps while their document is open, as a real host
  // does: it hands out the same object each time and holds one reference of
  // its own. Keyed by the simulated object; each entry owns that reference.
  struct Kept {
    HostDispatch* object;
    const HostDocument* document;
  };
  std::map<const void*, Kept> kept;
  // Lets go of the kept objects of `document`, or of every document.
  void Drop(const HostDocument* document);
};
using ContextPtr = std::shared_ptr<Context>;

// One class serves for all the wrapped kinds: what an object can do depends on the members added
// to it, not on a subclass. Objects are created with new, start with one reference that belongs to
// the creator, and delete themselves when Release brings the count to zero.
class HostDispatch : public IHostApplicationDispatch {
 public:
  HostDispatch(ContextPtr context, HostObjectKind kind,
               bool offers_host_interface = false)
      : context_(std::move(context)),
        kind_(kind),
        application_(kind == HostObjectKind::kApplication),
        offers_host_interface_(offers_host_interface) {
    // The set holds plain pointers without references, so the destructor must take the object out
    // again or ReferenceCounts would read freed memory.
    context_->live.insert(this);
  }
  virtual ~HostDispatch() {
    // Kept objects hold the context and the context holds references to them, a cycle that would
    // keep both alive forever. The end of the application object breaks it. Objects the client
    // still references survive this, since their own ContextPtr keeps the context valid.
    if (application_) context_->Drop(nullptr);
    context_->live.erase(this);
  }

  HostObjectKind kind() const { return kind_; }
  ULONG references() const { return references_; }
  const ContextPtr& context() const { return context_; }

  // A member's DISPID is its position in this list plus one, so members are appended and never
  // reordered: the first one added gets 1, the second 2.
  void Add(const wchar_t* name, Member member) {
    members_.emplace_back(name, std::move(member));
  }
  // Holds a reference of its own, given up by Release at the end of the object's life or earlier
  // by ReleaseRegisteredCallbacks.
  IDispatch* registered_callbacks = nullptr;
  // Set only on the application object. While it is empty, get_ActiveDoc answers E_NOTIMPL.
  std::function<IDispatch*()> active_doc;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The void pointer must carry the address of the interface itself, hence the cast before it is
    // stored. An identifier that is refused leaves the output null, as COM requires.
    if (iid == IID_IUnknown || iid == IID_IDispatch ||
        (application_ && offers_host_interface_ &&
         iid == kHostApplicationIid)) {
      *object = static_cast<IHostApplicationDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      if (registered_callbacks) registered_callbacks->Release();
      delete this;
    }
    return left;
  }
  // Zero tells clients there is no type information, so they have to find members by name through
  // GetIDsOfNames.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  // Names are compared without regard to case, as Automation clients expect. An unknown name gets
  // DISPID_UNKNOWN and makes the whole call return DISP_E_UNKNOWNNAME, yet the other names are
  // still resolved.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT n = 0; n < count; ++n) {
      ids[n] = DISPID_UNKNOWN;
      for (size_t i = 0; i < members_.size(); ++i) {
        if (lstrcmpiW(members_[i].first.c_str(), names[n]) == 0)
          ids[n] = static_cast<DISPID>(i + 1);
      }
      if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  // Runs the member behind `id` and keeps std::exception from crossing the COM boundary: it
  // becomes DISP_E_EXCEPTION, with its text in EXCEPINFO when the caller supplied one. The caller
  // then owns the strings in it, which InvokeByName frees.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override {
    // Ids run from 1 to the number of members. This also rejects DISPID_UNKNOWN, which is -1, and
    // the default member id 0.
    if (id < 1 || static_cast<size_t>(id) > members_.size())
      return DISP_E_MEMBERNOTFOUND;
    VARIANT ignored;
    VariantInit(&ignored);
    // Members write to `result` without checking it, so a caller that wants no answer gets a local
    // variant instead. Clearing that one afterwards releases an object or string the member
    // returned, which would otherwise leak.
    if (result == nullptr) result = &ignored;
    try {
      members_[static_cast<size_t>(id - 1)].second(Args(params), flags, result);
      VariantClear(&ignored);
      return S_OK;
    } catch (const std::exception& e) {
      VariantClear(&ignored);
      if (exception != nullptr) {
        *exception = EXCEPINFO{};
        exception->bstrSource = SysAllocString(L"Simulated host");
        exception->bstrDescription =
            SysAllocString(Utf8ToWide(e.what()).c_str());
        exception->scode = E_FAIL;
      }
      return DISP_E_EXCEPTION;
    }
  }
  HRESULT STDMETHODCALLTYPE get_ActiveDoc(IDispatch** result) override;

 private:
  ContextPtr context_;
  HostObjectKind kind_;
  bool application_;
  bool offers_host_interface_;
  // Starts at one for whoever called new. Wrapper functions pass this reference on to their
  // caller, while KeptObject leaves it with the map entry.
  ULONG references_ = 1;
  std::vector<std::pair<std::wstring, Member>> members_;
};

// Takes over the caller's reference instead of adding one; the receiver of the VARIANT releases
// it. A null object gives VT_DISPATCH with a null pointer, which Visual Basic sees as Nothing.
void SetObject(VARIANT* result, IDispatch* object) {
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
}
void SetBool(VARIANT* result, bool value) {
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
}
void SetLongResult(VARIANT* result, int32_t value) {
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}
void SetString(VARIANT* result, const std::string& text) {
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(Utf8ToWide(text).c_str());
}

// Builds a zero-based array in one of two layouts: doubles stored directly, or variants that each
// contain a double. The VARIANT must carry the same element type as the array, so both come from
// `element`. An empty vector gives an array without elements.
void SetDoubles(VARIANT* result, const std::vector<double>& values,
                DoubleArrayForm form) {
  const VARTYPE element =
      form == DoubleArrayForm::kDoubles ? VT_R8 : VT_VARIANT;
  SAFEARRAY* array =
      SafeArrayCreateVector(element, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    if (element == VT_R8) {
      double value = values[static_cast<size_t>(i)];
      SafeArrayPutElement(array, &i, &value);
    } else {
      VARIANT value;
      VariantInit(&value);
      V_VT(&value) = VT_R8;
      V_R8(&value) = values[static_cast<size_t>(i)];
      SafeArrayPutElement(array, &i, &value);
    }
  }
  V_VT(result) = VT_ARRAY | element;
  V_ARRAY(result) = array;
}

void Context::Drop(const HostDocument* document) {
  // Entries leave the map before the first Release. A release can run destructors that free the
  // simulated objects whose addresses serve as keys, so nothing may still be walking or comparing
  // the map by then.
  std::vector<HostDispatch*> dropped;
  for (auto it = kept.begin(); it != kept.end();) {
    if (document == nullptr || it->second.document == document) {
      dropped.push_back(it->second.object);
      it = kept.erase(it);
    } else {
      ++it;
    }
  }
  for (HostDispatch* object : dropped) object->Release();
}

// The kept object for `key`, made by `make` the first time; the caller gets
// a reference of its own.
IDispatch* KeptObject(const ContextPtr& context, const void* key,
                      const HostDocument* document,
                      const std::function<HostDispatch*()>& make) {
  // On a first request the new object's initial reference goes to the map and AddRef supplies the
  // caller's, so the count is 2. A second request skips `make`, returns the same object and raises
  // the count to 3.
  auto found = context->kept.find(key);
  if (found == context->kept.end())
    found = context->kept.emplace(key, Context::Kept{make(), document}).first;
  found->second.object->AddRef();
  return found->second.object;
}

// Declared early because the wrappers call each other in a circle: a configuration leads to a
// component, and a component's members wrap further objects.
IDispatch* Wrap(const ContextPtr& context, const HostDocumentPtr& document);
IDispatch* Wrap(const ContextPtr& context, const HostComponentPtr& component);
IDispatch* WrapObject(const ContextPtr& context, const HostObjectPtr& object);

// Consumes one reference per entry of `objects`: the array takes its own and the caller's is
// released at the end of each turn. Callers must not use the pointers afterwards unless they hold
// another reference.
void SetObjects(VARIANT* result, const std::vector<IDispatch*>& objects,
                ObjectArrayForm form) {
  const VARTYPE element =
      form == ObjectArrayForm::kVariants ? VT_VARIANT : VT_DISPATCH;
  SAFEARRAY* array =
      SafeArrayCreateVector(element, 0, static_cast<ULONG>(objects.size()));
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
    IDispatch* object = objects[static_cast<size_t>(i)];
    if (element == VT_DISPATCH) {
      // For VT_DISPATCH elements SafeArrayPutElement expects the interface pointer itself, whereas
      // for variants it expects the address of the value.
      SafeArrayPutElement(array, &i, object);  // adds its own reference
    } else {
      VARIANT value;
      VariantInit(&value);
      // A null object stays VT_EMPTY in the variant layout, but is a null pointer in the dispatch
      // layout.
      if (object != nullptr) {
        V_VT(&value) = VT_DISPATCH;
        V_DISPATCH(&value) = object;
      }
      SafeArrayPutElement(array, &i, &value);  // copies, adding a reference
    }
    if (object != nullptr) object->Release();
  }
  V_VT(result) = VT_ARRAY | element;
  V_ARRAY(result) = array;
}

// Returns a new object on each call, unlike the kept documents, and null when there is no body.
// The lambda's copy of `body` keeps the simulated body reachable for as long as the wrapper lives.
IDispatch* WrapBody(const ContextPtr& context, const HostBodyPtr& body) {
  if (!body) return nullptr;
  auto* d = new HostDispatch(context, HostObjectKind::kOther);
  d->Add(L"GetMassProperties",
         [context, body](const Args& a, WORD, VARIANT* r) {
           double density = a.Double(0);
           std::vector<double> values = body->GetMassProperties(density);
           // Whatever the local holds after the call goes back to the argument, which changes only
           // if it was passed as a double by reference.
           a.SetDouble(0, density);
           SetDoubles(r, values, context->forms.doubles);
         });
  return d;
}

IDispatch* WrapConfiguration(const ContextPtr& context,
                             const HostConfigurationPtr& configuration) {
  if (!configuration) return nullptr;
  auto* d = new HostDispatch(context, HostObjectKind::kOther);
  d->Add(L"GetRootComponent",
         [context, configuration](const Args&, WORD, VARIANT* r) {
           SetObject(r, Wrap(context, configuration->GetRootComponent()));
         });
  return d;
}

IDispatch* WrapFeature(const ContextPtr& context,
                       const HostFeaturePtr& feature) {
  if (!feature) return nullptr;
  auto* d = new HostDispatch(context, HostObjectKind::kOther);
  d->Add(L"Name", [feature](const Args& a, WORD flags, VARIANT* r) {
    // The property shares one DISPID for reading and writing, so the flags decide: a property put
    // takes the new name from argument 0, and other calls return the current name.
    if (flags & DISPATCH_PROPERTYPUT) {
      feature->Name(a.String(0));
    } else {
      SetString(r, feature->Name());
    }
  });
  return d;
}

// Takes a function rather than a component so that the component is looked up at each call. A
// plain component returns itself; a selected object is converted by AsComponent only when one of
// these members is used.
void AddComponentMembers(HostDispatch* d, const ContextPtr& context,
                         std::function<HostComponentPtr()> component) {
  d->Add(L"Name2", [component](const Args&, WORD, VARIANT* r) {
    SetString(r, component()->Name2());
  });
  d->Add(L"GetSuppression", [component](const Args&, WORD, VARIANT* r) {
    SetLongResult(r, component()->GetSuppression());
  });
  d->Add(L"SetSuppression", [component](const Args& a, WORD, VARIANT* r) {
    component()->SetSuppression(a.Integer(0));
    // The reply is a constant 1 for a call that did not throw; it does not depend on the simulated
    // component.
    SetLongResult(r, 1);
  });
  d->Add(L"GetChildren", [context, component](const Args&, WORD, VARIANT* r) {
    std::vector<IDispatch*> children;
    // Each child gets a new wrapper, whose single reference passes through the vector to
    // SetObjects and from there to the array.
    for (const HostComponentPtr& child : component()->GetChildren())
      children.push_back(Wrap(context, child));
    SetObjects(r, children, context->forms.objects);
  });
  d->Add(L"GetModelDoc", [context, component](const Args&, WORD, VARIANT* r) {
    SetObject(r, Wrap(context, component()->GetModelDoc()));
  });
  d->Add(L"GetBody", [context, component](const Args&, WORD, VARIANT* r) {
    SetObject(r, WrapBody(context, component()->GetBody()));
  });
  d->Add(L"GetXform", [context, component](const Args&, WORD, VARIANT* r) {
    SetDoubles(r, component()->GetXform(), context->forms.doubles);
  });
}

void AddSketchPointMembers(HostDispatch* d,
                           std::function<HostSketchPointPtr()> point) {
  d->Add(L"SetCoords", [point](const Args& a, WORD, VARIANT* r) {
    // All three coordinates are converted before the point is touched, so a missing or unsuitable
    // argument throws and leaves the point as it was.
    double x = a.Double(0), y = a.Double(1), z = a.Double(2);
    point()->SetCoords(x, y, z);
    SetBool(r, true);
  });
}

IDispatch* Wrap(const ContextPtr& context, const HostComponentPtr& component) {
  if (!component) return nullptr;
  auto* d = new HostDispatch(context, HostObjectKind::kOther);
  AddComponentMembers(d, context, [component] { return component; });
  return d;
}

// A selected entity: its members are those of what it turns out to be.
IDispatch* WrapObject(const ContextPtr& context, const HostObjectPtr& object) {
  if (!object) return nullptr;
  auto* d = new HostDispatch(context, HostObjectKind::kOther);
  AddComponentMembers(d, context, [object] { return object->AsComponent(); });
  AddSketchPointMembers(d, [object] { return object->AsSketchPoint(); });
  return d;
}

// Called through KeptObject, so it runs once for as long as the entry stays in the map. The
// lambdas hold `manager`, which keeps its address, the map key, from being reused meanwhile.
HostDispatch* MakeSelectionManager(const ContextPtr& context,
                                   const HostSelectionManagerPtr& manager) {
  auto* d = new HostDispatch(context, HostObjectKind::kSelectionManager);
  d->Add(L"GetSelectedObjectCount", [manager](const Args&, WORD, VARIANT* r) {
    SetLongResult(r, manager->GetSelectedObjectCount());
  });
  d->Add(L"GetSelectedObject2",
         [context, manager](const Args& a, WORD, VARIANT* r) {
           int16_t index = a.Integer(0);
           HostObjectPtr object = manager->GetSelectedObject2(index);
           // The index is handed over as a local and copied back afterwards, so a client that
           // passed a 16-bit integer by reference sees the value the local ended with.
           a.SetInteger(0, index);
           SetObject(r, WrapObject(context, object));
         });
  d->Add(L"GetSelectedObjectType", [manager](const Args& a, WORD, VARIANT* r) {
    int16_t index = a.Integer(0);
    const int32_t type = manager->GetSelectedObjectType(index);
    a.SetInteger(0, index);
    SetLongResult(r, type);
  });
  d->Add(L"GetSelectedObject3",
         [context, manager](const Args& a, WORD, VARIANT* r) {
           SetObject(r, WrapObject(context,
                                   manager->GetSelectedObject3(a.Integer(0))));
         });
  return d;
}

// The selection manager of `document`, kept while the document is open.
IDispatch* WrapSelectionManager(const ContextPtr& context,
                                const HostDocument* document,
                                const HostSelectionManagerPtr& manager) {
  if (!manager) return nullptr;
  // The entry is keyed by the manager but tagged with the document, so Drop finds it when that
  // document closes.
  return KeptObject(context, manager.get(), document,
                    [&] { return MakeSelectionManager(context, manager); });
}

// Builds the wrapper that Wrap then keeps. Members that return other objects go through the
// matching wrapper function, which decides whether the client gets a kept object or a new one.
HostDispatch* MakeDocument(const ContextPtr& context,
                           const HostDocumentPtr& document) {
  auto* d = new HostDispatch(context, HostObjectKind::kDocument);
  d->Add(L"SelectionManager",
         [context, document](const Args&, WORD, VARIANT* r) {
           SetObject(r, WrapSelectionManager(context, document.get(),
                                             document->SelectionManager()));
         });
  d->Add(L"GetTitle", [document](const Args&, WORD, VARIANT* r) {
    SetString(r, document->GetTitle());
  });
  d->Add(L"GetActiveConfiguration",
         [context, document](const Args&, WORD, VARIANT* r) {
           SetObject(r, WrapConfiguration(context,
                                          document->GetActiveConfiguration()));
         });
  d->Add(L"GetMassProperties2",
         [context, document](const Args& a, WORD, VARIANT* r) {
           // The status goes out through argument 0 if that is a 32-bit integer by reference. The
           // array is a fixed block of twelve zeros and says nothing about the document.
           int32_t status = 0;
           document->GetMassProperties2(status);
           a.SetLong(0, status);
           SetDoubles(r, std::vector<double>(12, 0.0), context->forms.doubles);
         });
  d->Add(L"GetUserPreferenceDoubleValue",
         [document](const Args& a, WORD, VARIANT* r) {
           V_VT(r) = VT_R8;
           V_R8(r) = document->GetUserPreferenceDoubleValue(a.Integer(0));
         });
  d->Add(L"GetFeatureCount", [document](const Args&, WORD, VARIANT* r) {
    SetLongResult(r, document->GetFeatureCount());
  });
  d->Add(L"FeatureByPositionReverse", [context, document](const Args& a, WORD,
                                                          VARIANT* r) {
    HostFeaturePtr feature =
        a.Type(0) == VT_I2 ? document->FeatureByPositionReverse(a.Integer(0))
                           : document->FeatureByPositionReverse(a.Long(0));
    SetObject(r, WrapFeature(context, feature));
  });
  d->Add(L"SelectByID", [document](const Args& a, WORD, VARIANT* r) {
    SetBool(r, document->SelectByID(a.String(0), a.String(1), a.Integer(2),
                                    a.Integer(3), a.Integer(4)));
  });
  d->Add(L"SelectByMark", [document](const Args& a, WORD, VARIANT* r) {
    SetBool(r,
            document->SelectByMark(a.String(0), a.String(1), a.Integer(2),
                                   a.Integer(3), a.Integer(4), a.Integer(5)));
  });
  // This member and the others with an unnamed result leave the caller's VARIANT as it was, so
  // they return no value.
  d->Add(L"EditSketch",
         [document](const Args&, WORD, VARIANT*) { document->EditSketch(); });
  d->Add(L"ClearSelection", [document](const Args&, WORD, VARIANT*) {
    document->ClearSelection();
  });
  d->Add(L"Insert3DSketch", [document](const Args&, WORD, VARIANT*) {
    document->Insert3DSketch();
  });
  d->Add(L"CreatePoint2", [document](const Args& a, WORD, VARIANT*) {
    double x = a.Double(0), y = a.Double(1), z = a.Double(2);
    document->CreatePoint2(x, y, z);
  });
  d->Add(L"InsertCoordinateSystem", [document](const Args& a, WORD,
                                               VARIANT* r) {
    document->InsertCoordinateSystem(a.Integer(0), a.Integer(1), a.Integer(2));
    SetBool(r, true);
  });
  return d;
}

// The document, kept while it is open.
IDispatch* Wrap(const ContextPtr& context, const HostDocumentPtr& document) {
  if (!document) return nullptr;
  // The document is both key and tag: repeated requests give the client the same COM object, and
  // closing the document drops the entry.
  return KeptObject(context, document.get(), document.get(),
                    [&] { return MakeDocument(context, document); });
}

// The menu callbacks of the add-in as the simulated application calls them:
// by name through the registered object's IDispatch.
class DispatchCallbacks : public AddinCallbacks {
 public:
  // Adds no reference. The object stays alive through registered_callbacks, which
  // SetAddinCallbackInfo fills just before it creates this wrapper.
  explicit DispatchCallbacks(IDispatch* object) : object_(object) {}
  void InvokeByName(const std::string& method) override {
    // The qualified name is needed because the member function of the same name hides the free
    // one.
    const HRESULT hr = tarvenholm::InvokeByName(object_, Utf8ToWide(method));
    if (FAILED(hr)) {
      throw Error(ErrorKind::kHostCall,
                  method + " failed with HRESULT " +
                      std::to_string(static_cast<long>(hr)));
    }
  }

 private:
  IDispatch* object_;
};

// The early-bound counterpart of the ActiveDoc member, giving the same kept object. The caller
// owns the returned reference. With no document open the call succeeds with a null pointer, and
// any exception turns into E_FAIL before it can reach the COM caller.
HRESULT HostDispatch::get_ActiveDoc(IDispatch** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (!active_doc) return E_NOTIMPL;
  try {
    *result = active_doc();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

// The caller owns the one reference of the returned object. Releasing the last reference also
// drops the kept objects.
IDispatch* MakeHostApplicationDispatch(
    std::shared_ptr<SimApplication> application, ArrayForms forms,
    bool offers_host_interface) {
  auto context = std::make_shared<Context>();
  context->forms = forms;
  context->application = application;
  auto* d = new HostDispatch(context, HostObjectKind::kApplication,
                             offers_host_interface);
  // Members are std::function objects, which must be copyable, and a unique_ptr is not. The shared
  // outer pointer solves that and gives successive registrations one slot to replace.
  auto callbacks = std::make_shared<std::unique_ptr<DispatchCallbacks>>();
  d->Add(L"ActiveDoc", [context, application](const Args&, WORD, VARIANT* r) {
    SetObject(r, Wrap(context, application->ActiveDoc()));
  });
  d->Add(L"SetAddinCallbackInfo",
         [d, application, callbacks](const Args& a, WORD, VARIANT* r) {
           VARIANT* object = a.At(1);
           IDispatch* dispatch =
               V_VT(object) == VT_DISPATCH ? V_DISPATCH(object) : nullptr;
           if (dispatch == nullptr)
             throw Error(ErrorKind::kTypeMismatch, "no callback object");
           // The argument is only borrowed for this call, so it needs a reference of its own.
           // Taking it before the old one is released keeps the object alive when the same one is
           // registered again.
           dispatch->AddRef();
           if (d->registered_callbacks) d->registered_callbacks->Release();
           d->registered_callbacks = dispatch;
           *callbacks = std::make_unique<DispatchCallbacks>(dispatch);
           SetBool(r, application->SetAddinCallbackInfo(a.Long(0), **callbacks,
                                                        a.Long(2)));
         });
  d->Add(L"AddMenu", [application](const Args& a, WORD, VARIANT* r) {
    SetLongResult(r, application->AddMenu(a.Long(0), a.String(1), a.Long(2)));
  });
  d->Add(L"AddMenuItem2", [application](const Args& a, WORD, VARIANT* r) {
    SetBool(r, application->AddMenuItem2(a.Long(0), a.Long(1), a.String(2),
                                         a.Long(3), a.String(4), a.String(5),
                                         a.String(6)));
  });
  d->Add(L"RemoveMenu", [application](const Args& a, WORD, VARIANT* r) {
    SetBool(r, application->RemoveMenu(a.Long(0), a.String(1), a.String(2)));
  });
  d->active_doc = [context, application] {
    return Wrap(context, application->ActiveDoc());
  };
  return d;
}

// Returns a borrowed pointer, null if nothing is registered; the caller must not release it. The
// cast is valid only for an object from MakeHostApplicationDispatch, which holds for the next
// functions too.
IDispatch* RegisteredCallbacks(IDispatch* application_dispatch) {
  return static_cast<HostDispatch*>(application_dispatch)->registered_callbacks;
}

void ReleaseRegisteredCallbacks(IDispatch* application_dispatch) {
  auto* application = static_cast<HostDispatch*>(application_dispatch);
  IDispatch* callbacks = application->registered_callbacks;
  // The field is cleared before Release, so code that runs during the release finds no
  // registration, and the application object will not release the same reference again at its end.
  application->registered_callbacks = nullptr;
  if (callbacks) callbacks->Release();
}

void CloseActiveDocument(IDispatch* application_dispatch) {
  const ContextPtr& context =
      static_cast<HostDispatch*>(application_dispatch)->context();
  // The local pointer keeps the simulated document alive after the application lets go of it, so
  // its address still matches the entries Drop looks for. Wrappers the client still references
  // remain usable as COM objects.
  const SimDocumentPtr document = context->application->ActiveDocument();
  context->application->SetActiveDocument(nullptr);
  if (document) context->Drop(document.get());
}

// Adds up references by kind, not objects, leaving out the one the map holds. A kept document with
// a count of 3 adds 2 to documents, and one that no client holds adds 0, which is how a leaked
// reference shows up.
HostReferenceCounts ReferenceCounts(IDispatch* application_dispatch) {
  const ContextPtr& context =
      static_cast<HostDispatch*>(application_dispatch)->context();
  std::set<const HostDispatch*> kept;
  for (const auto& entry : context->kept) kept.insert(entry.second.object);
  HostReferenceCounts counts;
  for (const HostDispatch* object : context->live) {
    const ULONG others = object->references() - (kept.count(object) ? 1 : 0);
    switch (object->kind()) {
      case HostObjectKind::kApplication:
        counts.application += others;
        break;
      case HostObjectKind::kDocument:
        counts.documents += others;
        break;
      case HostObjectKind::kSelectionManager:
        counts.selection_managers += others;
        break;
      case HostObjectKind::kOther:
        counts.others += others;
        break;
    }
  }
  return counts;
}

std::ostream& operator<<(std::ostream& out, const HostReferenceCounts& c) {
  return out << "{application " << c.application << ", documents "
             << c.documents << ", selection managers " << c.selection_managers
             << ", others " << c.others << "}";
}

// Calls a method that takes no arguments and discards its result. Returns the failure of the name
// lookup or of the call itself; a description the callee put in EXCEPINFO is freed, not reported.
HRESULT InvokeByName(IDispatch* object, const std::wstring& method) {
  if (object == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(method.c_str());
  HRESULT hr =
      object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                      &result, &exception, nullptr);
  VariantClear(&result);
  // The caller of Invoke owns these strings. SysFreeString accepts null, so they can be freed
  // without checking whether the call failed.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

// Relies on drive Z: standing for the Unix root, as Wine sets it up by default: /tmp/a.dll becomes
// Z:\tmp\a.dll. The input must be absolute, since without the leading slash the result would
// depend on the current directory of that drive.
std::wstring WindowsPathOf(const std::string& unix_path) {
  std::wstring path = L"Z:" + Utf8ToWide(unix_path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// On success the module stays loaded and the caller owns the handle. On failure it returns null
// with the reason in `result`: the load error, the code from DllRegisterServer, or E_NOINTERFACE
// when that export is absent. A module that loaded but failed to register is unloaded first.
HMODULE LoadAndRegisterModule(const std::wstring& path, HRESULT& result) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    result = HRESULT_FROM_WIN32(GetLastError());
    return nullptr;
  }
  auto do_register =
      ExportOf<HRESULT(STDAPICALLTYPE*)()>(module, "DllRegisterServer");
  result = do_register ? do_register() : E_NOINTERFACE;
  if (FAILED(result)) {
    FreeLibrary(module);
    return nullptr;
  }
  return module;
}

// Reads the registry branch where Visual Basic's SaveSetting stores its values. A key that cannot
// be opened gives an empty map, the same as a key without values.
std::map<std::string, std::string> StoredSettings() {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\VB and VBA Program Settings\\Quorvel\\Startup",
                    0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // RegEnumValueW overwrites both lengths with the sizes it found, so they must be reset on each
    // turn. The name length counts characters, the data length bytes.
    DWORD name_length = 256;
    wchar_t data[256] = {};
    // One character is held back from the zero-filled buffer, because registry text may be stored
    // without its terminator; the last character then stays zero and ends the string.
    DWORD data_bytes = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &name_length, nullptr, &type,
                      reinterpret_cast<BYTE*>(data),
                      &data_bytes) != ERROR_SUCCESS)
      break;
    values[WideToUtf8(name)] =
        (type == REG_SZ ? "" : "not text:") + WideToUtf8(data);
  }
  RegCloseKey(key);
  return values;
}

}  // namespace tarvenholm
