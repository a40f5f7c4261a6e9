#pragma once
// CPU time of another process, for the host benchmarks: the run time of
// every thread from /proc/PID/task/TID/schedstat, in nanoseconds (the
// scheduler's own count, not the 10 ms ticks of /proc/PID/stat).

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace benchcpu {

// Seconds on a CPU of all threads of pid now alive; -1 when the process is
// gone or cannot be read. Threads that ended take their time with them.
inline double ProcessCpuSeconds(pid_t pid) {
  if (pid <= 0) return -1;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  std::filesystem::directory_iterator it(tasks, error);
  if (error) return -1;
  unsigned long long total = 0;
  for (const auto& entry : it) {
    std::FILE* f = std::fopen((entry.path() / "schedstat").c_str(), "r");
    if (f == nullptr) continue;
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) == 1) total += ns;
    std::fclose(f);
  }
  // A zombie has no threads left to read.
  return total > 0 ? static_cast<double>(total) * 1e-9 : -1;
}

}  // namespace benchcpu

namespace benchcpu {

// Voluntary context switches (each one a sleep the thread woke from) of a
// process's main thread and, summed, of its other threads now alive.
struct WakeUps {
  long long main = -1;
  long long others = 0;
};

inline long long VoluntarySwitches(const std::filesystem::path& status) {
  std::FILE* f = std::fopen(status.c_str(), "r");
  if (f == nullptr) return -1;
  char line[256];
  long long count = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &count) == 1) break;
  }
  std::fclose(f);
  return count;
}

// The process's peak resident memory (VmHWM) in kilobytes; -1 when it
// cannot be read.
inline long long PeakResidentKb(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lld", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

inline WakeUps ProcessWakeUps(pid_t pid) {
  WakeUps w;
  if (pid <= 0) return w;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  std::filesystem::directory_iterator it(tasks, error);
  if (error) return w;
  for (const auto& entry : it) {
    const long long n = VoluntarySwitches(entry.path() / "status");
    if (n < 0) continue;
    if (entry.path().filename() == std::to_string(pid)) {
      w.main = n;
    } else {
      w.others += n;
    }
  }
  return w;
}

}  // namespace benchcpu
