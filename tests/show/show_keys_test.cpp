// The keys and numbers the engine and the packer share: the spelling of the
// indexed keys against the packer's key table, the motion keys of the clip
// and of a logo, read once into TMotionSettings, and the 16-bit intervals.

#include "show/show_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "pack/lib/setting_keys.h"
#include "show/motion_settings.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

// Each key the engine builds is looked up in the packer's table, so a spelling that drifts on
// either side gives no match or another pattern. An index of -1 means that the pattern has no such
// placeholder.
TEST(ShowKeys, BuiltKeysAreTheOnesTheKeyTableKnows) {
  struct Case {
    std::string key;
    const char* spelt;
    const char* pattern;
    int first, second;
  };
  // Text is built with kMaxTexts itself, not one less, and the table holds Text4 as a plain key
  // without a placeholder, so both of its indices stay -1.
  const Case cases[] = {
      {IndexedKey("BgStepX", 12), "BgStepX12", "BgStepX{}", 12, -1},
      {IndexedKey("AudioFile", 0), "AudioFile0", "AudioFile{}", 0, -1},
      {IndexedKey("Text", kMaxTexts), "Text4", "Text4", -1, -1},
      {IndexedKey("BigWidthLogo", kMaxLogos - 1), "BigWidthLogo10", "BigWidthLogo{}", 10, -1},
      {FrameKey("TransitionType", 1, 10), "TransitionType1Logo10", "TransitionType{}Logo{}", 1, 10},
      {FrameKey("MaskFile", kMaxFrames - 1, 0), "MaskFile10Logo0", "MaskFile{}Logo{}", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelt);
    EXPECT_EQ(c.key, c.spelt);
    const SettingKeyMatch match = FindSettingKey(c.key);
    // An assertion rather than an expectation, because the next line dereferences the key.
    ASSERT_NE(match.key, nullptr);
    EXPECT_STREQ(match.key->pattern, c.pattern);
    EXPECT_EQ(match.indices[0], c.first);
    EXPECT_EQ(match.indices[1], c.second);
  }
}

// Options is indexed by the option's own number, not packed, which is why slots 0 and 9 exist but
// stay empty.
TEST(ShowKeys, MotionKeysOfTheClipAndOfALogo) {
  const TMotionKeys video = VideoMotionKeys();
  EXPECT_EQ(video.Mode, "VidEffect");
  EXPECT_EQ(video.Options[1], "VidOption1");
  EXPECT_EQ(video.Options[13], "VidOption13");
  EXPECT_TRUE(video.ModeFirst);
  const TMotionKeys logo = LogoMotionKeys(7);
  EXPECT_EQ(logo.Mode, "EffectLogo7");
  EXPECT_EQ(logo.Options[8], "Option8Logo7");
  EXPECT_EQ(logo.Options[12], "Option12Logo7");
  EXPECT_FALSE(logo.ModeFirst);
  // There is no option 9; every other key is in the table, in the clip's
  // section (3) or the logos' (5), with the logo's index.
  for (const TMotionKeys* keys : {&video, &logo}) {
    EXPECT_TRUE(keys->Options[0].empty());
    EXPECT_TRUE(keys->Options[9].empty());
    const int section = keys == &video ? 3 : 5;
    // The clip's keys carry no index, so the table reports -1 for them; 7 is the logo number given
    // to LogoMotionKeys above.
    const int index = keys == &video ? -1 : 7;
    // Walks slots 1 to 13 by address, so Options has to hold at least 14 strings.
    for (const std::string* key = &keys->Options[1]; key != &keys->Options[14]; ++key) {
      if (key->empty()) continue;
      SCOPED_TRACE(*key);
      const SettingKeyMatch match = FindSettingKey(*key);
      ASSERT_NE(match.key, nullptr);
      EXPECT_EQ(match.key->section, section);
      EXPECT_EQ(match.indices[0], index);
    }
    const SettingKeyMatch mode = FindSettingKey(keys->Mode);
    ASSERT_NE(mode.key, nullptr);
    EXPECT_EQ(mode.key->section, section);
  }
}

// A settings block with every motion key of keys, option k holding value
// k * 10 and the flags 10 and 12 on, unless replaced holds the key's value.
TStringList MotionLines(const TMotionKeys& keys, int mode, const std::map<std::string, std::string>& replaced = {}) {
  TStringList list;
  // A replacement is found by the full key, so an entry for a key that is not written below has no
  // effect.
  auto add = [&](const std::string& key, const std::string& value) {
    const auto it = replaced.find(key);
    list.Add(key + "=" + (it == replaced.end() ? value : it->second));
  };
  add(keys.Mode, std::to_string(mode));
  // Stops at 8 because option 9 has an empty key and would give a line without a name.
  for (int k = 1; k <= 8; ++k) add(keys.Options[k], std::to_string(k * 10));
  add(keys.Options[10], "true");
  add(keys.Options[11], "false");
  add(keys.Options[12], "true");
  add(keys.Options[13], "true");
  return list;
}

// The values all differ, so two swapped fields would show: option 3 arrives as Speed1 = 30 and
// option 8 as StepInterval = 80. Option 11 is the one false flag and must be the one behind Flag2.
TEST(ShowKeys, MotionSettingsAreReadOnceForTheClipAndForALogo) {
  for (const TMotionKeys& keys : {VideoMotionKeys(), LogoMotionKeys(3)}) {
    SCOPED_TRACE(keys.Mode);
    const TMotionSettings m = ReadMotionSettings(MotionLines(keys, mmOrbit), keys);
    EXPECT_EQ(m.Mode, mmOrbit);
    EXPECT_EQ(m.PathX, 10);
    EXPECT_EQ(m.PathY, 20);
    EXPECT_EQ(m.Speed1, 30);
    EXPECT_EQ(m.Speed2, 40);
    EXPECT_EQ(m.Speed3, 50);
    EXPECT_EQ(m.StepInterval, 80);
    EXPECT_TRUE(m.Flag1);
    EXPECT_FALSE(m.Flag2);
    EXPECT_TRUE(m.Flag3);
  }
}

TEST(ShowKeys, TheClipReportsAMalformedModeFirstALogoItsOptionsFirst) {
  for (const TMotionKeys& keys : {VideoMotionKeys(), LogoMotionKeys(0)}) {
    SCOPED_TRACE(keys.Mode);
    // Both the mode and the first option are malformed, so the value named in the message tells
    // which of them was converted first.
    const TStringList lines = MotionLines(keys, mmNone, {{keys.Mode, "mode"}, {keys.Options[1], "path"}});
    // Option7 has no effect but is read all the same.
    const TStringList unused = MotionLines(keys, mmNone, {{keys.Options[7], "seven"}});
    // Caught by hand because the message is compared, not just the type of the exception.
    try {
      ReadMotionSettings(lines, keys);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), keys.ModeFirst ? "'mode' is not a valid integer value"
                                            : "'path' is not a valid integer value");
    }
    // Every other value in this block converts, so the error can only come from option 7.
    EXPECT_THROW(ReadMotionSettings(unused, keys), EConvertError);
  }
}

// The same three numbers go through one TMotion under three modes. Under mmLissajous the first two
// are divided by ten (15 becomes 1.5), under mmBall only the second is.
TEST(ShowKeys, SpeedsInTenthsForTheLissajousFigureAndTheBallsDamping) {
  TMotionSettings settings;
  settings.Speed1 = 15;
  settings.Speed2 = 25;
  settings.Speed3 = 3;
  TMotion motion;
  settings.Mode = mmLissajous;
  SetMotionSpeeds(motion, settings);
  EXPECT_FLOAT_EQ(motion.Lissajous.FrequencyY, 1.5f);
  EXPECT_FLOAT_EQ(motion.Lissajous.FrequencyX, 2.5f);
  EXPECT_EQ(motion.Lissajous.CounterStep, 3);
  settings.Mode = mmBall;
  SetMotionSpeeds(motion, settings);
  EXPECT_EQ(motion.Ball.HopCount, 15);
  EXPECT_FLOAT_EQ(motion.Ball.Damping, 2.5f);
  // Every other mode takes the numbers as they are.
  settings.Mode = mmBounce;
  // FrequencyY was 1.5 after the first call and reads 15.0 now: the Lissajous fields are written
  // under other modes too, and whether they are scaled depends on Mode. Set Mode before calling
  // SetMotionSpeeds.
  SetMotionSpeeds(motion, settings);
  EXPECT_EQ(motion.Bounce.DX, 15);
  EXPECT_EQ(motion.Bounce.DY, 25);
  EXPECT_EQ(motion.Lissajous.CounterStep, 3);
  EXPECT_FLOAT_EQ(motion.Lissajous.FrequencyY, 15.0f);
}

// The low 16 bits are kept: 70000 - 65536 = 4464, -1 wraps to 65535, and INT32_MIN is a multiple
// of 65536, so it gives 0.
TEST(ShowKeys, TimerIntervalsAreTakenModulo65536) {
  EXPECT_EQ(Low16(kMaxTimerInterval), 65535);
  EXPECT_EQ(Low16(65536), 0);
  EXPECT_EQ(Low16(70000), 4464);
  EXPECT_EQ(Low16(-1), 65535);
  EXPECT_EQ(Low16(INT32_MIN), 0);
  // Widened to 64 bits before multiplying, since the product does not fit an int. It is 1000 short
  // of a multiple of 65536, so with the gap of 100 the result is 65536 - 900 = 64636.
  EXPECT_EQ(Low16(int64_t{INT32_MAX} * 1000 + kTrackGapMs), (int64_t{INT32_MAX} * 1000 + 100) % 65536);
}

}  // namespace
