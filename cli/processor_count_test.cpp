/*
 * Narrows the process's own affinity to one processor, then to two where it has that many, and
 * compares the count each time.
 */
#include "cli/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace tarvenholm {
namespace {

// The count follows the process's affinity, as `taskset` sets it, not the
// machine's processors.
TEST(ProcessorCountTest, FollowsTheAffinityOfTheProcess) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  EXPECT_EQ(CPU_COUNT(&all), ProcessorCount());

  // The lowest processor allowed need not be 0, so the test looks for one the process may use.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  EXPECT_EQ(1, ProcessorCount());
  if (CPU_COUNT(&all) > 1) {
    cpu_set_t two = one;
    int second = first + 1;
    while (!CPU_ISSET(second, &all)) ++second;
    CPU_SET(second, &two);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof two, &two));
    EXPECT_EQ(2, ProcessorCount());
  }
  // Gives the process back the mask it started with.
  ASSERT_EQ(0, sched_setaffinity(0, sizeof all, &all));
}

}  // namespace
}  // namespace tarvenholm
