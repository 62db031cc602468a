// A counted reference to a COM interface: it releases the reference it
// holds when destroyed or assigned over, a copy takes a reference of its
// own, and a move hands the reference on and leaves the source empty.

#ifndef TARVENHOLM_BASE_WIN32_COM_PTR_H_
#define TARVENHOLM_BASE_WIN32_COM_PTR_H_

#include <cstddef>
#include <utility>

// The Windows headers come in through the one edge header, which must come
// before every other Windows header.
// clang-format off
#include "base/win32/windows_api.h"

#include <unknwn.h>
// clang-format on

namespace tarvenholm {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to `p`.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Adopts a reference the caller already owns.
  static ComPtr Attach(T* p) {
    ComPtr result;
    result.p_ = p;
    return result;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For functions that return an interface through a pointer.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void Reset() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  // The interface `iid` of the object, or null when it does not offer it.
  template <typename U>
  ComPtr<U> Query(REFIID iid) const {
    ComPtr<U> result;
    if (p_) p_->QueryInterface(iid, result.PutVoid());
    return result;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_COM_PTR_H_
