// zembra-render starts without FFmpeg and FluidSynth: the commands that do
// not export load neither, nor the libraries they pull in; the export and
// the headless video device load them when they first need them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What the dynamic loader reports (LD_DEBUG=files) while the command runs:
// one line for every library it loads, at start or later.
std::string LoaderLog(const std::string& args) {
  const std::string command =
      "LD_DEBUG=files " + std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render " + args + " 2>&1 >/dev/null";
  std::string log;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return log;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) log.append(buffer, n);
  ::pclose(pipe);
  return log;
}

TEST(RenderStart, CommandsThatDoNotExportLoadNeitherFfmpegNorFluidSynth) {
  for (const char* args : {"decode --help", "show --help", "effect --help", "show no-such-file.scr --at 0 --out x"}) {
    SCOPED_TRACE(args);
    const std::string log = LoaderLog(args);
    // The log is the loader's: the C library is in it.
    ASSERT_NE(log.find("file=libc.so"), std::string::npos) << log.substr(0, 400);
    for (const char* heavy : {"file=libavcodec", "file=libavformat", "file=libavfilter", "file=libavutil",
                              "file=libswscale", "file=libswresample", "file=libfluidsynth"}) {
      EXPECT_EQ(log.find(heavy), std::string::npos) << heavy;
    }
  }
}

TEST(RenderStart, AnExportLoadsItsLibrariesWhenItStarts) {
  // The show does not exist, but the libraries are loaded before it is
  // looked for.
  const std::string log = LoaderLog("show no-such-file.scr --wav out.wav --until 100");
  EXPECT_NE(log.find("file=libavcodec"), std::string::npos);
  EXPECT_NE(log.find("file=libfluidsynth"), std::string::npos);
}

}  // namespace
