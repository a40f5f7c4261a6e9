#include "platform/posix/host_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::string LockPath(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || *dir == '\0') dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  // The user id keeps two users' locks apart in a shared /tmp.
  return std::string(dir) + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

class FlockInstanceLock final : public InstanceLock {
 public:
  explicit FlockInstanceLock(int fd) : fd_(fd) {}
  ~FlockInstanceLock() override { ::close(fd_); }  // closing releases the flock

 private:
  int fd_;
};

int OpenLockFile(const std::string& name) {
  // O_NOFOLLOW: a link planted under the lock's name is not followed.
  return ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

bool FlockInstanceLocks::Exists(const std::string& name) {
  const int fd = OpenLockFile(name);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

std::unique_ptr<InstanceLock> FlockInstanceLocks::Create(const std::string& name) {
  const int fd = OpenLockFile(name);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockInstanceLock>(fd);
}

}  // namespace platform
