#pragma once
// One background picture given to a transition component: its placement on
// the screen, its effect and steps. The slideshow of the saver window and
// of every further monitor's screen (screen_show.h) place their pictures
// with it.

#include <cstdint>

class TBgEffect;
struct BgSlot;

// Gives effect the slot's picture with its placement on a screen of
// screenWidth x screenHeight (fullScreenOption: stretched to the screen, the
// per-saver BgFullScreen), and its effect and steps.
void PlaceBgPicture(TBgEffect& effect, const BgSlot& slot, int32_t screenWidth, int32_t screenHeight,
                    bool fullScreenOption);
