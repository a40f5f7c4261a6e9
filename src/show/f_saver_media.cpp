// What the music and the video share: their temporary files, and when a
// file cannot be played, the problem reported once on the platform's report
// channel while the show goes on without that file.

#include <cstdio>
#include <set>
#include <string>

#include "platform/dialogs.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "show/f_saver_internal.h"

void DeleteTempFile(std::string& path) {
  if (path.empty()) return;
  platform::DeleteFile(path);
  path.clear();
}

void ReportMediaProblemOnce(std::set<std::string>& reported, const std::string& subject,
                            const std::string& reason) {
  if (!reported.insert(subject).second) return;
  platform::ReportProblem(subject + " is skipped: " + reason);
}
