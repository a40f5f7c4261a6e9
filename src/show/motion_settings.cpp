/*
 * Carries an element's motion numbers from the show's text settings to its TMotion. They are read
 * unscaled into a TMotionSettings, where the user's registry values may replace three of them, and
 * are converted to path units only when handed over. A replacement must therefore come before
 * SetMotionSpeeds.
 */
#include "show/motion_settings.h"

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
  // A missing or malformed value still ends the reading here with the conversion error.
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
  // SetSpeeds writes to all six motions, so this scaling suits only the mode in settings, which
  // must also be the TMotion's mode. A ball's stored 15 becomes damping 1.5.
  if (settings.Mode == mmLissajous) {
    s1 = s1 * 0.1f;
    s2 = s2 * 0.1f;
  } else if (settings.Mode == mmBall) {
    s2 = s2 * 0.1f;
  }
  motion.SetSpeeds(s1, s2, s3);
}
