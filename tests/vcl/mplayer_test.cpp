// TMediaPlayer on the headless media devices: opening by extension with the
// device's error text, one notification per play on the main thread (also
// when the handler frees the player), closing without notification, and a
// clip shown in a panel of a form.

#include "vcl/MPlayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "platform/media_ffmpeg/media_headless.h"
#include "media_makers.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace media_test;

namespace {

// googletest builds a new fixture for each test, so the clock and the temp directory start afresh
// and the expected times can be absolute. Members are built in declaration order: dir_ reads
// temp_, and headless_ comes first so that it outlives everything a test body creates.
class MediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wave_ = (dir_ / "temp..wav").string();
    WriteFile(wave_, Wave(WaveFormat(), 16000));  // 1000 ms
  }

  // An empty result means that Open succeeded. Exceptions of other types pass through and fail the
  // test.
  std::string OpenError(TMediaPlayer& player) {
    try {
      player.Open();
    } catch (const EMCIDeviceError& e) {
      EXPECT_STREQ(e.ClassName(), "EMCIDeviceError");
      return e.Message();
    }
    return std::string();
  }
  int64_t Now() { return headless_.Clock().NowMs(); }
  // Takes an absolute clock time, not a duration: RunUntil(250) followed by RunUntil(5000) stops
  // at 5000, not 5250.
  void RunUntil(int64_t ms) { headless_.Loop().RunUntil(ms); }

  platform::HeadlessPlatform headless_;
  platform::HeadlessMedia& media_ = headless_.Media();
  showfixture::TempDir temp_{"zembra-mplayer"};
  const fs::path dir_ = temp_.Path();
  std::string wave_;
};

TEST_F(MediaPlayerTest, OpenFailsWithTheDevicesText) {
  TMediaPlayer player(nullptr);
  // The extension is a playable one, but a run of 'x' bytes holds no MPEG frame, so it is the
  // content that has to be refused.
  WriteFile(dir_ / "temp..mp3", Bytes(300, 'x'));
  player.SetFileName((dir_ / "temp..mp3").string());
  std::string text = OpenError(player);
  EXPECT_NE(text.find("Cannot play the media file"), std::string::npos) << text;
  EXPECT_EQ(player.Mode(), mpNotReady);

  // Cut off inside the four-byte chunk length that follows the MThd tag.
  WriteFile(dir_ / "broken.mid", Bytes{'M', 'T', 'h', 'd', 0, 0});
  player.SetFileName((dir_ / "broken.mid").string());
  text = OpenError(player);
  EXPECT_NE(text.find("MIDI header"), std::string::npos) << text;

  // The same player is used again, so two failed opens must not keep a valid file from opening.
  player.SetFileName(wave_);
  EXPECT_EQ(OpenError(player), "");
  EXPECT_EQ(player.Mode(), mpStopped);
  EXPECT_EQ(player.DeviceType(), dtWaveAudio);
  EXPECT_EQ(player.Length(), 1000);
}

TEST_F(MediaPlayerTest, CommandsWithoutADeviceFail) {
  TMediaPlayer player(nullptr);
  EXPECT_THROW(player.Play(), EMCIDeviceError);
  try {
    player.Stop();
    // Without this the test would pass if Stop returned normally, since the catch block would
    // never run.
    FAIL() << "Stop without a device";
  } catch (const EMCIDeviceError& e) {
    EXPECT_EQ(e.Message(), "No MCI device open");
  }
}

TEST_F(MediaPlayerTest, NotifiesOnceOnTheMainThreadAtTheEnd) {
  TMediaPlayer player(nullptr);
  std::vector<int64_t> times;
  TComponent* sender = nullptr;
  player.SetOnNotify([&](TComponent* s) {
    EXPECT_TRUE(headless_.Loop().IsMainThread());
    EXPECT_EQ(player.NotifyValue(), nvSuccessful);
    sender = s;
    times.push_back(Now());
  });
  player.SetFileName(wave_);
  player.Open();
  // Play starts off zero, so the expected 1250 is 250 plus the 1000 ms of sound and not simply the
  // file's length.
  RunUntil(250);
  player.Play();
  EXPECT_EQ(player.Mode(), mpPlaying);
  RunUntil(5000);
  // Comparing the whole vector checks the count as well as the time; a second notification before
  // 5000 would add an element.
  EXPECT_EQ(times, std::vector<int64_t>{1250});
  EXPECT_EQ(sender, &player);
  EXPECT_EQ(player.Mode(), mpStopped);
  EXPECT_EQ(player.Position(), 1000);
}

TEST_F(MediaPlayerTest, HandlerMayFreeThePlayer) {
  // The music playlist frees the finished track's player in its handler.
  TComponent owner(nullptr);
  auto* player = new TMediaPlayer(&owner);
  int calls = 0;
  player->SetOnNotify([&](TComponent* sender) {
    ++calls;
    delete sender;
    player = nullptr;
  });
  player->SetFileName(wave_);
  player->Open();
  player->Play();
  RunUntil(3000);
  EXPECT_EQ(calls, 1);
  // The freed player must have left its owner's list, or the owner's destructor would delete it
  // again.
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(MediaPlayerTest, FreeingOrClosingAPlayingPlayerNotifiesNothing) {
  int calls = 0;
  {
    TComponent owner(nullptr);
    auto* player = new TMediaPlayer(&owner);
    player->SetOnNotify([&](TComponent*) { ++calls; });
    player->SetFileName(wave_);
    player->Open();
    player->Play();
    // Halfway through the 1000 ms sound, so the player is freed while it is still playing.
    RunUntil(500);
  }  // the owner frees the player, which closes its device
  TMediaPlayer player(nullptr);
  player.SetOnNotify([&](TComponent*) { ++calls; });
  player.SetFileName(wave_);
  player.Open();
  player.Play();
  RunUntil(600);
  player.Stop();  // its aborted notification is pending ...
  player.Close();  // ... and dropped with the device
  // Runs past 1000 and 1500, the times at which the two plays would have ended by themselves.
  RunUntil(5000);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(player.Mode(), mpNotReady);
}

TEST_F(MediaPlayerTest, StopAndNewPlaysReportHowThePlayEnded) {
  TMediaPlayer player(nullptr);
  std::vector<TMPNotifyValues> values;
  player.SetOnNotify([&](TComponent*) { values.push_back(player.NotifyValue()); });
  player.SetFileName(wave_);
  player.Open();
  player.Play();
  RunUntil(100);
  // Replaces the play begun at 0, which reports nvSuperseded; the Stop at 200 then ends this
  // second play with nvAborted.
  player.Play();
  RunUntil(200);
  player.Stop();
  RunUntil(300);
  EXPECT_EQ(values, (std::vector<TMPNotifyValues>{nvSuperseded, nvAborted}));
  // Without Notify a play ends silently.
  player.SetNotify(false);
  player.Play();
  RunUntil(5000);
  EXPECT_EQ(values.size(), 2u);
  // The end position proves that the silent play really ran, so the unchanged count is not due to
  // a play that never started.
  EXPECT_EQ(player.Position(), 1000);
}

TEST_F(MediaPlayerTest, PlayingAgainFromTheHandlerLoops) {
  TMediaPlayer player(nullptr);
  std::vector<int64_t> times;
  player.SetOnNotify([&](TComponent*) {
    times.push_back(Now());
    player.Play();  // at the end the device rewinds
  });
  player.SetFileName(wave_);
  player.Open();
  player.Play();
  // Stops between the third end at 3000 and the next at 4000. The exact multiples of 1000 show
  // that restarting from the handler adds no gap.
  RunUntil(3500);
  EXPECT_EQ(times, (std::vector<int64_t>{1000, 2000, 3000}));
}

TEST_F(MediaPlayerTest, ClipIsShownInItsPanelAtTheDisplayRect) {
  const std::vector<FrameColors> frames = {{0x00ff0000, 0x00ff0000}, {0x000000ff, 0x000000ff}};
  std::string clip = (dir_ / "temp.avi").string();
  // Each frame lasts 200000 microseconds, so red shows from 0 to 200 ms and blue from 200 to 400;
  // the checks at 100 and 250 fall inside one frame each.
  WriteFile(clip, Avi(8, 4, 200000, frames));

  TForm form(nullptr);
  form.SetWindowKind(platform::WindowKind::kSaver);
  form.SetColor(0x000000);
  auto* panel = new TPanel(&form);
  panel->SetBounds(30, 20, 16, 8);
  panel->SetVisible(true);
  auto* player = new TMediaPlayer(&form);
  player->SetVisible(false);
  player->SetDisplay(panel);  // before the form has its window
  form.Show();

  player->SetFileName(clip);
  player->Open();
  EXPECT_EQ(player->DeviceType(), dtAVIVideo);
  EXPECT_EQ(player->DisplayRect(), Rect(0, 0, 8, 4));
  // Doubles the 8x4 picture to fill the 16x8 panel; the rectangle is relative to the panel, not to
  // the form.
  player->SetDisplayRect(Rect(0, 0, 16, 8));
  EXPECT_EQ(player->DisplayRect(), Rect(0, 0, 16, 8));
  player->Play();

  auto* window = static_cast<platform::HeadlessWindow*>(form.Window());
  // The mask drops the top byte, leaving only the colour to compare.
  auto pixelAt = [&](int x, int y) { return window->Screenshot().At(x, y) & 0xffffff; };
  RunUntil(100);
  EXPECT_EQ(pixelAt(30, 20), 0xff0000u);
  // The panel's last pixel, 30+16-1 and 20+8-1. Unscaled, the picture would end at (37, 23), so
  // this also proves the stretching.
  EXPECT_EQ(pixelAt(45, 27), 0xff0000u);
  EXPECT_EQ(pixelAt(29, 20), 0u) << "outside the panel";
  RunUntil(250);
  EXPECT_EQ(pixelAt(38, 24), 0x0000ffu);

  platform::VideoFrame frame;
  ASSERT_TRUE(player->CurrentFrame(frame));
  // The frame comes back in the size of the display rectangle, not in the clip's own 8x4.
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
}

TEST_F(MediaPlayerTest, AudioHasNoPicture) {
  TMediaPlayer player(nullptr);
  player.SetFileName(wave_);
  player.Open();
  platform::VideoFrame frame;
  EXPECT_FALSE(player.CurrentFrame(frame));
}

}  // namespace
