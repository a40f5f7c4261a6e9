/*
 * Decides whether a track or clip will play by opening it through the headless platform readers
 * and then judging the codec and container names that a separate probe returns. Only the Linux
 * side can refuse a file; what a Windows machine might lack becomes a note on a file that has
 * already passed. Bytes held in memory are first written to a temporary folder, because the
 * readers take a path, and then go through the same check.
 */
#include "pack/lib/media_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/media_ffmpeg/media_headless.h"
#include "platform/media_ffmpeg/media_probe.h"

namespace {

// The sound codecs the Linux host's mixer (SDL2_mixer) decodes besides
// MIDI: its wave loader's, and MP3, Vorbis, FLAC, Opus and the tracker
// modules (read by FFmpeg through libopenmpt).
const std::set<std::string> kMixerCodecs = {
    "pcm_u8",     "pcm_s16le", "pcm_s24le",    "pcm_s32le", "pcm_f32le", "pcm_f64le", "pcm_alaw", "pcm_mulaw",
    "adpcm_ms",   "adpcm_ima_wav", "mp3",      "vorbis",    "flac",      "opus",
};
// Tracker modules are matched by container: a track passes when its codec is in the set above or
// its container is in this one.
const std::set<std::string> kModuleContainers = {"libopenmpt", "libmodplug"};

// What every Windows plays with its own devices.
const std::set<std::string> kWindowsWaveCodecs = {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le",
                                                  "adpcm_ms", "adpcm_ima_wav", "pcm_alaw", "pcm_mulaw"};
const std::set<std::string> kWindowsClipCodecs = {"rawvideo", "cinepak", "msvideo1"};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The extension in lower case with its dot: "/music/SONG.MP3" gives ".mp3". A dot that belongs to
// a folder, as in "/shows.old/track", does not count and gives an empty text.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return Lower(path.substr(dot));
}

constexpr const char* kTrackSuggestion =
    "convert it to Ogg Vorbis, MP3 or WAV, for example: ffmpeg -i IN OUT.ogg (WAV or MIDI for every Windows)";
constexpr const char* kClipSuggestion =
    "convert it to MP4, for example: ffmpeg -i IN -c:v libx264 -an OUT.mp4, or for every Windows too to AVI "
    "with Cinepak: ffmpeg -i IN -c:v cinepak -an OUT.avi";

}  // namespace

MediaCheck CheckMediaFile(const std::string& path, MediaRole role) {
  MediaCheck check;
  check.suggestion = role == MediaRole::kTrack ? kTrackSuggestion : kClipSuggestion;
  platform::MediaFileFacts facts;
  std::string error;
  if (!platform::ReadMediaFile(path, facts, nullptr, error)) {
    // The path is cut from the front of the reader's message, so that only the cause is left to
    // follow a caller's own "cannot be played: ".
    const std::string prefix = "Cannot play the media file " + path + ": ";
    check.reason = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
    return check;
  }
  // Rounded to the nearest millisecond: 1499600 microseconds become 1500, where plain division
  // would give 1499.
  check.durationMs = (facts.lengthUs + 500) / 1000;
  const std::string extension = ExtensionOf(path);
  if (facts.kind == platform::MediaKind::kSequencer) {
    check.container = check.codec = "midi";
  } else {
    platform::ProbedMedia probed;
    std::string unused;
    // A failed probe does not refuse the file by itself: both names stay empty, so a track fails
    // the mixer test below while a clip can still pass.
    if (platform::ProbeMedia(path, probed, unused)) {
      check.container = probed.container;
      check.codec = probed.codec;
    }
  }
  if (role == MediaRole::kTrack && facts.kind == platform::MediaKind::kVideo) {
    check.reason = "it is a video clip, not music";
    return check;
  }
  if (role == MediaRole::kClip && facts.kind != platform::MediaKind::kVideo) {
    check.reason = "it has no pictures";
    return check;
  }
  if (role == MediaRole::kTrack && facts.kind != platform::MediaKind::kSequencer &&
      kMixerCodecs.count(check.codec) == 0 && kModuleContainers.count(check.container) == 0) {
    check.reason = "the Linux host's mixer has no decoder for its " + check.codec + " sound";
    return check;
  }
  check.playable = true;

  // Windows: the system maps the extension to a device.
  if (role == MediaRole::kTrack) {
    // Content and name must both fit: a MIDI file named ".wav" still gets a note, because Windows
    // picks the device by the extension.
    const bool midi = facts.kind == platform::MediaKind::kSequencer &&
                      (extension == ".mid" || extension == ".midi" || extension == ".rmi");
    const bool wave = extension == ".wav" && kWindowsWaveCodecs.count(check.codec) != 0;
    if (extension == ".mp3") {
      check.windowsNote = "plays on Windows through the system's MPEG device (Windows Media Player's)";
    } else if (!midi && !wave) {
      check.windowsNote = "needs a Windows machine with a device and codec for " + extension + " files (" +
                          check.codec + "); MIDI and PCM WAV play everywhere";
    }
  } else if (!(extension == ".avi" && kWindowsClipCodecs.count(check.codec) != 0)) {
    check.windowsNote = "needs a Windows machine with a device and codec for " + extension + " clips (" + check.codec +
                        "); AVI with uncompressed, Cinepak or Microsoft Video 1 pictures plays everywhere";
  }
  return check;
}

MediaCheck CheckMediaBytes(std::string_view bytes, const std::string& extension, MediaRole role) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zembra-pack-XXXXXX";
  MediaCheck check;
  if (::mkdtemp(pattern.data()) == nullptr) {
    check.reason = "no temporary folder to check it in";
    return check;
  }
  const std::string path = pattern + (role == MediaRole::kTrack ? "/track" : "/video") + extension;
  {
    // The inner block closes the stream, which flushes the bytes before CheckMediaFile opens the
    // file by name.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) check.reason = "it cannot be written to a temporary file to check it";
  }
  if (check.reason.empty()) check = CheckMediaFile(path, role);
  // The file goes first, since rmdir removes only an empty folder.
  std::remove(path.c_str());
  ::rmdir(pattern.c_str());
  return check;
}

std::string DescribeMedia(const MediaCheck& check) {
  const int64_t ms = check.durationMs;
  // Adding 1000 and dropping the first digit keeps the leading zeros: for 2005 ms, 1005 becomes
  // "005" and the text reads "2.005 s".
  std::string millis = std::to_string(1000 + ms % 1000).substr(1);
  return check.container + " (" + check.codec + "), " + std::to_string(ms / 1000) + "." + millis + " s";
}
