// A part of a file read through the whole file's view: the music tracks a
// show plays are parts of its package, read where they lie.

#include <algorithm>

#include "platform/file.h"

namespace platform {
namespace {

class FileViewOfPart final : public FileView {
 public:
  FileViewOfPart(std::shared_ptr<const FileView> file, int64_t offset, int64_t length)
      : file_(std::move(file)), offset_(offset), size_(length) {}
  int64_t Size() const override { return size_; }
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const override {
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    return file_->ReadAt(offset_ + offset, buffer, std::min(count, size_ - offset));
  }

 private:
  std::shared_ptr<const FileView> file_;
  int64_t offset_;
  int64_t size_;
};

}  // namespace

std::shared_ptr<const FileView> FileViewPart(std::shared_ptr<const FileView> file, int64_t offset,
                                             int64_t length) {
  const int64_t size = file->Size();
  offset = std::clamp<int64_t>(offset, 0, size);
  length = std::clamp<int64_t>(length, 0, size - offset);
  return std::make_shared<FileViewOfPart>(std::move(file), offset, length);
}

}  // namespace platform
