// The background slideshow: the pictures follow each other in an endless
// cycle, each brought in by its own transition (one step every 25 ms on
// BgStepTimer) and kept for its own display time (BgDisplayTimer), counted
// from the end of its transition.

#include <algorithm>
#include <exception>

#include "scrplus/ScrTimer.h"
#include "show/JpgImg.h"
#include "show/bg_loader.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "show/bgeffect.h"
#include "show/bgpace.h"
#include "show/bgslot_settings.h"
#include "show/f_saver.h"
#include "show/bg_place.h"
#include "show/f_saver_internal.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"
#include "show/package.h"
#include "show/text_mask.h"
#include "show/user_options.h"
#include "vcl/Registry.h"
#include "vcl/Timer.h"
#include "vcl/ViewStream.h"

void TSaverForm::InitializeBg() {
  const TStringList& settings = SettingsList();
  // Pictures beyond the table are not read; the first ones that fit are
  // shown.
  Show.BgSlotCount = std::clamp(ReadNumber(settings, format::key::BgImgCount), 0, kMaxBgSlots);
  Show.BgEnabled = ReadFlag(settings, format::key::BgEnabled);
  if (!Show.BgEnabled) return;

  // Only each picture's place is kept; BgLoader decodes a slot when the
  // slideshow is about to show it.
  TBgPictures pictures;
  for (int32_t n = 0; n < Show.BgSlotCount; ++n) {
    BgSlot& slot = Show.BgSlots[n];
    ReadBgSlot(settings, n, slot);

    pictures.Places.push_back(
        Show.Package->Place(IndexedKey(format::key::BgPointer, n), IndexedKey(format::key::BgSize, n)));
    if (slot.Fit != TBgFit::None && pictures.Fits.empty()) pictures.Fits.resize(static_cast<size_t>(Show.BgSlotCount));
    if (!pictures.Fits.empty()) pictures.Fits[static_cast<size_t>(n)] = slot.Fit;
  }
  // The fitted pictures fill the window, as the start-up picture does.
  pictures.FrameWidth = Show.ScreenWidth;
  pictures.FrameHeight = Show.ScreenHeight;
  pictures.Open = [file = Show.Package->PackageFile](const TPackagePlace& place) -> std::unique_ptr<TStream> {
    return std::make_unique<TViewStream>(file, place.Offset, place.Length);
  };
  pictures.ReportFailures = true;
  // The other monitors' slideshows (monitor mode "each") read the same
  // pictures.
  const TBgPictures forScreens = Show.Screens.empty() ? TBgPictures{} : pictures;
  if (Show.BgSlotCount > 0)
    Show.BgLoader =
        std::make_unique<TBgLoader>(*JPEGImage, std::move(pictures), Show.BgSlots, Options.BgReading);

  // The user's own options of the page "Show" (user_options.h), where
  // stored.
  int userShuffle = -1;
  if (OpenSaverKey()) {
    TRegistry& registry = *Show.SaverRegistry;
    Show.BgFullScreenOption = registry.ReadBool("BgFullScreen");
    if (registry.ValueExists(useroptions::kShuffle)) userShuffle = registry.ReadInteger(useroptions::kShuffle) != 0;
    if (registry.ValueExists(useroptions::kDisplayTimePercent)) {
      const int64_t percent = std::clamp<int64_t>(registry.ReadInteger(useroptions::kDisplayTimePercent),
                                                  useroptions::kMinDisplayTimePercent,
                                                  useroptions::kMaxDisplayTimePercent);
      for (int32_t n = 0; n < Show.BgSlotCount; ++n) {
        BgSlot& slot = Show.BgSlots[n];
        slot.DisplayTime = ClampToInt32(int64_t{slot.DisplayTime} * percent / 100);
      }
    }
    CloseSaverKey();
  }

  if (!ReadValue(settings, format::key::BgPanZoomSpeed).empty())
    Show.BgPanZoomSpeed = std::max(ReadNumber(settings, format::key::BgPanZoomSpeed), 0);
  StartBgOrder(settings, Show.BgSlotCount, Show.BgOrder, userShuffle);
  Show.BgIndex = Show.BgOrder.First();
  if (Show.BgSlotCount > 0 && !Show.Screens.empty()) StartScreens(forScreens);
  // Without a single picture there is nothing to cycle through; the screen
  // keeps what the start-up phase left.
  if (Show.BgSlotCount == 0) return;
  if (Show.StartUpImageOn) {
    // Background 0 comes in through its own effect over the start-up picture.
    BgDisplayTimerTimer(this);
  } else {
    ShowFirstBgImage();
  }
}

void TSaverForm::SetBgComponent() {
  // The next slot is the one the order (plain or shuffled) will give: the
  // worker decodes that one ahead.
  if (Show.BgLoader && Show.BgIndex != kStartupSlot) Show.BgLoader->Show(Show.BgIndex, Show.BgOrder.Peek(Show.BgIndex));
  Show.BackgroundEffect->SetPaletteDither(JPEGImage->NumOfColors() != TNumOfColors::TrueColor);
  const BgSlot& slot = Show.BgSlots[Show.BgIndex];
  PlaceBgPicture(*Show.BackgroundEffect, slot, Show.ScreenWidth, Show.ScreenHeight, Show.BgFullScreenOption);
  StartPanZoom(slot);
  CaptionOnSource();
}

void TSaverForm::StartPanZoom(const BgSlot& slot) {
  Show.BgMovingBefore = std::move(Show.BgMoving);
  Show.BgMoving = TMovingPicture{};
  if (slot.PanZoom.Mode == TPanZoomMode::None || !slot.Bitmap || slot.Bitmap->Empty() ||
      Show.BgIndex == kStartupSlot)
    return;
  // Drawn in device pixels straight from the slot's picture: the pixels a
  // copy of it converted would have, without the copy.
  auto picture = std::make_shared<TBitmap>();
  picture->SetSize(slot.Bitmap->Width(), slot.Bitmap->Height());
  picture->Canvas().Draw(0, 0, *slot.Bitmap, cmSrcCopy);
  TMovingPicture& moving = Show.BgMoving;
  moving.Picture = picture;
  moving.Line = ResolvePanZoom(slot.PanZoom, picture->Width(), picture->Height(), Show.ScreenWidth,
                               Show.ScreenHeight, slot.FocusX, slot.FocusY, Show.BgIndex % 2 == 0);
  // The new frame is the picture at the start of its line, over the whole
  // frame.
  TBgEffect& effect = *Show.BackgroundEffect;
  TBitmap& source = effect.SourceBitmap();
  // Every pixel is drawn anew: the picture PlaceBgPicture put there is not
  // converted first.
  source.SetSize(0, 0);
  source.SetPixelFormat(pfDevice);
  source.SetSize(Show.ScreenWidth, Show.ScreenHeight);
  RenderView(*picture, moving.Line.From, effect.PaletteDither(), source);
  effect.SetPosX(0);
  effect.SetPosY(0);
  effect.SetFullScreen(false);
  effect.SetTiled(false);
}

namespace {

// How long slot's blended transition takes, 0 for a classic one: the
// moving pictures count it in their time on screen.
int64_t BlendMs(const BgSlot& slot) {
  if (!TBgEffect::IsBlendEffect(slot.EffectType)) return 0;
  return int64_t{TBgEffect::BlendSteps(slot.TransitionMs >= 0 ? slot.TransitionMs : kDefaultTransitionMs)} *
         kBgStepIntervalMs;
}

int64_t NowMs() {
  const platform::Clock* clock = platform::Current().clock;
  return clock != nullptr ? clock->NowMs() : 0;
}

// Draws moving as it is at now into frame, with its caption.
void DrawMoving(const TMovingPicture& moving, int64_t now, bool dither, TBitmap& frame) {
  RenderView(*moving.Picture, moving.ViewAtTime(now), dither, frame);
  if (const TPlacedCaption* c = moving.Caption.get()) {
    BlendTextMask(frame, c->Left, c->Top, c->Mask, c->Color, c->Halo, Rect(0, 0, frame.Width(), frame.Height()));
  }
}

}  // namespace

void TSaverForm::MovePictures() {
  TBgEffect& effect = *Show.BackgroundEffect;
  const bool blend = TBgEffect::IsBlendEffect(effect.EffectType());
  const bool dither = effect.PaletteDither();
  const int64_t now = NowMs();
  TMovingPicture& before = Show.BgMovingBefore;
  TMovingPicture& moving = Show.BgMoving;
  if (!effect.Running()) {
    // The first step: the old frame is the one on screen now; the new
    // picture's time on screen runs from this step (a blended effect) or
    // from the end of the transition (a classic one, which reveals a
    // still frame) to the end of the transition out of it.
    if (before.Active()) {
      if (blend) {
        DrawMoving(before, now, dither, effect.PreviousBitmap());
      } else {
        effect.PreviousBitmap().Canvas().Draw(0, 0, effect.OutputBitmap(), cmSrcCopy);
      }
    }
    if (moving.Active()) {
      const BgSlot& slot = Show.BgSlots[Show.BgIndexShown];
      const BgSlot& next = Show.BgSlots[Show.BgIndex];
      moving.StartMs = blend ? now : -1;
      moving.LengthMs = (blend ? BlendMs(slot) : 0) + std::max(slot.DisplayTime, 0) + BlendMs(next);
      moving.Line = CapPanZoom(moving.Line, Show.ScreenWidth, Show.ScreenHeight, Show.BgPanZoomSpeed, moving.LengthMs);
    }
    return;
  }
  if (!blend) return;
  // A step that reads the frames row by row mixes each view's rows as
  // they are drawn: the views are never drawn whole. A picture with a
  // caption is drawn whole, caption and all (and every one in the Windows
  // engine, built for size).
  TFrameRows* previousRows = nullptr;
  TFrameRows* targetRows = nullptr;
#ifndef _WIN32
  const bool rows = effect.ReadsStepRows() && !Options.WholeMovingFrames;
  if (before.Active() && rows && !before.Caption) {
    const TBitmap& frame = effect.PreviousBitmap();
    Show.BgRowsBefore.Reset(*before.Picture, before.ViewAtTime(now), frame.Width(), frame.Height(), dither);
    previousRows = &Show.BgRowsBefore;
  }
  if (moving.Active() && rows && !moving.Caption) {
    const TBitmap& frame = effect.TargetFrame();
    Show.BgRows.Reset(*moving.Picture, moving.ViewAtTime(now), frame.Width(), frame.Height(), dither);
    targetRows = &Show.BgRows;
  }
#endif
  if (before.Active() && previousRows == nullptr) DrawMoving(before, now, dither, effect.PreviousBitmap());
  if (moving.Active() && targetRows == nullptr) DrawMoving(moving, now, dither, effect.TargetFrame());
  effect.SetStepRows(previousRows, targetRows);
}

void TSaverForm::ShowFirstBgImage() {
  Show.BgIndexShown = Show.BgIndex;
  Show.BgInTransition = true;
  SetBgComponent();
  NextScreenPictures(true);
  Show.BackgroundEffect->SetEffectType(kShowAtOnce);
  BgDisplayTimer->SetInterval(static_cast<uint32_t>(Show.BgSlots[Show.BgIndex].DisplayTime));
  Show.BgIndex = Show.BgOrder.Next(Show.BgIndex);
  BgStepTimerTimer(this);
}

void TSaverForm::DrawDeferredOutput() {
#ifndef _WIN32
  if (!Show.BgOutputDeferred) return;
  Show.BgOutputDeferred = false;
  TBitmap& output = Show.BackgroundEffect->OutputBitmap();
  for (int y = 0; y < output.Height(); ++y) Show.BgOutputRows.RowInto(y, output.DeviceLine(y));
#endif
}

void TSaverForm::BgStepTimerTimer(TComponent*) {
  PresentPendingFrame();
  TBgEffect& effect = *Show.BackgroundEffect;
  if (Show.BgMoving.Active() && !Show.BgInTransition) {
    // The display time of a moving picture: the timer draws it where it
    // is; without a caption only when the frame is read (the
    // composition of a frame of it alone draws it straight into the
    // window's frame).
    TBitmap& output = effect.OutputBitmap();
#ifndef _WIN32
    if (!Show.BgMoving.Caption && !Options.WholeMovingFrames && output.PixelFormat() == pfDevice) {
      Show.BgOutputRows.Reset(*Show.BgMoving.Picture, Show.BgMoving.ViewAtTime(NowMs()), output.Width(),
                              output.Height(), effect.PaletteDither());
      Show.BgOutputDeferred = true;
      output.MarkChanged(Rect(0, 0, output.Width(), output.Height()));
      Show.FrameChanged = true;
      return;
    }
#endif
    DrawMoving(Show.BgMoving, NowMs(), effect.PaletteDither(), output);
    Show.FrameChanged = true;
    return;
  }
  DrawDeferredOutput();
  if (!Show.BgWaits && (Show.BgMoving.Active() || Show.BgMovingBefore.Active())) MovePictures();
  // The other monitors' transitions end with this one's, so that the
  // pictures change in step: a transition over waits for theirs.
  const bool starting = !Show.BgWaits && !effect.Running();
  const bool own = Show.BgWaits ? false : effect.Step();
  if (starting) {
    // The first step made the transition's frames from the source, which
    // the next picture's turn fills anew: its memory is free until then,
    // and so is the slot's bitmap unless the slot comes next as well.
    effect.SourceBitmap().SetSize(0, 0);
    if (Show.BgLoader) Show.BgLoader->Started(Show.BgIndexShown);
  }
  const bool others = StepScreens();
  Show.BgWaits = !own && others;
  const bool running = own || others;
  Show.FrameChanged = true;
  Show.BgInTransition = running;
  if (!running) {
    Show.BgMovingBefore = TMovingPicture{};
    if (Show.BgMoving.Active() && Show.BgMoving.StartMs < 0) Show.BgMoving.StartMs = NowMs();
  }
  // A moving picture keeps the timer running through its display time.
  BgStepTimer->SetEnabled(running || Show.BgMoving.Active());
  BgDisplayTimer->SetEnabled(!running);
  // The next picture is decoded during this one's display time.
  if (!running && Show.BgLoader) Show.BgLoader->DecodeAhead();
}

void TSaverForm::BgDisplayTimerTimer(TComponent*) {
  DrawDeferredOutput();
  BgDisplayTimer->SetEnabled(false);
  Show.BgIndexShown = Show.BgIndex;
  Show.BgInTransition = true;
  SetBgComponent();
  NextScreenPictures(false);
  BgDisplayTimer->SetInterval(static_cast<uint32_t>(Show.BgSlots[Show.BgIndex].DisplayTime));
  Show.BgIndex = Show.BgOrder.Next(Show.BgIndex);
  BgStepTimer->SetEnabled(true);
}
