// Nothing a user owns is destroyed by the tools' writes: zembra-render and
// zembra-pack refuse a target that is one of the run's inputs (through any
// link), a FIFO or a device, or another output of the run, before anything
// is opened for writing; a file is written beside its target and takes its
// name only when complete; a full disk, SIGINT, SIGTERM and SIGHUP leave
// the old target as it was and no temporary file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/output_file.h"
#include "picture_fixture.h"
#include "show_fixture.h"
#include "tool_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using showfixture::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A tool run through the shell, bounded in time (a FIFO that blocked would
// hang it).
using showfixture::ToolRun;
ToolRun Tool(const TempDir& dir, const std::string& command) { return showfixture::RunTool(dir, command); }

std::string Render() { return std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render"; }
std::string Pack() { return std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack"; }

// A show of two pictures and a wave track.
std::string WriteShow(const TempDir& dir, const std::string& name) {
  showfixture::ShowBuilder show;
  for (int b = 0; b < 2; ++b) {
    showfixture::Background bg;
    bg.jpeg = showfixture::Jpeg(320, 240, [b](int x, int y) { return RGBColor((x + 90 * b) % 256, y % 256, 120); });
    bg.displayTime = 2000;
    bg.effect = 2;
    bg.fullScreen = true;
    show.AddBackground(bg);
  }
  show.AddTrack({showfixture::WavFile(2000), "tone.wav", 1});
  return show.Write(dir, name);
}

TEST(OutputFile, CheckTargetRefusesInputsThroughAnyLinkFifosAndDevices) {
  TempDir dir("zembra-output-check");
  WriteAll(dir.File("in.scr"), "the show");
  WriteAll(dir.File("other.mp4"), "someone's video");
  ASSERT_EQ(::symlink("in.scr", dir.File("soft.mp4").c_str()), 0);
  ASSERT_EQ(::link(dir.File("in.scr").c_str(), dir.File("hard.mp4").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.mp4").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("null.wav").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.gif").c_str(), 0700), 0);
  const auto inputs = outfile::IdentifyInputs({dir.File("in.scr"), dir.File("missing.reg")});
  ASSERT_EQ(inputs.size(), 1u);
  struct Case {
    const char* name;
    std::string reason;  // empty: may be written
  };
  const std::string in = dir.File("in.scr");
  for (const Case& c : {Case{"new.mp4", ""}, Case{"other.mp4", ""},
                        Case{"in.scr", ": it is " + in + ", which this run reads"},
                        Case{"soft.mp4", ": it is " + in + ", which this run reads"},
                        Case{"hard.mp4", ": it is " + in + ", which this run reads"},
                        Case{"fifo.mp4", ": it is a FIFO; only a regular file is written"},
                        Case{"null.wav", ": it is a device; only a regular file is written"},
                        Case{"folder.gif", ": it is a directory; only a regular file is written"}}) {
    SCOPED_TRACE(c.name);
    const std::string refused = outfile::CheckTarget(dir.File(c.name), inputs);
    EXPECT_EQ(refused, c.reason.empty() ? "" : dir.File(c.name) + c.reason);
  }
  EXPECT_TRUE(outfile::SameTarget(dir.File("x.wav"), dir.Path() + "/./x.wav"));
  EXPECT_TRUE(outfile::SameTarget(dir.File("soft.mp4"), dir.File("hard.mp4")));
  EXPECT_FALSE(outfile::SameTarget(dir.File("x.wav"), dir.File("x.mp4")));
}

TEST(OutputFile, TheTargetChangesOnlyWhenTheFileIsComplete) {
  TempDir dir("zembra-output-file");
  const std::string target = dir.File("show.wav");
  WriteAll(target, "the user's old file");
  std::string error;
  {
    outfile::TOutputFile out;
    ASSERT_TRUE(out.Create(target, error)) << error;
    EXPECT_EQ(fs::path(out.TempPath()).parent_path(), fs::path(target).parent_path());
    ASSERT_EQ(::write(out.Fd(), "half", 4), 4);
    EXPECT_EQ(ReadAll(target), "the user's old file");
    // Dropped unfinished: the old file stays, the temporary file goes.
  }
  EXPECT_EQ(ReadAll(target), "the user's old file");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"show.wav"}));

  outfile::TOutputFile out;
  ASSERT_TRUE(out.Create(target, error)) << error;
  std::fputs("the new file", out.Stream());
  ASSERT_TRUE(out.Commit(0640, error)) << error;
  EXPECT_EQ(ReadAll(target), "the new file");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"show.wav"}));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0640u & ~mask);

  // Through a link: the file it names is replaced, the link stays.
  ASSERT_EQ(::symlink("show.wav", dir.File("link.wav").c_str()), 0);
  outfile::TOutputFile linked;
  ASSERT_TRUE(linked.Create(dir.File("link.wav"), error)) << error;
  ASSERT_EQ(::write(linked.Fd(), "through the link", 16), 16);
  ASSERT_TRUE(linked.Commit(0644, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.File("link.wav")));
  EXPECT_EQ(ReadAll(target), "through the link");

  // A folder that cannot take the temporary file.
  outfile::TOutputFile nowhere;
  EXPECT_FALSE(nowhere.Create(dir.File("no/such/dir/x.wav"), error));
  EXPECT_EQ(error, "Cannot create file " + dir.File("no/such/dir/x.wav"));
}

// The attack's cases: each is refused with exit 2 before anything is
// written, and the show and every other file stay as they were.
TEST(RenderOutputs, NoOutputOverAnInputAFifoADeviceOrAnotherOutput) {
  TempDir dir("zembra-render-outputs");
  const std::string scr = WriteShow(dir, "in.scr");
  const std::string show = ReadAll(scr);
  ASSERT_EQ(::symlink("in.scr", dir.File("link.mp4").c_str()), 0);
  ASSERT_EQ(::link(scr.c_str(), dir.File("hard.mp4").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.mp4").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("null.wav").c_str()), 0);
  fs::copy_file(scr, dir.File("in.mp4"));
  ASSERT_EQ(::mkdir(dir.File("frames").c_str(), 0700), 0);
  ASSERT_EQ(::link(scr.c_str(), dir.File("frames/frame-0000000.png").c_str()), 0);
  WriteAll(dir.File("user.reg"), "[Software]\n");
  const std::set<std::string> before = Names(dir.Path());
  struct Case {
    std::string args;
    std::string error;
  };
  const std::string in = dir.File("in.scr");
  const Case cases[] = {
      {"in.scr --video link.mp4 --until 1000", "--video link.mp4: it is in.scr, which this run reads"},
      {"in.scr --video hard.mp4 --until 1000", "--video hard.mp4: it is in.scr, which this run reads"},
      {"in.mp4 --video in.mp4 --until 1000", "--video in.mp4: it is in.mp4, which this run reads"},
      {"in.scr --wav in.scr --until 1000", "--wav in.scr: it is in.scr, which this run reads"},
      {"in.scr --gif in.scr --at 0", "--gif in.scr: it is in.scr, which this run reads"},
      {"in.scr --registry user.reg --wav user.reg --until 1000", "--wav user.reg: it is user.reg, which this run reads"},
      {"in.scr --registry new.reg --wav new.reg --until 1000", "--registry and --wav name the same file, new.reg"},
      {"in.scr --video x.mp4 --wav x.mp4 --until 1000", "--video and --wav name the same file, x.mp4"},
      {"in.scr --video x.mp4 --wav ./x.mp4 --until 1000", "--video and --wav name the same file"},
      {"in.scr --gif g.gif --wav g.gif --at 0", "--gif and --wav name the same file"},
      {"in.scr --video fifo.mp4 --until 1000", "--video fifo.mp4: it is a FIFO; only a regular file is written"},
      {"in.scr --wav null.wav --until 1000", "--wav null.wav: it is a device; only a regular file is written"},
      {"in.scr --out frames --at 0", "frames/frame-0000000.png: it is in.scr, which this run reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Tool(dir, Render() + " show " + c.args + " --size 64x48 --quiet");
    EXPECT_EQ(run.code, c.args.find("--out") != std::string::npos ? 1 : 2) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(scr), show);
    EXPECT_EQ(ReadAll(dir.File("in.mp4")), show);
    EXPECT_EQ(Names(dir.Path()), before);
    EXPECT_EQ(Names(dir.File("frames")), (std::set<std::string>{"frame-0000000.png"}));
  }
  // The same names written apart are fine, and an old output is replaced.
  WriteAll(dir.File("old.wav"), "an older sound file");
  const ToolRun run = Tool(dir, Render() + " show in.scr --wav old.wav --until 500 --quiet");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadAll(dir.File("old.wav")).substr(0, 4), "RIFF");
}

// zembra-render decode and effect: no BMP, sheet or step over the picture read.
TEST(RenderOutputs, DecodeAndEffectDoNotWriteOverTheirPicture) {
  TempDir dir("zembra-render-picture-outputs");
  const std::vector<uint8_t> jpeg = showfixture::Jpeg(64, 48, [](int x, int y) { return RGBColor(x * 4, y * 5, 9); });
  WriteAll(dir.File("p.jpg"), std::string(jpeg.begin(), jpeg.end()));
  const std::string picture = ReadAll(dir.File("p.jpg"));
  ASSERT_EQ(::mkdir(dir.File("fx").c_str(), 0700), 0);
  ASSERT_EQ(::link(dir.File("p.jpg").c_str(), dir.File("fx/step-00001.png").c_str()), 0);
  for (const char* args :
       {"decode p.jpg --bmp p.jpg", "effect --effect 1 --size 64x48 --source p.jpg --sheet p.jpg --out fx2",
        "effect --effect 1 --size 64x48 --source p.jpg --out fx"}) {
    SCOPED_TRACE(args);
    const ToolRun run = Tool(dir, Render() + " " + std::string(args));
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find("which this run reads"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(dir.File("p.jpg")), picture);
  }
}

// A full disk (a file size limit here: the write fails as it does on a full
// disk) during each export and during a pack: the old target stays as it
// was, no temporary file is left, and the tool says why.
TEST(OutputsOnAFullDisk, LeaveTheOldTargetAndNoTemporaryFile) {
  TempDir dir("zembra-full-disk");
  WriteShow(dir, "in.scr");
  const std::vector<uint8_t> jpeg = showfixture::Jpeg(64, 48, [](int x, int y) { return RGBColor(x * 4, y * 5, 9); });
  WriteAll(dir.File("bg.jpg"), std::string(jpeg.begin(), jpeg.end()));
  WriteAll(dir.File("show.toml"), "[config]\npicture = \"bg.jpg\"\n\n[[background]]\npicture = \"bg.jpg\"\n");
  WriteAll(dir.File("engine"), "ELF engine");
  struct Case {
    const char* target;
    std::string command;
  };
  const std::string show = Render() + " show in.scr --size 320x240 --quiet ";
  const Case cases[] = {
      {"out.wav", show + "--wav out.wav --until 60000"},
      {"out.mp4", show + "--video out.mp4 --until 600000"},
      {"out.gif", show + "--gif out.gif --every 40 --until 20000"},
      {"out.scr", Pack() + " build show.toml -o out.scr --engine engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WriteAll(dir.File(c.target), "the user's older file");
    const std::set<std::string> before = Names(dir.Path());
    const ToolRun run = Tool(dir, "prlimit --fsize=100000 " + c.command);
    EXPECT_EQ(run.code, std::string(c.target) == "out.scr" ? 2 : 1) << run.err;
    EXPECT_NE(run.err.find(c.target), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(dir.File(c.target)), "the user's older file");
    EXPECT_EQ(Names(dir.Path()), before);
  }
}

// Waits until a file whose name starts with prefix was made or written in the
// folder inotify watches (or 60 s went by); true when it was.
bool WaitForWrite(int inotify, const std::string& prefix) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd p{inotify, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) return false;
    const ssize_t n = ::read(inotify, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The tool, started in dir with its output to /dev/null; its process id.
pid_t Start(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir.Path());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  fs::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Each signal while an export or a pack writes: the process ends by that
// signal, the old target is as it was and no temporary file is left.
TEST(OutputsOnASignal, LeaveTheOldTargetAndNoTemporaryFile) {
  TempDir dir("zembra-signals");
  WriteShow(dir, "in.scr");
  // A pack long enough to be caught writing: a silent track of 200 MB
  // (sparse here), stored as it is.
  {
    const uint32_t bytes = 200 << 20;
    std::vector<uint8_t> wave = showfixture::WavFile(10);
    const std::vector<uint8_t> header(wave.begin(), wave.begin() + 44);
    std::string head(header.begin(), header.end());
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>((36 + bytes) >> (8 * i));
    for (int i = 0; i < 4; ++i) head[40 + i] = static_cast<char>(bytes >> (8 * i));
    WriteAll(dir.File("big.wav"), head);
    ASSERT_EQ(::truncate(dir.File("big.wav").c_str(), 44 + bytes), 0);
  }
  const std::vector<uint8_t> jpeg = showfixture::Jpeg(64, 48, [](int x, int y) { return RGBColor(x * 4, y * 5, 9); });
  WriteAll(dir.File("bg.jpg"), std::string(jpeg.begin(), jpeg.end()));
  WriteAll(dir.File("show.toml"),
           "[config]\npicture = \"bg.jpg\"\n\n[[background]]\npicture = \"bg.jpg\"\n\n[[track]]\nfile = \"big.wav\"\n");
  WriteAll(dir.File("engine"), "ELF engine");
  struct Case {
    int sig;
    const char* target;
    std::vector<std::string> args;
  };
  const std::string r = Render();
  const std::vector<std::string> show = {r, "show", "in.scr", "--size", "64x48", "--quiet"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = show;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {SIGTERM, "out.mp4", with({"--video", "out.mp4", "--until", "3600000"})},
      {SIGINT, "out.mp4", with({"--video", "out.mp4", "--until", "3600000"})},
      {SIGHUP, "out.mp4", with({"--video", "out.mp4", "--until", "3600000"})},
      {SIGINT, "out.gif", with({"--gif", "out.gif", "--every", "40", "--until", "3600000"})},
      {SIGTERM, "out.wav", with({"--wav", "out.wav", "--until", "36000000"})},
      {SIGINT, "out.scr", {Pack(), "build", "show.toml", "-o", "out.scr", "--engine", "engine"}},
      {SIGTERM, "out.scr", {Pack(), "build", "show.toml", "-o", "out.scr", "--engine", "engine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + strsignal(c.sig));
    WriteAll(dir.File(c.target), "the user's older file");
    const std::set<std::string> before = Names(dir.Path());
    const int inotify = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(::inotify_add_watch(inotify, dir.Path().c_str(), IN_CREATE | IN_MODIFY), 0);
    const pid_t pid = Start(dir, c.args);
    ASSERT_GT(pid, 0);
    const bool writing = WaitForWrite(inotify, std::string(c.target) + ".");
    ::close(inotify);
    ::kill(pid, c.sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(writing);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    EXPECT_EQ(ReadAll(dir.File(c.target)), "the user's older file");
    EXPECT_EQ(Names(dir.Path()), before);
  }
}

}  // namespace
