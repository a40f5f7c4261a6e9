// zembra-render show --video and --wav, run as a user runs them: a show with
// a MIDI track, a pause and a wave track built here, the files decoded back
// with FFmpeg and compared with the show's frames and its playlist.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media_makers.h"
#include "platform/registry.h"
#include "render/png_io.h"
#include "show/package.h"
#include "show_fixture.h"

namespace {

namespace fs = std::filesystem;
using showfixture::TempDir;

constexpr int kRate = 48000;

// A MIDI file of one organ note held for durationMs (a tick is 0.5 ms at
// the default tempo): an organ does not fade, so every part of it sounds.
std::vector<uint8_t> OrganMidi(int durationMs) {
  media_test::Track track;
  track.Event(0, {0xC0, 19}).Event(0, {0x90, 60, 127});
  track.NoteOff(static_cast<uint32_t>(durationMs) * 2).End(0);
  return media_test::Midi(0, 1000, {track});
}

// A 16-bit mono wave file of a 440 Hz tone at half level.
std::vector<uint8_t> ToneWav(int durationMs) {
  const uint32_t samples = static_cast<uint32_t>(durationMs) * 16;  // 16 kHz
  std::vector<uint8_t> file;
  auto put = [&file](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [&file](const char* four) { file.insert(file.end(), four, four + 4); };
  tag("RIFF");
  put(36 + samples * 2, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(16000, 4);
  put(32000, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) {
    const double v = 0.5 * std::sin(2 * M_PI * 440 * i / 16000.0);
    put(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
  }
  return file;
}

// The playlist of the test show: a MIDI track of 3 s with a pause of 2 s
// (2.1 s: the pause is counted in whole seconds plus 100 ms), then a wave
// track of 2 s with a pause of 1 s (1.1 s), in a loop from the start.
struct Stretch {
  int64_t fromMs, toMs;
  bool sound;
};
std::vector<Stretch> Playlist(int64_t untilMs) {
  const int64_t tracks[][2] = {{3000, 2100}, {2000, 1100}};
  std::vector<Stretch> out;
  int64_t t = 0;
  for (int i = 0; t < untilMs; i = 1 - i) {
    out.push_back({t, t + tracks[i][0], true});
    t += tracks[i][0];
    out.push_back({t, t + tracks[i][1], false});
    t += tracks[i][1];
  }
  return out;
}

// A background of colour bands and a gradient, so frames have detail.
std::string WriteShow(const TempDir& dir) {
  showfixture::ShowBuilder show;
  for (int b = 0; b < 3; ++b) {
    showfixture::Background bg;
    bg.jpeg = showfixture::Jpeg(160, 120, [b](int x, int y) {
      return RGBColor((x * 3 + b * 80) % 256, (y * 2 + 40 * b) % 256, ((x + y) / 2 + 100) % 256);
    });
    bg.displayTime = 2500;
    bg.effect = 2 + b * 5;
    bg.fullScreen = true;
    show.AddBackground(bg);
  }
  show.AddTrack({OrganMidi(3000), "tune.mid", 2});
  show.AddTrack({ToneWav(2000), "tone.wav", 1});
  return show.Write(dir, "Sound.scr");
}

int Render(const TempDir& dir, const std::string& args, std::string& errors) {
  const std::string errFile = dir.File("stderr.txt");
  const std::string command =
      std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render " + args + " 2>" + errFile;
  const int status = std::system(command.c_str());
  std::ifstream in(errFile);
  errors.assign(std::istreambuf_iterator<char>(in), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a video file holds, decoded with FFmpeg.
struct Decoded {
  double durationS = 0;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  int64_t frames = 0;
  bool hasAudio = false;
  std::vector<float> audio;      // interleaved stereo at 48 kHz
  std::vector<uint32_t> picked;  // frame number `pick` as BGRX words
  // The video stream's colour tags.
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

Decoded Decode(const std::string& path, int64_t pick) {
  av_log_set_level(AV_LOG_ERROR);
  Decoded d;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(format, nullptr);
  d.durationS = static_cast<double>(format->duration) / AV_TIME_BASE;
  AVCodecContext* decoders[2] = {nullptr, nullptr};
  const int streams[2] = {av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                          av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
  for (int k = 0; k < 2; ++k) {
    if (streams[k] < 0) continue;
    const AVCodecParameters* par = format->streams[streams[k]]->codecpar;
    decoders[k] = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
    avcodec_parameters_to_context(decoders[k], par);
    avcodec_open2(decoders[k], avcodec_find_decoder(par->codec_id), nullptr);
  }
  if (streams[0] >= 0) {
    d.width = decoders[0]->width;
    d.height = decoders[0]->height;
    d.frameRate = format->streams[streams[0]]->avg_frame_rate;
    const AVCodecParameters* par = format->streams[streams[0]]->codecpar;
    d.matrix = par->color_space;
    d.primaries = par->color_primaries;
    d.transfer = par->color_trc;
    d.range = par->color_range;
  }
  d.hasAudio = streams[1] >= 0;
  SwrContext* swr = nullptr;
  if (d.hasAudio) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kRate, &decoders[1]->ch_layout,
                        decoders[1]->sample_fmt, decoders[1]->sample_rate, 0, nullptr);
    swr_init(swr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](int k) {
    while (avcodec_receive_frame(decoders[k], frame) == 0) {
      if (k == 0) {
        if (d.frames == pick) {
          d.picked.resize(static_cast<size_t>(d.width) * d.height);
          SwsContext* sws = sws_getContext(d.width, d.height, static_cast<AVPixelFormat>(frame->format), d.width,
                                           d.height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
          // Converted back with the matrix the stream names, as a player does.
          const int* table = sws_getCoefficients(d.matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
          sws_setColorspaceDetails(sws, table, 0, table, 1, 0, 1 << 16, 1 << 16);
          uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.picked.data())};
          const int stride[1] = {d.width * 4};
          sws_scale(sws, frame->data, frame->linesize, 0, d.height, out, stride);
          sws_freeContext(sws);
        }
        ++d.frames;
      } else {
        const int most = swr_get_out_samples(swr, frame->nb_samples);
        std::vector<float> part(static_cast<size_t>(most) * 2);
        auto* out = reinterpret_cast<uint8_t*>(part.data());
        const int made = swr_convert(swr, &out, most, const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        d.audio.insert(d.audio.end(), part.begin(), part.begin() + std::max(made, 0) * 2);
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    for (int k = 0; k < 2; ++k) {
      if (packet->stream_index == streams[k] && decoders[k] != nullptr) {
        avcodec_send_packet(decoders[k], packet);
        drain(k);
      }
    }
    av_packet_unref(packet);
  }
  for (int k = 0; k < 2; ++k) {
    if (decoders[k] == nullptr) continue;
    avcodec_send_packet(decoders[k], nullptr);
    drain(k);
    avcodec_free_context(&decoders[k]);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  avformat_close_input(&format);
  return d;
}

// The samples of a 16-bit stereo wave file as floats.
std::vector<float> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<float> out;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<float>(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8))) / 32768.0f);
  }
  return out;
}

double Rms(const std::vector<float>& audio, int64_t fromMs, int64_t toMs) {
  const size_t from = static_cast<size_t>(fromMs * kRate / 1000) * 2;
  const size_t to = std::min(audio.size(), static_cast<size_t>(toMs * kRate / 1000) * 2);
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(audio[i]) * audio[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Checks the 100 ms windows of audio against the playlist: sound where a
// track plays, silence (at most quiet) where it pauses. Windows within
// `margin` ms of a change are not judged: a lossy encoder smears a change
// over a few milliseconds.
void ExpectPlaylist(const std::vector<float>& audio, int64_t untilMs, double quiet, int64_t margin) {
  int judged[2] = {0, 0};
  for (const Stretch& s : Playlist(untilMs)) {
    for (int64_t w = s.fromMs + margin; w + 100 + margin <= std::min(s.toMs, untilMs); w += 100) {
      const double rms = Rms(audio, w, w + 100);
      if (s.sound) {
        EXPECT_GT(rms, 0.01) << "no sound at " << w << " ms";
      } else {
        EXPECT_LE(rms, quiet) << "sound in the pause at " << w << " ms";
      }
      ++judged[s.sound];
    }
  }
  EXPECT_GE(judged[0], untilMs / 1000);
  EXPECT_GE(judged[1], untilMs / 500);
}

// PSNR of two BGRX pictures over their colour channels.
double Psnr(const std::vector<uint32_t>& a, const TBitmap& b) {
  double sum = 0;
  size_t count = 0;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t p = a[static_cast<size_t>(y) * b.Width() + x];
      const TColor c = b.Pixel(x, y);
      const int d[3] = {static_cast<int>((p >> 16) & 255) - RedOf(c), static_cast<int>((p >> 8) & 255) - GreenOf(c),
                        static_cast<int>(p & 255) - BlueOf(c)};
      for (int v : d) sum += v * v;
      count += 3;
    }
  }
  const double mse = sum / static_cast<double>(count);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class RenderVideoTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string errors_;
};

TEST_F(RenderVideoTest, TwentySecondsAsMp4HoldTheFramesAndThePlaylist) {
  const std::string scr = WriteShow(dir_);
  const std::string mp4 = dir_.File("show.mp4");
  ASSERT_EQ(Render(dir_, "show " + scr + " --size 320x240 --video " + mp4 + " --until 20000", errors_), 0)
      << errors_;
  EXPECT_EQ(errors_, "") << "no progress line off a terminal";
  const Decoded d = Decode(mp4, 360);  // 12 s at 30 fps
  EXPECT_NEAR(d.durationS, 20.0, 1.0 / 30);
  EXPECT_EQ(d.width, 320);
  EXPECT_EQ(d.height, 240);
  EXPECT_EQ(d.frameRate.num, 30);
  EXPECT_EQ(d.frameRate.den, 1);
  EXPECT_EQ(d.frames, 600);
  ASSERT_TRUE(d.hasAudio);
  EXPECT_NEAR(static_cast<double>(d.audio.size()) / 2 / kRate, 20.0, 1.0 / 30);
  ExpectPlaylist(d.audio, 20000, 0.001, 50);

  // The frame at 12 s is the one --at 12000 writes.
  ASSERT_EQ(Render(dir_, "show " + scr + " --size 320x240 --at 12000 --out " + dir_.File("f"), errors_), 0)
      << errors_;
  TBitmap png;
  LoadPng(png, dir_.File("f/frame-0012000.png"));
  ASSERT_EQ(d.picked.size(), static_cast<size_t>(320 * 240));
  EXPECT_GE(Psnr(d.picked, png), 35.0);
}

TEST_F(RenderVideoTest, HdIsBt709AndSmallerIsBt601TaggedAndCloseToTheFrames) {
  // A photo-like picture (smooth, with fine detail) at the screen's size.
  showfixture::ShowBuilder show;
  showfixture::Background bg;
  bg.jpeg = showfixture::Jpeg(1920, 1080, [](int x, int y) {
    return RGBColor((x / 8 + y / 5) % 256, (x * y / 4000 + 60) % 256, ((x ^ y) / 3 + 40) % 256);
  });
  bg.displayTime = 600000;
  bg.fullScreen = true;
  show.AddBackground(bg);
  const std::string scr = show.Write(dir_, "Photo.scr");
  const struct {
    const char* size;
    int width, height;
    AVColorSpace matrix;
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
  } cases[] = {{"1920x1080", 1920, 1080, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
               {"1280x720", 1280, 720, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
               {"640x480", 640, 480, AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string mp4 = dir_.File(std::string("photo-") + c.size + ".mp4");
    ASSERT_EQ(Render(dir_, "show " + scr + " --size " + c.size + " --fps 5 --no-audio --video " + mp4 + " --until 2000",
                     errors_),
              0)
        << errors_;
    const Decoded d = Decode(mp4, 8);  // 1.6 s
    EXPECT_EQ(d.matrix, c.matrix);
    EXPECT_EQ(d.primaries, c.primaries);
    EXPECT_EQ(d.transfer, c.transfer);
    EXPECT_EQ(d.range, AVCOL_RANGE_MPEG);
    const std::string frames = dir_.File(std::string("frames-") + c.size);
    ASSERT_EQ(Render(dir_, "show " + scr + " --size " + c.size + " --at 1600 --out " + frames, errors_), 0) << errors_;
    TBitmap png;
    LoadPng(png, frames + "/frame-0001600.png");
    ASSERT_EQ(d.picked.size(), static_cast<size_t>(c.width) * c.height);
    // A matrix that differed from the tag would cost far more than this.
    EXPECT_GE(Psnr(d.picked, png), 38.0);
  }
}

TEST_F(RenderVideoTest, WithoutSizeAndUntilAVideoIsTheReferenceScreenForOnePassAndFromStartsItLater) {
  // Two pictures shown 3 s and 2 s, the second coming in at once: one
  // pass is 0 to 5025 ms (the second's display starts one 25 ms step
  // after the first's ends).
  showfixture::ShowBuilder show;
  for (int b = 0; b < 2; ++b) {
    showfixture::Background bg;
    bg.jpeg = showfixture::Jpeg(320, 180, [b](int x, int y) { return RGBColor((x + 90 * b) % 256, y, 200 - 80 * b); });
    bg.displayTime = 3000 - 1000 * b;
    bg.fullScreen = true;
    show.AddBackground(bg);
  }
  const std::string scr = show.Write(dir_, "Pass.scr");
  const std::string mp4 = dir_.File("pass.mp4");
  ASSERT_EQ(Render(dir_, "show " + scr + " --fps 10 --no-audio --video " + mp4, errors_), 0) << errors_;
  const Decoded whole = Decode(mp4, 0);
  EXPECT_EQ(whole.width, 1920);
  EXPECT_EQ(whole.height, 1080);
  EXPECT_EQ(whole.frames, 51);  // 0 to 5000 ms
  EXPECT_NEAR(whole.durationS, 5.1, 0.05);

  // From 1 s on: the same pass, a second shorter, and its first frame is
  // the show at 1 s.
  const std::string later = dir_.File("later.mp4");
  ASSERT_EQ(Render(dir_, "show " + scr + " --fps 10 --no-audio --from 1000 --video " + later, errors_), 0) << errors_;
  const Decoded from = Decode(later, 0);
  EXPECT_EQ(from.frames, 41);
  ASSERT_EQ(Render(dir_, "show " + scr + " --at 1000 --out " + dir_.File("f"), errors_), 0) << errors_;
  TBitmap png;
  LoadPng(png, dir_.File("f/frame-0001000.png"));
  EXPECT_EQ(png.Width(), 1920) << "frames too are of the reference screen";
  ASSERT_EQ(from.picked.size(), static_cast<size_t>(1920) * 1080);
  EXPECT_GE(Psnr(from.picked, png), 38.0);

  // --until still gives the length, past the pass.
  ASSERT_EQ(Render(dir_, "show " + scr + " --fps 10 --no-audio --until 7000 --video " + later, errors_), 0)
      << errors_;
  EXPECT_EQ(Decode(later, 0).frames, 70);

  // A show made for another screen is exported at its size.
  show.Set("ReferenceScreen", "640x360");
  const std::string small = show.Write(dir_, "Small.scr");
  ASSERT_EQ(Render(dir_, "show " + small + " --fps 10 --no-audio --video " + mp4, errors_), 0) << errors_;
  const Decoded d = Decode(mp4, 0);
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 360);
  EXPECT_EQ(d.frames, 51);
}

TEST_F(RenderVideoTest, TheWaveFileIsSilentExactlyInThePauses) {
  const std::string scr = WriteShow(dir_);
  const std::string wav = dir_.File("show.wav");
  ASSERT_EQ(Render(dir_, "show " + scr + " --wav " + wav + " --until 20000", errors_), 0) << errors_;
  const std::vector<float> audio = ReadWav(wav);
  EXPECT_EQ(audio.size(), static_cast<size_t>(20 * kRate * 2));
  ExpectPlaylist(audio, 20000, 0.0, 0);
  // The tone is the wave file's: half level, so an RMS of 0.5 / sqrt(2).
  EXPECT_NEAR(Rms(audio, 5200, 7000), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(RenderVideoTest, WebmAndMatroskaCarryTheirCodecs) {
  const std::string scr = WriteShow(dir_);
  const struct {
    const char* name;
    AVCodecID video, audio;
  } cases[] = {{"show.webm", AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS}, {"show.mkv", AV_CODEC_ID_H264, AV_CODEC_ID_AAC}};
  for (const auto& c : cases) {
    const std::string path = dir_.File(c.name);
    ASSERT_EQ(Render(dir_, "show " + scr + " --size 160x120 --fps 10 --video " + path + " --until 6000", errors_), 0)
        << errors_;
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << c.name;
    avformat_find_stream_info(format, nullptr);
    std::vector<AVCodecID> codecs;
    for (unsigned i = 0; i < format->nb_streams; ++i) codecs.push_back(format->streams[i]->codecpar->codec_id);
    EXPECT_EQ(codecs, (std::vector<AVCodecID>{c.video, c.audio})) << c.name;
    EXPECT_NEAR(static_cast<double>(format->duration) / AV_TIME_BASE, 6.0, 0.1) << c.name;
    avformat_close_input(&format);
  }
  const Decoded d = Decode(dir_.File("show.webm"), -1);
  EXPECT_EQ(d.frames, 60);
  ExpectPlaylist(d.audio, 6000, 0.001, 50);
}

TEST_F(RenderVideoTest, AMutedShowAndNoAudio) {
  const std::string scr = WriteShow(dir_);
  const std::string registry = dir_.File("user.reg");
  {
    std::string error;
    auto store = platform::OpenKeyFileRegistry(registry, error);
    ASSERT_NE(store, nullptr) << error;
    const std::string key = MakeSaverKeyPath(MakeSaverName(scr));
    ASSERT_TRUE(store->CreateKey(key));
    ASSERT_TRUE(store->WriteInteger(key, "AudioMute", 1));
  }
  const std::string muted = dir_.File("muted.mp4");
  ASSERT_EQ(Render(dir_, "show " + scr + " --size 160x120 --registry " + registry + " --video " + muted +
                             " --until 8000",
                   errors_),
            0)
      << errors_;
  Decoded d = Decode(muted, -1);
  ASSERT_TRUE(d.hasAudio);
  EXPECT_NEAR(static_cast<double>(d.audio.size()) / 2 / kRate, 8.0, 1.0 / 30);
  EXPECT_EQ(Rms(d.audio, 0, 8000), 0.0);

  const std::string silent = dir_.File("silent.mp4");
  ASSERT_EQ(Render(dir_, "show " + scr + " --size 160x120 --no-audio --video " + silent + " --until 2000", errors_),
            0)
      << errors_;
  d = Decode(silent, -1);
  EXPECT_FALSE(d.hasAudio);
  EXPECT_EQ(d.frames, 60);
}

TEST_F(RenderVideoTest, ATrackTheMixCannotDecodeIsReportedAndSilent) {
  // A wave file of a format no decoder knows: the show plays it for the
  // time its header gives, the export says so and mixes silence there.
  showfixture::ShowBuilder show;
  showfixture::Background bg;
  bg.jpeg = showfixture::SolidJpeg(16, 16, clRed);
  show.AddBackground(bg);
  media_test::WaveFormat unknown;
  unknown.tag = 0x7E57;
  show.AddTrack({media_test::Wave(unknown, 32000), "odd.wav", 0});
  show.AddTrack({ToneWav(1000), "tone.wav", 0});
  const std::string scr = show.Write(dir_, "Odd.scr");
  const std::string wav = dir_.File("odd.wav");
  ASSERT_EQ(Render(dir_, "show " + scr + " --wav " + wav + " --until 3000", errors_), 0) << errors_;
  EXPECT_NE(errors_.find("cannot play the sound of "), std::string::npos) << errors_;
  const std::vector<float> audio = ReadWav(wav);
  // The odd track's 2 s (32000 bytes at 16000 a second), 0.1 s of pause,
  // then the tone.
  EXPECT_EQ(Rms(audio, 0, 2100), 0.0);
  EXPECT_GT(Rms(audio, 2100, 3000), 0.3);
}

TEST_F(RenderVideoTest, RefusesWhatItCannotWriteAndLeavesNothing) {
  const std::string scr = WriteShow(dir_);
  const std::string cases[] = {
      "--video " + dir_.File("show.avi"),                                   // no such format
      "--video " + dir_.File("show.mp4") + " --size 321x240",               // odd width
      "--video " + dir_.File("show.mp4") + " --fps 0",                      // no frames
      "--video " + dir_.File("show.mp4") + " --quality 52",                 // past H.264's range
      "--video " + dir_.File("show.mp4") + " --until 0",                    // no length
      "--video " + dir_.File("show.mp4") + " --at 0",                       // frames at chosen times
      "--video " + dir_.File("no/such/dir/show.mp4"),                       // cannot create
      "--wav " + dir_.File("no/such/dir/show.wav") + " --until 1000",       // cannot create
      "--fps 30 --at 0 --out " + dir_.File("f"),                            // --fps without --video
  };
  for (const std::string& args : cases) {
    EXPECT_NE(Render(dir_, "show " + scr + " " + args, errors_), 0) << args;
    EXPECT_NE(errors_, "") << args;
  }
  EXPECT_FALSE(fs::exists(dir_.File("show.mp4")));
  EXPECT_FALSE(fs::exists(dir_.File("show.avi")));
}

}  // namespace
