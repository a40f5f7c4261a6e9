#pragma once
// Files and the private temporary directory: the OS pieces the streams and
// the package access need. One implementation per OS (os_posix/, os_win32/); the
// headless platform uses the host's files.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class FileAccess {
  kReadExclusive,  // read only; no other opener may read or write meanwhile
  kReadShared,     // read only; others may read
  kCreate,         // created or truncated, read and write, private to the user
  kCreateNew,      // like kCreate, but fails when the file exists
};

// An open file. Read and Write move the position; both return the number of
// bytes transferred (fewer at the end of the file), or -1 on an OS error.
class File {
 public:
  virtual ~File() = default;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Sets the position from the start; returns the new position or -1.
  virtual int64_t Seek(int64_t position) = 0;
  virtual int64_t Size() = 0;
};

// Opens path; nullptr when the OS refuses (missing file, no right, locked).
std::unique_ptr<File> OpenFile(const std::string& path, FileAccess access);

// Copies a whole file, replacing target. False when any step failed; a
// failed copy leaves no partial target behind.
bool CopyFile(const std::string& source, const std::string& target);

// How CopyFileExclusive ended.
enum class CopyResult {
  kCopied,
  kSourceUnreadable,  // the source cannot be opened or read
  kTargetExists,      // a file of that name exists already; it is untouched
  kTargetFailed,      // the target cannot be created or written
};

// Copies a whole file to a new target that is created exclusively (never an
// existing file, never through a link someone planted) and readable and
// writable by the current user only. Every result other than kCopied leaves
// no target behind (except kTargetExists, where the target is not ours).
CopyResult CopyFileExclusive(const std::string& source, const std::string& target);

bool DeleteFile(const std::string& path);
bool FileExists(const std::string& path);

// The separator the host uses in paths.
char PathSeparator();

// A directory of this process only, readable by the current user only,
// created exclusively with a unique name on first use. It and everything
// registered with RegisterTempFile are removed at exit and when the process
// is ended by SIGTERM/SIGINT (posix). Empty when the directory cannot be
// made.
const std::string& PrivateTempDir();

// Adds a file inside PrivateTempDir to the clean-up at exit. The clean-up
// table has a fixed number of slots (the signal handler may not allocate);
// owners unregister the files they delete so that slots are reused. False
// when the table is full. The clean-up goes newest first, and a registered
// directory is removed too once what was registered after it is gone.
bool RegisterTempFile(const std::string& path);

// Takes a file out of the clean-up (its owner deleted it), freeing its slot.
void UnregisterTempFile(const std::string& path);

// Removes the registered files and the directory now (also done at exit).
void RemovePrivateTempDir();

// The same without locking or allocating, for a process about to end
// without its exit handlers (std::_Exit) or from a signal handler.
void RemoveTempFilesNow() noexcept;

}  // namespace platform

namespace platform {

// A file opened read-only and shared with other readers (the running
// executable itself, say), whose bytes any thread may read at any offset,
// several at once: nothing of it is copied when it is opened.
class FileView {
 public:
  virtual ~FileView() = default;
  // The file's size when it was opened.
  virtual int64_t Size() const = 0;
  // Copies up to count bytes from offset into buffer; returns the number
  // copied (fewer at the end of the file, 0 outside it), or -1 on an OS
  // error. Any thread.
  virtual int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const = 0;
};

// Opens path for reading in place; nullptr when the OS refuses.
std::unique_ptr<FileView> OpenFileView(const std::string& path);

}  // namespace platform

namespace platform {

// The length bytes of file from offset on, as a file of their own: offset
// 0 of the part is offset of file, its size is length (cut at the file's
// end), and reads never reach outside it. The part keeps file open; it
// reads from it when read, never before.
std::shared_ptr<const FileView> FileViewPart(std::shared_ptr<const FileView> file, int64_t offset, int64_t length);

}  // namespace platform
