#pragma once
// Access to the show package appended to the running executable: a working
// copy of the executable, the package directory and the settings block as
// lists of lines, and the embedded files copied out into memory or a file.
//
// The saver form and the configuration dialog each hold one TShowPackage;
// its members are the package state both keep. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vcl/Classes.h"

// The package directory starts at this fixed file offset; the engine
// executable ends before it.
inline constexpr int64_t kPackageOffset = ZEMBRA_PACKAGE_OFFSET;

// The saver keeps a file stream on its working copy for the whole show; the
// dialog reads the copy into memory and deletes it at once.
enum class TPackageSide { psSaver, psDialog };

class TShowPackage {
 public:
  TShowPackage() = default;
  TShowPackage(const TShowPackage&) = delete;
  TShowPackage& operator=(const TShowPackage&) = delete;
  // Closes the package as ClosePackage does.
  ~TShowPackage();

  // Reads the package of platform::Current().modulePath. In order: the lists
  // are emptied; ModulePath, SaverName and TempCopyPath are set; the
  // executable is copied to TempCopyPath, a new file of this process's own
  // in platform::PrivateTempDir(), registered for clean-up at exit; the
  // package stream is opened on it (saver: a file stream not shared with any
  // other opener; dialog: a memory stream, and the copy is deleted at once);
  // DirectoryList is loaded from kPackageOffset and SettingsList from the
  // directory's "DataPointer"; finally SaverKeyPath is built and (saver
  // only) SaverKeyExists asked of KeyExistsHook.
  // Throws EFOpenError when the executable cannot be read, EFCreateError
  // when the copy cannot be made (both name the path; there is never a
  // fallback to an older copy), EConvertError for a missing or malformed
  // "DataPointer", EReadError when it lies outside the file. What was done
  // before a failure stays done; ClosePackage undoes it.
  void OpenPackage(TPackageSide side);

  // Frees PackageStream and deletes the working copy if it still exists.
  // Safe to call more than once and after a failed OpenPackage.
  void ClosePackage();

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
  std::string TempCopyPath;  // the working copy; empty once it is deleted
  std::unique_ptr<TStream> PackageStream;
  TStringList DirectoryList;
  TStringList SettingsList;
  std::string SaverKeyPath;  // "\Software\ScreenSaver\" + SaverName
  bool SaverKeyExists = false;

  // Tells whether the per-saver registry key at a path exists. Set by the
  // owner before OpenPackage; when unset the key counts as missing.
  std::function<bool(const std::string& keyPath)> KeyExistsHook;

 private:
  void MakeWorkingCopy();
  void DeleteWorkingCopy();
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
