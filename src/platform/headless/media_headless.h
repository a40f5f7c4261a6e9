#pragma once
// The headless media devices: each file's real playing time, read from the
// file itself, passes in the event loop's (virtual) time, and the end
// notification comes from a loop timer at start + remaining time. The video
// device decodes the clip's frames with FFmpeg and shows, at every frame
// boundary of the playing time, the frame for that time in its display
// panel (found through the platform's display).
//
//   platform::HeadlessMedia media(p);   // p.loop must be set before Open
//   p.media = &media;

#include <vector>

#include "platform/headless/media_timeline.h"
#include "platform/media.h"
#include "platform/platform.h"

namespace platform {

class HeadlessMedia final : public MediaDevices {
 public:
  // Uses p.loop (its clock and timers) and p.display (video panels) as they
  // are when a device needs them. p must outlive every device.
  explicit HeadlessMedia(Platform& p) : platform_(p) {}
  std::unique_ptr<MediaDevice> Open(const std::string& fileName, std::string& error) override;

  // From now on every play of a sound device (not the video clip) is
  // appended to plays, which must outlive the devices opened after this call
  // (nullptr: nothing is recorded, the default).
  void RecordPlays(std::vector<MediaPlay>* plays) { plays_ = plays; }

 private:
  Platform& platform_;
  std::vector<MediaPlay>* plays_ = nullptr;
};

}  // namespace platform
