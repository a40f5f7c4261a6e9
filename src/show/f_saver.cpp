#include "show/f_saver.h"

#include "scrplus/ScrTimer.h"
#include "show/JpgImg.h"
#include "show/bg_loader.h"
#include "show/bgeffect.h"
#include "show/f_saver_internal.h"
#include "show/format/keys.h"
#include "show/frame_composer.h"
#include "show/logo.h"
#include "show/package.h"
#include "show/thdtimer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/MPlayer.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "vcl/Timer.h"

TSaverForm* SaverForm = nullptr;

namespace {

// Both of the saver's frame-paced timers tick every 25 ms.
constexpr uint32_t kFrameInterval = 25;

const TStringList kNoLines;

// The frame as every tick composed it before only changes were redrawn:
// every layer whole, then the whole bitmap onto the screen. The reference
// for TSaverOptions::WholeFrameComposition.
void ComposeWholeFrame(TSaverForm& form) {
  TShowState& show = form.Show;
  form.DrawDeferredOutput();
  TCanvas& canvas = show.CompositionBitmap->Canvas();
  canvas.Draw(0, 0, show.BackgroundEffect->OutputBitmap(), cmSrcCopy);
  if (show.ShowLogos) {
    // Later logos lie over earlier ones; the bitmap's edges clip them.
    for (int i = 0; i < show.LogoCount; ++i) {
      const TLogo* logo = show.Logos[i].get();
      if (logo == nullptr) continue;
      if (logo->MaskEnabled) {
        canvas.Draw(logo->Left, logo->Top, logo->MaskEffect->OutputBitmap(), cmSrcAnd);
        canvas.Draw(logo->Left, logo->Top, logo->ImageEffect->OutputBitmap(), cmSrcPaint);
      } else {
        canvas.Draw(logo->Left, logo->Top, logo->ImageEffect->OutputBitmap(), cmSrcCopy);
      }
    }
  }
  const TRect all = Rect(0, 0, show.ScreenWidth, show.ScreenHeight);
  form.BlendOverlay(&all, 1);
  form.ShowBox->Canvas().Draw(0, 0, *show.CompositionBitmap);
}

// Notes this tick's layers (and where the video panel left) in
// FrameComposer.
void NoteFrame(TSaverForm& form) {
  TShowState& show = form.Show;
  TFrameLayer layers[1 + 2 * kMaxLogos];
  int count = 0;
  layers[count++] = TFrameLayer{&show.BackgroundEffect->OutputBitmap(), 0, 0, cmSrcCopy};
  if (show.ShowLogos) {
    // Later logos lie over earlier ones.
    for (int i = 0; i < show.LogoCount; ++i) {
      TLogo* logo = show.Logos[i].get();
      if (logo == nullptr) continue;
      if (logo->MaskEnabled) {
        layers[count++] = TFrameLayer{&logo->MaskEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcAnd};
        layers[count++] = TFrameLayer{&logo->ImageEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcPaint};
      } else {
        layers[count++] = TFrameLayer{&logo->ImageEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcCopy};
      }
    }
  }
  show.FrameComposer.Note(layers, count);
  // A child window paints over the frame; where it moved away from, the
  // frame has to be shown again.
  const TPanel* panel = form.VideoPanel;
  // A panel may lie anywhere in the int range: its far edges are clamped.
  const TRect now = panel != nullptr && panel->Visible()
                        ? Rect(panel->Left(), panel->Top(), ClampToInt32(int64_t{panel->Left()} + panel->Width()),
                               ClampToInt32(int64_t{panel->Top()} + panel->Height()))
                        : TRect{};
  if (!(now == show.NotedPanel)) {
    show.FrameComposer.AddDamage(show.NotedPanel.Left, show.NotedPanel.Top, show.NotedPanel.Right,
                                 show.NotedPanel.Bottom);
    show.NotedPanel = now;
  }
}

}  // namespace

const TStringList& TSaverForm::SettingsList() const { return Show.Package ? Show.Package->SettingsList : kNoLines; }

bool TSaverForm::OpenSaverKey() {
  if (!Show.Package || !Show.Package->SaverKeyExists || !Show.SaverRegistry) return false;
  Show.SaverRegistry->OpenKey(Show.Package->SaverKeyPath, false);
  return true;
}

void TSaverForm::CloseSaverKey() {
  if (Show.SaverRegistry) Show.SaverRegistry->CloseKey();
}

TSaverForm::TSaverForm(TComponent* owner) : TScrForm(owner) {
  SaverForm = this;
  SetPurpose(smSaver);
  SetColor(clGreen);
  SetOnShow([this](TComponent* sender) { FormShow(sender); });
  SetOnDestroy([this](TComponent* sender) { FormDestroy(sender); });

  ShowBox = new TPaintBox(this);
  ShowBox->SetAlign(alClient);

  JPEGImage = new TJPEGImage(this);
  JPEGImage->SetLoading(true);
  JPEGImage->SetNumOfColors(TNumOfColors::_256);
  JPEGImage->SetDCTMethod(TDCTMethod::FastInteg);
  JPEGImage->SetDither(TDither::None);
  JPEGImage->SetFastProcessing(true);
  JPEGImage->SetGrayScale(false);
  JPEGImage->SetNoSmooth(true);
  JPEGImage->SetOnePass(true);
  JPEGImage->SetProgressStep(10);
  JPEGImage->SetLoading(false);

  VideoPanel = new TPanel(this);
  VideoPanel->SetVisible(false);
  VideoPanel->SetBevelOuter(bvNone);
  VideoPanel->SetColor(clBlack);
  VideoPlayer = new TMediaPlayer(this);
  VideoPlayer->SetVisible(false);
  VideoPlayer->SetDisplay(VideoPanel);

  StartupTimer = new TThreadedTimer(this);
  StartupTimer->SetEnabled(false);
  StartupTimer->SetOnTimer([this](TComponent* sender) { StartupTimerTimer(sender); });
  AudioTimer = new TThreadedTimer(this);
  AudioTimer->SetEnabled(false);
  AudioTimer->SetOnTimer([this](TComponent* sender) { RunAudio(sender); });
  VideoTimer = new TThreadedTimer(this);
  VideoTimer->SetEnabled(false);
  VideoTimer->SetOnTimer([this](TComponent* sender) { VideoTimerTimer(sender); });
  BgStepTimer = new TScrTimer(this);
  BgStepTimer->SetEnabled(false);
  BgStepTimer->SetInterval(kFrameInterval);
  BgStepTimer->SetOnTimer([this](TComponent* sender) { BgStepTimerTimer(sender); });
  FrameTimer = new TScrTimer(this);
  FrameTimer->SetEnabled(false);
  FrameTimer->SetInterval(kFrameInterval);
  FrameTimer->SetOnTimer([this](TComponent* sender) { FrameTimerTimer(sender); });
  BgDisplayTimer = new TTimer(this);
  BgDisplayTimer->SetEnabled(false);
  BgDisplayTimer->SetOnTimer([this](TComponent* sender) { BgDisplayTimerTimer(sender); });
}

TSaverForm::~TSaverForm() {
  // The show's clean-up needs the whole form, so it runs here at the latest.
  Destroying();
  if (SaverForm == this) SaverForm = nullptr;
}

void TSaverForm::FormShow(TComponent*) {
  Show.Package = std::make_unique<TShowPackage>();
  Show.SaverRegistry = std::make_unique<TRegistry>();
  // The key is tried by opening it; it is closed again at once.
  Show.Package->KeyExistsHook = [registry = Show.SaverRegistry.get()](const std::string& keyPath) {
    const bool exists = registry->OpenKey(keyPath, false);
    registry->CloseKey();
    return exists;
  };
  Show.Package->OpenPackage(TPackageSide::psSaver);
  SetColor(clBlack);
  SetUpMonitors();
  Show.ScreenHeight = ClientHeight();
  Show.ScreenWidth = ClientWidth();
  ShowBox->SetAlign(alClient);
  Show.CompositionBitmap = std::make_unique<TBitmap>();
  Show.CompositionBitmap->SetWidth(Show.ScreenWidth);
  Show.CompositionBitmap->SetHeight(Show.ScreenHeight);
  // Read whether or not the show has music: a package without it stops here.
  Show.TrackCount = ReadNumber(SettingsList(), format::key::AudioNo);
  Show.ShowVideo = ReadFlag(SettingsList(), format::key::VideoScr);
  Show.ShowLogos = ReadFlag(SettingsList(), format::key::ImageScr);
  Show.PlayMusic = ReadFlag(SettingsList(), format::key::AudioEnabled);
  InitializeStartup();
}

void TSaverForm::StartShow() {
  StartupTimer->SetEnabled(false);
  InitializeOverlay();
  InitializeBg();
  if (Show.PlayMusic) RunAudio(this);
  if (Show.ShowLogos) InitializeLogo(this);
  if (Show.ShowVideo) InitializeVideo();
  Show.FrameChanged = true;
  // The screen shows the start-up picture: the first frame is drawn whole.
  Show.FrameComposer.SetScreen(Show.ScreenWidth, Show.ScreenHeight);
  FrameTimer->SetEnabled(true);
}

void TSaverForm::PresentPendingFrame() {
  if (!Show.FramePending) return;
  Show.FramePending = false;
  if (!Show.CompositionBitmap) return;
  // Composed in the window's own memory when it lends it: the frame is
  // then written once, and shown without a copy. New memory holds none of
  // the frame yet.
  if (ShowBox->Canvas().ShareFrame(*Show.CompositionBitmap)) Show.FrameComposer.InvalidateAll();
  TBitmap& composition = *Show.CompositionBitmap;
  const std::vector<TRect>* whole = nullptr;
#ifndef _WIN32
  // A deferred background that makes the whole frame alone is drawn
  // straight into the composition.
  if (Show.BgOutputDeferred) whole = Show.FrameComposer.TakeWholeLayer(Show.BackgroundEffect->OutputBitmap(), composition);
  if (whole != nullptr) {
    for (int y = 0; y < Show.ScreenHeight; ++y) Show.BgOutputRows.RowInto(y, composition.DeviceLine(y));
  } else {
    DrawDeferredOutput();
  }
#endif
  const std::vector<TRect>& rects = whole != nullptr ? *whole : Show.FrameComposer.Compose(composition);
  BlendOverlay(rects.data(), static_cast<int>(rects.size()));
  ShowBox->Canvas().DrawRects(*Show.CompositionBitmap, rects.data(), static_cast<int>(rects.size()));
}

void TSaverForm::InvalidateFrame() {
  Show.FrameComposer.InvalidateAll();
  Show.FrameChanged = true;
}

void TSaverForm::FrameTimerTimer(TComponent*) {
  PresentScreens();
  // Nothing stepped or moved: the screen already shows this frame.
  if (!Show.FrameChanged) return;
  Show.FrameChanged = false;
  if (Options.WholeFrameComposition) {
    ComposeWholeFrame(*this);
    return;
  }
  NoteFrame(*this);
  if (!Show.FrameComposer.Pending()) return;
  // The frame is composed from the layers as they are now; until then
  // every handler that would change a layer's pixels composes it first.
  Show.FramePending = true;
  // The window may call back once the form is gone.
  ShowBox->Canvas().DrawWhenSeen([] {
    if (SaverForm != nullptr) SaverForm->PresentPendingFrame();
  });
}

void TSaverForm::FormDestroy(TComponent*) {
  // The last frame noted reaches the screen before its layers go.
  PresentPendingFrame();
  if (Show.ClockTimer != nullptr) Show.ClockTimer->SetEnabled(false);
  // During a pause between tracks no player exists.
  if (Show.PlayMusic && !AudioTimer->Enabled() && Show.AudioPlayer != nullptr) {
    delete Show.AudioPlayer;
    Show.AudioPlayer = nullptr;
  }
  DeleteTempFile(Show.TrackPath);
  // The loader's worker stops before the package and the slots go.
  Show.BgLoader.reset();
  if (Show.Package) Show.Package->ClosePackage();
  if (Show.ShowVideo) {
    delete VideoPlayer;
    VideoPlayer = nullptr;
  }
  DeleteTempFile(Show.VideoPath);
  // The rest of the show (the package, the bitmaps, the slots, the logos
  // with their timers) goes, and every field is back to its start value.
  Show = TShowState{};
}
