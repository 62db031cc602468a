/*
 * Checks ownership on moves: VariantObject adds a reference to a FakeDispatch, whose count then
 * shows when a UniqueVariant lets go, while the BSTR test compares raw pointers.
 */
#include "host/com/com_resources.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/win32/com_ptr.h"
#include "host/com/testing/fake_dispatch.h"

namespace tarvenholm {
namespace {

TEST(UniqueVariantTest, MovingHandsOnTheObjectAndDestroyingReleasesIt) {
  ComPtr<FakeDispatch> fake = FakeDispatch::Create();
  {
    UniqueVariant held = VariantObject(fake.Get());
    // One reference belongs to `fake`, the other to the VARIANT. A move must leave the count at 2,
    // since a copy would make it 3.
    EXPECT_EQ(2u, fake->references());
    UniqueVariant moved(std::move(held));
    EXPECT_EQ(VT_EMPTY, V_VT(held.Get()));
    EXPECT_EQ(2u, fake->references());
    UniqueVariant other = VariantObject(fake.Get());
    EXPECT_EQ(3u, fake->references());
    other = std::move(moved);  // releases what `other` held
    EXPECT_EQ(2u, fake->references());
  }
  EXPECT_EQ(1u, fake->references());
}

TEST(UniqueBstrTest, MovingLeavesTheSourceEmpty) {
  UniqueBstr text(SysAllocString(L"Quorvel"));
  BSTR raw = text.Get();
  UniqueBstr moved(std::move(text));
  EXPECT_EQ(nullptr, text.Get());
  EXPECT_EQ(raw, moved.Get());
  moved = UniqueBstr();
  EXPECT_EQ(nullptr, moved.Get());
}

}  // namespace
}  // namespace tarvenholm
