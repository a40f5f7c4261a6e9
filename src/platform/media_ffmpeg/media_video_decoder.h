#pragma once
// A video clip decoded with FFmpeg's libraries, frame by frame as playing
// time moves on, and scaled to the size its display asks for as BGRX
// pixels. The headless video device keeps one per open clip. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform {

struct FfmpegCalls;
class FormatInput;

class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens the clip's first video stream and decodes its first frame.
  // usPerFrame times frames that carry no time stamp. False with a reason
  // when the file has no video stream, no decoder for it, or no frame.
  // With a view, its bytes are the file's and path only names them.
  bool Open(const std::string& path, int64_t usPerFrame, std::string& reason,
            const std::shared_ptr<const FileView>& view = nullptr);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes the frame that is on screen at positionUs the current one: the
  // last frame that starts at or before it (the first frame before that).
  // Decodes forward from the current frame, or from the start of the clip
  // when positionUs lies before it. Past the last frame the last one stays.
  void SeekTo(int64_t positionUs);

  // The current frame scaled to width x height (the clip's own size when
  // either is 0 or less). False when nothing could be decoded or scaled.
  bool Frame(int width, int height, VideoFrame& frame);

 private:
  // Decodes the next frame into next_; false at the end of the clip or on
  // an error.
  bool DecodeNext();
  bool Rewind();
  int64_t FrameTimeUs(const AVFrame* frame, int64_t index) const;

  const FfmpegCalls* ff_ = nullptr;  // loaded by Open
  std::unique_ptr<FormatInput> input_;
  AVFormatContext* format_ = nullptr;  // input_'s
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* current_ = nullptr;  // the frame on screen; empty before the first
  AVFrame* next_ = nullptr;     // decoded, not yet on screen
  struct ScalerKey {
    int sourceWidth = 0, sourceHeight = 0, sourceFormat = -1, width = 0, height = 0;
    bool operator==(const ScalerKey&) const = default;
  };
  SwsContext* scaler_ = nullptr;  // made for scalerKey_
  ScalerKey scalerKey_;
  int stream_ = -1;
  int width_ = 0;
  int height_ = 0;
  int64_t usPerFrame_ = 0;
  double usPerTimeUnit_ = 0;
  int64_t startTime_ = 0;  // the stream's first time stamp, in its units

  bool haveCurrent_ = false;
  bool haveNext_ = false;
  bool endOfStream_ = false;
  bool flushed_ = false;  // the decoder was told that no packet follows
  int64_t currentUs_ = 0;
  int64_t nextUs_ = 0;
  int64_t decodedCount_ = 0;  // frames decoded since the start

  uint64_t currentSerial_ = 0;  // counts frames made current
  uint64_t outputSerial_ = 0;   // counts pictures handed out
  uint64_t scaledFrom_ = 0;     // currentSerial_ of the scaled picture
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  std::vector<uint32_t> scaled_;            // the scaled picture, with its padding
  const uint32_t* scaledPixels_ = nullptr;  // its first row, aligned, in scaled_
  int scaledStride_ = 0;                    // bytes from one row to the next
};

}  // namespace platform
