#pragma once
// PNG files for zembra-render: frames are written as 24-bit RGB PNGs, and
// pictures given to the commands are read into 24-bit bitmaps.
//
// Frames are written for speed: every row through the Paeth filter and zlib's
// run-length strategy, which on show frames is six times faster than
// libpng's default (adaptive filters, level 6) for files within a few per
// cent of its size. TPngWriterPool writes many frames at once on worker
// threads.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Graphics.h"

// Writes bitmap (any pixel format) as an 8-bit-per-channel RGB PNG. Throws
// EFCreateError "Cannot create file %s" when the file cannot be written; no
// file is left behind then.
void SavePng(const TBitmap& bitmap, const std::string& fileName);

// The same for width x height device words (BGRX, stride bytes per row):
// false, and no file left behind, when the file cannot be written.
bool SaveDevicePng(const uint32_t* pixels, int width, int height, int stride, const std::string& fileName);

// Reads a PNG of any colour type and depth into bitmap as pf24bit: palettes
// and grey expand to RGB, 16-bit channels drop to 8, and transparency is
// composed over black. Throws EFOpenError "Cannot open file %s" when the file
// cannot be opened and EInvalidGraphic (with libpng's reason) when it is not
// a readable PNG; bitmap is then unchanged.
void LoadPng(TBitmap& bitmap, const std::string& fileName);

// True when the file starts with the PNG signature.
bool IsPngFile(const std::string& fileName);

// Writes frames as PNG files on up to `threads` worker threads (0: one per
// core, at most eight). Submit takes a frame of device words and returns at
// once unless as many frames as twice the threads wait already, which bounds
// the memory held. Finish waits for every frame; it and Submit return false
// with the message "Cannot create file %s" of the first file that could not
// be written (the frames after it are still written). The destructor
// finishes. Submit and Finish are called from one thread.
class TPngWriterPool {
 public:
  explicit TPngWriterPool(unsigned threads = 0);
  ~TPngWriterPool();
  TPngWriterPool(const TPngWriterPool&) = delete;
  TPngWriterPool& operator=(const TPngWriterPool&) = delete;

  bool Submit(std::vector<uint32_t> pixels, int width, int height, std::string fileName, std::string& error);
  bool Finish(std::string& error);

 private:
  struct Job {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::string fileName;
  };
  void Work();
  bool TakeError(std::string& error);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t busy_ = 0;        // jobs taken by a worker and not yet written
  size_t queueLimit_ = 0;
  bool stopping_ = false;
  std::string firstError_;
  bool errorReported_ = false;
  std::vector<std::thread> workers_;
};
