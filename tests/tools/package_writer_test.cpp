/*
 * Checks the byte layout of a finished package: the engine at the start, zeros up to 620000, a
 * text directory there, file contents from 630000, and the settings text behind the last file.
 * Each test fills a writer with files, settings and raw lines, then reads the result through Build
 * or through DirectoryText and SettingsText. Expected offsets are written out as numbers, so a
 * change to the layout or to a sample's length means working them out again.
 */
#include "pack/lib/package_writer.h"

#include <gtest/gtest.h>

#include <string>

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
