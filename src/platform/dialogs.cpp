/*
 * Turns a problem text into one prefixed line on standard error, unless the current platform's
 * dialogs override where it goes.
 */
#include "platform/dialogs.h"

#include <cstdio>

#include "platform/platform.h"

namespace platform {

void Dialogs::Report(const std::string& text) {
  // The prefix and newline are added once, so a text with inner line breaks carries the prefix on
  // its first line only.
  const std::string line = "zembra: " + text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ReportProblem(const std::string& text) {
  Dialogs* dialogs = Current().dialogs;
  if (dialogs != nullptr) {
    dialogs->Report(text);
  } else {
    // Same line as the default Report, which cannot be called here without a Dialogs object.
    const std::string line = "zembra: " + text + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace platform
