/*
 * Makes small media files in memory for tests. The clip and tone functions only assemble ffmpeg
 * arguments around generated sources; Run executes them and hands back the bytes of the output
 * file. A failing ffmpeg shows up as an empty vector, so callers have to check for that. The
 * tracker module is instead written byte by byte and needs no ffmpeg.
 */
#include "ffmpeg_media.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "temp_dir.h"

namespace showfixture {
namespace {

// Runs ffmpeg with arguments and an output file of the extension in a
// folder of its own, and returns what it wrote.
std::vector<uint8_t> Run(const std::string& arguments, const std::string& extension) {
  const TempDir dir("zembra-ffmpeg");
  const std::string out = dir.File("out" + extension);
  // The arguments reach the shell unquoted, so they must hold no characters special to it. Output
  // is discarded, which leaves the exit status as the only sign of failure.
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + out + "' >/dev/null 2>&1";
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

// Adding 1000 and dropping the first digit keeps the leading zeros: 1050 ms gives "1" and "1050",
// hence "1.050". Needs ms of zero or more.
std::string Seconds(int ms) { return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1); }

}  // namespace

std::vector<uint8_t> ToneFile(const std::string& extension, int durationMs) {
  // Stays empty for other extensions, which leaves the codec to ffmpeg's choice for that
  // container.
  std::string codec;
  if (extension == ".mp3") codec = "-c:a libmp3lame";
  if (extension == ".ogg") codec = "-c:a libvorbis";
  if (extension == ".opus") codec = "-c:a libopus";
  return Run("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + Seconds(durationMs) + " " + codec, extension);
}

std::vector<uint8_t> RedThenGreenClip(const std::string& extension, int width, int height, int durationMs,
                                      const std::string& codec) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Whole milliseconds: 1001 gives two halves of 500.
  const std::string half = Seconds(durationMs / 2);
  std::string encoder = codec.empty() ? "" : "-c:v " + codec;
  if (codec.empty() && extension == ".webm") encoder = "-c:v libvpx-vp9 -deadline realtime";
  if (codec.empty() && (extension == ".mp4" || extension == ".mkv" || extension == ".mov"))
    encoder = "-c:v libx264 -preset ultrafast";
  // Cinepak and msvideo1 get no pixel format here, so ffmpeg picks one their encoders accept.
  const std::string pixels = codec == "mjpeg" ? "-pix_fmt yuvj420p" : codec == "cinepak" || codec == "msvideo1" ? "" : "-pix_fmt yuv420p";
  return Run("-f lavfi -i color=c=red:s=" + size + ":r=10:d=" + half + " -f lavfi -i color=c=green:s=" + size +
                 ":r=10:d=" + half + " -filter_complex concat=n=2:v=1:a=0 " + encoder + " " + pixels,
             extension);
}

std::vector<uint8_t> OneFrameClip(const std::string& extension, int width, int height, int framesPerSecond) {
  const std::string encoder = extension == ".mp4" ? "-c:v libx264 -preset ultrafast -pix_fmt yuv420p" : "";
  // The source has no duration of its own; the frame count ends it. The one frame lasts 1 /
  // framesPerSecond, 100 ms at 10.
  return Run("-f lavfi -i color=c=red:s=" + std::to_string(width) + "x" + std::to_string(height) +
                 ":r=" + std::to_string(framesPerSecond) + " -frames:v 1 " + encoder,
             extension);
}

std::vector<uint8_t> RedClipIn(const std::string& extension, int width, int height, const std::string& pixelFormat,
                               const std::string& codec, int frames) {
  // The colour source refuses the smallest sizes; the scaler makes them.
  return Run("-f lavfi -i color=c=red:s=64x64:r=10 -vf scale=" + std::to_string(width) + ":" + std::to_string(height) +
                 ",format=" + pixelFormat + " -frames:v " + std::to_string(frames) + " -c:v " + codec + " -pix_fmt " +
                 pixelFormat,
             extension);
}

// The fields follow each other without padding, so each size and their order matter: 20 for the
// title, 31 sample headers of 30, then 134 up to the tag's end, 1024 of pattern and 128 of sample
// make 2236 bytes.
std::vector<uint8_t> ModuleFile() {
  std::vector<uint8_t> out;
  // Pads with zeros to the field's size and cuts longer text.
  auto text = [&out](const std::string& t, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
  };
  // Module words are big-endian: 64 becomes 00 40.
  auto be16 = [&out](unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  constexpr unsigned kSampleWords = 64;
  text("zembra", 20);
  // Sample 1: name, length in words, finetune, volume, loop start, loop
  // length; the other 30 are empty.
  text("square", 22);
  be16(kSampleWords);
  out.push_back(0);
  out.push_back(64);
  be16(0);
  be16(kSampleWords);
  for (int i = 0; i < 30; ++i) {
    text("", 22);
    be16(0);
    out.push_back(0);
    out.push_back(0);
    be16(0);
    be16(1);
  }
  out.push_back(1);    // song length: one position
  out.push_back(127);  // restart position (unused)
  text("", 128);       // the order: pattern 0
  text("M.K.", 4);
  // Pattern 0: row 0, channel 0 plays sample 1 at period 428 (C-2).
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  constexpr unsigned kPeriod = 428;
  // The period's upper four bits share this byte with the sample number's upper half, which is 0
  // here. 428 is 0x1AC, giving 01 AC, and the sample's lower half goes into the top of the third
  // byte as 0x10.
  pattern[0] = static_cast<uint8_t>(kPeriod >> 8);
  pattern[1] = static_cast<uint8_t>(kPeriod & 0xFF);
  pattern[2] = 1 << 4;
  out.insert(out.end(), pattern.begin(), pattern.end());
  // Samples are signed bytes: 64 of +64, then 64 of -64, one square cycle that the loop over all
  // 64 words repeats.
  for (unsigned i = 0; i < kSampleWords * 2; ++i) out.push_back(i < kSampleWords ? 0x40 : 0xC0);
  return out;
}

}  // namespace showfixture
