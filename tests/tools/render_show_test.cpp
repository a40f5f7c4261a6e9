// zembra-render show, run as a user runs it: a package built here, frames
// and GIFs written, message boxes on standard error, the exit code.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "show_fixture.h"
#include "render/png_io.h"
#include "vcl/Graphics.h"

namespace {

namespace fs = std::filesystem;

class RenderShowTest : public ::testing::Test {
 protected:
  // A show with one red 16 x 16 background, centred on black; with a
  // start-up picture when startupMs > 0; bgCount is the background count as
  // the package states it.
  std::string WriteShow(const std::string& name, const std::string& audioNo = "0",
                        int startupMs = 0, const std::string& bgCount = "1") {
    showfixture::ShowBuilder show;
    if (startupMs > 0) show.SetStartup(showfixture::SolidJpeg(8, 8, clWhite), startupMs);
    showfixture::Background background;
    background.jpeg = showfixture::SolidJpeg(16, 16, clRed);
    background.fullScreen = true;
    show.AddBackground(background);
    show.Set("AudioNo", audioNo);
    show.Set("BgImgCount", bgCount);
    return show.Write(temp_, name);
  }

  // Runs zembra-render with args; returns the exit code, stderr in errors_.
  int Render(const std::string& args) {
    const std::string errFile = dir_ + "/stderr.txt";
    const std::string command =
        std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render " + args + " 2>" + errFile;
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    errors_.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  showfixture::TempDir temp_{"zembra-render-show"};
  const std::string dir_ = temp_.Path();
  std::string errors_;
};

TEST_F(RenderShowTest, WritesWhatTheScreenShowsAtEachTime) {
  const std::string scr = WriteShow("Red.scr");
  const std::string out = dir_ + "/frames";
  ASSERT_EQ(Render("show " + scr + " --size 80x60 --at 1500,0 --out " + out), 0) << errors_;
  EXPECT_EQ(errors_, "");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-0000000.png", "frame-0001500.png"}));

  TBitmap frame;
  LoadPng(frame, out + "/frame-0001500.png");
  EXPECT_EQ(frame.Width(), 80);
  EXPECT_EQ(frame.Height(), 60);
  for (auto [x, y] : {std::pair{32, 22}, {40, 30}, {47, 37}}) {
    const TColor c = frame.Pixel(x, y);
    EXPECT_GT(RedOf(c), 240) << x << "," << y;
    EXPECT_LT(GreenOf(c) + BlueOf(c), 20) << x << "," << y;
  }
  EXPECT_EQ(frame.Pixel(31, 22), clBlack);
  EXPECT_EQ(frame.Pixel(0, 0), clBlack);
  EXPECT_EQ(frame.Pixel(79, 59), clBlack);
}

TEST_F(RenderShowTest, WritesAnAnimatedGifWithOneFramePerTime) {
  const std::string scr = WriteShow("Red.scr");
  const std::string gif = dir_ + "/show.gif";
  ASSERT_EQ(Render("show " + scr + " --size 40x30 --every 500 --until 2000 --gif " + gif), 0) << errors_;
  std::ifstream in(gif, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  EXPECT_EQ(bytes[6] | (bytes[7] << 8), 40);
  EXPECT_EQ(bytes.back(), 0x3B);
  // Frames at 0, 500, ..., 2000: five graphic control blocks of 50 cs.
  int frames = 0;
  for (size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 0x04) {
      ++frames;
      EXPECT_EQ(bytes[i + 4] | (bytes[i + 5] << 8), 50);
    }
  }
  EXPECT_EQ(frames, 5);
}

TEST_F(RenderShowTest, GifDelaysLastUntilTheNextTimeWithoutDrift) {
  const std::string scr = WriteShow("Red.scr");
  const std::string gif = dir_ + "/uneven.gif";
  ASSERT_EQ(Render("show " + scr + " --size 8x8 --at 0,333,1000 --gif " + gif), 0) << errors_;
  std::ifstream in(gif, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<int> delays;
  for (size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 0x04) {
      delays.push_back(bytes[i + 4] | (bytes[i + 5] << 8));
    }
  }
  // Hundredths from rounded times: 0 -> 33 -> 100; the last frame lasts as
  // long as the one before it.
  EXPECT_EQ(delays, (std::vector<int>{33, 67, 67}));
}

TEST_F(RenderShowTest, MessageBoxesGoToStandardErrorAndTheExitCodeIsTheEngines) {
  const std::string scr = WriteShow("Broken.scr", /*audioNo=*/"x");
  ASSERT_EQ(Render("show " + scr + " --size 40x30 --at 100 --out " + dir_ + "/f"), 0);
  // The box's title, the application's, is empty.
  EXPECT_NE(errors_.find("message: : 'x' is not a valid integer value.\n"), std::string::npos)
      << errors_;
  EXPECT_TRUE(fs::exists(dir_ + "/f/frame-0000100.png"));
}

TEST_F(RenderShowTest, AShowThatEndsTheProgramGivesItsExitCodeAndAPlayableGif) {
  // After the start-up picture the start sequence reads a malformed count in
  // a threaded timer's handler: the program ends with exit code 1.
  const std::string scr = WriteShow("Fatal.scr", "0", /*startupMs=*/500, /*bgCount=*/"many");
  const std::string gif = dir_ + "/fatal.gif";
  EXPECT_EQ(Render("show " + scr + " --size 40x30 --every 250 --until 5000 --gif " + gif), 1);
  EXPECT_NE(errors_.find("message: Application Error: Exception EConvertError in module Fatal.scr"),
            std::string::npos)
      << errors_;
  std::ifstream in(gif, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(bytes.back(), 0x3B) << "complete up to the last frame taken";
}

TEST_F(RenderShowTest, ARegistryFileIsCreatedAndKept) {
  const std::string scr = WriteShow("Red.scr");
  const std::string registry = dir_ + "/user.reg";
  ASSERT_EQ(Render("show " + scr + " --registry " + registry + " --at 0 --out " + dir_ + "/f"), 0)
      << errors_;
  EXPECT_TRUE(fs::exists(registry));
}

TEST_F(RenderShowTest, RefusesWhatItCannotRun) {
  const std::string scr = WriteShow("Red.scr");
  const std::string out = " --out " + dir_ + "/f";
  const std::string cases[] = {
      "show " + scr + out,                                    // no times
      "show " + scr + " --at 0",                              // nowhere to write
      "show " + scr + " --at 0,-5" + out,                     // a negative time
      "show " + scr + " --every 0 --until 100" + out,         // no step
      "show " + scr + " --size 80 --at 0" + out,              // not WxH
      "show " + scr + " --colors 16 --at 0" + out,            // neither true nor 256
      "show " + dir_ + "/missing.scr --at 0" + out,           // no such file
      "show " + scr + " --at 0 --every 5 --until 10" + out,   // both kinds of times
  };
  for (const std::string& args : cases) {
    EXPECT_NE(Render(args), 0) << args;
    EXPECT_FALSE(errors_.empty()) << args;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/f/frame-0000000.png"));
}

}  // namespace
