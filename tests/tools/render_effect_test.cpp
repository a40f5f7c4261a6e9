// zembra-render effect, run as a program: the frames it writes, its last
// line, the effect list and its errors.

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg_maker.h"
#include "media_makers.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Equality compares the three channels exactly; pictures that went through JPEG need a tolerance
// instead.
struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels lie row by row from the top, 3 bytes each with no padding: in a picture 320 wide, (1, 1)
// starts at (320 + 1) * 3 = 963. At checks no bounds, so x and y must lie inside the picture.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Red tells the column and blue stays fixed, while green tells the row, so a shifted picture gives
// other colours. The casts wrap at 256: x = 86 gives 258, stored as 2. Red repeats only after 256
// columns, and green does not repeat within the 200 rows used here.
Rgb SourcePixel(int x, int y) {
  return Rgb{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 0x90};
}

void WritePng(const std::string& file, int w, int h) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb p = SourcePixel(x, y);
      rgb.insert(rgb.end(), {p.r, p.g, p.b});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // The row stride of 0 lets libpng work it out from width and format, which fits the unpadded
  // rows. A failed assertion leaves only this helper, but as SetUp is the caller, GoogleTest then
  // skips the test body.
  ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

// A JPEG of one colour.
void WriteJpeg(const std::string& file, int w, int h, Rgb color) {
  // The maker asks for one component at a time, so the lambda picks the channel by c and ignores
  // the position.
  const std::vector<uint8_t> bytes = jpegfixture::MakeJpeg(
      {.width = w, .height = h, .quality = 95, .pixel = [color](int, int, int c) {
         return c == 0 ? color.r : c == 1 ? color.g : color.b;
       }});
  ASSERT_TRUE(media_test::WriteFile(file, bytes));
}

// A file that cannot be read gives an empty Image with width 0, so checking the width first
// catches it before At indexes an empty vector.
Image ReadPng(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image result;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return result;
  // Set after the header is read, because that call fills in the file's own format; libpng then
  // converts to 3 bytes a pixel, and the buffer size below depends on it.
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) return Image{};
  return result;
}

// exitCode stays -1 when the tool could not be started, and is -1 as well when it did not exit
// normally.
struct ToolRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs the tool through the shell and collects its output by line. Standard error is merged in, so
// the last line may be the closing "steps" line or an error message.
ToolRun RenderEffect(const std::string& args) {
  const std::string command =
      std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render effect " + args + " 2>&1";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 512> buffer{};
  std::string line;
  // fgets gives at most 511 characters at a time, so a longer line arrives in pieces and is joined
  // until its newline comes.
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
    line += buffer.data();
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  // Keeps a last line that ended without a newline.
  if (!line.empty()) run.lines.push_back(line);
  // Only after the output is read to its end: pclose waits for the tool and gives its exit status.
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class RenderEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { WritePng(source_, 320, 200); }

  // Counts names that begin with "step-"; the comparison adds 1 or 0. The directory must exist, or
  // the iterator throws.
  int StepFiles(const std::string& out) const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out))
      n += entry.path().filename().string().rfind("step-", 0) == 0;
    return n;
  }

  // The order matters: dir_ is built from temp_ and source_ from dir_, and members are initialised
  // in the order declared.
  showfixture::TempDir temp_{"render_effect"};
  const std::string dir_ = temp_.Path();
  const std::string source_ = dir_ + "/some.png";
};

TEST_F(RenderEffectTest, PatternDissolveWritesNineStepsAndSaysFinished) {
  const std::string out = dir_ + "/fx";
  const ToolRun run = RenderEffect("--effect 10 --size 320x200 --source " + source_ + " --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "steps 9 finished");
  EXPECT_EQ(StepFiles(out), 9);
  // The first stage shows the picture at (1, 1) of every 8 x 8 cell only;
  // the old frame is white. The ninth step is the whole picture.
  const Image first = ReadPng(out + "/step-00001.png");
  ASSERT_EQ(first.width, 320);
  ASSERT_EQ(first.height, 200);
  // 9 = 8 + 1, so (9, 9) is the place (1, 1) of the second cell across and down; its neighbour
  // (10, 9) is not yet drawn.
  EXPECT_EQ(first.At(9, 9), SourcePixel(9, 9));
  EXPECT_EQ(first.At(10, 9), (Rgb{255, 255, 255}));
  const Image last = ReadPng(out + "/step-00009.png");
  ASSERT_EQ(last.width, 320);
  // Steps of 7 and 11 share no factor with 8, so the 30 x 29 samples reach every place within the
  // 8 x 8 cells.
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 11) ASSERT_EQ(last.At(x, y), SourcePixel(x, y)) << x << "," << y;
}

TEST_F(RenderEffectTest, PlacesThePictureOnAColouredPreviousFrame) {
  const std::string out = dir_ + "/fx";
  // The effect is given by name here, by number elsewhere. The colour is quoted because the shell
  // would take an unquoted # as the start of a comment.
  const ToolRun run = RenderEffect("--effect ShowAtOnce --size 400x300 --source " + source_ +
                               " --previous '#102030' --pos 50,60 --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.back(), "steps 1 finished");
  const Image frame = ReadPng(out + "/step-00001.png");
  ASSERT_EQ(frame.width, 400);
  // The picture of 320 x 200 at (50, 60) covers x 50 to 369 and y 60 to 259; the checks take two
  // opposite corners and the pixel just outside each.
  EXPECT_EQ(frame.At(49, 60), (Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(frame.At(50, 60), SourcePixel(0, 0));
  EXPECT_EQ(frame.At(369, 259), SourcePixel(319, 199));
  EXPECT_EQ(frame.At(370, 259), (Rgb{0x10, 0x20, 0x30}));
}

TEST_F(RenderEffectTest, AcceptsJpegPicturesForSourceAndPreviousFrame) {
  const std::string out = dir_ + "/fx";
  const std::string source = dir_ + "/source.jpg";
  const std::string previous = dir_ + "/previous.jpg";
  WriteJpeg(source, 40, 30, Rgb{200, 100, 50});
  WriteJpeg(previous, 80, 60, Rgb{20, 40, 160});
  // The source covers x 50 to 89 and y 10 to 39, the previous frame x 0 to 79. They overlap at
  // (60, 20), where the source must win.
  const ToolRun run = RenderEffect("--effect 1 --size 100x60 --source " + source + " --previous " +
                                   previous + " --pos 50,10 --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.back(), "steps 1 finished");
  const Image frame = ReadPng(out + "/step-00001.png");
  ASSERT_EQ(frame.width, 100);
  // JPEG is lossy, so each channel may be off by up to 4.
  const auto near = [](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
  };
  EXPECT_TRUE(near(frame.At(60, 20), Rgb{200, 100, 50}));   // the source at (50, 10)
  EXPECT_TRUE(near(frame.At(10, 20), Rgb{20, 40, 160}));    // the previous frame
  EXPECT_EQ(frame.At(90, 5), (Rgb{255, 255, 255}));          // beyond it: white
}

TEST_F(RenderEffectTest, FullScreenUsesTheBackgroundColour) {
  const std::string out = dir_ + "/fx";
  const ToolRun run = RenderEffect("--effect 2 --size 400x300 --source " + source_ +
                               " --full-screen --bg-color '#00ff00' --pos 40,50 --step 100,4 --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.back(), "steps 5 finished");  // widths 0, 100, ..., 400
  const Image frame = ReadPng(out + "/step-00005.png");
  // (0, 0) lies outside the picture placed at (40, 50), so it shows the background colour and not
  // the white of a default old frame.
  EXPECT_EQ(frame.At(0, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(frame.At(40, 50), SourcePixel(0, 0));
}

TEST_F(RenderEffectTest, BlendedEffectsTakeTheirTimeAndEasing) {
  const std::string out = dir_ + "/fx";
  const ToolRun run = RenderEffect("--effect CrossFade --size 400x300 --source " + source_ +
                                   " --previous '#000000' --time 500 --easing linear --sheet " + dir_ +
                                   "/sheet.png --out " + out);
  ASSERT_EQ(run.exitCode, 0) << run.lines.back();
  EXPECT_EQ(run.lines.back(), "steps 21 finished");  // the old frame and one per 25 ms
  EXPECT_EQ(ReadPng(out + "/step-00001.png").At(7, 9), (Rgb{0, 0, 0}));
  EXPECT_EQ(ReadPng(out + "/step-00021.png").At(7, 9), SourcePixel(7, 9));
  // Step 11 comes after 10 of the 20 intervals, so linear easing stands at one half. Over black,
  // the red of 7 * 3 = 21 becomes about 11, with 1 allowed for rounding.
  const Rgb half = ReadPng(out + "/step-00011.png").At(7, 9);
  EXPECT_NEAR(half.r, (SourcePixel(7, 9).r + 1) / 2, 1);
  // Effect 40 is CrossFade by number; an unknown easing name is a bad argument and gives exit code
  // 2.
  EXPECT_EQ(RenderEffect("--effect 40 --size 40x30 --source " + source_ + " --easing bouncy --out " + out).exitCode,
            2);
}

TEST_F(RenderEffectTest, StopsAfterMaxStepsAndSaysUnfinished) {
  const std::string out = dir_ + "/fx";
  // Reaching the step limit is no error: the exit code stays 0 and only the last line tells that
  // the effect was cut short.
  const ToolRun run = RenderEffect("--effect 0 --size 32x20 --source " + source_ +
                               " --max-steps 3 --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.back(), "steps 3 unfinished");
  EXPECT_EQ(StepFiles(out), 3);
}

TEST_F(RenderEffectTest, WritesAContactSheet) {
  const std::string out = dir_ + "/fx";
  const std::string sheet = dir_ + "/sheet.png";
  const ToolRun run = RenderEffect("--effect 35 --size 320x200 --source " + source_ + " --sheet " +
                               sheet + " --out " + out);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.back(), "steps 91 finished");
  const Image image = ReadPng(sheet);
  // Only lower bounds, so the sheet's layout may change: it has to be wider than a single frame.
  EXPECT_GT(image.width, 320);
  EXPECT_GT(image.height, 100);
}

TEST_F(RenderEffectTest, ListsEveryEffect) {
  const ToolRun run = RenderEffect("--list");
  ASSERT_EQ(run.exitCode, 0);
  // The size is asserted before indexing. Entry i holds effect i + 1, with the number padded to
  // two places, hence the space before 1.
  ASSERT_EQ(run.lines.size(), 62u);
  EXPECT_EQ(run.lines[0], " 1 ShowAtOnce");
  EXPECT_EQ(run.lines[9], "10 PatternDissolve");
  EXPECT_EQ(run.lines[38], "39 ClockSweep");
  EXPECT_EQ(run.lines[39], "40 CrossFade");
  EXPECT_EQ(run.lines[61], "62 Pixelize");
}

TEST_F(RenderEffectTest, RejectsBadArgumentsAndUnreadablePictures) {
  const std::string out = dir_ + "/fx";
  struct Case {
    std::string args;
    int exitCode;
  };
  // Exit code 2 stands for arguments that are refused, 1 for a picture that cannot be opened.
  const Case cases[] = {
      {"--effect 2 --source " + source_ + " --out " + out, 2},                       // no size
      {"--effect 2 --size 0x10 --source " + source_ + " --out " + out, 2},           // empty frame
      {"--effect 2 --size 10by10 --source " + source_ + " --out " + out, 2},
      {"--effect Sideways --size 10x10 --source " + source_ + " --out " + out, 2},   // no such name
      {"--effect 2 --size 10x10 --source " + source_ + " --bg-color red --out " + out, 2},
      {"--effect 2 --size 10x10 --source " + dir_ + "/missing.jpg --out " + out, 1},
  };
  for (const Case& c : cases) {
    const ToolRun run = RenderEffect(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    // The cases share one output directory, so no run may leave even its first step there.
    EXPECT_FALSE(fs::exists(out + "/step-00001.png")) << c.args;
  }
  // Run once more for its message, which must name the full path as it was given.
  const ToolRun missing = RenderEffect("--effect 2 --size 10x10 --source " + dir_ + "/missing.jpg --out " + out);
  ASSERT_FALSE(missing.lines.empty());
  EXPECT_EQ(missing.lines.back(), "Cannot open file " + dir_ + "/missing.jpg");
}

}  // namespace
