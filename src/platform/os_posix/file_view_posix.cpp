// The file a show is read from, read in place with pread: reading a picture
// is a copy out of the page cache, from any thread, and a large show costs
// no more at start than a small one. Nothing is mapped, so the pages read
// never join the process's resident set, and a file that another program
// truncates or rewrites while the show runs gives short reads (which the
// streams over it report as their read error), never a fault.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file.h"

namespace platform {
namespace {

class PreadFileView final : public FileView {
 public:
  PreadFileView(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~PreadFileView() override { ::close(fd_); }
  int64_t Size() const override { return size_; }
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const override {
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;  // the file is shorter now than when it was opened
      done += n;
    }
    return done;
  }

 private:
  int fd_;
  int64_t size_;
};

}  // namespace

std::unique_ptr<FileView> OpenFileView(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PreadFileView>(fd, static_cast<int64_t>(st.st_size));
}

}  // namespace platform
