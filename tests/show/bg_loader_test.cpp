// Decoding when needed against the eager reading: every slot's bitmap, read
// in any order by a control of the same options, is byte for byte the one a
// single control gives when it decodes the slots one after another, for
// pictures that decode, pictures that fail, slots without data, a picture
// the control held before the first slot, the palette decoding, and slots
// fitted to the window (decoded scaled down by the decoder, slots without
// data fitted from an earlier slot's picture).

#include "show/bg_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "show/JpgImg.h"
#include "show/bgfit.h"
#include "show/fitted_picture.h"
#include "show/f_saver.h"
#include "show_fixture.h"
#include "vcl/Graphics.h"

namespace {

using namespace showfixture;

// What a slot holds: a picture of a colour, bytes that are no JPEG, or no
// data at all.
enum class Kind { kPicture, kBroken, kNoData };

struct Slot {
  Kind kind;
  TColor color = clBlack;
  int width = 24;
  TBgFit fit = TBgFit::None;
};

// The window the fitted slots fill: small enough for the decoder to scale
// the pictures down.
constexpr int32_t kFrameWidth = 10;
constexpr int32_t kFrameHeight = 6;

// Everything that makes two bitmaps the same: size, format, colour table
// and every row byte.
std::vector<uint8_t> Bytes(const TBitmap& b) {
  std::vector<uint8_t> out;
  auto add = [&out](const void* p, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    out.insert(out.end(), bytes, bytes + n);
  };
  const int header[] = {b.Width(), b.Height(), b.PixelFormat(), b.RowBytes()};
  add(header, sizeof header);
  add(b.DeviceColorTable(), 256 * sizeof(uint32_t));
  for (int y = 0; y < b.Height(); ++y) add(b.ScanLine(y), static_cast<size_t>(b.RowBytes()));
  return out;
}

// The slots' bytes in memory; a place's offset is its blob's index.
struct Source {
  std::vector<std::vector<uint8_t>> blobs;
  TBgPictures pictures;
};

Source MakeSource(const std::vector<Slot>& slots) {
  Source s;
  for (const Slot& slot : slots) {
    TPackagePlace place;
    place.Offset = static_cast<int64_t>(s.blobs.size());
    switch (slot.kind) {
      case Kind::kPicture:
        s.blobs.push_back(Jpeg(slot.width, 16, [&](int x, int y) {
          return RGBColor(RedOf(slot.color) ^ (x * 9), GreenOf(slot.color) ^ (y * 13), BlueOf(slot.color));
        }));
        break;
      case Kind::kBroken: s.blobs.push_back({'n', 'o', 't', ' ', 'J', 'P', 'E', 'G'}); break;
      case Kind::kNoData: s.blobs.emplace_back(); break;
    }
    place.Length = static_cast<int64_t>(s.blobs.back().size());
    s.pictures.Places.push_back(place);
    if (slot.fit != TBgFit::None) s.pictures.Fits.resize(slots.size());
  }
  for (size_t n = 0; n < s.pictures.Fits.size(); ++n) s.pictures.Fits[n] = slots[n].fit;
  s.pictures.FrameWidth = kFrameWidth;
  s.pictures.FrameHeight = kFrameHeight;
  const auto* blobs = &s.blobs;
  s.pictures.Open = [blobs](const TPackagePlace& place) -> std::unique_ptr<TStream> {
    auto stream = std::make_unique<TMemoryStream>();
    const auto& blob = (*blobs)[static_cast<size_t>(place.Offset)];
    if (!blob.empty()) stream->WriteBuffer(blob.data(), static_cast<int64_t>(blob.size()));
    stream->SetPosition(0);
    return stream;
  };
  return s;
}

// The saver's options, for a true-colour or a palette display.
void SaverOptions(TJPEGImage& control, bool palette) {
  control.SetLoading(true);
  control.SetNumOfColors(palette ? TNumOfColors::_256 : TNumOfColors::TrueColor);
  control.SetDCTMethod(TDCTMethod::FastInteg);
  control.SetDither(TDither::None);
  control.SetFastProcessing(true);
  control.SetNoSmooth(true);
  control.SetOnePass(true);
  control.SetLoading(false);
}

void Load(TJPEGImage& control, const std::vector<uint8_t>& jpeg) {
  TMemoryStream stream;
  stream.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  control.LoadFromStream(&stream);
}

struct SequenceCase {
  const char* name;
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
  std::vector<Slot> slots;
  bool startupPicture;  // the eager control decoded a start-up picture first
  bool palette;
};

const TColor kRed = RGBColor(200, 20, 20);
const TColor kGreen = RGBColor(20, 200, 20);
const TColor kBlue = RGBColor(20, 20, 200);

class BgLoaderSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(BgLoaderSequence, EverySlotInAnyOrderIsTheEagerReadingsBitmap) {
  const SequenceCase& c = GetParam();
  const Source source = MakeSource(c.slots);
  const std::vector<uint8_t> startup = SolidJpeg(12, 10, RGBColor(90, 60, 30));

  TJPEGImage eager(nullptr);
  SaverOptions(eager, c.palette);
  if (c.startupPicture) Load(eager, startup);
  // The picture the eager control holds before its first slot.
  TBitmap initial;
  initial.Assign(eager.Picture().Bitmap());
  const auto expected = ReadBgPicturesEagerly(eager, source.pictures);
  ASSERT_EQ(expected.size(), c.slots.size());
  // A picture of a fitted slot is the one LoadFittedPicture makes of it.
  for (size_t n = 0; n < c.slots.size(); ++n) {
    if (c.slots[n].kind != Kind::kPicture || c.slots[n].fit == TBgFit::None) continue;
    TJPEGImage fresh(nullptr);
    SaverOptions(fresh, c.palette);
    TBitmap fitted;
    auto stream = source.pictures.Open(source.pictures.Places[n]);
    LoadFittedPicture(fresh, stream.get(), kFrameWidth, kFrameHeight, c.slots[n].fit, fitted);
    EXPECT_EQ(Bytes(*expected[n]), Bytes(fitted)) << n;
    EXPECT_NE(expected[n]->Width(), c.slots[n].width) << n;  // fitted, not as decoded
  }

  // The lazy control has the same options but decoded other things before.
  TJPEGImage lazy(nullptr);
  CopyDecodeOptions(eager, lazy);
  EXPECT_EQ(lazy.NumOfColors(), eager.NumOfColors());
  Load(lazy, SolidJpeg(40, 8, clWhite));

  const int n = static_cast<int>(c.slots.size());
  std::vector<std::vector<int>> orders(3);
  for (int i = 0; i < n; ++i) orders[0].push_back(i);          // the slideshow's order
  for (int i = n - 1; i >= 0; --i) orders[1].push_back(i);     // backwards
  for (int i = 0; i < 2 * n; ++i) orders[2].push_back((i * 7 + 3) % n);  // jumping, twice over
  for (const auto& order : orders) {
    for (int slot : order) {
      SCOPED_TRACE(slot);
      const auto bitmap = ReadBgPicture(lazy, source.pictures, slot, &initial);
      EXPECT_EQ(Bytes(*bitmap), Bytes(*expected[static_cast<size_t>(slot)]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, BgLoaderSequence,
    ::testing::Values(
        SequenceCase{"AllDecode", {{Kind::kPicture, kRed}, {Kind::kPicture, kGreen, 30}, {Kind::kPicture, kBlue}}, false, false},
        SequenceCase{"FailedSlotsStayEmpty",
                     {{Kind::kBroken}, {Kind::kPicture, kRed}, {Kind::kBroken}, {Kind::kPicture, kGreen}},
                     false, false},
        SequenceCase{"NoDataTakesTheLastDecodedPicture",
                     {{Kind::kPicture, kRed}, {Kind::kNoData}, {Kind::kPicture, kGreen, 8}, {Kind::kBroken},
                      {Kind::kNoData}, {Kind::kNoData}},
                     false, false},
        SequenceCase{"NoDataFirstWithoutStartupIsEmpty", {{Kind::kNoData}, {Kind::kBroken}, {Kind::kNoData}, {Kind::kPicture, kBlue}}, false, false},
        SequenceCase{"NoDataFirstTakesTheStartupPicture",
                     {{Kind::kNoData}, {Kind::kBroken}, {Kind::kNoData}, {Kind::kPicture, kBlue}}, true, false},
        SequenceCase{"PaletteDisplay",
                     {{Kind::kPicture, kRed}, {Kind::kNoData}, {Kind::kBroken}, {Kind::kPicture, kBlue, 17}}, true, true},
        SequenceCase{"OneSlot", {{Kind::kPicture, kGreen}}, false, true},
        SequenceCase{"FittedSlots",
                     {{Kind::kPicture, kRed, 80, TBgFit::Cover}, {Kind::kNoData, clBlack, 24, TBgFit::Contain},
                      {Kind::kPicture, kGreen}, {Kind::kNoData, clBlack, 24, TBgFit::Cover},
                      {Kind::kBroken, clBlack, 24, TBgFit::Contain}, {Kind::kNoData},
                      {Kind::kPicture, kBlue, 40, TBgFit::Contain}},
                     false, false},
        SequenceCase{"FittedNoDataFirstTakesTheStartupPicture",
                     {{Kind::kNoData, clBlack, 24, TBgFit::Cover}, {Kind::kPicture, kBlue, 48, TBgFit::Cover},
                      {Kind::kNoData}},
                     true, false},
        SequenceCase{"FittedPaletteDisplay",
                     {{Kind::kPicture, kRed, 80, TBgFit::Contain}, {Kind::kNoData, clBlack, 24, TBgFit::Cover},
                      {Kind::kPicture, kBlue, 17, TBgFit::Cover}},
                     true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BgLoaderOptions, CopiesEveryDecodingOptionWithoutDecoding) {
  TJPEGImage from(nullptr);
  from.SetLoading(true);
  from.SetNumOfColors(TNumOfColors::_16);
  from.SetDCTMethod(TDCTMethod::FloatingPoint);
  from.SetDither(TDither::Ordered);
  from.SetFastProcessing(true);
  from.SetGrayScale(true);
  from.SetNoSmooth(false);
  from.SetOnePass(true);
  from.SetProgressStep(25);
  from.SetLoading(false);
  TJPEGImage to(nullptr);
  Load(to, SolidJpeg(5, 5, kRed));
  TBitmap before;
  before.Assign(to.Picture().Bitmap());
  CopyDecodeOptions(from, to);
  EXPECT_EQ(to.NumOfColors(), TNumOfColors::_16);
  EXPECT_EQ(to.DCTMethod(), TDCTMethod::FloatingPoint);
  EXPECT_EQ(to.Dither(), TDither::Ordered);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(to.Option(i), from.Option(i)) << i;
  EXPECT_EQ(to.ProgressStep(), 25);
  EXPECT_FALSE(to.Loading());
  // The held picture was not decoded again with the new options.
  EXPECT_EQ(Bytes(to.Picture().Bitmap()), Bytes(before));
}

// The loader in a headless platform's loop: what the worker hands over
// arrives when the loop runs; a slot due before that takes the bitmap the
// worker made, and its hand-over then brings nothing.
TEST(BgLoader, SlotDueBeforeItsHandOverTakesTheBitmapTheWorkerMade) {
  platform::HeadlessPlatform headless(platform::HeadlessOptions{});
  const Source source = MakeSource({{Kind::kPicture, kRed}, {Kind::kPicture, kGreen}, {Kind::kBroken}});
  TJPEGImage eager(nullptr);
  SaverOptions(eager, false);
  const auto expected = ReadBgPicturesEagerly(eager, source.pictures);
  TJPEGImage control(nullptr);
  CopyDecodeOptions(eager, control);
  TBgSlotTable slots;
  {
    TBgLoader loader(control, source.pictures, slots, TBgReading::kAhead);
    loader.Show(0, 1);  // slot 0 is made here
    EXPECT_EQ(slots[1].Bitmap, nullptr);
    loader.DecodeAhead();  // its transition is over: slot 1 is asked of the worker
    ASSERT_NE(slots[0].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[0].Bitmap), Bytes(*expected[0]));
    EXPECT_EQ(slots[1].Bitmap, nullptr);  // decoded, but not handed over yet
    EXPECT_EQ(loader.LateDecodes(), 0);

    loader.Show(1, 2);  // due before the loop ran: taken from the worker
    EXPECT_EQ(loader.LateDecodes(), 1);
    EXPECT_EQ(slots[0].Bitmap, nullptr);  // neither current nor next
    ASSERT_NE(slots[1].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[1].Bitmap), Bytes(*expected[1]));
    loader.DecodeAhead();

    headless.Loop().RunUntilIdle();  // slot 1's hand-over brings nothing, slot 2's is kept
    EXPECT_EQ(loader.AheadDecodes(), 1);
    ASSERT_NE(slots[2].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[2].Bitmap), Bytes(*expected[2]));

    loader.Show(2, 0);  // handed over in time
    EXPECT_EQ(loader.LateDecodes(), 1);
    EXPECT_EQ(slots[1].Bitmap, nullptr);
    loader.DecodeAhead();
    headless.Loop().RunUntilIdle();
    EXPECT_EQ(loader.AheadDecodes(), 2);
    ASSERT_NE(slots[0].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[0].Bitmap), Bytes(*expected[0]));
    // Destroyed while its worker's hand-over waits in the loop: the call is
    // dropped, never run on a loader that is gone.
    loader.Show(0, 1);
    loader.DecodeAhead();
  }
  headless.Loop().RunUntilIdle();
  EXPECT_EQ(slots[1].Bitmap, nullptr);
}

// Once the shown slot's transition has begun, the loader frees its bitmap
// unless the slot is the next one too; the next turn has it made again,
// byte for byte. The eager reading's bitmaps are not the loader's to free.
TEST(BgLoader, AShownSlotsBitmapGoesOnceItsTransitionHasBegun) {
  platform::HeadlessPlatform headless(platform::HeadlessOptions{});
  const Source source = MakeSource({{Kind::kPicture, kRed}, {Kind::kPicture, kGreen}});
  TJPEGImage eager(nullptr);
  SaverOptions(eager, false);
  const auto expected = ReadBgPicturesEagerly(eager, source.pictures);
  for (const TBgReading reading : {TBgReading::kAhead, TBgReading::kOnDemand}) {
    TJPEGImage control(nullptr);
    CopyDecodeOptions(eager, control);
    TBgSlotTable slots;
    TBgLoader loader(control, source.pictures, slots, reading);
    loader.Show(0, 1);
    ASSERT_NE(slots[0].Bitmap, nullptr);
    loader.Started(1);  // not the slot shown: nothing happens
    EXPECT_NE(slots[0].Bitmap, nullptr);
    loader.Started(0);
    EXPECT_EQ(slots[0].Bitmap, nullptr);
    loader.DecodeAhead();
    headless.Loop().RunUntilIdle();
    loader.Show(1, 0);
    loader.Started(1);
    EXPECT_EQ(slots[1].Bitmap, nullptr);
    loader.DecodeAhead();
    headless.Loop().RunUntilIdle();
    loader.Show(0, 0);  // slot 0 again, and next as well: kept
    ASSERT_NE(slots[0].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[0].Bitmap), Bytes(*expected[0]));
    loader.Started(0);
    ASSERT_NE(slots[0].Bitmap, nullptr);
    EXPECT_EQ(Bytes(*slots[0].Bitmap), Bytes(*expected[0]));
  }
  TJPEGImage control(nullptr);
  CopyDecodeOptions(eager, control);
  TBgSlotTable slots;
  TBgLoader loader(control, source.pictures, slots, TBgReading::kEager);
  loader.Show(0, 1);
  loader.Started(0);
  ASSERT_NE(slots[0].Bitmap, nullptr);
  EXPECT_EQ(Bytes(*slots[0].Bitmap), Bytes(*expected[0]));
}

}  // namespace
