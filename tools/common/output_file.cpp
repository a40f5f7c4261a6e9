/*
 * Replaces a target in one step: Create opens a randomly named temporary file beside it, the
 * caller fills that file by descriptor, stream or name, and Commit renames it into place.
 * IdentifyInputs and CheckTarget serve a caller's test beforehand and compare device and inode,
 * not names. The temporary name is registered with the platform before the file exists and
 * unregistered after it is renamed or removed. Abandon is the common way out: the destructor, a
 * failed Commit and a repeated Create all go through it.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/file.h"

namespace outfile {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The process's umask, read without changing it (umask() would, for a
// moment, for every thread).
mode_t Umask() {
  // Worked out once, on the first call; a later change of the umask is not seen. The text is
  // octal, so "0022" becomes 18.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    // Without a readable Umask line the mask can be read only by setting it, so it is put back at
    // once.
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
  }();
  return mask;
}

// Raising the signal again under its default action makes the process end by that signal, which is
// what its parent then sees.
void OnEndingSignal(int sig) {
  platform::RemoveTempFilesNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

std::vector<TInput> IdentifyInputs(const std::vector<std::string>& paths) {
  std::vector<TInput> inputs;
  for (const std::string& path : paths) {
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) inputs.push_back({path, st.st_dev, st.st_ino});
  }
  return inputs;
}

std::string CheckTarget(const std::string& path, const std::vector<TInput>& inputs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A missing folder gives ENOENT as well; it passes here and fails in Create.
    if (errno == ENOENT) return {};  // a new file (or a link to none)
    return path + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return path + ": it is " + KindOf(st.st_mode) + "; only a regular file is written";
  for (const TInput& input : inputs) {
    if (input.device == st.st_dev && input.inode == st.st_ino)
      return path + ": it is " + input.path + ", which this run reads";
  }
  return {};
}

bool SameTarget(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  // The part of a path that exists is resolved and the rest only tidied, so targets not yet made
  // can be compared.
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  if (!ea && !eb && ca == cb) return true;
  struct stat sa {}, sb {};
  // Two hard links have different paths but one inode, which only this comparison finds.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

TOutputFile::~TOutputFile() { Abandon(); }

bool TOutputFile::Create(const std::string& path, std::string& error) {
  Abandon();
  // A link is followed: the file it names is replaced, the link stays.
  std::string target = path;
  std::error_code linkError;
  if (std::filesystem::is_symlink(path, linkError)) {
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), linkError);
    if (!linkError) target = resolved.string();
  }
  // The name is in the clean-up before the file exists: a signal that
  // comes while it is made (on any thread) cannot leave it behind. Its
  // random part is long enough that no other file has it.
  std::string name;
  int fd = -1;
  // Only a name already taken leads to another round; sixteen of them in a row end in failure.
  for (int attempt = 0; fd < 0; ++attempt) {
    uint8_t random[8] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random) || attempt == 16) {
      errno_ = errno != 0 ? errno : EEXIST;
      error = "Cannot create file " + path;
      return false;
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    name = target + ".";
    // Five bits of each byte choose a digit: 43 % 32 is 11, the letter b. Eight digits hold 40
    // random bits.
    for (const uint8_t b : random) name += kDigits[b % 32];
    platform::RegisterTempFile(name);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Saved first, since unregistering may change errno.
      const int why = errno;
      platform::UnregisterTempFile(name);
      if (why != EEXIST) {
        errno_ = why;
        error = "Cannot create file " + path;
        return false;
      }
    }
  }
  fd_ = fd;
  temp_ = name;
  path_ = target;
  return true;
}

std::FILE* TOutputFile::Stream() {
  // The stream takes over the descriptor: fclose closes both, so Commit and Abandon close one or
  // the other, not both.
  if (stream_ == nullptr && fd_ >= 0) stream_ = ::fdopen(fd_, "w+b");
  return stream_;
}

bool TOutputFile::Commit(unsigned mode, std::string& error, bool sync) {
  if (fd_ < 0) {
    error = "Cannot write file " + path_;
    return false;
  }
  // The order matters: buffered bytes must reach the file before fsync, and the rename waits until
  // closing has succeeded too. After a failure the later steps are skipped, except the close, and
  // why keeps the first error.
  bool ok = stream_ == nullptr || std::fflush(stream_) == 0;
  int why = ok ? 0 : errno;
  // Mode 0666 under a umask of 022 becomes 0644.
  if (ok && ::fchmod(fd_, static_cast<mode_t>(mode) & ~Umask()) != 0) ok = false, why = errno;
  if (ok && sync && ::fsync(fd_) != 0) ok = false, why = errno;
  const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (ok && closed != 0) ok = false, why = errno;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) ok = false, why = errno;
  if (!ok) {
    errno_ = why;
    error = "Cannot write file " + path_ + ": " + std::strerror(why);
    Abandon();
    return false;
  }
  platform::UnregisterTempFile(temp_);
  temp_.clear();
  return true;
}

void TOutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    // Unregistered after the unlink, so a signal in between finds a missing file, not a forgotten
    // one.
    platform::UnregisterTempFile(temp_);
    temp_.clear();
  }
}

void CleanUpOnSignals() {
  for (int sig : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

// Handlers are inherited through fork, so the child has to drop them itself.
void DetachChildFromCleanUp() {
  for (int sig : kEndingSignals) ::signal(sig, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

}  // namespace outfile
