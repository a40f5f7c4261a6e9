#pragma once
// TLogo: one animated logo of the show. A logo is a box of BigWidth x
// BigHeight pixels that cycles through up to 11 frames, each brought in by a
// transition effect and kept for its display time, while the box travels
// along a motion path. The image frames and the mask frames run through two
// effects in lockstep, so that the frame composition can always draw a
// matching pair: the mask with "and", then the image with "or".
//
// A mask bitmap is white where the background shows through and black where
// the logo is; an image bitmap is black outside its picture. Every image and
// mask bitmap, and both effects, are exactly BigWidth x BigHeight, so Left
// and Top place the whole box.
//
// Made by the saver form, read by ReadLogo, started by Start, then driven
// only by its three timers. What the logo changes on the screen it tells
// the frame composition through its hooks. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "show/motion.h"
#include "show/motion_settings.h"
#include "show/show_keys.h"
#include "vcl/Graphics.h"

class TBgEffect;
class TComponent;
class TJPEGImage;
class TShowPackage;
class TStringList;
class TThreadedTimer;
class TTimer;

// What a logo tells the frame composition. BeforeChange: the logo is about
// to change its effects' pixels (a frame noted but not composed yet is
// composed first). Changed: something of the logo on the screen changed
// (a step, a move), so the next tick composes a frame.
struct TLogoHooks {
  std::function<void()> BeforeChange;
  std::function<void()> Changed;
};

class TLogo {
 public:
  // owner (the saver form) owns the three timers and the two effects; both
  // hooks must be set.
  TLogo(TComponent* owner, TLogoHooks hooks);
  // Frees the timers and the frame bitmaps; the effects go with the owner.
  ~TLogo();
  TLogo(const TLogo&) = delete;
  TLogo& operator=(const TLogo&) = delete;

  // Builds frame f's image bitmap: black, with picture stretched into the
  // frame rectangle (FrameWidths[f] x FrameHeights[f] centred in the box).
  // With MaskEnabled also the rectangular mask: white, the frame rectangle
  // black.
  void SetFrameImage(const TBitmap& picture, int f);
  // Stretches a decoded mask picture into frame f's frame rectangle of its
  // mask bitmap; only when the frame has a mask of its own.
  void SetFrameMask(const TBitmap& picture, int f);

  // Configures motion, effects and timers from the fields and shows frame 0
  // at once. Called once, for a logo with at least one frame. Start is
  // PrepareStart, StartMotion and StartFrames; PrepareStart runs no timer
  // and changes nothing the screen shows, so several logos can be prepared
  // first and their motion timers then started one after another within a
  // millisecond (they then share their phases, and the main thread wakes
  // once for the ticks that fall together).
  void Start();
  // The motion path (its first step included) and both effects' size and
  // steps.
  void PrepareStart();
  // The motion timer: after PrepareStart, once, and followed by
  // StartFrames before the main thread next handles events.
  void StartMotion();
  // Loads frame CurrentFrame into both effects with its own transition.
  void PrepareFrame();
  // Frame 0 at once, then its display time.
  void StartFrames();

  void MotionTimerTimer(TComponent* Sender);
  void DisplayTimerTimer(TComponent* Sender);
  void TransitionTimerTimer(TComponent* Sender);

  int32_t FrameCount = 0;
  std::unique_ptr<TBitmap> Images[kMaxFrames];
  std::unique_ptr<TBitmap> Masks[kMaxFrames];  // only with MaskEnabled
  TMotion Motion;
  float AreaWidth = 0;
  float AreaHeight = 0;
  int32_t BigWidth = 0;
  int32_t BigHeight = 0;
  TMotionSettings MotionSettings;
  int32_t Left = 0;  // the box's top-left corner on the screen
  int32_t Top = 0;
  int32_t TransitionTypes[kMaxFrames] = {};   // effect number of each frame
  int32_t TransitionSpeeds[kMaxFrames] = {};  // ms between transition steps
  int32_t DisplayTimes[kMaxFrames] = {};      // ms after the transition
  int32_t FrameWidths[kMaxFrames] = {};
  int32_t FrameHeights[kMaxFrames] = {};
  bool FrameMaskEnabled[kMaxFrames] = {};
  bool MaskEnabled = false;
  TBgEffect* ImageEffect = nullptr;
  TBgEffect* MaskEffect = nullptr;
  int32_t CurrentFrame = 0;  // the frame the cycle loads next
  TThreadedTimer* MotionTimer = nullptr;
  TTimer* DisplayTimer = nullptr;
  TThreadedTimer* TransitionTimer = nullptr;

 private:
  // The frame rectangle of frame f inside the box.
  TRect FrameRect(int f) const;

  TLogoHooks hooks_;
};

// Where the logos' settings and pictures come from.
struct TLogoSource {
  const TStringList& Settings;
  TShowPackage& Package;
  TJPEGImage& Jpeg;  // decodes the frames' pictures, one at a time
  // The screen: the motion's area, and the bound of every drawn side.
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  // Called after logo l's own settings are read and before its frames'
  // are: the user's speed and steps, where stored, replace the show's
  // (in MotionSettings).
  std::function<void(int l, TLogo& logo)> ReadUserSettings;
  // Sizes and pixel speeds given for the reference screen (Scale).
  TScreenScale Scale{};
};

// Reads logo l of the show into logo, a logo just made: its box, motion and
// frame settings, then its frames' pictures and masks. Afterwards every
// frame is a whole box; a logo with frames is ready for Start. Throws the
// settings' conversion errors, the package's errors, the drawn-side bound's
// error and the decoder's, as they come.
void ReadLogo(const TLogoSource& source, int l, TLogo& logo);
