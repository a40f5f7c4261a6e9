#pragma once
// Animated GIFs through FFmpeg: libavfilter's palettegen chooses the
// palette, paletteuse maps each frame to it dithered (Floyd-Steinberg), and
// libavcodec's GIF encoder writes only what changed from
// the frame before (offsetting and transparency).
//
// A show is exported in two runs of the same, deterministic show: the first
// feeds every frame to TGifPalette, which makes one palette for the whole
// show, the second writes the frames through TGifExport with that palette.
// Without a palette (the first run could not finish) each frame gets a
// palette of its own.
//
// From the second frame on, the file is a complete GIF of every frame but
// the newest (the muxer holds one back to know its delay): the trailer byte
// is written after the data each time, so a run that ends early still
// leaves a playable file. The animation loops forever.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A palette as palettegen makes it: 256 entries 0xAARRGGBB.
using TGifColors = std::vector<uint32_t>;

class TGifPalette {
 public:
  TGifPalette();
  ~TGifPalette();
  TGifPalette(const TGifPalette&) = delete;
  TGifPalette& operator=(const TGifPalette&) = delete;

  bool Open(int width, int height, std::string& error);
  // A frame of width x height BGRX words.
  bool AddFrame(const uint32_t* pixels, std::string& error);
  // The palette for all frames added.
  bool Finish(TGifColors& palette, std::string& error);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

class TGifExport {
 public:
  TGifExport();
  ~TGifExport();
  TGifExport(const TGifExport&) = delete;
  TGifExport& operator=(const TGifExport&) = delete;

  // Creates the file for frames of width x height (1..65535). palette:
  // TGifPalette's, or empty for a palette per frame. finalDelayCs is how
  // long the last frame stays. False with a reason when it cannot.
  bool Open(const std::string& path, int width, int height, const TGifColors& palette, int finalDelayCs,
            std::string& error);
  // Appends a frame of BGRX words shown from timeCs (hundredths of a second,
  // rising) until the next frame's time.
  bool AddFrame(const uint32_t* pixels, int64_t timeCs, std::string& error);
  // Writes the rest and gives the file its name; until then the frames go
  // to a temporary file beside it (WritingPath), which always ends as a GIF
  // ends, and which goes again when the export is dropped unclosed.
  bool Close(std::string& error);
  // For a program that ends at once (a show's fatal error): the file as
  // it is now, the frames up to the last one before, takes its name.
  bool KeepAsItIs();
  const std::string& WritingPath() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
