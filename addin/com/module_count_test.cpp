/*
 * Checks one at a time the conditions that keep the module loaded, using globals that the tests
 * set by hand as the window and host object counts. The module's counters are shared by the whole
 * process, so each test brings them back to zero and uninstalls its callback before it ends.
 */
#include <gtest/gtest.h>

#include "addin/com/module.h"

namespace tarvenholm {
namespace {

long g_open_windows = 0;
long OpenWindows() { return g_open_windows; }
long g_host_objects = 0;
long HostObjects() { return g_host_objects; }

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

TEST(ModuleCanUnloadTest, WaitsUntilNoHostObjectIsHeld) {
  SetHeldHostObjectCounter(&HostObjects);
  g_host_objects = 1;
  EXPECT_FALSE(ModuleCanUnload());
  g_host_objects = 0;
  EXPECT_TRUE(ModuleCanUnload());
  SetHeldHostObjectCounter(nullptr);
  // A count of 1 no longer matters once the callback is gone, because ModuleCanUnload has nothing
  // to ask.
  g_host_objects = 1;
  EXPECT_TRUE(ModuleCanUnload());
  g_host_objects = 0;
}

}  // namespace
}  // namespace tarvenholm
