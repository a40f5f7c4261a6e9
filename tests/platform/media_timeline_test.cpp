// The headless sound devices' play log: one entry per play, with the loop
// time it began and ended, the position it began at, and the file's bytes
// as they were when it was opened (a show deletes its track file while the
// track plays); the video clip is not logged, and nothing is without a log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "platform/media_ffmpeg/media_timeline.h"
#include "media_makers.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace media_test;

namespace {

class MediaTimelineTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::MediaDevice> Open(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    WriteFile(path, bytes);
    std::string error;
    auto device = headless_.Media().Open(path, error);
    EXPECT_TRUE(device) << error;
    fs::remove(path);  // as a show does while the track plays
    return device;
  }
  void Play(platform::MediaDevice& device) {
    std::string error;
    ASSERT_TRUE(device.Play(nullptr, error)) << error;
  }
  void RunUntil(int64_t ms) { headless_.Loop().RunUntil(ms); }

  platform::HeadlessPlatform headless_;
  showfixture::TempDir temp_{"zembra-timeline"};
  const fs::path dir_ = temp_.Path();
};

TEST_F(MediaTimelineTest, EachPlayIsLoggedFromItsStartToItsEnd) {
  std::vector<platform::MediaPlay> plays;
  headless_.Media().RecordPlays(&plays);
  const Bytes wave = Wave(WaveFormat(), 16000);  // one second
  auto device = Open("chime.wav", wave);
  RunUntil(100);
  Play(*device);  // to its end at 1100
  RunUntil(2000);
  Play(*device);  // from the start again; stopped at 2300
  RunUntil(2300);
  device->Stop();
  RunUntil(2500);
  Play(*device);  // from 300; superseded at 2600 by a play from 400
  RunUntil(2600);
  Play(*device);
  RunUntil(2700);
  device.reset();  // closed while playing: ends at 2700

  struct Expected {
    int64_t startMs, fromMs, endMs;
  };
  const Expected expected[] = {{100, 0, 1100}, {2000, 0, 2300}, {2500, 300, 2600}, {2600, 400, 2700}};
  ASSERT_EQ(plays.size(), std::size(expected));
  for (size_t i = 0; i < plays.size(); ++i) {
    EXPECT_EQ(plays[i].startMs, expected[i].startMs) << i;
    EXPECT_EQ(plays[i].fromMs, expected[i].fromMs) << i;
    EXPECT_EQ(plays[i].endMs, expected[i].endMs) << i;
    EXPECT_EQ(plays[i].kind, platform::MediaKind::kWaveAudio);
    ASSERT_TRUE(plays[i].file);
    std::vector<uint8_t> held(wave.size() + 1);
    ASSERT_EQ(plays[i].file->ReadAt(0, held.data(), static_cast<int64_t>(held.size())),
              static_cast<int64_t>(wave.size()));
    held.resize(wave.size());
    EXPECT_EQ(held, wave) << "the bytes as opened, though the file is gone";
  }
}

TEST_F(MediaTimelineTest, AStillPlayingTrackHasNoEndYetAndMidiIsLogged) {
  std::vector<platform::MediaPlay> plays;
  headless_.Media().RecordPlays(&plays);
  Track track;
  track.NoteOn(0).NoteOff(1920).End(0);  // two seconds at 120 bpm, 480 a quarter
  auto midi = Open("tune.mid", Midi(0, 480, {track}));
  Play(*midi);
  RunUntil(500);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].kind, platform::MediaKind::kSequencer);
  EXPECT_EQ(plays[0].endMs, -1);
  RunUntil(3000);
  EXPECT_EQ(plays[0].endMs, 2000);
}

TEST_F(MediaTimelineTest, NothingIsLoggedWithoutALogNorForTheClip) {
  std::vector<platform::MediaPlay> plays;
  auto before = Open("chime.wav", Wave(WaveFormat(), 16000));
  headless_.Media().RecordPlays(&plays);
  Play(*before);  // opened before the log was set: not logged
  const Bytes clip = Avi(4, 2, 40000, {FrameColors{0x00FF0000, 0x000000FF}});
  auto video = Open("clip.avi", clip);
  Play(*video);
  RunUntil(2000);
  EXPECT_TRUE(plays.empty());
}

TEST_F(MediaTimelineTest, ATrackPlayedWhereItLiesIsLoggedWithItsPartOfTheFile) {
  std::vector<platform::MediaPlay> plays;
  headless_.Media().RecordPlays(&plays);
  const Bytes wave = Wave(WaveFormat(), 8000);  // half a second
  // The track between other bytes, as it lies in a show's package.
  Bytes whole(3000 + wave.size() + 500, 0x77);
  std::copy(wave.begin(), wave.end(), whole.begin() + 3000);
  const std::string path = (dir_ / "Show.scr").string();
  WriteFile(path, whole);
  std::shared_ptr<const platform::FileView> file = platform::OpenFileView(path);
  ASSERT_TRUE(file);
  std::string error;
  auto device =
      headless_.Media().OpenView("track.wav", platform::FileViewPart(file, 3000, static_cast<int64_t>(wave.size())), error);
  ASSERT_TRUE(device) << error;
  file.reset();
  fs::remove(path);  // the log holds the file open
  RunUntil(200);
  Play(*device);
  RunUntil(1000);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].fileName, "track.wav");
  EXPECT_EQ(plays[0].startMs, 200);
  EXPECT_EQ(plays[0].endMs, 700);
  ASSERT_TRUE(plays[0].file);
  ASSERT_EQ(plays[0].file->Size(), static_cast<int64_t>(wave.size()));
  Bytes held(wave.size());
  ASSERT_EQ(plays[0].file->ReadAt(0, held.data(), static_cast<int64_t>(held.size())),
            static_cast<int64_t>(wave.size()));
  EXPECT_EQ(held, wave) << "the track's bytes, not the file's around it";
}

}  // namespace
