// zembra-render motion: the positions of a motion path, one line per step.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace {

// The tests run the motion command with a mode, an area, an object size and optional settings,
// then compare its standard output exactly, one "x y" line per step. Standard error is discarded,
// so a rejected command must leave the captured text empty.
struct Result {
  int exitCode = -1;
  std::string out;
};

Result Render(const std::string& args) {
  const std::string command =
      std::string("\"") + ZEMBRA_TEST_TOOLS_DIR + "/zembra-render\" motion " + args + " 2>/dev/null";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // pclose waits for the program to end, so the pipe is read to its end first.
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(RenderMotion, OrbitFirstStepIsTheRightMostPoint) {
  const Result r = Render("--mode 2 --area 800x600 --object 160x50 --radii 100,50 --speeds 1,0,0 --steps 1");
  EXPECT_EQ(r.exitCode, 0);
  // The centred object sits at ((800 - 160) / 2, (600 - 50) / 2) = (320, 275); the x radius of 100
  // adds to 320.
  EXPECT_EQ(r.out, "420 275\n");
}

TEST(RenderMotion, PrintsOneLinePerStep) {
  const Result r = Render("--mode 1 --area 800x600 --object 160x50 --speeds 3,2,0 --steps 4");
  EXPECT_EQ(r.exitCode, 0);
  // The first line is the position after the first move, not the start at 0,0.
  EXPECT_EQ(r.out, "3 2\n6 4\n9 6\n12 8\n");
}

TEST(RenderMotion, OmittedOptionsMakeNoCall) {
  // Without --radii the orbit keeps its current radii of 0: at the centre.
  const Result r = Render("--mode 2 --area 800x600 --object 160x50 --steps 2");
  EXPECT_EQ(r.out, "320 275\n320 275\n");
}

TEST(RenderMotion, LineFirstPreparesTheSweepBeforeTheFlags) {
  const std::string sweep = "--mode 5 --area 800x600 --object 160x50 --flags 1,0,0 --line 100,400 --steps 2";
  // Flags first: a vertical line from x 100 at the top to x 400 at the bottom.
  EXPECT_EQ(Render(sweep).out, "75 -49\n76 -48\n");
  // Line first: prepared as the horizontal line it was when SetLine ran.
  EXPECT_EQ(Render(sweep + " --line-first").out, "-159 41\n-159 42\n");
}

TEST(RenderMotion, BadArgumentsAreUsageErrors) {
  // Each entry has one fault: an area without height, a single radius, a speed that is no number,
  // a flag other than 0 or 1, no object.
  const char* cases[] = {
      "--mode 2 --area 800 --object 1x1 --steps 1",
      "--mode 2 --area 800x600 --object 1x1 --radii 1 --steps 1",
      "--mode 2 --area 800x600 --object 1x1 --speeds 1,x,0 --steps 1",
      "--mode 2 --area 800x600 --object 1x1 --flags 1,2,0 --steps 1",
      "--mode 2 --area 800x600 --steps 1",
  };
  for (const char* args : cases) {
    const Result r = Render(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST(RenderMotion, SvgDrawsThePath) {
  const showfixture::TempDir dir("zembra-render-motion");
  const std::string svg = dir.File("path.svg");
  const Result r = Render("--mode 1 --area 100x80 --object 10x10 --steps 3 --svg \"" + svg + "\"");
  EXPECT_EQ(r.exitCode, 0);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  // Without --speeds this mode moves by 1,1. The space after the last point is part of the
  // expected text.
  EXPECT_NE(text.find("points=\"1,1 2,2 3,3 \""), std::string::npos) << text;
}

}  // namespace
