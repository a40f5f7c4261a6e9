// The file a show is read from, mapped into memory: reading a picture is a
// copy out of the page cache, from any thread, and a large show costs no
// more at start than a small one. The pages a read touched leave the
// process's resident set again at once (they stay in the page cache), so
// playing a large show does not grow it by the pictures read.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace platform {
namespace {

int64_t PageSize() {
  static const int64_t size = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  return size;
}

class MappedFileView final : public FileView {
 public:
  MappedFileView(int fd, int64_t size, const uint8_t* data) : fd_(fd), size_(size), data_(data) {}
  ~MappedFileView() override {
    if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    ::close(fd_);
  }
  int64_t Size() const override { return size_; }
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const override {
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    if (data_ != nullptr) {
      std::memcpy(buffer, data_ + offset, static_cast<size_t>(count));
      // Every page the read touched, the two it shares with its neighbours'
      // bytes too: kept, they would stay resident for good, a page or two
      // for every picture a show ever read. Another reader of such a page
      // only faults it in again from the page cache.
      const int64_t page = PageSize();
      const int64_t first = offset / page * page;
      const int64_t end = std::min((offset + count + page - 1) / page * page, (size_ + page - 1) / page * page);
      if (end > first) ::madvise(const_cast<uint8_t*>(data_) + first, static_cast<size_t>(end - first), MADV_DONTNEED);
      return count;
    }
    // Without a mapping (the OS refused one) the file is read where it is.
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += n;
    }
    return done;
  }

 private:
  int fd_;
  int64_t size_;
  const uint8_t* data_;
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
  const int64_t size = st.st_size;
  const uint8_t* data = nullptr;
  if (size > 0) {
    void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) data = static_cast<const uint8_t*>(mapped);
  }
  return std::make_unique<MappedFileView>(fd, size, data);
}

}  // namespace platform
