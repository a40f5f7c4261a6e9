/*
 * Loads a logo's frames from a package, then moves the logo and cycles its frames on timers.
 * ReadLogo must fill the TLogo before Start, which sizes the effects, starts the motion and shows
 * the first frame. From then on the display and transition timers take turns: one waits out a
 * frame's time and prepares the next, the other steps the effects until that frame is complete.
 * CurrentFrame, shared by both halves, names the frame to prepare next. The motion timer runs
 * independently and touches just the position.
 */
#include "show/logo.h"

#include <algorithm>
#include <string>
#include <utility>

#include "show/JpgImg.h"
#include "show/bgeffect.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"
#include "show/package.h"
#include "show/size_limits.h"
#include "show/thdtimer.h"
#include "vcl/Timer.h"

namespace {

// The ordinary transitions of a logo advance by this many pixels per step.
constexpr int32_t kLogoStep = 2;

}  // namespace

// The timers start disabled, so nothing fires before the logo is read and started. Their callbacks
// capture this, so the object must stay at one address while they exist.
TLogo::TLogo(TComponent* owner, TLogoHooks hooks) : hooks_(std::move(hooks)) {
  MotionTimer = new TThreadedTimer(owner);
  MotionTimer->SetEnabled(false);
  MotionTimer->SetOnTimer([this](TComponent* sender) { MotionTimerTimer(sender); });
  DisplayTimer = new TTimer(owner);
  DisplayTimer->SetEnabled(false);
  DisplayTimer->SetOnTimer([this](TComponent* sender) { DisplayTimerTimer(sender); });
  TransitionTimer = new TThreadedTimer(owner);
  TransitionTimer->SetEnabled(false);
  TransitionTimer->SetOnTimer([this](TComponent* sender) { TransitionTimerTimer(sender); });
  ImageEffect = new TBgEffect(owner);
  MaskEffect = new TBgEffect(owner);
}

// The timers go first because their callbacks point into this object. The effects are not deleted
// here: they were created with owner.
TLogo::~TLogo() {
  delete MotionTimer;
  delete DisplayTimer;
  delete TransitionTimer;
}

// Centres frame f in the box: a box 200 wide and a frame 120 wide give 100 - 60 = 40 to 160. The
// far edges are added in 64 bits and clamped, so a huge size cannot overflow.
TRect TLogo::FrameRect(int f) const {
  const int32_t x0 = BigWidth / 2 - FrameWidths[f] / 2;
  const int32_t y0 = BigHeight / 2 - FrameHeights[f] / 2;
  return Rect(x0, y0, ClampToInt32(int64_t{x0} + FrameWidths[f]),
              ClampToInt32(int64_t{y0} + FrameHeights[f]));
}

// Outside the frame the image is black and the mask white, so that (screen and mask) or image
// leaves the screen as it was there. Inside, the black mask clears the screen for the picture,
// which makes the frame an opaque rectangle until SetFrameMask refines it. FrameWidths and
// FrameHeights must still hold the frame's own size.
void TLogo::SetFrameImage(const TBitmap& picture, int f) {
  const TRect frame = FrameRect(f);
  Images[f] = std::make_unique<TBitmap>();
  TBitmap& image = *Images[f];
  image.Canvas().Brush().SetColor(clBlack);
  image.SetSize(BigWidth, BigHeight);
  image.Canvas().FillRect(Rect(0, 0, image.Width(), image.Height()));
  image.Canvas().StretchDraw(frame, picture);
  if (MaskEnabled) {
    Masks[f] = std::make_unique<TBitmap>();
    TBitmap& mask = *Masks[f];
    mask.Canvas().Brush().SetColor(clWhite);
    mask.SetSize(BigWidth, BigHeight);
    mask.Canvas().FillRect(Rect(0, 0, mask.Width(), mask.Height()));
    mask.Canvas().Brush().SetColor(clBlack);
    mask.Canvas().FillRect(frame);
  }
}

// Needs SetFrameImage for the same f first, since that creates the mask; without it the call does
// nothing. The picture replaces the black rectangle alone, and the white border stays.
void TLogo::SetFrameMask(const TBitmap& picture, int f) {
  if (!FrameMaskEnabled[f] || !Masks[f]) return;
  Masks[f]->Canvas().SetCopyMode(cmSrcCopy);
  Masks[f]->Canvas().StretchDraw(FrameRect(f), picture);
}

void TLogo::Start() {
  PrepareStart();
  StartMotion();
  StartFrames();
}

void TLogo::PrepareStart() {
  // Image and mask get the same size and steps here and in PrepareFrame, so that both reveal the
  // same pixels at each step.
  for (TBgEffect* effect : {ImageEffect, MaskEffect}) {
    effect->SetWidth(BigWidth);
    effect->SetHeight(BigHeight);
    effect->SetStepX(kLogoStep);
    effect->SetStepY(kLogoStep);
  }
  StartLogoMotion(Motion, MotionSettings, AreaWidth, AreaHeight, BigWidth, BigHeight);
  // The effects' pictures get their memory here: the frame cycle's loads
  // (every frame has the box's size) then copy into it, and a start costs
  // little more than its timers.
  if (FrameCount > 0) {
    ImageEffect->SetSourceBitmap(*Images[0]);
    if (MaskEnabled && Masks[0]) MaskEffect->SetSourceBitmap(*Masks[0]);
  }
}

void TLogo::StartMotion() {
  MotionTimer->SetInterval(Low16(MotionSettings.StepInterval));
  MotionTimer->SetEnabled(true);
}

// Changed is called before Left and Top take the new place, and is skipped when the step leaves
// the logo where it was.
void TLogo::MotionTimerTimer(TComponent*) {
  Motion.Step();
  if (Left != Motion.X || Top != Motion.Y) hooks_.Changed();
  Left = Motion.X;
  Top = Motion.Y;
}

void TLogo::PrepareFrame() {
  const int k = CurrentFrame;
  // Both offsets are 0 for a logo filled by ReadLogo, which ends by making each frame as large as
  // the box.
  const int32_t px = BigWidth / 2 - FrameWidths[k] / 2;
  const int32_t py = BigHeight / 2 - FrameHeights[k] / 2;
  for (TBgEffect* effect : {ImageEffect, MaskEffect}) {
    effect->SetPosX(px);
    effect->SetPosY(py);
    effect->SetEffectType(TransitionTypes[k]);
    effect->SetTiled(false);
    effect->SetMoved(false);
    effect->SetMovedHV(false);
    effect->SetFullScreen(false);
    effect->SetBgColor(clBlack);
  }
  // Block effects reveal blocks of a tenth of the box width on both axes.
  const int32_t step = IsBlockEffect(TransitionTypes[k]) ? FrameWidths[k] / 10 : kLogoStep;
  // With a box 240 wide, a block effect steps by 24 pixels in both directions, any other by 2.
  for (TBgEffect* effect : {ImageEffect, MaskEffect}) {
    effect->SetStepX(step);
    effect->SetStepY(step);
  }
  if (Images[k]) ImageEffect->SetSourceBitmap(*Images[k]);
  if (MaskEnabled && Masks[k]) MaskEffect->SetSourceBitmap(*Masks[k]);
}

void TLogo::StartFrames() {
  PrepareFrame();
  // The first frame appears at once, whatever its own transition.
  ImageEffect->SetEffectType(kShowAtOnce);
  MaskEffect->SetEffectType(kShowAtOnce);
  // Taken before CurrentFrame moves on, as it is the first frame's own time. A single frame stays
  // current and is prepared again at each display tick.
  DisplayTimer->SetInterval(static_cast<uint32_t>(DisplayTimes[CurrentFrame]));
  if (FrameCount != 1) CurrentFrame = 1;
  // Called directly, so that the first step is drawn now and its result picks the timer to run
  // next.
  TransitionTimerTimer(TransitionTimer);
}

// The display timer is off during the transition; the interval set here counts once
// TransitionTimerTimer enables it again. Speed and time both belong to k, the frame about to be
// revealed.
void TLogo::DisplayTimerTimer(TComponent*) {
  const int k = CurrentFrame;
  DisplayTimer->SetEnabled(false);
  PrepareFrame();
  DisplayTimer->SetInterval(static_cast<uint32_t>(DisplayTimes[k]));
  TransitionTimer->SetInterval(Low16(TransitionSpeeds[k]));
  // Wraps after the last frame: with three frames, k = 1 leads to 2 and k = 2 to 0.
  CurrentFrame = k + 1 == FrameCount ? 0 : k + 1;
  TransitionTimer->SetEnabled(true);
}

// BeforeChange must come before the effects step and Changed after. The image's result alone
// decides whether the transition goes on, and one of the two timers is left enabled.
void TLogo::TransitionTimerTimer(TComponent*) {
  hooks_.BeforeChange();
  if (MaskEnabled) MaskEffect->Step();
  const bool running = ImageEffect->Step();
  hooks_.Changed();
  TransitionTimer->SetEnabled(running);
  DisplayTimer->SetEnabled(!TransitionTimer->Enabled());
}

// Sizes are checked before bitmaps are made from them, and the mask flags are set before
// SetFrameImage and SetFrameMask, which depend on them.
void ReadLogo(const TLogoSource& source, int l, TLogo& logo) {
  const TStringList& settings = source.Settings;
  logo.AreaWidth = static_cast<float>(source.ScreenWidth);
  logo.AreaHeight = static_cast<float>(source.ScreenHeight);

  logo.BigWidth = source.Scale.X(ReadNumber(settings, IndexedKey(format::key::BigWidthLogo, l)));
  logo.BigHeight = source.Scale.Y(ReadNumber(settings, IndexedKey(format::key::BigHeightLogo, l)));
  // Every frame, mask and effect bitmap of the logo has the box's size.
  CheckDrawnSide(IndexedKey(format::key::BigWidthLogo, l), logo.BigWidth, source.ScreenWidth);
  CheckDrawnSide(IndexedKey(format::key::BigHeightLogo, l), logo.BigHeight, source.ScreenHeight);
  // Frames beyond the table are not read either.
  logo.FrameCount = std::clamp(ReadNumber(settings, IndexedKey(format::key::NumberLogo, l)), 0, kMaxFrames);
  logo.MotionSettings = ReadMotionSettings(settings, LogoMotionKeys(l));
  logo.MaskEnabled = ReadFlag(settings, IndexedKey(format::key::LogoMaskEnabled, l));

  // The user's speed and steps replace the show's own.
  if (source.ReadUserSettings) source.ReadUserSettings(l, logo);
  // Scaled after the user's settings are in, so that their speeds are scaled like the show's.
  source.Scale.ScaleSpeeds(logo.MotionSettings);

  for (int f = 0; f < logo.FrameCount; ++f) {
    logo.FrameMaskEnabled[f] = ReadFlag(settings, FrameKey(format::key::MaskEnabled, f, l));
    ReadFlag(settings, FrameKey(format::key::ImageVid, f, l));  // read, without effect
    logo.TransitionTypes[f] =
        format::EffectNumber(ReadNumber(settings, FrameKey(format::key::TransitionType, f, l)));
    logo.TransitionSpeeds[f] = ReadNumber(settings, FrameKey(format::key::TransitionSpeed, f, l));
    logo.DisplayTimes[f] = ReadNumber(settings, FrameKey(format::key::DisplayTime, f, l));
    logo.FrameWidths[f] = source.Scale.X(ReadNumber(settings, FrameKey(format::key::LogoWidth, f, l)));
    logo.FrameHeights[f] = source.Scale.Y(ReadNumber(settings, FrameKey(format::key::LogoHeight, f, l)));
    CheckDrawnSide(FrameKey(format::key::LogoWidth, f, l), logo.FrameWidths[f], source.ScreenWidth);
    CheckDrawnSide(FrameKey(format::key::LogoHeight, f, l), logo.FrameHeights[f], source.ScreenHeight);
  }

  // One picture is decoded at a time; SetFrameImage copies it out before
  // the next one is loaded.
  for (int f = 0; f < logo.FrameCount; ++f) {
    auto stream = source.Package.ExtractToMemory(FrameKey(format::key::Image, f, l),
                                                 FrameKey(format::key::SizeImage, f, l));
    source.Jpeg.LoadFromStream(stream.get());
    logo.SetFrameImage(source.Jpeg.Picture().Bitmap(), f);
  }
  // Comes after the images, whose loop created the mask bitmaps. Frames without a mask picture
  // keep their plain rectangle.
  if (logo.MaskEnabled) {
    for (int f = 0; f < logo.FrameCount; ++f) {
      if (!logo.FrameMaskEnabled[f]) continue;
      auto stream = source.Package.ExtractToMemory(FrameKey(format::key::Mask, f, l),
                                                   FrameKey(format::key::SizeMask, f, l));
      source.Jpeg.LoadFromStream(stream.get());
      logo.SetFrameMask(source.Jpeg.Picture().Bitmap(), f);
    }
  }
  // From here on every frame is a whole box.
  for (int f = 0; f < logo.FrameCount; ++f) {
    // Must follow the drawing, or each picture would be stretched over the whole box. A frame 120
    // wide in a box of 200 now counts as 200, so block effects step by 20, not 12.
    logo.FrameWidths[f] = logo.BigWidth;
    logo.FrameHeights[f] = logo.BigHeight;
  }
}
