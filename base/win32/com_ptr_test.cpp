#include "base/win32/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace tarvenholm {
namespace {

// The least COM object: a reference count, and IUnknown as its only
// interface. The test owns it, so the last release only counts down.
class CountedObject : public IUnknown {
 public:
  ULONG references() const { return references_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

 private:
  ULONG references_ = 1;
};

TEST(ComPtrTest, MovingHandsOnTheReferenceAndAssigningOverReleases) {
  CountedObject object;
  ComPtr<CountedObject> counted = ComPtr<CountedObject>::Attach(&object);
  ComPtr<IUnknown> first(counted.Get());
  EXPECT_EQ(2u, counted->references());
  ComPtr<IUnknown> second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(2u, counted->references());
  second = nullptr;
  EXPECT_EQ(1u, counted->references());
}

}  // namespace
}  // namespace tarvenholm
