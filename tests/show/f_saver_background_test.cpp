// The background slideshow on whole headless shows: order and timing,
// placement, colours, the full-screen option from the registry, pictures
// that do not decode, and the counts at and beyond the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

// JPEG coding shifts colours a little, so picture pixels are compared with Near, while fills and
// the untouched black screen are compared exactly.
constexpr TColor kRed = RGBColor(220, 30, 30);
constexpr TColor kGreen = RGBColor(30, 200, 40);
constexpr TColor kBlue = RGBColor(30, 40, 210);

// The picture is as large as the default 320 x 200 screen. Effect 1 brings it on in a single 25 ms
// step, which the timings in the tests count in.
Background Full(TColor color, int displayTime, int effect = 1) {
  Background b;
  b.jpeg = SolidJpeg(320, 200, color);
  b.displayTime = displayTime;
  b.effect = effect;
  return b;
}

TEST(SaverBackground, PicturesFollowInOrderEachForItsOwnDisplayTime) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  show.AddBackground(Full(kGreen, 2000));
  show.AddBackground(Full(kBlue, 500));
  // Red at once; green from 1000 (+ one step); blue from 1025 + 2000; red
  // again from 3050 + 500.
  const RunResult run = Play(show.Write(dir), {990, 1100, 3000, 3100, 3540, 3620});
  ASSERT_EQ(run.exitCode, 0);
  // Two shots surround each change: 990 and 1100 around 1000, 3000 and 3100 around 3025, 3540 and
  // 3620 around 3550. The counter pairs each shot with its colour, so this list must follow the
  // order of the times.
  const TColor expected[] = {kRed, kGreen, kGreen, kBlue, kBlue, kRed};
  int i = 0;
  for (const auto& [t, shot] : run.shots) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(Near(At(shot, 160, 100), expected[i++]));
  }
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverBackground, PaletteDisplayShowsThePicturesThroughTheirColourTables) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  show.AddBackground(Full(kGreen, 1000));
  RunOptions options;
  options.colorCount = platform::kPaletteColors;
  // Every picture the loader holds then (the next one; the shown one went
  // once its transition had begun) is 8-bit.
  int held = 0, eightBit = 0;
  const RunResult run = RunShow(show.Write(dir), options, {500, 1500}, {{10, [&](platform::HeadlessPlatform&) {
                                                                         for (int n = 0; n < 2; ++n) {
                                                                           const auto& bitmap = SaverForm->Show.BgSlots[n].Bitmap;
                                                                           if (!bitmap) continue;
                                                                           ++held;
                                                                           if (bitmap->PixelFormat() == pf8bit) ++eightBit;
                                                                         }
                                                                       }}});
  EXPECT_GE(held, 1);
  EXPECT_EQ(eightBit, held);
  // The fast decoding dithers: the colour is right on average.
  auto average = [](const platform::HeadlessImage& shot) {
    int r = 0, g = 0, b = 0;
    for (int y = 96; y < 104; ++y)
      for (int x = 156; x < 164; ++x) {
        r += RedOf(At(shot, x, y));
        g += GreenOf(At(shot, x, y));
        b += BlueOf(At(shot, x, y));
      }
    return RGBColor(r / 64, g / 64, b / 64);
  };
  EXPECT_TRUE(Near(average(run.shots.at(500)), kRed, 24));
  EXPECT_TRUE(Near(average(run.shots.at(1500)), kGreen, 24));
}

// The frame-sized bitmaps with memory of their own while a show of
// screen-sized pictures plays through classic and blended effects (the
// composition aside: on the Linux host it is the window's own memory).
// While a transition runs: the frame shown, the old one and the new one,
// no more; the region is a view of the new frame, and the source and the
// shown slot's bitmap went once the first step had made the frames from
// them. Between transitions at most two pictures besides: the next one,
// decoded ahead, or the source and its slot from a turn's start to its
// first step.
TEST(SaverBackground, ARunningTransitionHoldsOnlyTheThreeFrames) {
  TempDir dir;
  ShowBuilder show;
  const int effects[] = {34, 10, 2, 40, 16};
  const TColor colors[] = {kRed, kGreen, kBlue, kRed, kGreen};
  for (int n = 0; n < 5; ++n) {
    Background b;
    b.jpeg = SolidJpeg(640, 400, colors[n]);
    b.displayTime = 300;
    b.effect = effects[n];
    b.blockX = b.blockY = 32;
    show.AddBackground(b);
  }
  RunOptions options;
  options.width = 640;
  options.height = 400;
  options.lendFrameSurfaces = true;
  int most = 0, mostRunning = 0, probed = 0, running = 0;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t = 13; t < 12000; t += 25) {
    probes.emplace(t, [&](platform::HeadlessPlatform&) {
      TShowState& state = SaverForm->Show;
      TBgEffect& effect = *state.BackgroundEffect;
      auto own = [](const TBitmap& b) {
        return b.AttachedPixels() == nullptr && int64_t{b.Width()} * b.Height() >= int64_t{640} * 400 ? 1 : 0;
      };
      int count = own(effect.OutputBitmap()) + own(effect.PreviousBitmap()) + own(effect.TargetBitmap()) +
                  own(effect.RegionBitmap()) + own(effect.SourceBitmap());
      for (int n = 0; n < 5; ++n)
        if (state.BgSlots[n].Bitmap) count += own(*state.BgSlots[n].Bitmap);
      ++probed;
      most = std::max(most, count);
      if (effect.Running()) {
        ++running;
        mostRunning = std::max(mostRunning, count);
      }
    });
  }
  const RunResult run = RunShow(show.Write(dir), options, {11990}, probes);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_GT(probed, 400);
  EXPECT_GT(running, 100);  // every effect was seen running
  EXPECT_EQ(mostRunning, 3);
  EXPECT_LE(most, 5);
}

TEST(SaverBackground, DisplayTimeCountsFromTheEndOfTheTransition) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  // A wipe of 320 pixels, 4 a step: 81 steps of 25 ms from 1000 on.
  show.AddBackground(Full(kGreen, 1000, /*effect=*/2));
  int64_t transitionEnd = -1;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t = 1000; t <= 4000; t += 25) {
    // Runs 1 ms after each multiple of 25 ms so that the step due at t has been made, and notes t
    // itself as the end of the transition.
    probes.emplace(t + 1, [t, &transitionEnd](platform::HeadlessPlatform&) {
      // The probe for t = 1000 is left out because a wipe that is not yet under way would look the
      // same as a finished one.
      if (transitionEnd < 0 && SaverForm->Show.BackgroundEffect->CountX() == 0 && !SaverForm->Show.BackgroundEffect->Running() && t > 1000)
        transitionEnd = t;
    });
  }
  const RunResult run = Play(show.Write(dir), {2000, 3040, 4000, 4090}, probes);
  // 1000 + 81 x 25 = 3025. Green's display time then runs to 4025, which is why the shots at 4000
  // and 4090 fall on either side of the change.
  ASSERT_EQ(transitionEnd, 1000 + 81 * 25);
  // Halfway the wipe has reached about the middle.
  EXPECT_TRUE(Near(At(run.shots.at(2000), 100, 100), kGreen));
  EXPECT_TRUE(Near(At(run.shots.at(2000), 300, 100), kRed));
  // Green stays 1000 ms from the end of its wipe, then red comes at once.
  EXPECT_TRUE(Near(At(run.shots.at(4000), 300, 100), kGreen));
  EXPECT_TRUE(Near(At(run.shots.at(4090), 300, 100), kRed));
}

TEST(SaverBackground, PlacementCountsOffsetsInTwoPixelUnits) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = SolidJpeg(100, 50, kBlue);
  b.posX = 10;  // 160 - 50 + 20 = 130
  b.posY = -5;  // 100 - 25 - 10 = 65
  b.displayTime = 10000;
  show.AddBackground(b);
  const RunResult run = Play(show.Write(dir), {100});
  const auto& shot = run.shots.at(100);
  // The picture covers x 130 to 229 and y 65 to 114. Two opposite corners are sampled, then a
  // pixel just outside each edge, so a shift of a single pixel shows.
  EXPECT_TRUE(Near(At(shot, 130, 65), kBlue));
  EXPECT_TRUE(Near(At(shot, 229, 114), kBlue));
  EXPECT_EQ(At(shot, 129, 65), clBlack);
  EXPECT_EQ(At(shot, 230, 114), clBlack);
  EXPECT_EQ(At(shot, 130, 64), clBlack);
  EXPECT_EQ(At(shot, 130, 115), clBlack);
}

TEST(SaverBackground, FullScreenSlotFillsAroundWithTheLowBytesOfItsColour) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = SolidJpeg(100, 50, kBlue);
  b.fullScreen = true;
  b.red = 257;    // 1
  b.green = 511;  // 255
  b.blue = -254;  // low byte 2
  b.displayTime = 10000;
  show.AddBackground(b);
  const RunResult run = Play(show.Write(dir), {100});
  const auto& shot = run.shots.at(100);
  // The comparison is exact, since the fill does not come from a JPEG. The low bytes follow from
  // 257 - 256 = 1, 511 - 256 = 255 and -254 + 256 = 2.
  EXPECT_EQ(At(shot, 0, 0), RGBColor(1, 255, 2));
  EXPECT_EQ(At(shot, 319, 199), RGBColor(1, 255, 2));
  EXPECT_TRUE(Near(At(shot, 160, 100), kBlue));
}

TEST(SaverBackground, FullScreenOptionFromTheRegistryStretchesEveryPicture) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  // Two halves make the stretch visible: at a width of 320 the border between them falls at x =
  // 160, and the samples at 150 and 170 keep clear of the blurred columns around it.
  b.jpeg = Jpeg(100, 50, [](int x, int) { return x < 50 ? kRed : kBlue; });
  b.posX = 40;
  b.displayTime = 10000;
  show.AddBackground(b);
  const std::string scr = show.Write(dir);
  struct Case {
    uint32_t option;
    bool stretched;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.option);
    RunOptions options;
    options.saverValues["BgFullScreen"] = c.option;
    const RunResult run = RunShow(scr, options, {100});
    const auto& shot = run.shots.at(100);
    if (c.stretched) {
      // The offsets do not count: left half red, right half blue.
      EXPECT_TRUE(Near(At(shot, 0, 0), kRed));
      EXPECT_TRUE(Near(At(shot, 150, 199), kRed));
      EXPECT_TRUE(Near(At(shot, 170, 0), kBlue));
      EXPECT_TRUE(Near(At(shot, 319, 199), kBlue));
    } else {
      EXPECT_EQ(At(shot, 0, 0), clBlack);
      // Unstretched, the left edge is 160 - 50 + 2 x 40 = 190, so ten pixels further in lies the
      // red half.
      EXPECT_TRUE(Near(At(shot, 190 + 10, 100), kRed));
    }
  }
}

TEST(SaverBackground, RegistryKeyWithoutTheOptionStopsTheSlideshowWithAMessage) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  RunOptions options;
  options.saverValues["AudioMute"] = 0;  // the key exists, BgFullScreen does not
  const RunResult run = RunShow(show.Write(dir), options, {500});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "Failed to get data for 'BgFullScreen'.");
  // No frame is presented, so the missing option must be noticed before the first picture is
  // shown.
  EXPECT_EQ(run.presents, 0);
}

TEST(SaverBackground, PictureThatDoesNotDecodeLeavesAnEmptySlotInTheCycle) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  Background broken;  // no JPEG: only its colour shows, over the whole screen
  broken.fullScreen = true;
  broken.green = 200;
  broken.displayTime = 1000;
  show.AddBackground(broken);
  show.AddBackground(Full(kBlue, 1000));
  // Slot 1 is decoded ahead while slot 0 shows, slot 2 once slot 1 is on.
  bool emptySlot = false;
  bool nextDecoded = false;
  const RunResult run = Play(show.Write(dir), {500, 1500, 2600},
                             {{10, [&](platform::HeadlessPlatform&) {
                                 // The slot holds a bitmap object even though nothing was decoded
                                 // into it. The pointer is tested first, so that a slot without a
                                 // bitmap fails the expectation and does not crash the probe.
                                 emptySlot = SaverForm->Show.BgSlots[1].Bitmap && SaverForm->Show.BgSlots[1].Bitmap->Empty();
                               }},
                              {1100, [&](platform::HeadlessPlatform&) {
                                 nextDecoded = SaverForm->Show.BgSlots[2].Bitmap && !SaverForm->Show.BgSlots[2].Bitmap->Empty();
                               }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(emptySlot);
  EXPECT_TRUE(nextDecoded);
  EXPECT_TRUE(Near(At(run.shots.at(500), 160, 100), kRed));
  EXPECT_EQ(At(run.shots.at(1500), 160, 100), RGBColor(0, 200, 0));
  EXPECT_TRUE(Near(At(run.shots.at(2600), 160, 100), kBlue));
}

TEST(SaverBackground, OnePictureComesBackOntoItself) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  std::vector<int32_t> indexes;
  std::multimap<int64_t, Probe> probes;
  // The picture returns at about 1000, 2025 and 3050, so the probes read the index once before the
  // first return and once after each; with one slot it wraps to 0 every time.
  for (int64_t t : {10, 1010, 2100, 3200})
    probes.emplace(t, [&indexes](platform::HeadlessPlatform&) { indexes.push_back(SaverForm->Show.BgIndex); });
  const RunResult run = Play(show.Write(dir), {3300}, probes);
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_TRUE(Near(At(run.shots.at(3300), 160, 100), kRed));
}

TEST(SaverBackground, BlockSizesCountOnlyForTheBlockEffects) {
  struct Case {
    int effect;
    int32_t step;
  };
  // Effects 29 and 32 take the block size of 25, while 2 and 33 keep the plain step of 4, so 32
  // and 33 lie on either side of a limit.
  for (const Case& c : {Case{29, 25}, Case{32, 25}, Case{2, 4}, Case{33, 4}}) {
    SCOPED_TRACE(c.effect);
    TempDir dir;
    ShowBuilder show;
    show.AddBackground(Full(kRed, 1000));
    Background b = Full(kBlue, 1000, c.effect);
    b.blockX = 25;
    b.blockY = 25;
    show.AddBackground(b);
    int32_t stepX = -1, stepY = -1;
    // At 1010 the change to slot 1 has begun, so the effect carries that slot's settings. The
    // start values of -1 match no case and expose a probe that never ran.
    Play(show.Write(dir), {}, {{1010, [&](platform::HeadlessPlatform&) {
                                  stepX = SaverForm->Show.BackgroundEffect->StepX();
                                  stepY = SaverForm->Show.BackgroundEffect->StepY();
                                }}});
    EXPECT_EQ(stepX, c.step);
    EXPECT_EQ(stepY, c.step);
  }
}

TEST(SaverBackground, DisplayTimeZeroKeepsThePicture) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 0));
  show.AddBackground(Full(kBlue, 1000));
  // If 0 counted as a time, blue would follow almost at once; red at 5000 shows that the slideshow
  // does not move on.
  const RunResult run = Play(show.Write(dir), {5000});
  EXPECT_TRUE(Near(At(run.shots.at(5000), 160, 100), kRed));
}

TEST(SaverBackground, CountsBeyondTheTableShowTheFirstTenThousand) {
  TempDir dir;
  ShowBuilder show;
  // Every slot a picture of its own: the packer's directory room grows to
  // hold them all.
  const std::vector<uint8_t> red = SolidJpeg(8, 8, kRed);
  Background b;
  b.jpeg = red;
  b.displayTime = 100;
  for (int n = 0; n < kMaxBgSlots; ++n) show.AddBackground(b);
  b.jpeg = SolidJpeg(8, 8, kBlue);
  // This is picture kMaxBgSlots + 1 and the only blue one. It is expected to be dropped, leaving
  // BgSlotCount at kMaxBgSlots.
  show.AddBackground(b);
  int32_t slots = -1;
  int32_t next = -1;
  std::vector<int32_t> indexes;
  std::multimap<int64_t, Probe> probes;
  probes.emplace(10, [&](platform::HeadlessPlatform&) { slots = SaverForm->Show.BgSlotCount; });
  probes.emplace(150, [&](platform::HeadlessPlatform&) { next = SaverForm->Show.BgIndex; });
  for (int64_t t = 100; t <= 400; t += 100) probes.emplace(t, [&](platform::HeadlessPlatform&) { indexes.push_back(SaverForm->Show.BgIndex); });
  const RunResult run = Play(show.Write(dir), {400}, probes);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(slots, kMaxBgSlots);
  // Slot 0 at once, slot 1 after its display time: slot 2 comes next.
  EXPECT_EQ(next, 2);
  // The slideshow goes on through the slots.
  ASSERT_EQ(indexes.size(), 4u);
  // Only growth is required, because a change every 125 ms (100 of display and 25 for the step)
  // does not line up with probes every 100 ms.
  EXPECT_GT(indexes[3], indexes[0]);
  EXPECT_TRUE(Near(At(run.shots.at(400), 160, 100), kRed));
}

TEST(SaverBackground, NoPictureToShowLeavesTheScreenAsItWas) {
  struct Case {
    const char* enabled;
    const char* count;
  };
  // "BgEnabled" off reads no picture keys at all; on with a count of 0 or
  // less has no picture to show.
  for (const Case& c : {Case{"True", "3"}, Case{"true", "0"}, Case{"true", "-4"}}) {
    SCOPED_TRACE(std::string(c.enabled) + " " + c.count);
    TempDir dir;
    ShowBuilder show;
    // With "True" the count of 3 has no pictures behind it, and still no message is expected: the
    // capital letter makes the setting count as off.
    show.Set("BgEnabled", c.enabled);
    show.Set("BgImgCount", c.count);
    const RunResult run = Play(show.Write(dir), {500});
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(At(run.shots.at(500), 160, 100), clBlack);
  }
}

TEST(SaverBackground, PictureLengthBeyondTheFileStopsTheSlideshow) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Full(kRed, 1000));
  // SetDirectory replaces the stored length of picture 0 with one far larger than the package, so
  // reading the picture runs past the end.
  show.SetDirectory("BgSize0", "99999999");
  const RunResult run = Play(show.Write(dir), {500});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "Stream read error.");
  EXPECT_EQ(run.presents, 0);
  EXPECT_TRUE(run.leftFiles.empty());
}

}  // namespace
