#pragma once
// The Linux host's media devices. Music (the sequencer's MIDI files through
// FluidSynth with a General MIDI soundfont, wave audio, MP3, Ogg Vorbis,
// FLAC, Opus and tracker modules) plays through SDL2_mixer; the video clip is decoded with FFmpeg in its own time on the
// event loop and drawn into its panel. The mixer's end-of-track hook runs
// on the audio thread and only posts to the main thread.
//
// With no usable audio device the show goes on silently: opening the
// device fails once, is reported once on stderr, and music then "plays"
// for its real length without sound, so the playlist keeps its timing.

#include <memory>

#include "platform/media.h"
#include "platform/platform.h"

namespace platform {

class HostMedia final : public MediaDevices {
 public:
  explicit HostMedia(Platform& p);
  ~HostMedia() override;
  std::unique_ptr<MediaDevice> Open(const std::string& fileName, std::string& error) override;
  // The mixer reads a view through a stream of its own as the music plays.
  bool PlaysViews() const override { return true; }
  std::unique_ptr<MediaDevice> OpenView(const std::string& name, std::shared_ptr<const FileView> file,
                                        std::string& error) override;

  // The soundfont FluidSynth plays MIDI with (Debian's timgm6mb-soundfont),
  // unless ZEMBRA_SOUNDFONT names another.
  static const char* SoundFont();

 private:
  bool AudioReady();

  Platform& platform_;
  std::unique_ptr<MediaDevices> timing_;  // video and silent music
  enum class Audio { kUntried, kReady, kFailed } audio_ = Audio::kUntried;
};

}  // namespace platform
