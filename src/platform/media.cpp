/*
 * Chooses a media kind from a file name alone, by looking its extension up in a small table; the
 * file is never opened.
 */
#include "platform/media.h"

#include <cstring>

namespace platform {
namespace {

struct ExtensionDevice {
  const char* extension;
  MediaKind kind;
};

// The devices a file name's extension chooses.
constexpr ExtensionDevice kDevices[] = {
    {".mid", MediaKind::kSequencer},
    {".rmi", MediaKind::kSequencer},
    {".wav", MediaKind::kWaveAudio},
    {".avi", MediaKind::kVideo},
};

// Only a is folded to lower case, so b must be lower case already: ".MID" matches ".mid".
bool SameAscii(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool MediaKindForFile(const std::string& fileName, MediaKind& kind) {
  size_t slash = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a directory: in "a.mid/tune" the dot is at 1 and
  // the slash at 5, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = fileName.substr(dot);
  for (const ExtensionDevice& d : kDevices) {
    if (SameAscii(extension, d.extension)) {
      kind = d.kind;
      return true;
    }
  }
  return false;
}

}  // namespace platform
