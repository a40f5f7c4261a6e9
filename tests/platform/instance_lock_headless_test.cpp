/*
 * Checks that a lock name can be held once within a named table, and that other objects of that
 * table see it until its holder is destroyed.
 */
#include "platform/headless/instance_lock_headless.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HeadlessInstanceLocks, AHeldNameIsSeenByEveryPlatformOfTheTable) {
  HeadlessInstanceLocks running("lock-table-a");
  HeadlessInstanceLocks second("lock-table-a");
  HeadlessInstanceLocks elsewhere("lock-table-b");

  EXPECT_FALSE(second.Exists("Zembra"));
  auto held = running.Create("Zembra");
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(second.Exists("Zembra"));
  EXPECT_FALSE(second.Exists("zembra")) << "names are exact";
  EXPECT_FALSE(elsewhere.Exists("Zembra"));
  EXPECT_EQ(second.Create("Zembra"), nullptr);

  held.reset();
  EXPECT_FALSE(second.Exists("Zembra"));
  // The name can be taken again after its release.
  EXPECT_NE(second.Create("Zembra"), nullptr);
}

}  // namespace
}  // namespace platform
