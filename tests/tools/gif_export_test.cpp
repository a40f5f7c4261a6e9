// GIFs through FFmpeg: the file written frame by frame (exact where a frame
// has few colours, complete after every frame, looping), and the demo's GIF
// against the PNG frames of the same times, row by row.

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
#include <libswscale/swscale.h>
}

#include "render/gif_export.h"
#include "render/png_io.h"
#include "show/package.h"
#include "show_fixture.h"

namespace {

namespace fs = std::filesystem;
using showfixture::TempDir;

// A file that cannot be opened gives an empty vector, so the tests assert a size before they look
// at the last bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Every frame of a GIF as FFmpeg's decoder composes it, in BGRX words.
std::vector<std::vector<uint32_t>> DecodeGif(const std::string& path, int& width, int& height) {
  // The level is global to the process, so it also quiets FFmpeg in what runs after the first
  // decode.
  av_log_set_level(AV_LOG_ERROR);
  std::vector<std::vector<uint32_t>> frames;
  AVFormatContext* format = nullptr;
  // A file FFmpeg cannot open gives no frames and leaves width and height as the caller set them.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return frames;
  avformat_find_stream_info(format, nullptr);
  const AVCodecParameters* par = format->streams[0]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, par);
  avcodec_open2(decoder, codec, nullptr);
  width = par->width;
  height = par->height;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // A packet need not give exactly one frame, so this takes frames until the decoder wants more
  // input or has reached its end.
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
      // Source and target have the same size, so only the pixel format changes. BGR0 is stored as
      // blue, green, red and a filler byte, which a little-endian machine reads as 0x00RRGGBB, the
      // layout that Blocks uses.
      SwsContext* sws = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                       AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pixels.data())};
      const int stride[1] = {width * 4};
      sws_scale(sws, frame->data, frame->linesize, 0, height, out, stride);
      sws_freeContext(sws);
      frames.push_back(std::move(pixels));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(decoder, packet);
    drain();
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that no more input comes; without it, frames it still holds
  // would be lost.
  avcodec_send_packet(decoder, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return frames;
}

// A frame of four colour blocks that move right by `shift` pixels.
std::vector<uint32_t> Blocks(int width, int height, int shift) {
  const uint32_t colors[4] = {0x000000, 0xFF0000, 0x00FF80, 0x3050A0};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Blocks are 8 x 8 pixels. With shift 3, pixel (10, 9) has 13 / 8 = 1 across and 9 / 8 = 1
      // down, so it takes colors[2], 0x00FF80.
      pixels[static_cast<size_t>(y) * width + x] = colors[((x + shift) / 8 + y / 8) % 4];
    }
  }
  return pixels;
}

// Runs the same three frames through both palette modes. Each frame has just four colours, so a
// palette of 256 has room for all of them and the decoded pixels can be compared for equality,
// with no tolerance.
TEST(GifExport, FramesOfFewColoursComeBackExactlyWithOnePaletteOrOneEach) {
  TempDir dir;
  const int width = 40, height = 24;
  for (bool shared : {true, false}) {
    TGifColors palette;
    std::string error;
    // The shared palette is made in a pass of its own: the maker sees all three frames before
    // Finish fills it in. In the other mode the palette goes to Open empty.
    if (shared) {
      TGifPalette maker;
      ASSERT_TRUE(maker.Open(width, height, error)) << error;
      for (int f = 0; f < 3; ++f) ASSERT_TRUE(maker.AddFrame(Blocks(width, height, 3 * f).data(), error)) << error;
      ASSERT_TRUE(maker.Finish(palette, error)) << error;
      EXPECT_EQ(palette.size(), 256u);
    }
    const std::string path = dir.File(shared ? "shared.gif" : "own.gif");
    TGifExport gif;
    ASSERT_TRUE(gif.Open(path, width, height, palette, 50, error)) << error;
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(gif.AddFrame(Blocks(width, height, 3 * f).data(), 50 * f, error)) << error;
    ASSERT_TRUE(gif.Close(error)) << error;

    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_TRUE(Contains(bytes, "NETSCAPE2.0")) << "loops";
    EXPECT_EQ(bytes.back(), 0x3B);
    // The image data before the trailer ends with a zero-length block, so a second 0x3B here would
    // mean that an earlier trailer was left in place.
    EXPECT_NE(bytes[bytes.size() - 2], 0x3B) << "one trailer";
    int w = 0, h = 0;
    const auto frames = DecodeGif(path, w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    ASSERT_EQ(frames.size(), 3u) << shared;
    for (int f = 0; f < 3; ++f) {
      const std::vector<uint32_t> want = Blocks(width, height, 3 * f);
      for (size_t i = 0; i < want.size(); ++i) {
        // The mask drops the filler byte, whose value carries no colour.
        ASSERT_EQ(frames[f][i] & 0xFFFFFF, want[i]) << "frame " << f << " pixel " << i << " shared " << shared;
      }
    }
  }
}

// The frames go to a temporary file beside the target, which always ends
// as a GIF ends (what a show that ends the program keeps); the target
// appears only when the export is complete, or kept as it is.
TEST(GifExport, TheFileEndsAsAGifAfterEveryFrameBeforeItIsClosed) {
  TempDir dir;
  for (const bool kept : {false, true}) {
    const std::string path = dir.File(kept ? "kept.gif" : "open.gif");
    std::ofstream(path, std::ios::binary) << "an older file of the user's";
    TGifExport gif;
    std::string error;
    ASSERT_TRUE(gif.Open(path, 16, 16, {}, 10, error)) << error;
    const std::string writing = gif.WritingPath();
    EXPECT_EQ(fs::path(writing).parent_path(), fs::path(path).parent_path());
    int w = 0, h = 0;
    for (int f = 0; f < 4; ++f) {
      ASSERT_TRUE(gif.AddFrame(Blocks(16, 16, f).data(), 10 * f, error)) << error;
      if (f == 0) continue;  // the muxer holds the newest frame back, until it knows its delay
      const std::vector<uint8_t> bytes = ReadBytes(writing);
      ASSERT_GT(bytes.size(), 20u) << f;
      EXPECT_EQ(bytes.back(), 0x3B) << f;
      EXPECT_EQ(DecodeGif(writing, w, h).size(), static_cast<size_t>(f)) << "all but the newest frame";
      EXPECT_EQ(ReadBytes(path).size(), 27u) << "the target is untouched until the end";
    }
    if (kept) {
      ASSERT_TRUE(gif.KeepAsItIs());
      EXPECT_EQ(DecodeGif(path, w, h).size(), 3u);
    } else {
      ASSERT_TRUE(gif.Close(error)) << error;
      EXPECT_EQ(DecodeGif(path, w, h).size(), 4u);
    }
    EXPECT_FALSE(fs::exists(writing));
  }
  // Dropped unclosed: the temporary file goes, the target stays as it was.
  const std::string path = dir.File("dropped.gif");
  std::string writing;
  {
    TGifExport gif;
    std::string error;
    ASSERT_TRUE(gif.Open(path, 16, 16, {}, 10, error)) << error;
    ASSERT_TRUE(gif.AddFrame(Blocks(16, 16, 0).data(), 0, error)) << error;
    writing = gif.WritingPath();
    EXPECT_TRUE(fs::exists(writing));
  }
  EXPECT_FALSE(fs::exists(writing));
  EXPECT_FALSE(fs::exists(path));
}

TEST(GifExport, RefusesSizesAGifCannotHoldAndFilesItCannotCreate) {
  TempDir dir;
  std::string error;
  // GIF stores width and height in 16 bits, so 65535 is the largest side; each pair breaks the
  // limit on one side only.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {65536, 10}, {10, 70000}}) {
    TGifExport gif;
    EXPECT_FALSE(gif.Open(dir.File("big.gif"), w, h, {}, 10, error)) << w << "x" << h;
    EXPECT_NE(error, "");
  }
  // The size has to be refused before the file is created, or an empty file would be left behind.
  EXPECT_FALSE(fs::exists(dir.File("big.gif")));
  TGifExport gif;
  EXPECT_FALSE(gif.Open(dir.File("no/such/dir/x.gif"), 8, 8, {}, 10, error));
  EXPECT_EQ(error, "Cannot create file " + dir.File("no/such/dir/x.gif"));
}

// Only standard output is dropped, so a tool's error messages still reach the test log. The result
// is the exit code, or -1 if the command was ended by a signal or could not be started. The shell
// splits the command at spaces, so the paths in it must not contain them.
int RunQuietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo as make-demo.sh packs it.
std::string PackDemo(const TempDir& dir) {
  // An empty result means that one of the two tools failed. The manifest is copied in after the
  // media tool has run, so it lies beside the files that the tool wrote.
  const std::string tools = ZEMBRA_TEST_TOOLS_DIR;
  const std::string media = dir.File("media");
  fs::create_directories(media);
  if (RunQuietly(tools + "/zembra-demo-media " + media) != 0) return "";
  fs::copy_file(std::string(ZEMBRA_TEST_DATA_DIR) + "/../../demo/demo.toml", media + "/demo.toml");
  const std::string scr = dir.File("demo.scr");
  if (RunQuietly(tools + "/zembra-pack build " + media + "/demo.toml -o " + scr + " --engine " + ZEMBRA_TEST_ENGINE) != 0) {
    return "";
  }
  return scr;
}

TEST(GifExport, TheDemosGifMatchesItsPngFramesRowByRowWithoutBands) {
  TempDir dir;
  const std::string scr = PackDemo(dir);
  ASSERT_NE(scr, "");
  // Both runs share these options, so GIF frame f and PNG frame f show the same time. From 0 to
  // 15000 in steps of 1500 makes 11 frames, counting both ends. The trailing space lets the output
  // option be appended.
  const std::string render = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render show " + scr +
                             " --size 1024x768 --every 1500 --until 15000 ";
  ASSERT_EQ(RunQuietly(render + "--gif " + dir.File("demo.gif")), 0);
  ASSERT_EQ(RunQuietly(render + "--out " + dir.File("png")), 0);
  int width = 0, height = 0;
  const auto frames = DecodeGif(dir.File("demo.gif"), width, height);
  ASSERT_EQ(frames.size(), 11u);
  for (size_t f = 0; f < frames.size(); ++f) {
    char name[32];
    // The name carries the time and not the frame number: f = 2 gives /frame-0003000.png.
    std::snprintf(name, sizeof name, "/frame-%07zu.png", f * 1500);
    TBitmap png;
    LoadPng(png, dir.File("png") + name);
    ASSERT_EQ(png.Width(), width);
    ASSERT_EQ(png.Height(), height);
    // Mean absolute error a channel, per row and over the frame.
    std::vector<double> rows(static_cast<size_t>(height));
    double total = 0;
    for (int y = 0; y < height; ++y) {
      double sum = 0;
      for (int x = 0; x < width; ++x) {
        const uint32_t p = frames[f][static_cast<size_t>(y) * width + x];
        const TColor c = png.Pixel(x, y);
        sum += std::abs(static_cast<int>((p >> 16) & 255) - RedOf(c)) +
               std::abs(static_cast<int>((p >> 8) & 255) - GreenOf(c)) + std::abs(static_cast<int>(p & 255) - BlueOf(c));
      }
      // The sum covers three channels of each pixel in the row. At width 1024 a row that is off by
      // 2 in every channel sums to 6144, and 6144 / 3072 gives 2 again.
      rows[static_cast<size_t>(y)] = sum / (3.0 * width);
      total += sum;
    }
    const double mean = total / (3.0 * width * height);
    EXPECT_LT(mean, 8.0) << "frame " << f;
    // No band: no row is off by more than three times the frame's mean,
    // give or take one level (a frame that is black but for a picture has
    // a mean that the black rows pull down to a level or so).
    for (int y = 0; y < height; ++y) {
      // With a frame mean of 2 a row may be off by 7 levels; with a mean of 0.1 by 1.3.
      EXPECT_LE(rows[static_cast<size_t>(y)], 3 * mean + 1) << "frame " << f << " row " << y << " (mean " << mean << ")";
    }
  }
}

}  // namespace
