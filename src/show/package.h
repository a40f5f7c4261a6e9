#pragma once
// Access to the show package appended to the running executable: the
// executable read in place (opened read-only and shared, never copied), the
// package directory and the settings block as lists of lines, and the
// embedded files copied out into memory or a file.
//
// The saver form and the configuration dialog each hold one TShowPackage;
// its members are the package state both keep. Main thread only, except
// OpenPicture.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "show/format/layout.h"
#include "vcl/Classes.h"

namespace platform {
class FileView;
}

// The package directory starts at this fixed file offset; the engine
// executable ends before it.
inline constexpr int64_t kPackageOffset = format::kPackageOffset;

// Both sides read the executable in place for as long as the package is
// open; only the saver asks whether the per-saver key exists.
enum class TPackageSide { psSaver, psDialog };

// Where an embedded file lies in the package file, checked against the
// file: Offset + Length never runs past its end. A directory length of 0
// (the stream copy's copy-everything case) is the whole file from offset 0.
struct TPackagePlace {
  int64_t Offset = 0;
  int64_t Length = 0;
};

class TShowPackage {
 public:
  TShowPackage() = default;
  TShowPackage(const TShowPackage&) = delete;
  TShowPackage& operator=(const TShowPackage&) = delete;
  // Closes the package as ClosePackage does.
  ~TShowPackage();

  // Reads the package of platform::Current().modulePath. In order: the lists
  // are emptied; ModulePath and SaverName are set; the executable is opened
  // in place, read-only and shared with other readers (a show that runs and
  // its configuration dialog read it side by side), as PackageFile, with
  // PackageStream over all of it; DirectoryList is loaded from
  // kPackageOffset and SettingsList from the directory's "DataPointer",
  // each up to its first zero byte (nothing after it is read); finally
  // SaverKeyPath is built and (saver only) SaverKeyExists asked of
  // KeyExistsHook. Nothing is written anywhere.
  // Throws EFOpenError "Cannot open file <ModulePath>" when the executable
  // cannot be opened, EConvertError for a missing or malformed
  // "DataPointer", EReadError when it lies outside the file. What was done
  // before a failure stays done; ClosePackage undoes it.
  void OpenPackage(TPackageSide side);

  // Frees PackageStream and lets go of the file. Safe to call more than
  // once and after a failed OpenPackage.
  void ClosePackage();

  // The place of the embedded file whose offset and length the directory
  // gives under the two keys, with the errors of ExtractToMemory (and
  // nothing read or allocated).
  TPackagePlace Place(std::string_view pointerKey, std::string_view lengthKey);

  // A new stream, at position 0, over the bytes of place, read in place
  // from PackageFile. Any thread; the stream keeps the file open.
  std::unique_ptr<TStream> OpenPlace(const TPackagePlace& place) const;

  // A new memory stream, at position 0, with the embedded file whose offset
  // and length the directory gives under the two keys. A length of 0 copies
  // the whole package file from its first byte. Throws EConvertError for a
  // missing or malformed number and EReadError "Stream read error" when the
  // offset or length is negative or runs past the end of the file; nothing
  // of the length is allocated before that check.
  std::unique_ptr<TMemoryStream> ExtractToMemory(std::string_view pointerKey,
                                                 std::string_view lengthKey);

  // Creates (or empties) the file at path and writes that embedded file to
  // it, by the same rules. Throws EFCreateError "Cannot create file <path>"
  // when the file cannot be created; on a later error the file is left as
  // far as it was written.
  void ExtractToFile(std::string_view pointerKey, std::string_view lengthKey,
                     const std::string& path);

  std::string ModulePath;    // full path of the running executable
  std::string SaverName;     // its file name without the last four characters
  std::shared_ptr<const platform::FileView> PackageFile;  // the executable, in place
  std::unique_ptr<TStream> PackageStream;                 // over all of PackageFile
  TStringList DirectoryList;
  TStringList SettingsList;
  std::string SaverKeyPath;  // "\Software\ScreenSaver\" + SaverName
  bool SaverKeyExists = false;

  // Tells whether the per-saver registry key at a path exists. Set by the
  // owner before OpenPackage; when unset the key counts as missing.
  std::function<bool(const std::string& keyPath)> KeyExistsHook;

 private:
  // Positions PackageStream at the directory's pointerKey offset and checks
  // both numbers against the file; returns the length to copy.
  int64_t SeekEmbeddedFile(std::string_view pointerKey, std::string_view lengthKey);
};

// The value of key in list: everything after the first "=" of the first line
// whose key matches ignoring letter case; empty when no line defines it.
std::string ReadValue(const TStringList& list, std::string_view key);
// True exactly when ReadValue gives "true" (lower case).
bool ReadFlag(const TStringList& list, std::string_view key);
// ReadValue converted by the number rule; EConvertError otherwise (also for
// a missing key, whose value is the empty text).
int32_t ReadNumber(const TStringList& list, std::string_view key);

// The file name part of modulePath (after the last "\" or "/") without its
// last four characters, whatever the extension is; empty when the name is
// four characters or shorter.
std::string MakeSaverName(std::string_view modulePath);
// "\Software\ScreenSaver\" followed by saverName.
std::string MakeSaverKeyPath(std::string_view saverName);
