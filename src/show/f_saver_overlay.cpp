// The words over the show: each background picture's caption, carried by
// its picture through the transition, and the clock over the whole frame,
// redrawn in its own rectangle when its minute changes (text_overlay.h).
// A package without the caption and clock keys never gets past the first
// test of each handler here.

#include <algorithm>
#include <exception>

#include "platform/platform.h"
#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show/package.h"
#include "show/text_overlay.h"
#include "vcl/Classes.h"
#include "vcl/Timer.h"

namespace {

// A caption or glyph larger than this is no mask the packer wrote (a
// caption across a 3840-pixel screen, three lines high, with its halo, is
// about 4 MB).
constexpr int64_t kMaxTextMaskBytes = 32 << 20;

int64_t LocalNow() {
  const platform::Clock* clock = platform::Current().clock;
  return clock != nullptr ? clock->LocalTimeMs() : 0;
}

// The mask the directory places under the two keys; false when there is
// none or it is no text mask.
bool ReadTextMask(TShowPackage& package, const std::string& pointerKey, const std::string& lengthKey,
                  TTextMask& mask) {
  if (ReadValue(package.DirectoryList, pointerKey).empty()) return false;
  try {
    const TPackagePlace place = package.Place(pointerKey, lengthKey);
    if (place.Length < static_cast<int64_t>(kTextMaskHeader) || place.Length > kMaxTextMaskBytes) return false;
    std::unique_ptr<TStream> stream = package.OpenPlace(place);
    std::vector<uint8_t> bytes(static_cast<size_t>(place.Length));
    if (stream->Read(bytes.data(), place.Length) != place.Length) return false;
    return ParseTextMask(bytes.data(), bytes.size(), mask);
  } catch (const std::exception&) {
    return false;
  }
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Renders the clock for now when its time or its drift place changed, and
// marks where it was and where it is for the next composition.
void UpdateClock(TShowState& show, int64_t now) {
  TOverlayState& o = show.Overlay;
  const int64_t unit = FloorDiv(now, o.Clock.Period());
  const int64_t drift = o.ClockStyle.Drift ? FloorDiv(now, kDriftPeriodMs) : 0;
  if (unit == o.ClockShownMinute && drift == o.ClockShownDrift) return;
  o.ClockShownMinute = unit;
  o.ClockShownDrift = drift;
  const TRect was = o.ClockRect;
  o.ClockMask = o.Clock.Render(now, show.ScreenHeight);
  const TPoint at = PlaceText(Rect(0, 0, show.ScreenWidth, show.ScreenHeight), o.ClockMask.Width,
                              o.ClockMask.Height, o.ClockStyle, show.ScreenHeight, now);
  o.ClockRect = Rect(at.X, at.Y, ClampToInt32(int64_t{at.X} + o.ClockMask.Width),
                     ClampToInt32(int64_t{at.Y} + o.ClockMask.Height));
  show.FrameComposer.AddDamage(was.Left, was.Top, was.Right, was.Bottom);
  show.FrameComposer.AddDamage(o.ClockRect.Left, o.ClockRect.Top, o.ClockRect.Right, o.ClockRect.Bottom);
}

// Milliseconds from now to the start of the clock's next unit.
uint32_t UntilNextUnit(const TClockFace& face, int64_t now) {
  const int64_t period = face.Period();
  return static_cast<uint32_t>(std::max<int64_t>(1, period - (now - FloorDiv(now, period) * period)));
}

}  // namespace

void TSaverForm::InitializeOverlay() {
  const TStringList& settings = SettingsList();
  TOverlayState& o = Show.Overlay;
  o.CaptionStyle = ReadTextStyle(settings, kCaptionStyle);
  // The packer writes the captions' colour whenever a picture has one.
  o.Captions = !ReadValue(settings, std::string(kCaptionStyle) + "Color").empty();

  const std::string layout = ReadValue(settings, kClockLayout);
  if (layout.empty()) return;
  int32_t glyphs = 0;
  if (!TryStrToInt(ReadValue(settings, kClockGlyphCount), glyphs)) return;
  glyphs = std::clamp(glyphs, 0, kMaxClockGlyphs);
  o.Clock.SetLayout(layout);
  for (int32_t k = 0; k < glyphs; ++k) {
    TTextMask mask;
    if (!ReadTextMask(*Show.Package, IndexedKey(kClockGlyphPointer, k), IndexedKey(kClockGlyphSize, k), mask))
      continue;
    int32_t id = 0;
    if (!TryStrToInt(ReadValue(settings, IndexedKey(kClockGlyph, k)), id)) continue;
    o.Clock.GlyphIds.push_back(id);
    o.Clock.Glyphs.push_back(std::move(mask));
  }
  if (o.Clock.Glyphs.empty()) return;
  o.ClockOn = true;
  o.ClockStyle = ReadTextStyle(settings, kClockStyle);
  const int64_t now = LocalNow();
  UpdateClock(Show, now);
  Show.ClockTimer = new TTimer(this);
  Show.ClockTimer->SetInterval(UntilNextUnit(o.Clock, now));
  Show.ClockTimer->SetOnTimer([this](TComponent* sender) { ClockTimerTimer(sender); });
  Show.ClockTimer->SetEnabled(true);
}

void TSaverForm::CaptionOnSource() {
  if (!Show.Overlay.Captions || Show.BgIndex < 0 || Show.BgIndex >= Show.BgSlotCount) return;
  TTextMask mask;
  if (!ReadTextMask(*Show.Package, IndexedKey(kCaptionPointer, Show.BgIndex), IndexedKey(kCaptionSize, Show.BgIndex),
                    mask))
    return;
  mask = ScaleTextMask(mask, Show.ScreenHeight);
  TBgEffect& effect = *Show.BackgroundEffect;
  TBitmap& source = effect.SourceBitmap();
  if (source.Width() <= 0 || source.Height() <= 0) return;
  if (source.PixelFormat() == pf8bit) source.SetPixelFormat(pfDevice);
  // The caption stands in the corner of the part of its picture that is on
  // the screen: the screen's corner for a picture that fills it.
  const int64_t px = effect.PosX(), py = effect.PosY();
  const TRect onScreen =
      Rect(ClampToInt32(std::max<int64_t>(px, 0)), ClampToInt32(std::max<int64_t>(py, 0)),
           ClampToInt32(std::min<int64_t>(px + source.Width(), Show.ScreenWidth)),
           ClampToInt32(std::min<int64_t>(py + source.Height(), Show.ScreenHeight)));
  if (onScreen.IsEmpty()) return;
  const TPoint at = PlaceText(onScreen, mask.Width, mask.Height, Show.Overlay.CaptionStyle, Show.ScreenHeight,
                              LocalNow());
  const TRect clip = Rect(ClampToInt32(onScreen.Left - px), ClampToInt32(onScreen.Top - py),
                          ClampToInt32(onScreen.Right - px), ClampToInt32(onScreen.Bottom - py));
  BlendTextMask(source, ClampToInt32(at.X - px), ClampToInt32(at.Y - py), mask, Show.Overlay.CaptionStyle.Color,
                Show.Overlay.CaptionStyle.Halo, clip);
}

void TSaverForm::ClockTimerTimer(TComponent*) {
  if (Show.ClockTimer == nullptr) return;
  PresentPendingFrame();
  const int64_t now = LocalNow();
  UpdateClock(Show, now);
  Show.FrameChanged = true;
  Show.ClockTimer->SetEnabled(false);
  Show.ClockTimer->SetInterval(UntilNextUnit(Show.Overlay.Clock, now));
  Show.ClockTimer->SetEnabled(true);
}

void TSaverForm::BlendOverlay(const TRect* rects, int count) {
  const TOverlayState& o = Show.Overlay;
  if (!o.ClockOn || !Show.CompositionBitmap) return;
  for (int i = 0; i < count; ++i) {
    BlendTextMask(*Show.CompositionBitmap, o.ClockRect.Left, o.ClockRect.Top, o.ClockMask, o.ClockStyle.Color,
                  o.ClockStyle.Halo, rects[i]);
  }
  Show.CompositionBitmap->ClearChanged();
}
