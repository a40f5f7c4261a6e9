/*
 * Plays a slideshow on one screen: Start copies the settings and makes a loader, NextPicture
 * places a picture in the effect, Step advances its transition, and Present composes the output
 * and hands the changed rectangles to the window. The changed_ flag links Step to Present; index_
 * is the slot to come and current_ the one placed last. Until Start has run, NextPicture has
 * nothing to show.
 */
#include "show/screen_show.h"

#include <algorithm>
#include <vector>

#include "show/JpgImg.h"
#include "show/bgeffect.h"
#include "show/bg_place.h"

TScreenShow::TScreenShow(int screen, int32_t width, int32_t height)
    : screen_(screen), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  effect_ = std::make_unique<TBgEffect>(nullptr);
  effect_->SetHeight(height_);
  effect_->SetWidth(width_);
  // Black is what the first transition starts from, as no picture came before it.
  TCanvas& previous = effect_->PreviousBitmap().Canvas();
  previous.Brush().SetColor(clBlack);
  previous.FillRect(Rect(0, 0, width_, height_));
  effect_->SetStepX(kPlainStep);
  effect_->SetStepY(kPlainStep);
  composition_.SetPixelFormat(pf32bit);
  composition_.SetWidth(width_);
  composition_.SetHeight(height_);
  composer_.SetScreen(width_, height_);
}

TScreenShow::~TScreenShow() {
  // The worker stops before the slots it fills go.
  loader_.reset();
}

void TScreenShow::Start(const TJPEGImage& options, TBgSlotTable& slots, int32_t count, TBgPictures pictures,
                        const TBgOrder& order, int32_t first, int skip, bool fullScreenOption, TBgReading reading) {
  count_ = count;
  fullScreen_ = fullScreenOption;
  for (int32_t n = 0; n < count; ++n) {
    // The settings only (every field but the picture is a plain value):
    // the pictures come from this screen's own loader.
    BgSlot& from = slots[n];
    // The picture is set aside before the slot is moved and put back afterwards, so the caller
    // keeps it and the copy here starts without one.
    std::unique_ptr<TBitmap> picture = std::move(from.Bitmap);
    slots_[n] = std::move(from);
    from.Bitmap = std::move(picture);
  }
  order_ = order;
  index_ = first;
  for (int i = 0; i < skip && count_ > 0; ++i) index_ = order_.Next(index_);
  if (count_ == 0) return;
  jpeg_ = std::make_unique<TJPEGImage>(nullptr);
  CopyDecodeOptions(options, *jpeg_);
  pictures.FrameWidth = width_;
  pictures.FrameHeight = height_;
  loader_ = std::make_unique<TBgLoader>(*jpeg_, std::move(pictures), slots_, reading);
}

void TScreenShow::NextPicture(bool atOnce) {
  if (count_ == 0) return;
  if (loader_) loader_->Show(index_, order_.Peek(index_));
  PlaceBgPicture(*effect_, slots_[index_], width_, height_, fullScreen_);
  // Set after PlaceBgPicture, so that nothing set there for the slot replaces this type.
  if (atOnce) effect_->SetEffectType(kShowAtOnce);
  current_ = index_;
  index_ = order_.Next(index_);
  running_ = true;
}

bool TScreenShow::Step() {
  if (!running_) return false;
  running_ = effect_->Step();
  // Set on the last step too, so that the finished picture is still presented.
  changed_ = true;
  return running_;
}

void TScreenShow::DecodeAhead() {
  if (loader_) loader_->DecodeAhead();
}

void TScreenShow::Present(platform::Window& window) {
  if (!changed_) return;
  changed_ = false;
  const TFrameLayer layer{&effect_->OutputBitmap(), 0, 0, cmSrcCopy};
  composer_.Note(&layer, 1);
  if (!composer_.Pending()) return;
  const std::vector<TRect>& rects = composer_.Compose(composition_);
  const TBitmap* frame = &composition_;
  rects_.clear();
  for (const TRect& r : rects) rects_.push_back(platform::FrameRect{r.Left, r.Top, r.Width(), r.Height()});
  window.PresentScreenRects(screen_, frame->DeviceLine(0), frame->Width(), frame->Height(), frame->RowBytes(),
                            rects_.data(), static_cast<int>(rects_.size()));
}
