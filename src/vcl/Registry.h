#pragma once
// TRegistry: the class library's access object for the current user's
// registry hive, over the platform's registry store. One key at a time is
// open; values are read from and written to that key. Main thread only.

#include <cstdint>
#include <string>

#include "vcl/SysUtils.h"

namespace platform {
class RegistryStore;
}

namespace vcltext {
inline constexpr std::string_view kRegSetDataFailed = "Failed to set data for '%s'";
}  // namespace vcltext

// The hives a TRegistry can be rooted at. The engine uses the current
// user's only, and so does this class library.
enum class TRootKey { rkCurrentUser };

class TRegistry {
 public:
  // Works on platform::Current().registry; with no store installed every key
  // is missing and nothing can be created.
  TRegistry();
  // Works on store (not owned; nullptr as above).
  explicit TRegistry(platform::RegistryStore* store);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const { return TRootKey::rkCurrentUser; }
  // Changing the root closes the open key.
  void SetRootKey(TRootKey rootKey);

  // Opens key and makes it the current key, closing the one open before.
  // A key starting with "\" is a path from the root; any other is taken
  // below the current key (from the root when none is open). With canCreate
  // the key and its missing parents are created. False, with the previous
  // key still open, when the key does not exist and cannot be created.
  bool OpenKey(const std::string& key, bool canCreate);
  // Like OpenKey without creating; writes to the key then fail.
  bool OpenKeyReadOnly(const std::string& key);
  // Whether key (same path rule as OpenKey) exists; the current key stays.
  bool KeyExists(const std::string& key);
  // Closes the current key; values can then not be read or written.
  void CloseKey();
  // The open key's path from the root, without a leading "\"; empty when
  // none is open.
  const std::string& CurrentPath() const { return currentPath_; }

  // Readers of the current key. A missing value (or no open key) throws
  // ERegistryException "Failed to get data for '<name>'"; a value of another
  // type "Invalid data type for '<name>'".
  int32_t ReadInteger(const std::string& name);
  // A registry integer; true when it is not 0.
  bool ReadBool(const std::string& name);
  std::string ReadString(const std::string& name);
  bool ValueExists(const std::string& name);

  // Writers of the current key. Failure (no key open, a read-only key, a
  // name or value the store cannot hold, the store cannot be written)
  // throws ERegistryException "Failed to set data for '<name>'".
  void WriteInteger(const std::string& name, int32_t value);
  // Stored as the registry integer 1 or 0.
  void WriteBool(const std::string& name, bool value);
  void WriteString(const std::string& name, const std::string& value);
  // False when there was no such value; nothing is thrown.
  bool DeleteValue(const std::string& name);

 private:
  std::string FullPath(const std::string& key) const;

  platform::RegistryStore* store_;
  std::string currentPath_;
  bool keyOpen_ = false;
  bool readOnly_ = false;
};
