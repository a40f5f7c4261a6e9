// The export's progress line: what it says, and that it appears only on a
// terminal and not with --quiet.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "render/progress.h"
#include "show_fixture.h"

namespace {

TEST(Progress, SaysTheTimeDoneTheRateAndTheTimeLeft) {
  char line[128];
  // A quarter of 60 s done in 5 s of wall time, 450 frames: 15 s more.
  FormatProgress(line, sizeof line, 15000, 60000, 450, 5.0);
  EXPECT_STREQ(line, "15.0 s / 60.0 s  90.0 fps  0:15 left");
  FormatProgress(line, sizeof line, 0, 600000, 0, 0.0);
  EXPECT_STREQ(line, "0.0 s / 600.0 s  0.0 fps  --:-- left");
  FormatProgress(line, sizeof line, 60000, 600000, 1800, 20.0);
  EXPECT_STREQ(line, "60.0 s / 600.0 s  90.0 fps  3:00 left");
  // A length not known yet: the time done and the rate.
  FormatProgress(line, sizeof line, 15000, 0, 450, 5.0);
  EXPECT_STREQ(line, "15.0 s  90.0 fps");
}

// Runs zembra-render with its standard error on a new terminal; returns
// what the terminal showed.
std::string OnATerminal(const std::string& args) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render " + args + " >/dev/null";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed its side
    shown.append(buffer, static_cast<size_t>(n));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  return shown;
}

TEST(Progress, OneLineRewrittenOnATerminalNoneWithQuiet) {
  showfixture::TempDir dir;
  showfixture::ShowBuilder show;
  showfixture::Background bg;
  bg.jpeg = showfixture::SolidJpeg(16, 16, clRed);
  show.AddBackground(bg);
  const std::string scr = show.Write(dir);
  const std::string video = " --size 64x48 --video " + dir.File("show.mp4") + " --until 3000";

  const std::string shown = OnATerminal("show " + scr + video);
  EXPECT_NE(shown.find("\r3.0 s / 3.0 s"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" fps  "), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "cleared at the end";

  EXPECT_EQ(OnATerminal("show " + scr + video + " --quiet"), "");
}

}  // namespace
