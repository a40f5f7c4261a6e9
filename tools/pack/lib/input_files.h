#pragma once
// The files the packer reads and writes. It reads only regular files (a
// directory, a device or a FIFO named as a picture, a track, the manifest
// or the engine is refused, and a FIFO is never opened in a way that could
// block), no more of one than a package can hold, and notices a file that
// changed between its reading and the writing of the package. It writes
// only a regular file, never over one of the files it read.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Which file, and how it was when it was read.
struct InputIdentity {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
};

// The package's offsets and lengths are 32-bit signed numbers: the whole
// file must end by this offset.
inline constexpr int64_t kMaxPackageEnd = INT32_MAX;

// Reads the regular file at path whole. Throws PackError "<path>: <reason>"
// when it is anything else (a directory, a device, a FIFO, a socket),
// cannot be read, holds more than limit bytes, or changes while it is read.
// identity, when given, receives what the file was.
std::vector<uint8_t> ReadRegularFile(const std::string& path, int64_t limit, InputIdentity* identity = nullptr);

// The size of the regular file at path, by the same rules, without reading
// it (so that a file too large for the package is refused before it is
// read).
int64_t RegularFileSize(const std::string& path);

// Throws PackError "<path> changed while the show was packed" when a file
// read earlier is no longer what it was.
void CheckUnchanged(const InputIdentity& input);

// Throws PackError when out names something other than a regular file (a
// device, a directory, a FIFO, a link), or one of the files read.
void CheckOutputPath(const std::string& out, const std::vector<InputIdentity>& inputs);
