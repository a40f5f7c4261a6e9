#pragma once
// JPEG files for the tests, the fuzz corpus and the demo's pictures, made
// with libjpeg's compressor, and a reference decode with libjpeg alone into
// a plain buffer, so that a test can compare what TJPEGImage produced with
// what the library produces for the same parameters.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegfixture {

enum class Space { kRgb, kGray, kCmyk, kYcck };

struct JpegParams {
  int width = 32;
  int height = 24;
  Space space = Space::kRgb;
  int quality = 90;
  int densityUnit = 0;  // 0 none, 1 dots per inch, 2 dots per centimetre
  int xDensity = 1;
  int yDensity = 1;
  std::string comment{};  // written as a COM marker when not empty
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;  // a restart marker every this many rows (0: none)
  // The sampling factors of the first component (0: the library's default
  // for the colour space); only pictures of several components have them.
  int hSampling = 0;
  int vSampling = 0;
  // Stores RGB pictures as RGB instead of converting them to YCbCr.
  bool storeRgb = false;
  // A JFIF header whatever the colour space; false: libjpeg's choice, which
  // leaves it out for CMYK and YCCK.
  bool forceJfif = true;
  std::vector<uint8_t> app1{};  // written as an APP1 marker after the comment
  // Pixel (x, y) channel c; the default draws gradients with a checker
  // pattern, so colour reduction has something to do.
  std::function<uint8_t(int x, int y, int c)> pixel{};
};

// The default picture: gradients with a checker pattern.
uint8_t DefaultPixel(const JpegParams& s, int x, int y, int c);

// Compresses the picture s describes with libjpeg.
std::vector<uint8_t> MakeJpeg(const JpegParams& s);

// A photograph-like picture for the benchmarks, as a camera writes it (4:2:0
// subsampling): smooth colour fields, a texture of a few pixels' period and
// a little noise. Channel c of pixel (x, y), with u = x / width and
// v = y / height:
//   128 + fieldAmplitude * sin(fieldU * u + fieldV * v + 2.1 c + fieldPhase)
//       + textureAmplitude * sin(textureX * x + textureChannelPhase * c + texturePhase) * cos(textureY * y)
//       + (the noise's top four bits) - 8
struct PhotoParams {
  int width = 0;
  int height = 0;
  int quality = 85;
  uint32_t noiseSeed = 12345;
  double fieldAmplitude = 85;
  double fieldU = 3;
  double fieldV = 2;
  double fieldPhase = 0;
  double textureAmplitude = 18;
  double textureX = 0.21;
  double textureY = 0.17;
  double textureChannelPhase = 0;
  double texturePhase = 0;
};

std::vector<uint8_t> PhotoJpeg(const PhotoParams& p);

// What libjpeg alone produces: rows top-down, output_components bytes per
// pixel, unpadded; the colour map when the output was quantized.
struct Decoded {
  int width = 0;
  int height = 0;
  int components = 0;
  bool quantized = false;
  int colours = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> map[3];  // map[plane][i]
};

Decoded ReferenceDecode(const std::vector<uint8_t>& jpeg,
                        const std::function<void(jpeg_decompress_struct&)>& setParams);

}  // namespace jpegfixture
