// What the music and the video share when a file cannot be played: the
// problem is reported once, on the platform's report channel, and the show
// goes on without that file.

#include <cstdio>
#include <set>
#include <string>

#include "platform/dialogs.h"
#include "platform/platform.h"
#include "show/f_saver_internal.h"

namespace {

// The files already reported in this show, by the subject of their text.
std::set<std::string> Reported;

}  // namespace

void ReportMediaProblemOnce(const std::string& subject, const std::string& reason) {
  if (!Reported.insert(subject).second) return;
  const std::string text = subject + " is skipped: " + reason;
  platform::Dialogs* dialogs = platform::Current().dialogs;
  if (dialogs != nullptr) {
    dialogs->Report(text);
  } else {
    const std::string line = "zembra: " + text + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

void ForgetMediaProblems() { Reported.clear(); }
