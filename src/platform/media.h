#pragma once
// Media devices: the sequencer (MIDI), wave audio and video players that the
// class library's TMediaPlayer drives. A file is opened by name and the
// device is chosen by its extension (".mid" and ".rmi": sequencer, ".wav":
// wave audio, ".avi": video); any other extension, a missing file or a file
// the device cannot play fails to open, with a text that says why.
//
// Positions are milliseconds from the start of the file. Every call is made
// on the main thread. A device's end notification is delivered on the main
// thread from the event loop, never from inside a call to this interface;
// the device may be destroyed from inside its own notification.
//
// One implementation per host: media_ffmpeg/ (virtual time on the event
// loop, the video decoded with FFmpeg into memory panels: the headless
// backend's, and the Linux host's video), host_sdl_gtk/ (SDL2_mixer and
// FFmpeg), host_win32/ (the system's media control interface).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/file.h"

namespace platform {

// Why a play ended, as its notification tells.
enum class MediaEnd {
  kSuccessful,  // the end of the file was reached
  kSuperseded,  // Play was called again before the end
  kAborted,     // Stop was called before the end
  kFailure,     // the device could not go on
};

// A rectangle in a display window's client coordinates.
struct MediaRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A video frame: width x height BGRX pixels, stride bytes per row. Valid
// until the next call to the device.
struct VideoFrame {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  // Changes whenever the pixels change, so a presenter can tell that the
  // frame it drew last is still the current one.
  uint64_t serial = 0;
};

enum class MediaKind { kSequencer, kWaveAudio, kVideo };

// One open file on its device. Destroying it closes the device: a play in
// progress stops and its notification is never delivered.
class MediaDevice {
 public:
  using EndHandler = std::function<void(MediaEnd)>;

  virtual ~MediaDevice() = default;
  virtual MediaKind Kind() const = 0;
  // The file's playing time.
  virtual int64_t LengthMs() const = 0;
  // Where playing stands now: 0 after opening, LengthMs() once the end was
  // reached.
  virtual int64_t PositionMs() const = 0;
  virtual bool Playing() const = 0;

  // Starts playing from the position, or from the start when the position
  // is at the end, and returns at once. onEnd (may be empty) is delivered
  // once, when this play ends for whatever reason; a play that is still
  // running when Play is called again ends with kSuperseded. False with a
  // reason in error when playing cannot start (then onEnd never comes).
  virtual bool Play(EndHandler onEnd, std::string& error) = 0;
  // Stops at the position reached; a running play ends with kAborted.
  virtual void Stop() = 0;

  // Video only (other devices ignore these). The display window is a video
  // panel's handle (0: none, the picture is not shown anywhere); the
  // display rectangle is where in that window the picture is shown, scaled
  // to its size. Until a rectangle is set it is the clip's own size at 0,0.
  virtual void SetDisplay(WindowHandle /*panel*/) {}
  virtual void SetDisplayRect(const MediaRect& /*rect*/) {}
  virtual MediaRect DisplayRect() const { return MediaRect(); }
  // The picture for the position, scaled to the display rectangle's size.
  // False for devices without video and for a clip with no frame.
  virtual bool CurrentFrame(VideoFrame& /*frame*/) { return false; }
};

class MediaDevices {
 public:
  virtual ~MediaDevices() = default;
  // Opens fileName on the device its extension names (letter case ignored),
  // and waits until the device is open. nullptr with the device's reason in
  // error when it cannot.
  virtual std::unique_ptr<MediaDevice> Open(const std::string& fileName, std::string& error) = 0;

  // Whether OpenView plays bytes where they lie. The devices that play only
  // files of their own (the Windows host's) say false: their callers write
  // the bytes out to a file and Open that.
  virtual bool PlaysViews() const { return false; }
  // Opens the bytes of file as Open opens a file of that name: name chooses
  // the device by its extension and stands for the file in every text; the
  // device reads file as it plays, and holds it open until it is closed.
  virtual std::unique_ptr<MediaDevice> OpenView(const std::string& name, std::shared_ptr<const FileView> file,
                                                std::string& error) {
    (void)file;
    error = "The media devices cannot play " + name + " where it lies";
    return nullptr;
  }
};

// The device kind an extension names: false when no device plays it.
// fileName's extension is the part from its last "." after the last path
// separator, compared ignoring ASCII letter case.
bool MediaKindForFile(const std::string& fileName, MediaKind& kind);

}  // namespace platform
