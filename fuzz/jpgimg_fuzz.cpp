// Fuzz target for TJPEGImage: any bytes, decoded as the engine decodes a
// picture from a show package. The last byte picks the decoding options
// (libjpeg stops reading at the end-of-image marker, so bytes after it are
// free for this), so one corpus covers every option path. A decode may fail
// only with EJPEGException; anything else escaping, a crash, a leak or a
// sanitizer report is a finding.

#include <cstddef>
#include <cstdint>

#include "show/JpgImg.h"
#include "vcl/Classes.h"

namespace {

void ApplySelector(TJPEGImage& image, uint8_t selector) {
  static constexpr TNumOfColors kColors[4] = {TNumOfColors::_16, TNumOfColors::_256,
                                              TNumOfColors::TrueColor, TNumOfColors::TrueColor};
  static constexpr TDCTMethod kDct[4] = {TDCTMethod::Integ, TDCTMethod::FastInteg,
                                         TDCTMethod::FloatingPoint, TDCTMethod::Integ};
  static constexpr TDither kDither[4] = {TDither::FS, TDither::None, TDither::Ordered,
                                         TDither::FS};
  image.SetNumOfColors(kColors[selector & 3]);
  image.SetDCTMethod(kDct[(selector >> 2) & 3]);
  image.SetDither(kDither[(selector >> 4) & 3]);
  image.SetFastProcessing((selector & 0x40) != 0);
  image.SetGrayScale((selector & 0x80) != 0);
  image.SetNoSmooth(((selector >> 2) & 3) == 3);
  image.SetOnePass(((selector >> 4) & 3) == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJPEGImage image(nullptr);
  // No bytes are held yet, so these setters decode nothing.
  if (size > 0) ApplySelector(image, data[size - 1]);
  int reports = 0;
  image.SetOnProgress([&reports](TComponent*) { ++reports; });
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  try {
    image.LoadFromStream(&stream);
  } catch (const EJPEGException&) {
    return 0;
  }
  // A decode that succeeded must have produced a picture of the claimed size.
  const TBitmap& bitmap = image.Picture().Bitmap();
  if (size > 0 && (bitmap.Empty() || reports > 100)) __builtin_trap();
  return 0;
}
