// Owners of OLE automation values: BSTRs and VARIANTs. Each releases what
// it holds when destroyed or assigned over, and a move hands the value on
// and leaves the source empty. Handles and COM interfaces have their owners
// in base/win32/ (unique_handle.h, com_ptr.h).

#ifndef TARVENHOLM_HOST_COM_COM_RESOURCES_H_
#define TARVENHOLM_HOST_COM_COM_RESOURCES_H_

#include "host/com/ole_api.h"

namespace tarvenholm {

// A BSTR freed with SysFreeString.
class UniqueBstr {
 public:
  UniqueBstr() = default;
  explicit UniqueBstr(BSTR text) : text_(text) {}
  UniqueBstr(UniqueBstr&& other) noexcept : text_(other.Release()) {}
  UniqueBstr& operator=(UniqueBstr&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueBstr(const UniqueBstr&) = delete;
  UniqueBstr& operator=(const UniqueBstr&) = delete;
  ~UniqueBstr() { Reset(); }

  BSTR Get() const { return text_; }
  BSTR* Put() {
    Reset();
    return &text_;
  }
  BSTR Release() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
  }
  void Reset(BSTR text = nullptr) {
    if (text_) SysFreeString(text_);
    text_ = text;
  }

 private:
  BSTR text_ = nullptr;
};

// A VARIANT cleared with VariantClear.
class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&value_); }
  UniqueVariant(UniqueVariant&& other) noexcept {
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  UniqueVariant& operator=(UniqueVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(&value_);
      value_ = other.value_;
      VariantInit(&other.value_);
    }
    return *this;
  }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  ~UniqueVariant() { VariantClear(&value_); }

  VARIANT* Get() { return &value_; }
  const VARIANT* Get() const { return &value_; }
  VARIANT* operator->() { return &value_; }
  const VARIANT* operator->() const { return &value_; }
  // Clears the value held, for functions that write a VARIANT.
  VARIANT* Put() {
    VariantClear(&value_);
    return &value_;
  }
  // Hands the value to the caller, who must clear it.
  VARIANT Release() {
    VARIANT value = value_;
    VariantInit(&value_);
    return value;
  }

 private:
  VARIANT value_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_COM_COM_RESOURCES_H_
