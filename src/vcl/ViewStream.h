#pragma once
// TViewStream: a read-only stream over a range of a file read in place
// (platform::FileView). Each stream has its own position, so streams over
// one file may be used by different threads at once; the file stays open
// as long as any of them lives.

#include <cstdint>
#include <memory>

#include "vcl/Classes.h"

namespace platform {
class FileView;
}

class TViewStream : public TStream {
 public:
  // The bytes start .. start + size of file; both must lie inside it.
  TViewStream(std::shared_ptr<const platform::FileView> file, int64_t start, int64_t size);
  // Reads transfer what the range holds from the position; an OS error
  // reads as the end.
  int64_t Read(void* buffer, int64_t count) override;
  // Read only: nothing is written.
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Size() const override { return size_; }

 private:
  std::shared_ptr<const platform::FileView> file_;
  int64_t start_;
  int64_t size_;
};
