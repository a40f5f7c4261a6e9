/*
 * Turns an element's text settings into numbers and loads them into its motion engine.
 * ReadMotionSettings fills a plain TMotionSettings, in which ReadUserMotion and
 * TScreenScale::ScaleSpeeds can then replace values in place. StartLogoMotion and SetUpVideoMotion
 * hand the result to a TMotion, both through SetMotionSpeeds but with different path scaling and a
 * different call order. Nothing is kept here between calls.
 */
#include "show/motion_settings.h"

#include <string_view>

#include "show/format/keys.h"
#include "show/package.h"
#include "vcl/Registry.h"

TMotionSettings ReadMotionSettings(const TStringList& settings, const TMotionKeys& keys) {
  TMotionSettings motion;
  if (keys.ModeFirst) motion.Mode = ReadNumber(settings, keys.Mode);
  motion.PathX = ReadNumber(settings, keys.Options[1]);
  motion.PathY = ReadNumber(settings, keys.Options[2]);
  motion.Speed1 = ReadNumber(settings, keys.Options[3]);
  motion.Speed2 = ReadNumber(settings, keys.Options[4]);
  motion.Speed3 = ReadNumber(settings, keys.Options[5]);
  // The value is dropped, yet a missing or malformed one still throws. A flag cannot fail this
  // way: any text but "true" reads as false.
  ReadNumber(settings, keys.Options[6]);  // read, without effect
  ReadNumber(settings, keys.Options[7]);  // read, without effect
  motion.StepInterval = ReadNumber(settings, keys.Options[8]);
  if (!keys.ModeFirst) motion.Mode = ReadNumber(settings, keys.Mode);
  motion.Flag1 = ReadFlag(settings, keys.Options[10]);
  motion.Flag2 = ReadFlag(settings, keys.Options[11]);
  motion.Flag3 = ReadFlag(settings, keys.Options[12]);
  ReadFlag(settings, keys.Options[13]);  // read, without effect
  return motion;
}

// Mode, path, Speed3 and flags keep the values the show gave them.
void ReadUserMotion(TRegistry& registry, int entry, TMotionSettings& motion) {
  const TMotionKeys keys = LogoMotionKeys(entry);
  motion.Speed1 = registry.ReadInteger(keys.Options[3]);
  motion.Speed2 = registry.ReadInteger(keys.Options[4]);
  motion.StepInterval = registry.ReadInteger(keys.Options[8]);
}

void SetMotionSpeeds(TMotion& motion, const TMotionSettings& settings) {
  float s1 = static_cast<float>(settings.Speed1);
  float s2 = static_cast<float>(settings.Speed2);
  const float s3 = static_cast<float>(settings.Speed3);
  // Scales local copies, so settings keeps its tenths and can be applied again. A ball's Speed2 of
  // 20 becomes a damping of 2.0, while its Speed1, the hop count, stays whole.
  if (settings.Mode == mmLissajous) {
    s1 = s1 * 0.1f;
    s2 = s2 * 0.1f;
  } else if (settings.Mode == mmBall) {
    s2 = s2 * 0.1f;
  }
  motion.SetSpeeds(s1, s2, s3);
}

void StartLogoMotion(TMotion& motion, const TMotionSettings& settings, float areaWidth, float areaHeight,
                     int32_t boxWidth, int32_t boxHeight) {
  motion.SetArea(TruncToInt32(areaWidth), TruncToInt32(areaHeight));
  motion.SetObjectSize(boxWidth, boxHeight);
  motion.SetMode(settings.Mode);
  // Each product is a float before it is divided and truncated.
  const float productX = areaWidth * static_cast<float>(settings.PathX);
  const float productY = areaHeight * static_cast<float>(settings.PathY);
  // An area 1.5 times the reference width turns a PathX of 100 into 150.
  const int32_t rx = TruncToInt32(static_cast<float>(productX / static_cast<float>(kReferenceWidth)));
  const int32_t ry = TruncToInt32(static_cast<float>(productY / static_cast<float>(kReferenceHeight)));
  motion.SetRadii(rx, ry);
  SetMotionSpeeds(motion, settings);
  // Must precede SetLine, which prepares the sweep from the area, object size and direction flags
  // as they stand at that moment.
  motion.SetFlags(settings.Flag1, settings.Flag2, settings.Flag3);
  // The sweep line takes the same scaled values as the radii.
  motion.SetLine(rx, ry);
  // The first step places the motion on its path; the box is drawn there
  // only from the first motion tick on.
  motion.Step();
}

// The screen is divided by the reference as integers first, so a screen 1.5 times as wide has
// factor 1 and leaves PathX unscaled. The product is formed in 64 bits and clamped to int32.
void SetUpVideoMotion(TMotion& motion, const TMotionSettings& settings, int32_t screenWidth, int32_t screenHeight,
                      int32_t panelWidth, int32_t panelHeight) {
  motion.SetArea(screenWidth, screenHeight);
  motion.SetObjectSize(panelWidth, panelHeight);
  motion.SetMode(settings.Mode);
  // The line comes before the flags: it is prepared with the motion's
  // initial direction whatever the flags say.
  motion.SetLine(settings.PathX, settings.PathY);
  // The video scales the path by whole multiples of the reference area.
  motion.SetRadii(ClampToInt32(int64_t{screenWidth / kReferenceWidth} * settings.PathX),
                  ClampToInt32(int64_t{screenHeight / kReferenceHeight} * settings.PathY));
  SetMotionSpeeds(motion, settings);
  motion.SetFlags(settings.Flag1, settings.Flag2, settings.Flag3);
}

namespace {

int32_t Scaled(int32_t value, int32_t to, int32_t from) {
  // Zero stays zero, and a reference of zero or less never becomes a divisor.
  if (value == 0 || from <= 0) return value;
  const int64_t scaled = int64_t{value} * to / from;
  // From 1920 to 1280, 5 becomes 3; 1 would truncate to 0 and stop a movement, so it stays 1, and
  // -1 keeps its direction.
  if (scaled == 0) return value < 0 ? -1 : 1;
  return ClampToInt32(scaled);
}

}  // namespace

int32_t TScreenScale::X(int32_t value) const { return On ? Scaled(value, ScreenWidth, ReferenceWidth) : value; }
int32_t TScreenScale::Y(int32_t value) const { return On ? Scaled(value, ScreenHeight, ReferenceHeight) : value; }

// Needs Mode already set. It overwrites the speeds, so a second call would scale them twice, and
// speeds stored afterwards stay unscaled.
void TScreenScale::ScaleSpeeds(TMotionSettings& motion) const {
  if (motion.Mode == mmBounce) {
    motion.Speed1 = X(motion.Speed1);
    motion.Speed2 = Y(motion.Speed2);
  } else if (motion.Mode == mmSweep || motion.Mode == mmGlide) {
    motion.Speed1 = X(motion.Speed1);
  }
}

TScreenScale ReadScreenScale(const TStringList& settings, int32_t screenWidth, int32_t screenHeight) {
  TScreenScale scale;
  if (ReadValue(settings, format::key::Scale) != "screen") return scale;
  scale.On = true;
  scale.ScreenWidth = screenWidth;
  scale.ScreenHeight = screenHeight;
  scale.ReferenceWidth = 1920;
  scale.ReferenceHeight = 1080;
  const std::string text = ReadValue(settings, format::key::ReferenceScreen);
  // A view into text, which must outlive it.
  const std::string_view reference = text;
  const size_t x = reference.find('x');
  int32_t w = 0, h = 0;
  // Width and height are taken only as a pair: "1280x0" leaves both defaults standing, so the
  // divisors stay positive.
  if (x != std::string_view::npos && TryStrToInt(reference.substr(0, x), w) &&
      TryStrToInt(reference.substr(x + 1), h) && w > 0 && h > 0) {
    scale.ReferenceWidth = w;
    scale.ReferenceHeight = h;
  }
  return scale;
}
