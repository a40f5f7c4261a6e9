// Replays a corpus through a fuzz target without libFuzzer, the way the
// normal test run checks the seeds and the kept findings: every regular
// file under the given folders, once each, in name order. A crash or a
// sanitizer report fails the run; so does an empty corpus, which would
// check nothing. With --each-in-child every input runs in a process of its
// own, for a target whose inputs may end the process by the engine's rules
// (exit code 1 after the "Application Error" box): an exit with 0 or 1
// passes, a signal or any other code fails.
//   fuzz_replay [--each-in-child] DIR...

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  bool eachInChild = false;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--each-in-child") == 0) {
      eachInChild = true;
      continue;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "fuzz_replay: no inputs found\n");
    return 1;
  }
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!eachInChild) {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      continue;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      // The child's own exit handlers remove its temporary files.
      std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      std::fprintf(stderr, "fuzz_replay: %s ended with status %d\n", path.c_str(), status);
      return 1;
    }
  }
  std::printf("fuzz_replay: %zu inputs without a fault\n", files.size());
  return 0;
}
