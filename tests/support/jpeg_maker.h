#pragma once
// JPEG fixtures for tests: small files made with libjpeg's compressor, and a
// reference decode with libjpeg alone into a plain buffer, so that a test can
// compare what TJPEGImage produced with what the library produces for the
// same parameters.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // Pixel (x, y) channel c; the default draws gradients with a checker
  // pattern, so colour reduction has something to do.
  std::function<uint8_t(int x, int y, int c)> pixel{};
};

inline uint8_t DefaultPixel(const JpegParams& s, int x, int y, int c) {
  const int w = s.width > 1 ? s.width - 1 : 1;
  const int h = s.height > 1 ? s.height - 1 : 1;
  switch (c) {
    case 0: return static_cast<uint8_t>(x * 255 / w);
    case 1: return static_cast<uint8_t>(y * 255 / h);
    case 2: return static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 220 : 30);
    default: return static_cast<uint8_t>((x + y) * 4);
  }
}

inline std::vector<uint8_t> MakeJpeg(const JpegParams& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  switch (s.space) {
    case Space::kRgb: c.input_components = 3; c.in_color_space = JCS_RGB; break;
    case Space::kGray: c.input_components = 1; c.in_color_space = JCS_GRAYSCALE; break;
    case Space::kCmyk:
    case Space::kYcck: c.input_components = 4; c.in_color_space = JCS_CMYK; break;
  }
  jpeg_set_defaults(&c);
  if (s.space == Space::kYcck) jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&c);
  c.write_JFIF_header = TRUE;
  c.density_unit = static_cast<UINT8>(s.densityUnit);
  c.X_density = static_cast<UINT16>(s.xDensity);
  c.Y_density = static_cast<UINT16>(s.yDensity);
  jpeg_start_compress(&c, TRUE);
  if (!s.comment.empty())
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(s.comment.data()),
                      static_cast<unsigned>(s.comment.size()));
  std::vector<JSAMPLE> row(static_cast<size_t>(s.width) * static_cast<size_t>(c.input_components));
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < s.width; ++x)
      for (int ch = 0; ch < c.input_components; ++ch)
        row[static_cast<size_t>(x * c.input_components + ch)] =
            s.pixel ? s.pixel(x, y, ch) : DefaultPixel(s, x, y, ch);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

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

inline Decoded ReferenceDecode(const std::vector<uint8_t>& jpeg,
                               const std::function<void(jpeg_decompress_struct&)>& setParams) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  if (setParams) setParams(d);
  jpeg_start_decompress(&d);
  Decoded r;
  r.width = static_cast<int>(d.output_width);
  r.height = static_cast<int>(d.output_height);
  r.components = d.output_components;
  r.quantized = d.quantize_colors != 0;
  const size_t stride = static_cast<size_t>(r.width) * static_cast<size_t>(r.components);
  r.pixels.resize(stride * static_cast<size_t>(r.height));
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {r.pixels.data() + stride * d.output_scanline};
    jpeg_read_scanlines(&d, rows, 1);
  }
  if (r.quantized) {
    r.colours = d.actual_number_of_colors;
    for (int p = 0; p < d.out_color_components; ++p)
      r.map[p].assign(d.colormap[p], d.colormap[p] + r.colours);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return r;
}

}  // namespace jpegfixture
