#pragma once
// TShowState: what one show of the saver form holds while it runs, from
// FormShow to FormDestroy. The form owns it (TSaverForm::Show); every field
// has its start value where it is declared, so that putting the state back
// is one assignment, `Show = TShowState{}`, and a new field is one edit.
//
// Main thread only, as every handler of the form. The components of the
// form (BackgroundEffect, AudioPlayer) are the form's: the state only points
// at them. The state owns what the show built: the package, the registry,
// the composition bitmap, the picture slots, the loader, the logos.
//
// Not here: the options a test or a benchmark gives the form
// (TSaverOptions in f_saver.h), and the SaverForm pointer itself.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "show/bg_slots.h"
#include "show/bgorder.h"
#include "show/frame_composer.h"
#include "show/logo.h"
#include "show/motion.h"
#include "show/panzoom.h"
#include "show/text_overlay.h"
#include "show/screen_show.h"
#include "vcl/Graphics.h"

class TBgEffect;
class TBgLoader;
class TMediaPlayer;
class TRegistry;
class TShowPackage;
class TTimer;

struct TShowState {
  TShowState();
  ~TShowState();
  TShowState(TShowState&&) noexcept;
  TShowState& operator=(TShowState&&) noexcept;

  std::unique_ptr<TShowPackage> Package;  // ModulePath .. SaverKeyExists
  std::unique_ptr<TRegistry> SaverRegistry;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::unique_ptr<TBitmap> CompositionBitmap;
  bool ShowVideo = false;
  bool ShowLogos = false;
  bool PlayMusic = false;
  int32_t TrackCount = 0;
  TBgEffect* BackgroundEffect = nullptr;  // owned by the form

  // Start-up picture.
  bool StartUpImageOn = true;
  bool StartUpPending = true;

  // Background slideshow. The loader's worker decodes from the package's
  // file for BgSlots: FormDestroy stops it before either goes.
  TBgSlotTable BgSlots;
  int32_t BgSlotCount = 0;
  int32_t BgIndex = 0;  // the slot the next SetBgComponent loads
  bool BgEnabled = false;
  bool BgFullScreenOption = false;
  TBgOrder BgOrder;  // which slot follows which
  std::unique_ptr<TBgLoader> BgLoader;
  // Pan and zoom: the picture on screen and the one before it, which moves
  // on through a transition between them; whether a transition runs.
  TMovingPicture BgMoving;
  TMovingPicture BgMovingBefore;
  // The Windows engine, built for size, draws every view whole.
#ifndef _WIN32
  // Their views row by row for a cross-fade step (tables and rows kept
  // from step to step).
  TViewRows BgRows;
  TViewRows BgRowsBefore;
  // Through a moving picture's display time the background's output is
  // drawn only when it is read (BgOutputDeferred: it is stale, and
  // BgOutputRows give its rows); a frame of it alone goes straight into
  // the composition.
  bool BgOutputDeferred = false;
  TViewRows BgOutputRows;
#endif
  int32_t BgPanZoomSpeed = kDefaultPanZoomSpeed;
  bool BgInTransition = false;
  int32_t BgIndexShown = 0;  // the slot the last transition brought in

  // Music.
  int32_t TrackIndex = 0;
  TMediaPlayer* AudioPlayer = nullptr;  // the playing track's player, or nullptr
  std::string TrackPath;                // the file the current track was written to

  // Video.
  TMotion VideoMotion;
  int32_t VideoWidth = 0;
  int32_t VideoHeight = 0;
  int32_t VideoLeft = 0;
  int32_t VideoTop = 0;
  std::string VideoPath;  // the clip's temporary file

  // The logos the frame composition draws: entries 0..LogoCount-1 (an entry
  // may be empty when the set-up stopped while building it).
  int32_t LogoCount = 0;
  std::unique_ptr<TLogo> Logos[kMaxLogos];

  // The music tracks and the clip reported as skipped, by the subject of
  // their text: each is reported once a show.
  std::set<std::string> ReportedMedia;

  // Something on the screen changed since the last composed frame: a
  // background or logo step, or a logo moved. FrameTimerTimer composes only
  // then.
  bool FrameChanged = true;
  // What the screen was composed from, and what changed since.
  TFrameComposer FrameComposer;
  // A frame was noted and handed to the window, and is not composed yet.
  bool FramePending = false;
  // Where the video panel lay at the last frame noted (empty: hidden).
  TRect NotedPanel;

  // The captions and the clock (f_saver_overlay.cpp), only for a show with
  // either; ClockTimer is the form's, made only for a show with a clock.
  std::unique_ptr<TOverlayState> Overlay;
  TTimer* ClockTimer = nullptr;
  // How the saver window covers the monitors (settings key Monitors, the
  // per-saver value Monitors over it); with kEach, the slideshows of the
  // monitors other than the primary one.
  platform::MonitorMode Monitors = platform::MonitorMode::kPrimary;
  std::vector<std::unique_ptr<TScreenShow>> Screens;
  // The saver's transition is over; another monitor's still runs.
  bool BgWaits = false;
};
