#pragma once
// The background pictures, decoded when the slideshow is about to need them.
//
// InitializeBg keeps only each slot's place in the package. When a slot is
// shown, TBgLoader makes its bitmap (the one the worker decoded ahead, or
// one decoded there and then on the main thread) and frees every other
// slot's bitmap but the next one's; once its transition has begun, the
// shown slot's bitmap goes too (unless it is also the next one), and once
// the transition is over, the worker decodes the next slot during the
// display time. So at most the current and the next background bitmaps
// are held, plus the one the worker is making.
//
// Every bitmap is byte for byte the one the eager reading gives: that
// reading (ReadBgPicturesEagerly, kept as the reference) lets one control
// decode every slot in index order, whatever order the slideshow shows
// them in, so a slot whose data is empty receives the picture that control
// decoded last, and a slot that fails to decode stays empty. A slot with a
// fit (BgFit{n}) holds its picture fitted to the window, as the start-up
// picture is made too (DecodePicture and TakePicture, fitted_picture.h):
// decoded with the slot's fit target and then scaled. ReadBgPicture reproduces that for any slot, in any
// order, with any control of the same options; the worker fits the pictures it decodes, so the main thread
// neither decodes nor scales a picture that arrived in time.
//
// Threads: the worker has a JPEG control of its own with the options of
// the saver's; it takes part in the platform clock (a TThread) and hands
// each bitmap to the main thread through the event loop. On the headless
// virtual clock the main thread settles after asking, so the worker's
// decode and its hand-over happen at a fixed point of every run. On the
// real clock the worker is waited for only when a slot is due while it is
// decoding that very slot (a decode begun then would end later, and hold a
// second picture meanwhile); a slot due before its bitmap arrived is
// otherwise taken from the worker if it is made, or else decoded on the
// main thread (LateDecodes counts every slot due before its hand-over).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "show/bgfit.h"
#include "show/package.h"

class TBgSlotTable;
class TBitmap;
class TJPEGImage;
class TStream;

// How InitializeBg reads the background pictures.
enum class TBgReading : uint8_t {
  kAhead,     // on demand, the next slot decoded ahead by the worker
  kOnDemand,  // on demand, every slot decoded on the main thread when shown
  kEager,     // every slot decoded at once by InitializeBg, in order
};

// Where the slots' pictures are and how their bytes are read.
struct TBgPictures {
  std::vector<TPackagePlace> Places;  // one per slot; a Length of 0 holds no data
  // One per slot, or none at all when no slot is fitted.
  std::vector<TBgFit> Fits;
  // The window the fitted pictures fill.
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  // A stream over a place's bytes; called from the main thread and the
  // worker, also at the same time.
  std::function<std::unique_ptr<TStream>(const TPackagePlace&)> Open;
  // Whether a slot's picture that did not decode as it was about to be
  // shown is reported (once per slot, on the main thread, on the
  // platform's report channel): the packer checked every picture, so one
  // that fails then was changed under the running show. The slot stays
  // empty, as for any picture that does not decode.
  bool ReportFailures = false;
};

// Copies the decoding options (not the data or the picture) of from to to.
void CopyDecodeOptions(const TJPEGImage& from, TJPEGImage& to);

// The reference reading: control decodes the slots one after another, each
// slot receiving a copy of control's picture after its load (fitted when
// the slot has a fit), or an empty bitmap when the decode failed.
std::vector<std::unique_ptr<TBitmap>> ReadBgPicturesEagerly(TJPEGImage& control,
                                                           const TBgPictures& pictures);

// Slot slot's bitmap as ReadBgPicturesEagerly gives it, made by control
// (whatever it decoded before; its options must be the eager control's).
// initial is the picture the eager control held before the first slot
// (null: an empty one); it matters only for slots without data. When the
// slot's own picture (or the one it receives) did not decode, failure (if
// given) is set to the error's text.
std::unique_ptr<TBitmap> ReadBgPicture(TJPEGImage& control, const TBgPictures& pictures, int slot,
                                       const TBitmap* initial, std::string* failure = nullptr);

class TBgLoader {
 public:
  // slots has one entry per place. kEager decodes every slot now with
  // control; the other readings keep control for the main thread's
  // decodes and take a copy of its picture as the eager control's start.
  // Only the main thread touches slots.
  TBgLoader(TJPEGImage& control, TBgPictures pictures, TBgSlotTable& slots, TBgReading reading);
  // Stops the worker; a bitmap it had not handed over is dropped.
  ~TBgLoader();
  TBgLoader(const TBgLoader&) = delete;
  TBgLoader& operator=(const TBgLoader&) = delete;

  // Main thread: slot is about to be shown and next comes after it (in the
  // slideshow's order, shuffled or not). Makes
  // slots[slot].Bitmap and frees the bitmaps of all other slots but next.
  void Show(int32_t slot, int32_t next);
  // Main thread: the shown slot's transition is over; the worker decodes
  // the next slot meanwhile (unless it is there already), so that neither
  // the transition's steps nor the start of the show share the machine
  // with it.
  void DecodeAhead();
  // Main thread: the shown slot's transition has begun and made its frames
  // from the picture, which the slot needs again only when it is shown
  // next: its bitmap is freed unless it is the next slot too (it is
  // decoded again ahead of its next turn).
  void Started(int32_t slot);

  // Bitmaps the worker handed over, and slots that were due before the
  // worker's bitmap arrived (then taken from the worker, or decoded on the
  // main thread).
  int AheadDecodes() const { return aheadDecodes_; }
  int LateDecodes() const { return lateDecodes_; }

 private:
  class TWorker;

  // Main thread: the worker's bitmap for slot (none: Show took it).
  void Deliver(int32_t slot, std::unique_ptr<TBitmap> bitmap, const std::string& failure);
  void Keep(int32_t slot);
  // Main thread: slot's picture did not decode; told once per slot.
  void Failed(int32_t slot, const std::string& failure);

  TJPEGImage& control_;
  TBgPictures pictures_;
  TBgSlotTable& slots_;
  std::unique_ptr<TBitmap> initial_;  // only when some slot has no data
  std::vector<int32_t> held_;         // slots whose Bitmap is set
  std::string failedTold_;            // per slot: 1 once its failed decode was told
  int32_t shown_ = -1;                // the slot shown last
  int32_t wanted_ = -1;               // the slot that comes next
  int32_t requested_ = -1;            // the slot last asked of the worker
  int aheadDecodes_ = 0;
  int lateDecodes_ = 0;
  std::unique_ptr<TWorker> worker_;
};
