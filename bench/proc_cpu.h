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
