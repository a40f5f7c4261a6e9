#pragma once
// TSaverForm: the full-screen window of the show and its controller. When it
// is shown it opens the show package, reads which elements are on and starts
// the start-up picture; when that is over it starts the background
// slideshow, the music, the logos and the video, in this order, and from
// then on composes the screen every 25 ms: the background first, the logos
// over it. The video panel is a child window above that surface.
//
// The handlers are split over element files:
//   f_saver.cpp             the form, FormShow, the show start sequence,
//                           FrameTimerTimer, FormDestroy
//   f_saver_startup.cpp     InitializeStartup, StartupTimerTimer
//   f_saver_background.cpp  the slideshow
//   f_saver_audio.cpp       the music playlist
//   f_saver_logos.cpp       InitializeLogo (TLogo is logo.h)
//   f_saver_video.cpp       the video clip
//   f_saver_overlay.cpp     the captions and the clock
//
// Every handler runs on the main thread (the timers hand their events
// there), so nothing here is locked. An exception that leaves a handler run
// by the main loop is shown and the show stays as far as it got; one that
// leaves a handler run by a threaded timer (StartupTimer, AudioTimer,
// VideoTimer) ends the program with exit code 1. A track or the clip that
// no device can open or play is not such an error: it is skipped and
// reported once (SkipTrack, SkipVideo).
//
// The show's state is the form's member Show (show_state.h). FormShow sets
// it up and FormDestroy frees it and puts it back to its start values.

#include <cstdint>
#include <string>

#include "scrplus/ScrForm.h"
#include "show/bg_loader.h"
#include "show/show_state.h"

class TJPEGImage;
struct TBgPictures;
class TMediaPlayer;
class TPaintBox;
class TPanel;
class TScrTimer;
class TStringList;
class TThreadedTimer;
class TTimer;

// How a saver form runs its show where a test or a benchmark compares ways
// of running it; the engine's own shows keep the start values.
struct TSaverOptions {
  // Compose and present every frame whole, the way a frame was composed
  // before only what changed was redrawn.
  bool WholeFrameComposition = false;
  // Draw the moving pictures' views whole before a cross-fade mixes them,
  // the way they were drawn before the cross-fade read them row by row.
  bool WholeMovingFrames = false;
  // How InitializeBg reads the background pictures.
  TBgReading BgReading = TBgReading::kAhead;
};

class TSaverForm : public TScrForm {
 public:
  // Creates the components with their design settings (colour green,
  // Purpose smSaver, every timer disabled). The platform must be installed.
  explicit TSaverForm(TComponent* owner);
  // Runs FormDestroy if Release did not (TForm::Destroying).
  ~TSaverForm() override;

  // Set before the form is shown; read when the show starts and while it
  // runs.
  TSaverOptions Options;

  // Components, owned by the form.
  TPaintBox* ShowBox = nullptr;
  TJPEGImage* JPEGImage = nullptr;
  TPanel* VideoPanel = nullptr;
  TMediaPlayer* VideoPlayer = nullptr;
  TThreadedTimer* StartupTimer = nullptr;
  TThreadedTimer* AudioTimer = nullptr;
  TThreadedTimer* VideoTimer = nullptr;
  TScrTimer* BgStepTimer = nullptr;
  TScrTimer* FrameTimer = nullptr;
  TTimer* BgDisplayTimer = nullptr;

  // OnShow: opens the package, reads the element flags, sizes
  // CompositionBitmap and calls InitializeStartup.
  void FormShow(TComponent* Sender);
  // Fixes the decoding options for the display, creates BackgroundEffect,
  // and either starts the show at once (no start-up picture) or decodes the
  // start-up picture and enables StartupTimer.
  void InitializeStartup();
  // First StartupTimer event: shows the start-up picture for its display
  // time. Second event (or the direct call without start-up picture): the
  // show start sequence.
  void StartupTimerTimer(TComponent* Sender);

  // The background slideshow.
  void InitializeBg();
  void SetBgComponent();
  void ShowFirstBgImage();
  void BgStepTimerTimer(TComponent* Sender);
  void BgDisplayTimerTimer(TComponent* Sender);

  // The music playlist: RunAudio starts track TrackIndex; StopAudio is the
  // player's end notification and schedules the next track.
  void RunAudio(TComponent* Sender);
  void StopAudio(TComponent* Sender);
  // Reports why track TrackIndex cannot be played and goes on as if it had
  // ended (StopAudio).
  void SkipTrack(const std::string& reason);

  // Builds and starts every logo (f_saver_logos.cpp, TLogo in logo.h).
  void InitializeLogo(TComponent* Sender);

  // The video clip: InitializeVideo starts it in VideoPanel; LoopVideo is
  // the player's notification and plays it again; VideoTimerTimer moves the
  // panel one motion step.
  void InitializeVideo();
  void LoopVideo(TComponent* Sender);
  void VideoTimerTimer(TComponent* Sender);
  // Reports why the clip cannot be played, hides its panel and closes its
  // player; the show goes on without it.
  void SkipVideo(const std::string& reason);

  // The captions and the clock (text_overlay.h): InitializeOverlay reads
  // their settings at the show's start; CaptionOnSource blends slot
  // BgIndex's caption into the transition's source picture; ClockTimerTimer
  // comes at every minute; BlendOverlay blends the clock into rects of
  // CompositionBitmap.
  void InitializeOverlay();
  void CaptionOnSource();
  void ClockTimerTimer(TComponent* Sender);
  void BlendOverlay(const TRect* rects, int count);

  // Draws the background's deferred output (ShowState::BgOutputDeferred)
  // into it; every reader of the output but the frame composition calls
  // it first.
  void DrawDeferredOutput();

  // Every 25 ms once the show runs: composes the background and the logos in
  // CompositionBitmap and presents it on ShowBox, both only in the
  // rectangles that changed since the last frame (a frame in which nothing
  // stepped or moved is neither composed nor presented again). On a window
  // that is only looked at now and then the frame is composed when it is
  // seen, or before a layer changes, from the layers at this tick.
  void FrameTimerTimer(TComponent* Sender);
  // OnDestroy: stops the music and the video, frees what the show built and
  // deletes every temporary file. Also after a FormShow that stopped early.
  void FormDestroy(TComponent* Sender);

  // Composes and presents the frame FrameTimerTimer noted last, if it has
  // not reached the screen yet. Every handler that changes the pixels of the
  // background's or a logo's OutputBitmap calls it first (a window that
  // shows frames only when they are looked at composes them late).
  void PresentPendingFrame();
  // The next frame is composed and presented whole (for benchmarks of the
  // whole composition).
  void InvalidateFrame();

  // The settings block of the running show (empty before FormShow).
  const TStringList& SettingsList() const;
  // Opens the per-saver key without creating it, when it existed at show
  // start; false otherwise. The caller reads its values and calls
  // CloseSaverKey.
  bool OpenSaverKey();
  void CloseSaverKey();

  // The monitors (f_saver_monitors.cpp). SetUpMonitors tells the window the
  // show's monitor mode (settings key Monitors, the per-saver value Monitors
  // over it) before the screen size is read, and with "each" makes a
  // TScreenShow for every further monitor; the others drive those
  // slideshows in step with the saver's own: StartScreens when its order
  // has its first picture (BgIndex), with the saver's pictures, NextScreenPictures when its next
  // picture comes (atOnce: shown at once, as the first one without a
  // start-up picture), StepScreens with each of its transition steps
  // (true while a transition of theirs runs), PresentScreens with each
  // frame. Without further monitors they do nothing.
  void SetUpMonitors();
  void StartScreens(const TBgPictures& pictures);
  void NextScreenPictures(bool atOnce);
  bool StepScreens();
  void PresentScreens();

  // The running show's state. The name hides TForm::Show(): the form is
  // shown through TForm (as the screen-saver pack does), or as
  // form->TForm::Show().
  TShowState Show;

 private:
  // The show start sequence: background, music, logos, video, FrameTimer.
  void StartShow();
  // Pan and zoom: the loaded slot's picture starts on its line (or stands
  // still), and the pictures move before each step of a transition.
  void StartPanZoom(const BgSlot& slot);
  void MovePictures();
};

// The saver form while one exists (one show runs per process).
extern TSaverForm* SaverForm;
