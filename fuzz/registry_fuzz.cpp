// Fuzz target for the registry's key file reader: the bytes are the key
// file as a user's configuration folder holds it. Every group named in it
// is asked for, with every value named in it and the values the engine
// reads; then one value is written, which writes the file back. A file the
// reader cannot parse is refused with an error text, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "platform/registry.h"

namespace {

constexpr const char* kEngineKeys[] = {"Software\\ScreenSaver\\Fuzz",
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers",
                                       "Control Panel\\Desktop"};
constexpr const char* kEngineValues[] = {"BgFullScreen", "AudioMute", "Option3Logo0", "Option8Logo0",
                                         "Mouse Threshold", "Password Delay", "ScreenSaveUsePassword"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::WriteAt("registry.ini", 0, data, size);
  std::string error;
  std::unique_ptr<platform::RegistryStore> store = platform::OpenKeyFileRegistry(path, error);
  if (!store) {
    if (error.empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  // Group and value names as the text gives them, whatever they are.
  std::vector<std::string> keys(std::begin(kEngineKeys), std::end(kEngineKeys));
  std::vector<std::string> names(std::begin(kEngineValues), std::end(kEngineValues));
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      keys.emplace_back(line.substr(1, line.size() - 2));
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
      names.emplace_back(line.substr(0, eq));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (keys.size() > 64) keys.resize(64);
  if (names.size() > 64) names.resize(64);
  platform::RegistryValue value;
  for (const std::string& key : keys) {
    store->KeyExists(key);
    for (const std::string& name : names) store->ReadValue(key, name, value);
  }
  if (store->CreateKey(kEngineKeys[0])) store->WriteInteger(kEngineKeys[0], "AudioMute", 1);
  return 0;
}
