#include "platform/host_sdl_gtk/host_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// A directory in which only this user can make or replace files: owned by
// the user, written by nobody else. follow: the runtime directory may be
// reached through a link; our own directory must not be one.
bool UsersOwnDirectory(const std::string& dir, bool follow, mode_t othersMask) {
  struct stat st {};
  const int rc = follow ? ::stat(dir.c_str(), &st) : ::lstat(dir.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & othersMask) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's own; else a directory of the
// user's alone under the temporary folder, made with mode 0700 and checked
// for owner and mode (someone else may have made it first). Empty, with
// problem set, when there is none.
std::string LockDirectory(std::string& problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && UsersOwnDirectory(runtime, true, S_IWGRP | S_IWOTH)) {
    return runtime;
  }
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
  const std::string dir = std::string(base) + "/zembra-locks-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot make the lock directory " + dir + ": " + std::strerror(errno);
    return {};
  }
  if (!UsersOwnDirectory(dir, false, S_IRWXG | S_IRWXO)) {
    problem = "the lock directory " + dir + " is not a directory of this user's alone (mode 0700)";
    return {};
  }
  return dir;
}

// Opens (making it when needed) the lock file; -1 with problem set when no
// usable lock file can be had. O_NOFOLLOW: a link planted under the lock's
// name is not followed; O_NONBLOCK: a FIFO there does not block the open.
int OpenLockFile(const std::string& name, std::string& problem) {
  const std::string dir = LockDirectory(problem);
  if (dir.empty()) return -1;
  // The user id keeps two users' locks apart where the folder is shared.
  const std::string path = dir + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    problem = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    problem = "the lock file " + path + " is not a regular file of this user";
    return -1;
  }
  return fd;
}

// Said once per process: the show runs all the same, unguarded.
void ReportUnusable(const std::string& problem) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "engine: %s; the show runs without the single-instance lock\n", problem.c_str());
}

class FlockInstanceLock final : public InstanceLock {
 public:
  // fd -1: no lock file could be used; nothing is held.
  explicit FlockInstanceLock(int fd) : fd_(fd) {}
  ~FlockInstanceLock() override {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
  }

 private:
  int fd_;
};

}  // namespace

bool FlockInstanceLocks::Exists(const std::string& name) {
  std::string problem;
  const int fd = OpenLockFile(name, problem);
  if (fd < 0) {
    ReportUnusable(problem);
    return false;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

std::unique_ptr<InstanceLock> FlockInstanceLocks::Create(const std::string& name) {
  std::string problem;
  const int fd = OpenLockFile(name, problem);
  if (fd < 0) {
    ReportUnusable(problem);
    return std::make_unique<FlockInstanceLock>(-1);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockInstanceLock>(fd);
}

}  // namespace platform
