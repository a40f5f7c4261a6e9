// The file a show is read from, opened read-only and shared for reading:
// every read names its own offset, so threads read side by side and the
// address space of the 32-bit process holds only what is being read.

#include "platform/os_win32/windows_clean.h"

#include <algorithm>

#include "platform/file.h"

namespace platform {
namespace {

class SharedFileView final : public FileView {
 public:
  SharedFileView(HANDLE h, int64_t size) : h_(h), size_(size) {}
  ~SharedFileView() override { CloseHandle(h_); }
  int64_t Size() const override { return size_; }
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const override {
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      // A read with an offset of its own does not depend on the handle's
      // file pointer, so reads from several threads do not disturb each
      // other.
      OVERLAPPED at{};
      const int64_t from = offset + done;
      at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      const DWORD want = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
      DWORD got = 0;
      if (!ReadFile(h_, out + done, want, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? done : -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE h_;
  int64_t size_;
};

}  // namespace

std::unique_ptr<FileView> OpenFileView(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<SharedFileView>(h, size.QuadPart);
}

}  // namespace platform
