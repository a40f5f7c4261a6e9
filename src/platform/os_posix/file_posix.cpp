#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file.h"
#include "platform/os_posix/temp_dir_owner.h"

namespace platform {
namespace {

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  int64_t Read(void* buffer, int64_t count) override {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += n;
    }
    return done;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t done = 0;
    auto* in = static_cast<const char*>(buffer);
    while (done < count) {
      ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += n;
    }
    return done;
  }
  int64_t Seek(int64_t position) override { return ::lseek(fd_, position, SEEK_SET); }
  int64_t Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }

 private:
  int fd_;
};

// Clean-up table that the signal handler can walk: fixed buffers, no
// allocation, only async-signal-safe calls (unlink, rmdir).
constexpr int kMaxTempFiles = 32;
constexpr int kMaxPath = 4096;
char gTempDir[kMaxPath];
// The lock file beside the directory, and its descriptor (held while the
// directory lives).
char gTempDirLock[kMaxPath];
int gTempDirLockFd = -1;
char gTempFiles[kMaxTempFiles][kMaxPath];
volatile sig_atomic_t gTempFileCount = 0;
std::mutex gTempMutex;
std::string gTempDirText;

void RemoveAllSignalSafe() {
  // Newest first, so that a registered directory goes after the files
  // registered in it.
  for (int i = gTempFileCount - 1; i >= 0; --i) {
    // An empty slot starts with a zero byte; a slot being filled gets its
    // first byte last, so the handler never sees half a path.
    if (gTempFiles[i][0] != '\0' && ::unlink(gTempFiles[i]) != 0) ::rmdir(gTempFiles[i]);
  }
  if (gTempDir[0] != '\0') ::rmdir(gTempDir);
  if (gTempDirLock[0] != '\0') ::unlink(gTempDirLock);
}

void OnTerminateSignal(int sig) {
  RemoveAllSignalSafe();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit([] { RemovePrivateTempDir(); });
  // Every signal whose default ends the process and that can be caught:
  // the directory goes as it does on SIGTERM, and the signal then does what
  // it would have done (a core dump included).
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
                  SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A handler that someone installed before us (a host's own) stays.
    if (old.sa_handler == SIG_DFL) ::signal(sig, OnTerminateSignal);
  }
}

}  // namespace

std::unique_ptr<File> OpenFile(const std::string& path, FileAccess access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kReadExclusive:
    case FileAccess::kReadShared: flags |= O_RDONLY; break;
    case FileAccess::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileAccess::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return nullptr;
  if (access == FileAccess::kReadExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another opener holds it; exclusive access cannot be had.
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool CopyFile(const std::string& source, const std::string& target) {
  auto in = OpenFile(source, FileAccess::kReadShared);
  if (!in) return false;
  auto out = OpenFile(target, FileAccess::kCreate);
  if (!out) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    int64_t n = in->Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (n < 0 || (n > 0 && out->Write(buffer.data(), n) != n)) {
      out.reset();
      ::unlink(target.c_str());
      return false;
    }
    if (n == 0) return true;
  }
}

CopyResult CopyFileExclusive(const std::string& source, const std::string& target) {
  auto in = OpenFile(source, FileAccess::kReadShared);
  if (!in) return CopyResult::kSourceUnreadable;
  // O_EXCL with O_CREAT also refuses a symbolic link at the target's name.
  const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? CopyResult::kTargetExists : CopyResult::kTargetFailed;
  PosixFile out(fd);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int64_t n = in->Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (n < 0) {
      ::unlink(target.c_str());
      return CopyResult::kSourceUnreadable;
    }
    if (n == 0) return CopyResult::kCopied;
    if (out.Write(buffer.data(), n) != n) {
      ::unlink(target.c_str());
      return CopyResult::kTargetFailed;
    }
  }
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char PathSeparator() { return '/'; }

const std::string& PrivateTempDir() {
  std::lock_guard lock(gTempMutex);
  if (gTempDirText.empty()) {
    const std::string base = TempDirBase();
    std::string pattern = base + "/zembra-XXXXXX";
    if (pattern.size() + std::strlen(kTempDirLockSuffix) >= kMaxPath) return gTempDirText;
    // What processes that are gone (a SIGKILL, a power cut) left behind.
    RemoveStaleTempDirs(base);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp creates the directory exclusively with mode 0700.
    if (::mkdtemp(buffer.data()) == nullptr) return gTempDirText;
    gTempDirText = buffer.data();
    std::strncpy(gTempDir, gTempDirText.c_str(), kMaxPath - 1);
    // A directory whose lock file could not be made is never taken for a
    // stale one by a later start; it is removed at exit all the same.
    gTempDirLockFd = ClaimTempDir(gTempDirText);
    if (gTempDirLockFd >= 0) {
      std::strncpy(gTempDirLock, (gTempDirText + kTempDirLockSuffix).c_str(), kMaxPath - 1);
    }
    InstallCleanup();
  }
  return gTempDirText;
}

bool RegisterTempFile(const std::string& path) {
  std::lock_guard lock(gTempMutex);
  if (path.empty() || path.size() >= kMaxPath) return false;
  int freeSlot = -1;
  for (int i = 0; i < gTempFileCount; ++i) {
    if (path == gTempFiles[i]) return true;
    if (freeSlot < 0 && gTempFiles[i][0] == '\0') freeSlot = i;
  }
  if (freeSlot < 0) {
    if (gTempFileCount >= kMaxTempFiles) return false;
    freeSlot = gTempFileCount;
    gTempFiles[freeSlot][0] = '\0';
    gTempFileCount = gTempFileCount + 1;
  }
  // Fill the slot behind its zero first byte, then make it visible.
  char* slot = gTempFiles[freeSlot];
  std::memcpy(slot + 1, path.c_str() + 1, path.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot[0] = path[0];
  return true;
}

void UnregisterTempFile(const std::string& path) {
  std::lock_guard lock(gTempMutex);
  for (int i = 0; i < gTempFileCount; ++i) {
    if (path == gTempFiles[i]) gTempFiles[i][0] = '\0';
  }
}

void RemoveTempFilesNow() noexcept { RemoveAllSignalSafe(); }

void RemovePrivateTempDir() {
  std::lock_guard lock(gTempMutex);
  RemoveAllSignalSafe();
  gTempFileCount = 0;
  gTempDir[0] = '\0';
  gTempDirLock[0] = '\0';
  if (gTempDirLockFd >= 0) ::close(gTempDirLockFd);
  gTempDirLockFd = -1;
  gTempDirText.clear();
}

}  // namespace platform
