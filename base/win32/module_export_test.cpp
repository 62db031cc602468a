#include "base/win32/module_export.h"

#include <gtest/gtest.h>

namespace tarvenholm {
namespace {

TEST(ExportOfTest, CallsTheExportThroughTheTypeGivenAndIsNullForAMissingOne) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(nullptr, kernel32);
  // Arguments and a result both cross the cast.
  auto multiply = ExportOf<int(WINAPI*)(int, int, int)>(kernel32, "MulDiv");
  ASSERT_NE(nullptr, multiply);
  EXPECT_EQ(525, multiply(7, 300, 4));
  EXPECT_EQ(nullptr, ExportOf<void(WINAPI*)()>(kernel32, "NoSuchExport"));
}

}  // namespace
}  // namespace tarvenholm
