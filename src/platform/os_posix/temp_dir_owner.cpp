#include "platform/os_posix/temp_dir_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// mkdtemp's six characters: letters and digits.
bool IsTempDirName(const char* name) {
  constexpr size_t kStem = sizeof("zembra-") - 1;
  if (std::strncmp(name, "zembra-", kStem) != 0 || std::strlen(name) != kStem + 6) return false;
  for (size_t i = kStem; i < kStem + 6; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The directory's own files (the engine makes no subdirectories), then the
// directory. A link or anything but a regular file inside is not followed.
void RemoveDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* d = ::fdopendir(fd)) {
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    for (const std::string& name : names) ::unlinkat(::dirfd(d), name.c_str(), 0);
    ::closedir(d);
  } else {
    ::close(fd);
  }
  ::rmdir(dir.c_str());
}

}  // namespace

std::string TempDirBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

void RemoveStaleTempDirs(const std::string& base) {
  DIR* d = ::opendir(base.c_str());
  if (d == nullptr) return;
  std::vector<std::string> dirs;
  while (dirent* e = ::readdir(d)) {
    if (IsTempDirName(e->d_name)) dirs.push_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& name : dirs) {
    const std::string dir = base + "/" + name;
    const std::string lockPath = dir + kTempDirLockSuffix;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    const int lock = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0) continue;
    // A lock file of this user's that nobody holds: its owner is gone. The
    // flock stays ours while the directory goes, so two starts never
    // remove it at once.
    if (::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      RemoveDirectory(dir);
      ::unlink(lockPath.c_str());
    }
    ::close(lock);
  }
}

int ClaimTempDir(const std::string& dir) {
  std::string staging = dir + ".new-XXXXXX";
  std::vector<char> name(staging.begin(), staging.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  const std::string lockPath = dir + kTempDirLockSuffix;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(name.data(), lockPath.c_str()) != 0) {
    ::unlink(name.data());
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
