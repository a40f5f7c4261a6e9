/*
 * Makes JPEG data in memory with libjpeg and decodes it again as a reference. PhotoJpeg only
 * supplies a pixel function and passes it to MakeJpeg, which configures the compressor through
 * SetParameters and feeds it row by row. ReferenceDecode is the separate way back, with a hook for
 * the caller's decoder settings. Both directions use libjpeg's standard error manager, which ends
 * the process on a fatal error, so no failure is returned to the caller.
 */
#include "jpeg_maker.h"

#include <cmath>
#include <cstdlib>

namespace jpegfixture {

uint8_t DefaultPixel(const JpegParams& s, int x, int y, int c) {
  // At least 1, so a side of one pixel does not divide by zero; otherwise the last column or row
  // reaches exactly 255, as 31 * 255 / 31 does at width 32.
  const int w = s.width > 1 ? s.width - 1 : 1;
  const int h = s.height > 1 ? s.height - 1 : 1;
  switch (c) {
    case 0: return static_cast<uint8_t>(x * 255 / w);
    case 1: return static_cast<uint8_t>(y * 255 / h);
    case 2: return static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 220 : 30);
    default: return static_cast<uint8_t>((x + y) * 4);
  }
}

namespace {

// Sets what s asks for on top of the library's defaults for its colour
// space.
void SetParameters(const JpegParams& s, jpeg_compress_struct& c) {
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  switch (s.space) {
    case Space::kRgb: c.input_components = 3; c.in_color_space = JCS_RGB; break;
    case Space::kGray: c.input_components = 1; c.in_color_space = JCS_GRAYSCALE; break;
    case Space::kCmyk:
    case Space::kYcck: c.input_components = 4; c.in_color_space = JCS_CMYK; break;
  }
  // Picks its defaults from in_color_space, so that is set before it, and it overwrites the other
  // settings, so those follow.
  jpeg_set_defaults(&c);
  if (s.space == Space::kYcck) jpeg_set_colorspace(&c, JCS_YCCK);
  if (s.storeRgb && s.space == Space::kRgb) jpeg_set_colorspace(&c, JCS_RGB);
  jpeg_set_quality(&c, s.quality, TRUE);
  // Choosing a colour space resets the component count and sampling factors, so this comes after
  // it.
  if (s.hSampling > 0 && c.num_components > 1) {
    c.comp_info[0].h_samp_factor = s.hSampling;
    c.comp_info[0].v_samp_factor = s.vSampling;
  }
  // The scan script depends on the final components and colour space.
  if (s.progressive) jpeg_simple_progression(&c);
  c.arith_code = s.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = s.restartRows;
  if (s.forceJfif) c.write_JFIF_header = TRUE;
  c.density_unit = static_cast<UINT8>(s.densityUnit);
  c.X_density = static_cast<UINT16>(s.xDensity);
  c.Y_density = static_cast<UINT16>(s.yDensity);
}

}  // namespace

std::vector<uint8_t> MakeJpeg(const JpegParams& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer of size 0 makes libjpeg allocate and grow its own; out and outSize are final
  // only after jpeg_finish_compress.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  SetParameters(s, c);
  jpeg_start_compress(&c, TRUE);
  // Markers are accepted only between jpeg_start_compress and the first scanline.
  if (!s.comment.empty())
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(s.comment.data()),
                      static_cast<unsigned>(s.comment.size()));
  if (!s.app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, s.app1.data(), static_cast<unsigned>(s.app1.size()));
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
  // The output buffer belongs to the caller; destroying the compressor does not release it.
  std::free(out);
  return bytes;
}

std::vector<uint8_t> PhotoJpeg(const PhotoParams& p) {
  JpegParams params;
  params.width = p.width;
  params.height = p.height;
  params.quality = p.quality;
  uint32_t noise = p.noiseSeed;
  // The noise state advances with each call, so the picture depends on MakeJpeg asking row by row,
  // pixel by pixel, channel by channel. The captured references stay valid because the function is
  // used only during the call below.
  params.pixel = [&noise, &p](int x, int y, int c) {
    const double u = static_cast<double>(x) / p.width, v = static_cast<double>(y) / p.height;
    const double texture = p.textureAmplitude * std::sin(x * p.textureX + (c * p.textureChannelPhase + p.texturePhase)) *
                           std::cos(y * p.textureY);
    noise = noise * 1664525u + 1013904223u;
    const double value = 128 + p.fieldAmplitude * std::sin(p.fieldU * u + p.fieldV * v + c * 2.1 + p.fieldPhase) +
                         texture + static_cast<double>(noise >> 28) - 8;
    // Clamped before the cast, since converting an out-of-range double is undefined. The default
    // amplitudes stay within 17 to 238; larger ones may not.
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  };
  return MakeJpeg(params);
}

Decoded ReferenceDecode(const std::vector<uint8_t>& jpeg,
                        const std::function<void(jpeg_decompress_struct&)>& setParams) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Reading the header sets the default decoding parameters, and starting fixes the output size
  // from them, so changes belong in between.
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
  // Quantized pixels are indices into this map. It is copied before jpeg_finish_decompress, which
  // releases the library's own.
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
