// Writes the seed corpus of the JPEG control's fuzz target: small JPEGs made
// with libjpeg's compressor, covering the paths of a decode (colour spaces,
// subsampling, progressive and arithmetic coding, restart markers, comment
// and application markers, densities, odd sizes, a truncated file), each
// followed by a few option bytes after its end-of-image marker.
//   jpgimg_make_corpus OUT_DIR

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jpeg_maker.h"

namespace {

using jpegfixture::Space;

struct Seed {
  const char* name;
  int width, height;
  Space space;                // kYcck: CMYK input stored as YCCK
  bool storeRgb = false;      // RGB stored as RGB
  int hSamp = 2, vSamp = 2;  // of the first component
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;
  int densityUnit = 0;
  const char* comment = nullptr;
  bool appMarker = false;
  int quality = 75;
  bool truncate = false;
};

std::vector<uint8_t> Compress(const Seed& s) {
  jpegfixture::JpegParams p;
  p.width = s.width;
  p.height = s.height;
  p.space = s.space;
  p.storeRgb = s.storeRgb;
  p.hSampling = s.hSamp;
  p.vSampling = s.vSamp;
  p.progressive = s.progressive;
  p.arithmetic = s.arithmetic;
  p.restartRows = s.restartRows;
  p.densityUnit = s.densityUnit;
  p.xDensity = 28;
  p.yDensity = 28;
  p.forceJfif = false;
  if (s.comment) p.comment = s.comment;
  if (s.appMarker) p.app1 = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  p.quality = s.quality;
  p.pixel = [](int x, int y, int k) {
    return static_cast<uint8_t>((x * 37 + y * 11 + k * 80) ^ ((x / 3 + y / 3) & 1 ? 0x55 : 0));
  };
  std::vector<uint8_t> bytes = jpegfixture::MakeJpeg(p);
  if (s.truncate) bytes.resize(bytes.size() * 2 / 3);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jpgimg_make_corpus OUT_DIR\n");
    return 2;
  }
  const Seed seeds[] = {
      {"rgb420", 24, 16, Space::kRgb},
      {"rgb444", 9, 7, Space::kRgb, false, 1, 1},
      {"rgb422", 20, 10, Space::kRgb, false, 2, 1},
      {"rgb411", 33, 4, Space::kRgb, false, 4, 1},
      {"rgb-stored", 8, 8, Space::kRgb, true, 1, 1},
      {"gray", 17, 13, Space::kGray},
      {"gray-1x1", 1, 1, Space::kGray},
      {"rgb-1x1", 1, 1, Space::kRgb},
      {"cmyk", 8, 8, Space::kCmyk},
      {"ycck", 8, 8, Space::kYcck},
      {"progressive", 24, 24, Space::kRgb, false, 2, 2, true},
      {"progressive-gray", 16, 9, Space::kGray, false, 1, 1, true},
      {"arithmetic", 16, 16, Space::kRgb, false, 2, 2, false, true},
      {"arithmetic-progressive", 16, 16, Space::kRgb, false, 2, 2, true, true},
      {"restart", 32, 32, Space::kRgb, false, 2, 2, false, false, 1},
      {"density-dpcm", 8, 8, Space::kRgb, false, 2, 2, false, false, 0, 2},
      {"comment", 12, 12, Space::kRgb, false, 2, 2, false, false, 0, 0, "seed comment"},
      {"exif", 12, 12, Space::kRgb, false, 2, 2, false, false, 0, 0, nullptr, true},
      {"quality100", 8, 8, Space::kRgb, false, 2, 2, false, false, 0, 0, nullptr, false, 100},
      {"truncated", 32, 32, Space::kRgb, false, 2, 2, false, false, 0, 0, nullptr, false, 75,
       true},
  };
  // Option bytes: none (the file's own last byte, 0xD9, picks grey with the
  // fast settings), the control's defaults, the saver's options, true
  // colour, grey true colour, sixteen colours ordered with the float DCT.
  const uint8_t selectors[] = {0xD9, 0x01, 0x55, 0x02, 0x82, 0x28};
  int written = 0;
  for (const Seed& s : seeds) {
    std::vector<uint8_t> bytes = Compress(s);
    for (uint8_t selector : selectors) {
      char path[512];
      std::snprintf(path, sizeof path, "%s/%s-%02x.jpg", argv[1], s.name, selector);
      std::FILE* f = std::fopen(path, "wb");
      if (f == nullptr) {
        std::perror(path);
        return 1;
      }
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      if (selector != 0xD9) std::fputc(selector, f);
      std::fclose(f);
      ++written;
    }
  }
  std::printf("%d seeds written\n", written);
  return 0;
}
