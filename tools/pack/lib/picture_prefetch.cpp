#include "pack/lib/picture_prefetch.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "pack/lib/input_files.h"
#include "pack/lib/package_writer.h"

namespace {

// The source pixels converted at once, at most: a conversion holds about
// 2.5 bytes a source pixel (shrink-on-load halves a photo's sides first),
// so four 12-megapixel photos at a time keep a pack near 200 MB. A larger
// picture runs alone.
constexpr uint64_t kPixelsInFlight = uint64_t{48} << 20;
// Threads beyond what the budget lets work would only wait, each with a
// source file read and an allocator arena of its own.
constexpr size_t kMaxThreads = 4;

uint64_t HashOf(const std::vector<uint8_t>& bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool SameOptions(const PictureOptions& a, const PictureOptions& b) {
  return a.quality == b.quality && a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight && a.mask == b.mask;
}

}  // namespace

PicturePrefetch::PicturePrefetch(std::vector<PictureJob> jobs) {
  slots_.resize(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) slots_[i].job = std::move(jobs[i]);
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t count = std::min({cores, slots_.size(), kMaxThreads});
  if (count > 1) SetPictureLibraryThreads(1);
  for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

PicturePrefetch::~PicturePrefetch() {
  {
    // Jobs not started yet are not started any more.
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = slots_.size();
  }
  for (std::thread& thread : threads_) thread.join();
}

void PicturePrefetch::Work() {
  for (;;) {
    size_t index = 0;
    PictureJob job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= slots_.size()) return;
      index = next_++;
      job = slots_[index].job;
    }
    bool ok = false;
    uint64_t hash = 0;
    size_t size = 0;
    std::vector<uint8_t> jpeg;
    // By the packer's rules for the files it reads (a FIFO is never
    // waited on); one refused here is refused again, with its reason, when
    // the manifest's reading comes to it.
    std::vector<uint8_t> bytes;
    bool read = false;
    try {
      bytes = ReadRegularFile(job.path, kMaxPackageEnd);
      read = true;
    } catch (const PackError&) {
    }
    if (read) {
      hash = HashOf(bytes);
      size = bytes.size();
      const uint64_t pixels = PicturePixels(bytes);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        budget_.wait(lock, [this, pixels] { return inFlight_ == 0 || inFlight_ + pixels <= kPixelsInFlight; });
        inFlight_ += pixels;
      }
      try {
        jpeg = ImportPicture(bytes, job.options).jpeg;
        ok = true;
      } catch (const std::exception&) {
        // The reading converts it again and reports why it fails.
      }
      std::lock_guard<std::mutex> lock(mutex_);
      inFlight_ -= pixels;
      budget_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[index];
    slot.done = true;
    slot.ok = ok;
    slot.sourceHash = hash;
    slot.sourceSize = size;
    slot.jpeg = std::move(jpeg);
    finished_.notify_all();
  }
}

std::optional<std::vector<uint8_t>> PicturePrefetch::Take(const std::string& path, const PictureOptions& options,
                                                          const std::vector<uint8_t>& bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.taken || slot.job.path != path || !SameOptions(slot.job.options, options)) continue;
    finished_.wait(lock, [&slot] { return slot.done; });
    slot.taken = true;
    if (!slot.ok || slot.sourceSize != bytes.size() || slot.sourceHash != HashOf(bytes)) return std::nullopt;
    return std::move(slot.jpeg);
  }
  return std::nullopt;
}
