#pragma once
// TScreenShow: the slideshow of one more monitor when the show runs on
// each monitor (Monitors "each"). The saver window's own slideshow plays
// on the primary monitor with the logos, the video and the music; every
// other monitor gets one of these: the same pictures with the same
// settings, decoded and fitted at its own size, starting that many pictures
// further on in the same order (shuffled with the same seed), changing
// when the saver window's picture changes. Its frame is its background
// alone, composed where it changed and presented on its own frame of the
// saver window.
//
// Main thread only; the form's handlers drive it.

#include <cstdint>
#include <memory>
#include <vector>

#include "show/bg_loader.h"
#include "show/bg_slots.h"
#include "show/bgorder.h"
#include "show/frame_composer.h"
#include "vcl/Graphics.h"

#include "platform/display.h"

class TBgEffect;
class TJPEGImage;

class TScreenShow {
 public:
  // Frame screen of the saver window, width x height.
  TScreenShow(int screen, int32_t width, int32_t height);
  ~TScreenShow();
  TScreenShow(const TScreenShow&) = delete;
  TScreenShow& operator=(const TScreenShow&) = delete;

  int Screen() const { return screen_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Takes the slots' settings (not their pictures) and the order as the
  // saver's slideshow starts with them, moves skip pictures on, and
  // decodes with options' decoding options through its own loader.
  // pictures is the saver's, for this screen's size.
  void Start(const TJPEGImage& options, TBgSlotTable& slots, int32_t count, TBgPictures pictures,
             const TBgOrder& order, int32_t first, int skip, bool fullScreenOption, TBgReading reading);
  // The next picture comes in through its transition (atOnce: shown at
  // once, as the slideshow's first picture without a start-up picture).
  void NextPicture(bool atOnce);
  // One transition step; false once it is over (also before any picture).
  bool Step();
  // The transition is over: the next picture is decoded meanwhile.
  void DecodeAhead();
  // The frame, where it changed since the last one, on the window's frame
  // Screen().
  void Present(platform::Window& window);

  // The slot shown now (for tests).
  int32_t Current() const { return current_; }

 private:
  int screen_;
  int32_t width_;
  int32_t height_;
  std::unique_ptr<TBgEffect> effect_;
  std::unique_ptr<TJPEGImage> jpeg_;
  TBgSlotTable slots_;
  int32_t count_ = 0;
  TBgOrder order_;
  int32_t index_ = 0;     // the slot NextPicture places
  int32_t current_ = -1;  // the slot on screen
  bool fullScreen_ = false;
  bool running_ = false;
  bool changed_ = true;
  std::unique_ptr<TBgLoader> loader_;
  TFrameComposer composer_;
  TBitmap composition_;  // device words whatever the display
  std::vector<platform::FrameRect> rects_;
};
