#pragma once
// An animated GIF (GIF89a) written frame by frame. Each frame carries its
// own colour table: the frame's exact colours when it has at most 256,
// otherwise 256 colours chosen for the frame by median cut over its colours
// at 5 bits a channel, each pixel taking the nearest of them. The file is a complete GIF
// after every frame (the trailer is rewritten), so a run that ends early
// still leaves a playable file. The animation loops forever.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TGifWriter {
 public:
  TGifWriter() = default;
  ~TGifWriter();
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;

  // Creates the file for frames of width x height (1..65535). False with a
  // reason in error when it cannot.
  bool Open(const std::string& path, int width, int height, std::string& error);
  // Appends a frame of BGRX words (rows top to bottom, width x height as
  // opened) shown for delayCs hundredths of a second (clamped to 0..65535).
  bool AddFrame(const uint32_t* pixels, int delayCs, std::string& error);
  bool Close(std::string& error);

 private:
  bool WriteBytes(const std::vector<uint8_t>& bytes, std::string& error);

  std::FILE* file_ = nullptr;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
};

// Turns a frame into palette indices and a colour table of 2^n entries
// (n >= 1, unused entries black) in R, G, B bytes. Exposed for the tests.
void QuantizeFrame(const uint32_t* pixels, size_t count, std::vector<uint8_t>& indices,
                   std::vector<uint8_t>& palette);

// GIF's LZW: the code stream of indices with the given minimum code size
// (2..8), packed into bytes, without the sub-block framing.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize);
