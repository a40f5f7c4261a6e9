#include "pack/lib/picture_prefetch.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>

#include "pack/lib/input_files.h"
#include "pack/lib/package_writer.h"

namespace {

uint64_t HashOf(const std::vector<uint8_t>& bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The first kPictureHeadBytes of the regular file at path (never waiting
// on a FIFO) and its size; false when it is no regular file or cannot be
// read.
bool ReadHead(const std::string& path, std::vector<uint8_t>& head, int64_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    size = st.st_size;
    head.resize(static_cast<size_t>(std::min<int64_t>(st.st_size, static_cast<int64_t>(kPictureHeadBytes))));
    size_t done = 0;
    while (done < head.size()) {
      const ssize_t n = ::read(fd, head.data() + done, head.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    head.resize(done);
  }
  ::close(fd);
  return ok;
}

bool SameOptions(const PictureOptions& a, const PictureOptions& b) {
  return a.quality == b.quality && a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight && a.mask == b.mask;
}

}  // namespace

PicturePrefetch::PicturePrefetch(std::vector<PictureJob> jobs) {
  slots_.resize(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) slots_[i].job = std::move(jobs[i]);
  // Every core: the budget, not the thread count, bounds the memory.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t count = std::min(cores, slots_.size());
  if (count > 1) SetPictureLibraryThreads(1);
  for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

PicturePrefetch::~PicturePrefetch() {
  {
    // Jobs not started yet are not started any more.
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = slots_.size();
    stopping_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

uint64_t PicturePrefetch::PeakHeldBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peakHeld_;
}

void PicturePrefetch::SkipTurns() {
  while (turn_ < slots_.size() && (slots_[turn_].unread || (slots_[turn_].taken && slots_[turn_].state == State::kQueued)))
    ++turn_;
}

void PicturePrefetch::Work() {
  for (;;) {
    size_t index = 0;
    PictureJob job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= slots_.size()) return;
      index = next_++;
      if (slots_[index].taken) continue;  // the reading did without it
      job = slots_[index].job;
    }
    // Only the header first: the file is read whole once it may start.
    std::vector<uint8_t> head;
    int64_t fileSize = 0;
    bool read = ReadHead(job.path, head, fileSize);
    const uint64_t need = read ? ImportWorkingBytes(head, static_cast<uint64_t>(fileSize), job.options, true) : 0;
    head = {};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      Slot& slot = slots_[index];
      if (!read) {
        slot.unread = true;
        slot.state = State::kDone;
        SkipTurns();
        changed_.notify_all();
        continue;
      }
      // In the jobs' order, so that the job the reading waits for is never
      // passed by later ones; with nothing converting, whatever it needs.
      changed_.wait(lock, [&] {
        return stopping_ || slot.taken || (turn_ == index && (running_ == 0 || held_ + need <= kBudgetBytes));
      });
      if (stopping_ || slot.taken) {
        SkipTurns();
        changed_.notify_all();
        if (stopping_) return;
        continue;
      }
      ++turn_;
      SkipTurns();
      slot.state = State::kRunning;
      slot.held = need;
      held_ += need;
      peakHeld_ = std::max(peakHeld_, held_);
      ++running_;
      changed_.notify_all();
    }
    // By the packer's rules for the files it reads (a FIFO is never
    // waited on); one refused here is refused again, with its reason, when
    // the manifest's reading comes to it.
    std::vector<uint8_t> bytes;
    InputIdentity identity;
    try {
      bytes = ReadRegularFile(job.path, kMaxPackageEnd, &identity);
    } catch (const PackError&) {
    }
    bool ok = false;
    std::vector<uint8_t> jpeg;
    const uint64_t hash = HashOf(bytes);
    const size_t size = bytes.size();
    try {
      if (!bytes.empty()) {
        // The file decoded again is still the one hashed.
        const std::function<bool()> unchanged = [&identity] {
          try {
            CheckUnchanged(identity);
            return true;
          } catch (const PackError&) {
            return false;
          }
        };
        jpeg = ImportPictureFile(std::move(bytes), job.path, unchanged, job.options).jpeg;
        ok = true;
      }
    } catch (const std::exception&) {
      // The reading converts it again and reports why it fails.
    }
    bytes = {};
    // The picture library's strips are freed into the heap of whichever of
    // its threads made them; given back to the system after each picture,
    // what the threads keep stays near what the budget counts (without it,
    // about 10 MB more a thread over a show). AddressSanitizer's allocator
    // is not the C library's, whose trim would walk arenas that were never
    // made.
#ifndef __SANITIZE_ADDRESS__
    malloc_trim(0);
#endif
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[index];
    // Until it is taken the result holds only its own bytes.
    held_ -= slot.held;
    slot.held = jpeg.size();
    held_ += slot.held;
    --running_;
    slot.state = State::kDone;
    slot.ok = ok;
    slot.sourceHash = hash;
    slot.sourceSize = size;
    slot.jpeg = std::move(jpeg);
    changed_.notify_all();
  }
}

std::optional<std::vector<uint8_t>> PicturePrefetch::Take(const std::string& path, const PictureOptions& options,
                                                          const std::vector<uint8_t>& bytes) {
  // Hashed before the lock: the threads finishing and starting pictures
  // do not wait on it.
  const uint64_t hash = HashOf(bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.taken || slot.job.path != path || !SameOptions(slot.job.options, options)) continue;
    changed_.wait(lock, [&slot] { return slot.state == State::kDone; });
    slot.taken = true;
    held_ -= slot.held;
    slot.held = 0;
    changed_.notify_all();
    if (!slot.ok || slot.sourceSize != bytes.size() || slot.sourceHash != hash) return std::nullopt;
    return std::move(slot.jpeg);
  }
  return std::nullopt;
}
