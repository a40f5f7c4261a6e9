#pragma once
// Music and clips in the formats FFmpeg's libraries read (MP3, Ogg Vorbis,
// FLAC, Opus, tracker modules, MP4, WebM, Matroska, QuickTime, MJPEG AVI,
// ...): what the headless devices need to play one in virtual time, its
// playing time and whether it shows pictures. MIDI, wave and plain AVI
// files keep their own readers (media_files.h).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

namespace platform {

struct ProbedMedia {
  bool video = false;         // a video stream (cover pictures do not count)
  int64_t durationUs = 0;     // the playing time
  int64_t usPerFrame = 0;     // video: the time of one frame
  std::string container;      // FFmpeg's short names, for listings
  std::string codec;
};

// False with the reason when FFmpeg cannot read the file, finds no stream
// it can decode, or no playing time (then every packet is read to find
// it); a time above kMaxMediaDurationUs is refused. With a view, its bytes
// are the file's and path only names them.
bool ProbeMedia(const std::string& path, ProbedMedia& media, std::string& reason,
                const std::shared_ptr<const FileView>& view = nullptr);

}  // namespace platform
