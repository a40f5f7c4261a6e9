#include "pack/lib/package_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_dir.h"

namespace {

// Copies bytes into a string so that a mismatch prints as text; from + length must not pass the
// end of the vector.
std::string Slice(const std::vector<uint8_t>& bytes, size_t from, size_t length) {
  return std::string(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + length));
}

TEST(PackageWriter, LaysOutEngineDirectoryFilesAndSettings) {
  PackageWriter w;
  w.AddFile("AudioPointer0", "AudioCount0", "MThd-track");
  w.AddFile("BgPointer0", "BgSize0", "\xFF\xD8picture\xFF\xD9");
  w.AddSetting("BgEnabled", "true");
  w.AddSetting("Version", "1.0");
  const std::vector<uint8_t> out = w.Build("ENGINE");

  EXPECT_EQ(Slice(out, 0, 6), "ENGINE");
  for (size_t i = 6; i < 620000; ++i) ASSERT_EQ(out[i], 0) << "at " << i;
  // The files take 10 and 11 bytes, so they start at 630000 and 630010, and DataPointer is 630000
  // + 10 + 11 = 630021, where the settings begin.
  const std::string directory =
      "DataPointer=630021\r\nAudioPointer0=630000\r\nAudioCount0=10\r\n"
      "BgPointer0=630010\r\nBgSize0=11\r\n";
  EXPECT_EQ(Slice(out, 620000, directory.size()), directory);
  for (size_t i = 620000 + directory.size(); i < 630000; ++i) ASSERT_EQ(out[i], 0) << "at " << i;
  EXPECT_EQ(Slice(out, 630000, 10), "MThd-track");
  EXPECT_EQ(Slice(out, 630010, 11), "\xFF\xD8picture\xFF\xD9");
  // Version is section 1, BgEnabled section 7: six empty sections between.
  const std::string star(43, '*');
  std::string settings = "Version=1.0\r\n";
  for (int s = 2; s <= 10; ++s) {
    settings += star + "\r\n";
    if (s == 7) settings += "BgEnabled=true\r\n";
  }
  EXPECT_EQ(Slice(out, 630021, out.size() - 630021), settings);
}

TEST(PackageWriter, OverridesReplaceComputedLinesInPlace) {
  PackageWriter w;
  w.AddFile("BgPointer0", "BgSize0", "abc");
  // The name matches whatever its case, and the line keeps its place and its first spelling, while
  // the raw BgSize0=7 below is appended without replacing anything. DataPointer still counts the 3
  // real bytes, not the -5.
  w.SetDirectory("bgsize0", "-5");
  w.SetDirectory("Extra", "1");
  w.AddDirectoryLine("BgSize0=7");
  w.AddSetting("BgImgCount", "1");
  w.AddSetting("BGIMGCOUNT", "2");
  w.AddSettingsLine("BgImgCount=3");
  w.AddSetting("MyOwnKey", "x");
  EXPECT_EQ(w.DirectoryText(),
            "DataPointer=630003\r\nBgPointer0=630000\r\nBgSize0=-5\r\nExtra=1\r\nBgSize0=7\r\n");
  const std::string settings = w.SettingsText();
  EXPECT_NE(settings.find("BgImgCount=2\r\n"), std::string::npos);
  EXPECT_EQ(settings.find("BgImgCount=1"), std::string::npos);
  // Unknown keys form a section after the tenth; raw lines come last.
  const std::string tail = std::string(43, '*') + "\r\nMyOwnKey=x\r\nBgImgCount=3\r\n";
  ASSERT_GE(settings.size(), tail.size());
  EXPECT_EQ(settings.substr(settings.size() - tail.size()), tail);
}

TEST(PackageWriter, RefusesEngineAtTheOffsetAndGivesALongDirectoryMoreRoom) {
  PackageWriter w;
  EXPECT_NO_THROW(w.Build(std::string(619999, 'E')));
  try {
    w.Build(std::string(620000, 'E'));
    FAIL() << "an engine of 620000 bytes was accepted";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("620000"), std::string::npos) << e.what();
  }
  // A directory that does not fit its 10000 bytes gets 10000 more, and
  // the files start after them.
  PackageWriter big;
  // With its line end this is 9992 bytes; the three computed lines add 50, and 10042 no longer
  // fits in 10000.
  big.AddDirectoryLine(std::string(9990, 'x'));
  big.AddFile("BgPointer0", "BgSize0", std::string_view("JPEG"));
  const std::vector<uint8_t> out = big.Build("E");
  const std::string directory = big.DirectoryText();
  EXPECT_EQ(directory.substr(0, 52), "DataPointer=640004\r\nBgPointer0=640000\r\nBgSize0=4\r\nxx");
  EXPECT_EQ(out[620000 + directory.size()], 0);
  EXPECT_EQ(Slice(out, 640000, 4), "JPEG");
  // One that fits keeps the first file at 630000.
  PackageWriter small;
  small.AddDirectoryLine(std::string(9900, 'x'));
  EXPECT_EQ(small.DirectoryText().substr(0, 18), "DataPointer=630000");
}

}  // namespace

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files go through a spool file, not memory: what Write streams into
// the output is byte for byte what Build assembles (the filler, a directory
// of more than one room, files of several megabytes), copies of a writer
// keep their own files, and the spool leaves no file in the temporary
// folder.
TEST(PackageWriter, WriteStreamsTheFilesAsBuildLaysThemOut) {
  const showfixture::TempDir temp("zembra-spool");
  const showfixture::TempDir out("zembra-writer");
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  {
    PackageWriter w;
    w.SetFiller(0xAB);
    std::vector<uint8_t> big(5 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    w.AddFile("BgPointer0", "BgSize0", big);
    for (int i = 1; i < 700; ++i) w.AddFile("BgPointer" + std::to_string(i), "BgSize" + std::to_string(i), "picture " + std::to_string(i));
    w.AddSetting("BgImgCount", "700");
    PackageWriter copy = w;
    copy.AddFile("VideoPointer", "VideoCount", "a clip only the copy has");
    w.AddFile("AudioPointer0", "AudioCount0", "a track only the first has");
    std::ofstream(out.File("engine"), std::ios::binary) << "ENGINE";
    w.Write(out.File("engine"), out.File("a.scr"));
    copy.Write(out.File("engine"), out.File("b.scr"));
    EXPECT_EQ(ReadAll(out.File("a.scr")), w.Build("ENGINE"));
    EXPECT_EQ(ReadAll(out.File("b.scr")), copy.Build("ENGINE"));
    EXPECT_GT(w.Build("ENGINE").size(), size_t{5} << 20);
    EXPECT_NE(copy.DirectoryText().find("VideoPointer="), std::string::npos);
    EXPECT_EQ(w.DirectoryText().find("VideoPointer="), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "a spool file has a name";
  }
  if (before != nullptr) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  // Only the two packages: no temporary file beside them.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path())) files += entry.path().extension() == ".scr";
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), std::filesystem::directory_iterator()), 3);
}

}  // namespace
