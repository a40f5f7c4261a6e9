// PNG writing through libpng's full interface (for the filter and zlib
// settings), reading through its simplified one. libpng reports errors by
// longjmp: the functions that set the jump point hold nothing that needs a
// destructor, and no error escapes through libpng's C frames.

#include "render/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/output_file.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Rows in memory, as libpng is told to take them: blue-green-red, with a
// fourth byte to drop when bytesPerPixel is 4.
struct RowSource {
  const uint8_t* first = nullptr;
  size_t stride = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 3;
};

void IgnoreWarning(png_structp, png_const_charp) {}

// Writes the PNG to file; false on any libpng error. Only plain data lives
// in this frame, so the longjmp back into it skips no destructor.
bool WriteRows(std::FILE* file, const RowSource& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Paeth predicts photographs and gradients well; run-length matching
  // finds the runs it leaves at a fraction of the cost of a full search.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_set_bgr(png);
  if (rows.bytesPerPixel == 4) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < rows.height; ++y) {
    png_write_row(png, rows.first + static_cast<size_t>(y) * rows.stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteFile(const RowSource& rows, const std::string& fileName) {
  if (rows.width <= 0 || rows.height <= 0) return false;
  // Beside the target until complete: a frame is there whole or not at all.
  outfile::TOutputFile out;
  std::string error;
  if (!out.Create(fileName, error) || out.Stream() == nullptr) return false;
  return WriteRows(out.Stream(), rows) && out.Commit(0666, error, false);
}

}  // namespace

void SavePng(const TBitmap& bitmap, const std::string& fileName) {
  // Device and 24-bit rows go as they are; a palette bitmap through a copy.
  TBitmap converted;
  const TBitmap* source = &bitmap;
  if (bitmap.PixelFormat() == pf8bit) {
    converted.Assign(bitmap);
    converted.SetPixelFormat(pf24bit);
    source = &converted;
  }
  RowSource rows;
  rows.width = source->Width();
  rows.height = source->Height();
  rows.bytesPerPixel = source->PixelFormat() == pf32bit ? 4 : 3;
  if (!source->Empty()) {
    rows.first = source->ScanLine(0);
    rows.stride = static_cast<size_t>(source->RowBytes());
  }
  if (!WriteFile(rows, fileName)) throw EFCreateError(FormatText(vcltext::kFCreateError, fileName));
}

bool SaveDevicePng(const uint32_t* pixels, int width, int height, int stride, const std::string& fileName) {
  RowSource rows;
  rows.first = reinterpret_cast<const uint8_t*>(pixels);
  rows.stride = static_cast<size_t>(stride);
  rows.width = width;
  rows.height = height;
  rows.bytesPerPixel = 4;
  return pixels != nullptr && WriteFile(rows, fileName);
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

TPngWriterPool::TPngWriterPool(unsigned threads) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  queueLimit_ = 2 * static_cast<size_t>(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

TPngWriterPool::~TPngWriterPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool TPngWriterPool::Submit(std::vector<uint32_t> pixels, int width, int height, std::string fileName,
                            std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.size() < queueLimit_; });
  jobs_.push_back(Job{std::move(pixels), width, height, std::move(fileName)});
  lock.unlock();
  changed_.notify_all();
  return TakeError(error);
}

bool TPngWriterPool::Finish(std::string& error) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  }
  return TakeError(error);
}

bool TPngWriterPool::TakeError(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (firstError_.empty() || errorReported_) return true;
  errorReported_ = true;
  error = firstError_;
  return false;
}

void TPngWriterPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Stopping still writes what was submitted.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    lock.unlock();
    changed_.notify_all();
    const bool written =
        SaveDevicePng(job.pixels.data(), job.width, job.height, job.width * 4, job.fileName);
    lock.lock();
    --busy_;
    if (!written && firstError_.empty()) firstError_ = FormatText(vcltext::kFCreateError, job.fileName);
    changed_.notify_all();
  }
}
