/*
 * Checks the effect table in both directions: each number from 1 to kEffectCount gives a distinct,
 * non-empty name that looks up to the same number again, and a few rows are pinned to fixed names
 * so that a shifted table fails.
 */
#include "show/effect_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(EffectNames, NumbersAndNamesRoundTrip) {
  std::set<std::string> seen;
  for (int number = 1; number <= kEffectCount; ++number) {
    const std::string_view name = EffectName(number);
    ASSERT_FALSE(name.empty()) << number;
    EXPECT_TRUE(seen.insert(std::string(name)).second) << name << " twice";
    EXPECT_EQ(EffectNumber(name), number) << name;
  }
  // Written out as 62 so that a change of kEffectCount has to be made here too.
  EXPECT_EQ(seen.size(), 62u);
}

TEST(EffectNames, KnownRowsAndUnknowns) {
  EXPECT_EQ(EffectName(1), "ShowAtOnce");
  EXPECT_EQ(EffectName(2), "WipeRight");
  EXPECT_EQ(EffectName(10), "PatternDissolve");
  EXPECT_EQ(EffectName(33), "ZoomFromCentre");
  EXPECT_EQ(EffectName(39), "ClockSweep");
  EXPECT_EQ(EffectName(40), "CrossFade");
  EXPECT_EQ(EffectName(44), "SmoothLeft");
  EXPECT_EQ(EffectName(48), "CoverLeft");
  EXPECT_EQ(EffectName(52), "RevealLeft");
  EXPECT_EQ(EffectName(56), "SlideLeft");
  EXPECT_EQ(EffectName(60), "ZoomIn");
  EXPECT_EQ(EffectName(62), "Pixelize");
  EXPECT_EQ(EffectNumber("crossfade"), 40);
  EXPECT_EQ(EffectNumber("wiperight"), 2);  // letter case does not matter
  for (int outside : {-1, 0, 63, 1000}) EXPECT_TRUE(EffectName(outside).empty()) << outside;
  // The lookup takes whole names: a prefix, a trailing space or digits give 0, a number no effect
  // has.
  for (const char* unknown : {"", "Wipe", "WipeRight ", "2"}) EXPECT_EQ(EffectNumber(unknown), 0) << unknown;
}

}  // namespace
