#pragma once
// The facts about a show that the engine and the packer share beside the
// package format itself (format/: the keys and their spelling, the layout,
// the stored effect numbers): the sizes of the engine's fixed tables, the
// effect numbers the saver picks or tells apart itself, the reference area
// of the motion paths, the width of a timer interval and the motion keys of
// an element.

#include <cstdint>
#include <string>
#include <string_view>

#include "show/format/effects.h"
#include "show/format/keys.h"

// The fixed tables. Background pictures are decoded when the slideshow
// needs them, so only the current and the next one take memory, whatever
// their number; a larger "BgImgCount", "NumberOfLogos" or "NumberLogo{l}"
// uses the first entries that fit.
inline constexpr int kMaxBgSlots = 10000;
inline constexpr int kMaxLogos = 11;
inline constexpr int kMaxFrames = 11;
// The configuration dialog shows the texts Text1 to Text4.
inline constexpr int kMaxTexts = 4;

// The threaded timers count their interval in 16 bits of milliseconds: a
// number from the package is taken modulo 65536.
inline constexpr int64_t kMaxTimerInterval = 0xFFFF;
constexpr uint16_t Low16(int64_t ms) { return static_cast<uint16_t>(static_cast<uint64_t>(ms) & 0xFFFF); }
// After a track, the music waits its TimeBetweenTracks{n} seconds and this
// much more before the next one starts.
inline constexpr int64_t kTrackGapMs = 100;

// Effect numbers the saver itself chooses or treats apart.
// A first picture or frame appears with ShowAtOnce.
inline constexpr int32_t kShowAtOnce = static_cast<int32_t>(format::TEffect::ShowAtOnce);
// The block effects step by block sizes (BgBlockX{n}, BgBlockY{n}; a tenth
// of the frame width for a logo) instead of the plain step.
using format::IsBlockEffect;
// The step of the other effects when a picture names none of its own.
inline constexpr int32_t kPlainStep = 4;
// The length of a blended effect (40 and up) when a picture names none
// (BgTransitionMs{n}).
inline constexpr int32_t kDefaultTransitionMs = 1000;

// The motion paths of the logos and of the clip are given in a reference
// area of this size and scaled to the screen.
inline constexpr int32_t kReferenceWidth = 281;
inline constexpr int32_t kReferenceHeight = 193;

// IndexedKey and FrameKey, the builders of indexed keys, are in
// format/keys.h.
// The keys of an element's motion (TMotionKeys, VideoMotionKeys,
// LogoMotionKeys) are in format/keys.h.

// The words over a show (text_overlay.h). Captions: CaptionPointer{n} and
// CaptionSize{n} in the directory place picture n's caption mask;
// CaptionText{n} is its text (for people, not read by the engine); the
// style keys are the corner, the colour, the halo's colour and the drift.
// The clock: "ClockLayout" (empty: no clock), its style keys,
// "ClockGlyphCount" glyphs ClockGlyph{k}, each a mask at
// ClockGlyphPointer{k} and ClockGlyphSize{k} in the directory.
inline constexpr const char* kCaptionPointer = format::key::CaptionPointer;
inline constexpr const char* kCaptionSize = format::key::CaptionSize;
inline constexpr const char* kCaptionText = format::key::CaptionText;
inline constexpr const char* kCaptionStyleKeys[4] = {format::key::CaptionCorner, format::key::CaptionColor,
                                                     format::key::CaptionHalo, format::key::CaptionDrift};
inline constexpr const char* kClockLayout = format::key::ClockLayout;
inline constexpr const char* kClockStyleKeys[4] = {format::key::ClockCorner, format::key::ClockColor,
                                                   format::key::ClockHalo, format::key::ClockDrift};
inline constexpr const char* kClockGlyphCount = format::key::ClockGlyphCount;
inline constexpr const char* kClockGlyph = format::key::ClockGlyph;
inline constexpr const char* kClockGlyphPointer = format::key::ClockGlyphPointer;
inline constexpr const char* kClockGlyphSize = format::key::ClockGlyphSize;
// The most clock glyphs read: digits, the letters of two day halves and
// the format's own characters.
inline constexpr int kMaxClockGlyphs = 64;
