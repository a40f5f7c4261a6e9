#pragma once
// Every transition effect, one row each, by number: its name (what the
// authoring and rendering tools accept and print), its kind, the routine
// of TBgEffect that draws it, and the rule its number of steps follows
// (bgpace.cpp). The rows expand into the effect enum, the count, the names,
// the kinds and the step rules here, and into the routine table of
// TBgEffect; a new effect is a row and, when no routine fits, its routine.
// Numbers run from 1 without a gap; 0 is no effect. A setting holds the
// number minus one (format::StoredEffect).

#include <cstdint>
#include <string_view>

// X(number, name, kind, routine, step rule)
#define ZEMBRA_EFFECTS(X)                                                  \
  X(1, ShowAtOnce, AtOnce, ShowAtOnce, Once)                               \
  X(2, WipeRight, Band, WipeRight, Width)                                  \
  X(3, WipeLeft, Band, WipeLeft, Width)                                    \
  X(4, WipeDown, Band, WipeDown, Height)                                   \
  X(5, WipeUp, Band, WipeUp, Height)                                       \
  X(6, DiagonalFromTopLeft, Plain, DiagonalFromTopLeft, Diagonal)          \
  X(7, DiagonalFromBottomRight, Plain, DiagonalFromBottomRight, Diagonal)  \
  X(8, DiagonalFromBottomLeft, Plain, DiagonalFromBottomLeft, Diagonal)    \
  X(9, DiagonalFromTopRight, Plain, DiagonalFromTopRight, Diagonal)        \
  X(10, PatternDissolve, Pattern, PatternDissolve, Stages)                 \
  X(11, SplitOutVertical, Plain, SplitOutVertical, HalfHeight)             \
  X(12, SplitInVertical, Plain, SplitInVertical, HalfHeight)               \
  X(13, SplitOutHorizontal, Plain, SplitOutHorizontal, HalfWidth)          \
  X(14, SplitInHorizontal, Plain, SplitInHorizontal, HalfWidth)            \
  X(15, BoxIn, Plain, BoxIn, Box)                                          \
  X(16, BoxOut, Band, BoxOut, Box)                                         \
  X(17, SlideFromLeft, Plain, SlideFromLeft, PictureRight)                 \
  X(18, SlideFromRight, Plain, SlideFromRight, FrameRightOfPicture)        \
  X(19, SlideFromTop, Plain, SlideFromTop, PictureBottom)                  \
  X(20, SlideFromBottom, Plain, SlideFromBottom, FrameBelowPicture)        \
  X(21, StretchFromLeft, Plain, StretchFromLeft, Width)                    \
  X(22, StretchFromRight, Plain, StretchFromRight, Width)                  \
  X(23, StretchFromTop, Plain, StretchFromTop, Height)                     \
  X(24, StretchFromBottom, Plain, StretchFromBottom, Height)               \
  X(25, PushRight, Plain, PushRight, FrameWidth)                           \
  X(26, PushLeft, Plain, PushLeft, FrameWidth)                             \
  X(27, PushDown, Plain, PushDown, FrameHeight)                            \
  X(28, PushUp, Plain, PushUp, FrameHeight)                                \
  X(29, BlocksRowsLeftToRight, Blocks, Blocks, Blocks)                     \
  X(30, BlocksRowsRightToLeft, Blocks, Blocks, Blocks)                     \
  X(31, BlocksColumnsDown, Blocks, Blocks, Blocks)                         \
  X(32, BlocksColumnsUp, Blocks, Blocks, Blocks)                           \
  X(33, ZoomFromCentre, Plain, ZoomFromCentre, Zoom)                       \
  X(34, IrisEllipse, Mask, IrisEllipse, Iris)                              \
  X(35, SweepFromLeftEdge, Mask, SweepFromLeftEdge, Sweep)                 \
  X(36, SweepFromTopEdge, Mask, SweepFromTopEdge, Sweep)                   \
  X(37, SweepFromRightEdge, Mask, SweepFromRightEdge, Sweep)               \
  X(38, SweepFromBottomEdge, Mask, SweepFromBottomEdge, Sweep)             \
  X(39, ClockSweep, Mask, ClockSweep, Clock)                               \
  X(40, CrossFade, Blended, Blend, Timed)                                  \
  X(41, FadeBlack, Blended, Blend, Timed)                                  \
  X(42, FadeWhite, Blended, Blend, Timed)                                  \
  X(43, FadeGrey, Blended, Blend, Timed)                                   \
  X(44, SmoothLeft, Blended, Blend, Timed)                                 \
  X(45, SmoothRight, Blended, Blend, Timed)                                \
  X(46, SmoothUp, Blended, Blend, Timed)                                   \
  X(47, SmoothDown, Blended, Blend, Timed)                                 \
  X(48, CoverLeft, Blended, Blend, Timed)                                  \
  X(49, CoverRight, Blended, Blend, Timed)                                 \
  X(50, CoverUp, Blended, Blend, Timed)                                    \
  X(51, CoverDown, Blended, Blend, Timed)                                  \
  X(52, RevealLeft, Blended, Blend, Timed)                                 \
  X(53, RevealRight, Blended, Blend, Timed)                                \
  X(54, RevealUp, Blended, Blend, Timed)                                   \
  X(55, RevealDown, Blended, Blend, Timed)                                 \
  X(56, SlideLeft, Blended, Blend, Timed)                                  \
  X(57, SlideRight, Blended, Blend, Timed)                                 \
  X(58, SlideUp, Blended, Blend, Timed)                                    \
  X(59, SlideDown, Blended, Blend, Timed)                                  \
  X(60, ZoomIn, Blended, Blend, Timed)                                     \
  X(61, IrisSoft, Blended, Blend, Timed)                                   \
  X(62, Pixelize, Blended, Blend, Timed)

namespace format {

// How an effect steps and what it draws with.
enum class TEffectKind : uint8_t {
  None,     // no effect: 0 and numbers past the list draw nothing and never finish
  AtOnce,   // the new picture in one step
  Band,     // a plain step; draws a band of the picture that grows from step to step
  Plain,    // a plain step (StepX, StepY pixels or degrees a step)
  Mask,     // a plain step; draws through a mask of the region's size
  Pattern,  // the dissolve: nine stages whatever the step
  Blocks,   // one block of StepX x StepY a step (the block sizes, not the plain step)
  Blended,  // mixes the whole old and new frames over a time; not for a logo's masks
};

// What a classic effect's end condition counts, with w, h the picture
// region, x, y its place and W, H the frame (bgpace.cpp works each out).
enum class TStepRule : uint8_t {
  Once,                 // 1 step
  Stages,               // 9 steps
  Width,                // w by StepX
  Height,               // h by StepY
  Diagonal,             // w + h by StepX
  HalfHeight,           // beyond h / 2 by StepY
  HalfWidth,            // beyond w / 2 by StepX
  Box,                  // beyond w by StepX and h by StepY
  PictureRight,         // x + w by StepX
  FrameRightOfPicture,  // W - x by StepX
  PictureBottom,        // y + h by StepY
  FrameBelowPicture,    // H - y by StepY
  FrameWidth,           // W by StepX
  FrameHeight,          // H by StepY
  Blocks,               // the blocks of the region
  Zoom,                 // w / 2 by StepX
  Iris,                 // w / 2 + w / 4 by StepX and h / 2 + w / 4 by StepY
  Sweep,                // 360 degrees by StepX
  Clock,                // 359 degrees by StepX
  Timed,                // the transition time, not a step
};

// The effects by name: TEffect::WipeRight is 2.
enum class TEffect : int32_t {
  None = 0,
#define ZEMBRA_EFFECT_ENUM(number, name, kind, routine, rule) name = number,
  ZEMBRA_EFFECTS(ZEMBRA_EFFECT_ENUM)
#undef ZEMBRA_EFFECT_ENUM
};

#define ZEMBRA_EFFECT_ONE(number, name, kind, routine, rule) +1
// Effects 1 to kEffectCount exist.
inline constexpr int32_t kEffectCount = 0 ZEMBRA_EFFECTS(ZEMBRA_EFFECT_ONE);
#undef ZEMBRA_EFFECT_ONE

namespace effects_detail {

inline constexpr int32_t kNumbers[kEffectCount + 1] = {
    0,
#define ZEMBRA_EFFECT_NUMBER(number, name, kind, routine, rule) number,
    ZEMBRA_EFFECTS(ZEMBRA_EFFECT_NUMBER)
#undef ZEMBRA_EFFECT_NUMBER
};
inline constexpr TEffectKind kKinds[kEffectCount + 1] = {
    TEffectKind::None,
#define ZEMBRA_EFFECT_KIND(number, name, kind, routine, rule) TEffectKind::kind,
    ZEMBRA_EFFECTS(ZEMBRA_EFFECT_KIND)
#undef ZEMBRA_EFFECT_KIND
};
inline constexpr TStepRule kRules[kEffectCount + 1] = {
    TStepRule::Once,
#define ZEMBRA_EFFECT_RULE(number, name, kind, routine, rule) TStepRule::rule,
    ZEMBRA_EFFECTS(ZEMBRA_EFFECT_RULE)
#undef ZEMBRA_EFFECT_RULE
};
inline constexpr std::string_view kNames[kEffectCount + 1] = {
    "",
#define ZEMBRA_EFFECT_NAME(number, name, kind, routine, rule) #name,
    ZEMBRA_EFFECTS(ZEMBRA_EFFECT_NAME)
#undef ZEMBRA_EFFECT_NAME
};

constexpr bool NumbersInOrder() {
  for (int32_t n = 0; n <= kEffectCount; ++n) {
    if (kNumbers[n] != n) return false;
  }
  return true;
}

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

constexpr bool NamesDistinct() {
  for (int32_t a = 1; a <= kEffectCount; ++a) {
    for (int32_t b = a + 1; b <= kEffectCount; ++b) {
      if (SameName(kNames[a], kNames[b])) return false;
    }
  }
  return true;
}

// The blended effects follow all the others: a logo frame takes the
// numbers below the first of them.
constexpr bool BlendedLast() {
  bool blended = false;
  for (int32_t n = 1; n <= kEffectCount; ++n) {
    if (blended && kKinds[n] != TEffectKind::Blended) return false;
    blended = blended || kKinds[n] == TEffectKind::Blended;
  }
  return true;
}

static_assert(NumbersInOrder(), "effect numbers run 1, 2, 3, ... in the list");
static_assert(NamesDistinct(), "no two effects share a name, in any letter case");
static_assert(BlendedLast(), "the blended effects come last");

}  // namespace effects_detail

constexpr bool IsEffect(int32_t number) { return number >= 1 && number <= kEffectCount; }
// TEffectKind::None outside 1..kEffectCount.
constexpr TEffectKind EffectKind(int32_t number) {
  return IsEffect(number) ? effects_detail::kKinds[number] : TEffectKind::None;
}
constexpr TStepRule EffectStepRule(int32_t number) {
  return IsEffect(number) ? effects_detail::kRules[number] : TStepRule::Timed;
}
// The name of the effect as the list spells it; empty outside the list.
constexpr std::string_view EffectListName(int32_t number) {
  return IsEffect(number) ? effects_detail::kNames[number] : std::string_view{};
}

constexpr bool IsBlendEffect(int32_t number) { return EffectKind(number) == TEffectKind::Blended; }
// The block effects step by block sizes (BgBlockX{n}, BgBlockY{n}; a tenth
// of the frame width for a logo) instead of the plain step.
constexpr bool IsBlockEffect(int32_t number) { return EffectKind(number) == TEffectKind::Blocks; }
// The effects whose steps are the plain step (4 without BgStepX{n} and
// BgStepY{n}).
constexpr bool UsesPlainStep(int32_t number) {
  const TEffectKind kind = EffectKind(number);
  return kind == TEffectKind::Band || kind == TEffectKind::Plain || kind == TEffectKind::Mask;
}

constexpr int32_t FirstOfKind(TEffectKind kind) {
  for (int32_t n = 1; n <= kEffectCount; ++n) {
    if (effects_detail::kKinds[n] == kind) return n;
  }
  return 0;
}
// The classic effects, 1 up to the blended ones; a logo frame takes these.
inline constexpr int32_t kClassicEffectCount = FirstOfKind(TEffectKind::Blended) - 1;

}  // namespace format
