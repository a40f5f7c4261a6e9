// The words over the show: each background picture's caption, carried by
// its picture through the transition, and the clock over the whole frame,
// redrawn in its own rectangle when its minute changes (text_overlay.h).
// A package without the caption and clock keys never gets past the first
// test of each handler here.

#include <algorithm>

#include "platform/file.h"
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
// under 3 MB); all the clock's glyphs together take at most
// kMaxClockBytes.
constexpr int32_t kMaxTextMaskBytes = 8 << 20;
constexpr int64_t kMaxClockBytes = 16 << 20;

int64_t LocalNow() {
  const platform::Clock* clock = platform::Current().clock;
  return clock != nullptr ? clock->LocalTimeMs() : 0;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The mask the directory places under the two keys, index n; false when
// there is none, it lies outside the package, or it is no text mask.
bool ReadTextMask(const TShowPackage& package, const char* pointerKey, const char* lengthKey, int32_t n,
                  TTextMask& mask) {
  int32_t offset = 0, size = 0;
  if (!package.PackageFile || !TryStrToInt(ReadValue(package.DirectoryList, IndexedKey(pointerKey, n)), offset) ||
      !TryStrToInt(ReadValue(package.DirectoryList, IndexedKey(lengthKey, n)), size) || offset < 0 || size <= 0 ||
      size > kMaxTextMaskBytes || int64_t{offset} + size > package.PackageFile->Size())
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  return package.PackageFile->ReadAt(offset, bytes.data(), size) == size &&
         ParseTextMask(bytes.data(), bytes.size(), mask);
}

// Renders the clock for now when its time or its drift place changed, and
// marks where it was and where it is for the next composition.
void UpdateClock(TShowState& show, int64_t now) {
  TOverlayState& o = *show.Overlay;
  const int64_t unit = FloorDiv(now, o.Clock.Period());
  const int64_t drift = o.ClockStyle.Drift ? FloorDiv(now, kDriftPeriodMs) : 0;
  if (unit == o.ClockShownMinute && drift == o.ClockShownDrift) return;
  o.ClockShownMinute = unit;
  o.ClockShownDrift = drift;
  TRect& r = o.ClockRect;
  show.FrameComposer.AddDamage(r.Left, r.Top, r.Right, r.Bottom);
  o.ClockMask = o.Clock.Render(now, show.ScreenHeight);
  const TPoint at = PlaceText(Rect(0, 0, show.ScreenWidth, show.ScreenHeight), o.ClockMask.Width,
                              o.ClockMask.Height, o.ClockStyle, show.ScreenHeight, now);
  r = Rect(at.X, at.Y, at.X + o.ClockMask.Width, at.Y + o.ClockMask.Height);
  show.FrameComposer.AddDamage(r.Left, r.Top, r.Right, r.Bottom);
}

// Starts timer to come at the start of the clock's next unit.
void ArmClockTimer(TTimer& timer, const TClockFace& face, int64_t now) {
  const int64_t period = face.Period();
  timer.SetEnabled(false);
  timer.SetInterval(static_cast<uint32_t>(period - (now - FloorDiv(now, period) * period)));
  timer.SetEnabled(true);
}

}  // namespace

void TSaverForm::InitializeOverlay() {
  const TStringList& settings = SettingsList();
  // The packer writes the captions' colour whenever a picture has one.
  const bool captions = !ReadValue(settings, kCaptionStyleKeys[1]).empty();
  const std::string layout = ReadValue(settings, kClockLayout);
  if (!captions && layout.empty()) return;
  Show.Overlay = std::make_unique<TOverlayState>();
  TOverlayState& o = *Show.Overlay;
  o.Captions = captions;
  o.CaptionStyle = ReadTextStyle(settings, kCaptionStyleKeys);
  int32_t glyphs = 0;
  if (layout.empty() || !TryStrToInt(ReadValue(settings, kClockGlyphCount), glyphs)) return;
  o.Clock.SetLayout(layout);
  int64_t bytes = 0;
  for (int32_t k = 0; k < std::min(glyphs, kMaxClockGlyphs); ++k) {
    TTextMask mask;
    int32_t id = 0;
    if (!TryStrToInt(ReadValue(settings, IndexedKey(kClockGlyph, k)), id) ||
        !ReadTextMask(*Show.Package, kClockGlyphPointer, kClockGlyphSize, k, mask))
      continue;
    bytes += static_cast<int64_t>(mask.Coverage.size());
    if (bytes > kMaxClockBytes) break;
    o.Clock.GlyphIds.push_back(id);
    o.Clock.Glyphs.push_back(std::move(mask));
  }
  if (o.Clock.Glyphs.empty()) return;
  o.ClockOn = true;
  o.ClockStyle = ReadTextStyle(settings, kClockStyleKeys);
  const int64_t now = LocalNow();
  UpdateClock(Show, now);
  Show.ClockTimer = new TTimer(this);
  Show.ClockTimer->SetOnTimer([this](TComponent* sender) { ClockTimerTimer(sender); });
  ArmClockTimer(*Show.ClockTimer, o.Clock, now);
}

void TSaverForm::CaptionOnSource() {
  TTextMask mask;
  if (!Show.Overlay || !Show.Overlay->Captions || Show.BgIndex < 0 || Show.BgIndex >= Show.BgSlotCount ||
      !ReadTextMask(*Show.Package, kCaptionPointer, kCaptionSize, Show.BgIndex, mask))
    return;
  mask = ScaleTextMask(mask, Show.ScreenHeight);
  TBgEffect& effect = *Show.BackgroundEffect;
  TBitmap& source = effect.SourceBitmap();
  if (source.PixelFormat() == pf8bit) source.SetPixelFormat(pfDevice);
  // The caption stands in the corner of the part of its picture that is on
  // the screen: the screen's corner for a picture that fills it. In the
  // picture's own coordinates, that part is screen minus its place.
  const int64_t px = effect.PosX(), py = effect.PosY();
  const TRect visible =
      IntersectRect(Rect(0, 0, source.Width(), source.Height()),
                    Rect(ClampToInt32(-px), ClampToInt32(-py), ClampToInt32(Show.ScreenWidth - px),
                         ClampToInt32(Show.ScreenHeight - py)));
  if (visible.IsEmpty()) return;
  const TTextStyle& style = Show.Overlay->CaptionStyle;
  const TPoint at = PlaceText(visible, mask.Width, mask.Height, style, Show.ScreenHeight, LocalNow());
  BlendTextMask(source, at.X, at.Y, mask, style.Color, style.Halo, visible);
  // A moving picture is drawn anew at every step: its caption goes with it.
  if (Show.BgMoving.Active()) {
    Show.BgMoving.Caption = std::make_shared<const TPlacedCaption>(
        TPlacedCaption{std::move(mask), at.X, at.Y, style.Color, style.Halo});
  }
}

void TSaverForm::ClockTimerTimer(TComponent*) {
  if (Show.ClockTimer == nullptr) return;
  PresentPendingFrame();
  const int64_t now = LocalNow();
  UpdateClock(Show, now);
  Show.FrameChanged = true;
  ArmClockTimer(*Show.ClockTimer, Show.Overlay->Clock, now);
}

void TSaverForm::BlendOverlay(const TRect* rects, int count) {
  if (!Show.Overlay || !Show.Overlay->ClockOn || !Show.CompositionBitmap) return;
  const TOverlayState& o = *Show.Overlay;
  for (int i = 0; i < count; ++i) {
    BlendTextMask(*Show.CompositionBitmap, o.ClockRect.Left, o.ClockRect.Top, o.ClockMask, o.ClockStyle.Color,
                  o.ClockStyle.Halo, rects[i]);
  }
  Show.CompositionBitmap->ClearChanged();
}
