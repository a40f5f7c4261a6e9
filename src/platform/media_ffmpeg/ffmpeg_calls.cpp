/*
 * Fills a table of FFmpeg function pointers at run time, so callers go through the table and not
 * through linked symbols. Load opens the four libraries, then looks up each function by name, and
 * stops at the first failure with a reason. LoadFfmpeg keeps that single result, good or bad, and
 * hands out either a pointer to the table or the stored reason.
 */
#include "platform/media_ffmpeg/ffmpeg_calls.h"

#include <iterator>

#include "platform/dynload/library_set.h"

namespace platform {
namespace {

// Two steps are needed because # does not expand its argument: the outer macro expands the version
// first. Were LIBAVUTIL_VERSION_MAJOR 58, the text would be "58" and the joined literal
// "libavutil.so.58"; one step would give the macro's name instead.
#define ZEMBRA_STRINGIFY2(x) #x
#define ZEMBRA_STRINGIFY(x) ZEMBRA_STRINGIFY2(x)
// The sonames of the versions the headers describe.
constexpr const char* kLibraries[] = {
    "libavutil.so." ZEMBRA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." ZEMBRA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." ZEMBRA_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." ZEMBRA_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

// The calls may be used only when ok is true; otherwise some pointers can still be null and reason
// says why.
struct Loaded {
  FfmpegCalls calls{};
  bool ok = false;
  std::string reason;
};

Loaded Load() {
  Loaded loaded;
  LibrarySet libraries(kLibraries, static_cast<int>(std::size(kLibraries)), "FFmpeg");
  if (!libraries.Loaded()) {
    loaded.reason = libraries.Reason();
    return loaded;
  }
  FfmpegCalls& c = loaded.calls;
// One token gives both the looked-up name and the field to fill, so the two cannot drift apart. A
// function added to FfmpegCalls needs its own entry in this chain, or its pointer stays null.
#define ZEMBRA_FIND(name) libraries.Find(#name, c.name)
  loaded.ok = ZEMBRA_FIND(av_strerror) && ZEMBRA_FIND(av_log_set_level) &&
              ZEMBRA_FIND(av_rescale) && ZEMBRA_FIND(av_rescale_q) && ZEMBRA_FIND(avcodec_find_decoder) &&
              ZEMBRA_FIND(avcodec_get_name) && ZEMBRA_FIND(av_frame_alloc) &&
              ZEMBRA_FIND(av_frame_free) && ZEMBRA_FIND(av_frame_unref) && ZEMBRA_FIND(av_packet_alloc) &&
              ZEMBRA_FIND(av_packet_free) && ZEMBRA_FIND(av_packet_unref) &&
              ZEMBRA_FIND(avcodec_alloc_context3) && ZEMBRA_FIND(avcodec_free_context) &&
              ZEMBRA_FIND(avcodec_parameters_to_context) && ZEMBRA_FIND(avcodec_open2) &&
              ZEMBRA_FIND(avcodec_send_packet) && ZEMBRA_FIND(avcodec_receive_frame) &&
              ZEMBRA_FIND(avcodec_flush_buffers) && ZEMBRA_FIND(av_malloc) && ZEMBRA_FIND(av_freep) &&
              ZEMBRA_FIND(avio_alloc_context) && ZEMBRA_FIND(avio_context_free) &&
              ZEMBRA_FIND(avformat_alloc_context) && ZEMBRA_FIND(avformat_open_input) &&
              ZEMBRA_FIND(avformat_find_stream_info) && ZEMBRA_FIND(avformat_close_input) &&
              ZEMBRA_FIND(av_find_best_stream) && ZEMBRA_FIND(av_read_frame) && ZEMBRA_FIND(av_seek_frame) &&
              ZEMBRA_FIND(sws_getContext) && ZEMBRA_FIND(sws_freeContext) && ZEMBRA_FIND(sws_getCoefficients) &&
              ZEMBRA_FIND(sws_setColorspaceDetails) && ZEMBRA_FIND(sws_scale);
#undef ZEMBRA_FIND
  if (!loaded.ok) loaded.reason = libraries.Reason();
  return loaded;
}

}  // namespace

const FfmpegCalls* LoadFfmpeg(std::string& reason) {
  // Loaded once (a function's statics are made once, whichever thread
  // comes first).
  static const Loaded loaded = Load();
  // A failure is kept as well: later calls repeat the reason without trying again.
  if (!loaded.ok) {
    reason = loaded.reason;
    return nullptr;
  }
  return &loaded.calls;
}

}  // namespace platform
