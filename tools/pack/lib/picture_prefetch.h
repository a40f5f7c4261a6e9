#pragma once
// The pictures of a manifest converted on every core ahead of the reading
// that needs them: the manifest names all its pictures up front, and the
// reading then takes each result in its own order. A result is used only
// for the very bytes the reading has (a file changed in between is
// converted again from what the reading read); a picture that failed is
// left to the reading, which reports it with its file and line.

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
  // Starts converting the jobs on up to four threads (no more than the
  // machine has cores, at most one per job), as many pictures at once as
  // a memory budget of source pixels allows.
  explicit PicturePrefetch(std::vector<PictureJob> jobs);
  // Waits for the threads; results not taken are dropped.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The converted picture of a job for path and options, when it was made
  // from exactly bytes; waits for it. Each job's result is taken once.
  std::optional<std::vector<uint8_t>> Take(const std::string& path, const PictureOptions& options,
                                           const std::vector<uint8_t>& bytes);

 private:
  struct Slot {
    PictureJob job;
    bool done = false;
    bool taken = false;
    bool ok = false;
    uint64_t sourceHash = 0;
    size_t sourceSize = 0;
    std::vector<uint8_t> jpeg;
  };
  void Work();

  std::vector<Slot> slots_;
  size_t next_ = 0;  // the next job a thread starts
  std::mutex mutex_;
  std::condition_variable finished_;
  uint64_t inFlight_ = 0;  // source pixels being converted now
  std::condition_variable budget_;
  std::vector<std::thread> threads_;
};
