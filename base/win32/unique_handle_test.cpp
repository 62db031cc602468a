/*
 * Tests the handle owners by their effect on Windows: a closed key stops answering queries, a
 * freed library is no longer loaded, and a file opened to be deleted on close disappears.
 */
#include "base/win32/unique_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tarvenholm {
namespace {

TEST(UniqueHKeyTest, MovingOverAHeldKeyClosesIt) {
  UniqueHKey first, second;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0,
                                         KEY_READ, first.Put()));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0,
                                         KEY_READ, second.Put()));
  // Keeps the raw value, because after the move `second` holds the other key and could no longer
  // show what became of this one.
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
  // The library must not be loaded yet: a reference held elsewhere would keep it in the process
  // after Reset, and the last check would fail.
  ASSERT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
  UniqueHModule module(LoadLibraryW(L"msimg32.dll"));
  ASSERT_TRUE(module);
  UniqueHModule moved(std::move(module));
  EXPECT_FALSE(module);
  // GetModuleHandleW takes no reference of its own, so looking does not keep the library loaded.
  EXPECT_NE(nullptr, GetModuleHandleW(L"msimg32.dll"));
  moved.Reset();
  EXPECT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
}

TEST(UniqueFileHandleTest, MovingOverAHeldFileClosesIt) {
  // A file made to vanish when its last handle closes shows the close.
  wchar_t folder[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
  const std::wstring path =
      std::wstring(folder) + L"tarvenholm_unique_file_handle.tmp";
  UniqueFileHandle held(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr));
  ASSERT_TRUE(held);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  UniqueFileHandle empty;
  EXPECT_FALSE(empty);
  // Moving from an empty owner passes INVALID_HANDLE_VALUE to Reset, which still closes the file
  // held before.
  held = std::move(empty);
  EXPECT_FALSE(held);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

}  // namespace
}  // namespace tarvenholm
