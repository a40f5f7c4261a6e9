// A clip that plays for less than one frame of the show is refused when it
// is opened: it is skipped with the media error, reported once, and the
// show's virtual time goes on.

#include <gtest/gtest.h>

#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kBlue = RGBColor(30, 40, 210);

TEST(ShortClip, IsRefusedWithAMediaErrorAndTimeGoesOn) {
  // No frames at all, and ten frames at 1000 fps (10 ms). Before the
  // refusal the first stopped virtual time for good: the clip ended at the
  // instant it started, and started again.
  struct Case {
    int frames, fps;
    const char* plays;
  };
  const Case cases[] = {{0, 10, "plays for 0 microseconds"}, {10, 1000, "plays for 10000 microseconds"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plays);
    TempDir dir;
    ShowBuilder show = StillBackgroundShow(kBlue);
    Video video;
    video.clip = AviClip(32, 24, c.frames, c.fps, [](int) { return kBlue; });
    show.SetVideo(video);
    const RunResult run = Play(show.Write(dir), {500, 5000});
    EXPECT_TRUE(run.messages.empty());
    ASSERT_EQ(run.reports.size(), 1u);
    const std::string& text = run.reports[0];
    EXPECT_EQ(text.rfind("The video clip is skipped: Cannot play the media file ", 0), 0u) << text;
    EXPECT_NE(text.find(c.plays), std::string::npos) << text;
    EXPECT_NE(text.find("less than one frame of the show (25 ms)"), std::string::npos) << text;
    EXPECT_EQ(run.shots.size(), 2u);
    EXPECT_TRUE(Near(At(run.shots.at(5000), 160, 100), kBlue));
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

}  // namespace
