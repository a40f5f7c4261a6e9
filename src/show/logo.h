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
// Built by TSaverForm::InitializeLogo, started by Start, then driven only by
// its three timers. Main thread only.

#include <cstdint>
#include <memory>

#include "show/motion.h"
#include "show/motion_settings.h"
#include "show/show_keys.h"
#include "vcl/Graphics.h"

class TBgEffect;
class TComponent;
class TThreadedTimer;
class TTimer;

class TLogo {
 public:
  // owner (the saver form) owns the three timers and the two effects.
  explicit TLogo(TComponent* owner);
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
  // at once. Called once, for a logo with at least one frame.
  void Start();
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
};

// The logos the frame composition draws: entries 0..LogoCount-1 (an entry
// may be null when the set-up stopped while building it).
extern int32_t LogoCount;
extern TLogo* Logos[kMaxLogos];

// Destroys the logos and sets LogoCount to 0.
void DestroyLogos();
