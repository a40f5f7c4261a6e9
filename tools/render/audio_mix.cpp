#include "render/audio_mix.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "render/export_calls.h"

// A play's sound as a stream of 48 kHz stereo samples from the file's start.
// Past the file's end it gives silence.
class TAudioSource {
 public:
  virtual ~TAudioSource() = default;
  virtual void Read(float* samples, int frames) = 0;
};

namespace {

// ---- MIDI: FluidSynth ------------------------------------------------------

// FluidSynth's warnings (a file without some instrument) are not ours to
// print; errors come back through the calls' results.
void QuietFluidSynth() {
  static const bool quiet = [] {
    Calls().fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    Calls().fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    Calls().fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    Calls().fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
}

}  // namespace

// A synthesizer with the soundfont loaded. Loading the soundfont is most of
// the cost of a MIDI play, so a synthesizer whose play ended is reset and
// kept for the next one.
class TMidiSynth {
 public:
  ~TMidiSynth() {
    if (synth_ != nullptr) Calls().delete_fluid_synth(synth_);
    if (settings_ != nullptr) Calls().delete_fluid_settings(settings_);
  }

  bool Open(const std::string& soundFont, std::string& error) { return Load(soundFont, error); }

  fluid_synth_t* Synth() { return synth_; }

  // Silence, and every channel as a new synthesizer has it.
  void Reset() { Calls().fluid_synth_system_reset(synth_); }

 private:
  bool Load(const std::string& soundFont, std::string& error) {
    QuietFluidSynth();
    settings_ = Calls().new_fluid_settings();
    if (settings_ == nullptr) return Fail("FluidSynth cannot start", error);
    Calls().fluid_settings_setnum(settings_, "synth.sample-rate", TAudioMix::kSampleRate);
    // The player follows the samples written, not the wall clock: the
    // sound is rendered faster than it plays.
    Calls().fluid_settings_setstr(settings_, "player.timing-source", "sample");
    Calls().fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = Calls().new_fluid_synth(settings_);
    if (synth_ == nullptr) return Fail("FluidSynth cannot start", error);
    if (Calls().fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
      return Fail("cannot load the soundfont " + soundFont, error);
    }
    return true;
  }

  static bool Fail(const std::string& reason, std::string& error) {
    error = reason;
    return false;
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

namespace {

class TMidiSource final : public TAudioSource {
 public:
  using TPool = std::vector<std::unique_ptr<TMidiSynth>>;

  // Takes a synthesizer from pool (or makes one); gives it back when done.
  explicit TMidiSource(TPool& pool) : pool_(pool) {}
  ~TMidiSource() override {
    if (player_ != nullptr) Calls().delete_fluid_player(player_);
    if (synth_ && opened_) {
      synth_->Reset();
      pool_.push_back(std::move(synth_));
    }
  }

  bool Open(const std::vector<uint8_t>& bytes, const std::string& soundFont, std::string& error) {
    if (!pool_.empty()) {
      synth_ = std::move(pool_.back());
      pool_.pop_back();
    } else {
      synth_ = std::make_unique<TMidiSynth>();
      if (!synth_->Open(soundFont, error)) return false;
    }
    opened_ = true;
    player_ = Calls().new_fluid_player(synth_->Synth());
    if (player_ == nullptr || Calls().fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK ||
        Calls().fluid_player_play(player_) != FLUID_OK) {
      error = "FluidSynth cannot play the MIDI file";
      return false;
    }
    return true;
  }

  void Read(float* samples, int frames) override {
    Calls().fluid_synth_write_float(synth_->Synth(), frames, samples, 0, 2, samples, 1, 2);
  }

 private:
  TPool& pool_;
  std::unique_ptr<TMidiSynth> synth_;
  bool opened_ = false;  // the soundfont is loaded: worth keeping
  fluid_player_t* player_ = nullptr;
};

// ---- everything else: FFmpeg -----------------------------------------------

// The file as FFmpeg's input, read where it is: only what is decoded is
// read (a long track mixed for a short export costs that short span).
struct TFileInput {
  const platform::FileView* file = nullptr;
  int64_t at = 0;

  static int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<TFileInput*>(opaque);
    const int64_t left = in->file->Size() - in->at;
    if (left <= 0) return AVERROR_EOF;
    const int64_t count = in->file->ReadAt(in->at, buffer, std::min<int64_t>(left, size));
    if (count <= 0) return AVERROR_EOF;
    in->at += count;
    return static_cast<int>(count);
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<TFileInput*>(opaque);
    const int64_t size = in->file->Size();
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: break;
      case SEEK_CUR: offset += in->at; break;
      case SEEK_END: offset += size; break;
      default: return -1;
    }
    if (offset < 0 || offset > size) return -1;
    in->at = offset;
    return offset;
  }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Calls().av_strerror(code, text, sizeof text);
  return text;
}

class TDecodedSource final : public TAudioSource {
 public:
  ~TDecodedSource() override {
    Calls().swr_free(&resampler_);
    Calls().av_frame_free(&frame_);
    Calls().av_packet_free(&packet_);
    Calls().avcodec_free_context(&decoder_);
    Calls().avformat_close_input(&format_);
    if (io_ != nullptr) Calls().av_freep(&io_->buffer);
    Calls().avio_context_free(&io_);
  }

  bool Open(const platform::FileView& file, std::string& error) {
    input_.file = &file;
    constexpr int kIoBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(Calls().av_malloc(kIoBuffer));
    io_ = Calls().avio_alloc_context(buffer, kIoBuffer, 0, &input_, &TFileInput::ReadPacket, nullptr,
                             &TFileInput::Seek);
    format_ = Calls().avformat_alloc_context();
    if (buffer == nullptr || io_ == nullptr || format_ == nullptr) return Fail(AVERROR(ENOMEM), error);
    format_->pb = io_;
    int code = Calls().avformat_open_input(&format_, nullptr, nullptr, nullptr);
    if (code < 0) return Fail(code, error);  // format_ is freed by the failed open
    if ((code = Calls().avformat_find_stream_info(format_, nullptr)) < 0) return Fail(code, error);
    const AVCodec* codec = nullptr;
    stream_ = Calls().av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0) return Fail(stream_, error);
    decoder_ = Calls().avcodec_alloc_context3(codec);
    if (decoder_ == nullptr) return Fail(AVERROR(ENOMEM), error);
    if ((code = Calls().avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar)) < 0 ||
        (code = Calls().avcodec_open2(decoder_, codec, nullptr)) < 0) {
      return Fail(code, error);
    }
    // A mono file plays at full level on both sides, as the host's mixer
    // plays it (a resampler's mono-to-stereo matrix would lower it by 3 dB).
    mono_ = decoder_->ch_layout.nb_channels == 1;
    AVChannelLayout out;
    Calls().av_channel_layout_default(&out, mono_ ? 1 : TAudioMix::kChannels);
    code = Calls().swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_FLT, TAudioMix::kSampleRate,
                                       &decoder_->ch_layout, decoder_->sample_fmt, decoder_->sample_rate, 0,
                                       nullptr);
    if (code < 0 || (code = Calls().swr_init(resampler_)) < 0) return Fail(code, error);
    packet_ = Calls().av_packet_alloc();
    frame_ = Calls().av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) return Fail(AVERROR(ENOMEM), error);
    return true;
  }

  void Read(float* samples, int frames) override {
    int filled = 0;
    while (filled < frames) {
      if (ready_ == taken_) {
        ready_ = taken_ = 0;
        if (!DecodeMore()) break;
        continue;
      }
      const int count = std::min(frames - filled, ready_ - taken_);
      const float* from = pending_.data() + static_cast<size_t>(taken_) * (mono_ ? 1 : 2);
      float* to = samples + static_cast<size_t>(filled) * 2;
      if (mono_) {
        for (int i = 0; i < count; ++i) to[2 * i] = to[2 * i + 1] = from[i];
      } else {
        std::memcpy(to, from, static_cast<size_t>(count) * 2 * sizeof(float));
      }
      filled += count;
      taken_ += count;
    }
    std::fill(samples + static_cast<size_t>(filled) * 2, samples + static_cast<size_t>(frames) * 2, 0.0f);
  }

 private:
  static bool Fail(int code, std::string& error) {
    error = AvError(code);
    return false;
  }

  // Fills pending_ with the next decoded, resampled samples; false at the
  // end of the file (or at an error, where the rest plays as silence).
  bool DecodeMore() {
    for (;;) {
      if (drained_) return false;
      const int got = Calls().avcodec_receive_frame(decoder_, frame_);
      if (got == 0) {
        const int most = Calls().swr_get_out_samples(resampler_, frame_->nb_samples);
        Convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples, most);
        Calls().av_frame_unref(frame_);
        if (ready_ > 0) return true;
        continue;
      }
      if (got == AVERROR_EOF) {
        drained_ = true;
        Convert(nullptr, 0, Calls().swr_get_out_samples(resampler_, 0));  // the resampler's tail
        return ready_ > 0;
      }
      if (got != AVERROR(EAGAIN)) return false;
      if (eof_) return false;
      const int read = Calls().av_read_frame(format_, packet_);
      if (read < 0) {
        eof_ = true;
        Calls().avcodec_send_packet(decoder_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) Calls().avcodec_send_packet(decoder_, packet_);
      Calls().av_packet_unref(packet_);
    }
  }

  void Convert(const uint8_t** in, int inCount, int most) {
    if (most <= 0) return;
    const size_t channels = mono_ ? 1 : 2;
    pending_.resize(static_cast<size_t>(most) * channels);
    auto* out = reinterpret_cast<uint8_t*>(pending_.data());
    const int made = Calls().swr_convert(resampler_, &out, most, in, inCount);
    ready_ = std::max(made, 0);
  }

  TFileInput input_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  bool mono_ = false;
  bool eof_ = false;
  bool drained_ = false;
  std::vector<float> pending_;
  int ready_ = 0;
  int taken_ = 0;
};

constexpr int64_t kSamplesPerMs = TAudioMix::kSampleRate / 1000;

}  // namespace

// A play being mixed: its source, and the sample of the mix its file starts
// at (its start, less the position it started from).
struct TAudioMix::TActive {
  size_t play = 0;
  std::unique_ptr<TAudioSource> source;  // nullptr: the file could not be decoded
  int64_t fileStart = 0;                 // mix sample of the file's sample 0
  int64_t read = 0;                      // the file's samples read so far
};

TAudioMix::TAudioMix(const std::vector<platform::MediaPlay>& plays, std::string soundFont)
    : plays_(plays), soundFont_(std::move(soundFont)) {
  // The soundfont is loaded now, on the thread that makes the mix, before
  // the show runs: FluidSynth loads it with OpenMP threads, which go on
  // spinning for a while after, and loaded later they would spin on the
  // one CPU the headless clock keeps its threads on (measured: ten minutes
  // of the demo's sound took 9 s instead of 6). When it fails here, the
  // first MIDI play tries again and reports why.
  auto synth = std::make_unique<TMidiSynth>();
  std::string ignored;
  if (synth->Open(soundFont_, ignored)) idleSynths_.push_back(std::move(synth));
}

TAudioMix::~TAudioMix() = default;

bool TAudioMix::Render(int64_t timeMs, std::vector<float>& samples, std::string& error) {
  const int64_t end = std::max(done_, timeMs * kSamplesPerMs);
  const auto count = static_cast<size_t>(end - done_);
  samples.assign(count * kChannels, 0.0f);
  bool ok = true;
  // Sources for the plays that began before the end.
  for (; nextPlay_ < plays_.size() && plays_[nextPlay_].startMs * kSamplesPerMs < end; ++nextPlay_) {
    const platform::MediaPlay& play = plays_[nextPlay_];
    auto active = std::make_unique<TActive>();
    active->play = nextPlay_;
    active->fileStart = (play.startMs - play.fromMs) * kSamplesPerMs;
    if (play.file) {
      std::string reason;
      if (play.kind == platform::MediaKind::kSequencer) {
        // A MIDI file is a few kilobytes: the synthesizer takes it whole.
        std::vector<uint8_t> bytes(static_cast<size_t>(play.file->Size()));
        auto midi = std::make_unique<TMidiSource>(idleSynths_);
        if (play.file->ReadAt(0, bytes.data(), play.file->Size()) == play.file->Size() &&
            midi->Open(bytes, soundFont_, reason)) {
          active->source = std::move(midi);
        } else if (reason.empty()) {
          reason = "cannot read the MIDI file";
        }
      } else {
        auto decoded = std::make_unique<TDecodedSource>();
        if (decoded->Open(*play.file, reason)) active->source = std::move(decoded);
      }
      if (!active->source) {
        error = play.fileName + ": " + reason;
        ok = false;
      }
    }
    active_.push_back(std::move(active));
  }
  std::vector<float> chunk;
  for (auto& active : active_) {
    const platform::MediaPlay& play = plays_[active->play];
    const int64_t from = std::max(done_, play.startMs * kSamplesPerMs);
    const int64_t to = play.endMs < 0 ? end : std::min(end, play.endMs * kSamplesPerMs);
    if (!active->source || to <= from) continue;
    // Skip to the file's sample for `from` (the position a play started at),
    // then add the stretch to the mix.
    const int64_t want = from - active->fileStart;
    while (active->read < want) {
      const int skip = static_cast<int>(std::min<int64_t>(want - active->read, 1 << 14));
      chunk.resize(static_cast<size_t>(skip) * kChannels);
      active->source->Read(chunk.data(), skip);
      active->read += skip;
    }
    const auto frames = static_cast<int>(to - from);
    chunk.resize(static_cast<size_t>(frames) * kChannels);
    active->source->Read(chunk.data(), frames);
    active->read += frames;
    float* mix = samples.data() + static_cast<size_t>(from - done_) * kChannels;
    for (size_t i = 0; i < chunk.size(); ++i) mix[i] += chunk[i];
  }
  // Plays that ended are done with.
  std::erase_if(active_, [&](const std::unique_ptr<TActive>& active) {
    const platform::MediaPlay& play = plays_[active->play];
    return play.endMs >= 0 && play.endMs * kSamplesPerMs <= end;
  });
  done_ = end;
  return ok;
}

int16_t ToPcm16(float sample) {
  const float clipped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<int16_t>(clipped * 32767.0f);
}

// ---- wave file -------------------------------------------------------------

namespace {

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void PutTag(std::vector<uint8_t>& out, size_t at, const char* tag) { std::memcpy(&out[at], tag, 4); }

// The 44-byte header of a PCM wave file with dataBytes of samples.
std::vector<uint8_t> WaveHeader(int64_t dataBytes) {
  constexpr int kBlock = TAudioMix::kChannels * 2;
  std::vector<uint8_t> h(44);
  const auto data = static_cast<uint32_t>(std::min<int64_t>(dataBytes, 0xFFFFFFFFu - 36));
  PutTag(h, 0, "RIFF");
  PutLe(h, 4, 36 + data, 4);
  PutTag(h, 8, "WAVE");
  PutTag(h, 12, "fmt ");
  PutLe(h, 16, 16, 4);
  PutLe(h, 20, 1, 2);  // PCM
  PutLe(h, 22, TAudioMix::kChannels, 2);
  PutLe(h, 24, TAudioMix::kSampleRate, 4);
  PutLe(h, 28, TAudioMix::kSampleRate * kBlock, 4);
  PutLe(h, 32, kBlock, 2);
  PutLe(h, 34, 16, 2);
  PutTag(h, 36, "data");
  PutLe(h, 40, data, 4);
  return h;
}

}  // namespace

TWaveWriter::~TWaveWriter() = default;  // never closed: no half-written file is left

bool TWaveWriter::Open(const std::string& path, std::string& error) {
  if (!out_.Create(path, error)) return false;
  file_ = out_.Stream();
  path_ = path;
  const std::vector<uint8_t> header = WaveHeader(0);
  if (file_ == nullptr || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    error = "Cannot write file " + path;
    return false;
  }
  return true;
}

bool TWaveWriter::Write(const std::vector<float>& samples, std::string& error) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<uint16_t>(ToPcm16(samples[i]));
    bytes[2 * i] = static_cast<uint8_t>(value);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error = "Cannot write file " + path_;
    return false;
  }
  dataBytes_ += static_cast<int64_t>(bytes.size());
  return true;
}

bool TWaveWriter::Close(std::string& error) {
  const std::vector<uint8_t> header = WaveHeader(dataBytes_);
  const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  file_ = nullptr;
  std::string reason;
  if (!ok || !out_.Commit(0666, reason)) {
    out_.Abandon();
    error = "Cannot write file " + path_;
    return false;
  }
  return true;
}
