#include "show/effect_names.h"

#include "vcl/SysUtils.h"

namespace {

constexpr std::string_view kEffectNames[kEffectCount + 1] = {
    "",                         // 0: no effect
    "ShowAtOnce",               // 1
    "WipeRight",                // 2
    "WipeLeft",                 // 3
    "WipeDown",                 // 4
    "WipeUp",                   // 5
    "DiagonalFromTopLeft",      // 6
    "DiagonalFromBottomRight",  // 7
    "DiagonalFromBottomLeft",   // 8
    "DiagonalFromTopRight",     // 9
    "PatternDissolve",          // 10
    "SplitOutVertical",         // 11
    "SplitInVertical",          // 12
    "SplitOutHorizontal",       // 13
    "SplitInHorizontal",        // 14
    "BoxIn",                    // 15
    "BoxOut",                   // 16
    "SlideFromLeft",            // 17
    "SlideFromRight",           // 18
    "SlideFromTop",             // 19
    "SlideFromBottom",          // 20
    "StretchFromLeft",          // 21
    "StretchFromRight",         // 22
    "StretchFromTop",           // 23
    "StretchFromBottom",        // 24
    "PushRight",                // 25
    "PushLeft",                 // 26
    "PushDown",                 // 27
    "PushUp",                   // 28
    "BlocksRowsLeftToRight",    // 29
    "BlocksRowsRightToLeft",    // 30
    "BlocksColumnsDown",        // 31
    "BlocksColumnsUp",          // 32
    "ZoomFromCentre",           // 33
    "IrisEllipse",              // 34
    "SweepFromLeftEdge",        // 35
    "SweepFromTopEdge",         // 36
    "SweepFromRightEdge",       // 37
    "SweepFromBottomEdge",      // 38
    "ClockSweep",               // 39
    "CrossFade",                // 40
    "FadeBlack",                // 41
    "FadeWhite",                // 42
    "FadeGrey",                 // 43
    "SmoothLeft",               // 44
    "SmoothRight",              // 45
    "SmoothUp",                 // 46
    "SmoothDown",               // 47
    "CoverLeft",                // 48
    "CoverRight",               // 49
    "CoverUp",                  // 50
    "CoverDown",                // 51
    "RevealLeft",               // 52
    "RevealRight",              // 53
    "RevealUp",                 // 54
    "RevealDown",               // 55
    "SlideLeft",                // 56
    "SlideRight",               // 57
    "SlideUp",                  // 58
    "SlideDown",                // 59
    "ZoomIn",                   // 60
    "IrisSoft",                 // 61
    "Pixelize",                 // 62
};

}  // namespace

std::string_view EffectName(int number) {
  if (number < 1 || number > kEffectCount) return {};
  return kEffectNames[number];
}

int EffectNumber(std::string_view name) {
  if (name.empty()) return 0;
  for (int number = 1; number <= kEffectCount; ++number) {
    if (AnsiSameText(kEffectNames[number], name)) return number;
  }
  return 0;
}
