// zembra-render decode: the file it writes is the BMP file the control's
// decode builds for the same options; progress lines; failures write nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "show/JpgImg_decode.h"
#include "jpeg_maker.h"
#include "vcl/Classes.h"

namespace {

using jpegfixture::MakeJpeg;
using jpegfixture::Space;
using jpegfixture::JpegParams;

// Unique per test: CTest may run the tests of this file at the same time.
std::string TempPath(const std::string& name) {
  // current_test_info() is null outside a running test, so this may be called from a test body or
  // its helpers but not from static initialization.
  return ::testing::TempDir() + "jpgimg_cmd_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are out of its buffer
  // before the tool is started.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as an empty vector, so a missing output shows up as a
  // mismatch with the expected bytes.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// exitCode is -1 when the command did not end by a normal exit, a value that matches no expected
// code.
struct TRun {
  int exitCode;
  std::string out, err;
};

// The command goes through the shell: args stays unquoted so that it splits into separate options,
// while the paths are in single quotes and so must not contain one. A second run in the same test
// overwrites both capture files, so their text is copied into the result.
TRun RunDecode(const std::string& jpegPath, const std::string& args, const std::string& bmpPath) {
  const std::string out = TempPath("stdout.txt"), err = TempPath("stderr.txt");
  const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render decode '" +
                              jpegPath + "' " + args + " --bmp '" + bmpPath + "' >'" + out +
                              "' 2>'" + err + "'";
  // std::system gives a wait status, not an exit code; WEXITSTATUS has a meaning only after
  // WIFEXITED has confirmed a normal exit.
  const int status = std::system(command.c_str());
  return TRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

std::vector<uint8_t> ExpectedBmp(const std::vector<uint8_t>& jpeg, const jpgimg::TDecodeOptions& o) {
  TMemoryStream data;
  data.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  TMemoryStream bmp;
  jpgimg::DecodeToBitmapStream(data, o, bmp, nullptr, nullptr);
  return std::vector<uint8_t>(bmp.Memory(), bmp.Memory() + bmp.Size());
}

// {30, 60} gives "progress 30\nprogress 60\n", and an empty list gives the empty text expected of
// a silent run.
std::string ProgressLines(std::initializer_list<int> percents) {
  std::string s;
  for (int p : percents) s += "progress " + std::to_string(p) + "\n";
  return s;
}

TEST(JpgImgDecodeCommand, WritesTheBmpFileOfTheDecodeForTheGivenOptions) {
  const std::vector<uint8_t> jpeg =
      MakeJpeg(JpegParams{.width = 41, .height = 30, .densityUnit = 2, .xDensity = 28, .yDensity = 28});
  const std::string jpegPath = TempPath("in.jpg"), bmpPath = TempPath("out.bmp");
  WriteBytes(jpegPath, jpeg);

  // Starts from default options and applies one change, so a case names just what differs from the
  // defaults.
  auto options = [](auto change) {
    jpgimg::TDecodeOptions o;
    change(o);
    return o;
  };
  struct Case {
    std::string args;
    jpgimg::TDecodeOptions options;
    std::string progress;
  };
  // The second case passes --colors 256 but sets no numOfColors, so it also holds 256 to be the
  // default. A step of 30 ends at 90 because the next multiple, 120, is past 100.
  const Case cases[] = {
      {"", jpgimg::TDecodeOptions{}, ProgressLines({10, 20, 30, 40, 50, 60, 70, 80, 90, 100})},
      {"--colors 256 --dct fast --dither none --fast --nosmooth --onepass",
       options([](auto& o) {
         o.dctMethod = TDCTMethod::FastInteg;
         o.dither = TDither::None;
         o.fastProcessing = o.noSmooth = o.onePass = true;
       }),
       ProgressLines({10, 20, 30, 40, 50, 60, 70, 80, 90, 100})},
      {"--colors true --progress-step 30",
       options([](auto& o) { o.numOfColors = TNumOfColors::TrueColor; }),
       ProgressLines({30, 60, 90})},
      {"--colors 16 --dct float --dither ordered --gray --progress-step 0",
       options([](auto& o) {
         o.numOfColors = TNumOfColors::_16;
         o.dctMethod = TDCTMethod::FloatingPoint;
         o.dither = TDither::Ordered;
         o.grayScale = true;
       }),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Without this, the file of the previous case could stand in for one the tool failed to write.
    std::remove(bmpPath.c_str());
    const TRun run = RunDecode(jpegPath, c.args, bmpPath);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.progress);
    EXPECT_EQ(ReadBytes(bmpPath), ExpectedBmp(jpeg, c.options));
  }
}

TEST(JpgImgDecodeCommand, FailureReportsTheMessageAndWritesNothing) {
  std::vector<uint8_t> truncated = MakeJpeg(JpegParams{.width = 64, .height = 64});
  truncated.resize(truncated.size() / 2);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The message is compared with the whole of stderr, newline included, so an additional warning
  // line would fail the case too.
  const Case cases[] = {
      {"truncated", truncated, "Premature end of JPEG file\n"},
      {"cmyk", MakeJpeg(JpegParams{.width = 8, .height = 8, .space = Space::kCmyk}),
       "BMP output must be grayscale or RGB\n"},
  };
  const std::string bmpPath = TempPath("fail.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpegPath = TempPath(c.name + ".jpg");
    WriteBytes(jpegPath, c.bytes);
    // The path is cleared first, so a file found there after the run can only come from that run.
    std::remove(bmpPath.c_str());
    const TRun run = RunDecode(jpegPath, "", bmpPath);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_FALSE(std::ifstream(bmpPath).good()) << "a file was written";
  }
  // Nothing creates this path, so the run fails on opening its input, and the message must repeat
  // the path as it was given.
  const std::string missing = TempPath("missing.jpg");
  const TRun run = RunDecode(missing, "", bmpPath);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Cannot open file " + missing + "\n");
}

}  // namespace
