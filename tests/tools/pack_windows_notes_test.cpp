// build --engine windows says at build time what inspect lists "for
// Windows": tracks and clips that not every Windows plays.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ffmpeg_media.h"
#include "picture_fixture.h"
#include "temp_dir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing output file shows up only in
// the comparisons made on the text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the command reads the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(PackForWindows, BuildListsWhatNotEveryWindowsPlays) {
  const showfixture::TempDir dir("zembra-pack-windows");
  Save(dir.File("config.jpg"), picturefixture::Encode(picturefixture::HalfRedHalfBlue(16, 8), "jpg"));
  const std::vector<uint8_t> mp3 = showfixture::ToneFile(".mp3", 500);
  ASSERT_FALSE(mp3.empty());
  Save(dir.File("tune.mp3"), mp3);
  std::ofstream(dir.File("show.toml")) << "[config]\npicture = \"config.jpg\"\n[[track]]\nfile = \"tune.mp3\"\n";
  // Single quotes let the shell take paths with spaces; stdout and stderr go to separate files
  // because each is checked on its own.
  const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack build '" + dir.File("show.toml") + "' -o '" +
                              dir.File("Show.scr") + "' --engine windows >'" + dir.File("out") + "' 2>'" + dir.File("err") + "'";
  const int status = std::system(command.c_str());
  const std::string err = ReadText(dir.File("err"));
  // Comes before the exit status check, so a build without the engine skips instead of failing.
  if (err.find("no Windows engine found") != std::string::npos) GTEST_SKIP() << "no Windows engine built here";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  const std::string out = ReadText(dir.File("out"));
  // rfind from position 0 can match only at the start, making this a prefix test: the wording
  // after "(.mp3) " is left open.
  EXPECT_EQ(out.rfind("wrote " + dir.File("Show.scr") + "\nfor Windows:\n  track 0 (.mp3) ", 0), 0u) << out;
}

}  // namespace
