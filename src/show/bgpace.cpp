#include "show/bgpace.h"

#include <algorithm>

#include "show/effect_names.h"
#include "show/show_keys.h"

namespace {

// A counter running 0, s, 2s, ... is tested before it advances: the steps
// until it is at least (or more than) limit, counting the last one.
int64_t UntilAtLeast(int64_t limit, int64_t step) { return limit <= 0 ? 1 : (limit + step - 1) / step + 1; }
int64_t UntilMoreThan(int64_t limit, int64_t step) { return limit < 0 ? 1 : limit / step + 2; }

// Two counters advancing together; the end needs both.
int64_t BothAtLeast(int64_t limitX, int64_t stepX, int64_t limitY, int64_t stepY) {
  return std::max(UntilAtLeast(limitX, stepX), UntilAtLeast(limitY, stepY));
}
int64_t BothMoreThan(int64_t limitX, int64_t stepX, int64_t limitY, int64_t stepY) {
  return std::max(UntilMoreThan(limitX, stepX), UntilMoreThan(limitY, stepY));
}

int64_t Blocks(int64_t length, int64_t block) { return std::max<int64_t>((length + block - 1) / block, 1); }

constexpr int kMaxStep = 4096;

}  // namespace

bool UsesPlainStep(int effect) {
  return effect > kShowAtOnce && effect <= kClassicEffectCount && effect != 10 && !IsBlockEffect(effect);
}

int64_t EffectStepCount(int effect, const TEffectGeometry& g, int32_t stepX, int32_t stepY) {
  const int64_t w = g.RegionWidth, h = g.RegionHeight, sx = stepX, sy = stepY;
  if (effect == 1) return 1;
  if (effect == 10) return 9;
  if (effect < 1 || effect > 39 || sx < 1 || sy < 1) return -1;
  switch (effect) {
    case 2: case 3: case 21: case 22: return UntilAtLeast(w, sx);
    case 4: case 5: case 23: case 24: return UntilAtLeast(h, sy);
    case 6: case 7: case 8: case 9: return UntilAtLeast(w + h, sx);
    case 11: case 12: return UntilMoreThan(h / 2, sy);
    case 13: case 14: return UntilMoreThan(w / 2, sx);
    case 15: case 16: return BothMoreThan(w, sx, h, sy);
    case 17: return UntilAtLeast(int64_t{g.PosX} + w, sx);
    case 18: return UntilAtLeast(int64_t{g.FrameWidth} - g.PosX, sx);
    case 19: return UntilAtLeast(int64_t{g.PosY} + h, sy);
    case 20: return UntilAtLeast(int64_t{g.FrameHeight} - g.PosY, sy);
    case 25: case 26: return UntilAtLeast(g.FrameWidth, sx);
    case 27: case 28: return UntilAtLeast(g.FrameHeight, sy);
    case 29: case 30: case 31: case 32: return Blocks(w, sx) * Blocks(h, sy);
    case 33: return BothAtLeast(w / 2, sx, 0, sy);
    case 34: return BothAtLeast(w / 2 + w / 4, sx, h / 2 + w / 4, sy);
    case 35: case 36: case 37: case 38: return UntilAtLeast(360, sx);
    case 39: return UntilAtLeast(359, sx);
    default: return -1;
  }
}

int32_t StepForTime(int effect, const TEffectGeometry& geometry, int64_t timeMs) {
  if (!UsesPlainStep(effect)) return 0;
  int32_t best = 1;
  int64_t bestGap = INT64_MAX;
  for (int32_t step = 1; step <= kMaxStep; ++step) {
    const int64_t gap = EffectStepCount(effect, geometry, step, step) * kBgStepIntervalMs - timeMs;
    const int64_t size = gap < 0 ? -gap : gap;
    if (size < bestGap) {
      best = step;
      bestGap = size;
    }
  }
  return best;
}
