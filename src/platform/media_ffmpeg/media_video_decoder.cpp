#include "platform/media_ffmpeg/media_video_decoder.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/media_ffmpeg/ffmpeg_calls.h"
#include "platform/media_ffmpeg/format_input.h"

namespace platform {
namespace {

// Larger pictures are not made: a panel size comes from a show package and
// must not allocate without bound.
constexpr int kMaxPictureSide = 16384;

// The scaler's vector code stores whole blocks of pixels: a row it writes
// may run past width x 4 bytes, and the last row past the picture. Rows
// start on kRowAlignment bytes (what its widest vector code wants) and the
// buffer ends kTailPadding bytes after the last row, as FFmpeg sizes its
// own frames.
constexpr size_t kRowAlignment = 64;
constexpr size_t kTailPadding = 2 * kRowAlignment;

size_t AlignedStride(int width) {
  return (static_cast<size_t>(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// FFmpeg names full-range YUV (as MJPEG decodes) by separate formats that
// the scaler takes as the plain ones plus a range flag.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange) {
  fullRange = true;
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    default:
      fullRange = false;
      return format;
  }
}

std::string ErrorText(const FfmpegCalls& ff, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff.av_strerror(code, text, sizeof(text));
  return text;
}

}  // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() {
  // Without the calls nothing was made.
  if (ff_ == nullptr) return;
  ff_->sws_freeContext(scaler_);
  ff_->av_frame_free(&current_);
  ff_->av_frame_free(&next_);
  ff_->av_packet_free(&packet_);
  ff_->avcodec_free_context(&codec_);
  input_.reset();
}

bool VideoDecoder::Open(const std::string& path, int64_t usPerFrame, std::string& reason,
                        const std::shared_ptr<const FileView>& view) {
  usPerFrame_ = usPerFrame;
  ff_ = LoadFfmpeg(reason);
  if (ff_ == nullptr) return false;
  ff_->av_log_set_level(AV_LOG_QUIET);  // reasons are reported through the caller
  input_ = std::make_unique<FormatInput>(*ff_);
  int result = input_->Open(path, view);
  format_ = input_->Format();
  if (result < 0) {
    reason = "the clip cannot be read (" + ErrorText(*ff_, result) + ")";
    return false;
  }
  if ((result = ff_->avformat_find_stream_info(format_, nullptr)) < 0) {
    reason = "the clip's streams cannot be read (" + ErrorText(*ff_, result) + ")";
    return false;
  }
  const AVCodec* decoder = nullptr;
  stream_ = ff_->av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream_ < 0 || decoder == nullptr) {
    reason = stream_ == AVERROR_DECODER_NOT_FOUND ? "there is no decoder for the clip's video"
                                                  : "the clip has no video stream";
    return false;
  }
  AVStream* stream = format_->streams[stream_];
  codec_ = ff_->avcodec_alloc_context3(decoder);
  packet_ = ff_->av_packet_alloc();
  current_ = ff_->av_frame_alloc();
  next_ = ff_->av_frame_alloc();
  if (codec_ == nullptr || packet_ == nullptr || current_ == nullptr || next_ == nullptr ||
      ff_->avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
      (result = ff_->avcodec_open2(codec_, decoder, nullptr)) < 0) {
    reason = "the clip's video decoder cannot be started";
    return false;
  }
  usPerTimeUnit_ = 1e6 * stream->time_base.num / (stream->time_base.den != 0 ? stream->time_base.den : 1);
  startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  SeekTo(0);
  if (!haveCurrent_) {
    reason = "no frame of the clip can be decoded";
    return false;
  }
  width_ = current_->width;
  height_ = current_->height;
  return true;
}

int64_t VideoDecoder::FrameTimeUs(const AVFrame* frame, int64_t index) const {
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE && usPerTimeUnit_ > 0) {
    return std::llround(static_cast<double>(frame->best_effort_timestamp - startTime_) * usPerTimeUnit_);
  }
  return index * usPerFrame_;
}

bool VideoDecoder::DecodeNext() {
  for (;;) {
    int result = ff_->avcodec_receive_frame(codec_, next_);
    if (result == 0) {
      nextUs_ = FrameTimeUs(next_, decodedCount_++);
      haveNext_ = true;
      return true;
    }
    if (result == AVERROR_EOF) endOfStream_ = true;
    if (result != AVERROR(EAGAIN) || flushed_) return false;
    // The decoder wants input: the next packet of our stream, or the end.
    for (;;) {
      if (ff_->av_read_frame(format_, packet_) < 0) {
        ff_->avcodec_send_packet(codec_, nullptr);
        flushed_ = true;
        break;
      }
      bool ours = packet_->stream_index == stream_;
      int sent = ours ? ff_->avcodec_send_packet(codec_, packet_) : -1;
      ff_->av_packet_unref(packet_);
      if (sent >= 0) break;  // a damaged packet is skipped like a foreign one
    }
  }
}

bool VideoDecoder::Rewind() {
  if (ff_->av_seek_frame(format_, stream_, startTime_, AVSEEK_FLAG_BACKWARD) < 0) return false;
  ff_->avcodec_flush_buffers(codec_);
  haveCurrent_ = false;
  haveNext_ = false;
  endOfStream_ = false;
  flushed_ = false;
  decodedCount_ = 0;
  return true;
}

void VideoDecoder::SeekTo(int64_t positionUs) {
  if (haveCurrent_ && positionUs < currentUs_ && !Rewind()) return;
  for (;;) {
    if (!haveNext_ && !DecodeNext()) return;
    if (haveCurrent_ && nextUs_ > positionUs) return;
    std::swap(current_, next_);
    ff_->av_frame_unref(next_);
    haveCurrent_ = true;
    haveNext_ = false;
    currentUs_ = nextUs_;
    ++currentSerial_;
  }
}

bool VideoDecoder::Frame(int width, int height, VideoFrame& frame) {
  if (!haveCurrent_) return false;
  if (width <= 0 || height <= 0) {
    width = width_;
    height = height_;
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  if (scaledFrom_ != currentSerial_ || width != scaledWidth_ || height != scaledHeight_) {
    bool fullRange = false;
    AVPixelFormat source = PlainFormat(static_cast<AVPixelFormat>(current_->format), fullRange);
    // One scaler for as long as the sizes and formats stay the same.
    ScalerKey key{current_->width, current_->height, source, width, height};
    if (scaler_ == nullptr || !(key == scalerKey_)) {
      ff_->sws_freeContext(scaler_);
      scaler_ = ff_->sws_getContext(key.sourceWidth, key.sourceHeight, source, width, height, AV_PIX_FMT_BGR0,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) return false;
      const int* table = ff_->sws_getCoefficients(SWS_CS_DEFAULT);
      ff_->sws_setColorspaceDetails(scaler_, table, fullRange ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
      scalerKey_ = key;
    }
    // Sized by the stride, with room to move the start onto the alignment.
    const size_t stride = AlignedStride(width);
    scaled_.resize((stride * static_cast<size_t>(height) + kTailPadding + kRowAlignment) / sizeof(uint32_t));
    auto* start = reinterpret_cast<uint8_t*>(scaled_.data());
    start += (kRowAlignment - reinterpret_cast<uintptr_t>(start) % kRowAlignment) % kRowAlignment;
    uint8_t* planes[4] = {start, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (ff_->sws_scale(scaler_, current_->data, current_->linesize, 0, current_->height, planes, strides) <= 0) {
      return false;
    }
    scaledPixels_ = reinterpret_cast<const uint32_t*>(start);
    scaledStride_ = static_cast<int>(stride);
    scaledFrom_ = currentSerial_;
    scaledWidth_ = width;
    scaledHeight_ = height;
    ++outputSerial_;
  }
  frame.pixels = scaledPixels_;
  frame.width = width;
  frame.height = height;
  frame.stride = scaledStride_;
  frame.serial = outputSerial_;
  return true;
}

}  // namespace platform
