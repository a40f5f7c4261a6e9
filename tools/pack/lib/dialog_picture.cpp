#include "pack/lib/dialog_picture.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t before it.
#include <jpeglib.h>

#include "pack/lib/package_writer.h"
#include "show/JpgImg.h"
#include "show/bgfit.h"
#include "show/fitted_picture.h"
#include "vcl/Classes.h"

namespace {

// Encodes the 24-bit rows of bitmap from (left, top) on, width x height.
// The library's default error exit ends the program on a failure, which
// only a bad argument could cause here: the rows come from our own bitmap.
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int left, int top, int width, int height) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(bitmap.ScanLine(top + static_cast<int>(c.next_scanline))) + 3 * left};
    jpeg_write_scanlines(&c, row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<uint8_t> MakeDialogPicture(const std::vector<uint8_t>& photo, int width, int height) {
  TJPEGImage jpeg(nullptr);
  jpeg.SetNumOfColors(TNumOfColors::TrueColor);
  TMemoryStream stream;
  stream.Write(photo.data(), static_cast<int64_t>(photo.size()));
  TBitmap fitted;
  try {
    LoadFittedPicture(jpeg, &stream, width, height, TBgFit::Cover, fitted);
  } catch (const std::exception& e) {
    throw PackError(std::string("the picture does not decode: ") + e.what());
  }
  if (fitted.Width() < width || fitted.Height() < height) throw PackError("the picture is empty");
  return EncodeJpeg(fitted, (fitted.Width() - width) / 2, (fitted.Height() - height) / 2, width, height);
}
