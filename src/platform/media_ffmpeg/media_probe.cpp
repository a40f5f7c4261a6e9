/*
 * Finds out through FFmpeg's libraries whether a media file shows pictures or only sounds, which
 * codec it uses and how long it plays. ProbeMedia opens the container, picks one stream, makes
 * sure a decoder exists for it, then takes the playing time from the stream, else from the
 * container, else from DurationFromPackets. Results are written to media along the way, so they
 * count only when it returns true.
 */
#include "platform/media_ffmpeg/media_probe.h"

#include <algorithm>
#include <cmath>

#include "platform/media_ffmpeg/ffmpeg_calls.h"
#include "platform/media_ffmpeg/format_input.h"
#include "platform/media_ffmpeg/media_files.h"

namespace platform {
namespace {

// Frames of a clip whose container states no rate are taken as 25 a second.
constexpr int64_t kDefaultUsPerFrame = 40000;

std::string ErrorText(const FfmpegCalls& ff, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff.av_strerror(code, text, sizeof(text));
  return text;
}

int64_t ToUs(const FfmpegCalls& ff, int64_t value, AVRational base) {
  return ff.av_rescale_q(value, base, AVRational{1, 1000000});
}

// The end of the stream's last packet, when neither container nor stream
// states a playing time (raw streams without an index).
int64_t DurationFromPackets(const FfmpegCalls& ff, AVFormatContext* format, int stream) {
  AVPacket* packet = ff.av_packet_alloc();
  if (packet == nullptr) return 0;
  const AVRational base = format->streams[stream]->time_base;
  // Timestamps need not begin at 0, so the stream's start is taken off: with a time base of
  // 1/1000, start 100, pts 1000 and duration 20 give 920 ticks, or 920000 microseconds.
  const int64_t start = format->streams[stream]->start_time != AV_NOPTS_VALUE ? format->streams[stream]->start_time : 0;
  int64_t end = 0;
  while (ff.av_read_frame(format, packet) >= 0) {
    // Packets come in decoding order, in which pts can step back, so the greatest end is kept, not
    // the last one.
    if (packet->stream_index == stream && packet->pts != AV_NOPTS_VALUE)
      end = std::max(end, ToUs(ff, packet->pts - start + packet->duration, base));
    ff.av_packet_unref(packet);
  }
  ff.av_packet_free(&packet);
  return end;
}

}  // namespace

bool ProbeMedia(const std::string& path, ProbedMedia& media, std::string& reason,
                const std::shared_ptr<const FileView>& view) {
  const FfmpegCalls* calls = LoadFfmpeg(reason);
  if (calls == nullptr) return false;
  const FfmpegCalls& ff = *calls;
  ff.av_log_set_level(AV_LOG_QUIET);  // reasons are reported through the caller
  FormatInput input(ff);
  int result = input.Open(path, view);
  if (result < 0) {
    reason = "the file cannot be read as media (" + ErrorText(ff, result) + ")";
    return false;
  }
  AVFormatContext* format = input.Format();
  if ((result = ff.avformat_find_stream_info(format, nullptr)) < 0) {
    reason = "the file's streams cannot be read (" + ErrorText(ff, result) + ")";
    return false;
  }
  int stream = -1;
  const AVCodec* decoder = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* s = format->streams[i];
    // The first real video stream decides, even beside sound; a cover picture would otherwise turn
    // a song into a clip. A missing decoder does not move the search on to another stream, it is
    // reported below.
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
    decoder = ff.avcodec_find_decoder(s->codecpar->codec_id);
    stream = static_cast<int>(i);
    media.video = true;
    break;
  }
  if (stream < 0) {
    stream = ff.av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream == AVERROR_DECODER_NOT_FOUND) decoder = nullptr;
  }
  if (stream < 0) {
    reason = "the file has no sound or video stream";
    return false;
  }
  const AVStream* s = format->streams[stream];
  media.container = format->iformat->name;
  media.codec = ff.avcodec_get_name(s->codecpar->codec_id);
  if (decoder == nullptr) {
    reason = "there is no decoder for its " + media.codec + " " + (media.video ? "video" : "sound");
    return false;
  }
  if (media.video) {
    // The average rate is preferred and r_frame_rate is the fallback. A rate of 30000/1001 gives
    // 1000000 x 1001 / 30000, rounded to 33367 microseconds.
    AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
    media.usPerFrame = rate.num > 0 && rate.den > 0 ? ff.av_rescale(1000000, rate.den, rate.num) : kDefaultUsPerFrame;
    // A rate above two million frames a second rounds to 0 microseconds, which is no usable frame
    // time.
    if (media.usPerFrame <= 0) media.usPerFrame = kDefaultUsPerFrame;
  }
  int64_t duration = 0;
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
    duration = ToUs(ff, s->duration, s->time_base);
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    duration = format->duration;  // in AV_TIME_BASE units: microseconds
  } else {
    // This reads packets up to the end of the input, so nothing after it may expect to read from
    // the start.
    duration = DurationFromPackets(ff, format, stream);
  }
  if (duration <= 0) {
    reason = "its playing time cannot be found";
    return false;
  }
  if (duration > kMaxMediaDurationUs) {
    reason = "its playing time is out of range";
    return false;
  }
  media.durationUs = duration;
  return true;
}

}  // namespace platform
