#include "platform/host_win32/host_win32_media.h"

#include <mmsystem.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// Sends one command string; on failure error holds the device's own text.
bool Mci(const std::string& command, std::string& error, HWND callback = nullptr, std::string* reply = nullptr) {
  char answer[256] = {0};
  const MCIERROR result = mciSendStringA(command.c_str(), answer, sizeof answer, callback);
  if (result != 0) {
    char text[256] = {0};
    if (!mciGetErrorStringA(result, text, sizeof text)) lstrcpyA(text, "The media device failed.");
    error = text;
    return false;
  }
  if (reply != nullptr) *reply = answer;
  return true;
}

int64_t MciNumber(const std::string& command) {
  std::string error, reply;
  if (!Mci(command, error, nullptr, &reply)) return 0;
  return std::strtoll(reply.c_str(), nullptr, 10);
}

}  // namespace

class MciDevice final : public MediaDevice {
 public:
  MciDevice(Win32Media& media, Win32Display& display, std::string alias, MediaKind kind, unsigned id)
      : media_(media), display_(display), alias_(std::move(alias)), kind_(kind), id_(id) {
    length_ = MciNumber("status " + alias_ + " length");
  }
  ~MciDevice() override {
    *alive_ = false;
    media_.Forget(id_);
    std::string error;
    Mci("close " + alias_, error);
  }

  MediaKind Kind() const override { return kind_; }
  int64_t LengthMs() const override { return length_; }
  int64_t PositionMs() const override { return MciNumber("status " + alias_ + " position"); }
  bool Playing() const override { return playing_; }

  bool Play(EndHandler onEnd, std::string& error) override {
    if (playing_) End(MediaEnd::kSuperseded);
    // A device that reported the end may still give a position short of
    // the length (the last frame's start): it rewinds all the same.
    const bool atEnd = reachedEnd_ || PositionMs() >= length_;
    reachedEnd_ = false;
    if (!Mci("play " + alias_ + (atEnd ? " from 0" : "") + " notify", error, display_.MessageWindow())) return false;
    playing_ = true;
    onEnd_ = std::move(onEnd);
    return true;
  }

  void Stop() override {
    if (!playing_) return;
    std::string error;
    Mci("stop " + alias_, error);
    End(MediaEnd::kAborted);
  }

  void SetDisplay(WindowHandle panel) override {
    if (kind_ != MediaKind::kVideo) return;
    std::string error;
    Mci("window " + alias_ + " handle " + std::to_string(static_cast<unsigned long>(panel)), error);
  }

  void SetDisplayRect(const MediaRect& rect) override {
    if (kind_ != MediaKind::kVideo) return;
    rect_ = rect;
    std::string error;
    Mci("put " + alias_ + " destination at " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
            std::to_string(rect.width) + " " + std::to_string(rect.height),
        error);
  }
  MediaRect DisplayRect() const override { return rect_; }

  // MM_MCINOTIFY for this device. Only the natural end is taken from the
  // system: superseded and aborted plays were reported when they ended.
  void Notified(unsigned flags) {
    if (!playing_) return;
    if (flags & MCI_NOTIFY_SUCCESSFUL) {
      End(MediaEnd::kSuccessful);
    } else if (flags & MCI_NOTIFY_FAILURE) {
      End(MediaEnd::kFailure);
    }
  }

 private:
  void End(MediaEnd reason) {
    playing_ = false;
    reachedEnd_ = reason == MediaEnd::kSuccessful;
    EndHandler handler = std::move(onEnd_);
    onEnd_ = nullptr;
    if (!handler) return;
    if (reason == MediaEnd::kSuccessful || reason == MediaEnd::kFailure) {
      handler(reason);  // from the loop already; the handler may free us
    } else {
      display_.Defer([alive = alive_, handler = std::move(handler), reason] {
        if (*alive) handler(reason);
      });
    }
  }

  Win32Media& media_;
  Win32Display& display_;
  std::string alias_;
  MediaKind kind_;
  unsigned id_;
  int64_t length_ = 0;
  bool playing_ = false;
  bool reachedEnd_ = false;  // the last play ran to the end
  EndHandler onEnd_;
  MediaRect rect_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

Win32Media::Win32Media(Win32Display& display) : display_(display) {
  display_.SetMessageHandler([this](UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == MM_MCINOTIFY) OnNotify(static_cast<unsigned>(wp), static_cast<unsigned>(lp));
  });
}

Win32Media::~Win32Media() { display_.SetMessageHandler(nullptr); }

void Win32Media::OnNotify(unsigned flags, unsigned deviceId) {
  auto it = devices_.find(deviceId);
  if (it != devices_.end()) it->second->Notified(flags);
}

namespace {

// The kind of device the system chose for an open file: a device that
// shows pictures plays video, the sequencer plays MIDI, and every other
// (wave audio, the MPEG device with a sound file, ...) plays sound.
MediaKind KindOfOpenDevice(const std::string& alias) {
  std::string error, reply;
  if (Mci("capability " + alias + " has video", error, nullptr, &reply) && reply == "true") return MediaKind::kVideo;
  if (Mci("capability " + alias + " device type", error, nullptr, &reply) && reply == "sequencer")
    return MediaKind::kSequencer;
  return MediaKind::kWaveAudio;
}

}  // namespace

std::unique_ptr<MediaDevice> Win32Media::Open(const std::string& fileName, std::string& error) {
  if (fileName.find('"') != std::string::npos) {
    error = "Cannot open the media file " + fileName;
    return nullptr;
  }
  // No device type is named: the system picks the device from its own
  // mapping of file extensions, as its media player does.
  const std::string alias = "zembra" + std::to_string(++nextAlias_);
  if (!Mci("open \"" + fileName + "\" alias " + alias + " wait", error)) return nullptr;
  std::string unused;
  Mci("set " + alias + " time format milliseconds", unused);
  const unsigned id = mciGetDeviceIDA(alias.c_str());
  auto device = std::make_unique<MciDevice>(*this, display_, alias, KindOfOpenDevice(alias), id);
  devices_[id] = device.get();
  return device;
}

}  // namespace platform
