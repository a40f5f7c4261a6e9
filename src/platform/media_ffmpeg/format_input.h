#pragma once
// A media file opened in FFmpeg's demuxer: by its name, or over a view of
// its bytes (a music track read where it lies in the show's package), which
// FFmpeg then reads only as far as it demuxes. Either way the name is the
// one FFmpeg guesses the format from, with the bytes.

#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/media_ffmpeg/ffmpeg_calls.h"

namespace platform {

class FormatInput {
 public:
  explicit FormatInput(const FfmpegCalls& ff) : ff_(ff) {}
  ~FormatInput();
  FormatInput(const FormatInput&) = delete;
  FormatInput& operator=(const FormatInput&) = delete;

  // Opens name, or view's bytes when view is set; FFmpeg's result (below 0:
  // an error, and Format() is nullptr).
  int Open(const std::string& name, const std::shared_ptr<const FileView>& view);
  AVFormatContext* Format() const { return format_; }

 private:
  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  const FfmpegCalls& ff_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::shared_ptr<const FileView> view_;
  int64_t at_ = 0;  // the view's read position
};

}  // namespace platform
