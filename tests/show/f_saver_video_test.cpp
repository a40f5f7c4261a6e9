// The video clip on whole headless shows: the still panel and its place,
// the moving panel, the looping clip, the user's options, the scaled radii,
// the errors that stop the show start, and a clip that cannot be played.

#include <gtest/gtest.h>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/thdtimer.h"
#include "show_fixture.h"
#include "vcl/ExtCtrls.h"

namespace {

using namespace showfixture;

// Each colour has a different strongest channel, so one pixel tells the two halves of the clip and
// the background apart.
constexpr TColor kRed = RGBColor(220, 30, 30);
constexpr TColor kGreen = RGBColor(30, 200, 40);
constexpr TColor kBlue = RGBColor(30, 40, 210);

// A show whose background is blue all over and stays.
ShowBuilder BlueShow() { return StillBackgroundShow(kBlue); }

// One second at 10 frames a second: red for half a second, then green.
std::vector<uint8_t> HalfRedHalfGreen() {
  // Frames 0 to 4 are red and 5 to 9 green at 100 ms each, so the colour changes at 500 ms and
  // again where the clip starts over.
  return AviClip(32, 24, 10, 10, [](int f) { return f < 5 ? kRed : kGreen; });
}

struct PanelPlace {
  int left, top, width, height;
  bool visible;
  // The defaulted comparison includes visible, so a hidden panel at the right place still fails a
  // test.
  friend bool operator==(const PanelPlace&, const PanelPlace&) = default;
};

std::ostream& operator<<(std::ostream& out, const PanelPlace& p) {
  return out << p.left << "," << p.top << " " << p.width << "x" << p.height << (p.visible ? "" : " hidden");
}

// Reads the live form, so the tests call it from probes while the show runs; the copy it returns
// outlasts the run.
PanelPlace PlaceOfPanel() {
  const TPanel& panel = *SaverForm->VideoPanel;
  return {panel.Left(), panel.Top(), panel.Width(), panel.Height(), panel.Visible()};
}

TEST(SaverVideo, StillPanelStandsOffTheCentreAndShowsTheClipScaled) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  video.width = 64;  // the clip is 32 x 24: scaled into the panel
  video.height = 48;
  video.posX = 10;  // 160 - 32 + 10 = 138
  video.posY = -4;  // 100 - 24 - 4 = 72
  show.SetVideo(video);
  std::vector<PanelPlace> places;
  bool timerOff = false;
  // The clip lasts one second, so the probe at 3000 ms finds the panel after several passes, and
  // the two equal places show that looping does not move it.
  const RunResult run = Play(show.Write(dir), {200}, {{100, [&](platform::HeadlessPlatform&) {
                                                       places.push_back(PlaceOfPanel());
                                                       timerOff = !SaverForm->VideoTimer->Enabled();
                                                     }},
                                                    {3000, [&](platform::HeadlessPlatform&) {
                                                       places.push_back(PlaceOfPanel());
                                                     }}});
  ASSERT_TRUE(run.messages.empty());
  EXPECT_TRUE(timerOff);
  const PanelPlace expected{138, 72, 64, 48, true};
  EXPECT_EQ(places, (std::vector<PanelPlace>{expected, expected}));
  const auto& shot = run.shots.at(200);
  // The panel covers columns 138 to 201 (138 + 64 - 1) and rows 72 to 119 (72 + 48 - 1). Red in
  // both corners shows that the clip fills it: unscaled from the same corner, it would end at 169,
  // 95.
  EXPECT_TRUE(Near(At(shot, 138, 72), kRed));
  EXPECT_TRUE(Near(At(shot, 201, 119), kRed));
  EXPECT_TRUE(Near(At(shot, 137, 72), kBlue));
  EXPECT_TRUE(Near(At(shot, 202, 119), kBlue));
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverVideo, ClipLoopsWithoutEnd) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  show.SetVideo(video);
  // The shots fall in the middle of the colour halves, 250 ms from a change, so a small delay does
  // no harm. 1250 is 250 ms into the second pass, and 3750 is 750 ms into the fourth.
  const RunResult run = Play(show.Write(dir), {250, 750, 1250, 1750, 3250, 3750});
  ASSERT_TRUE(run.messages.empty());
  const TColor expected[] = {kRed, kGreen, kRed, kGreen, kRed, kGreen};
  int i = 0;
  // Shots and expected colours are paired by position, so this relies on the shots coming in order
  // of time.
  for (const auto& [t, shot] : run.shots) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(Near(At(shot, 160, 100), expected[i++]));
  }
}

TEST(SaverVideo, MovingPanelReachesItsPathWithTheFirstTick) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  video.mode = 1;  // bounce, 5 right and 3 down every 100 ms
  video.options[3] = 5;
  video.options[4] = 3;
  video.options[8] = 100;
  show.SetVideo(video);
  std::vector<PanelPlace> places;
  std::multimap<int64_t, Probe> probes;
  // Ticks fall at 100 and 200 ms, so the probes see the panel before the first, after one and
  // after two. The path counts from 0, 0 and not from the centre: one tick gives 5, 3 and two give
  // 10, 6.
  for (int64_t t : {50, 150, 250})
    probes.emplace(t, [&](platform::HeadlessPlatform&) { places.push_back(PlaceOfPanel()); });
  const RunResult run = Play(show.Write(dir), {260}, probes);
  // Centred first; no step was made at set-up.
  EXPECT_EQ(places, (std::vector<PanelPlace>{{128, 76, 64, 48, true}, {5, 3, 64, 48, true}, {10, 6, 64, 48, true}}));
  // At 260 ms the third tick has not come and the clip is still in its red half, so the panel's
  // left edge is at column 10 and column 9 is background.
  EXPECT_TRUE(Near(At(run.shots.at(260), 10, 6), kRed));
  EXPECT_TRUE(Near(At(run.shots.at(260), 9, 6), kBlue));
}

TEST(SaverVideo, UserOptionsOfEntryZeroReplaceSpeedAndSteps) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  video.mode = 1;
  video.options[3] = 5;
  video.options[4] = 3;
  video.options[8] = 100;
  show.SetVideo(video);
  RunOptions options;
  // The user's values all differ from the package's. With the package's interval of 100 ms no tick
  // would have come by 70 ms, and the panel would still be centred.
  options.saverValues = {{"BgFullScreen", 0}, {"Option3Logo0", 2}, {"Option4Logo0", 7}, {"Option8Logo0", 30}};
  PanelPlace place{};
  RunShow(show.Write(dir), options, {}, {{70, [&](platform::HeadlessPlatform&) { place = PlaceOfPanel(); }}});
  // Two ticks of 30 ms by 70 ms.
  EXPECT_EQ(place, (PanelPlace{4, 14, 64, 48, true}));
}

TEST(SaverVideo, RadiiScaleByWholeScreenMultiples) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  video.mode = 2;
  // The division drops the remainder: 1024 div 281 and 768 div 193 are both 3. Scaling by the
  // exact ratio would give about 182 and 198 instead.
  video.options[1] = 50;  // (1024 div 281) x 50 = 150
  video.options[2] = 50;  // (768 div 193) x 50 = 150
  video.options[3] = 1;
  video.options[8] = 100;
  show.SetVideo(video);
  RunOptions options;
  options.width = 1024;
  options.height = 768;
  int32_t rx = 0, ry = 0;
  // The probe at 10 ms comes before the first tick at 100 ms, so the radii must already be scaled
  // at set-up.
  RunShow(show.Write(dir), options, {}, {{10, [&](platform::HeadlessPlatform&) {
                                            rx = SaverForm->Show.VideoMotion.Orbit.RadiusX;
                                            ry = SaverForm->Show.VideoMotion.Orbit.RadiusY;
                                          }}});
  EXPECT_EQ(rx, 150);
  EXPECT_EQ(ry, 150);
}

TEST(SaverVideo, IntervalZeroKeepsTheMovingPanelStill) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = HalfRedHalfGreen();
  video.mode = 1;
  video.options[3] = 5;
  // Only the low 16 bits count, and 65536 leaves none of them set. The step of 5 stays non-zero,
  // so a single tick would take the panel away from the centre.
  video.options[8] = 65536;  // 0 in 16 bits
  show.SetVideo(video);
  PanelPlace place{};
  Play(show.Write(dir), {}, {{2000, [&](platform::HeadlessPlatform&) { place = PlaceOfPanel(); }}});
  EXPECT_EQ(place, (PanelPlace{128, 76, 64, 48, true}));
}

TEST(SaverVideo, ErrorsOfThePackageStopTheShowStartBeforeTheComposition) {
  struct Case {
    const char* name;
    // Changes the finished show just before it is written.
    std::function<void(ShowBuilder&)> plant;
    const char* text;
  };
  const Case cases[] = {
      {"no panel width", [](ShowBuilder& s) { s.Set("VidHSize", ""); }, "'' is not a valid integer value."},
      {"clip length past the end", [](ShowBuilder& s) { s.SetDirectory("VideoCount", "99999999"); },
       "Stream read error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ShowBuilder show = BlueShow();
    Video video;
    video.clip = HalfRedHalfGreen();
    show.SetVideo(video);
    // Planted after SetVideo, so that the fixture's own values do not replace the faulty one.
    c.plant(show);
    const RunResult run = Play(show.Write(dir), {500});
    // An assertion, because the next line reads the first message.
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, c.text);
    // The video is the last element: only the composition did not start.
    EXPECT_EQ(run.presents, 0);
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

TEST(SaverVideo, ClipNoDeviceCanPlayIsSkippedAndTheShowGoesOn) {
  // Before and after the start-up picture: in FormShow and from the
  // threaded timer, where an error would end the program.
  for (const bool startup : {false, true}) {
    SCOPED_TRACE(startup ? "after the start-up picture" : "without start-up picture");
    TempDir dir;
    ShowBuilder show = BlueShow();
    if (startup) show.SetStartup(SolidJpeg(20, 20, kRed), 500);
    Video video;
    // Two thousand letters have no AVI header, so the clip is read from the package without error
    // and fails only when it is opened for playing.
    video.clip = std::vector<uint8_t>(2000, 'x');
    show.SetVideo(video);
    bool hidden = false, still = false;
    const RunResult run = Play(show.Write(dir), {60000},
                               {{59000, [&](platform::HeadlessPlatform&) {
                                  hidden = !SaverForm->VideoPanel->Visible();
                                  still = !SaverForm->VideoTimer->Enabled();
                                }}});
    EXPECT_TRUE(run.messages.empty());
    ASSERT_EQ(run.reports.size(), 1u);
    // rfind from position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the rest of the report open.
    EXPECT_EQ(run.reports[0].rfind("The video clip is skipped: Cannot play the media file ", 0), 0u) << run.reports[0];
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(still);
    // A minute later the background still shows, with nothing over it.
    EXPECT_TRUE(Near(At(run.shots.at(60000), 160, 100), kBlue));
    EXPECT_GT(run.presents, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

TEST(SaverVideoDeathTest, ErrorAfterTheStartupPictureEndsTheProgram) {
  // The threadsafe style starts the test program anew for the child instead of only forking, which
  // matters as the show runs threads. The child repeats this test from its beginning.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  ShowBuilder show = BlueShow();
  show.SetStartup(SolidJpeg(20, 20, kRed), 500);
  Video video;
  video.clip = HalfRedHalfGreen();
  show.SetVideo(video);
  // The bad number is met only after the start-up picture, so the error ends the program with code
  // 1 instead of just stopping the show start.
  show.Set("VidOption5", "five");
  const std::string scr = show.Write(dir);
  RunOptions options;
  // The death test matches its pattern against the child's error output, so the message has to be
  // echoed there.
  options.echoMessages = true;
  EXPECT_EXIT(RunShow(scr, options, {3000}), ::testing::ExitedWithCode(1),
              "Application Error.*'five' is not a valid integer value");
}

}  // namespace
