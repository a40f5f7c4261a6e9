#pragma once
// The libjpeg side of TJPEGImage: one decode of a complete JPEG file into a
// complete Windows BMP file (8-bit with a 256-entry colour table, or 24-bit),
// with the control's options applied after the header. Kept apart from the
// control so that the C library's error exit (setjmp/longjmp) stays inside
// this one unit and never crosses a C++ frame that owns anything.

#include <cstdint>

#include "show/JpgImg_options.h"

class TMemoryStream;

namespace jpgimg {

// What ApplyOptions reads from the control's published properties.
struct TDecodeOptions {
  TNumOfColors numOfColors = TNumOfColors::_256;
  TDCTMethod dctMethod = TDCTMethod::Integ;
  TDither dither = TDither::FS;
  bool fastProcessing = false;
  bool grayScale = false;
  bool noSmooth = false;
  bool onePass = false;
  // Percentage step of the progress reports; 0 reports nothing.
  uint8_t progressStep = 10;
  // When set: the picture is divided by the DCT scale denominator (1, 2, 4
  // or 8) this gives for its size, called with dctScaleContext once the
  // header is read.
  int (*dctScale)(const void* context, int32_t width, int32_t height) = nullptr;
  const void* dctScaleContext = nullptr;
};

// Called each time the progress rule fires, with the percentage reached.
using TProgressCallback = void (*)(void* context, int percent);

// The largest picture the decoder accepts, in output pixels (8192 x 8192).
// Checked in 64 bits after the output size is known and before the
// whole-image buffer is requested.
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// The most memory the library may take for one decode. The decoded rows go
// straight into the BMP file, outside the library; a progressive picture at
// the pixel limit needs the library's coefficient buffer (up to 6 bytes a
// pixel), which this leaves room for, and anything a hostile header could
// ask beyond it is refused.
// A 32-bit process holds the show's bitmaps in the same 2 to 4 GB: there the
// library gets 256 MB, room for the coefficients of a progressive picture of
// 40 million pixels.
inline constexpr long kMaxMemoryToUse = sizeof(void*) >= 8 ? 768L * 1024 * 1024 : 256L * 1024 * 1024;

// Decodes data (from its first byte) into bitmapStream, which ends up holding
// exactly the BMP file, sized before its first byte is written; memory that
// bitmapStream already holds (its Capacity()) is used without being cleared. progress is
// called synchronously (may be null) and may throw; the exception then
// leaves this function after the library's state is destroyed.
// Throws EJPEGException with the library's message text on any library
// error or warning, with "BMP output must be grayscale or RGB" for other
// colour spaces, and when the picture exceeds kMaxPixels. The decompression
// object is destroyed on every path. bitmapStream's content is unspecified
// after a failure.
void DecodeToBitmapStream(TMemoryStream& data, const TDecodeOptions& options,
                          TMemoryStream& bitmapStream, TProgressCallback progress,
                          void* progressContext);

}  // namespace jpgimg
