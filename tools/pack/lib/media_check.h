#pragma once
// Whether a music track or the clip will play, checked when a show is
// packed and when a .scr is inspected: the file is opened the way the
// headless devices open it (our own readers for MIDI, wave and AVI, FFmpeg's
// libraries for the rest), and for music the Linux host's mixer must have a
// decoder for it. Windows plays through the system's own devices: files
// that need more than what every Windows ships (the sequencer, PCM wave
// audio, AVI with uncompressed, Cinepak or Microsoft Video 1 pictures) get
// a note saying what the Windows machine must have.

#include <string>
#include <string_view>

enum class MediaRole { kTrack, kClip };

struct MediaCheck {
  bool playable = false;
  std::string reason;       // why not, when it is not playable
  std::string container;    // "mp3", "ogg", "avi", "midi", ...
  std::string codec;        // "mp3", "vorbis", "cinepak", ...
  int64_t durationMs = 0;
  std::string windowsNote;  // empty when every Windows plays it
  std::string suggestion;   // what would work instead, when not playable
};

// The file at path, whose extension is the one the engine will give it.
MediaCheck CheckMediaFile(const std::string& path, MediaRole role);
// Bytes from a package, as the engine would write them to a file with this
// extension (".mid", ".mp3", ...). The temporary file is removed again.
MediaCheck CheckMediaBytes(std::string_view bytes, const std::string& extension, MediaRole role);

// "mp3 (mp3), 1.500 s" for listings.
std::string DescribeMedia(const MediaCheck& check);
