/*
 * Supplies the default problem report, a prefixed line on stderr.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace platform {

void Dialogs::Report(const std::string& text) {
  // Joined first, so a single fputs writes the whole line.
  const std::string line = "zembra: " + text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
