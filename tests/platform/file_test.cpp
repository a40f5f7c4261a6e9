#include "platform/file.h"
#include "platform/os_posix/temp_dir_owner.h"
#include "temp_dir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat does not follow links, so a symbolic link to a directory does not count as one.
bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The clean-up tests need processes of their own with a fresh state: this
// test program runs itself with only PrivateTempDirChild.Run selected, which
// prints the path it made and then exits or waits for a signal.
constexpr const char* kChildMode = "ZEMBRA_FILE_TEST_CHILD";

// path stays empty if the child ended before printing it. status is the raw waitpid value and has
// to be read with WIFSIGNALED and its relatives.
struct Child {
  std::string path;
  int status = 0;
};

// signal: sent once the child has printed its path (0: none). tmpdir: the
// child's TMPDIR (nullptr: this process's).
Child SpawnSelf(const char* mode, int signal, const char* tmpdir = nullptr) {
  // The pipe becomes the child's standard output. The parent closes its own write end after the
  // fork; otherwise its reads would never see the end of the data.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Flushed before the fork so that the child starts without a copy of text still waiting in the
  // buffers.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::setenv(kChildMode, mode, 1);
    if (tmpdir != nullptr) ::setenv("TMPDIR", tmpdir, 1);
    ::execl("/proc/self/exe", "file_test_child", "--gtest_filter=PrivateTempDirChild.Run", nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // Output is gathered until a whole line is there, since one read may return only part of it and
  // the test framework prints lines of its own first.
  std::string out;
  char buffer[4096];
  Child child;
  for (;;) {
    const size_t at = out.find("PATH=");
    // Waiting for the newline as well keeps a path split between two reads from being taken half
    // finished.
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      // The path starts after the five characters of "PATH=" and ends before the newline.
      child.path = out.substr(at + 5, out.find('\n', at) - at - 5);
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  // The signal goes out after the path has arrived; by then a child in "file" mode has registered
  // its file, so its clean-up has something to remove.
  if (signal != 0) ::kill(pid, signal);
  // Reads the rest of the output to its end, so that the child cannot block on a full pipe while
  // the parent waits for it.
  while (::read(fds[0], buffer, sizeof buffer) > 0) {
  }
  ::waitpid(pid, &child.status, 0);
  ::close(fds[0]);
  return child;
}

TEST(PrivateTempDirChild, Run) {
  const char* mode = std::getenv(kChildMode);
  // In an ordinary run of the whole program the variable is unset and this test is skipped.
  if (mode == nullptr) GTEST_SKIP() << "runs only in a process started by the clean-up tests";
  std::string path = platform::PrivateTempDir();
  if (std::strcmp(mode, "file") == 0) {
    path += "/package-0.scr";
    std::ofstream(path) << "copy";
    // Registered before the path is printed, because the parent may send its signal as soon as it
    // reads that line.
    platform::RegisterTempFile(path);
  }
  std::printf("PATH=%s\n", path.c_str());
  // Output to a pipe is buffered. Without the flush a child in "file" mode would pause with the
  // path unsent and the parent would wait forever.
  std::fflush(stdout);
  // In "dir" mode the test simply returns, so the process ends normally and its exit clean-up
  // runs.
  if (std::strcmp(mode, "file") == 0) {
    for (;;) ::pause();  // until the parent's SIGTERM
  }
}

TEST(PrivateTempDir, IsTheUsersOnlyAndUniquePerProcess) {
  const std::string dir = platform::PrivateTempDir();
  ASSERT_FALSE(dir.empty());
  struct stat st {};
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(platform::PrivateTempDir(), dir) << "one directory per process";

  const Child other = SpawnSelf("dir", 0);
  ASSERT_FALSE(other.path.empty());
  // Status 0 means a normal exit with code 0, so the removal checked below was done by the exit
  // path and not by a signal.
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.path, dir);
  EXPECT_FALSE(DirectoryExists(other.path)) << "removed when the other process exited";
  EXPECT_TRUE(DirectoryExists(dir));
}

TEST(PrivateTempDir, RemoveTakesRegisteredFilesAndTheDirectory) {
  const std::string dir = platform::PrivateTempDir();
  const std::string file = dir + "/track.mid";
  std::ofstream(file) << "MThd";
  EXPECT_TRUE(platform::RegisterTempFile(file));
  EXPECT_TRUE(platform::RegisterTempFile(file));  // again: one slot
  platform::RemovePrivateTempDir();
  EXPECT_FALSE(platform::FileExists(file));
  EXPECT_FALSE(DirectoryExists(dir));
  // The next use makes a new one.
  const std::string next = platform::PrivateTempDir();
  EXPECT_TRUE(DirectoryExists(next));
  EXPECT_NE(next, dir);
}

TEST(PrivateTempDir, CleanupTableReusesUnregisteredSlots) {
  platform::RemovePrivateTempDir();  // an empty table to start from
  const std::string dir = platform::PrivateTempDir();
  // Names can be registered without the files existing. The bound of 1000 ends the loop even if
  // the table were to accept every name.
  int registered = 0;
  while (registered < 1000 && platform::RegisterTempFile(dir + "/f" + std::to_string(registered))) ++registered;
  EXPECT_GT(registered, 0);
  EXPECT_LT(registered, 1000) << "the table has a fixed size";
  EXPECT_FALSE(platform::RegisterTempFile(dir + "/one-more"));
  // Giving back one slot of the full table makes room for exactly the name that was refused above.
  platform::UnregisterTempFile(dir + "/f0");
  EXPECT_TRUE(platform::RegisterTempFile(dir + "/one-more"));
  // An unregistered file is left alone by the clean-up.
  platform::UnregisterTempFile(dir + "/one-more");
  std::ofstream(dir + "/kept") << "x";
  platform::RegisterTempFile(dir + "/kept");
  platform::UnregisterTempFile(dir + "/kept");
  // The unregistered file stays, and so does the directory holding it, which is why the test
  // removes both by hand.
  platform::RemovePrivateTempDir();
  EXPECT_TRUE(platform::FileExists(dir + "/kept"));
  ::unlink((dir + "/kept").c_str());
  ::rmdir(dir.c_str());
}

TEST(PrivateTempDir, RemoveNowTakesRegisteredFilesAndTheDirectory) {
  const std::string dir = platform::PrivateTempDir();
  const std::string file = dir + "/clip.avi";
  std::ofstream(file) << "RIFF";
  platform::RegisterTempFile(file);
  // This removes the files and the directory from disk but leaves the remembered path; the later
  // RemovePrivateTempDir call clears that, so that a new directory can be made.
  platform::RemoveTempFilesNow();
  EXPECT_FALSE(platform::FileExists(file));
  EXPECT_FALSE(DirectoryExists(dir));
  platform::RemovePrivateTempDir();  // forgets the removed directory
  EXPECT_NE(platform::PrivateTempDir(), "");
}

TEST(PrivateTempDir, SigtermRemovesRegisteredFilesAndTheDirectory) {
  const Child child = SpawnSelf("file", SIGTERM);
  ASSERT_FALSE(child.path.empty());
  // The clean-up must not swallow the signal: the parent still has to see a death by SIGTERM, not
  // an ordinary exit.
  EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGTERM) << child.status;
  EXPECT_FALSE(platform::FileExists(child.path));
  // The child printed the path of its file; cutting at the last slash gives the directory.
  EXPECT_FALSE(DirectoryExists(child.path.substr(0, child.path.rfind('/'))));
}

class CopyFileExclusiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_ + "/source.scr";
    // The source is 200003 bytes long, and its distinct ending shows up a copy that loses the last
    // piece.
    std::ofstream(source_, std::ios::binary) << std::string(200000, 'S') << "end";
  }
  // temp_ must be declared before dir_, since members are initialised in declaration order and
  // dir_ takes its value from temp_.
  showfixture::TempDir temp_{"zembra-file-test"};
  const std::string dir_ = temp_.Path();
  std::string source_;
};

TEST_F(CopyFileExclusiveTest, CopiesIntoANewPrivateFile) {
  const std::string target = dir_ + "/copy.scr";
  ASSERT_EQ(platform::CopyFileExclusive(source_, target), platform::CopyResult::kCopied);
  EXPECT_EQ(ReadAll(target), ReadAll(source_));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The copy can be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CopyFileExclusiveTest, NeverWritesThroughAnExistingNameOrLink) {
  const std::string existing = dir_ + "/existing.scr";
  std::ofstream(existing) << "someone else's";
  EXPECT_EQ(platform::CopyFileExclusive(source_, existing), platform::CopyResult::kTargetExists);
  EXPECT_EQ(ReadAll(existing), "someone else's");

  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "victim";
  const std::string link = dir_ + "/planted.scr";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  // A link counts as an existing name whatever it points to. Had the copy followed it, the file
  // behind it would have been overwritten.
  EXPECT_EQ(platform::CopyFileExclusive(source_, link), platform::CopyResult::kTargetExists);
  EXPECT_EQ(ReadAll(victim), "victim");
}

TEST_F(CopyFileExclusiveTest, FailuresLeaveNoTarget) {
  const std::string target = dir_ + "/copy.scr";
  EXPECT_EQ(platform::CopyFileExclusive(dir_ + "/missing.scr", target), platform::CopyResult::kSourceUnreadable);
  EXPECT_FALSE(platform::FileExists(target));
  // The source is readable here but the folder "no" does not exist, which is reported differently
  // from a name already taken.
  EXPECT_EQ(platform::CopyFileExclusive(source_, dir_ + "/no/folder.scr"), platform::CopyResult::kTargetFailed);
  // A source that cannot be read as a file (a directory) mid-way.
  EXPECT_EQ(platform::CopyFileExclusive(dir_, target), platform::CopyResult::kSourceUnreadable);
  EXPECT_FALSE(platform::FileExists(target));
}

TEST_F(CopyFileExclusiveTest, PlainCopyReplacesAndDeleteRemoves) {
  const std::string target = dir_ + "/copy.scr";
  std::ofstream(target) << "old";
  // Unlike the exclusive copy, this one replaces the old content, including its length.
  EXPECT_TRUE(platform::CopyFile(source_, target));
  EXPECT_EQ(ReadAll(target), ReadAll(source_));
  EXPECT_FALSE(platform::CopyFile(dir_ + "/missing", target));
  EXPECT_TRUE(platform::DeleteFile(target));
  EXPECT_FALSE(platform::FileExists(target));
  // The second delete finds nothing and reports failure.
  EXPECT_FALSE(platform::DeleteFile(target));
  EXPECT_FALSE(platform::FileExists(dir_)) << "a directory is no file";
}

}  // namespace

namespace {

// A TMPDIR of the test's own, so that the stale directories it leaves and
// removes are its own.
class StaleTempDirTest : public ::testing::Test {
 protected:
  showfixture::TempDir temp_{"zembra-stale-test"};
  const std::string base_ = temp_.Path();
};

TEST_F(StaleTempDirTest, ADirectoryLeftByAKilledProcessGoesAtTheNextStart) {
  // The child works in this test's folder, and SIGKILL gives it no chance to clean up, so its
  // directory and lock file stay behind for the next start.
  const Child killed = SpawnSelf("file", SIGKILL, base_.c_str());
  ASSERT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL) << killed.status;
  const std::string dir = killed.path.substr(0, killed.path.rfind('/'));
  ASSERT_TRUE(DirectoryExists(dir)) << "SIGKILL cannot be caught";
  // Not ours to remove: a directory without a lock file, and one whose
  // owner lives (this process's own lock file, made the same way).
  const std::string foreign = base_ + "/zembra-Abc123";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  const std::string live = base_ + "/zembra-Live00";
  ASSERT_EQ(::mkdir(live.c_str(), 0700), 0);
  // The returned descriptor holds the claim. While it stays open the directory counts as owned,
  // and closing it further down is what releases the directory for removal.
  const int liveLock = platform::ClaimTempDir(live);
  ASSERT_GE(liveLock, 0);

  // The next start in the same folder.
  const Child next = SpawnSelf("dir", 0, base_.c_str());
  EXPECT_EQ(next.status, 0);
  EXPECT_FALSE(DirectoryExists(dir));
  EXPECT_FALSE(platform::FileExists(dir + platform::kTempDirLockSuffix));
  EXPECT_FALSE(DirectoryExists(next.path)) << "the next one removed its own at exit";
  EXPECT_FALSE(platform::FileExists(next.path + platform::kTempDirLockSuffix));
  EXPECT_TRUE(DirectoryExists(foreign));
  EXPECT_TRUE(DirectoryExists(live));
  ::close(liveLock);
  // Called directly, without a new process. The released directory goes now, while the one without
  // a lock file still stays.
  platform::RemoveStaleTempDirs(base_);
  EXPECT_FALSE(DirectoryExists(live)) << "its owner let go";
  EXPECT_TRUE(DirectoryExists(foreign));
}

TEST_F(StaleTempDirTest, FatalSignalsRemoveTheDirectoryAsSigtermDoes) {
  std::vector<int> signals = {SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM};
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer keeps SIGSEGV for its own report.
  signals.push_back(SIGSEGV);
#endif
  // Each signal ends its process, so each one needs a new child.
  for (int sig : signals) {
    const Child child = SpawnSelf("file", sig, base_.c_str());
    ASSERT_FALSE(child.path.empty());
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == sig) << sig << ": " << child.status;
    const std::string dir = child.path.substr(0, child.path.rfind('/'));
    EXPECT_FALSE(DirectoryExists(dir)) << "signal " << sig;
    EXPECT_FALSE(platform::FileExists(dir + platform::kTempDirLockSuffix)) << "signal " << sig;
  }
}

TEST(FileView, ReadsAnyRangeInPlaceAndRefusesWhatCannotBeOpened) {
  showfixture::TempDir temp("zembra-file-view");
  const std::string& dir = temp.Path();
  const std::string path = dir + "/Show.scr";
  std::string bytes(70000, '\0');
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a read from the
  // wrong offset is noticed. Byte 0 is 0, while byte 256 is 1792 + 1, whose low byte is 1.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  std::ofstream(path, std::ios::binary) << bytes;

  EXPECT_EQ(platform::OpenFileView(dir + "/missing.scr"), nullptr);
  EXPECT_EQ(platform::OpenFileView(dir), nullptr);  // a folder is no file
  auto view = platform::OpenFileView(path);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Size(), 70000);
  // got is the number of bytes transferred. At offset 69990 a request for 100 gets the 10 that
  // remain; a negative offset gets 0 rather than the part that lies inside the file.
  struct Case {
    int64_t offset, count, got;
  };
  // Ranges across page boundaries, at the end, past it and before the start.
  for (const Case& c : {Case{0, 10, 10}, Case{4090, 20, 20}, Case{12345, 40000, 40000}, Case{69990, 100, 10},
                        Case{70000, 5, 0}, Case{80000, 5, 0}, Case{-1, 5, 0}, Case{5, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    // The buffer has at least one byte, also for the request of zero bytes.
    std::string out(static_cast<size_t>(std::max<int64_t>(c.count, 1)), 'x');
    EXPECT_EQ(view->ReadAt(c.offset, out.data(), c.count), c.got);
    if (c.got > 0) {
      EXPECT_EQ(out.substr(0, static_cast<size_t>(c.got)),
                bytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.got)));
    }
  }
  // Read twice over: what a read gave back to the system comes again.
  std::string again(40000, 'x');
  EXPECT_EQ(view->ReadAt(12345, again.data(), 40000), 40000);
  EXPECT_EQ(again, bytes.substr(12345, 40000));
  // Shared: another reader opens the file meanwhile, and nothing was
  // written beside it.
  EXPECT_NE(platform::OpenFile(path, platform::FileAccess::kReadShared), nullptr);
  EXPECT_EQ(ReadAll(path), bytes);
  view.reset();
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  EXPECT_FALSE(DirectoryExists(dir));
}

TEST(FileView, APartReadsOnlyItsOwnBytesAndKeepsTheFileOpen) {
  showfixture::TempDir temp("zembra-file-view-part");
  const std::string path = temp.Path() + "/Show.scr";
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 97);
  std::ofstream(path, std::ios::binary) << bytes;
  std::shared_ptr<const platform::FileView> file = platform::OpenFileView(path);
  ASSERT_NE(file, nullptr);
  // A part from 5000 of 30000 bytes.
  auto part = platform::FileViewPart(file, 5000, 30000);
  file.reset();
  ::unlink(path.c_str());  // the part holds the file open
  EXPECT_EQ(part->Size(), 30000);
  struct Case {
    int64_t offset, count, got;
  };
  for (const Case& c : {Case{0, 10, 10}, Case{29990, 100, 10}, Case{30000, 5, 0}, Case{-1, 5, 0},
                        Case{100, 0, 0}, Case{12345, 17655, 17655}}) {
    SCOPED_TRACE(c.offset);
    std::string out(static_cast<size_t>(std::max<int64_t>(c.count, 1)), 'x');
    EXPECT_EQ(part->ReadAt(c.offset, out.data(), c.count), c.got);
    if (c.got > 0) {
      EXPECT_EQ(out.substr(0, static_cast<size_t>(c.got)),
                bytes.substr(static_cast<size_t>(5000 + c.offset), static_cast<size_t>(c.got)));
    }
  }
  // A part claimed past the file's end is cut at it; one past the end is
  // empty.
  std::shared_ptr<const platform::FileView> whole = part;
  EXPECT_EQ(platform::FileViewPart(whole, 20000, 1 << 30)->Size(), 10000);
  EXPECT_EQ(platform::FileViewPart(whole, 40000, 10)->Size(), 0);
  EXPECT_EQ(platform::FileViewPart(whole, -5, 10)->Size(), 10);
}

// Another program truncates or rewrites the show while it is read: every
// read gives what the file holds now (a short read, or none past the new
// end), and the process never faults.
TEST(FileView, AFileTruncatedUnderTheReaderGivesShortReadsNotAFault) {
  showfixture::TempDir temp("zembra-file-view-cut");
  const std::string path = temp.Path() + "/Show.scr";
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 509);
  std::ofstream(path, std::ios::binary) << bytes;
  auto view = platform::OpenFileView(path);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(::truncate(path.c_str(), 5000), 0);
  EXPECT_EQ(view->Size(), 300000);  // the size at open
  struct Case {
    int64_t offset, count, got;
  };
  for (const Case& c : {Case{0, 100, 100}, Case{4990, 100, 10}, Case{5000, 10, 0}, Case{12345, 40000, 0},
                        Case{299990, 10, 0}}) {
    SCOPED_TRACE(c.offset);
    std::string out(static_cast<size_t>(c.count), 'x');
    EXPECT_EQ(view->ReadAt(c.offset, out.data(), c.count), c.got);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(c.got)),
              bytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.got)));
  }
  // Emptied, then rewritten with other bytes: the reads follow the file.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  std::string out(4096, 'x');
  EXPECT_EQ(view->ReadAt(0, out.data(), 4096), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'z');
  EXPECT_EQ(view->ReadAt(4096, out.data(), 4096), 4096);
  EXPECT_EQ(out, std::string(4096, 'z'));
}

}  // namespace

namespace {

// The process's resident pages of mapped files, in kilobytes (RssFile).
long ResidentFileKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssFile:", 0) == 0) return std::atol(line.c_str() + 8);
  }
  return -1;
}

TEST(FileView, ReadsLeaveNoPageResidentNotEvenTheOnesTheyShare) {
  // 4000 small pictures of 6500 bytes one after another, none on a page
  // boundary: every read shares its first and last page with a neighbour.
  const std::string dir = testing::TempDir();
  const std::string path = dir + "/pictures.scr";
  constexpr int64_t kCount = 4000, kSize = 6500;
  std::string bytes(static_cast<size_t>(kCount * kSize + 100), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 97);
  std::ofstream(path, std::ios::binary) << bytes;
  auto view = platform::OpenFileView(path);
  ASSERT_NE(view, nullptr);
  const long before = ResidentFileKb();
  ASSERT_GE(before, 0);
  std::string out(static_cast<size_t>(kSize), 'x');
  for (int64_t n = 0; n < kCount; ++n) {
    ASSERT_EQ(view->ReadAt(100 + n * kSize, out.data(), kSize), kSize);
    ASSERT_EQ(out, bytes.substr(static_cast<size_t>(100 + n * kSize), static_cast<size_t>(kSize)));
  }
  // Kept, the shared pages alone would be some 30 MB (two of 4 KB a read).
  EXPECT_LT(ResidentFileKb() - before, 2048);
  std::remove(path.c_str());
}

}  // namespace
