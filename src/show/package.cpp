#include "show/package.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/platform.h"
#include "show/format/keys.h"
#include "vcl/SysUtils.h"
#include "vcl/ViewStream.h"

namespace {

// The text parts are read in pieces of this size up to their first zero
// byte: the directory is a few kilobytes at the start of a package that may
// be large, and what follows its zero byte is never needed.
constexpr int64_t kLinePiece = 16384;

[[noreturn]] void ThrowReadError() { throw EReadError(std::string(vcltext::kReadError)); }

// Loads list from stream's position as TStringList::LoadFromStream does
// (the lines up to the first zero byte), reading no further than that byte.
void LoadLines(TStream& stream, TStringList& list) {
  std::string text;
  for (;;) {
    const size_t used = text.size();
    text.resize(used + static_cast<size_t>(kLinePiece));
    const int64_t n = stream.Read(text.data() + used, kLinePiece);
    text.resize(used + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n <= 0 || text.find('\0', used) != std::string::npos) break;
  }
  list.LoadFromText(text);
}

}  // namespace

TShowPackage::~TShowPackage() { ClosePackage(); }

void TShowPackage::OpenPackage(TPackageSide side) {
  DirectoryList.Clear();
  SettingsList.Clear();
  ClosePackage();

  ModulePath = platform::Current().modulePath;
  SaverName = MakeSaverName(ModulePath);
  PackageFile = platform::OpenFileView(ModulePath);
  if (!PackageFile) throw EFOpenError(FormatText(vcltext::kFOpenError, ModulePath));
  PackageStream = std::make_unique<TViewStream>(PackageFile, 0, PackageFile->Size());

  PackageStream->SetPosition(kPackageOffset);
  LoadLines(*PackageStream, DirectoryList);
  // The settings offset comes from the package: it must lie inside the file.
  const int64_t dataPointer = ReadNumber(DirectoryList, format::key::DataPointer);
  if (dataPointer < 0 || dataPointer > PackageStream->Size()) ThrowReadError();
  PackageStream->SetPosition(dataPointer);
  LoadLines(*PackageStream, SettingsList);

  SaverKeyPath = MakeSaverKeyPath(SaverName);
  if (side == TPackageSide::psSaver) SaverKeyExists = KeyExistsHook ? KeyExistsHook(SaverKeyPath) : false;
}

void TShowPackage::ClosePackage() {
  PackageStream.reset();
  PackageFile.reset();
}

TPackagePlace TShowPackage::Place(std::string_view pointerKey, std::string_view lengthKey) {
  TPackagePlace place;
  place.Length = SeekEmbeddedFile(pointerKey, lengthKey);
  place.Offset = PackageStream->Position();
  if (place.Length == 0) {
    place.Offset = 0;
    place.Length = PackageStream->Size();
  }
  return place;
}

std::unique_ptr<TStream> TShowPackage::OpenPlace(const TPackagePlace& place) const {
  if (!PackageFile) ThrowReadError();
  return std::make_unique<TViewStream>(PackageFile, place.Offset, place.Length);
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
