#include "show/package.h"

#include "platform/file.h"
#include "platform/platform.h"
#include "vcl/SysUtils.h"

namespace {

// Working copies are named from this stem and a number that makes the name
// new inside the private directory.
constexpr std::string_view kCopyStem = "package-";
constexpr int kMaxCopyAttempts = 1000;

[[noreturn]] void ThrowReadError() { throw EReadError(std::string(vcltext::kReadError)); }

}  // namespace

TShowPackage::~TShowPackage() { ClosePackage(); }

void TShowPackage::OpenPackage(TPackageSide side) {
  DirectoryList.Clear();
  SettingsList.Clear();
  PackageStream.reset();
  DeleteWorkingCopy();

  ModulePath = platform::Current().modulePath;
  SaverName = MakeSaverName(ModulePath);
  MakeWorkingCopy();

  if (side == TPackageSide::psSaver) {
    PackageStream = std::make_unique<TFileStream>(TempCopyPath, TFileMode::fmOpenReadExclusive);
  } else {
    auto memory = std::make_unique<TMemoryStream>();
    try {
      TFileStream copy(TempCopyPath, TFileMode::fmOpenReadExclusive);
      memory->LoadFromStream(copy);
    } catch (...) {
      DeleteWorkingCopy();
      throw;
    }
    DeleteWorkingCopy();
    PackageStream = std::move(memory);
  }

  PackageStream->SetPosition(kPackageOffset);
  DirectoryList.LoadFromStream(*PackageStream);
  // The settings offset comes from the package: it must lie inside the file.
  const int64_t dataPointer = ReadNumber(DirectoryList, "DataPointer");
  if (dataPointer < 0 || dataPointer > PackageStream->Size()) ThrowReadError();
  PackageStream->SetPosition(dataPointer);
  SettingsList.LoadFromStream(*PackageStream);

  SaverKeyPath = MakeSaverKeyPath(SaverName);
  if (side == TPackageSide::psSaver) SaverKeyExists = KeyExistsHook ? KeyExistsHook(SaverKeyPath) : false;
}

void TShowPackage::ClosePackage() {
  PackageStream.reset();
  DeleteWorkingCopy();
}

void TShowPackage::MakeWorkingCopy() {
  const std::string& dir = platform::PrivateTempDir();
  // Without a private directory there is no place for the copy; the error
  // names the file that could not be made.
  if (dir.empty()) throw EFCreateError(FormatText(vcltext::kFCreateError, std::string(kCopyStem) + "0.scr"));
  const std::string prefix = dir + platform::PathSeparator() + std::string(kCopyStem);
  // The private directory is this process's own, so a taken name is rare
  // (a second open of the same package); the next number is then tried.
  for (int attempt = 0; attempt < kMaxCopyAttempts; ++attempt) {
    const std::string path = prefix + std::to_string(attempt) + ".scr";
    // Registered before the copy starts, so that a signal during the copy
    // still removes it.
    if (!platform::RegisterTempFile(path)) throw EFCreateError(FormatText(vcltext::kFCreateError, path));
    switch (platform::CopyFileExclusive(ModulePath, path)) {
      case platform::CopyResult::kCopied:
        TempCopyPath = path;
        return;
      case platform::CopyResult::kTargetExists:
        // Another package of this process holds that name (and its slot in
        // the clean-up, which therefore stays).
        continue;
      case platform::CopyResult::kSourceUnreadable:
        platform::UnregisterTempFile(path);
        throw EFOpenError(FormatText(vcltext::kFOpenError, ModulePath));
      case platform::CopyResult::kTargetFailed:
        platform::UnregisterTempFile(path);
        throw EFCreateError(FormatText(vcltext::kFCreateError, path));
    }
  }
  throw EFCreateError(FormatText(vcltext::kFCreateError, prefix + std::to_string(kMaxCopyAttempts)));
}

void TShowPackage::DeleteWorkingCopy() {
  if (TempCopyPath.empty()) return;
  platform::DeleteFile(TempCopyPath);
  platform::UnregisterTempFile(TempCopyPath);
  TempCopyPath.clear();
}

int64_t TShowPackage::SeekEmbeddedFile(std::string_view pointerKey, std::string_view lengthKey) {
  if (!PackageStream) ThrowReadError();
  const int64_t offset = ReadNumber(DirectoryList, pointerKey);
  PackageStream->SetPosition(offset);
  const int64_t length = ReadNumber(DirectoryList, lengthKey);
  // Both numbers come from the package: the offset must lie inside the file
  // and the length fit from there on. A length of 0 is the stream copy's
  // whole-file case and always fits.
  const int64_t size = PackageStream->Size();
  if (length < 0 || offset < 0 || offset > size) ThrowReadError();
  if (length > size - offset) ThrowReadError();
  return length;
}

std::unique_ptr<TMemoryStream> TShowPackage::ExtractToMemory(std::string_view pointerKey,
                                                             std::string_view lengthKey) {
  const int64_t length = SeekEmbeddedFile(pointerKey, lengthKey);
  auto memory = std::make_unique<TMemoryStream>();
  memory->CopyFrom(*PackageStream, length);
  memory->SetPosition(0);
  return memory;
}

void TShowPackage::ExtractToFile(std::string_view pointerKey, std::string_view lengthKey,
                                 const std::string& path) {
  TFileStream target(path, TFileMode::fmCreate);
  const int64_t length = SeekEmbeddedFile(pointerKey, lengthKey);
  target.CopyFrom(*PackageStream, length);
}

std::string ReadValue(const TStringList& list, std::string_view key) { return list.Values(key); }

bool ReadFlag(const TStringList& list, std::string_view key) { return ReadValue(list, key) == "true"; }

int32_t ReadNumber(const TStringList& list, std::string_view key) { return StrToInt(ReadValue(list, key)); }

std::string MakeSaverName(std::string_view modulePath) {
  const size_t separator = modulePath.find_last_of("\\/");
  std::string_view name = separator == std::string_view::npos ? modulePath : modulePath.substr(separator + 1);
  // Exactly four characters go, the ".scr" with its dot, whatever the real
  // extension is.
  return std::string(name.substr(0, name.size() > 4 ? name.size() - 4 : 0));
}

std::string MakeSaverKeyPath(std::string_view saverName) {
  return "\\Software\\ScreenSaver\\" + std::string(saverName);
}
