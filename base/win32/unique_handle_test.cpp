#include "base/win32/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace tarvenholm {
namespace {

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
