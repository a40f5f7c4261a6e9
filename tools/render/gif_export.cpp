#include "render/gif_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "common/output_file.h"
#include "render/export_calls.h"

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Calls().av_strerror(code, text, sizeof text);
  return text;
}

// palettegen's palette is a 16 x 16 picture, one pixel per entry.
constexpr int kPaletteSide = 16;
constexpr int kPaletteEntries = kPaletteSide * kPaletteSide;

// paletteuse dithers by error diffusion, Floyd-Steinberg's: a colour the
// palette holds maps to itself exactly (an ordered dither would shift even
// those in a pattern of rows), and of the diffusions it is the quickest and
// gives the smallest files here.
constexpr const char* kDither = "dither=floyd_steinberg";

// A filter graph from buffer sources named in0, in1, ... to one sink named
// out, the filters between them given as text ("[in0]palettegen[out]").
struct TGraph {
  AVFilterGraph* graph = nullptr;
  // sources[i] is the buffer source named in<i>. The graph owns these filters and the sink, so
  // freeing the graph ends them all and the pointers must not outlive it.
  std::vector<AVFilterContext*> sources;
  AVFilterContext* sink = nullptr;

  ~TGraph() { Calls().avfilter_graph_free(&graph); }

  // Creates the sources and the sink by hand, then lets the parser make the filters between them
  // and link everything by pad name. After a failure the half-built graph stays in place until the
  // destructor frees it.
  bool Build(const std::vector<std::string>& sourceArgs, const std::string& filters, std::string& error) {
    graph = Calls().avfilter_graph_alloc();
    if (graph == nullptr) return Fail(AVERROR(ENOMEM), error);
    graph->nb_threads = 1;  // the frames are small next to a thread's start-up; one is enough
    AVFilterInOut* outputs = nullptr;  // the sources' open pads, as the text names them
    for (size_t i = 0; i < sourceArgs.size(); ++i) {
      AVFilterContext* source = nullptr;
      const std::string name = "in" + std::to_string(i);
      int code = Calls().avfilter_graph_create_filter(&source, Calls().avfilter_get_by_name("buffer"), name.c_str(),
                                              sourceArgs[i].c_str(), nullptr, graph);
      if (code < 0) {
        Calls().avfilter_inout_free(&outputs);
        return Fail(code, error);
      }
      sources.push_back(source);
      AVFilterInOut* pad = Calls().avfilter_inout_alloc();
      pad->name = Calls().av_strdup(name.c_str());
      pad->filter_ctx = source;
      pad->pad_idx = 0;
      // Each pad goes to the front, so two sources give the list in1, in0. The order does not
      // matter, because the parser matches pads by name.
      pad->next = outputs;
      outputs = pad;
    }
    int code = Calls().avfilter_graph_create_filter(&sink, Calls().avfilter_get_by_name("buffersink"), "out",
                                                    nullptr, nullptr, graph);
    if (code < 0) {
      Calls().avfilter_inout_free(&outputs);
      return Fail(code, error);
    }
    // The names are seen from outside the text: outputs are the sources' pads that feed [in0] and
    // so on, and inputs is the sink's pad that takes what the text calls [out].
    AVFilterInOut* inputs = Calls().avfilter_inout_alloc();
    inputs->name = Calls().av_strdup("out");
    inputs->filter_ctx = sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    code = Calls().avfilter_graph_parse_ptr(graph, filters.c_str(), &inputs, &outputs, nullptr);
    // The parser takes the pads it links and leaves the rest in the lists, so both are freed
    // whether it succeeded or not.
    Calls().avfilter_inout_free(&inputs);
    Calls().avfilter_inout_free(&outputs);
    // Configuring checks the links and settles the formats; it must come before the first frame is
    // pushed.
    if (code < 0 || (code = Calls().avfilter_graph_config(graph, nullptr)) < 0) return Fail(code, error);
    return true;
  }

  static bool Fail(int code, std::string& error) {
    error = "cannot set up the GIF palette filters: " + AvError(code);
    return false;
  }
};

// The time base of 1/100 makes every pts a count of centiseconds. For 320 x 200 the text starts
// "video_size=320x200:pix_fmt=".
std::string SourceArgs(int width, int height, AVPixelFormat format) {
  return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
         ":pix_fmt=" + std::to_string(static_cast<int>(format)) + ":time_base=1/100:pixel_aspect=1/1";
}

// Hands width x height words to a buffer source (the source copies them).
// push: the graph takes the frame through its filters now, instead of
// queueing it until the sink is asked for a frame.
int PushFrame(AVFilterContext* source, const uint32_t* pixels, int width, int height, AVPixelFormat format,
              int64_t pts, bool push = false) {
  AVFrame* frame = Calls().av_frame_alloc();
  if (frame == nullptr) return AVERROR(ENOMEM);
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->data[0] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels));
  frame->linesize[0] = width * 4;
  frame->pts = pts;
  const int code = Calls().av_buffersrc_add_frame_flags(
      source, frame, AV_BUFFERSRC_FLAG_KEEP_REF | (push ? AV_BUFFERSRC_FLAG_PUSH : 0));
  Calls().av_frame_free(&frame);
  return code;
}

}  // namespace

// ---- the palette -----------------------------------------------------------

struct TGifPalette::TState {
  TGraph graph;
  int width = 0;
  int height = 0;
  // Serves as the pts, so the frames are numbered 0, 1, 2 and so on; the real times play no part
  // in the palette.
  int64_t frames = 0;
};

TGifPalette::TGifPalette() = default;
TGifPalette::~TGifPalette() = default;

bool TGifPalette::Open(int width, int height, std::string& error) {
  Calls().av_log_set_level(AV_LOG_ERROR);
  state_ = std::make_unique<TState>();
  state_->width = width;
  state_->height = height;
  // With stats_mode=full the colours of whole frames are counted over the entire run, so the one
  // palette takes account of every frame added.
  return state_->graph.Build({SourceArgs(width, height, AV_PIX_FMT_BGR0)}, "[in0]palettegen=stats_mode=full[out]",
                             error);
}

bool TGifPalette::AddFrame(const uint32_t* pixels, std::string& error) {
  TState& s = *state_;
  // Counted into palettegen's colour statistics at once: only those grow,
  // with the colours the show has, not with its frames (which nothing pulls
  // from the sink before the end, so queued they would all be kept).
  const int code = PushFrame(s.graph.sources[0], pixels, s.width, s.height, AV_PIX_FMT_BGR0, s.frames++, true);
  if (code < 0) {
    error = "cannot make the GIF's palette: " + AvError(code);
    return false;
  }
  return true;
}

bool TGifPalette::Finish(TGifColors& palette, std::string& error) {
  TState& s = *state_;
  // A null frame marks the end of the input, and only then does palettegen give out its picture.
  // No frame can be added after this.
  int code = Calls().av_buffersrc_add_frame(s.graph.sources[0], nullptr);
  AVFrame* frame = Calls().av_frame_alloc();
  if (code >= 0) code = frame != nullptr ? Calls().av_buffersink_get_frame(s.graph.sink, frame) : AVERROR(ENOMEM);
  // A failed allocation has already set code below zero, so the test stops before it touches a
  // null frame. A picture of the wrong size arrives with code 0 and is reported as AVERROR_BUG.
  if (code < 0 || frame->width != kPaletteSide || frame->height != kPaletteSide) {
    Calls().av_frame_free(&frame);
    error = "cannot make the GIF's palette: " + AvError(code < 0 ? code : AVERROR_BUG);
    return false;
  }
  palette.resize(kPaletteEntries);
  for (int y = 0; y < kPaletteSide; ++y) {
    // Copied row by row because linesize may exceed the 64 bytes a row uses. Row 3 fills entries
    // 48 to 63.
    std::memcpy(&palette[static_cast<size_t>(y) * kPaletteSide], frame->data[0] + y * frame->linesize[0],
                kPaletteSide * 4);
  }
  Calls().av_frame_free(&frame);
  return true;
}

// ---- the file --------------------------------------------------------------

struct TGifExport::TState {
  std::string path;
  int width = 0;
  int height = 0;
  TGraph graph;
  AVCodecContext* encoder = nullptr;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* mapped = nullptr;
  outfile::TOutputFile file;  // beside the target until closed
  int fd = -1;                // file's
  int64_t at = 0;  // where the next bytes go; the trailer byte waits there
  bool writeFailed = false;
  bool trailerOwed = false;  // the header is written and the trailer not yet


  ~TState() {
    // An export dropped unclosed: the muxer lets go of the frame it holds
    // back only in its trailer (written where nothing reads it any more:
    // the file is gone or kept as it was).
    fd = -1;
    if (trailerOwed) Calls().av_write_trailer(format);
    Calls().av_frame_free(&mapped);
    Calls().av_packet_free(&packet);
    Calls().avcodec_free_context(&encoder);
    if (format != nullptr) {
      format->pb = nullptr;
      Calls().avformat_free_context(format);
    }
    if (io != nullptr) Calls().av_freep(&io->buffer);
    Calls().avio_context_free(&io);
  }

  // The muxer's bytes go straight to the file, each time followed by the
  // trailer byte that the next bytes overwrite: the file always ends as a
  // GIF ends, even when the program stops without closing it.
  static int Write(void* opaque, uint8_t* buffer, int size) {
    auto* s = static_cast<TState*>(opaque);
    static const uint8_t kTrailer = 0x3B;
    // Writing at explicit offsets lets the trailer be overwritten without seeking. With at = 0,
    // 800 bytes fill 0 to 799 and the trailer lands at 800; at becomes 800, so the next 500 bytes
    // start over that trailer and a new one goes to 1300. A short write counts as a failure.
    if (::pwrite(s->fd, buffer, static_cast<size_t>(size), s->at) != size ||
        ::pwrite(s->fd, &kTrailer, 1, s->at + size) != 1) {
      // avio_flush returns nothing, so this flag is how its callers learn that a write failed. It
      // is never cleared.
      s->writeFailed = true;
      return AVERROR(EIO);
    }
    s->at += size;
    return size;
  }

  // A code of 0 means there is no library error to describe, and the message ends after what.
  // Returns false so that callers can return it directly.
  bool Fail(const std::string& what, int code, std::string& error) {
    error = path + ": " + what + (code != 0 ? ": " + AvError(code) : std::string());
    return false;
  }

  // Encodes what the filters give (nullptr frame: flush) and writes it.
  bool Encode(AVFrame* frame, std::string& error) {
    int code = Calls().avcodec_send_frame(encoder, frame);
    if (code < 0) return Fail("cannot encode", code, error);
    for (;;) {
      code = Calls().avcodec_receive_packet(encoder, packet);
      // EAGAIN means the encoder wants another frame, and EOF that a flush has given its last
      // packet; both end the loop without an error.
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
      if (code < 0) return Fail("cannot encode", code, error);
      // The muxer may choose its own time base for the stream, so the encoder's times are
      // converted before each write.
      Calls().av_packet_rescale_ts(packet, encoder->time_base, format->streams[0]->time_base);
      packet->stream_index = 0;
      if ((code = Calls().av_interleaved_write_frame(format, packet)) < 0) return Fail("cannot write", code, error);
    }
    // Pushes the buffered bytes out through Write now, so that a full disk shows up at this frame
    // and the file on disk keeps up with the export.
    Calls().avio_flush(format->pb);
    if (writeFailed) return Fail("cannot write", AVERROR(EIO), error);
    return true;
  }

  // Takes every frame the graph has ready. Finding none is a success: the filters may need more
  // input first, and a later call collects the result.
  bool Drain(std::string& error) {
    for (;;) {
      const int code = Calls().av_buffersink_get_frame(graph.sink, mapped);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return Fail("cannot map the frame to its palette", code, error);
      const bool ok = Encode(mapped, error);
      // The same frame object is reused for each picture, so its reference is dropped before the
      // next one, also when encoding failed.
      Calls().av_frame_unref(mapped);
      if (!ok) return false;
    }
  }
};

TGifExport::TGifExport() = default;
TGifExport::~TGifExport() = default;

bool TGifExport::Open(const std::string& path, int width, int height, const TGifColors& palette, int finalDelayCs,
                      std::string& error) {
  Calls().av_log_set_level(AV_LOG_ERROR);
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    error = path + ": a GIF holds frames of 1 to 65535 pixels a side";
    return false;
  }
  state_ = std::make_unique<TState>();
  TState& s = *state_;
  s.path = path;
  s.width = width;
  s.height = height;
  const std::string frames = SourceArgs(width, height, AV_PIX_FMT_BGR0);
  const bool shared = palette.size() == static_cast<size_t>(kPaletteEntries);
  const bool built =
      shared ? s.graph.Build({frames, SourceArgs(kPaletteSide, kPaletteSide, AV_PIX_FMT_RGB32)},
                             std::string("[in0][in1]paletteuse=") + kDither + "[out]", error)
             : s.graph.Build({frames},
                             std::string("[in0]split[a][b];[a]palettegen=stats_mode=single[p];"
                                         "[b][p]paletteuse=new=1:") + kDither + "[out]",
                             error);
  if (!built) return false;
  if (shared) {
    // The one palette for every frame: given once, then its input ends.
    int code = PushFrame(s.graph.sources[1], palette.data(), kPaletteSide, kPaletteSide, AV_PIX_FMT_RGB32, 0);
    if (code >= 0) code = Calls().av_buffersrc_add_frame(s.graph.sources[1], nullptr);
    if (code < 0) return s.Fail("cannot use the palette", code, error);
  }

  const AVCodec* codec = Calls().avcodec_find_encoder(AV_CODEC_ID_GIF);
  if (codec == nullptr) return s.Fail("this FFmpeg has no GIF encoder", 0, error);
  s.encoder = Calls().avcodec_alloc_context3(codec);
  if (s.encoder == nullptr) return s.Fail("out of memory", 0, error);
  s.encoder->width = width;
  s.encoder->height = height;
  s.encoder->pix_fmt = AV_PIX_FMT_PAL8;
  s.encoder->time_base = AVRational{1, 100};
  int code = Calls().avcodec_open2(s.encoder, codec, nullptr);
  if (code < 0) return s.Fail("cannot open the GIF encoder", code, error);

  code = Calls().avformat_alloc_output_context2(&s.format, nullptr, "gif", path.c_str());
  if (code < 0 || s.format == nullptr) return s.Fail("cannot write a GIF", code, error);
  AVStream* stream = Calls().avformat_new_stream(s.format, nullptr);
  if (stream == nullptr) return s.Fail("out of memory", 0, error);
  stream->time_base = s.encoder->time_base;
  if ((code = Calls().avcodec_parameters_from_context(stream->codecpar, s.encoder)) < 0) {
    return s.Fail("cannot set up the GIF", code, error);
  }
  if (!s.file.Create(path, error)) return false;
  s.fd = s.file.Fd();
  constexpr int kIoBuffer = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(Calls().av_malloc(kIoBuffer));
  s.io = Calls().avio_alloc_context(buffer, kIoBuffer, 1, &s, nullptr, &TState::Write, nullptr);
  s.packet = Calls().av_packet_alloc();
  s.mapped = Calls().av_frame_alloc();
  if (buffer == nullptr || s.io == nullptr || s.packet == nullptr || s.mapped == nullptr) {
    return s.Fail("out of memory", 0, error);
  }
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  Calls().av_dict_set_int(&options, "loop", 0, 0);
  Calls().av_dict_set_int(&options, "final_delay", std::clamp(finalDelayCs, 0, 65535), 0);
  code = Calls().avformat_write_header(s.format, &options);
  s.trailerOwed = code >= 0;
  Calls().av_dict_free(&options);
  if (code < 0) return s.Fail("cannot write", code, error);
  Calls().avio_flush(s.io);
  if (s.writeFailed) return s.Fail("cannot write", AVERROR(EIO), error);
  return true;
}

// timeCs is when the frame appears, in centiseconds, and must grow from call to call. A frame
// lasts until the next one's time: 0, 4, 10 gives delays of 4 and 6, and the last frame gets the
// final delay set in Open.
bool TGifExport::AddFrame(const uint32_t* pixels, int64_t timeCs, std::string& error) {
  TState& s = *state_;
  const int code = PushFrame(s.graph.sources[0], pixels, s.width, s.height, AV_PIX_FMT_BGR0, timeCs);
  if (code < 0) return s.Fail("cannot map the frame to its palette", code, error);
  return s.Drain(error);
}

bool TGifExport::Close(std::string& error) {
  TState& s = *state_;
  const int code = Calls().av_buffersrc_add_frame(s.graph.sources[0], nullptr);
  if (code < 0) return s.Fail("cannot map the frame to its palette", code, error);
  if (!s.Drain(error) || !s.Encode(nullptr, error)) return false;
  s.trailerOwed = false;
  const int written = Calls().av_write_trailer(s.format);
  Calls().avio_flush(s.io);
  if (written < 0 || s.writeFailed) return s.Fail("cannot write", written, error);
  // The muxer wrote the trailer itself: the byte after it goes.
  if (::ftruncate(s.fd, s.at) != 0) return s.Fail("cannot write", AVERROR(errno), error);
  s.fd = -1;
  return s.file.Commit(0666, error);
}

bool TGifExport::KeepAsItIs() {
  if (!state_ || state_->fd < 0) return false;
  state_->fd = -1;
  std::string error;
  return state_->file.Commit(0666, error, false);
}

const std::string& TGifExport::WritingPath() const {
  static const std::string none;
  return state_ ? state_->file.TempPath() : none;
}
