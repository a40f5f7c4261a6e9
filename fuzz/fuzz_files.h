#pragma once
// What the fuzz targets that read files share: each run's input written to
// a file in the process's private temporary directory, registered there
// for clean-up, so that it goes at exit, on a termination signal and on
// the engine's own fatal-error exit alike.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file.h"

namespace fuzzfiles {

// Writes size bytes at offset of the file name in the private temporary
// directory, truncated to offset + size first: the bytes before offset
// read as zeros and take no disk space. Returns the file's path.
inline std::string WriteAt(const std::string& name, int64_t offset, const uint8_t* data, size_t size) {
  const std::string& folder = platform::PrivateTempDir();
  if (folder.empty()) std::abort();
  const std::string path = folder + "/" + name;
  platform::RegisterTempFile(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (::ftruncate(fd, offset) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<int64_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace fuzzfiles
