#pragma once
// The pictures of a manifest converted on every core ahead of the reading
// that needs them: the manifest names all its pictures up front, and the
// reading then takes each result in its own order. A result is used only
// for the very bytes the reading has (a file changed in between is
// converted again from what the reading read); a picture that failed is
// left to the reading, which reports it with its file and line. A JPEG
// shrunk on load is converted from its file (ImportPictureFile): its
// bytes, once hashed and checked whole, are not held while it converts.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pack/lib/picture_import.h"

struct PictureJob {
  std::string path;
  PictureOptions options;
};

class PicturePrefetch {
 public:
  // Starts converting the jobs on one thread per core (at most one per
  // job). Pictures start in the jobs' order, each once the memory it
  // takes (ImportWorkingBytes) fits the budget beside those converting and
  // the results not yet taken; a picture larger than the budget converts
  // alone.
  explicit PicturePrefetch(std::vector<PictureJob> jobs);
  // Waits for the threads; results not taken are dropped.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The converted picture of a job for path and options, when it was made
  // from exactly bytes; waits for it. Each job's result is taken once.
  std::optional<std::vector<uint8_t>> Take(const std::string& path, const PictureOptions& options,
                                           const std::vector<uint8_t>& bytes);

  // The memory the pictures converting and converted but not taken may
  // hold, in bytes.
  static constexpr uint64_t kBudgetBytes = uint64_t{220} << 20;
  // The most bytes held at once so far (by the estimates); for the tests.
  uint64_t PeakHeldBytes() const;

 private:
  enum class State { kQueued, kRunning, kDone };
  struct Slot {
    PictureJob job;
    State state = State::kQueued;
    bool taken = false;
    bool ok = false;
    bool unread = false;  // its file could not be read: it never runs
    uint64_t held = 0;    // bytes of the budget it holds
    uint64_t sourceHash = 0;
    size_t sourceSize = 0;
    std::vector<uint8_t> jpeg;
  };
  void Work();
  // Moves the turn to start past the jobs that will never start.
  void SkipTurns();

  std::vector<Slot> slots_;
  size_t next_ = 0;  // the next job a thread takes up
  size_t turn_ = 0;  // the next job that may start converting
  bool stopping_ = false;
  uint64_t held_ = 0;     // bytes held by running jobs and untaken results
  uint64_t peakHeld_ = 0;
  size_t running_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};
