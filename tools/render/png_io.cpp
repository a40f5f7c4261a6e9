// PNG reading and writing through libpng's simplified interface, which
// reports errors as return values: no error escapes through libpng's C
// frames.

#include "render/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void SavePng(const TBitmap& bitmap, const std::string& fileName) {
  // libpng takes blue-green-red rows; other formats go through a copy.
  TBitmap converted;
  const TBitmap* rows = &bitmap;
  if (bitmap.PixelFormat() != pf24bit) {
    converted.Assign(bitmap);
    converted.SetPixelFormat(pf24bit);
    rows = &converted;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rows->Width());
  image.height = static_cast<png_uint_32>(rows->Height());
  image.format = PNG_FORMAT_BGR;
  FilePtr file(std::fopen(fileName.c_str(), "wb"));
  const bool written =
      file && rows->Width() > 0 && rows->Height() > 0 &&
      png_image_write_to_stdio(&image, file.get(), 0, rows->ScanLine(0), rows->RowBytes(), nullptr) != 0;
  const bool closed = file && std::fclose(file.release()) == 0;
  if (!written || !closed) {
    std::remove(fileName.c_str());
    throw EFCreateError(FormatText(vcltext::kFCreateError, fileName));
  }
}

void LoadPng(TBitmap& bitmap, const std::string& fileName) {
  FilePtr file(std::fopen(fileName.c_str(), "rb"));
  if (!file) throw EFOpenError(FormatText(vcltext::kFOpenError, fileName));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&image, file.get()) == 0) {
    throw EInvalidGraphic(fileName + ": " + image.message);
  }
  image.format = PNG_FORMAT_BGR;
  // Everything lands in a new bitmap first, so a failure leaves the
  // caller's as it was.
  TBitmap decoded;
  decoded.SetPixelFormat(pf24bit);
  try {
    if (image.width > static_cast<png_uint_32>(INT32_MAX) || image.height > static_cast<png_uint_32>(INT32_MAX)) {
      throw EInvalidGraphic(fileName + ": image too large");
    }
    decoded.SetSize(static_cast<int>(image.width), static_cast<int>(image.height));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  const png_color black = {0, 0, 0};
  if (png_image_finish_read(&image, &black, decoded.ScanLine(0), decoded.RowBytes(), nullptr) == 0) {
    throw EInvalidGraphic(fileName + ": " + image.message);
  }
  bitmap.Assign(decoded);
}

bool IsPngFile(const std::string& fileName) {
  FilePtr file(std::fopen(fileName.c_str(), "rb"));
  unsigned char signature[8];
  return file && std::fread(signature, 1, 8, file.get()) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}
