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
  Space space = Space::kRgb;  // kYcck: CMYK input stored as YCCK
  bool storeRgb = false;      // RGB stored as RGB
  int hSamp = 2, vSamp = 2;   // of the first component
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
      {.name = "rgb420", .width = 24, .height = 16},
      {.name = "rgb444", .width = 9, .height = 7, .hSamp = 1, .vSamp = 1},
      {.name = "rgb422", .width = 20, .height = 10, .vSamp = 1},
      {.name = "rgb411", .width = 33, .height = 4, .hSamp = 4, .vSamp = 1},
      {.name = "rgb-stored", .width = 8, .height = 8, .storeRgb = true, .hSamp = 1, .vSamp = 1},
      {.name = "gray", .width = 17, .height = 13, .space = Space::kGray},
      {.name = "gray-1x1", .width = 1, .height = 1, .space = Space::kGray},
      {.name = "rgb-1x1", .width = 1, .height = 1},
      {.name = "cmyk", .width = 8, .height = 8, .space = Space::kCmyk},
      {.name = "ycck", .width = 8, .height = 8, .space = Space::kYcck},
      {.name = "progressive", .width = 24, .height = 24, .progressive = true},
      {.name = "progressive-gray", .width = 16, .height = 9, .space = Space::kGray, .hSamp = 1, .vSamp = 1,
       .progressive = true},
      {.name = "arithmetic", .width = 16, .height = 16, .arithmetic = true},
      {.name = "arithmetic-progressive", .width = 16, .height = 16, .progressive = true, .arithmetic = true},
      {.name = "restart", .width = 32, .height = 32, .restartRows = 1},
      {.name = "density-dpcm", .width = 8, .height = 8, .densityUnit = 2},
      {.name = "comment", .width = 12, .height = 12, .comment = "seed comment"},
      {.name = "exif", .width = 12, .height = 12, .appMarker = true},
      {.name = "quality100", .width = 8, .height = 8, .quality = 100},
      {.name = "truncated", .width = 32, .height = 32, .truncate = true},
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
