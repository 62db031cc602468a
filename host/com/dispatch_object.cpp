/*
 * Turns C++ arguments into an IDispatch::Invoke call and the VARIANT that comes back into C++
 * values, raising failures as exceptions. DispatchArgs keeps the arguments in declared order in
 * slots that own them. DispatchObject::Invoke finds the member's DISPID, passes the arguments
 * reversed and, on success, copies byref values back to the caller's variables. The Result
 * functions strip VT_BYREF through Dereferenced, then check the type and convert. The Unread
 * functions skip those checks and fall back to false or 0. A DispatchArgs must outlive the call,
 * because the host is given pointers into its slots.
 */
#include "host/com/dispatch_object.h"

#include <cmath>
#include <utility>

#include "base/error.h"
#include "base/win32/com_ptr.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"
#include "host/com/com_error.h"

namespace tarvenholm {
namespace {

// Marked noreturn so that callers such as ResultObject may end on it without a return value.
[[noreturn]] void RaiseWrongKind(const char* operation, VARTYPE type,
                                 const char* expected) {
  throw Error(ErrorKind::kTypeMismatch,
              std::string(operation) + " returned a value of type " +
                  VarTypeName(type) + " where " + expected + " was expected.");
}

// The value with every level of VT_BYREF taken away.
UniqueVariant Dereferenced(const VARIANT& value, const char* operation) {
  // The result is a copy with its own BSTR, array or object reference, so it stays valid after the
  // host's storage behind the reference is gone.
  UniqueVariant copy;
  HRESULT hr = VariantCopyInd(copy.Put(), const_cast<VARIANT*>(&value));
  // A VT_BYREF | VT_VARIANT may point at one more reference.
  while (SUCCEEDED(hr) && (V_VT(copy.Get()) & VT_BYREF)) {
    // The next level goes into a separate VARIANT because `copy` is still the source being read.
    // The move then clears the old level and takes over the new one.
    UniqueVariant inner;
    hr = VariantCopyInd(inner.Put(), copy.Get());
    copy = std::move(inner);
  }
  if (FAILED(hr))
    throw Error(ErrorKind::kTypeMismatch,
                std::string(operation) +
                    " returned a value that cannot be read: " +
                    DescribeHResult(hr) + ".");
  return copy;
}

// Booleans, dates, strings and errors are left out although VariantChangeType could turn them into
// numbers. The match is on the exact type, so a value with VT_BYREF or VT_ARRAY set is no number
// here and must be dereferenced first.
bool IsNumberType(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// Used while an error message is being built, so a failed conversion yields a placeholder and does
// not raise a second error.
std::string ValueText(const VARIANT& value) {
  UniqueVariant text;
  if (FAILED(VariantChangeType(text.Put(), const_cast<VARIANT*>(&value), 0,
                               VT_BSTR)))
    return "a value";
  return BstrToUtf8(V_BSTR(text.Get()));
}

// Converts a number to `target` with VariantChangeType's range check.
UniqueVariant ConvertNumber(const VARIANT& value, VARTYPE target,
                            const char* operation, const char* expected,
                            const char* range_name) {
  // This check comes before the conversion because VariantChangeType would accept the text "12" or
  // a Boolean and hide a result of the wrong kind.
  if (!IsNumberType(V_VT(&value)))
    RaiseWrongKind(operation, V_VT(&value), expected);
  UniqueVariant converted;
  // A VT_R8 of 3e9 converted to VT_I4 gives DISP_E_OVERFLOW, as a Long ends at 2147483647, and
  // raises kOverflow with the value in the text. A fraction within range does not fail but is
  // rounded.
  HRESULT hr = VariantChangeType(converted.Put(), const_cast<VARIANT*>(&value),
                                 0, target);
  if (hr == DISP_E_OVERFLOW)
    throw Error(ErrorKind::kOverflow,
                std::string(operation) + " returned " + ValueText(value) +
                    ", which is outside the range of " + range_name + ".");
  if (FAILED(hr)) RaiseWrongKind(operation, V_VT(&value), expected);
  return converted;
}

double FiniteDouble(const VARIANT& value, const char* operation) {
  UniqueVariant converted =
      ConvertNumber(value, VT_R8, operation, "a number", "a Double");
  double number = V_R8(converted.Get());
  // The conversion to VT_R8 lets a NaN or infinity held in a double through, so finiteness needs
  // its own test.
  if (!std::isfinite(number))
    throw Error(
        ErrorKind::kFloatingPoint,
        std::string(operation) + " returned a number that is not finite.",
        FloatCause::kInvalid);
  return number;
}

// Visits each element of a one-dimensional SAFEARRAY as a VARIANT.
template <typename Visit>
void ForEachElement(const VARIANT& array, const char* operation,
                    const char* expected, Visit visit) {
  if (!(V_VT(&array) & VT_ARRAY))
    RaiseWrongKind(operation, V_VT(&array), expected);
  SAFEARRAY* elements = V_ARRAY(&array);
  // A null SAFEARRAY counts as an empty list: nothing is visited and nothing raised.
  if (!elements) return;
  if (SafeArrayGetDim(elements) != 1)
    throw Error(ErrorKind::kTypeMismatch,
                std::string(operation) + " returned an array of " +
                    std::to_string(SafeArrayGetDim(elements)) +
                    " dimensions where a list was expected.");
  VARTYPE type = V_VT(&array) & VT_TYPEMASK;
  // Both types are refused because the loop below writes a raw element into the VARIANT's value
  // union. A DECIMAL is 16 bytes and overlays the whole VARIANT, type field included, and a record
  // also needs its IRecordInfo.
  if (type == VT_DECIMAL || type == VT_RECORD)
    RaiseWrongKind(operation, V_VT(&array), expected);
  // These starting bounds describe an empty range, so the loop does not run if the bounds cannot
  // be read. The lower bound is asked for because an automation array may start at 1 or elsewhere.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(elements, 1, &lower);
  SafeArrayGetUBound(elements, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    UniqueVariant element;
    HRESULT hr;
    // An element that is itself a VARIANT is copied whole, with its own type. Other elements
    // arrive as bare values, and the array's type has to be put on them afterwards.
    if (type == VT_VARIANT) {
      hr = SafeArrayGetElement(elements, &i, element.Put());
    } else {
      // Every other element type fits the VARIANT's value union.
      VARIANT* slot = element.Put();
      hr = SafeArrayGetElement(elements, &i, &V_UI1(slot));
      // The type is set only after the fetch succeeds. Until then the VARIANT is VT_EMPTY, so its
      // destructor will not try to free a pointer that was not written. After it, the destructor
      // releases the copied string or object.
      if (SUCCEEDED(hr)) V_VT(slot) = type;
    }
    if (FAILED(hr))
      throw Error(ErrorKind::kTypeMismatch,
                  std::string(operation) +
                      " returned an array that cannot be read: " +
                      DescribeHResult(hr) + ".");
    // Elements of a VARIANT array may be references too, so `visit` gets a dereferenced copy. That
    // copy dies when the visit returns, and the visitor must keep what it needs.
    visit(*Dereferenced(*element.Get(), operation).Get());
  }
}

}  // namespace

std::string VarTypeName(VARTYPE type) {
  // The mask drops VT_ARRAY, which ends the recursion after one step, and VT_BYREF, which does not
  // show in the name. VT_ARRAY | VT_BYREF | VT_I2 becomes "Integer()".
  if (type & VT_ARRAY) return VarTypeName(type & VT_TYPEMASK) + "()";
  switch (type & VT_TYPEMASK) {
    case VT_EMPTY:
      return "Empty";
    case VT_NULL:
      return "Null";
    case VT_I2:
      return "Integer";
    case VT_I4:
      return "Long";
    case VT_R4:
      return "Single";
    case VT_R8:
      return "Double";
    case VT_CY:
      return "Currency";
    case VT_DATE:
      return "Date";
    case VT_BSTR:
      return "String";
    case VT_DISPATCH:
      return "Object";
    case VT_ERROR:
      return "Error";
    case VT_BOOL:
      return "Boolean";
    case VT_VARIANT:
      return "Variant";
    case VT_UNKNOWN:
      return "Unknown";
    case VT_DECIMAL:
      return "Decimal";
    case VT_I1:
      return "SByte";
    case VT_UI1:
      return "Byte";
    case VT_UI2:
      return "UShort";
    case VT_UI4:
      return "ULong";
    case VT_I8:
      return "LongLong";
    case VT_UI8:
      return "ULongLong";
    case VT_INT:
      return "Long";
    case VT_UINT:
      return "ULong";
    default:
      return "type " + std::to_string(type & VT_TYPEMASK);
  }
}

// The reference stays valid while further slots are added, because a deque does not move its
// elements when it grows at the end.
DispatchArgs::Slot& DispatchArgs::Add() {
  slots_.emplace_back();
  return slots_.back();
}

DispatchArgs& DispatchArgs::Long(int32_t value) {
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_I4;
  V_I4(v) = value;
  return *this;
}

DispatchArgs& DispatchArgs::Integer(int16_t value) {
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_I2;
  V_I2(v) = value;
  return *this;
}

DispatchArgs& DispatchArgs::Boolean(bool value) {
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_BOOL;
  // VARIANT_TRUE is -1, with all bits set, so a C++ true, which is 1, must not be stored directly.
  V_BOOL(v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return *this;
}

DispatchArgs& DispatchArgs::Double(double value) {
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_R8;
  V_R8(v) = value;
  return *this;
}

DispatchArgs& DispatchArgs::String(const std::string& utf8) {
  std::wstring wide = Utf8ToWide(utf8);
  // The string is allocated before the slot is added, so a failure leaves the argument list
  // unchanged. Passing the length keeps embedded null characters.
  BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!text) throw std::bad_alloc();
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_BSTR;
  V_BSTR(v) = text;
  return *this;
}

DispatchArgs& DispatchArgs::Object(IDispatch* object) {
  VARIANT* v = Add().value.Get();
  V_VT(v) = VT_DISPATCH;
  V_DISPATCH(v) = object;
  // The slot's VariantClear will release the object, so the slot needs a reference of its own. A
  // null object is passed as a null VT_DISPATCH.
  if (object) object->AddRef();
  return *this;
}

// The host writes to the slot's LONG, not to the caller's int32_t, which is a different type. The
// caller's variable changes only in WriteBack, so a failed call leaves it as it was, and it must
// outlive the call.
DispatchArgs& DispatchArgs::LongRef(int32_t& value) {
  Slot& slot = Add();
  slot.ref = RefKind::kLong;
  slot.target = &value;
  slot.long_value = value;
  V_VT(slot.value.Get()) = VT_BYREF | VT_I4;
  V_I4REF(slot.value.Get()) = &slot.long_value;
  return *this;
}

DispatchArgs& DispatchArgs::IntegerRef(int16_t& value) {
  Slot& slot = Add();
  slot.ref = RefKind::kInteger;
  slot.target = &value;
  slot.integer_value = value;
  V_VT(slot.value.Get()) = VT_BYREF | VT_I2;
  V_I2REF(slot.value.Get()) = &slot.integer_value;
  return *this;
}

DispatchArgs& DispatchArgs::DoubleRef(double& value) {
  Slot& slot = Add();
  slot.ref = RefKind::kDouble;
  slot.target = &value;
  slot.double_value = value;
  V_VT(slot.value.Get()) = VT_BYREF | VT_R8;
  V_R8REF(slot.value.Get()) = &slot.double_value;
  return *this;
}

// Long(1).Double(2.5) yields 2.5 at index 0 and 1 at index 1. The entries are bitwise copies that
// still belong to the slots, so they must not be cleared or used after the DispatchArgs is gone.
std::vector<VARIANTARG> DispatchArgs::Reversed() {
  std::vector<VARIANTARG> reversed;
  for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot)
    reversed.push_back(*slot->value.Get());
  return reversed;
}

// `ref` records which type `target` was taken from, so each cast restores the pointer's original
// type.
void DispatchArgs::WriteBack() {
  for (Slot& slot : slots_) {
    switch (slot.ref) {
      case RefKind::kNone:
        break;
      case RefKind::kLong:
        *static_cast<int32_t*>(slot.target) = slot.long_value;
        break;
      case RefKind::kInteger:
        *static_cast<int16_t*>(slot.target) = slot.integer_value;
        break;
      case RefKind::kDouble:
        *static_cast<double*>(slot.target) = slot.double_value;
        break;
    }
  }
}

DispatchObject::DispatchObject(ComPtr<IDispatch> object)
    : object_(std::move(object)) {}

// The DISPID is asked for once per name and then kept for the life of this object. The cache
// matches the exact spelling, so the same name in other letter case is looked up again.
DISPID DispatchObject::IdOf(const char* name) {
  auto found = ids_.find(name);
  if (found != ids_.end()) return found->second;
  std::wstring wide = Utf8ToWide(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr =
      object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  // Raised before the name is stored, so a failed lookup is not cached and the next call asks the
  // host again.
  if (FAILED(hr))
    throw SystemError(
        ErrorKind::kHostCall,
        std::string("Host call ") + name + " failed: " + DescribeHResult(hr),
        hr);
  ids_.emplace(name, id);
  return id;
}

UniqueVariant DispatchObject::Invoke(const char* name, WORD flags,
                                     DispatchArgs& args) {
  // Tested first because IdOf already calls through the pointer.
  if (!object_)
    throw Error(ErrorKind::kObjectRequired,
                std::string("Host call ") + name + " has no object to call.");
  DISPID id = IdOf(name);
  std::vector<VARIANTARG> reversed = args.Reversed();
  DISPPARAMS params = {};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  DISPID put_id = DISPID_PROPERTYPUT;
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  // A property put must name its value DISPID_PROPERTYPUT. Named arguments come first in rgvarg,
  // so the value is the argument added last, after any index arguments. No result is requested.
  if (put) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception = {};
  UINT bad_argument = 0;
  UniqueVariant result;
  HRESULT hr =
      object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                      put ? nullptr : result.Put(), &exception, &bad_argument);
  // A server may postpone filling in the exception. This must run before the strings below are
  // taken over, as it can set them.
  if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn)
    exception.pfnDeferredFillIn(&exception);
  // The caller of Invoke owns these three strings. Wrapping them here frees them on the throwing
  // path as well.
  UniqueBstr source(exception.bstrSource);
  UniqueBstr description(exception.bstrDescription);
  UniqueBstr help_file(exception.bstrHelpFile);
  if (FAILED(hr)) {
    std::string text;
    HRESULT code = hr;
    if (hr == DISP_E_EXCEPTION) {
      text = BstrToUtf8(description.Get());
      // The host's own code replaces the general DISP_E_EXCEPTION when it is a failure code. With
      // no description, an scode of 0 and a wCode of 1004, the text is "error 1004" and the code
      // stays DISP_E_EXCEPTION.
      if (FAILED(exception.scode)) code = exception.scode;
      if (text.empty())
        text = exception.scode ? DescribeHResult(exception.scode)
                               : "error " + std::to_string(exception.wCode);
    } else {
      text = DescribeHResult(hr);
    }
    throw SystemError(ErrorKind::kHostCall,
                      std::string("Host call ") + name + " failed: " + text,
                      code);
  }
  args.WriteBack();
  return result;
}

UniqueVariant DispatchObject::Call(const char* name) {
  DispatchArgs none;
  return Call(name, none);
}

UniqueVariant DispatchObject::Call(const char* name, DispatchArgs& args) {
  return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

void DispatchObject::PutProperty(const char* name, DispatchArgs& args) {
  Invoke(name, DISPATCH_PROPERTYPUT, args);
}

ComPtr<IDispatch> ResultObject(const VARIANT& result, const char* operation) {
  UniqueVariant value = Dereferenced(result, operation);
  switch (V_VT(value.Get())) {
    case VT_EMPTY:
    case VT_NULL:
      return nullptr;
    case VT_DISPATCH:
      return ComPtr<IDispatch>(V_DISPATCH(value.Get()));
    // An IUnknown is accepted if it also offers IDispatch. Otherwise control leaves the switch and
    // the wrong kind is raised.
    case VT_UNKNOWN: {
      IUnknown* unknown = V_UNKNOWN(value.Get());
      if (!unknown) return nullptr;
      ComPtr<IDispatch> object;
      if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, object.PutVoid())))
        return object;
      break;
    }
    default:
      break;
  }
  RaiseWrongKind(operation, V_VT(value.Get()), "an object");
}

std::vector<ComPtr<IDispatch>> ResultObjects(const VARIANT& result,
                                             const char* operation) {
  UniqueVariant array = Dereferenced(result, operation);
  VARTYPE element_type = V_VT(array.Get()) & VT_TYPEMASK;
  // Checked on the array type so that an empty array of, say, doubles raises as well, though it
  // has no element to fail on. A result that is no array is left to ForEachElement.
  if ((V_VT(array.Get()) & VT_ARRAY) && element_type != VT_VARIANT &&
      element_type != VT_DISPATCH && element_type != VT_UNKNOWN)
    RaiseWrongKind(operation, V_VT(array.Get()), "an array of objects");
  std::vector<ComPtr<IDispatch>> objects;
  ForEachElement(
      *array.Get(), operation, "an array of objects",
      [&](const VARIANT& element) {
        // ResultObject would refuse these types too, but its message would blame the whole result
        // and not an element of the array.
        VARTYPE type = V_VT(&element);
        if (type != VT_EMPTY && type != VT_NULL && type != VT_DISPATCH &&
            type != VT_UNKNOWN)
          throw Error(ErrorKind::kTypeMismatch,
                      std::string(operation) +
                          " returned an array holding a value of type " +
                          VarTypeName(type) + " where an object was expected.");
        // Empty elements are added as null pointers, so positions in the list match those in the
        // host's array.
        objects.push_back(ResultObject(element, operation));
      });
  return objects;
}

std::vector<double> ResultDoubles(const VARIANT& result,
                                  const char* operation) {
  UniqueVariant array = Dereferenced(result, operation);
  VARTYPE element_type = V_VT(array.Get()) & VT_TYPEMASK;
  if ((V_VT(array.Get()) & VT_ARRAY) && element_type != VT_VARIANT &&
      !IsNumberType(element_type))
    RaiseWrongKind(operation, V_VT(array.Get()), "an array of numbers");
  std::vector<double> numbers;
  ForEachElement(*array.Get(), operation, "an array of numbers",
                 [&](const VARIANT& element) {
                   if (!IsNumberType(V_VT(&element)))
                     throw Error(
                         ErrorKind::kTypeMismatch,
                         std::string(operation) +
                             " returned an array holding a value of type " +
                             VarTypeName(V_VT(&element)) +
                             " where a number was expected.");
                   // One bad element raises and the numbers gathered so far are dropped, so the
                   // caller gets the full list or none.
                   numbers.push_back(FiniteDouble(element, operation));
                 });
  return numbers;
}

int32_t ResultLong(const VARIANT& result, const char* operation) {
  UniqueVariant value = Dereferenced(result, operation);
  UniqueVariant converted =
      ConvertNumber(*value.Get(), VT_I4, operation, "a number", "a Long");
  return V_I4(converted.Get());
}

double ResultDouble(const VARIANT& result, const char* operation) {
  UniqueVariant value = Dereferenced(result, operation);
  return FiniteDouble(*value.Get(), operation);
}

// Dereferenced is avoided because it can raise. A VT_I4 of 5 gives true, while VT_NULL does not
// convert and gives false.
bool UnreadBoolean(const VARIANT& result) {
  UniqueVariant converted;
  if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&result),
                               0, VT_BOOL)))
    return false;
  return V_BOOL(converted.Get()) != VARIANT_FALSE;
}

// More lenient than ResultLong: the text "12" gives 12 and a true Boolean gives -1. A value out of
// range gives 0.
int32_t UnreadLong(const VARIANT& result) {
  UniqueVariant converted;
  if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&result),
                               0, VT_I4)))
    return 0;
  return V_I4(converted.Get());
}

std::string ResultString(const VARIANT& result, const char* operation) {
  UniqueVariant value = Dereferenced(result, operation);
  // Nothing is converted to text here: a number, Empty or Null raises the wrong kind.
  if (V_VT(value.Get()) != VT_BSTR)
    RaiseWrongKind(operation, V_VT(value.Get()), "a String");
  return BstrToUtf8(V_BSTR(value.Get()));
}

}  // namespace tarvenholm
