#pragma once
// How the tools write a file a user may own (a show, a video, a GIF, a
// sound file, a frame, a manifest): never over one of the run's inputs,
// never into a FIFO or a device, and never half. The bytes go to a
// temporary file beside the target, which takes the target's name only
// once it is complete; a write that fails (a full disk) and a run that is
// ended by SIGINT, SIGTERM or SIGHUP leave no temporary file, and the
// target as it was.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace outfile {

// A file the run reads, by its device and inode (any link to it is it).
struct TInput {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The inputs among paths that exist (a missing one, a registry file the
// run will create, say, is left out: it cannot be written over).
std::vector<TInput> IdentifyInputs(const std::vector<std::string>& paths);

// Empty when path may be written: it does not exist yet, or it is a
// regular file (reached through any links) that none of inputs is.
// Otherwise the reason, as "PATH: it is a FIFO; only a regular file is
// written" or "PATH: it is INPUT, which this run reads".
std::string CheckTarget(const std::string& path, const std::vector<TInput>& inputs);

// Whether two targets of one run name the same file: the same path once
// links and dots are resolved, or the same existing file.
bool SameTarget(const std::string& a, const std::string& b);

// A file being written: a temporary file in the target's folder, private
// to the user, removed by the destructor (and by the signals above) unless
// Commit renamed it over the target. One thread at a time per object;
// objects on different threads are independent.
class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Creates the temporary file for path; false with "Cannot create file
  // PATH" when its folder cannot take it (Errno says why).
  bool Create(const std::string& path, std::string& error);
  // The temporary file, open for writing (and reading); -1 before Create.
  int Fd() const { return fd_; }
  // The same as a stdio stream (made on first use, owned here).
  std::FILE* Stream();
  // The temporary file's name, for a library that opens files by name.
  const std::string& TempPath() const { return temp_; }
  const std::string& Path() const { return path_; }
  // Flushes what was written (to the disk too when sync), gives the file
  // mode less the umask and renames it over the target; false with
  // "Cannot write file PATH: reason" (the temporary file is gone then).
  bool Commit(unsigned mode, std::string& error, bool sync = true);
  // The system's error number of the last failed Create or Commit.
  int Errno() const { return errno_; }
  // Removes the temporary file now (also done by the destructor).
  void Abandon();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  int errno_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files not yet
// committed (and the platform's own temporary files) before they end the
// process as they would have; a file larger than the process may write
// (SIGXFSZ) fails its write, as a full disk does. Call once at start.
void CleanUpOnSignals();

// In a child made by fork that must not touch the parent's files: the
// signals end it without removing them, and it ends with its parent.
void DetachChildFromCleanUp();

}  // namespace outfile
