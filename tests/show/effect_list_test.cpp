// The one list of effects and what is made of it: the enum, the count, the
// names, the kinds, the step rules and the routine table of TBgEffect agree
// row by row.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bgeffect_test_util.h"
#include "show/bgeffect.h"
#include "show/bgpace.h"
#include "show/bg_slots.h"
#include "show/effect_names.h"
#include "show/f_saver.h"
#include "show/format/effect_number.h"
#include "show/format/effects.h"
#include "show/show_keys.h"
#include "pack/lib/package_check.h"
#include "show_fixture.h"

namespace {

using namespace bgtest;
using format::TEffectKind;
using format::TStepRule;

struct Row {
  int number;
  format::TEffect value;
  const char* name;
  TEffectKind kind;
  TStepRule rule;
};

constexpr Row kRows[] = {
#define ZEMBRA_TEST_ROW(number, name, kind, routine, rule) \
  {number, format::TEffect::name, #name, TEffectKind::kind, TStepRule::rule},
    ZEMBRA_EFFECTS(ZEMBRA_TEST_ROW)
#undef ZEMBRA_TEST_ROW
};

TEST(EffectList, EveryExpansionAgreesRowByRow) {
  ASSERT_EQ(std::size(kRows), static_cast<size_t>(kEffectCount));
  EXPECT_EQ(TBgEffect::kLastEffect, kEffectCount);
  int blended = 0, blocks = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.value), row.number);
    EXPECT_EQ(EffectName(row.number), row.name);
    EXPECT_EQ(EffectNumber(row.name), row.number);
    EXPECT_EQ(format::EffectKind(row.number), row.kind);
    EXPECT_EQ(format::EffectStepRule(row.number), row.rule);
    // A blended effect runs for a time, every other by its steps; only the
    // blended ones lie past the classic count (a logo frame refuses them).
    const bool isBlended = row.kind == TEffectKind::Blended;
    EXPECT_EQ(row.rule == TStepRule::Timed, isBlended);
    EXPECT_EQ(row.number > kClassicEffectCount, isBlended);
    EXPECT_EQ(TBgEffect::IsBlendEffect(row.number), isBlended);
    EXPECT_EQ(IsBlockEffect(row.number), row.kind == TEffectKind::Blocks);
    EXPECT_EQ(format::EffectNumber(format::StoredEffect(row.number)), row.number);
    blended += isBlended;
    blocks += row.kind == TEffectKind::Blocks;
  }
  EXPECT_EQ(blended, kEffectCount - kClassicEffectCount);
  EXPECT_EQ(TBgEffect::kFirstBlendEffect, kClassicEffectCount + 1);
  EXPECT_EQ(blocks, 4);
  for (int outside : {-1, 0, kEffectCount + 1}) {
    EXPECT_EQ(format::EffectKind(outside), TEffectKind::None) << outside;
    EXPECT_FALSE(UsesPlainStep(outside)) << outside;
    EXPECT_FALSE(IsBlockEffect(outside)) << outside;
    EXPECT_FALSE(TBgEffect::IsBlendEffect(outside)) << outside;
  }
  EXPECT_EQ(kShowAtOnce, static_cast<int>(format::TEffect::ShowAtOnce));
}

// Every row's routine runs: on an odd-sized picture placed off the corner
// the component takes exactly the steps its rule (or, blended, its time)
// gives, and all but the moving plain effects end on the new picture; a
// number past the list never finishes.
TEST(EffectList, EveryRowsRoutineEndsOnTheNewFrameInTheStepsItsRuleGives) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const bool blocks = row.kind == TEffectKind::Blocks;
    const TPoint step = blocks ? TPoint{9, 7} : TPoint{5, 3};
    EffectFixture f(
        {.effect = row.number, .frame = {97, 61}, .picture = {53, 37}, .step = step, .pos = {11, 9}});
    f.fx.SetTransitionTime(300);
    TEffectGeometry g;
    g.FrameWidth = 97;
    g.FrameHeight = 61;
    g.RegionWidth = 53;
    g.RegionHeight = 37;
    g.PosX = 11;
    g.PosY = 9;
    const int64_t expected = row.kind == TEffectKind::Blended
                                 ? TBgEffect::BlendSteps(300)
                                 : EffectStepCount(row.number, g, step.X, step.Y);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(f.RunToEnd(), expected);
    const std::vector<std::string> map = Map(f.fx.OutputBitmap(), 11, 9, 53, 37, 11, 9);
    if (row.kind == TEffectKind::Plain) {
      // The moving plain effects (slides, stretches, pushes, the zoom) end
      // where their last step put the picture: something of it shows.
      EXPECT_NE(map, std::vector<std::string>(37, std::string(53, '.')));
    } else {
      EXPECT_EQ(map, std::vector<std::string>(37, std::string(53, '#')));
    }
  }
  EffectFixture past({.effect = kEffectCount + 1, .frame = {40, 30}, .picture = {40, 30}});
  EXPECT_EQ(past.RunToEnd(200), -1);
}

// Inspect names the list's range when a package's effect lies outside it:
// the last effect is fine, the next number and 0 are not.
TEST(EffectList, InspectRefusesNumbersOutsideTheList) {
  for (int effect : {kEffectCount, kEffectCount + 1, 0}) {
    SCOPED_TRACE(effect);
    showfixture::TempDir dir;
    showfixture::ShowBuilder show;
    showfixture::Background b;
    b.jpeg = showfixture::SolidJpeg(64, 48, RGBColor(10, 20, 30));
    b.effect = effect;
    show.AddBackground(b);
    const InspectReport report = InspectPackage(show.Write(dir), 320, 200);
    const std::string problem = "BgTranstype0: effect number " + std::to_string(effect) + " (stored as " +
                                std::to_string(effect - 1) +
                                ") is outside 1..62; the transition would never end";
    // The fixture's package leaves out what this test does not look at.
    std::vector<std::string> effectProblems;
    for (const std::string& p : report.problems)
      if (p.rfind("BgTranstype0:", 0) == 0) effectProblems.push_back(p);
    if (effect == kEffectCount) {
      EXPECT_TRUE(effectProblems.empty()) << effectProblems.front();
    } else {
      EXPECT_EQ(effectProblems, std::vector<std::string>{problem});
    }
  }
}

// A slot's effect is its stored number plus one, held at the top of the
// 32-bit range, for a background and for the start-up picture alike.
TEST(EffectList, AStoredEffectBecomesItsNumberHeldInTheRange) {
  struct Case {
    const char* stored;
    int32_t number;
  };
  for (const Case& c : {Case{"61", 62}, Case{"2147483647", INT32_MAX}, Case{"-2147483648", INT32_MIN + 1}}) {
    SCOPED_TRACE(c.stored);
    showfixture::TempDir dir;
    showfixture::ShowBuilder show;
    const std::vector<uint8_t> jpeg = showfixture::SolidJpeg(64, 48, RGBColor(10, 20, 30));
    show.SetStartup(jpeg, 100, 1);
    showfixture::Background b;
    b.jpeg = jpeg;
    show.AddBackground(b);
    // In place of the builder's values.
    show.Set("BgTranstype0", c.stored);
    show.Set("StartUpTransitionType", c.stored);
    int32_t background = 0, startup = 0;
    std::multimap<int64_t, showfixture::Probe> probes;
    probes.emplace(2000, [&](platform::HeadlessPlatform&) {
      background = SaverForm->Show.BgSlots[0].EffectType;
      startup = SaverForm->Show.BgSlots[kStartupSlot].EffectType;
    });
    const showfixture::RunResult run = showfixture::Play(show.Write(dir), {2100}, probes);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(background, c.number);
    EXPECT_EQ(startup, c.number);
  }
}

}  // namespace
