/*
 * Gives the media readers random access to bytes held in an open file, a shared view or memory.
 * Each ReadAt checks the range first and then delivers the whole count or returns false, so a
 * reader has no short reads to handle.
 */
#include <cstring>

#include "platform/file.h"
#include "platform/media_ffmpeg/media_files.h"

namespace platform {
namespace {

class FileMediaSource final : public MediaSource {
 public:
  explicit FileMediaSource(std::unique_ptr<File> file) : file_(std::move(file)), size_(file_->Size()) {}
  int64_t Size() const override { return size_; }
  bool ReadAt(int64_t offset, void* buffer, int64_t count) override {
    // Subtracting, instead of adding offset and count, cannot overflow. With a size of 100, offset
    // 96 and count 8 are refused, as 8 > 4.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset) return false;
    if (file_->Seek(offset) != offset) return false;
    return file_->Read(buffer, count) == count;
  }

 private:
  std::unique_ptr<File> file_;
  // Initialised from file_, so it must stay declared after it.
  int64_t size_;
};

class ViewSource final : public MediaSource {
 public:
  explicit ViewSource(std::shared_ptr<const FileView> view) : view_(std::move(view)) {}
  int64_t Size() const override { return view_->Size(); }
  bool ReadAt(int64_t offset, void* buffer, int64_t count) override {
    if (offset < 0 || count < 0 || offset > Size() || count > Size() - offset) return false;
    // An empty read within range succeeds without asking the view.
    return count == 0 || view_->ReadAt(offset, buffer, count) == count;
  }

 private:
  std::shared_ptr<const FileView> view_;
};

}  // namespace

std::unique_ptr<MediaSource> ViewMediaSource(std::shared_ptr<const FileView> view) {
  return std::make_unique<ViewSource>(std::move(view));
}

bool MemoryMediaSource::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (offset < 0 || count < 0 || offset > Size() || count > Size() - offset) return false;
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(count));
  return true;
}

std::unique_ptr<MediaSource> OpenMediaSource(const std::string& path) {
  auto file = OpenFile(path, FileAccess::kReadShared);
  // The constructor calls Size() on the file at once, so a null one must stop here.
  if (!file || file->Size() < 0) return nullptr;
  return std::make_unique<FileMediaSource>(std::move(file));
}

}  // namespace platform
