#pragma once
// The per-saver values of our own options, beside the dialog's standard
// ones (BgFullScreen, AudioMute, Option8Logo{l} ...) in the key
// "\Software\ScreenSaver\<saver name>". Every one is a registry integer
// that the dialog's page "Show" writes only when the user's choice differs
// from the show's own (and removes when it is the show's own again), and
// that the saver reads only when it is there: a key without them plays the
// show as the package says, as before.
//
//   Monitors            0 primary, 1 mirror, 2 each, 3 span (monitor_layout.h);
//                       replaces the settings key Monitors
//   DisplayTimePercent  10..1000: every background picture stays this
//                       percentage of its own display time (the dialog
//                       offers 50, 75, 150, 200 and 300)
//   Shuffle             0 the pictures in their order, 1 shuffled; replaces
//                       the settings key BgOrder (BgOrderSeed still seeds)
//
// Reserved for the options being built beside these (their elements decide
// what they read; the dialog offers each only when the show has it):
//
//   PanZoom             0 off, 1 on: pan and zoom over the pictures
//   Captions            0 off, 1 on: the pictures' captions
//   Clock               0 off, 1 on: the clock

#include "show/format/keys.h"

namespace useroptions {
inline constexpr const char* kMonitors = format::key::Monitors;
inline constexpr const char* kDisplayTimePercent = "DisplayTimePercent";
inline constexpr const char* kShuffle = "Shuffle";
inline constexpr const char* kPanZoom = "PanZoom";
inline constexpr const char* kCaptions = "Captions";
inline constexpr const char* kClock = "Clock";

// The display-time percentages the saver takes.
inline constexpr int kMinDisplayTimePercent = 10;
inline constexpr int kMaxDisplayTimePercent = 1000;
}  // namespace useroptions
