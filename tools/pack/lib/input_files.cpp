/*
 * Reads input files whole through POSIX calls and recognises them later by device, inode, size and
 * modification time. ReadRegularFile takes these from the open descriptor into an InputIdentity;
 * CheckUnchanged and CheckOutputPath compare that record with what a path names at the time of
 * their own call. Refusals are thrown as PackError, and ReadRegularFile closes its descriptor
 * before it throws one.
 */
#include "pack/lib/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/lib/pack_error.h"

namespace {

// The seconds are widened first, so the product is worked out in 64 bits: 2 s and 5 ns give
// 2000000005. One number lets two times be compared with ==.
int64_t ModifiedNs(const struct stat& st) {
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// "cannot read <path>: <reason>".
[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw PackError("cannot read " + path + ": " + reason);
}

[[noreturn]] void RefuseErrno(const std::string& path) { Refuse(path, std::strerror(errno)); }

void RequireRegular(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) Refuse(path, std::string("it is ") + KindOf(st.st_mode) + ", not a regular file");
}

std::string TooLarge(int64_t size, int64_t limit) {
  return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " allowed here";
}

}  // namespace

int64_t RegularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) RefuseErrno(path);
  RequireRegular(path, st);
  return st.st_size;
}

std::vector<uint8_t> ReadRegularFile(const std::string& path, int64_t limit, InputIdentity* identity) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and
  // is refused below without a read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RefuseErrno(path);
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    ::close(fd);
    RefuseErrno(path);
  }
  // RequireRegular would throw with the descriptor still open, so the same test is made here to
  // close it first.
  if (!S_ISREG(before.st_mode)) {
    ::close(fd);
    RequireRegular(path, before);
  }
  if (before.st_size > limit) {
    ::close(fd);
    Refuse(path, TooLarge(before.st_size, limit));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(before.st_size));
  size_t done = 0;
  // One byte more than the size: a file that grew is noticed.
  uint8_t extra = 0;
  for (;;) {
    // A 10-byte file is read into bytes until done is 10; then one byte is asked for into extra,
    // and end of file must come instead. An empty file starts with extra.
    uint8_t* at = done < bytes.size() ? bytes.data() + done : &extra;
    const size_t want = done < bytes.size() ? bytes.size() - done : 1;
    const ssize_t n = ::read(fd, at, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      RefuseErrno(path);
    }
    if (n == 0) break;
    if (done >= bytes.size()) {
      ::close(fd);
      Refuse(path, "it changed while it was read (it grew)");
    }
    done += static_cast<size_t>(n);
  }
  struct stat after {};
  // A file that shrank ends the loop with done below the size; one rewritten at the same length
  // shows in its modification time.
  const bool same = ::fstat(fd, &after) == 0 && after.st_size == before.st_size &&
                    ModifiedNs(after) == ModifiedNs(before) && done == bytes.size();
  ::close(fd);
  if (!same) Refuse(path, "it changed while it was read");
  if (identity != nullptr) *identity = {path, before.st_dev, before.st_ino, before.st_size, ModifiedNs(before)};
  return bytes;
}

void CheckUnchanged(const InputIdentity& input) {
  struct stat st {};
  if (::stat(input.path.c_str(), &st) != 0 || st.st_dev != input.device || st.st_ino != input.inode ||
      st.st_size != input.size || ModifiedNs(st) != input.modifiedNs) {
    throw PackError(input.path + " changed while the show was packed; pack it again");
  }
}

void CheckOutputPath(const std::string& out, const std::vector<InputIdentity>& inputs) {
  struct stat st {};
  // lstat looks at a link itself, so a link is refused even when it leads to a regular file.
  if (::lstat(out.c_str(), &st) != 0) {
    if (errno == ENOENT) return;  // a new file
    throw PackError("cannot write " + out + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode))
    throw PackError("cannot write " + out + ": it is " + KindOf(st.st_mode) + "; only a regular file is written");
  for (const InputIdentity& input : inputs) {
    // Device and inode also match an input reached by a hard link or another spelling of its path.
    if (input.device == st.st_dev && input.inode == st.st_ino)
      throw PackError("cannot write " + out + ": it is " + input.path + ", which the show is packed from");
  }
}
