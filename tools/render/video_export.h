#pragma once
// A video file written frame by frame with FFmpeg's libraries: H.264
// (libx264) with AAC sound in MP4 (.mp4) and Matroska (.mkv), VP9 (libvpx)
// with Opus sound in WebM (.webm); pictures in yuv420p (BT.601, limited
// range), one every 1/fps second, sound at 48 kHz stereo.
//
//   TVideoExport video;
//   video.Open("show.mp4", {.width = 1280, .height = 720}, error);
//   video.AddFrame(pixels, error);  video.AddAudio(samples, error);  ...
//   video.Close(error);
//
// A file whose export did not reach Close is deleted.
//
// Frames and sound are converted, encoded and written on a thread of the
// export's own, while the caller goes on with the next frame; Open starts
// it. Make the export before a headless platform exists on the calling
// thread: its virtual clock keeps the threads started meanwhile on one CPU,
// and the encoders' threads are started from the export's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TVideoSettings {
  int width = 0;   // even, 2..kMaxDrawnSide (16384)
  int height = 0;  // even, 2..kMaxDrawnSide
  int fps = 30;    // 1..240
  // The encoder's constant rate factor (lower is better, larger files):
  // H.264 0..51, VP9 0..63. -1: the default of the format (23 and 32).
  int quality = -1;
  bool audio = true;  // an audio stream (interleaved stereo float samples)
};

// The container a path's extension names (letter case ignored): "mp4",
// "matroska" or "webm"; nullptr for any other.
const char* VideoFormatForPath(const std::string& path);

// The quality range the path's format takes: false when quality is outside.
bool VideoQualityFits(const std::string& path, int quality, int& most);

class TVideoExport {
 public:
  TVideoExport();
  ~TVideoExport();
  TVideoExport(const TVideoExport&) = delete;
  TVideoExport& operator=(const TVideoExport&) = delete;

  // Creates the file with its streams. False with a reason when the path's
  // extension names no format, an encoder is missing or the file cannot be
  // created.
  bool Open(const std::string& path, const TVideoSettings& settings, std::string& error);
  // The next frame: width x height BGRX words, rows top to bottom. Waits
  // while several frames are still to be encoded. False (with the reason)
  // once encoding or writing has failed.
  bool AddFrame(std::vector<uint32_t> pixels, std::string& error);
  // The next stretch of sound, interleaved stereo (-1..1).
  bool AddAudio(std::vector<float> samples, std::string& error);
  // Encodes what is left, flushes the encoders and finishes the file.
  bool Close(std::string& error);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
