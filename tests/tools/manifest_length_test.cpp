// length = "music": the display times scaled so that one pass over the
// pictures, transitions included, lasts as long as the playlist.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "common/jpeg_maker.h"
#include "common/media_makers.h"
#include "support/temp_dir.h"

namespace {

class ManifestLengthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jpegfixture::JpegParams params;
    params.width = 640;
    params.height = 480;
    ASSERT_TRUE(media_test::WriteFile(dir_.File("a.jpg"), jpegfixture::MakeJpeg(params)));
    // 10 s of 8 kHz mono 16-bit sound.
    ASSERT_TRUE(media_test::WriteFile(dir_.File("tune.wav"), media_test::Wave({}, 160000)));
  }

  // The settings block of the manifest's package; what ReadManifest threw
  // goes to error.
  std::string Settings(const std::string& manifest, std::string* error = nullptr) {
    std::ofstream(dir_.File("show.toml")) << manifest;
    PackageWriter writer;
    try {
      ReadManifest(dir_.File("show.toml"), writer);
    } catch (const ManifestError& e) {
      if (error == nullptr) throw;
      *error = e.what();
      return {};
    }
    return writer.SettingsText();
  }

  static std::string Show(const std::string& showKeys, const std::string& tracks, int transitionTime = 1500) {
    return "[show]\ntransition_time = " + std::to_string(transitionTime) + "\n" + showKeys + "\n[config]\npicture = \"a.jpg\"\n" + tracks +
           "\n[[background]]\npicture = \"a.jpg\"\ndisplay_time = 1000\n"
           "\n[[background]]\npicture = \"a.jpg\"\ndisplay_time = 2000\n"
           "\n[[background]]\npicture = \"a.jpg\"\ndisplay_time = 1000\ntransition_time = 500\n";
  }

  showfixture::TempDir dir_{"zembra-length-test"};
};

constexpr const char* kTrack = "\n[[track]]\nfile = \"tune.wav\"\npause = 2000\n";

TEST_F(ManifestLengthTest, DisplayTimesFillThePlaylist) {
  // 10 s + 2 s of music, 1.5 + 1.5 + 0.5 s of transitions: 8.5 s shared
  // 1 : 2 : 1, the last taking what rounding left.
  const std::string settings = Settings(Show("length = \"music\"", kTrack));
  EXPECT_NE(settings.find("BgImgTrnTime0=2125\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("BgImgTrnTime1=4250\r\n"), std::string::npos);
  EXPECT_NE(settings.find("BgImgTrnTime2=2125\r\n"), std::string::npos);
  // Without the key the times stay as written.
  const std::string plain = Settings(Show("", kTrack));
  EXPECT_NE(plain.find("BgImgTrnTime0=1000\r\n"), std::string::npos);
  EXPECT_NE(plain.find("BgImgTrnTime1=2000\r\n"), std::string::npos);
}

TEST_F(ManifestLengthTest, WrongUsesAreRefusedWithTheKey) {
  struct Case {
    std::string manifest;
    std::string message;
  };
  const Case cases[] = {
      {Show("length = \"forever\"", kTrack), "show.length: must be \"music\""},
      {Show("length = \"music\"", ""), "show.length: \"music\" needs at least one [[track]]"},
      {Show("length = \"music\"", kTrack, 6000),
       "show.length: the music lasts 12000 ms, no longer than the transitions"},
  };
  for (const Case& c : cases) {
    std::string error;
    Settings(c.manifest, &error);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
