/*
 * Keeps a current key as a path string plus two flags and passes each read or write to the
 * platform store with that path. OpenKey resolves a name through FullPath and sets this state,
 * CloseKey clears it, and the value methods check it before touching the store. Failed reads and
 * writes end in Fail, while the key methods, ValueExists and DeleteValue report by returning
 * false.
 */
#include "vcl/Registry.h"

#include "platform/platform.h"
#include "platform/registry.h"

namespace {

platform::RegistryStore* InstalledStore() {
  try {
    return platform::Current().registry;
  } catch (const platform::ProgramError&) {
    // Without a platform to ask, the object still constructs and behaves as if it had no store.
    return nullptr;
  }
}

[[noreturn]] void Fail(std::string_view text, const std::string& name) {
  throw ERegistryException(FormatText(text, name));
}

// The value of name in key, of the wanted type, or the class library's
// error for a missing value or another type.
platform::RegistryValue ReadOfType(platform::RegistryStore* store, bool keyOpen, const std::string& key,
                                   const std::string& name, platform::RegistryType wanted) {
  platform::RegistryValue value;
  // The order matters: the store is dereferenced only after the null check, and not asked at all
  // while no key is open.
  if (store == nullptr || !keyOpen || !store->ReadValue(key, name, value)) {
    Fail(vcltext::kRegGetDataFailed, name);
  }
  if (value.type != wanted) Fail(vcltext::kInvalidRegType, name);
  return value;
}

}  // namespace

TRegistry::TRegistry() : store_(InstalledStore()) {}

TRegistry::TRegistry(platform::RegistryStore* store) : store_(store) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(TRootKey) { CloseKey(); }

// Joins key to the current path unless it starts with a backslash, then trims backslashes at both
// ends. With "Software" open, "App\" gives "Software\App", "\App" gives "App", and an empty key
// gives "Software" again.
std::string TRegistry::FullPath(const std::string& key) const {
  std::string path;
  if (!key.empty() && key.front() == '\\') {
    path = key;
  } else if (keyOpen_ && !currentPath_.empty()) {
    path = currentPath_ + "\\" + key;
  } else {
    path = key;
  }
  size_t first = path.find_first_not_of('\\');
  // Nothing but backslashes, or nothing at all, names the root, whose path is empty.
  if (first == std::string::npos) return std::string();
  size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  if (store_ == nullptr) return false;
  std::string path = FullPath(key);
  bool ok = canCreate ? store_->CreateKey(path) : store_->KeyExists(path);
  if (!ok) return false;
  // State changes only after the store has agreed, which keeps the previous key open on failure.
  // An open root also has an empty path, so keyOpen_ alone tells whether a key is open.
  currentPath_ = path;
  keyOpen_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  // Must follow OpenKey, which resets the flag to false.
  readOnly_ = true;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  return store_ != nullptr && store_->KeyExists(FullPath(key));
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  keyOpen_ = false;
  readOnly_ = false;
}

int32_t TRegistry::ReadInteger(const std::string& name) {
  auto value = ReadOfType(store_, keyOpen_, currentPath_, name, platform::RegistryType::kInteger);
  // Undoes the unsigned cast in WriteInteger: -1 is handed to the store as 4294967295 and becomes
  // -1 again here.
  return static_cast<int32_t>(value.integer);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

std::string TRegistry::ReadString(const std::string& name) {
  return ReadOfType(store_, keyOpen_, currentPath_, name, platform::RegistryType::kString).text;
}

bool TRegistry::ValueExists(const std::string& name) {
  platform::RegistryValue value;
  return store_ != nullptr && keyOpen_ && store_->ReadValue(currentPath_, name, value);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  if (store_ == nullptr || !keyOpen_ || readOnly_ ||
      !store_->WriteInteger(currentPath_, name, static_cast<uint32_t>(value))) {
    Fail(vcltext::kRegSetDataFailed, name);
  }
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (store_ == nullptr || !keyOpen_ || readOnly_ || !store_->WriteString(currentPath_, name, value)) {
    Fail(vcltext::kRegSetDataFailed, name);
  }
}

bool TRegistry::DeleteValue(const std::string& name) {
  return store_ != nullptr && keyOpen_ && !readOnly_ && store_->DeleteValue(currentPath_, name);
}
