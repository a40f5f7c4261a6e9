#pragma once
// The registry store: the current user's hive as the class library's
// TRegistry sees it. Keys are paths from the hive's root, separated by "\",
// with or without a leading "\" ("Software\ScreenSaver\Show"); key paths and
// value names are compared ignoring ASCII letter case, as the registry does.
// A value is a 32-bit integer, a string, or something else that the engine
// cannot read (shown as "Invalid data type for '%s'" by the class library).
//
// One implementation serves the headless backend and the Linux host: a GLib
// key file, one group per key ("[Software\ScreenSaver\Show]"), an integer as
// "Name=dword:0000000a" (8 hex digits), a string as "Name=sz:text". The
// Windows host uses the system registry. Every method may be called from any
// thread; calls are serialised.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class RegistryType {
  kInteger,  // REG_DWORD
  kString,   // REG_SZ
  kOther,    // any other kind, or a value the store cannot parse
};

struct RegistryValue {
  RegistryType type = RegistryType::kOther;
  uint32_t integer = 0;  // when kInteger
  std::string text;      // when kString
};

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  // True when the key exists; the root ("" or "\") always exists. A key
  // exists as soon as it or any key below it was created.
  virtual bool KeyExists(const std::string& keyPath) = 0;
  // Creates the key and every missing key above it. False when the path is
  // not a valid key name or the store cannot be written.
  virtual bool CreateKey(const std::string& keyPath) = 0;
  // False when the key or the value does not exist; otherwise fills value.
  virtual bool ReadValue(const std::string& keyPath, const std::string& name,
                         RegistryValue& value) = 0;
  // Writes into an existing key, replacing a value of the same name whatever
  // its type. False when the key does not exist, the name cannot be stored,
  // or the store cannot be written (then nothing changed).
  virtual bool WriteInteger(const std::string& keyPath, const std::string& name,
                            uint32_t value) = 0;
  virtual bool WriteString(const std::string& keyPath, const std::string& name,
                           const std::string& value) = 0;
  // False when there was no such value or the store cannot be written.
  virtual bool DeleteValue(const std::string& keyPath, const std::string& name) = 0;
};

// The key-file store. With an empty path it lives in memory only. Otherwise
// the file is read now (created, empty, when missing) and rewritten after
// every change: atomically (a reader sees the old or the new file, never a
// part) and private to the user (mode 0600). A file that another process
// rewrote meanwhile is read again before the next read or change, so two
// processes sharing it keep each other's values. Returns nullptr with a reason
// in error when the file cannot be read, parsed or created; a file found
// unreadable here is left as it is, so nothing stored in it is lost.
std::unique_ptr<RegistryStore> OpenKeyFileRegistry(const std::string& path, std::string& error);

}  // namespace platform
