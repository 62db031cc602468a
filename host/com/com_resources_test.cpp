#include "host/com/com_resources.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/com/testing/fake_dispatch.h"

namespace tarvenholm {
namespace {

TEST(ComPtrTest, MovingHandsOnTheReferenceAndAssigningOverReleases) {
  ComPtr<FakeDispatch> fake = FakeDispatch::Create();
  ComPtr<IDispatch> first(fake.Get());
  EXPECT_EQ(2u, fake->references());
  ComPtr<IDispatch> second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(2u, fake->references());
  second = nullptr;
  EXPECT_EQ(1u, fake->references());
}

TEST(UniqueVariantTest, MovingHandsOnTheObjectAndDestroyingReleasesIt) {
  ComPtr<FakeDispatch> fake = FakeDispatch::Create();
  {
    UniqueVariant held = VariantObject(fake.Get());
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

TEST(UniqueHKeyTest, MovingOverAHeldKeyClosesIt) {
  UniqueHKey first, second;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0,
                                         KEY_READ, first.Put()));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0,
                                         KEY_READ, second.Put()));
  HKEY closed = second.Get();
  second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_NE(
      ERROR_SUCCESS,
      RegQueryInfoKeyW(closed, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryInfoKeyW(second.Get(), nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr));
}

TEST(UniqueHModuleTest, ResetFreesTheLibrary) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
  UniqueHModule module(LoadLibraryW(L"msimg32.dll"));
  ASSERT_TRUE(module);
  UniqueHModule moved(std::move(module));
  EXPECT_FALSE(module);
  EXPECT_NE(nullptr, GetModuleHandleW(L"msimg32.dll"));
  moved.Reset();
  EXPECT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
}

}  // namespace
}  // namespace tarvenholm
