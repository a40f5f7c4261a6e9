// The registry store as a GLib key file: one group per key, named by the
// key's path from the hive's root without the leading "\"; one line per
// value, "Name=dword:0000000a" or "Name=sz:text".

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/registry.h"

namespace platform {
namespace {

constexpr char kIntegerPrefix[] = "dword:";
constexpr char kStringPrefix[] = "sz:";
constexpr size_t kIntegerDigits = 8;

// GLib frees with g_free/g_strfreev; these keep the calls exception-safe.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;
struct GStrvDeleter {
  void operator()(char** p) const { g_strfreev(p); }
};
using GTextList = std::unique_ptr<char*, GStrvDeleter>;
struct GKeyFileDeleter {
  void operator()(GKeyFile* p) const { g_key_file_free(p); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileDeleter>;

std::string TakeError(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

// "\Software\X\" and "Software\X" name the same key.
std::string NormalizeKey(const std::string& keyPath) {
  size_t first = keyPath.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  size_t last = keyPath.find_last_not_of('\\');
  return keyPath.substr(first, last - first + 1);
}

// A key path is a group name: no brackets, no control characters, and no
// empty component between two separators.
bool ValidKey(const std::string& key) {
  if (key.empty() || key.find("\\\\") != std::string::npos) return false;
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f || c == '[' || c == ']') return false;
  }
  return true;
}

// A value name must survive the key file's own syntax: "=" separates, "["
// starts a locale suffix, and blanks at either end would be trimmed.
bool ValidName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '#') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']') return false;
  }
  return true;
}

bool SameText(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

bool ParseInteger(const char* text, uint32_t& value) {
  if (std::strlen(text) != kIntegerDigits) return false;
  uint32_t result = 0;
  for (size_t i = 0; i < kIntegerDigits; ++i) {
    int digit = g_ascii_xdigit_value(text[i]);
    if (digit < 0) return false;
    result = result * 16 + static_cast<uint32_t>(digit);
  }
  value = result;
  return true;
}

class KeyFileRegistry : public RegistryStore {
 public:
  KeyFileRegistry(std::string path, GKeyFilePtr file) : path_(std::move(path)), file_(std::move(file)) {}

  bool KeyExists(const std::string& keyPath) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    return KeyExistsLocked(NormalizeKey(keyPath));
  }

  bool CreateKey(const std::string& keyPath) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    std::string key = NormalizeKey(keyPath);
    if (key.empty()) return true;
    if (!ValidKey(key)) return false;
    if (!FindGroup(key).empty()) return true;
    // A group with no lines is how the key file records an empty key; the
    // keys above it exist through it. GLib makes a group only together with
    // a line, so one is added and taken away again.
    return Change([&] {
      g_key_file_set_value(file_.get(), key.c_str(), "x", "");
      g_key_file_remove_key(file_.get(), key.c_str(), "x", nullptr);
      return g_key_file_has_group(file_.get(), key.c_str()) != FALSE;
    });
  }

  bool ReadValue(const std::string& keyPath, const std::string& name, RegistryValue& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    std::string group = FindGroup(NormalizeKey(keyPath));
    if (group.empty()) return false;
    std::string entry = FindEntry(group, name);
    if (entry.empty()) return false;
    value = RegistryValue();
    GText text(g_key_file_get_string(file_.get(), group.c_str(), entry.c_str(), nullptr));
    if (!text) return true;  // an escape the key file cannot undo: not readable data
    const char* raw = text.get();
    if (g_str_has_prefix(raw, kIntegerPrefix)) {
      if (ParseInteger(raw + sizeof(kIntegerPrefix) - 1, value.integer)) value.type = RegistryType::kInteger;
    } else if (g_str_has_prefix(raw, kStringPrefix)) {
      value.type = RegistryType::kString;
      value.text = raw + sizeof(kStringPrefix) - 1;
    }
    return true;
  }

  bool WriteInteger(const std::string& keyPath, const std::string& name, uint32_t value) override {
    char text[sizeof(kIntegerPrefix) + kIntegerDigits];
    g_snprintf(text, sizeof(text), "%s%08x", kIntegerPrefix, value);
    return Write(keyPath, name, text);
  }

  bool WriteString(const std::string& keyPath, const std::string& name, const std::string& value) override {
    // The key file holds UTF-8 text only; anything else could not be read
    // back.
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return false;
    return Write(keyPath, name, kStringPrefix + value);
  }

  bool DeleteValue(const std::string& keyPath, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    std::string group = FindGroup(NormalizeKey(keyPath));
    if (group.empty()) return false;
    std::string entry = FindEntry(group, name);
    if (entry.empty()) return false;
    return Change([&] { return g_key_file_remove_key(file_.get(), group.c_str(), entry.c_str(), nullptr) != FALSE; });
  }

  // Writes the current content to path_ (nothing for an in-memory store).
  bool Save(std::string& error) {
    if (path_.empty()) return true;
    gsize length = 0;
    GText data(g_key_file_to_data(file_.get(), &length, nullptr));
    GError* gerror = nullptr;
    // Not g_key_file_save_to_file: that one gives the new file the default
    // mode, and these values are the user's own.
    if (!g_file_set_contents_full(path_.c_str(), data.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &gerror)) {
      error = TakeError(gerror);
      return false;
    }
    seen_ = Identify();
    return true;
  }

  // Notes which version of the file the content came from.
  void Loaded() { seen_ = Identify(); }

 private:
  // What tells one version of the file from the next: every save renames a
  // new file into place.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  FileIdentity Identify() const {
    struct stat st {};
    if (path_.empty() || stat(path_.c_str(), &st) != 0) return FileIdentity();
    return {st.st_dev, st.st_ino, st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }

  // Another process (the configuration dialog while a show runs, say) may
  // have rewritten the file since it was read: its content is taken up
  // before anything is read or changed, so that a save does not undo that
  // process's values. A file that cannot be read now leaves the content as
  // it was.
  void Refresh() {
    if (path_.empty()) return;
    FileIdentity now = Identify();
    if (now == seen_ || now.size < 0) return;
    GKeyFilePtr fresh(g_key_file_new());
    if (!g_key_file_load_from_file(fresh.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) return;
    file_ = std::move(fresh);
    seen_ = now;
  }

  bool KeyExistsLocked(const std::string& key) {
    if (key.empty()) return true;
    std::string below = key + "\\";
    GTextList groups(g_key_file_get_groups(file_.get(), nullptr));
    for (char** g = groups.get(); *g != nullptr; ++g) {
      if (SameText(key, *g) || g_ascii_strncasecmp(below.c_str(), *g, below.size()) == 0) return true;
    }
    return false;
  }

  bool Write(const std::string& keyPath, const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    if (!ValidName(name)) return false;
    std::string key = NormalizeKey(keyPath);
    std::string group = FindGroup(key);
    // A key that exists only through the keys below it gets its own group.
    if (group.empty() && !key.empty() && KeyExistsLocked(key)) group = key;
    if (group.empty()) return false;
    std::string entry = FindEntry(group, name);
    if (entry.empty()) entry = name;
    return Change([&] {
      g_key_file_set_string(file_.get(), group.c_str(), entry.c_str(), text.c_str());
      return true;
    });
  }

  // The stored spelling of key, found ignoring letter case; empty when none.
  std::string FindGroup(const std::string& key) {
    if (key.empty()) return std::string();
    GTextList groups(g_key_file_get_groups(file_.get(), nullptr));
    for (char** g = groups.get(); *g != nullptr; ++g) {
      if (SameText(key, *g)) return *g;
    }
    return std::string();
  }

  std::string FindEntry(const std::string& group, const std::string& name) {
    if (name.empty()) return std::string();
    GTextList entries(g_key_file_get_keys(file_.get(), group.c_str(), nullptr, nullptr));
    if (!entries) return std::string();
    for (char** e = entries.get(); *e != nullptr; ++e) {
      if (SameText(name, *e)) return *e;
    }
    return std::string();
  }

  // Applies edit and saves; when either fails the content is as before.
  template <typename Edit>
  bool Change(Edit edit) {
    gsize length = 0;
    GText before(g_key_file_to_data(file_.get(), &length, nullptr));
    std::string ignored;
    if (edit() && Save(ignored)) return true;
    g_key_file_load_from_data(file_.get(), before.get(), length, G_KEY_FILE_KEEP_COMMENTS, nullptr);
    return false;
  }

  std::mutex mutex_;
  std::string path_;
  GKeyFilePtr file_;
  FileIdentity seen_;
};

}  // namespace

std::unique_ptr<RegistryStore> OpenKeyFileRegistry(const std::string& path, std::string& error) {
  GKeyFilePtr file(g_key_file_new());
  if (path.empty()) return std::make_unique<KeyFileRegistry>(path, std::move(file));

  GError* gerror = nullptr;
  if (g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &gerror)) {
    auto store = std::make_unique<KeyFileRegistry>(path, std::move(file));
    store->Loaded();
    return store;
  }
  bool missing = g_error_matches(gerror, G_FILE_ERROR, G_FILE_ERROR_NOENT);
  error = path + ": " + TakeError(gerror);
  if (!missing) return nullptr;

  GText folder(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    error = std::string(folder.get()) + ": " + std::strerror(errno);
    return nullptr;
  }
  auto store = std::make_unique<KeyFileRegistry>(path, std::move(file));
  if (!store->Save(error)) {
    error = path + ": " + error;
    return nullptr;
  }
  error.clear();
  return store;
}

}  // namespace platform
