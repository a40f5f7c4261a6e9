// The clip decoder at every size and pixel format FFmpeg hands it: each
// frame is scaled into a buffer laid out by the scaler's own row alignment,
// whatever the clip's and the panel's sizes (odd ones, 1 to 2000). The
// sanitizer build (./build.sh debug) runs the same table and reports any
// write past the buffer.

#include "platform/media_ffmpeg/media_video_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ffmpeg_media.h"
#include "temp_dir.h"

namespace {

struct ClipFormat {
  const char* pixelFormat;
  const char* codec;
  const char* extension;
};

// The pixel formats clips come in: what cameras and encoders write, the
// full-range one MJPEG decodes to, packed RGB, a palette, interleaved
// chroma and 10 bits a sample.
const ClipFormat kFormats[] = {
    {"yuv420p", "rawvideo", ".nut"}, {"yuvj420p", "mjpeg", ".avi"}, {"yuv422p", "rawvideo", ".nut"},
    {"yuv444p", "rawvideo", ".nut"}, {"rgb24", "rawvideo", ".nut"},  {"pal8", "rawvideo", ".nut"},
    {"nv12", "rawvideo", ".nut"},    {"yuv420p10le", "rawvideo", ".nut"},
};

// Clip sizes: the smallest, single rows and columns, odd widths and
// heights, the ones that overran the buffer (90 x 100, 120 x 128,
// 120 x 160), and the largest side a clip is tested with.
const std::pair<int, int> kClipSizes[] = {{1, 1},     {1, 2000},  {2000, 1},  {3, 5},     {7, 9},
                                          {17, 31},   {90, 100},  {120, 128}, {120, 160}, {121, 161},
                                          {333, 199}, {640, 360}, {1023, 767}, {1999, 1001}};

// Panel sizes a frame is scaled to, besides the clip's own (0 x 0).
const std::pair<int, int> kPanelSizes[] = {{0, 0}, {64, 48}, {1, 1}, {37, 23}, {2000, 1999}};

// Every pixel of the frame is red (within what coding and scaling change).
void ExpectAllRed(const platform::VideoFrame& frame, const std::string& what) {
  ASSERT_GE(frame.stride, frame.width * 4) << what;
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(frame.pixels) +
                                                        static_cast<size_t>(y) * frame.stride);
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = row[x];
      if (((p >> 16) & 0xff) < 200 || ((p >> 8) & 0xff) > 60 || (p & 0xff) > 60) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << what << ": pixels that are not red";
}

class ClipTable : public testing::TestWithParam<ClipFormat> {};

TEST_P(ClipTable, EverySizeIsDecodedAndScaledInsideItsBuffer) {
  const ClipFormat format = GetParam();
  const showfixture::TempDir dir("zembra-clip-table");
  for (auto [width, height] : kClipSizes) {
    const std::string what = std::string(format.pixelFormat) + " " + std::to_string(width) + "x" + std::to_string(height);
    const std::vector<uint8_t> clip = showfixture::RedClipIn(format.extension, width, height, format.pixelFormat, format.codec);
    ASSERT_FALSE(clip.empty()) << what << ": ffmpeg made no clip";
    const std::string path = dir.File("clip" + std::string(format.extension));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));

    platform::VideoDecoder decoder;
    std::string reason;
    ASSERT_TRUE(decoder.Open(path, 100000, reason)) << what << ": " << reason;
    EXPECT_EQ(decoder.Width(), width) << what;
    EXPECT_EQ(decoder.Height(), height) << what;
    // Both frames, each at every panel size: a frame already scaled is
    // scaled again when the size changes.
    for (int64_t us : {int64_t{0}, int64_t{100000}}) {
      decoder.SeekTo(us);
      for (auto [panelWidth, panelHeight] : kPanelSizes) {
        platform::VideoFrame frame;
        const std::string at = what + " at " + std::to_string(panelWidth) + "x" + std::to_string(panelHeight);
        ASSERT_TRUE(decoder.Frame(panelWidth, panelHeight, frame)) << at;
        EXPECT_EQ(frame.width, panelWidth > 0 ? panelWidth : width) << at;
        EXPECT_EQ(frame.height, panelHeight > 0 ? panelHeight : height) << at;
        ExpectAllRed(frame, at);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PixelFormats, ClipTable, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<ClipFormat>& info) {
                           std::string name = info.param.pixelFormat;
                           return name;
                         });

}  // namespace
