/*
 * Turns virtual time done, frame count and elapsed wall time into throttled reports on standard
 * error. Update drops reports that come too soon, then prints a plain line or redraws
 * FormatProgress's text. drawn_ arms that throttle and tells Finish whether a line needs erasing.
 */
#include "render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

void FormatProgress(char* line, int size, int64_t doneMs, int64_t totalMs, int64_t frames, double wallSeconds) {
  const double fps = wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0.0;
  if (totalMs <= 0) {
    // The length is not known before the end (a video of one pass).
    std::snprintf(line, static_cast<size_t>(size), "%.1f s  %.1f fps", static_cast<double>(doneMs) / 1000.0, fps);
    return;
  }
  char left[32] = "--:--";
  if (doneMs > 0 && wallSeconds > 0) {
    // Assumes the average speed so far holds: 12000 of 60000 ms done in 4.6 s leaves 4.6 * 48000 /
    // 12000 = 18.4 s, shown as 0:18.
    const double rest = wallSeconds * static_cast<double>(std::max<int64_t>(totalMs - doneMs, 0)) /
                        static_cast<double>(doneMs);
    const auto seconds = static_cast<long long>(rest + 0.5);
    std::snprintf(left, sizeof left, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  std::snprintf(line, static_cast<size_t>(size), "%.1f s / %.1f s  %.1f fps  %s left",
                static_cast<double>(doneMs) / 1000.0, static_cast<double>(totalMs) / 1000.0, fps, left);
}

TProgress::TProgress(int64_t totalMs, bool quiet, bool lines)
    : on_(lines || (!quiet && ::isatty(STDERR_FILENO) == 1)), lines_(lines), totalMs_(totalMs), start_(Clock::now()) {}

void TProgress::Update(int64_t doneMs, int64_t frames) {
  if (!on_) return;
  // The first report, and those at or past a known total, skip the 200 ms limit.
  const Clock::time_point now = Clock::now();
  // A few redraws a second are enough to read, and cost nothing.
  if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(200) && (totalMs_ <= 0 || doneMs < totalMs_)) return;
  lastDrawn_ = now;
  if (lines_) {
    std::fprintf(stderr, "progress %lld %lld\n", static_cast<long long>(doneMs), static_cast<long long>(totalMs_));
    std::fflush(stderr);
    drawn_ = true;
    return;
  }
  char line[128];
  FormatProgress(line, sizeof line, doneMs, totalMs_, frames, std::chrono::duration<double>(now - start_).count());
  // \r and the erase-to-end-of-line sequence keep it one line.
  std::fprintf(stderr, "\r%s\033[K", line);
  std::fflush(stderr);
  drawn_ = true;
}

void TProgress::Finish() {
  // Clearing drawn_ below makes a repeated call, such as the destructor's, do nothing.
  if (!drawn_ || lines_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}
