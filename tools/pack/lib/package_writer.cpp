#include "pack/lib/package_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/output_file.h"
#include "pack/lib/setting_keys.h"
#include "vcl/SysUtils.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kUnknownSection = kSettingsSections + 1;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append(kLineEnd);
}

}  // namespace

void PackageWriter::AddFile(std::string pointerKey, std::string lengthKey, std::string_view bytes) {
  files_.push_back({std::move(pointerKey), std::move(lengthKey), Bytes(bytes)});
}

void PackageWriter::AddFile(std::string pointerKey, std::string lengthKey,
                            const std::vector<uint8_t>& bytes) {
  files_.push_back({std::move(pointerKey), std::move(lengthKey), bytes});
}

void PackageWriter::SetDirectory(std::string key, std::string value) {
  for (Line& line : directoryOverrides_) {
    if (!line.key.empty() && AnsiSameText(line.key, key)) {
      line.text = std::move(value);
      return;
    }
  }
  directoryOverrides_.push_back({std::move(key), std::move(value)});
}

void PackageWriter::AddDirectoryLine(std::string raw) {
  directoryOverrides_.push_back({std::string(), std::move(raw)});
}

void PackageWriter::AddSetting(std::string key, std::string value) {
  // Found by key ignoring letter case, through an index: a show of
  // thousands of pictures has tens of thousands of lines.
  std::string upper = key;
  for (char& c : upper) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
  if (auto found = settingIndex_.find(upper); found != settingIndex_.end()) {
    settings_[found->second.first][found->second.second].text = std::move(value);
    return;
  }
  const SettingKeyMatch match = FindSettingKey(key);
  const int section = match.key != nullptr ? match.key->section : kUnknownSection;
  settingIndex_.emplace(std::move(upper), std::make_pair(section, settings_[section].size()));
  settings_[section].push_back({std::move(key), std::move(value)});
}

void PackageWriter::AddSettingsLine(std::string raw) { settingsTail_.push_back(std::move(raw)); }

int64_t PackageWriter::FirstFileOffset() const {
  // Offsets of more digits make the directory longer, so the room grows
  // until the directory written for it fits.
  int64_t room = room_;
  while (static_cast<int64_t>(DirectoryTextAt(kDirectoryOffset + room).size()) + 1 > room) room += kDirectoryRoom;
  return kDirectoryOffset + room;
}

int64_t PackageWriter::DataPointerAt(int64_t firstFileOffset) const {
  int64_t offset = firstFileOffset;
  for (const EmbeddedFile& file : files_) offset += static_cast<int64_t>(file.bytes.size());
  return offset;
}

std::string PackageWriter::DirectoryText() const { return DirectoryTextAt(FirstFileOffset()); }

std::string PackageWriter::DirectoryTextAt(int64_t firstFileOffset) const {
  // A computed line takes an override of the same key in its place; the
  // remaining overrides follow in the order they were set.
  std::vector<bool> used(directoryOverrides_.size(), false);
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
  AppendLine(text, "DataPointer=" + valueOf("DataPointer", DataPointerAt(firstFileOffset)));
  int64_t offset = firstFileOffset;
  for (const EmbeddedFile& file : files_) {
    const auto length = static_cast<int64_t>(file.bytes.size());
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
    if (section > 1) AppendLine(text, kSectionSeparator);
    for (const Line& line : settings_[section]) AppendLine(text, line.key + "=" + line.text);
  }
  for (const std::string& raw : settingsTail_) AppendLine(text, raw);
  return text;
}

std::vector<uint8_t> PackageWriter::Build(std::string_view engine) const {
  if (static_cast<int64_t>(engine.size()) >= kDirectoryOffset) {
    throw PackError("the engine is " + std::to_string(engine.size()) +
                    " bytes; it must end before offset " + std::to_string(kDirectoryOffset) +
                    ", where the show package starts");
  }
  const int64_t firstFileOffset = FirstFileOffset();
  const std::string directory = DirectoryTextAt(firstFileOffset);
  const std::string settings = SettingsText();
  const int64_t total = DataPointerAt(firstFileOffset) + static_cast<int64_t>(settings.size());
  if (total > kMaxPackageEnd) {
    throw PackError("the package would be " + std::to_string(total) + " bytes; the engine reads offsets up to " +
                    std::to_string(kMaxPackageEnd));
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(DataPointerAt(firstFileOffset)) + settings.size());
  out.assign(engine.begin(), engine.end());
  out.resize(static_cast<size_t>(kDirectoryOffset), 0);
  out.insert(out.end(), directory.begin(), directory.end());
  out.push_back(0);
  out.resize(static_cast<size_t>(firstFileOffset), filler_);
  for (const EmbeddedFile& file : files_) out.insert(out.end(), file.bytes.begin(), file.bytes.end());
  out.insert(out.end(), settings.begin(), settings.end());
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
  inputs.push_back(engineFile);
  CheckOutputPath(outPath, inputs);
  const std::vector<uint8_t> bytes =
      Build(std::string_view(reinterpret_cast<const char*>(engine.data()), engine.size()));
  for (const InputIdentity& input : inputs) CheckUnchanged(input);
  WriteFileAtomically(outPath, bytes, 0755);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode) {
  CheckOutputPath(path, {});
  // Beside the target until complete; gone again on a failure or a signal.
  outfile::TOutputFile out;
  std::string error;
  if (!out.Create(path, error)) throw PackError("cannot create " + path + ": " + std::strerror(out.Errno()));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out.Fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw PackError("cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC));
    done += static_cast<size_t>(n);
  }
  if (!out.Commit(mode, error)) throw PackError("cannot write " + path + ": " + std::strerror(out.Errno()));
}
