/*
 * Makes small sound and video files for the tests by running the ffmpeg program on its built-in
 * tone and colour sources. The public functions choose sources and encoder; Run encodes into a
 * temporary folder, reads the file back and deletes the folder. Any failure gives an empty vector,
 * which callers must check, as ffmpeg's own messages are thrown away.
 */
#include "ffmpeg_media.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace showfixture {
namespace {

// Runs ffmpeg with arguments and an output file of the extension in a
// folder of its own, and returns what it wrote.
std::vector<uint8_t> Run(const std::string& arguments, const std::string& extension) {
  // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/zembra-ffmpeg-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {};
  const std::string dir = pattern;
  const std::string out = dir + "/out" + extension;
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + out + "' >/dev/null 2>&1";
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return bytes;
}

// Adding 1000 and cutting the first digit keeps leading zeros: 1050 ms gives 1, then 1050 cut to
// 050, so 1.050.
std::string Seconds(int ms) { return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1); }

}  // namespace

std::vector<uint8_t> ToneFile(const std::string& extension, int durationMs) {
  std::string codec;
  if (extension == ".mp3") codec = "-c:a libmp3lame";
  if (extension == ".ogg") codec = "-c:a libvorbis";
  if (extension == ".opus") codec = "-c:a libopus";
  return Run("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + Seconds(durationMs) + " " + codec, extension);
}

std::vector<uint8_t> RedThenGreenClip(const std::string& extension, int width, int height, int durationMs,
                                      const std::string& codec) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string half = Seconds(durationMs / 2);
  std::string encoder = codec.empty() ? "" : "-c:v " + codec;
  if (codec.empty() && extension == ".webm") encoder = "-c:v libvpx-vp9 -deadline realtime";
  if (codec.empty() && (extension == ".mp4" || extension == ".mkv" || extension == ".mov"))
    encoder = "-c:v libx264 -preset ultrafast";
  // The Cinepak and Video 1 encoders do not take YUV pixels, so ffmpeg picks their format itself.
  const std::string pixels = codec == "mjpeg" ? "-pix_fmt yuvj420p" : codec == "cinepak" || codec == "msvideo1" ? "" : "-pix_fmt yuv420p";
  return Run("-f lavfi -i color=c=red:s=" + size + ":r=10:d=" + half + " -f lavfi -i color=c=green:s=" + size +
                 ":r=10:d=" + half + " -filter_complex concat=n=2:v=1:a=0 " + encoder + " " + pixels,
             extension);
}

}  // namespace showfixture
