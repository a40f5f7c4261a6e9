// zembra-render show takes every number within its range: a number out of
// it, or one that is no number, is refused at once with a line that names
// the option and exit code 2 (no abort, no hang, no huge allocation), and a
// run larger than the memory ends with "out of memory" and exit code 2.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "show_fixture.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using showfixture::ToolRun;

// args is pasted into one command string, so options are parted by spaces. The relative names used
// below, in.scr and the outputs f, v.mp4 and w.wav, count on the tool running inside dir.
ToolRun Render(const showfixture::TempDir& dir, const std::string& args) {
  return showfixture::RunTool(dir, std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render show " + args);
}

// Writes the small valid show both tests name as in.scr. Since the show itself is sound, a refusal
// can come only from the options under test.
std::string WriteShow(const showfixture::TempDir& dir) {
  showfixture::ShowBuilder show;
  showfixture::Background bg;
  bg.jpeg = showfixture::SolidJpeg(64, 48, RGBColor(200, 30, 30));
  bg.displayTime = 1000;
  bg.effect = 1;
  show.AddBackground(bg);
  return show.Write(dir, "in.scr");
}

TEST(RenderArguments, EveryNumberOutOfItsRangeIsRefusedWithExitCode2) {
  showfixture::TempDir dir("zembra-render-arguments");
  WriteShow(dir);
  struct Case {
    const char* args;
    const char* error;
  };
  // Values sit just past a limit or far past it: 2147483648 is one above the largest signed 32-bit
  // number, 9223372036854775807 still fits 64 bits, and 99999999999999999999 does not. The quality
  // limit follows the output format, so 52 fails for mp4 while webm is tried with 64.
  const Case cases[] = {
      {"--every 1 --until 1e10 --out f", "--until"},
      {"--every 1 --until 2147483648 --out f", "--every needs MS 1 to 2147483647 and --until MS 0 to 2147483647"},
      {"--every 9223372036854775807 --until 5 --out f", "--every needs MS 1 to 2147483647"},
      {"--every 1 --until -1 --out f", "--until MS 0 to 2147483647"},
      {"--until 9223372036854775807 --video v.mp4", "--until must be 1 to 2147483647 ms for --video"},
      {"--until 2147483648 --video v.mp4", "--until must be 1 to 2147483647 ms for --video"},
      {"--until 9223372036854775807 --wav w.wav", "--until must be 1 to 2147483647 ms for --wav"},
      {"--until 99999999999999999999 --wav w.wav", "--until"},
      {"--at 2147483648 --out f", "--at takes times in ms >= 0"},
      {"--at 5,x --out f", "--at takes times in ms >= 0"},
      {"--size 16385x16 --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {"--size 16x0 --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {"--size 99999999999x16 --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {"--fps 241 --video v.mp4", "--fps must be 1 to 240"},
      {"--fps 0 --video v.mp4", "--fps must be 1 to 240"},
      {"--fps 99999999999 --video v.mp4", "--fps"},
      {"--quality 52 --video v.mp4", "--quality must be 0 to 51 for this format"},
      {"--quality 64 --video v.webm", "--quality must be 0 to 63 for this format"},
      {"--quality -1 --video v.mp4", "--quality must be 0 to 51 for this format"},
  };
  // All cases share one directory, so an output left by one case would also fail those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Render(dir, std::string("in.scr --quiet ") + c.args);
    EXPECT_EQ(run.code, 2) << run.err;
    // A substring match: a case may give just the option's name and leave the rest of the message
    // open.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    // All three outputs are checked in each case, whichever the case asked for: the refusal has to
    // come before anything is created.
    EXPECT_FALSE(fs::exists(dir.File("f")));
    EXPECT_FALSE(fs::exists(dir.File("v.mp4")));
    EXPECT_FALSE(fs::exists(dir.File("w.wav")));
  }
}

TEST(RenderArguments, ARunLargerThanTheMemoryEndsWithOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  showfixture::TempDir dir("zembra-render-memory");
  WriteShow(dir);
  // The largest screen there is, in an address space of 2 GB: its frames do
  // not fit.
  const std::string err = dir.File("stderr.log");
  // 16384 x 16384 is 268,435,456 pixels; at 4 bytes each a single frame would take 1,073,741,824
  // bytes, and two would pass the limit of 2,000,000,000. The limit is set by prlimit for the tool
  // alone, so the test process keeps its own.
  const int status = std::system(("cd '" + dir.Path() + "' && prlimit --as=2000000000 " +
                                  std::string(ZEMBRA_TEST_TOOLS_DIR) +
                                  "/zembra-render show in.scr --size 16384x16384 --at 0 --out g 2>'" + err + "'")
                                     .c_str());
  std::ifstream in(err);
  const std::string errors{std::istreambuf_iterator<char>(in), {}};
  // An abort shows up as a signal or, passed on by the shell, as 128 plus the signal's number (134
  // for SIGABRT); neither passes for the orderly exit code 2.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << errors;
  EXPECT_NE(errors.find("out of memory"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dir.File("g/frame-0000000.png")));
#endif
}

}  // namespace
