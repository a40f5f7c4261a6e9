#pragma once
// The FFmpeg and FluidSynth functions of zembra-render's export (the video,
// the GIF and the show's sound), loaded from the libraries when an export
// starts: the other commands, and a show written as PNG frames, start
// without loading them and the hundred libraries they pull in. The
// libraries are the versions the build's headers name. Any thread once
// loaded.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fluidsynth.h>

// Every function the export calls, by its library's own name.
#define ZEMBRA_EXPORT_CALLS(X)                                                                                       \
  X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_read) X(av_audio_fifo_size)                           \
  X(av_audio_fifo_write) X(av_buffersink_get_frame) X(av_buffersrc_add_frame) X(av_buffersrc_add_frame_flags)        \
  X(av_channel_layout_copy) X(av_channel_layout_default) X(av_dict_free) X(av_dict_set_int)                          \
  X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable)         \
  X(av_frame_unref) X(av_freep) X(av_interleaved_write_frame) X(av_log_set_level) X(av_malloc) X(av_opt_set)         \
  X(av_opt_set_int) X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref)                  \
  X(av_read_frame) X(av_samples_set_silence) X(av_strdup) X(av_strerror) X(av_write_trailer)                         \
  X(avcodec_alloc_context3) X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_free_context)          \
  X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)                               \
  X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)                    \
  X(avfilter_get_by_name) X(avfilter_graph_alloc) X(avfilter_graph_config) X(avfilter_graph_create_filter)           \
  X(avfilter_graph_free) X(avfilter_graph_parse_ptr) X(avfilter_inout_alloc) X(avfilter_inout_free)                  \
  X(avformat_alloc_context) X(avformat_alloc_output_context2) X(avformat_close_input)                                \
  X(avformat_find_stream_info) X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input)                \
  X(avformat_write_header) X(avio_alloc_context) X(avio_closep) X(avio_context_free) X(avio_flush) X(avio_open)      \
  X(delete_fluid_player) X(delete_fluid_settings) X(delete_fluid_synth) X(fluid_player_add_mem)                      \
  X(fluid_player_play) X(fluid_set_log_function) X(fluid_settings_setint) X(fluid_settings_setnum)                   \
  X(fluid_settings_setstr) X(fluid_synth_sfload) X(fluid_synth_system_reset) X(fluid_synth_write_float)              \
  X(new_fluid_player) X(new_fluid_settings) X(new_fluid_synth) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free)     \
  X(swr_get_out_samples) X(swr_init) X(sws_alloc_context) X(sws_freeContext) X(sws_init_context)                     \
  X(sws_scale_frame)

struct TExportCalls {
#define ZEMBRA_EXPORT_CALL(name) decltype(&::name) name = nullptr;
  ZEMBRA_EXPORT_CALLS(ZEMBRA_EXPORT_CALL)
#undef ZEMBRA_EXPORT_CALL
};

// Loads the libraries on the first call; false, with the reason, when a
// library or a function is missing (then again on every call).
bool LoadExportCalls(std::string& reason);

// The loaded calls. The first use loads them; a program that cannot load
// them ends there with the reason on standard error (the show command
// calls LoadExportCalls before any export, and reports it as an error).
const TExportCalls& Calls();
