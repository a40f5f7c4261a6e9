/*
 * Runs one platform media device at a time: Open creates it, playing, stopping and the queries go
 * through it, and Close destroys it. Whether device_ is set is the whole open state, so Play and
 * Stop throw without it while the queries return neutral values. The panel is kept across opens
 * and handed to each new device, but a rectangle lasts only until the next Open.
 */
#include "vcl/MPlayer.h"

#include "platform/platform.h"
#include "vcl/ExtCtrls.h"

namespace {

TMPNotifyValues NotifyValueOf(platform::MediaEnd end) {
  switch (end) {
    case platform::MediaEnd::kSuccessful:
      return nvSuccessful;
    case platform::MediaEnd::kSuperseded:
      return nvSuperseded;
    case platform::MediaEnd::kAborted:
      return nvAborted;
    case platform::MediaEnd::kFailure:
      // Leaves the switch so that a value outside the enumeration also counts as a failure.
      break;
  }
  return nvFailure;
}

}  // namespace

TMediaPlayer::TMediaPlayer(TComponent* owner) : TComponent(owner) {}

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::Open() {
  Close();
  platform::MediaDevices* devices = platform::Current().media;
  std::string error;
  if (devices != nullptr) {
    device_ = view_ ? devices->OpenView(fileName_, view_, error) : devices->Open(fileName_, error);
  } else {
    error = "There is no media device for the file " + fileName_;
  }
  if (!device_) throw EMCIDeviceError(error);
  // Each Open gets its own cell, so a handler from an earlier device keeps the cleared one and
  // cannot reach the reopened player.
  self_ = std::make_shared<TMediaPlayer*>(this);
  // Must come before AttachDisplay, which would otherwise force the previous clip's rectangle on
  // the new one.
  displayRectSet_ = false;
  AttachDisplay();
}

bool TMediaPlayer::PlaysViews() {
  const platform::MediaDevices* devices = platform::Current().media;
  return devices != nullptr && devices->PlaysViews();
}

void TMediaPlayer::Close() {
  // Handlers share this cell, so dropping our reference alone would leave them a pointer to the
  // player. Clearing it before the device goes also covers an end reported during its destruction.
  if (self_) *self_ = nullptr;
  self_.reset();
  device_.reset();
}

void TMediaPlayer::RequireOpen() const {
  if (!device_) throw EMCIDeviceError(std::string(vcltext::kMCINotOpen));
}

void TMediaPlayer::Play() {
  RequireOpen();
  AttachDisplay();
  platform::MediaDevice::EndHandler onEnd;
  if (notify_) {
    // Captures the cell, not this, because the handler may outlive the player.
    onEnd = [self = self_](platform::MediaEnd end) {
      if (*self != nullptr) (*self)->Delivered(end);
    };
  }
  std::string error;
  if (!device_->Play(std::move(onEnd), error)) throw EMCIDeviceError(error);
}

void TMediaPlayer::Stop() {
  RequireOpen();
  device_->Stop();
}

void TMediaPlayer::Delivered(platform::MediaEnd end) {
  // Stored first so that the handler can read it through NotifyValue.
  notifyValue_ = NotifyValueOf(end);
  // The handler may destroy this player, and with it onNotify_: it runs
  // from a copy, and nothing of the player is touched after it.
  TNotifyEvent handler = onNotify_;
  if (handler) handler(this);
}

TMPModes TMediaPlayer::Mode() const {
  if (!device_) return mpNotReady;
  return device_->Playing() ? mpPlaying : mpStopped;
}

TMPDeviceTypes TMediaPlayer::DeviceType() const {
  if (!device_) return dtAutoSelect;
  switch (device_->Kind()) {
    case platform::MediaKind::kSequencer:
      return dtSequencer;
    case platform::MediaKind::kWaveAudio:
      return dtWaveAudio;
    case platform::MediaKind::kVideo:
      break;
  }
  return dtAVIVideo;
}

int64_t TMediaPlayer::Length() const { return device_ ? device_->LengthMs() : 0; }

int64_t TMediaPlayer::Position() const { return device_ ? device_->PositionMs() : 0; }

void TMediaPlayer::SetDisplay(TPanel* panel) {
  display_ = panel;
  AttachDisplay();
}

void TMediaPlayer::AttachDisplay() {
  if (!device_) return;
  device_->SetDisplay(display_ != nullptr ? display_->Handle() : 0);
  if (displayRectSet_) {
    device_->SetDisplayRect({displayRect_.Left, displayRect_.Top, displayRect_.Width(), displayRect_.Height()});
  }
}

TRect TMediaPlayer::DisplayRect() const {
  if (displayRectSet_ || !device_) return displayRect_;
  platform::MediaRect r = device_->DisplayRect();
  // Turns a size into corners: 10, 20 with size 100 x 60 gives Rect(10, 20, 110, 80).
  return Rect(r.left, r.top, r.left + r.width, r.top + r.height);
}

void TMediaPlayer::SetDisplayRect(const TRect& rect) {
  displayRect_ = rect;
  displayRectSet_ = true;
  AttachDisplay();
}

bool TMediaPlayer::CurrentFrame(platform::VideoFrame& frame) { return device_ && device_->CurrentFrame(frame); }
