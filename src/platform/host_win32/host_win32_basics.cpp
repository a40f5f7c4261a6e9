/*
 * Serves the registry under HKEY_CURRENT_USER, named locks between processes, and message boxes
 * through the ANSI Win32 calls. The registry methods each open a Key for one operation and close
 * it on return, so no handle is kept between calls. Registry and lock failures come back as false
 * or null, without the system's error code. A lock lasts as long as the Win32Mutex that Create
 * returns.
 */
#include "platform/host_win32/host_win32_basics.h"

#include "platform/os_win32/windows_clean.h"

namespace platform {
namespace {

// Registry paths come with or without a leading "\"; the system wants none.
std::string KeyName(const std::string& keyPath) {
  // Trailing backslashes go too: "\Software\App\" becomes "Software\App", and a path of nothing
  // but backslashes becomes empty.
  const size_t first = keyPath.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  const size_t last = keyPath.find_last_not_of('\\');
  return keyPath.substr(first, last - first + 1);
}

// Owns one open key for a scope. Copying is deleted because two owners would close the handle
// twice.
class Key {
 public:
  Key(const std::string& keyPath, REGSAM access, bool create) {
    const std::string name = KeyName(keyPath);
    LONG result;
    if (create) {
      // Opens the key if it exists already, so creating twice succeeds.
      result = RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr);
    } else {
      result = RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, access, &key_);
    }
    if (result != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Takes over a mutex the calling thread owns. Windows lets only the owning thread release it, so
// the lock has to be destroyed on the thread that created it.
class Win32Mutex final : public InstanceLock {
 public:
  explicit Win32Mutex(HANDLE h) : h_(h) {}
  ~Win32Mutex() override {
    ReleaseMutex(h_);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

}  // namespace

bool Win32Registry::KeyExists(const std::string& keyPath) {
  return static_cast<bool>(Key(keyPath, KEY_READ, false));
}

bool Win32Registry::CreateKey(const std::string& keyPath) {
  return static_cast<bool>(Key(keyPath, KEY_WRITE, true));
}

// Asks for the size first, then for the data. value is untouched on failure; a type not handled
// below gives true with a default value.
bool Win32Registry::ReadValue(const std::string& keyPath, const std::string& name, RegistryValue& value) {
  Key key(keyPath, KEY_READ, false);
  if (!key) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string data(size, '\0');
  // size goes in as the buffer's capacity and comes back as the bytes read; a value that grew
  // between the calls makes this one fail.
  if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  data.resize(size);
  value = RegistryValue();
  if (type == REG_DWORD && size == 4) {
    value.type = RegistryType::kInteger;
    // Lowest byte first: 2C 01 00 00 gives 0x2C + 0x100 = 300.
    value.integer = static_cast<uint8_t>(data[0]) | (static_cast<uint8_t>(data[1]) << 8) |
                    (static_cast<uint8_t>(data[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24);
  } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
    value.type = RegistryType::kString;
    // The stored size usually counts the closing zero, which must not end up in the text.
    if (const size_t zero = data.find('\0'); zero != std::string::npos) data.resize(zero);
    value.text = data;
  }
  return true;
}

bool Win32Registry::WriteInteger(const std::string& keyPath, const std::string& name, uint32_t value) {
  // Opens without creating: for a new key, CreateKey has to come first.
  Key key(keyPath, KEY_WRITE, false);
  const DWORD data = value;
  return key && RegSetValueExA(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                               sizeof data) == ERROR_SUCCESS;
}

bool Win32Registry::WriteString(const std::string& keyPath, const std::string& name, const std::string& value) {
  Key key(keyPath, KEY_WRITE, false);
  return key && RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(const std::string& keyPath, const std::string& name) {
  Key key(keyPath, KEY_WRITE, false);
  return key && RegDeleteValueA(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool Win32InstanceLocks::Exists(const std::string& name) {
  HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  if (h == nullptr) return false;
  // Closed at once, since an open handle would itself keep the mutex in existence.
  CloseHandle(h);
  return true;
}

std::unique_ptr<InstanceLock> Win32InstanceLocks::Create(const std::string& name) {
  HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
  if (h == nullptr) return nullptr;
  // Read directly after CreateMutexA, before another call can replace the code. An existing mutex
  // also yields a handle, but not ownership, so it is closed without a release.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32Mutex>(h);
}

void Win32Dialogs::MessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  UINT flags = MB_OK | MB_SETFOREGROUND | MB_TASKMODAL;
  if (icon == MessageIcon::kError) flags |= MB_ICONERROR;
  if (icon == MessageIcon::kWarning) flags |= MB_ICONWARNING;
  if (icon == MessageIcon::kInformation) flags |= MB_ICONINFORMATION;
  MessageBoxA(nullptr, text.c_str(), title.c_str(), flags);
}

void Win32Dialogs::Report(const std::string& text) {
  const std::string line = "zembra: " + text + "\n";
  OutputDebugStringA(line.c_str());
}

bool Win32Dialogs::VerifyScreenSaverPassword(uintptr_t) { return true; }

void Win32Dialogs::ChangeScreenSaverPassword(uintptr_t owner) {
  HMODULE mpr = LoadLibraryA("mpr.dll");
  if (mpr == nullptr) return;
  using ChangeFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  // Looked up at run time; where the function does not exist, nothing happens.
  if (auto change = reinterpret_cast<ChangeFn>(reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA"))))
    change("SCRSAVE", reinterpret_cast<HWND>(owner), 0, nullptr);
  FreeLibrary(mpr);
}

}  // namespace platform
