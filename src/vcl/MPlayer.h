#pragma once
// TMediaPlayer: plays one media file on the platform's media device chosen
// by the file's extension (MIDI sequencer, wave audio, AVI video), with an
// end notification on the main thread. A hidden component here: the engine
// never shows the player's buttons. Main thread only.
//
//   auto* player = new TMediaPlayer(form);
//   player->SetOnNotify([](TComponent*) { ... });   // may delete the player
//   player->SetFileName(path);
//   player->Open();    // EMCIDeviceError with the device's text
//   player->Play();    // returns at once; OnNotify follows once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

class TPanel;

ZEMBRA_EXCEPTION_CLASS(EMCIDeviceError, Exception);

namespace vcltext {
inline constexpr std::string_view kMCINotOpen = "No MCI device open";
}  // namespace vcltext

// How the last play ended, as OnNotify finds it in NotifyValue().
enum TMPNotifyValues : uint8_t { nvSuccessful, nvSuperseded, nvAborted, nvFailure };
enum TMPModes : uint8_t { mpNotReady, mpStopped, mpPlaying, mpOpen };
enum TMPDeviceTypes : uint8_t { dtAutoSelect, dtAVIVideo, dtSequencer, dtWaveAudio };

class TMediaPlayer : public TComponent {
 public:
  explicit TMediaPlayer(TComponent* owner);
  // Closes the device: the music or clip stops and no notification comes.
  ~TMediaPlayer() override;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
  // Bytes to play instead of the named file's, read where they lie (a part
  // of the show's package); FileName then only names them. nullptr: the
  // file itself (the default). Only where PlaysViews says so.
  void SetFileView(std::shared_ptr<const platform::FileView> view) { view_ = std::move(view); }
  // Whether the platform's devices play bytes where they lie; where not,
  // they play files only.
  static bool PlaysViews();

  // Opens FileName on the device its extension names, closing a device
  // opened before, and waits until it is open. Throws EMCIDeviceError with
  // the device's text when it cannot; the player is then closed.
  void Open();
  // Closes the device; a notification still due is dropped.
  void Close();
  // Starts playing from the position (from the start when it stands at the
  // end) and returns at once. When Notify is set, OnNotify runs once on the
  // main thread when this play ends (the end reached, Stop, a new Play).
  // EMCIDeviceError "No MCI device open" when no device is open.
  void Play();
  // Stops at the position reached. EMCIDeviceError when no device is open.
  void Stop();

  // Whether Play asks for an end notification. Default true.
  bool Notify() const { return notify_; }
  void SetNotify(bool notify) { notify_ = notify; }
  // Runs on the main thread from the event loop, never inside a call of the
  // player; the handler may destroy the player.
  void SetOnNotify(TNotifyEvent handler) { onNotify_ = std::move(handler); }
  TMPNotifyValues NotifyValue() const { return notifyValue_; }

  TMPModes Mode() const;
  TMPDeviceTypes DeviceType() const;
  // Playing time and position in milliseconds; 0 when no device is open.
  int64_t Length() const;
  int64_t Position() const;

  // The player's own buttons are never drawn; the property is kept.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // The panel a video is shown in (not owned; nullptr: none). Its window
  // may come later: the player looks the panel's handle up whenever it
  // opens, plays or changes the rectangle.
  TPanel* Display() const { return display_; }
  void SetDisplay(TPanel* panel);
  // Where in the panel the picture is shown, scaled to the rectangle's size.
  // After Open it is the clip's own size at 0,0.
  TRect DisplayRect() const;
  void SetDisplayRect(const TRect& rect);
  // The picture for the position at the display rectangle's size; false for
  // audio devices and when none is open.
  bool CurrentFrame(platform::VideoFrame& frame);

 private:
  void RequireOpen() const;
  void AttachDisplay();
  void Delivered(platform::MediaEnd end);

  std::string fileName_;
  std::shared_ptr<const platform::FileView> view_;
  std::unique_ptr<platform::MediaDevice> device_;
  // Shared with the notifications in flight: cleared when the device they
  // belong to is closed, so a late one finds nothing to call.
  std::shared_ptr<TMediaPlayer*> self_;
  bool notify_ = true;
  TNotifyEvent onNotify_;
  TMPNotifyValues notifyValue_ = nvSuccessful;
  bool visible_ = true;
  TPanel* display_ = nullptr;
  TRect displayRect_;
  bool displayRectSet_ = false;
};
