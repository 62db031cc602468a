// Late-bound calls on an IDispatch object, and the conversion of their
// results into C++ values.
//
// A call names the member and the host operation; its failure raises
// kHostCall naming the operation and carrying the host's text. A result of
// the wrong kind raises kTypeMismatch naming the operation, a number outside
// the range of its type kOverflow, and a NaN or infinity the floating-point
// error (invalid operation).

#ifndef TARVENHOLM_HOST_COM_DISPATCH_OBJECT_H_
#define TARVENHOLM_HOST_COM_DISPATCH_OBJECT_H_

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/win32/com_ptr.h"
#include "host/com/com_resources.h"

namespace tarvenholm {

// The arguments of one call, in the order the host declares them. Integers
// keep their width (Long VT_I4, Integer VT_I2), Booleans are VT_BOOL, doubles
// VT_R8 and text VT_BSTR. The *Ref forms pass VT_BYREF of their type and
// write the value the host left back into the caller's variable once the
// call has succeeded.
class DispatchArgs {
 public:
  DispatchArgs() = default;
  DispatchArgs(const DispatchArgs&) = delete;
  DispatchArgs& operator=(const DispatchArgs&) = delete;

  DispatchArgs& Long(int32_t value);
  DispatchArgs& Integer(int16_t value);
  DispatchArgs& Boolean(bool value);
  DispatchArgs& Double(double value);
  DispatchArgs& String(const std::string& utf8);
  DispatchArgs& Object(IDispatch* object);
  DispatchArgs& LongRef(int32_t& value);
  DispatchArgs& IntegerRef(int16_t& value);
  DispatchArgs& DoubleRef(double& value);

 private:
  friend class DispatchObject;
  enum class RefKind { kNone, kLong, kInteger, kDouble };
  struct Slot {
    UniqueVariant value;
    RefKind ref = RefKind::kNone;
    void* target = nullptr;
    LONG long_value = 0;
    SHORT integer_value = 0;
    double double_value = 0;
  };
  Slot& Add();
  // The arguments last to first, as DISPPARAMS wants them.
  std::vector<VARIANTARG> Reversed();
  void WriteBack();

  std::deque<Slot> slots_;  // a deque, so byref pointers stay put
};

class DispatchObject {
 public:
  explicit DispatchObject(ComPtr<IDispatch> object);

  // Calls method or property `name` (DISPATCH_METHOD | DISPATCH_PROPERTYGET)
  // and returns its result.
  UniqueVariant Call(const char* name);
  UniqueVariant Call(const char* name, DispatchArgs& args);
  // Writes property `name` (DISPATCH_PROPERTYPUT with the named argument
  // DISPID_PROPERTYPUT).
  void PutProperty(const char* name, DispatchArgs& args);

  IDispatch* Get() const { return object_.Get(); }

 private:
  DISPID IdOf(const char* name);
  UniqueVariant Invoke(const char* name, WORD flags, DispatchArgs& args);

  ComPtr<IDispatch> object_;
  std::map<std::string, DISPID> ids_;
};

// Result conversions. `operation` names the host operation in messages.
// "Nothing" (VT_EMPTY, VT_NULL, a null VT_DISPATCH) is a null pointer.
ComPtr<IDispatch> ResultObject(const VARIANT& result, const char* operation);
// VT_ARRAY of VT_DISPATCH, or of VT_VARIANT holding objects or nothing;
// possibly VT_BYREF.
std::vector<ComPtr<IDispatch>> ResultObjects(const VARIANT& result,
                                             const char* operation);
// VT_ARRAY of any number type, or of VT_VARIANT holding numbers; possibly
// VT_BYREF. Every element must be finite.
std::vector<double> ResultDoubles(const VARIANT& result, const char* operation);
int32_t ResultLong(const VARIANT& result, const char* operation);
double ResultDouble(const VARIANT& result, const char* operation);
std::string ResultString(const VARIANT& result, const char* operation);

// For results the add-in never reads (the menu operations, the selection
// calls): the value when it converts, else false or 0. Never raises, so an
// odd result cannot fail the call.
bool UnreadBoolean(const VARIANT& result);
int32_t UnreadLong(const VARIANT& result);

// The automation name of a VARIANT type: "Empty", "Long", "String",
// "Object", "Double()" for an array of doubles, ...
std::string VarTypeName(VARTYPE type);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_DISPATCH_OBJECT_H_
