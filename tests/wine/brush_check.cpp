// Checks the Windows build's brush resources from inside a Windows
// program: each of "BRUSH0" to "BRUSH7" is found through the platform call
// the effect unit uses, decodes as an 8 x 8 black-and-white bitmap, and has
// the unit's own rows. Prints one line per brush and exits with 0 when all
// eight match.

#include <cstdio>
#include <string>

#include "platform/resources.h"
#include "show/pattern_resource.h"

int main() {
  int matching = 0;
  for (int k = 0; k < 8; ++k) {
    const std::string name = "BRUSH" + std::to_string(k);
    uint8_t rows[8] = {};
    const bool decoded = PatternRowsFromBmp(platform::LoadBitmapResource(name), rows);
    bool same = decoded;
    for (int y = 0; y < 8 && same; ++y) same = rows[y] == DissolvePatternRows(k)[y];
    std::printf("%s %s\n", name.c_str(), !decoded ? "missing" : same ? "ok" : "differs");
    if (same) ++matching;
  }
  // A name that is not a resource gives nothing.
  const bool noneForOthers = platform::LoadBitmapResource("BRUSH8").empty();
  std::printf("BRUSH8 %s\n", noneForOthers ? "absent" : "present");
  return matching == 8 && noneForOthers ? 0 : 1;
}
