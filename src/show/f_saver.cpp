#include "show/f_saver.h"

#include "scrplus/ScrTimer.h"
#include "show/JpgImg.h"
#include "show/bg_loader.h"
#include "show/bgeffect.h"
#include "show/f_saver_internal.h"
#include "show/frame_composer.h"
#include "show/logo.h"
#include "show/package.h"
#include "show/thdtimer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/MPlayer.h"
#include "vcl/Registry.h"
#include "vcl/Timer.h"

TSaverForm* SaverForm = nullptr;
std::unique_ptr<TShowPackage> Package;
std::unique_ptr<TRegistry> SaverRegistry;
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
std::unique_ptr<TBitmap> CompositionBitmap;
bool ShowVideo = false;
bool ShowLogos = false;
bool PlayMusic = false;
int32_t TrackCount = 0;
TBgEffect* BackgroundEffect = nullptr;
bool StartUpImageOn = true;
bool StartUpPending = true;
TBgSlotTable BgSlots;
int32_t BgSlotCount = 0;
int32_t BgIndex = 0;
bool BgEnabled = false;
bool BgFullScreenOption = false;
TBgOrder BgOrder;
int32_t TrackIndex = 0;
TMediaPlayer* AudioPlayer = nullptr;
TMotion VideoMotion;
int32_t VideoWidth = 0;
int32_t VideoHeight = 0;
int32_t VideoLeft = 0;
int32_t VideoTop = 0;
bool FrameChanged = true;
bool WholeFrameComposition = false;

namespace {

// What the screen was composed from, and what changed since.
TFrameComposer FrameComposer;
// A frame was noted and handed to the window, and is not composed yet.
bool FramePending = false;
// Where the video panel lay at the last frame noted (empty: hidden).
TRect NotedPanel;

// Both of the saver's frame-paced timers tick every 25 ms.
constexpr uint32_t kFrameInterval = 25;

const TStringList kNoLines;

// Puts the module state back to its start values, so that the next show
// (in this process: only ever a test's) starts as the first one did.
void ResetModuleState() {
  BgLoader.reset();
  Package.reset();
  SaverRegistry.reset();
  ScreenWidth = 0;
  ScreenHeight = 0;
  CompositionBitmap.reset();
  ShowVideo = false;
  ShowLogos = false;
  PlayMusic = false;
  TrackCount = 0;
  BackgroundEffect = nullptr;
  StartUpImageOn = true;
  StartUpPending = true;
  BgSlots.Clear();
  BgSlotCount = 0;
  BgIndex = 0;
  BgEnabled = false;
  BgFullScreenOption = false;
  BgOrder = TBgOrder{};
  TrackIndex = 0;
  AudioPlayer = nullptr;
  VideoMotion = TMotion{};
  VideoWidth = 0;
  VideoHeight = 0;
  VideoLeft = 0;
  VideoTop = 0;
  FrameChanged = true;
  FrameComposer = TFrameComposer{};
  FramePending = false;
  NotedPanel = TRect{};
}

// The frame as every tick composed it before only changes were redrawn:
// every layer whole, then the whole bitmap onto the screen. The reference
// for WholeFrameComposition.
void ComposeWholeFrame(TSaverForm& form) {
  TCanvas& canvas = CompositionBitmap->Canvas();
  canvas.Draw(0, 0, BackgroundEffect->OutputBitmap(), cmSrcCopy);
  if (ShowLogos) {
    // Later logos lie over earlier ones; the bitmap's edges clip them.
    for (int i = 0; i < LogoCount; ++i) {
      const TLogo* logo = Logos[i];
      if (logo == nullptr) continue;
      if (logo->MaskEnabled) {
        canvas.Draw(logo->Left, logo->Top, logo->MaskEffect->OutputBitmap(), cmSrcAnd);
        canvas.Draw(logo->Left, logo->Top, logo->ImageEffect->OutputBitmap(), cmSrcPaint);
      } else {
        canvas.Draw(logo->Left, logo->Top, logo->ImageEffect->OutputBitmap(), cmSrcCopy);
      }
    }
  }
  form.ShowBox->Canvas().Draw(0, 0, *CompositionBitmap);
}

// Notes this tick's layers (and where the video panel left) in
// FrameComposer.
void NoteFrame(TSaverForm& form) {
  TFrameLayer layers[1 + 2 * kMaxLogos];
  int count = 0;
  layers[count++] = TFrameLayer{&BackgroundEffect->OutputBitmap(), 0, 0, cmSrcCopy};
  if (ShowLogos) {
    // Later logos lie over earlier ones.
    for (int i = 0; i < LogoCount; ++i) {
      TLogo* logo = Logos[i];
      if (logo == nullptr) continue;
      if (logo->MaskEnabled) {
        layers[count++] = TFrameLayer{&logo->MaskEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcAnd};
        layers[count++] = TFrameLayer{&logo->ImageEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcPaint};
      } else {
        layers[count++] = TFrameLayer{&logo->ImageEffect->OutputBitmap(), logo->Left, logo->Top, cmSrcCopy};
      }
    }
  }
  FrameComposer.Note(layers, count);
  // A child window paints over the frame; where it moved away from, the
  // frame has to be shown again.
  const TPanel* panel = form.VideoPanel;
  const TRect now = panel != nullptr && panel->Visible()
                        ? Rect(panel->Left(), panel->Top(), panel->Left() + panel->Width(), panel->Top() + panel->Height())
                        : TRect{};
  if (!(now == NotedPanel)) {
    FrameComposer.AddDamage(NotedPanel.Left, NotedPanel.Top, NotedPanel.Right, NotedPanel.Bottom);
    NotedPanel = now;
  }
}

}  // namespace

BgSlot& TBgSlotTable::operator[](int32_t index) {
  if (index == kStartupSlot) return startup_;
  const auto at = static_cast<size_t>(index);
  if (at >= slots_.size()) slots_.resize(at + 1);
  return slots_[at];
}

void TBgSlotTable::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  startup_ = BgSlot{};
}

const TStringList& SettingsList() { return Package ? Package->SettingsList : kNoLines; }

bool OpenSaverKey() {
  if (!Package || !Package->SaverKeyExists || !SaverRegistry) return false;
  SaverRegistry->OpenKey(Package->SaverKeyPath, false);
  return true;
}

void CloseSaverKey() {
  if (SaverRegistry) SaverRegistry->CloseKey();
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
  Package = std::make_unique<TShowPackage>();
  SaverRegistry = std::make_unique<TRegistry>();
  // The key is tried by opening it; it is closed again at once.
  Package->KeyExistsHook = [](const std::string& keyPath) {
    const bool exists = SaverRegistry->OpenKey(keyPath, false);
    SaverRegistry->CloseKey();
    return exists;
  };
  Package->OpenPackage(TPackageSide::psSaver);
  SetColor(clBlack);
  ScreenHeight = ClientHeight();
  ScreenWidth = ClientWidth();
  ShowBox->SetAlign(alClient);
  CompositionBitmap = std::make_unique<TBitmap>();
  CompositionBitmap->SetWidth(ScreenWidth);
  CompositionBitmap->SetHeight(ScreenHeight);
  // Read whether or not the show has music: a package without it stops here.
  TrackCount = ReadNumber(SettingsList(), "AudioNo");
  ShowVideo = ReadFlag(SettingsList(), "VideoScr");
  ShowLogos = ReadFlag(SettingsList(), "ImageScr");
  PlayMusic = ReadFlag(SettingsList(), "AudioEnabled");
  InitializeStartup();
}

void TSaverForm::StartShow() {
  StartupTimer->SetEnabled(false);
  InitializeBg();
  if (PlayMusic) RunAudio(this);
  if (ShowLogos) InitializeLogo(this);
  if (ShowVideo) InitializeVideo();
  FrameChanged = true;
  // The screen shows the start-up picture: the first frame is drawn whole.
  FrameComposer.SetScreen(ScreenWidth, ScreenHeight);
  FrameTimer->SetEnabled(true);
}

void PresentPendingFrame() {
  if (!FramePending) return;
  FramePending = false;
  if (SaverForm == nullptr || !CompositionBitmap) return;
  const std::vector<TRect>& rects = FrameComposer.Compose(*CompositionBitmap);
  SaverForm->ShowBox->Canvas().DrawRects(*CompositionBitmap, rects.data(), static_cast<int>(rects.size()));
}

void InvalidateFrame() {
  FrameComposer.InvalidateAll();
  FrameChanged = true;
}

void TSaverForm::FrameTimerTimer(TComponent*) {
  // Nothing stepped or moved: the screen already shows this frame.
  if (!FrameChanged) return;
  FrameChanged = false;
  if (WholeFrameComposition) {
    ComposeWholeFrame(*this);
    return;
  }
  NoteFrame(*this);
  if (!FrameComposer.Pending()) return;
  // The frame is composed from the layers as they are now; until then
  // every handler that would change a layer's pixels composes it first.
  FramePending = true;
  ShowBox->Canvas().DrawWhenSeen([] { PresentPendingFrame(); });
}

void TSaverForm::FormDestroy(TComponent*) {
  // The last frame noted reaches the screen before its layers go.
  PresentPendingFrame();
  // During a pause between tracks no player exists.
  if (PlayMusic && !AudioTimer->Enabled() && AudioPlayer != nullptr) {
    delete AudioPlayer;
    AudioPlayer = nullptr;
  }
  DeleteTrackFile();
  // The loader's worker stops before the package and the slots go.
  BgLoader.reset();
  if (Package) Package->ClosePackage();
  Package.reset();
  CompositionBitmap.reset();
  BgSlots.Clear();
  DestroyLogos();
  if (ShowVideo) {
    delete VideoPlayer;
    VideoPlayer = nullptr;
  }
  DeleteVideoFile();
  ForgetMediaProblems();
  ResetModuleState();
}
