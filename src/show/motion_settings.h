#pragma once
// The motion of the clip's panel and of a logo's box as the package gives
// it: one set of numbers per element, read once from the element's keys
// (show_keys.h) and handed to its TMotion.

#include <cstdint>

#include "show/motion.h"
#include "show/show_keys.h"

class TRegistry;
class TStringList;

struct TMotionSettings {
  int32_t Mode = mmNone;  // the mode key: VidEffect, EffectLogo{l}
  // Option1, Option2: the path's size in the reference area (the radii of
  // the orbit and the Lissajous figure, the sweep line).
  int32_t PathX = 0;
  int32_t PathY = 0;
  // Option3 .. Option5: the speeds, as TMotion::SetSpeeds takes them once
  // SetMotionSpeeds has scaled them.
  int32_t Speed1 = 0;
  int32_t Speed2 = 0;
  int32_t Speed3 = 0;
  int32_t StepInterval = 0;  // Option8: ms between motion steps
  // Option10 .. Option12, as TMotion::SetFlags takes them.
  bool Flag1 = false;
  bool Flag2 = false;
  bool Flag3 = false;
};

// Reads every motion key of an element, including Option6, Option7 and
// Option13, which have no effect, in the order keys.ModeFirst gives.
// EConvertError for a missing or malformed number.
TMotionSettings ReadMotionSettings(const TStringList& settings, const TMotionKeys& keys);

// The user's speed and steps from the open per-saver key: the dialog
// stores them for entry l as Option8Logo{l}, Option3Logo{l} and
// Option4Logo{l}; the clip's are entry 0.
void ReadUserMotion(TRegistry& registry, int entry, TMotionSettings& motion);

// Gives motion its speeds: the Lissajous frequencies and the ball's damping
// are given in tenths.
void SetMotionSpeeds(TMotion& motion, const TMotionSettings& settings);

// A logo's motion as the logo starts it: over an area of areaWidth x
// areaHeight (the screen) for a box of boxWidth x boxHeight, its path size
// taken as a share of the reference area, and stepped once, onto its path.
void StartLogoMotion(TMotion& motion, const TMotionSettings& settings, float areaWidth, float areaHeight,
                     int32_t boxWidth, int32_t boxHeight);

// The clip's motion as the saver sets it up on a screen of screenWidth x
// screenHeight for a panel of panelWidth x panelHeight: the sweep line
// first, the path scaled by whole multiples of the reference area. Not
// stepped: the panel stands at its place until the first motion tick.
void SetUpVideoMotion(TMotion& motion, const TMotionSettings& settings, int32_t screenWidth, int32_t screenHeight,
                      int32_t panelWidth, int32_t panelHeight);

// The optional settings key Scale = "screen": the clip's and the logos'
// sizes, offsets and speeds in pixels are given for the reference screen
// (ReferenceScreen "WxH", 1920 x 1080 without it or when it is malformed)
// and keep their share of the screen they are shown on. Without the key
// (or with another value) every number stays as it is.
struct TScreenScale {
  bool On = false;
  int32_t ScreenWidth = 1, ScreenHeight = 1;
  int32_t ReferenceWidth = 1, ReferenceHeight = 1;
  // A horizontal or vertical number scaled (truncated toward zero); one
  // that is not 0 stays at least 1 either way.
  int32_t X(int32_t value) const;
  int32_t Y(int32_t value) const;
  // The pixel speeds of the modes that step in pixels: the bounce's
  // horizontal and vertical steps, the sweep's and the glide's step.
  void ScaleSpeeds(TMotionSettings& motion) const;
};

TScreenScale ReadScreenScale(const TStringList& settings, int32_t screenWidth, int32_t screenHeight);
