#pragma once
// What the headless sound devices played, in loop (virtual) time: one entry
// per play, from the moment Play started it to the moment it ended (end of
// file, Stop, a new Play, or the device closed). An export renders the show's
// sound from these entries. Main thread only, like the devices.
//
//   std::vector<platform::MediaPlay> plays;
//   headless.Media().RecordPlays(&plays);   // before the show opens a device

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/media.h"

namespace platform {

struct MediaPlay {
  MediaKind kind = MediaKind::kWaveAudio;
  std::string fileName;  // as it was opened
  // The file as it was when it was opened, held open: a show deletes its
  // temporary track file while the track plays. Only what the export mixes
  // of it is ever read.
  std::shared_ptr<const FileView> file;
  int64_t startMs = 0;  // loop time the play began
  int64_t fromMs = 0;   // the position in the file it began at
  int64_t endMs = -1;   // loop time it ended; -1 while it plays
};

}  // namespace platform
