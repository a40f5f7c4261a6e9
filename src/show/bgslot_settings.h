#pragma once
// The settings of a picture slot and of the slideshow's order. The
// optional ones, BgFit{n}, BgStepX{n}, BgStepY{n} (StartUpFit,
// StartUpStepX, StartUpStepY for the start-up picture), BgTransitionMs{n},
// BgEasing{n}, BgFill{n}, BgPanZoom{n}, BgFocus{n}, BgOrder and BgOrderSeed:
// a missing key leaves the slot, and the show, exactly as without it.

#include <cstdint>

#include "show/bg_slots.h"

class TBgOrder;
class TStringList;

// Reads every key of background n into slot: speed, display time, effect,
// offset, block size, colour, the full-screen, tiling and staggering flags,
// then the optional keys. For kStartupSlot, the start-up picture's fit,
// steps, speed, display time and effect; it stands at offset 0, untiled. A
// number key is a number (a conversion error otherwise); a step key that is
// present is at least 1: a step of 0 would never finish.
void ReadBgSlot(const TStringList& settings, int32_t n, BgSlot& slot);

// The step of the effects that use the plain step: the slot's own, or 4.
int32_t SlotStep(int32_t step);

// The step (across and down) that makes a classic plain-step effect last
// timeMs with a pictureWidth x pictureHeight picture at (posX, posY) in a
// frameWidth x frameHeight window; fullFrame when the transition covers the
// whole frame (FullScreen, Tiled). 0 when the effect takes no plain step.
int32_t StepForWindow(int32_t effect, int32_t timeMs, int32_t frameWidth, int32_t frameHeight,
                      int32_t pictureWidth, int32_t pictureHeight, int32_t posX, int32_t posY, bool fullFrame);

// Sets order up for slotCount slots from BgOrder and BgOrderSeed; a
// shuffle without a seed takes it from the clock. userShuffle, when 0 or 1
// (the per-saver value Shuffle), replaces BgOrder: 1 shuffles.
void StartBgOrder(const TStringList& settings, int32_t slotCount, TBgOrder& order, int userShuffle = -1);
