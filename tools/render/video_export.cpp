/*
 * Turns BGRX pictures and stereo float sound into a finished video file through FFmpeg. Open
 * checks the request, sets up the encoders and muxer and starts one worker thread; AddFrame,
 * AddAudio and Close only queue jobs for it. A video job converts the pixels to 4:2:0 and encodes
 * them, while a sound job passes through a FIFO that cuts it into encoder-sized frames; both end
 * in Encode, which hands packets to the muxer. The codec contexts, frames and packet in TState
 * have no lock of their own: Open uses them before the thread starts, the jobs while it runs, and
 * the destructor after joining it.
 */
#include "render/video_export.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "common/output_file.h"
#include "render/export_calls.h"

namespace {

// Per container: the muxer, the codecs and their defaults.
struct TFormat {
  const char* extension;
  const char* muxer;
  const char* videoEncoder;
  const char* audioEncoder;
  // Both are crf values: the first stands in when the settings give a negative quality, the second
  // is the largest that VideoQualityFits accepts.
  int defaultQuality;
  int mostQuality;
  int64_t audioBitRate;
};

// Extensions are lower case with their dot, because FormatForPath lowers the path's extension
// before comparing. OpenVideo and OpenAudio also compare the encoder names as strings to pick
// options and sample format, so a changed name has to be followed there.
constexpr TFormat kFormats[] = {
    {".mp4", "mp4", "libx264", "aac", 23, 51, 192000},
    {".mkv", "matroska", "libx264", "aac", 23, 51, 192000},
    {".webm", "webm", "libvpx-vp9", "libopus", 32, 63, 128000},
};

// Returns a pointer into kFormats, valid for the whole run, or nullptr. "a.b/Clip.MP4" gives
// ".mp4" and matches; in "a.b/clip" the last dot comes before the last slash, so it belongs to a
// directory and there is no extension.
const TFormat* FormatForPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const TFormat& f : kFormats) {
    if (extension == f.extension) return &f;
  }
  return nullptr;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Calls().av_strerror(code, text, sizeof text);
  return text;
}

// Nothing here resamples: sound has to arrive at this rate, or it plays at the wrong speed and
// drifts from the pictures.
constexpr int kSampleRate = 48000;

// A picture of this size or larger is HD: its video is BT.709 (what players
// take untagged HD video for); smaller ones are BT.601.
bool IsHd(int width, int height) { return width >= 1280 || height >= 720; }

// The matrix from R'G'B' (0..255) to limited-range Y'CbCr: Y' = 16 + 219
// (Kr R + Kg G + Kb B) / 255, Cb and Cr = 128 + 224 (B - Y or R - Y) /
// (2 (1 - Kb or Kr)) / 255, in 16-bit fixed point.
struct TYuvMatrix {
  int32_t yr, yg, yb, ur, ug, ub, vr, vg, vb;
};

// Kr and Kb define the matrix and Kg is what remains of 1. For BT.709 the luma weights come out as
// 11966, 40254 and 4064, and the blue weight of Cb as 28784, which is 224 / 255 / 2 in 16-bit
// fixed point.
constexpr TYuvMatrix MakeMatrix(double kr, double kb) {
  const double kg = 1 - kr - kb;
  const double y = 219.0 / 255 * 65536, c = 224.0 / 255 * 65536;
  // The cast cuts toward zero, so a half is added away from zero first: -6595.8 becomes -6596, not
  // -6595.
  auto round = [](double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); };
  const double u = c / (2 * (1 - kb)), v = c / (2 * (1 - kr));
  return TYuvMatrix{round(y * kr), round(y * kg), round(y * kb),
                    round(-u * kr), round(-u * kg), round(u * (1 - kb)),
                    round(v * (1 - kr)), round(-v * kg), round(-v * kb)};
}

constexpr TYuvMatrix kBt709 = MakeMatrix(0.2126, 0.0722);
constexpr TYuvMatrix kBt601 = MakeMatrix(0.299, 0.114);

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Rows [y0, y1) (even) of a BGRX picture into the planes of a 4:2:0
// picture: every pixel's luma, and the chroma of the mean of each 2 x 2
// block (the block's centre, to the nearest of 1/4 of a level).
void ConvertRows(const TYuvMatrix& m, const uint32_t* pixels, int width, int y0, int y1, AVFrame* picture) {
  constexpr int32_t kHalf = 1 << 15;
  // Each step reads rows y and y + 1 and columns x and x + 1, so an odd size would run past the
  // picture; Open refuses odd sizes.
  for (int y = y0; y < y1; y += 2) {
    const uint32_t* rows[2] = {pixels + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y + 1) * width};
    // Planes are addressed through linesize, not width, since FFmpeg may pad each row for
    // alignment.
    uint8_t* luma[2] = {picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0],
                        picture->data[0] + static_cast<ptrdiff_t>(y + 1) * picture->linesize[0]};
    uint8_t* cb = picture->data[1] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[1];
    uint8_t* cr = picture->data[2] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[2];
    for (int x = 0; x < width; x += 2) {
      // Channel sums over the block, at most 4 * 255 = 1020. The shift by 18 below removes the 16
      // fraction bits and divides by 4, and 4 * kHalf is half of that divisor, for rounding. A
      // pure blue block in BT.709 has b4 = 1020: (28784 * 1020 + 131072) >> 18 = 112, so Cb is
      // 240, the top of the limited range.
      int32_t r4 = 0, g4 = 0, b4 = 0;
      for (int k = 0; k < 2; ++k) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint32_t p = rows[k][x + dx];
          const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          // No clamp is needed: the three weights add up to 56284 in both matrices, so white gives
          // 16 + 219 = 235 and black 16.
          luma[k][x + dx] = static_cast<uint8_t>(16 + ((m.yr * r + m.yg * g + m.yb * b + kHalf) >> 16));
          r4 += r;
          g4 += g;
          b4 += b;
        }
      }
      // Sums of four: the mean's chroma, rounded once.
      cb[x / 2] = Clamp8(128 + ((m.ur * r4 + m.ug * g4 + m.ub * b4 + 4 * kHalf) >> 18));
      cr[x / 2] = Clamp8(128 + ((m.vr * r4 + m.vg * g4 + m.vb * b4 + 4 * kHalf) >> 18));
    }
  }
}

// The whole picture, in bands on a few threads.
void ConvertPicture(const TYuvMatrix& m, const uint32_t* pixels, int width, int height, AVFrame* picture) {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
  // band.
  const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  // Divides the pairs of rows, rounding up, so that every band starts on an even row and no chroma
  // row is shared by two threads. Height 1080 in 4 bands gives (540 + 3) / 4 * 2 = 270 rows each;
  // height 6 gives 2 rows each and only three bands.
  const int rowsPerBand = (height / 2 + bands - 1) / bands * 2;
  std::vector<std::thread> threads;
  for (int y0 = rowsPerBand; y0 < height; y0 += rowsPerBand) {
    threads.emplace_back(ConvertRows, std::cref(m), pixels, width, y0, std::min(height, y0 + rowsPerBand), picture);
  }
  // The calling thread converts the first band itself, then waits for the others, because the
  // caller encodes the picture and frees the pixels once this returns.
  ConvertRows(m, pixels, width, 0, std::min(height, rowsPerBand), picture);
  for (std::thread& t : threads) t.join();
}

}  // namespace

const char* VideoFormatForPath(const std::string& path) {
  const TFormat* f = FormatForPath(path);
  return f != nullptr ? f->muxer : nullptr;
}

// Sets most to 0 when the extension names no format. A quality of -1, which the settings use for
// the default, does not fit here, so a caller has to let it through separately.
bool VideoQualityFits(const std::string& path, int quality, int& most) {
  const TFormat* f = FormatForPath(path);
  most = f != nullptr ? f->mostQuality : 0;
  return f != nullptr && quality >= 0 && quality <= f->mostQuality;
}

struct TVideoExport::TState {
  std::string path;
  TVideoSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  AVAudioFifo* fifo = nullptr;
  // The next timestamps: frames counts pictures in units of 1/fps second, samples counts sample
  // pairs in units of 1/48000 second. They match the time bases of the two codecs.
  int64_t frames = 0;
  int64_t samples = 0;
  outfile::TOutputFile file;  // beside the target until closed, removed unless closed

  // The export's thread runs the jobs in order; a failed job ends it.
  using Job = std::function<bool(std::string&)>;
  // The job being run counts too, as do stretches of sound. At 1280 x 720 a frame is about 3.7 MB,
  // so six hold about 22 MB.
  static constexpr size_t kMostQueued = 6;  // frames waiting: bounds the memory
  std::thread worker;
  std::mutex mutex;
  // Shared by the worker waiting for a job and callers waiting for room, hence notify_all: waking
  // just one could pick the wrong kind of waiter.
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool stopping = false;
  bool failed = false;
  std::string failure;

  // The worker's loop. The lock is held except while a job runs, so callers can queue meanwhile.
  // Stopping ends the loop only once the queue is empty, so work queued before Finish is still
  // done; after a failure the remaining jobs are taken off without being run.
  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !jobs.empty() || stopping; });
      if (jobs.empty()) return;
      Job job = std::move(jobs.front());
      lock.unlock();
      std::string reason;
      const bool ok = failed || job(reason);
      lock.lock();
      // Removed only now, not when it was moved out, so that the running job keeps its place in
      // the limit of kMostQueued.
      jobs.pop_front();
      // Only the first failure is kept; it is the reason later calls report.
      if (!ok && !failed) {
        failed = true;
        failure = reason;
      }
      changed.notify_all();
    }
  }

  // True means only that the job was queued. Its own failure shows up in a later call or in Close.
  // A failure also ends the wait for room, so a caller is not left blocked.
  bool Queue(Job job, std::string& error) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return jobs.size() < kMostQueued || failed; });
    if (failed) {
      error = failure;
      return false;
    }
    jobs.push_back(std::move(job));
    changed.notify_all();
    return true;
  }

  // Waits for the jobs and ends the thread; false with the first failure.
  bool Finish(std::string& error) {
    // Not joinable when Open failed before starting the thread, or when Close has already joined
    // it and the destructor comes here again.
    if (worker.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      changed.notify_all();
      worker.join();
    }
    // Read without the lock: the worker has ended by now, and joining it made its writes visible.
    if (failed) error = failure;
    return !failed;
  }

  // Setting failed first makes the worker drop the queued jobs after the one it is running. The
  // thread must be joined before anything is freed, since jobs use the encoders, frames and FIFO.
  // The streams are not freed here because they belong to the format context.
  ~TState() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      failed = true;  // an export that was not closed is abandoned
    }
    std::string ignored;
    Finish(ignored);
    Calls().av_audio_fifo_free(fifo);
    Calls().av_packet_free(&packet);
    Calls().av_frame_free(&sound);
    Calls().av_frame_free(&picture);
    Calls().avcodec_free_context(&audio);
    Calls().avcodec_free_context(&video);
    if (format != nullptr) {
      // Freeing the format context does not close its output, so that is done first. After Close
      // has closed it, pb is null and this is skipped.
      if (format->pb != nullptr) Calls().avio_closep(&format->pb);
      Calls().avformat_free_context(format);
    }
    file.Abandon();
  }

  // Always returns false, so callers can return its result directly. A code of 0 means there is no
  // FFmpeg error text to append.
  bool Fail(const std::string& what, int code, std::string& error) {
    error = path + ": " + what + (code != 0 ? ": " + AvError(code) : std::string());
    return false;
  }

  // Sends frame (nullptr: flush) to the encoder and writes what comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    int code = Calls().avcodec_send_frame(codec, frame);
    if (code < 0) return Fail("cannot encode", code, error);
    // One frame may yield no packet or several. Reading until EAGAIN (more input wanted) leaves
    // the encoder ready for the next frame; AVERROR_EOF comes at the end of a flush.
    for (;;) {
      code = Calls().avcodec_receive_packet(codec, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return Fail("cannot encode", code, error);
      // The muxer may replace the stream's time base when the header is written, so timestamps are
      // converted here. Matroska counts milliseconds: picture 1 at 30 fps goes from 1 to 33.
      Calls().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the same one serves again on
      // the next pass. The muxer may hold packets back to put sound and pictures in time order.
      code = Calls().av_interleaved_write_frame(format, packet);
      if (code < 0) return Fail("cannot write", code, error);
    }
  }

  bool OpenVideo(const TFormat& f, std::string& error) {
    const AVCodec* codec = Calls().avcodec_find_encoder_by_name(f.videoEncoder);
    if (codec == nullptr) return Fail(std::string("this FFmpeg has no encoder ") + f.videoEncoder, 0, error);
    videoStream = Calls().avformat_new_stream(format, nullptr);
    video = Calls().avcodec_alloc_context3(codec);
    if (videoStream == nullptr || video == nullptr) return Fail("out of memory", 0, error);
    video->width = settings.width;
    video->height = settings.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, settings.fps};
    video->framerate = AVRational{settings.fps, 1};
    // At most ten seconds between key frames, 300 pictures at 30 fps: longer makes seeking
    // coarser, shorter makes the file larger.
    video->gop_size = settings.fps * 10;
    // What ConvertPicture produces, said in the stream: BT.709 for HD,
    // BT.601 (525 lines) below, limited range.
    const bool hd = IsHd(settings.width, settings.height);
    video->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    video->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    video->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    video->color_range = AVCOL_RANGE_MPEG;
    // ConvertRows averages each 2 x 2 block, which places the chroma sample at the block's centre.
    video->chroma_sample_location = AVCHROMA_LOC_CENTER;
    // Some containers keep the codec's headers once in the file header instead of in the packets.
    // The flag has to be set before avcodec_open2, which produces those headers, and the
    // parameters are copied to the stream after it so that they include them.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int quality = settings.quality >= 0 ? settings.quality : f.defaultQuality;
    Calls().av_opt_set_int(video->priv_data, "crf", quality, 0);
    if (std::strcmp(f.videoEncoder, "libvpx-vp9") == 0) {
      video->bit_rate = 0;  // constant quality
      Calls().av_opt_set(video->priv_data, "deadline", "good", 0);
      Calls().av_opt_set_int(video->priv_data, "cpu-used", 4, 0);
      Calls().av_opt_set_int(video->priv_data, "row-mt", 1, 0);
    }
    video->thread_count = 0;  // as many threads as the encoder finds useful
    int code = Calls().avcodec_open2(video, codec, nullptr);
    if (code < 0) return Fail(std::string("cannot open the encoder ") + f.videoEncoder, code, error);
    if ((code = Calls().avcodec_parameters_from_context(videoStream->codecpar, video)) < 0) {
      return Fail("cannot set up the video stream", code, error);
    }
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;
    picture = Calls().av_frame_alloc();
    if (picture == nullptr) return Fail("out of memory", 0, error);
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if ((code = Calls().av_frame_get_buffer(picture, 0)) < 0) return Fail("out of memory", code, error);
    return true;
  }

  bool OpenAudio(const TFormat& f, std::string& error) {
    const AVCodec* codec = Calls().avcodec_find_encoder_by_name(f.audioEncoder);
    if (codec == nullptr) return Fail(std::string("this FFmpeg has no encoder ") + f.audioEncoder, 0, error);
    audioStream = Calls().avformat_new_stream(format, nullptr);
    audio = Calls().avcodec_alloc_context3(codec);
    if (audioStream == nullptr || audio == nullptr) return Fail("out of memory", 0, error);
    audio->sample_rate = kSampleRate;
    Calls().av_channel_layout_default(&audio->ch_layout, 2);
    // The AAC encoder takes planar floats, Opus interleaved ones.
    audio->sample_fmt = std::strcmp(f.audioEncoder, "aac") == 0 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    audio->bit_rate = f.audioBitRate;
    audio->time_base = AVRational{1, kSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = Calls().avcodec_open2(audio, codec, nullptr);
    if (code < 0) return Fail(std::string("cannot open the encoder ") + f.audioEncoder, code, error);
    if ((code = Calls().avcodec_parameters_from_context(audioStream->codecpar, audio)) < 0) {
      return Fail("cannot set up the audio stream", code, error);
    }
    audioStream->time_base = audio->time_base;
    // This is only the starting capacity, as the FIFO grows when written to. An encoder with
    // frame_size 0 takes any length; 1024 is used then, here and in DrainAudio.
    fifo = Calls().av_audio_fifo_alloc(audio->sample_fmt, 2, audio->frame_size > 0 ? audio->frame_size : 1024);
    sound = Calls().av_frame_alloc();
    if (fifo == nullptr || sound == nullptr) return Fail("out of memory", 0, error);
    return true;
  }

  // Encodes whole encoder frames from the queue; at the end also the rest
  // (padded with silence when the encoder takes only whole frames).
  bool DrainAudio(bool last, std::string& error) {
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    const bool small = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    // Without last, a remainder shorter than a frame stays for the next call. With 1024-sample
    // frames, 48000 samples make 46 frames and leave 896 waiting.
    while (Calls().av_audio_fifo_size(fifo) >= frameSize || (last && Calls().av_audio_fifo_size(fifo) > 0)) {
      const int count = std::min(frameSize, Calls().av_audio_fifo_size(fifo));
      // The encoder may still hold the previous buffer, so each pass drops its reference and gets
      // a new one. Format, layout and nb_samples must be set before av_frame_get_buffer, which
      // sizes the buffer from them.
      Calls().av_frame_unref(sound);
      sound->format = audio->sample_fmt;
      sound->sample_rate = kSampleRate;
      Calls().av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
      sound->nb_samples = count < frameSize && !small ? frameSize : count;
      int code = Calls().av_frame_get_buffer(sound, 0);
      if (code < 0) return Fail("out of memory", code, error);
      // Silence goes in before the samples are read over it, so whatever lies past count in a
      // padded last frame is silent.
      Calls().av_samples_set_silence(sound->extended_data, 0, sound->nb_samples, 2, audio->sample_fmt);
      Calls().av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->extended_data), count);
      sound->pts = samples;
      samples += sound->nb_samples;
      if (!Encode(audio, audioStream, sound, error)) return false;
    }
    return true;
  }
};

// Defined here, where TState is complete: unique_ptr needs the full type to delete it.
TVideoExport::TVideoExport() = default;
TVideoExport::~TVideoExport() = default;

bool TVideoExport::Open(const std::string& path, const TVideoSettings& settings, std::string& error) {
  // The encoders' own notes (x264's settings line) are not for the user.
  Calls().av_log_set_level(AV_LOG_ERROR);
  const TFormat* f = FormatForPath(path);
  if (f == nullptr) {
    error = path + ": a video is written as .mp4, .mkv or .webm";
    return false;
  }
  if (settings.width < 2 || settings.height < 2 || settings.width % 2 != 0 || settings.height % 2 != 0) {
    error = path + ": a video's width and height must be even";
    return false;
  }
  state_ = std::make_unique<TState>();
  TState& s = *state_;
  s.settings = settings;
  s.path = path;
  int code = Calls().avformat_alloc_output_context2(&s.format, nullptr, f->muxer, path.c_str());
  if (code < 0 || s.format == nullptr) {
    error = path + ": " + AvError(code);
    return false;
  }
  // The encoders are opened before the file is created, so a missing encoder leaves nothing on
  // disk. Without settings.audio the audio context stays null, which AddAudio and Close test for.
  if (!s.OpenVideo(*f, error) || (settings.audio && !s.OpenAudio(*f, error))) return false;
  if (!s.file.Create(path, error)) return false;
  if ((code = Calls().avio_open(&s.format->pb, s.file.TempPath().c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "Cannot create file " + path;
    return false;
  }
  if ((code = Calls().avformat_write_header(s.format, nullptr)) < 0) return s.Fail("cannot write", code, error);
  s.packet = Calls().av_packet_alloc();
  if (s.packet == nullptr) return s.Fail("out of memory", 0, error);
  // Started last, so that jobs find everything set up. Capturing s by reference holds because
  // TState lives on the heap and its destructor joins the thread.
  s.worker = std::thread([&s] { s.Run(); });
  return true;
}

// Needs a successful Open, and pixels must hold width x height words, as ConvertRows reads that
// many. The vector is moved into the job, so the caller can go on at once.
bool TVideoExport::AddFrame(std::vector<uint32_t> pixels, std::string& error) {
  TState& s = *state_;
  return s.Queue([&s, pixels = std::move(pixels)](std::string& reason) {
    // The encoder may still refer to the buffer of the previous picture; this gives the frame a
    // buffer of its own in that case, so the conversion does not change a picture still being
    // encoded.
    int code = Calls().av_frame_make_writable(s.picture);
    if (code < 0) return s.Fail("out of memory", code, reason);
    ConvertPicture(IsHd(s.settings.width, s.settings.height) ? kBt709 : kBt601, pixels.data(), s.settings.width,
                   s.settings.height, s.picture);
    s.picture->pts = s.frames++;
    return s.Encode(s.video, s.videoStream, s.picture, reason);
  }, error);
}

bool TVideoExport::AddAudio(std::vector<float> samples, std::string& error) {
  TState& s = *state_;
  // An export without a sound stream accepts sound and drops it.
  if (s.audio == nullptr || samples.empty()) return true;
  return s.Queue([&s, samples = std::move(samples)](std::string& reason) {
    // Counts left/right pairs; a single float left over at the end is ignored.
    const int count = static_cast<int>(samples.size() / 2);
    std::vector<float> clipped(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) clipped[i] = std::clamp(samples[i], -1.0f, 1.0f);
    int written = 0;
    if (s.audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
      // Planar format wants one array per channel, so the interleaved pairs are split: L0 R0 L1 R1
      // becomes L0 L1 and R0 R1.
      std::vector<float> left(static_cast<size_t>(count)), right(static_cast<size_t>(count));
      for (size_t i = 0; i < left.size(); ++i) {
        left[i] = clipped[2 * i];
        right[i] = clipped[2 * i + 1];
      }
      void* planes[2] = {left.data(), right.data()};
      written = Calls().av_audio_fifo_write(s.fifo, planes, count);
    } else {
      void* planes[1] = {clipped.data()};
      written = Calls().av_audio_fifo_write(s.fifo, planes, count);
    }
    if (written < count) return s.Fail("out of memory", 0, reason);
    return s.DrainAudio(false, reason);
  }, error);
}

// Call it once, after the last frame and sound: the thread is gone when it returns. The end of the
// file is written as a job too, so it comes after everything queued earlier.
bool TVideoExport::Close(std::string& error) {
  TState& s = *state_;
  const bool queued = s.Queue([&s](std::string& reason) {
    if (s.audio != nullptr && (!s.DrainAudio(true, reason) || !s.Encode(s.audio, s.audioStream, nullptr, reason))) {
      return false;
    }
    if (!s.Encode(s.video, s.videoStream, nullptr, reason)) return false;
    // Both encoders must be flushed before this, since the trailer writes out the packets the
    // muxer still holds and completes the file.
    int code = Calls().av_write_trailer(s.format);
    if (code < 0) return s.Fail("cannot write", code, reason);
    // Buffered bytes may reach the disk only here, so its result is checked before Commit; a
    // failed write must not count as a finished file.
    code = Calls().avio_closep(&s.format->pb);
    if (code < 0) return s.Fail("cannot write", code, reason);
    return s.file.Commit(0666, reason);
  }, error);
  // Finish comes first so that the thread is joined even when the closing job was refused.
  return s.Finish(error) && queued;
}
