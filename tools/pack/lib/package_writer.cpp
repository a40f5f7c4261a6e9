/*
 * Builds a package in memory or on disk: engine bytes, zero padding up to kDirectoryOffset, a text
 * directory closed by a zero byte, filler, the embedded files back to back, then the settings
 * text. Callers first add files, directory overrides and settings; file contents go straight to a
 * temporary spool while the writer keeps only keys, offsets and lengths. LayOut then fixes the
 * offsets and renders both texts, and WriteTo emits the bytes in that order through a callback.
 * Build collects them in a vector, while Write streams them into an output file that is committed
 * only once complete.
 */
#include "pack/lib/package_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/output_file.h"
#include "pack/lib/setting_keys.h"
#include "show/format/keys.h"
#include "vcl/SysUtils.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// One past the known sections, so lines whose key FindSettingKey doesn't find are written after
// them.
constexpr int kUnknownSection = kSettingsSections + 1;

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append(kLineEnd);
}

}  // namespace

// An unnamed temporary file the embedded files are appended to: in
// $TMPDIR (or /tmp), made without a name where the kernel can
// (O_TMPFILE), otherwise named and unlinked at once. Nothing is left when
// the packer ends, however it ends.
class PackageWriter::Spool {
 public:
  Spool() {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    // O_TMPFILE fails on kernels or file systems without support for it, which leads to the named
    // fallback below.
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string name = dir + "/zembra-pack-spool.XXXXXX";
      // mkostemp overwrites the XXXXXX in place, so it needs a writable buffer ending in a zero
      // byte.
      std::vector<char> path(name.begin(), name.end());
      path.push_back('\0');
      fd_ = ::mkostemp(path.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(path.data());
    }
    if (fd_ < 0) throw PackError("cannot make a temporary file in " + dir + ": " + std::strerror(errno));
  }
  ~Spool() { ::close(fd_); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Appends bytes; returns where they start.
  int64_t Append(const void* data, size_t size) {
    // size_ moves only after the whole block is written. If a write throws, the next Append starts
    // at the same offset and overwrites the partial data.
    const int64_t at = size_;
    size_t done = 0;
    while (done < size) {
      // pwrite may store fewer bytes than asked, so the loop continues from done. The explicit
      // offset means the descriptor's own file position plays no part.
      const ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw PackError(std::string("cannot write the temporary file of the package's files: ") + std::strerror(errno));
      done += static_cast<size_t>(n);
    }
    size_ += static_cast<int64_t>(size);
    return at;
  }

  // Hands length bytes from offset to write, a buffer at a time.
  void CopyOut(int64_t offset, int64_t length, const std::function<void(const void*, size_t)>& write) const {
    // At most 1 MiB is held at once: a file of 2.5 MiB goes out in three pieces when each read is
    // full. A length of 0 gives an empty buffer and no call to write.
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(length, 1 << 20)));
    while (length > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
      const ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 bytes means the spool ends before the recorded length; without this the loop
      // would never finish.
      if (n <= 0) throw PackError(std::string("cannot read the temporary file of the package's files: ") + std::strerror(errno));
      write(buffer.data(), static_cast<size_t>(n));
      offset += n;
      length -= n;
    }
  }

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

void PackageWriter::AddFile(std::string pointerKey, std::string lengthKey, std::string_view bytes) {
  // Made on the first file, so a package without embedded files needs no temporary file.
  if (!spool_) spool_ = std::make_shared<Spool>();
  const int64_t at = spool_->Append(bytes.data(), bytes.size());
  files_.push_back({std::move(pointerKey), std::move(lengthKey), at, static_cast<int64_t>(bytes.size())});
}

void PackageWriter::AddFile(std::string pointerKey, std::string lengthKey,
                            const std::vector<uint8_t>& bytes) {
  AddFile(std::move(pointerKey), std::move(lengthKey),
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Keeps one override per key, ignoring letter case: a second call replaces the value but leaves
// the line's position and first spelling. Raw lines have an empty key and are skipped.
void PackageWriter::SetDirectory(std::string key, std::string value) {
  for (Line& line : directoryOverrides_) {
    if (!line.key.empty() && AnsiSameText(line.key, key)) {
      line.text = std::move(value);
      return;
    }
  }
  directoryOverrides_.push_back({std::move(key), std::move(value)});
}

// The empty key marks a raw line. It never replaces a computed line or an earlier override, so it
// can repeat a key on purpose.
void PackageWriter::AddDirectoryLine(std::string raw) {
  directoryOverrides_.push_back({std::string(), std::move(raw)});
}

void PackageWriter::AddSetting(std::string key, std::string value) {
  // Found by key ignoring letter case, through an index: a show of
  // thousands of pictures has tens of thousands of lines.
  std::string upper = key;
  // The cast to unsigned char keeps bytes above 127 from turning negative where char is signed.
  for (char& c : upper) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
  // The index holds positions, not pointers, so it survives growth of the vectors, but lines must
  // only be appended, never removed or reordered.
  if (auto found = settingIndex_.find(upper); found != settingIndex_.end()) {
    settings_[found->second.first][found->second.second].text = std::move(value);
    return;
  }
  const SettingKeyMatch match = FindSettingKey(key);
  const int section = match.key != nullptr ? match.key->section : kUnknownSection;
  // The index entry is made before push_back, so size() is the position the new line will take: 3
  // when the section already has three lines.
  settingIndex_.emplace(std::move(upper), std::make_pair(section, settings_[section].size()));
  settings_[section].push_back({std::move(key), std::move(value)});
}

// These lines follow all keyed settings, in the order added, and bypass settingIndex_, so they may
// repeat a key.
void PackageWriter::AddSettingsLine(std::string raw) { settingsTail_.push_back(std::move(raw)); }

// Breaks a circle: the directory contains file offsets, which depend on how much room the
// directory takes. The extra 1 is the closing zero byte, so a text of 4096 bytes doesn't fit a
// room of 4096 and the room grows by another step.
int64_t PackageWriter::FirstFileOffset() const {
  // Offsets of more digits make the directory longer, so the room grows
  // until the directory written for it fits.
  int64_t room = room_;
  while (static_cast<int64_t>(DirectoryTextAt(kDirectoryOffset + room).size()) + 1 > room) room += kDirectoryRoom;
  return kDirectoryOffset + room;
}

// The settings start where the last file ends: with the first file at 1000 and lengths 10 and 20,
// this gives 1030.
int64_t PackageWriter::DataPointerAt(int64_t firstFileOffset) const {
  int64_t offset = firstFileOffset;
  for (const EmbeddedFile& file : files_) offset += file.length;
  return offset;
}

std::string PackageWriter::DirectoryText() const { return DirectoryTextAt(FirstFileOffset()); }

std::string PackageWriter::DirectoryTextAt(int64_t firstFileOffset) const {
  // A computed line takes an override of the same key in its place; the
  // remaining overrides follow in the order they were set.
  std::vector<bool> used(directoryOverrides_.size(), false);
  // Marks the override as used so that the loop at the end doesn't write it a second time.
  auto valueOf = [&](const std::string& key, int64_t computed) {
    for (size_t i = 0; i < directoryOverrides_.size(); ++i) {
      const Line& line = directoryOverrides_[i];
      if (!line.key.empty() && AnsiSameText(line.key, key)) {
        used[i] = true;
        return line.text;
      }
    }
    return std::to_string(computed);
  };
  std::string text;
  AppendLine(text, std::string(format::key::DataPointer) + "=" +
                       valueOf(format::key::DataPointer, DataPointerAt(firstFileOffset)));
  // Offsets advance by the real lengths even when an override changes the printed value, so one
  // override never shifts the files after it.
  int64_t offset = firstFileOffset;
  for (const EmbeddedFile& file : files_) {
    const int64_t length = file.length;
    AppendLine(text, file.pointerKey + "=" + valueOf(file.pointerKey, offset));
    AppendLine(text, file.lengthKey + "=" + valueOf(file.lengthKey, length));
    offset += length;
  }
  for (size_t i = 0; i < directoryOverrides_.size(); ++i) {
    if (used[i]) continue;
    const Line& line = directoryOverrides_[i];
    AppendLine(text, line.key.empty() ? line.text : line.key + "=" + line.text);
  }
  return text;
}

std::string PackageWriter::SettingsText() const {
  std::string text;
  for (int section = 1; section <= kUnknownSection; ++section) {
    if (section == kUnknownSection && settings_[section].empty()) break;
    // Known sections get their separator even when empty, so a section's place in the text doesn't
    // depend on which settings were added.
    if (section > 1) AppendLine(text, kSectionSeparator);
    for (const Line& line : settings_[section]) AppendLine(text, line.key + "=" + line.text);
  }
  for (const std::string& raw : settingsTail_) AppendLine(text, raw);
  return text;
}

// Checks both limits before anything is written. Because the engine must end before
// kDirectoryOffset, the padding size computed in WriteTo can't go below zero.
PackageWriter::Layout PackageWriter::LayOut(size_t engineSize) const {
  if (static_cast<int64_t>(engineSize) >= kDirectoryOffset) {
    throw PackError("the engine is " + std::to_string(engineSize) +
                    " bytes; it must end before offset " + std::to_string(kDirectoryOffset) +
                    ", where the show package starts");
  }
  Layout layout;
  layout.firstFileOffset = FirstFileOffset();
  layout.directory = DirectoryTextAt(layout.firstFileOffset);
  layout.settings = SettingsText();
  const int64_t total = DataPointerAt(layout.firstFileOffset) + static_cast<int64_t>(layout.settings.size());
  if (total > kMaxPackageEnd) {
    throw PackError("the package would be " + std::to_string(total) + " bytes; the engine reads offsets up to " +
                    std::to_string(kMaxPackageEnd));
  }
  return layout;
}

// Needs the layout LayOut made from the same engine size and unchanged contents; otherwise the
// offsets in the directory no longer match the bytes written.
void PackageWriter::WriteTo(const std::function<void(const void*, size_t)>& write, std::string_view engine,
                            const Layout& layout) const {
  write(engine.data(), engine.size());
  const std::vector<char> zeros(static_cast<size_t>(kDirectoryOffset) - engine.size(), 0);
  write(zeros.data(), zeros.size());
  write(layout.directory.data(), layout.directory.size());
  // Holds at least one byte, since FirstFileOffset leaves room for the closing zero. That zero
  // takes the place of the first filler byte, hence size() - 1 below.
  const std::vector<char> filler(static_cast<size_t>(layout.firstFileOffset - kDirectoryOffset) - layout.directory.size(),
                                 static_cast<char>(filler_));
  // The zero byte that ends the directory, then the filler.
  const char end = 0;
  write(&end, 1);
  if (filler.size() > 1) write(filler.data() + 1, filler.size() - 1);
  for (const EmbeddedFile& file : files_) spool_->CopyOut(file.spoolOffset, file.length, write);
  write(layout.settings.data(), layout.settings.size());
}

std::vector<uint8_t> PackageWriter::Build(std::string_view engine) const {
  const Layout layout = LayOut(engine.size());
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(DataPointerAt(layout.firstFileOffset)) + layout.settings.size());
  WriteTo([&out](const void* data, size_t size) {
    out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }, engine, layout);
  return out;
}

void PackageWriter::Write(const std::string& enginePath, const std::string& outPath) const {
  InputIdentity engineFile;
  std::vector<uint8_t> engine;
  try {
    engine = ReadRegularFile(enginePath, kMaxPackageEnd, &engineFile);
  } catch (const PackError& e) {
    throw PackError(std::string("the engine: ") + e.what());
  }
  std::vector<InputIdentity> inputs = inputs_;
  // The engine counts as an input too, so the output path is checked against it along with the
  // inputs recorded earlier.
  inputs.push_back(engineFile);
  CheckOutputPath(outPath, inputs);
  const std::string_view engineBytes(reinterpret_cast<const char*>(engine.data()), engine.size());
  const Layout layout = LayOut(engine.size());
  // Comes after the layout and before the output is opened, so an input that fails the check stops
  // the run before any output is written.
  for (const InputIdentity& input : inputs) CheckUnchanged(input);
  // Streamed from the spool into the output: the package is never whole
  // in memory.
  WriteFileAtomically(outPath, [&](const std::function<void(const void*, size_t)>& write) { WriteTo(write, engineBytes, layout); },
                      0755);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode) {
  WriteFileAtomically(path, [&bytes](const std::function<void(const void*, size_t)>& write) { write(bytes.data(), bytes.size()); },
                      mode);
}

void WriteFileAtomically(const std::string& path, const FileFill& fill, unsigned mode) {
  CheckOutputPath(path, {});
  // Beside the target until complete; gone again on a failure (fill's
  // own error included: the file's destructor removes it) or a signal.
  outfile::TOutputFile out;
  std::string error;
  if (!out.Create(path, error)) throw PackError("cannot create " + path + ": " + std::strerror(out.Errno()));
  const auto write = [&](const void* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(out.Fd(), static_cast<const char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      if (n <= 0) throw PackError("cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC));
      done += static_cast<size_t>(n);
    }
  };
  // If fill throws, Commit below is never reached.
  fill(write);
  if (!out.Commit(mode, error)) throw PackError("cannot write " + path + ": " + std::strerror(out.Errno()));
}
