// The start-up picture: after about a second of black the picture is shown
// at once, centred on black, for its display time; then the show starts.
// This is also where the decoding options are fixed for the display and
// where the saver's transition component is made.

#include "platform/display.h"
#include "platform/platform.h"
#include "scrplus/ScrTimer.h"
#include "show/JpgImg.h"
#include "show/bgeffect.h"
#include "show/bgslot_settings.h"
#include "show/f_saver.h"
#include "show/f_saver_internal.h"
#include "show/fitted_picture.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"
#include "show/package.h"
#include "show/thdtimer.h"
#include "vcl/ExtCtrls.h"

namespace {

// The black second before the start-up picture.
constexpr uint16_t kBlackPhaseMs = 1000;
// The picture that stands for "nothing" when there is no start-up picture.
constexpr int kBlankSize = 10;

// Displays with more colours than a palette display decode in true colour.
bool TrueColorDisplay() {
  const platform::Display* display = platform::Current().display;
  return display == nullptr || display->ColorCount() > platform::kPaletteColors;
}

}  // namespace

void TSaverForm::InitializeStartup() {
  const TStringList& settings = SettingsList();
  if (TrueColorDisplay()) {
    JPEGImage->SetNumOfColors(TNumOfColors::TrueColor);
  } else if (ReadFlag(settings, format::key::Quality)) {
    // The slower, dithered decoding only pays off on a palette display.
    JPEGImage->SetDCTMethod(TDCTMethod::Integ);
    JPEGImage->SetDither(TDither::FS);
    JPEGImage->SetFastProcessing(false);
    JPEGImage->SetNoSmooth(false);
    JPEGImage->SetOnePass(true);
  }

  Show.BackgroundEffect = new TBgEffect(this);
  Show.BackgroundEffect->SetHeight(Show.ScreenHeight);
  Show.BackgroundEffect->SetWidth(Show.ScreenWidth);
  TCanvas& previous = Show.BackgroundEffect->PreviousBitmap().Canvas();
  previous.Brush().SetColor(clBlack);
  previous.FillRect(Rect(0, 0, Show.ScreenWidth, Show.ScreenHeight));
  Show.BackgroundEffect->SetStepX(kPlainStep);
  Show.BackgroundEffect->SetStepY(kPlainStep);

  // Only the exact text "false" turns the start-up picture off.
  if (ReadValue(settings, format::key::StartUpImage) == "false") Show.StartUpImageOn = false;

  if (!Show.StartUpImageOn) {
    Show.BackgroundEffect->SetPosX(0);
    Show.BackgroundEffect->SetPosY(0);
    TBitmap& blank = Show.BackgroundEffect->SourceBitmap();
    blank.Canvas().Brush().SetColor(clBlack);
    blank.SetSize(kBlankSize, kBlankSize);
    blank.Canvas().FillRect(Rect(0, 0, kBlankSize, kBlankSize));
    Show.BackgroundEffect->SetEffectType(kShowAtOnce);
    Show.BackgroundEffect->Step();
    StartupTimerTimer(this);
    return;
  }

  BgSlot& slot = Show.BgSlots[kStartupSlot];
  ReadBgSlot(settings, kStartupSlot, slot);
  {
    auto stream = Show.Package->ExtractToMemory(format::key::StartUpPointer, format::key::StartUpSize);
    slot.Bitmap = std::make_unique<TBitmap>();
    // Decoded as the slideshow's pictures are (bg_loader.cpp).
    DecodePicture(*JPEGImage, stream.get(), Show.ScreenWidth, Show.ScreenHeight, slot.Fit);
    TakePicture(*JPEGImage, JPEGImage->Picture().Bitmap(), Show.ScreenWidth, Show.ScreenHeight, slot.Fit,
                *slot.Bitmap);
  }
  Show.BgIndex = kStartupSlot;
  SetBgComponent();
  StartupTimer->SetInterval(kBlackPhaseMs);
  // The start-up picture is always shown at once, whatever its setting says.
  Show.BackgroundEffect->SetEffectType(kShowAtOnce);
  BgStepTimer->SetEnabled(Show.BackgroundEffect->Step());
  StartupTimer->SetEnabled(true);
}

void TSaverForm::StartupTimerTimer(TComponent*) {
  if (Show.StartUpImageOn && Show.StartUpPending) {
    ShowBox->Canvas().Draw(0, 0, Show.BackgroundEffect->OutputBitmap());
    // The next event comes one display time after this one.
    StartupTimer->SetInterval(Low16(Show.BgSlots[kStartupSlot].DisplayTime));
    Show.StartUpPending = false;
    return;
  }
  StartShow();
}
