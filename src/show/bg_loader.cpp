#include "show/bg_loader.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "show/JpgImg.h"
#include "show/bg_slots.h"
#include "show/fitted_picture.h"
#include "vcl/Graphics.h"
#include "vcl/Thread.h"


void CopyDecodeOptions(const TJPEGImage& from, TJPEGImage& to) {
  // Stored without decoding: the options alone are copied.
  const bool loading = to.Loading();
  to.SetLoading(true);
  to.SetNumOfColors(from.NumOfColors());
  to.SetDCTMethod(from.DCTMethod());
  to.SetDither(from.Dither());
  for (int i = 0; i < 4; ++i) to.SetOption(i, from.Option(i));
  to.SetProgressStep(from.ProgressStep());
  to.SetLoading(loading);
}

namespace {

TBgFit FitOf(const TBgPictures& pictures, int slot) {
  const auto at = static_cast<size_t>(slot);
  return at < pictures.Fits.size() ? pictures.Fits[at] : TBgFit::None;
}

// Decodes slot slot's data into control as the start-up picture is
// decoded: with the slot's fit target, if it has a fit.
void Decode(TJPEGImage& control, const TBgPictures& pictures, int slot) {
  auto stream = pictures.Open(pictures.Places[static_cast<size_t>(slot)]);
  DecodePicture(control, stream.get(), pictures.FrameWidth, pictures.FrameHeight, FitOf(pictures, slot));
}

// The picture control holds (or held) made into slot slot's bitmap.
void Take(const TJPEGImage& control, const TBitmap& decoded, const TBgPictures& pictures, int slot,
          TBitmap& target) {
  TakePicture(control, decoded, pictures.FrameWidth, pictures.FrameHeight, FitOf(pictures, slot), target);
}

}  // namespace

std::vector<std::unique_ptr<TBitmap>> ReadBgPicturesEagerly(TJPEGImage& control,
                                                           const TBgPictures& pictures) {
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  bitmaps.reserve(pictures.Places.size());
  for (size_t n = 0; n < pictures.Places.size(); ++n) {
    bitmaps.push_back(std::make_unique<TBitmap>());
    // A picture that does not decode leaves its slot empty; one without
    // data leaves the control's picture as it was, and the slot gets that.
    try {
      Decode(control, pictures, static_cast<int>(n));
      Take(control, control.Picture().Bitmap(), pictures, static_cast<int>(n), *bitmaps.back());
    } catch (const std::exception&) {
    }
  }
  return bitmaps;
}

std::unique_ptr<TBitmap> ReadBgPicture(TJPEGImage& control, const TBgPictures& pictures, int slot,
                                       const TBitmap* initial, std::string* failure) {
  auto bitmap = std::make_unique<TBitmap>();
  // In the eager order a slot without data receives the picture of the
  // latest earlier slot that decoded (failed ones leave the control's
  // picture alone), or the control's picture from before the first slot.
  // That earlier slot is decoded with its own fit target, as the eager
  // control decoded it; the picture is then fitted as slot's own fit says.
  for (int m = slot; m >= 0; --m) {
    if (pictures.Places[static_cast<size_t>(m)].Length == 0) continue;
    bool decoded = false;
    try {
      Decode(control, pictures, m);
      decoded = true;
      // The control keeps nothing of the picture once the slot has it:
      // every read decodes anew, so its copy would only be a second one
      // (and the compressed data a third).
      TBitmap& picture = control.Picture().Bitmap();
      if (FitOf(pictures, slot) == TBgFit::None) {
        bitmap->TakeFrom(picture);
      } else {
        Take(control, picture, pictures, slot, *bitmap);
        picture.SetSize(0, 0);
      }
      control.JPEGData().Clear();
      return bitmap;
    } catch (const std::exception& error) {
      if (decoded || m == slot) {
        if (failure != nullptr) *failure = *error.what() != '\0' ? error.what() : "it does not decode";
        return bitmap;
      }
    }
  }
  try {
    if (initial != nullptr) Take(control, *initial, pictures, slot, *bitmap);
  } catch (const std::exception&) {
  }
  return bitmap;
}

// Decodes the slot it is asked for, one at a time, and hands the bitmap to
// the main thread. A newer request replaces one it has not begun.
class TBgLoader::TWorker final : public TThread {
 public:
  explicit TWorker(TBgLoader& owner)
      : TThread(true), owner_(owner), clock_(*platform::Current().clock), control_(nullptr) {
    CopyDecodeOptions(owner.control_, control_);
    // Frames and timers come first where the OS lets a thread say so.
    SetPriority(tpLower);
  }
  ~TWorker() override { WaitFor(); }

  // Main thread.
  void Request(int32_t slot) {
    std::unique_lock<std::mutex> lock(clock_.Mutex());
    request_ = slot;
    clock_.Notify();
    // On the virtual clock the worker decodes and hands the bitmap over
    // before the main thread goes on; the real clock does not wait.
    clock_.Settle(lock);
    clock_.Unlock(lock);
  }

  // Main thread: the bitmap the worker made of slot, waited for while the
  // worker is decoding slot (that is done sooner than a decode begun now,
  // and the two would hold two pictures and their files at once); null
  // when there is none, and a request for slot the worker has not begun is
  // withdrawn.
  std::unique_ptr<TBitmap> Take(int32_t slot, std::string& failure) {
    std::unique_lock<std::mutex> lock(clock_.Mutex());
    if (request_ == slot) request_ = -1;
    clock_.WaitUntil(lock, platform::kNever, [this, slot] { return busy_ != slot; });
    const bool made = made_ == slot;
    clock_.Unlock(lock);
    // A bitmap made is the main thread's until the worker is asked for
    // another one: the worker waits for its hand-over meanwhile.
    if (!made) return nullptr;
    failure = failure_;
    return std::move(bitmap_);
  }

 protected:
  void Execute() override {
    ApplyPriority();
    for (;;) {
      int32_t slot;
      {
        std::unique_lock<std::mutex> lock(clock_.Mutex());
        clock_.WaitUntil(lock, platform::kNever, [this] { return request_ >= 0 || Terminated(); });
        slot = request_;
        request_ = -1;
        busy_ = slot;
        made_ = -1;
        clock_.Unlock(lock);
      }
      if (Terminated()) return;
      failure_.clear();
      try {
        bitmap_ = ReadBgPicture(control_, owner_.pictures_, slot, owner_.initial_.get(), &failure_);
        // The control's own copy of the picture is not needed any more: only
        // the slot's bitmap stays.
        control_.Picture().Bitmap().SetSize(0, 0);
      } catch (const std::exception&) {
        // Out of memory: the main thread decodes the slot when it is due.
        bitmap_.reset();
      }
      {
        std::unique_lock<std::mutex> lock(clock_.Mutex());
        busy_ = -1;
        made_ = slot;
        clock_.Notify();
        clock_.Unlock(lock);
      }
      // A bitmap Take took is handed over empty, and dropped.
      if (!Synchronize([&] { owner_.Deliver(slot, std::move(bitmap_), failure_); })) return;
    }
  }

 private:
  TBgLoader& owner_;
  platform::Clock& clock_;
  TJPEGImage control_;
  // Guarded by the clock's mutex: the slot asked for and not begun, the
  // slot being decoded, and the slot whose bitmap_ was made last.
  int32_t request_ = -1;
  int32_t busy_ = -1;
  int32_t made_ = -1;
  // The worker's while it decodes, then the main thread's.
  std::unique_ptr<TBitmap> bitmap_;
  std::string failure_;
};

TBgLoader::TBgLoader(TJPEGImage& control, TBgPictures pictures, TBgSlotTable& slots, TBgReading reading)
    : control_(control), pictures_(std::move(pictures)), slots_(slots) {
  if (reading == TBgReading::kEager) {
    auto bitmaps = ReadBgPicturesEagerly(control_, pictures_);
    for (size_t n = 0; n < bitmaps.size(); ++n) slots_[static_cast<int32_t>(n)].Bitmap = std::move(bitmaps[n]);
    return;
  }
  const bool someWithoutData = std::any_of(pictures_.Places.begin(), pictures_.Places.end(),
                                           [](const TPackagePlace& p) { return p.Length == 0; });
  if (someWithoutData) {
    initial_ = std::make_unique<TBitmap>();
    initial_->Assign(control_.Picture().Bitmap());
  }
  if (reading == TBgReading::kAhead && pictures_.Places.size() > 1) {
    worker_ = std::make_unique<TWorker>(*this);
    worker_->Resume();
  }
}

TBgLoader::~TBgLoader() { worker_.reset(); }

void TBgLoader::Show(int32_t slot, int32_t next) {
  if (slot < 0 || static_cast<size_t>(slot) >= pictures_.Places.size()) return;
  BgSlot& shown = slots_[slot];
  if (!shown.Bitmap) {
    // Not decoded ahead (the first slot, a reading without the worker), or
    // asked of the worker but not handed over yet: decoded here and now.
    // One the worker has made or is making is taken from it.
    if (slot == requested_) ++lateDecodes_;
    std::string failure;
    std::unique_ptr<TBitmap> made = worker_ ? worker_->Take(slot, failure) : nullptr;
    shown.Bitmap = made ? std::move(made) : ReadBgPicture(control_, pictures_, slot, initial_.get(), &failure);
    Keep(slot);
    if (!failure.empty()) Failed(slot, failure);
  }
  wanted_ = next;
  shown_ = slot;
  for (size_t i = 0; i < held_.size();) {
    const int32_t held = held_[i];
    if (held != slot && held != next) {
      slots_[held].Bitmap.reset();
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void TBgLoader::DecodeAhead() {
  const int32_t next = wanted_;
  if (worker_ && next != shown_ && next >= 0 && static_cast<size_t>(next) < pictures_.Places.size() &&
      !slots_[next].Bitmap) {
    requested_ = next;
    worker_->Request(next);
  }
}

void TBgLoader::Started(int32_t slot) {
  // Only the bitmaps the loader made are its own to free (not the eager
  // reading's); the next Show forgets the slot as held.
  if (slot != shown_ || slot == wanted_) return;
  for (const int32_t held : held_)
    if (held == slot) slots_[slot].Bitmap.reset();
}

void TBgLoader::Deliver(int32_t slot, std::unique_ptr<TBitmap> bitmap, const std::string& failure) {
  // A bitmap that is no longer wanted (the slideshow went on meanwhile, or
  // the main thread made it itself) is dropped.
  if (!bitmap || slot != wanted_ || slots_[slot].Bitmap) return;
  slots_[slot].Bitmap = std::move(bitmap);
  Keep(slot);
  ++aheadDecodes_;
  if (!failure.empty()) Failed(slot, failure);
}

void TBgLoader::Failed(int32_t slot, const std::string& failure) {
  const auto at = static_cast<size_t>(slot);
  if (failedTold_.size() <= at) failedTold_.resize(at + 1, '\0');
  if (failedTold_[at] != '\0') return;
  failedTold_[at] = 1;
  if (!pictures_.ReportFailures) return;
  std::string text = "The background picture ";
  text += std::to_string(slot);
  text += " cannot be decoded (";
  text += failure;
  text += "); its turn shows an empty picture";
  platform::ReportProblem(text);
}

void TBgLoader::Keep(int32_t slot) {
  if (std::find(held_.begin(), held_.end(), slot) == held_.end()) held_.push_back(slot);
}
