#pragma once
// Music and clips in the formats people have, made by the test with the
// ffmpeg program (Debian's ffmpeg package) from its own generated sources.

#include <cstdint>
#include <string>
#include <vector>

namespace showfixture {

// A tone of durationMs in the format the extension names (".mp3", ".ogg",
// ".flac", ".opus", ".m4a", ".wav"). Empty when ffmpeg could not make it.
std::vector<uint8_t> ToneFile(const std::string& extension, int durationMs);

// A clip of width x height at 10 frames a second: red for the first half
// of durationMs, then green; with the encoder ffmpeg picks for the
// extension unless codec names one (".mp4" H.264, ".webm" VP9, ".mkv",
// ".mov", ".avi" with "mjpeg"). Empty when ffmpeg could not make it.
std::vector<uint8_t> RedThenGreenClip(const std::string& extension, int width, int height, int durationMs,
                                      const std::string& codec = "");

// A clip of one red frame of width x height at framesPerSecond (H.264 for
// ".mp4"): at 100 frames a second it plays for 10 ms. Empty when ffmpeg
// could not make it.
std::vector<uint8_t> OneFrameClip(const std::string& extension, int width, int height, int framesPerSecond);

// A clip of frames red frames of width x height (any size from 1 x 1) at
// 10 frames a second, in pixelFormat ("yuv420p", "nv12", "pal8", ...),
// encoded by codec ("rawvideo" keeps every format, "mjpeg" takes
// "yuvj420p"). Empty when ffmpeg could not make it.
std::vector<uint8_t> RedClipIn(const std::string& extension, int width, int height, const std::string& pixelFormat,
                               const std::string& codec, int frames = 2);

// A four-channel ProTracker module of one pattern (64 rows at speed 6 and
// 125 beats a minute: 7.68 s) that plays one square-wave note.
std::vector<uint8_t> ModuleFile();

}  // namespace showfixture
