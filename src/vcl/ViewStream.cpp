/*
 * Reads a window of size_ bytes, beginning at start_, from a shared file view; position_ counts
 * from the window's start.
 */
#include "vcl/ViewStream.h"

#include <algorithm>

#include "platform/file.h"

TViewStream::TViewStream(std::shared_ptr<const platform::FileView> file, int64_t start, int64_t size)
    : file_(std::move(file)), start_(start), size_(size) {}

int64_t TViewStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  // With 10 bytes left, a request for 20 asks for 10.
  const int64_t n = file_->ReadAt(start_ + position_, buffer, std::min(count, size_ - position_));
  if (n <= 0) return 0;
  position_ += n;
  return n;
}
