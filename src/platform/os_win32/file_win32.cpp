// Files and the private temporary directory on Windows.

#include "platform/os_win32/windows_clean.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/file.h"
#include "platform/os_win32/file_win32.h"

namespace platform {
namespace {

// Wraps Win32 file handles behind the File interface, adds copy, delete and existence helpers, and
// keeps one private temporary directory for the process. PrivateTempDir makes that directory on
// first use together with a lock file, and registered paths collect in a list that RemoveAll later
// deletes along with both. RemoveStaleTempDirs does the same for directories whose owners have
// ended, telling them apart by whether the lock file can be deleted.
class Win32File final : public File {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  ~Win32File() override { CloseHandle(h_); }
  // Loops because ReadFile takes a 32-bit length: a 2.5 GiB request goes out as 1, 1 and 0.5 GiB.
  // End of file gives a short count; an error gives -1 even when earlier rounds delivered bytes.
  int64_t Read(void* buffer, int64_t count) override {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
      DWORD got = 0;
      if (!ReadFile(h_, out + done, want, &got, nullptr)) return -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t done = 0;
    auto* in = static_cast<const char*>(buffer);
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
      DWORD put = 0;
      // A write that succeeds with zero bytes counts as failure, since the loop would otherwise
      // never advance. So for a positive count the result is the full count or -1.
      if (!WriteFile(h_, in + done, want, &put, nullptr) || put == 0) return -1;
      done += put;
    }
    return done;
  }
  int64_t Seek(int64_t position) override {
    LARGE_INTEGER to, now;
    to.QuadPart = position;
    if (!SetFilePointerEx(h_, to, &now, FILE_BEGIN)) return -1;
    return now.QuadPart;
  }
  int64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(h_, &size) ? size.QuadPart : -1;
  }

 private:
  HANDLE h_;
};

// Not recursive: RemoveAll must not lock it, because RemovePrivateTempDir already holds it when
// calling.
std::mutex gTempMutex;
std::string gTempDir;
std::vector<std::string> gTempFiles;
HANDLE gTempDirLock = INVALID_HANDLE_VALUE;  // <gTempDir>.lock, held unshared

// The lock handle is closed only after the directory is removed, so another start cannot claim the
// directory meanwhile. It must be closed before the lock file is deleted, as it was opened without
// delete sharing.
void RemoveAll() {
  // Newest first, so that a registered directory goes after its files.
  for (auto it = gTempFiles.rbegin(); it != gTempFiles.rend(); ++it) {
    // DeleteFileA fails on a directory, so a registered directory falls through to
    // RemoveDirectoryA, which needs it empty.
    if (!it->empty() && !DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
  }
  if (!gTempDir.empty()) RemoveDirectoryA(gTempDir.c_str());
  if (gTempDirLock != INVALID_HANDLE_VALUE) {
    CloseHandle(gTempDirLock);
    gTempDirLock = INVALID_HANDLE_VALUE;
    DeleteFileA((gTempDir + ".lock").c_str());
  }
}

// The user's own temporary folder, with its closing backslash; empty when
// the system gives none.
std::string TempBase() {
  char base[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof base, base);
  // When the buffer is too small, the call returns the size needed instead of filling it, hence
  // the upper check.
  return n == 0 || n > MAX_PATH ? std::string() : std::string(base, n);
}

}  // namespace

std::unique_ptr<File> OpenFile(const std::string& path, FileAccess access) {
  DWORD rights = GENERIC_READ;
  DWORD share = FILE_SHARE_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (access) {
    case FileAccess::kReadExclusive: share = 0; break;
    case FileAccess::kReadShared: break;
    case FileAccess::kCreate:
      rights |= GENERIC_WRITE;
      share = 0;
      disposition = CREATE_ALWAYS;
      break;
    case FileAccess::kCreateNew:
      rights |= GENERIC_WRITE;
      share = 0;
      disposition = CREATE_NEW;
      break;
  }
  HANDLE h = CreateFileA(path.c_str(), rights, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(h);
}

bool CopyFile(const std::string& source, const std::string& target) {
  return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

// Copies in 64 KiB pieces: 150000 bytes take reads of 65536, 65536 and 18928, then a zero read
// that ends the loop.
CopyResult CopyFileExclusive(const std::string& source, const std::string& target) {
  auto in = OpenFile(source, FileAccess::kReadShared);
  if (!in) return CopyResult::kSourceUnreadable;
  auto out = OpenFile(target, FileAccess::kCreateNew);
  if (!out) return GetLastError() == ERROR_FILE_EXISTS ? CopyResult::kTargetExists : CopyResult::kTargetFailed;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int64_t n = in->Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (n < 0 || (n > 0 && out->Write(buffer.data(), n) != n)) {
      // The target is open unshared, so it must be closed before it can be deleted. CREATE_NEW
      // ensures that the partial file removed here is one this call made.
      out.reset();
      DeleteFileA(target.c_str());
      return n < 0 ? CopyResult::kSourceUnreadable : CopyResult::kTargetFailed;
    }
    if (n == 0) return CopyResult::kCopied;
  }
}

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char PathSeparator() { return '\\'; }

// Returns an empty string on failure, and a later call tries again. The reference is to the global
// itself, so it reads empty after RemovePrivateTempDir.
const std::string& PrivateTempDir() {
  std::lock_guard lock(gTempMutex);
  if (gTempDir.empty()) {
    // The user's own temporary folder; a new directory in it, made
    // exclusively (CreateDirectory fails when the name exists).
    const std::string base = TempBase();
    if (base.empty()) return gTempDir;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    unsigned seed = static_cast<unsigned>(counter.QuadPart) ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
      seed = seed * 1103515245u + 12345u;
      char name[32];
      wsprintfA(name, "zembra-%08lx", static_cast<unsigned long>(seed));
      const std::string dir = base + name;
      if (CreateDirectoryA(dir.c_str(), nullptr)) {
        gTempDir = dir;
        // Made and opened at once, unshared: no other start can delete it
        // while this process lives.
        gTempDirLock = CreateFileA((dir + ".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        // The directory can be made again after RemovePrivateTempDir, but the exit handler is
        // registered just once.
        static bool installed = false;
        if (!installed) {
          installed = true;
          std::atexit([] { RemovePrivateTempDir(); });
        }
        break;
      }
      // Only a name collision is worth another seed; other errors would recur with the next name.
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
  }
  return gTempDir;
}

bool RegisterTempFile(const std::string& path) {
  std::lock_guard lock(gTempMutex);
  if (path.empty()) return false;
  // A path already listed counts as success and keeps its place in the removal order.
  for (const std::string& f : gTempFiles) {
    if (f == path) return true;
  }
  gTempFiles.push_back(path);
  return true;
}

void UnregisterTempFile(const std::string& path) {
  std::lock_guard lock(gTempMutex);
  for (std::string& f : gTempFiles) {
    // Blanks the entry instead of erasing it; RemoveAll skips empty strings.
    if (f == path) f.clear();
  }
}

// Runs without taking the mutex and leaves the list and directory name set.
void RemoveTempFilesNow() noexcept { RemoveAll(); }

void RemoveStaleTempDirs() {
  const std::string base = TempBase();
  if (base.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE locks = FindFirstFileA((base + "zembra-*.lock").c_str(), &found);
  if (locks == INVALID_HANDLE_VALUE) return;
  do {
    const std::string lock = base + found.cFileName;
    // A living show holds its lock file open unshared: it cannot be deleted.
    if (!DeleteFileA(lock.c_str())) continue;
    // Of two starts at once, only the one that deleted the lock file gets here. Dropping the five
    // characters of ".lock" turns zembra-0000abcd.lock into zembra-0000abcd.
    const std::string dir = lock.substr(0, lock.size() - 5);
    WIN32_FIND_DATAA file;
    HANDLE files = FindFirstFileA((dir + "\\*").c_str(), &file);
    if (files != INVALID_HANDLE_VALUE) {
      do {
        // The listing includes "." and "..", on which the delete simply fails.
        DeleteFileA((dir + "\\" + file.cFileName).c_str());
      } while (FindNextFileA(files, &file));
      FindClose(files);
    }
    RemoveDirectoryA(dir.c_str());
  } while (FindNextFileA(locks, &found));
  FindClose(locks);
}

// Clears the names after removal, so the next PrivateTempDir call makes a new directory.
void RemovePrivateTempDir() {
  std::lock_guard lock(gTempMutex);
  RemoveAll();
  gTempFiles.clear();
  gTempDir.clear();
}

}  // namespace platform
