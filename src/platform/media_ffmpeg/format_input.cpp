/*
 * Opens a demuxer either by file name or over a shared view of bytes. For a view, Open gives
 * FFmpeg an I/O context whose callbacks, ReadPacket and Seek, get this object as their opaque
 * pointer and share the read position at_. The object must therefore outlive the demuxer, and the
 * destructor closes the demuxer before freeing the I/O under it.
 */
#include "platform/media_ffmpeg/format_input.h"

#include <cstdio>

namespace platform {
namespace {

constexpr int kIoBufferBytes = 1 << 16;

}  // namespace

FormatInput::~FormatInput() {
  ff_.avformat_close_input(&format_);
  // The demuxer never frees an input it was given.
  if (io_ != nullptr) ff_.av_freep(&io_->buffer);
  // Frees the context but not its buffer, hence the separate free before it.
  ff_.avio_context_free(&io_);
}

int FormatInput::Open(const std::string& name, const std::shared_ptr<const FileView>& view) {
  if (view) {
    view_ = view;
    auto* buffer = static_cast<uint8_t*>(ff_.av_malloc(kIoBufferBytes));
    if (buffer == nullptr) return AVERROR(ENOMEM);
    io_ = ff_.avio_alloc_context(buffer, kIoBufferBytes, 0, this, &FormatInput::ReadPacket, nullptr,
                                 &FormatInput::Seek);
    if (io_ == nullptr) {
      // No context took the buffer, so the destructor could not reach it through io_.
      ff_.av_freep(&buffer);
      return AVERROR(ENOMEM);
    }
    format_ = ff_.avformat_alloc_context();
    if (format_ == nullptr) return AVERROR(ENOMEM);
    format_->pb = io_;
  }
  // With an input of its own the demuxer opens nothing by the name.
  return ff_.avformat_open_input(&format_, name.c_str(), nullptr, nullptr);
}

int FormatInput::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* in = static_cast<FormatInput*>(opaque);
  const int64_t count = in->view_->ReadAt(in->at_, buffer, size);
  if (count < 0) return AVERROR(EIO);
  // FFmpeg expects the end as this code, not as a count of 0.
  if (count == 0) return AVERROR_EOF;
  in->at_ += count;
  return static_cast<int>(count);
}

int64_t FormatInput::Seek(void* opaque, int64_t offset, int whence) {
  auto* in = static_cast<FormatInput*>(opaque);
  const int64_t size = in->view_->Size();
  // AVSEEK_FORCE is only a hint flag and would keep the cases from matching.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += in->at_;
      break;
    case SEEK_END:
      offset += size;
      break;
    default:
      return -1;
  }
  // The end itself is allowed: with 1000 bytes, SEEK_END and -100 gives 900, and 1000 is accepted,
  // but 1001 fails and leaves at_ unchanged.
  if (offset < 0 || offset > size) return -1;
  in->at_ = offset;
  return offset;
}

}  // namespace platform
