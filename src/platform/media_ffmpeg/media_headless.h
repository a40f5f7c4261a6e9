#pragma once
// The headless media devices: each file's real playing time, read from the
// file itself (MIDI, wave and AVI by our own readers, every other format
// FFmpeg reads by probing it), passes in the event loop's (virtual) time, and the end
// notification comes from a loop timer at start + remaining time. The video
// device decodes the clip's frames with FFmpeg and shows, at every frame
// boundary of the playing time, the frame for that time in its display
// panel (found through the platform's display).
//
//   platform::HeadlessMedia media(p);   // p.loop must be set before Open
//   p.media = &media;

#include <vector>

#include "platform/media_ffmpeg/media_timeline.h"
#include "platform/media.h"
#include "platform/platform.h"

namespace platform {

class VideoDecoder;

// What the headless devices find in a media file when they open it.
struct MediaFileFacts {
  MediaKind kind = MediaKind::kWaveAudio;
  int64_t lengthUs = 0;
  int64_t usPerFrame = 0;  // video
};

// Reads fileName as HeadlessMedia::Open does: its kind and playing time,
// and for a clip its decoder (handed to *video unless video is nullptr).
// False with the reason ("Cannot play the media file ...: ..."). With a
// view, its bytes are the file's and fileName only names them.
bool ReadMediaFile(const std::string& fileName, MediaFileFacts& facts, std::unique_ptr<VideoDecoder>* video,
                   std::string& error, const std::shared_ptr<const FileView>& view = nullptr);

class HeadlessMedia final : public MediaDevices {
 public:
  // Uses p.loop (its clock and timers) and p.display (video panels) as they
  // are when a device needs them. p must outlive every device.
  explicit HeadlessMedia(Platform& p) : platform_(p) {}
  std::unique_ptr<MediaDevice> Open(const std::string& fileName, std::string& error) override;
  // A view plays as the file would, read only as far as its reader needs
  // (a wave file's header, a MIDI file whole); the play log holds it.
  bool PlaysViews() const override { return playsViews_; }
  std::unique_ptr<MediaDevice> OpenView(const std::string& name, std::shared_ptr<const FileView> file,
                                        std::string& error) override;
  // Whether PlaysViews says yes (the default), or no, as the Windows host's
  // devices do: a show then plays its music from files it writes out.
  void SetPlaysViews(bool playsViews) { playsViews_ = playsViews; }

  // From now on every play of a sound device (not the video clip) is
  // appended to plays, which must outlive the devices opened after this call
  // (nullptr: nothing is recorded, the default).
  void RecordPlays(std::vector<MediaPlay>* plays) { plays_ = plays; }

 private:
  std::unique_ptr<MediaDevice> OpenNamed(const std::string& fileName, std::shared_ptr<const FileView> view,
                                        std::string& error);

  Platform& platform_;
  std::vector<MediaPlay>* plays_ = nullptr;
  bool playsViews_ = true;
};

}  // namespace platform
