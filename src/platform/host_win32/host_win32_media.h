#pragma once
// The Windows host's media devices: the system's media control interface.
// The system chooses the device from the file's extension by its own
// mapping (sequencer, waveaudio, avivideo, the MPEG device where it has
// one); the end of a play arrives as MM_MCINOTIFY at the display's
// message window and is handed to the device from the loop.

#include <map>
#include <memory>

#include "platform/media.h"
#include "platform/host_win32/host_win32_display.h"

namespace platform {

class MciDevice;

class Win32Media final : public MediaDevices {
 public:
  explicit Win32Media(Win32Display& display);
  ~Win32Media() override;
  std::unique_ptr<MediaDevice> Open(const std::string& fileName, std::string& error) override;

  void Forget(unsigned deviceId) { devices_.erase(deviceId); }

 private:
  void OnNotify(unsigned flags, unsigned deviceId);
  Win32Display& display_;
  std::map<unsigned, MciDevice*> devices_;  // by MCI device id
  unsigned nextAlias_ = 0;
};

}  // namespace platform
