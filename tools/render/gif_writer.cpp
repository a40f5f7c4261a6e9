/*
 * Packs 32-bit frames into GIF blocks and appends them to an open file. Open writes the header;
 * each AddFrame gets indices and a colour table from QuantizeFrame, runs the indices through
 * LzwEncode, cuts the code stream into sub-blocks and writes the result starting on the old
 * trailer byte. That step back relies on the trailer being the last byte, so Open and AddFrame
 * both end their output with one. QuantizeFrame tries an exact colour table first and turns to
 * MedianCut when a 257th colour appears.
 */
#include "render/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace {

// GIF stores 16-bit numbers low byte first: 640 (0x0280) goes out as 0x80, 0x02. Higher bits are
// dropped, so callers keep values within 0..65535.
void Put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Bits needed for a colour table of count entries (GIF tables have 2^bits
// entries, bits 1..8).
int TableBits(size_t count) {
  // Starts at 1 because the smallest table has two entries; 5 colours give 3 bits, 256 give 8.
  int bits = 1;
  while ((size_t{1} << bits) < count) ++bits;
  return bits;
}


// The 15-bit bucket of a BGRX pixel: 5 bits each of red, green, blue.
uint32_t Bucket(uint32_t pixel) {
  // Keeps the top five bits of each channel and ignores the fourth byte: 0xFF8040 gives 31, 16 and
  // 8, so bucket 31 * 1024 + 16 * 32 + 8 = 32264.
  return (((pixel >> 19) & 0x1F) << 10) | (((pixel >> 11) & 0x1F) << 5) | ((pixel >> 3) & 0x1F);
}
int BucketChannel(uint32_t bucket, int channel) { return static_cast<int>((bucket >> (10 - 5 * channel)) & 0x1F); }

// A box of buckets, split at the median of its widest channel until there
// are 256 boxes (or none can be split); each palette entry is the
// pixel-weighted mean of a box.
void MedianCut(const uint32_t* pixels, size_t count, std::vector<uint8_t>& indices,
               std::vector<uint8_t>& palette) {
  std::vector<uint32_t> histogram(1 << 15, 0);
  // The sums of the real channel values per bucket, so that a colour that
  // fills a bucket alone (black, white) keeps its exact value.
  std::vector<uint64_t> sums(size_t{3} << 15, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t bucket = Bucket(pixels[i]);
    ++histogram[bucket];
    sums[bucket * 3] += (pixels[i] >> 16) & 0xFF;
    sums[bucket * 3 + 1] += (pixels[i] >> 8) & 0xFF;
    sums[bucket * 3 + 2] += pixels[i] & 0xFF;
  }
  // The buckets that occur, each once. Boxes are ranges of this list, so sorting inside one box
  // leaves the others intact.
  std::vector<uint32_t> buckets;
  for (uint32_t b = 0; b < histogram.size(); ++b) {
    if (histogram[b] != 0) buckets.push_back(b);
  }
  struct Box {
    size_t begin, end;  // range of buckets
  };
  std::vector<Box> boxes{{0, buckets.size()}};
  // Returns the largest spread and sets channel to it; the strict comparison gives a tie to red,
  // then green.
  auto widest = [&](const Box& box, int& channel) {
    int best = -1;
    for (int c = 0; c < 3; ++c) {
      int lo = 31, hi = 0;
      for (size_t i = box.begin; i < box.end; ++i) {
        lo = std::min(lo, BucketChannel(buckets[i], c));
        hi = std::max(hi, BucketChannel(buckets[i], c));
      }
      if (hi - lo > best) {
        best = hi - lo;
        channel = c;
      }
    }
    return best;
  };
  while (boxes.size() < 256) {
    // Split the box with the most pixels among those that can be split.
    size_t pick = boxes.size();
    uint64_t most = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      uint64_t weight = 0;
      for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) weight += histogram[buckets[i]];
      if (weight > most) {
        most = weight;
        pick = b;
      }
    }
    // Boxes of a single bucket were skipped, so when no others are left pick keeps its start value
    // and the palette ends up with fewer than 256 colours.
    if (pick == boxes.size()) break;
    Box box = boxes[pick];
    int channel = 0;
    widest(box, channel);
    std::sort(buckets.begin() + static_cast<std::ptrdiff_t>(box.begin),
              buckets.begin() + static_cast<std::ptrdiff_t>(box.end),
              [channel](uint32_t a, uint32_t b) { return BucketChannel(a, channel) < BucketChannel(b, channel); });
    // Walks the sorted buckets until half the box's pixels are passed, stopping before the last
    // bucket so that both parts get at least one. Weights 1, 1, 6 give half = 4; the sum is 2
    // after two buckets, and the cut falls before the third.
    uint64_t half = 0, seen = 0;
    for (size_t i = box.begin; i < box.end; ++i) half += histogram[buckets[i]];
    half /= 2;
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      seen += histogram[buckets[i]];
      cut = i + 1;
      if (seen >= half) break;
    }
    boxes[pick] = Box{box.begin, cut};
    boxes.push_back(Box{cut, box.end});
  }
  // Each box's mean colour.
  palette.clear();
  // Maps a bucket to its box number, so that each pixel below needs one lookup instead of a
  // search.
  std::vector<uint8_t> bucketIndex(histogram.size(), 0);
  for (size_t b = 0; b < boxes.size(); ++b) {
    uint64_t sum[3] = {0, 0, 0}, weight = 0;
    for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      const uint32_t bucket = buckets[i];
      for (int c = 0; c < 3; ++c) sum[c] += sums[bucket * 3 + c];
      weight += histogram[bucket];
      bucketIndex[bucket] = static_cast<uint8_t>(b);
    }
    for (int c = 0; c < 3; ++c) {
      // Adding half the weight rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
      palette.push_back(static_cast<uint8_t>(weight != 0 ? (sum[c] + weight / 2) / weight : 0));
    }
  }
  for (size_t i = 0; i < count; ++i) indices[i] = bucketIndex[Bucket(pixels[i])];
}

}  // namespace

void QuantizeFrame(const uint32_t* pixels, size_t count, std::vector<uint8_t>& indices,
                   std::vector<uint8_t>& palette) {
  indices.resize(count);
  palette.clear();
  // Exact colours first; more than 256 falls back to the cube.
  std::unordered_map<uint32_t, uint8_t> exact;
  bool fits = true;
  for (size_t i = 0; i < count && fits; ++i) {
    // Without the mask, pixels that differ just in the unused fourth byte would take separate
    // entries.
    const uint32_t color = pixels[i] & 0xFFFFFF;
    auto found = exact.find(color);
    if (found != exact.end()) {
      indices[i] = found->second;
      continue;
    }
    // Tested before the index is made, since a 257th entry would need index 256, which does not
    // fit in a byte.
    if (exact.size() == 256) {
      fits = false;
      break;
    }
    const auto index = static_cast<uint8_t>(exact.size());
    exact.emplace(color, index);
    indices[i] = index;
    palette.push_back(static_cast<uint8_t>(color >> 16));
    palette.push_back(static_cast<uint8_t>(color >> 8));
    palette.push_back(static_cast<uint8_t>(color));
  }
  if (!fits) MedianCut(pixels, count, indices, palette);
  // The format can state just powers of two as table sizes: 5 colours are padded to 8 entries, a
  // single colour to 2.
  const size_t entries = size_t{1} << TableBits(std::max<size_t>(palette.size() / 3, 2));
  palette.resize(entries * 3, 0);
}

// Extends the current string while the table knows it; when the next index breaks it, emits its
// code and stores the longer string under a new code. With minCodeSize 2, the indices 1 1 1 give
// clear (4), 1, then 6 (the string 1 1 just stored), then end (5).
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize) {
  std::vector<uint8_t> out;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  constexpr int kMaxCode = 4095;
  int codeSize = minCodeSize + 1;
  int nextCode = endCode + 1;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  auto emit = [&](int code) {
    // Codes are packed from the low bit up. At most 7 bits wait between calls, so a 12-bit code
    // fits the buffer easily.
    bitBuffer |= static_cast<uint32_t>(code) << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
      out.push_back(static_cast<uint8_t>(bitBuffer & 0xFF));
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  // The string table: (prefix code, next index) -> code.
  std::unordered_map<uint32_t, int> table;
  table.reserve(8192);
  emit(clearCode);
  if (!indices.empty()) {
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      const uint8_t k = indices[i];
      const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | k;
      auto found = table.find(key);
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      emit(prefix);
      if (nextCode <= kMaxCode) {
        table.emplace(key, nextCode);
        // The decoder widens its codes one code later than the encoder
        // adds the entry, so widen once the new code no longer fits.
        if (nextCode == (1 << codeSize) && codeSize < 12) ++codeSize;
        ++nextCode;
      } else {
        // All 4096 codes are taken. The clear code must go out before codeSize is reset, because
        // the decoder still reads it at the old width.
        emit(clearCode);
        table.clear();
        codeSize = minCodeSize + 1;
        nextCode = endCode + 1;
      }
      prefix = k;
    }
    emit(prefix);
  }
  emit(endCode);
  if (bitCount > 0) out.push_back(static_cast<uint8_t>(bitBuffer & 0xFF));
  return out;
}

TGifWriter::~TGifWriter() {
  // A destructor cannot report a failure, so callers who need to know whether closing worked call
  // Close themselves.
  std::string ignored;
  Close(ignored);
}

bool TGifWriter::WriteBytes(const std::vector<uint8_t>& bytes, std::string& error) {
  // Flushing after each write hands the new trailer to the system and brings out write errors
  // while the caller can still be told.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TGifWriter::Open(const std::string& path, int width, int height, std::string& error) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    error = "a GIF frame must be 1 to 65535 pixels each way";
    return false;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  width_ = width;
  height_ = height;
  std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(head, width);
  Put16(head, height);
  head.push_back(0x70);  // no global table; 8 bits of colour resolution
  head.push_back(0);     // background index
  head.push_back(0);     // square pixels
  // Loop forever.
  const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                          '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00};
  head.insert(head.end(), std::begin(loop), std::end(loop));
  head.push_back(0x3B);  // trailer
  return WriteBytes(head, error);
}

bool TGifWriter::AddFrame(const uint32_t* pixels, int delayCs, std::string& error) {
  if (file_ == nullptr) {
    error = "the GIF file is not open";
    return false;
  }
  std::vector<uint8_t> indices, palette;
  // The cast makes the product size_t: 65535 x 65535 would overflow an int.
  QuantizeFrame(pixels, static_cast<size_t>(width_) * height_, indices, palette);
  const int bits = TableBits(palette.size() / 3);
  // GIF asks for a minimum code size of at least 2, even with a two-colour table.
  const int minCodeSize = std::max(bits, 2);

  std::vector<uint8_t> out;
  // Graphic control: draw over the previous frame, this long.
  out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
  // Clamped because Put16 would wrap: 70000 would otherwise come out as 4464.
  Put16(out, std::clamp(delayCs, 0, 65535));
  out.insert(out.end(), {0x00, 0x00});
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width_);
  Put16(out, height_);
  // The low three bits hold the table size as bits - 1, so 256 entries give 0x87.
  out.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));  // local colour table
  out.insert(out.end(), palette.begin(), palette.end());
  out.push_back(static_cast<uint8_t>(minCodeSize));
  const std::vector<uint8_t> codes = LzwEncode(indices, minCodeSize);
  // A sub-block's length is one byte, hence the pieces: 600 bytes of codes become blocks of 255,
  // 255 and 90.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
               codes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // An empty sub-block ends the image data; the trailer follows.
  out.push_back(0x00);
  out.push_back(0x3B);
  // Over the trailer written last time.
  if (std::fseek(file_, -1, SEEK_END) != 0) {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  return WriteBytes(out, error);
}

bool TGifWriter::Close(std::string& error) {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  // Cleared even when fclose fails, as the stream is gone either way; a second Close or the
  // destructor then does nothing.
  file_ = nullptr;
  if (!closed) error = path_ + ": " + std::strerror(errno);
  return closed;
}
