#pragma once
// Owners of the private temporary directories. Each process's directory
// <base>/zembra-XXXXXX has a lock file beside it, <base>/zembra-XXXXXX.lock,
// on which the owner holds an flock for as long as it lives; the kernel
// drops the flock when the process dies, however it dies. So a directory
// whose lock file can be locked belongs to no living process: a later
// start removes it (its files, then itself), which leaves at most one
// directory behind after a SIGKILL.

#include <string>

namespace platform {

// Suffix of the lock file beside a directory.
inline constexpr const char* kTempDirLockSuffix = ".lock";

// The folder the private directories are made in: $TMPDIR, or /tmp.
std::string TempDirBase();

// Removes every zembra-XXXXXX directory under base, with its lock file,
// that belongs to this user and whose owner is gone. Directories without a
// lock file (an older engine's, or anyone else's) are left alone.
void RemoveStaleTempDirs(const std::string& base);

// Makes dir's lock file, locked by this process: made under a name of its
// own and locked first, then renamed into place, so that no other process
// ever sees it unlocked while this one lives. Returns the open descriptor
// (kept for the process's life), or -1 when the file cannot be made.
int ClaimTempDir(const std::string& dir);

}  // namespace platform
