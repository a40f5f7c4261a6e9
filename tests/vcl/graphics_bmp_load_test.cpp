// TBitmap::LoadFromStream's two ways of reading the rows: straight from a
// memory stream's bytes (reusing pixels of the same size and format) and
// through Read from any other stream. Both must give the same bitmap,
// every byte of every row (pad bytes too) coming from the file, and leave
// the stream after the rows; a failing read leaves the bitmap as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file whose stored byte k of file row r is (seed + 7r + k) mod 256,
// pad bytes and the fourth byte of 32-bit pixels included; 8-bit files have
// a 256-entry table. lead bytes of junk come before the file.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, bool topDown, int seed,
                             size_t lead = 0) {
  const size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
  const size_t table = bits == 8 ? 1024 : 0;
  const size_t offBits = 54 + table;
  std::vector<uint8_t> b(lead + offBits + rowBytes * static_cast<size_t>(height), 0xEE);
  std::vector<uint8_t> f(offBits, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(offBits + rowBytes * height));
  Put32(f, 10, static_cast<uint32_t>(offBits));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<uint32_t>(width));
  Put32(f, 22, static_cast<uint32_t>(topDown ? -height : height));
  f[26] = 1;
  f[28] = static_cast<uint8_t>(bits);
  if (bits == 8) {
    Put32(f, 46, 256);
    for (int i = 0; i < 256; ++i) Put32(f, 54 + 4 * i, static_cast<uint32_t>(0x010203 * (i % 80)));
  }
  std::copy(f.begin(), f.end(), b.begin() + static_cast<long>(lead));
  for (int r = 0; r < height; ++r)
    for (size_t k = 0; k < rowBytes; ++k)
      b[lead + offBits + r * rowBytes + k] = static_cast<uint8_t>(seed + 7 * r + static_cast<int>(k));
  return b;
}

// What the bitmap must hold: row y (0 = top) is file row height-1-y for a
// bottom-up file; 32-bit pixels lose their fourth byte.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& file, int width, int height, int bits,
                              bool topDown, size_t lead = 0) {
  const size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
  const size_t offBits = 54 + (bits == 8 ? 1024 : 0);
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    const int r = topDown ? y : height - 1 - y;
    const uint8_t* row = file.data() + lead + offBits + r * rowBytes;
    for (size_t k = 0; k < rowBytes; ++k) out.push_back(bits == 32 && k % 4 == 3 ? 0 : row[k]);
  }
  return out;
}

std::vector<uint8_t> Rows(const TBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes());
  return out;
}

TMemoryStream MemoryOf(const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

// A stream that is not a memory stream; it can stop delivering bytes after
// readLimit of them, although Size() promises more.
class TPlainStream : public TStream {
 public:
  explicit TPlainStream(std::vector<uint8_t> bytes, int64_t readLimit = INT64_MAX)
      : bytes_(std::move(bytes)), readLimit_(readLimit) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (position_ < 0 || position_ >= Size()) return 0;
    const int64_t n = std::min({count, Size() - position_, readLimit_ - delivered_});
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    delivered_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  int64_t readLimit_;
  int64_t delivered_ = 0;
};

struct LoadCase {
  const char* name;
  int width, height, bits;
  bool topDown;
};

const LoadCase kCases[] = {
    {"8-bit bottom-up, 5 wide (3 pad bytes)", 5, 3, 8, false},
    {"8-bit top-down", 4, 2, 8, true},
    {"24-bit bottom-up, 1 wide (1 pad byte)", 1, 4, 24, false},
    {"24-bit top-down, 3 wide", 3, 3, 24, true},
    {"32-bit bottom-up", 3, 2, 32, false},
    {"32-bit top-down", 2, 3, 32, true},
    {"24-bit, 0 wide: rows of no bytes", 0, 3, 24, false},
};

TEST(TBitmapLoad, MemoryAndOtherStreamsGiveTheFilesRowsAndEndAfterThem) {
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t lead = 6;  // the file starts at the stream's position
    const std::vector<uint8_t> file = MakeBmp(c.width, c.height, c.bits, c.topDown, 40, lead);
    const std::vector<uint8_t> want = Expected(file, c.width, c.height, c.bits, c.topDown, lead);

    TMemoryStream memory = MemoryOf(file);
    memory.SetPosition(lead);
    TBitmap fromMemory;
    fromMemory.LoadFromStream(memory);
    EXPECT_EQ(memory.Position(), static_cast<int64_t>(file.size()));

    TPlainStream plain(file);
    plain.SetPosition(lead);
    TBitmap fromPlain;
    fromPlain.LoadFromStream(plain);
    EXPECT_EQ(plain.Position(), static_cast<int64_t>(file.size()));

    for (const TBitmap* b : {&fromMemory, &fromPlain}) {
      EXPECT_EQ(b->Width(), c.width);
      EXPECT_EQ(b->Height(), c.height);
      EXPECT_EQ(b->PixelFormat(), c.bits == 8 ? pf8bit : c.bits == 24 ? pf24bit : pf32bit);
      EXPECT_EQ(Rows(*b), want);
    }
    if (c.bits == 8) {
      EXPECT_EQ(fromMemory.ColorTable(3), 0x090603);  // entry 3: blue 3, green 6, red 9
      EXPECT_EQ(fromPlain.ColorTable(3), 0x090603);
    }
  }
}

// Pictures of several megabytes are copied with streaming stores, from a
// 16-byte boundary on: rows of 4196 bytes (1398 pixels and 2 pad bytes)
// start at each 4-byte offset from such a boundary, and each must arrive
// whole, head and tail included.
TEST(TBitmapLoad, LargePicturesArriveWholeWhateverTheRowAlignment) {
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const int width = 1398, height = 1000;  // 24-bit, 4.2 MB
    const std::vector<uint8_t> file = MakeBmp(width, height, 24, topDown, 3);
    TMemoryStream memory = MemoryOf(file);
    TBitmap bitmap;
    bitmap.LoadFromStream(memory);
    EXPECT_EQ(Rows(bitmap), Expected(file, width, height, 24, topDown));
    // Again over the same pixels.
    TMemoryStream again = MemoryOf(MakeBmp(width, height, 24, topDown, 200));
    bitmap.LoadFromStream(again);
    EXPECT_EQ(Rows(bitmap), Expected(MakeBmp(width, height, 24, topDown, 200), width, height, 24, topDown));
  }
}

// A second file of the same size and format is written over the same
// pixels, every byte of them; another size or format gets pixels of its own.
TEST(TBitmapLoad, SameSizeAndFormatReusesThePixelsAndOverwritesThemWhole) {
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    TMemoryStream first = MemoryOf(MakeBmp(c.width, c.height, c.bits, c.topDown, 1));
    bitmap.LoadFromStream(first);
    const uint8_t* pixels = bitmap.ScanLine(0);

    const std::vector<uint8_t> file = MakeBmp(c.width, c.height, c.bits, !c.topDown, 99);
    TMemoryStream second = MemoryOf(file);
    bitmap.LoadFromStream(second);
    EXPECT_EQ(bitmap.ScanLine(0), pixels);
    EXPECT_EQ(Rows(bitmap), Expected(file, c.width, c.height, c.bits, !c.topDown));

    const std::vector<uint8_t> wider = MakeBmp(c.width + 1, c.height, c.bits, c.topDown, 7);
    TMemoryStream third = MemoryOf(wider);
    bitmap.LoadFromStream(third);
    EXPECT_EQ(bitmap.Width(), c.width + 1);
    EXPECT_EQ(Rows(bitmap), Expected(wider, c.width + 1, c.height, c.bits, c.topDown));
  }
}

// Pixels of the same size are not touched by a file that fails its checks
// (from memory) or whose rows cannot all be read (from another stream).
TEST(TBitmapLoad, FailuresLeaveReusablePixelsAsTheyWere) {
  const std::vector<uint8_t> good = MakeBmp(4, 4, 24, false, 5);
  TBitmap bitmap;
  TMemoryStream goodStream = MemoryOf(good);
  bitmap.LoadFromStream(goodStream);
  const std::vector<uint8_t> before = Rows(bitmap);

  std::vector<uint8_t> truncated = MakeBmp(4, 4, 24, false, 77);
  truncated.resize(truncated.size() - 1);
  TMemoryStream truncatedStream = MemoryOf(truncated);
  EXPECT_THROW(bitmap.LoadFromStream(truncatedStream), EInvalidGraphic);
  EXPECT_EQ(Rows(bitmap), before);

  const std::vector<uint8_t> other = MakeBmp(4, 4, 24, false, 77);
  TPlainStream failing(other, static_cast<int64_t>(other.size()) - 10);
  EXPECT_THROW(bitmap.LoadFromStream(failing), EReadError);
  EXPECT_EQ(Rows(bitmap), before);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

}  // namespace
