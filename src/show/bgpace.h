#pragma once
// How many steps a transition takes, worked out from each effect's own end
// condition rather than by running it: the packer chooses the step that
// gives a transition about the wanted time, and inspect prints how long
// each transition takes, and the engine works out the step for its own
// window when a picture gives its transition's time (BgTransitionMs{n}).
// The slideshow makes one step every kBgStepIntervalMs, the first one
// interval after the display time ends.

#include <cstdint>

#include "show/format/effects.h"

inline constexpr int kBgStepIntervalMs = 25;

// What a transition's end depends on: the frame, and the picture region
// and its place as Prepare leaves them (with FullScreen or Tiled the region
// is the whole frame at 0, 0).
struct TEffectGeometry {
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  int32_t RegionWidth = 0;
  int32_t RegionHeight = 0;
  int32_t PosX = 0;
  int32_t PosY = 0;
};

// The number of Step calls of a classic effect up to and including the one
// that returns false, by the effect's step rule (show/format/effects.h);
// -1 for a blended effect, an effect number that never finishes or a step
// below 1 where the effect advances by it. stepX and stepY are the block
// size for the block effects.
int64_t EffectStepCount(int effect, const TEffectGeometry& geometry, int32_t stepX, int32_t stepY);

// The effects whose steps are the plain step (4 without BgStepX{n} and
// BgStepY{n}); ShowAtOnce, the pattern dissolve, the block effects and the
// blended ones take none.
using format::UsesPlainStep;

// The step (the same across and down) from 1 to 4096 whose transition
// comes closest to timeMs; the smaller step on a tie. 0 when the effect
// takes no plain step.
int32_t StepForTime(int effect, const TEffectGeometry& geometry, int64_t timeMs);
