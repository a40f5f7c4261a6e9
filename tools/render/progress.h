#pragma once
// The export's progress on standard error: one line, rewritten in place,
// with the virtual time done and to do, the frames per second of wall time
// and the time left. Only when standard error is a terminal and not quiet;
// otherwise nothing is printed. The line is redrawn at most a few times a
// second and cleared by Finish. With lines, for a program that reads the
// progress (Zembra Studio), it writes "progress DONE_MS TOTAL_MS" lines
// instead, at most a few a second, terminal or not.

#include <chrono>
#include <cstdint>

class TProgress {
 public:
  TProgress(int64_t totalMs, bool quiet, bool lines = false);
  ~TProgress() { Finish(); }
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // doneMs of virtual time rendered, frames written so far.
  void Update(int64_t doneMs, int64_t frames);
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool on_ = false;
  bool lines_ = false;
  bool drawn_ = false;
  int64_t totalMs_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};

// The line for a state of the export, e.g. "12.0 s / 60.0 s  45.2 fps  0:18 left",
// or with a totalMs of 0 (a length not known yet) "12.0 s  45.2 fps".
// wallSeconds is the wall time the export has taken so far.
void FormatProgress(char* line, int size, int64_t doneMs, int64_t totalMs, int64_t frames, double wallSeconds);
