#include <gtest/gtest.h>

#include "addin/com/module.h"

namespace tarvenholm {
namespace {

long g_open_windows = 0;
long OpenWindows() { return g_open_windows; }

TEST(ModuleCanUnloadTest, WaitsForObjectsLocksAndOpenWindows) {
  EXPECT_TRUE(ModuleCanUnload());
  ModuleObjectCreated();
  EXPECT_FALSE(ModuleCanUnload());
  ModuleObjectDestroyed();
  ModuleLock(true);
  EXPECT_FALSE(ModuleCanUnload());
  ModuleLock(false);
  SetOpenWindowCounter(&OpenWindows);
  g_open_windows = 1;
  EXPECT_FALSE(ModuleCanUnload());
  g_open_windows = 0;
  EXPECT_TRUE(ModuleCanUnload());
  SetOpenWindowCounter(nullptr);
}

}  // namespace
}  // namespace tarvenholm
