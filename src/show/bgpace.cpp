/*
 * Works out by arithmetic how many Step calls a transition needs for a given frame, picture region
 * and step, and turns that round to find the step for a wanted duration. EffectStepCount picks a
 * formula by the effect's step rule; StepForTime tries step sizes against it and keeps the
 * closest. Nothing is stored between calls.
 */
#include "show/bgpace.h"

#include <algorithm>

using format::TEffectKind;

namespace {

// A counter running 0, s, 2s, ... is tested before it advances: the steps
// until it is at least (or more than) limit, counting the last one.
int64_t UntilAtLeast(int64_t limit, int64_t step) { return limit <= 0 ? 1 : (limit + step - 1) / step + 1; }
// For limit 100 and step 50 the counter is tested at 0, 50, 100 and 150, so the result is 100 / 50
// + 2 = 4; UntilAtLeast already ends at 100, after 3.
int64_t UntilMoreThan(int64_t limit, int64_t step) { return limit < 0 ? 1 : limit / step + 2; }

// Two counters advancing together; the end needs both.
int64_t BothAtLeast(int64_t limitX, int64_t stepX, int64_t limitY, int64_t stepY) {
  return std::max(UntilAtLeast(limitX, stepX), UntilAtLeast(limitY, stepY));
}
int64_t BothMoreThan(int64_t limitX, int64_t stepX, int64_t limitY, int64_t stepY) {
  return std::max(UntilMoreThan(limitX, stepX), UntilMoreThan(limitY, stepY));
}

// A partial block at the edge counts as a whole one: length 100 with block 30 gives 4.
int64_t Blocks(int64_t length, int64_t block) { return std::max<int64_t>((length + block - 1) / block, 1); }

constexpr int kMaxStep = 4096;

}  // namespace

int64_t EffectStepCount(int effect, const TEffectGeometry& g, int32_t stepX, int32_t stepY) {
  using format::TStepRule;
  const int64_t w = g.RegionWidth, h = g.RegionHeight, sx = stepX, sy = stepY;
  const TEffectKind kind = format::EffectKind(effect);
  if (kind == TEffectKind::None || kind == TEffectKind::Blended) return -1;
  const TStepRule rule = format::EffectStepRule(effect);
  if (rule == TStepRule::Once) return 1;
  if (rule == TStepRule::Stages) return 9;
  // The formulas below divide by the step, so a step of 0 must not reach them; the two rules above
  // use none.
  if (sx < 1 || sy < 1) return -1;
  switch (rule) {
    case TStepRule::Width: return UntilAtLeast(w, sx);
    case TStepRule::Height: return UntilAtLeast(h, sy);
    case TStepRule::Diagonal: return UntilAtLeast(w + h, sx);
    case TStepRule::HalfHeight: return UntilMoreThan(h / 2, sy);
    case TStepRule::HalfWidth: return UntilMoreThan(w / 2, sx);
    case TStepRule::Box: return BothMoreThan(w, sx, h, sy);
    case TStepRule::PictureRight: return UntilAtLeast(int64_t{g.PosX} + w, sx);
    case TStepRule::FrameRightOfPicture: return UntilAtLeast(int64_t{g.FrameWidth} - g.PosX, sx);
    case TStepRule::PictureBottom: return UntilAtLeast(int64_t{g.PosY} + h, sy);
    case TStepRule::FrameBelowPicture: return UntilAtLeast(int64_t{g.FrameHeight} - g.PosY, sy);
    case TStepRule::FrameWidth: return UntilAtLeast(g.FrameWidth, sx);
    case TStepRule::FrameHeight: return UntilAtLeast(g.FrameHeight, sy);
    case TStepRule::Blocks: return Blocks(w, sx) * Blocks(h, sy);
    case TStepRule::Zoom: return BothAtLeast(w / 2, sx, 0, sy);
    case TStepRule::Iris: return BothAtLeast(w / 2 + w / 4, sx, h / 2 + w / 4, sy);
    case TStepRule::Sweep: return UntilAtLeast(360, sx);
    case TStepRule::Clock: return UntilAtLeast(359, sx);
    case TStepRule::Once: case TStepRule::Stages: case TStepRule::Timed: break;
  }
  return -1;
}

int32_t StepForTime(int effect, const TEffectGeometry& geometry, int64_t timeMs) {
  if (!UsesPlainStep(effect)) return 0;
  int32_t best = 1;
  int64_t bestGap = INT64_MAX;
  for (int32_t step = 1; step <= kMaxStep; ++step) {
    // With the Width rule, a region 800 wide and 1000 ms wanted, step 20 takes 41 steps or 1025 ms
    // and step 21 takes 40 or exactly 1000, so 21 wins.
    const int64_t gap = EffectStepCount(effect, geometry, step, step) * kBgStepIntervalMs - timeMs;
    const int64_t size = gap < 0 ? -gap : gap;
    if (size < bestGap) {
      best = step;
      bestGap = size;
    }
  }
  return best;
}
