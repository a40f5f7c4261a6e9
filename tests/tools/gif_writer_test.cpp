/*
 * Tests GIF writing from the inside out: first the LZW coder, then the reduction of a frame to a
 * palette and indices, then whole files. LzwDecode serves both the round trips and the file test,
 * where it turns the image data back into palette indices. The file test reads the blocks by hand,
 * so delays, colour table sizes and the position of the trailer are checked byte by byte.
 */
#include "render/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// A GIF LZW decoder written the way viewers write it, to check the encoder
// against.
std::vector<uint8_t> LzwDecode(const std::vector<uint8_t>& data, int minCodeSize) {
  // The two codes after the plain symbols are reserved. For a minimum size of 2 the symbols are 0
  // to 3, clear is 4, end is 5, the first string gets 6, and reading starts with 3-bit codes.
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    table.clear();
    // The clear and end codes get filler entries too, so that an index into the table equals the
    // code and the first added string lands at clear + 2.
    for (int i = 0; i < clear + 2; ++i) table.push_back({static_cast<uint8_t>(i)});
  };
  reset();
  int codeSize = minCodeSize + 1;
  size_t bitPos = 0;
  int previous = -1;
  std::vector<uint8_t> out;
  // Data that stops without an end code leaves the loop here, before a read past the last byte.
  while (bitPos + codeSize <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < codeSize; ++b, ++bitPos) {
      // GIF packs codes from the lowest bit of each byte upwards, and a code may run across bytes.
      code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << b;
    }
    if (code == clear) {
      reset();
      codeSize = minCodeSize + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    std::vector<uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[code];
    } else {
      // A code may name the very string that this step is about to add. That string is the
      // previous one plus its own first symbol: for input 7 7 7 at 8 bits the codes are 7 and 258,
      // and 258 arrives while the table has 258 entries, so it decodes to 7 7.
      EXPECT_EQ(code, static_cast<int>(table.size())) << "code out of the table";
      if (previous < 0) return out;
      entry = table[previous];
      entry.push_back(table[previous][0]);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    // The first code after a clear has no predecessor and adds nothing. A full table of 4096 stays
    // as it is until the next clear.
    if (previous >= 0 && table.size() < 4096) {
      std::vector<uint8_t> added = table[previous];
      added.push_back(entry[0]);
      table.push_back(added);
      // The width grows as soon as the table fills the current one: at 512 entries codes go from 9
      // to 10 bits. The encoder has to switch at the same code, or everything after it is misread.
      // Twelve bits is the limit of the format.
      if (table.size() == (size_t{1} << codeSize) && codeSize < 12) ++codeSize;
    }
    previous = code;
  }
  return out;
}

TEST(GifLzw, RoundTripsAcrossCodeWidthsAndTableResets) {
  // The fixed seed gives the same input on each run.
  std::mt19937 random(7);
  struct Case {
    const char* name;
    int minCodeSize;
    size_t length;
    int alphabet;  // symbols drawn from 0..alphabet-1
  };
  const Case cases[] = {
      {"empty", 2, 0, 4},          {"one symbol", 2, 1, 4},
      {"runs of one value", 8, 100000, 1},  // long strings, few codes
      {"noise fills the table", 8, 200000, 256},
      {"two colours", 2, 50000, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> input(c.length);
    for (auto& v : input) v = static_cast<uint8_t>(random() % c.alphabet);
    EXPECT_EQ(LzwDecode(LzwEncode(input, c.minCodeSize), c.minCodeSize), input) << c.name;
  }
}

TEST(GifQuantize, FewColoursStayExactManyGetAPaletteOfTheirOwn) {
  std::vector<uint8_t> indices, palette;
  const uint32_t two[] = {0x123456, 0xABCDEF, 0x123456};
  QuantizeFrame(two, 3, indices, palette);
  ASSERT_EQ(palette.size(), 2u * 3);
  // Indices follow the first appearance of a colour in the frame.
  EXPECT_EQ(indices, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(palette[0], 0x12);  // red first in a GIF table
  EXPECT_EQ(palette[5], 0xEF);

  // A grey ramp of 256 levels, a red ramp of 256 and a few pixels of one
  // rare blue: more than 256 colours.
  std::vector<uint32_t> frame;
  // Black is in both ramps, so the frame has 256 + 255 + 1 = 512 distinct colours.
  for (uint32_t v = 0; v < 256; ++v) frame.push_back(v * 0x010101);
  for (uint32_t v = 0; v < 256; ++v) frame.push_back(v << 16);
  for (int i = 0; i < 3; ++i) frame.push_back(0x0000C0);
  QuantizeFrame(frame.data(), frame.size(), indices, palette);
  ASSERT_LE(palette.size(), 256u * 3);
  ASSERT_EQ(indices.size(), frame.size());
  for (size_t i = 0; i < frame.size(); ++i) {
    const uint8_t k = indices[i];
    const int got[3] = {palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2]};
    const int want[3] = {static_cast<int>((frame[i] >> 16) & 0xFF), static_cast<int>((frame[i] >> 8) & 0xFF),
                         static_cast<int>(frame[i] & 0xFF)};
    for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(got[c] - want[c]), 12) << "pixel " << i << " channel " << c;
  }

  // Colours alone in their 5-bit bucket (here black and white among
  // mid-tones) stay exact.
  std::vector<uint32_t> midTones = {0x000000, 0xFFFFFF};
  // Green and blue together make 300 different tones, 256 with blue 100 and 44 with blue 150, so
  // the palette cannot hold every colour.
  for (uint32_t i = 0; i < 300; ++i) midTones.push_back(0x800000 | ((i % 256) << 8) | (100 + i / 256 * 50));
  QuantizeFrame(midTones.data(), midTones.size(), indices, palette);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(palette[indices[0] * 3 + c], 0);
    EXPECT_EQ(palette[indices[1] * 3 + c], 255);
  }

  // Noise of 4000 colours: the 256 entries still keep every pixel close.
  std::vector<uint32_t> noise(4000);
  uint32_t seed = 1;
  // The shift leaves the upper 24 bits of the generator's state as a colour.
  for (uint32_t& p : noise) p = (seed = seed * 1103515245u + 12345u) >> 8;
  QuantizeFrame(noise.data(), noise.size(), indices, palette);
  ASSERT_EQ(palette.size(), 256u * 3);
  double error = 0;
  for (size_t i = 0; i < noise.size(); ++i) {
    const uint8_t k = indices[i];
    error += std::abs(palette[k * 3] - static_cast<int>((noise[i] >> 16) & 0xFF)) +
             std::abs(palette[k * 3 + 1] - static_cast<int>((noise[i] >> 8) & 0xFF)) +
             std::abs(palette[k * 3 + 2] - static_cast<int>(noise[i] & 0xFF));
  }
  // The error adds up three channels, so the limit is 20 levels a channel on average.
  EXPECT_LT(error / noise.size(), 3 * 20.0) << "mean error per pixel";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(GifWriter, WritesAValidLoopingAnimationAfterEveryFrame) {
  const std::string path = (std::filesystem::temp_directory_path() / "zembra-gif-writer-test.gif").string();
  TGifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.Open(path, 3, 2, error)) << error;
  const uint32_t first[6] = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000};
  ASSERT_TRUE(gif.AddFrame(first, 50, error)) << error;
  std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // Width and height are 16-bit little-endian; these are their low bytes.
  EXPECT_EQ(bytes[6], 3);
  EXPECT_EQ(bytes[8], 2);
  EXPECT_EQ(bytes.back(), 0x3B) << "complete after one frame";
  const size_t oneFrame = bytes.size();

  const uint32_t second[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(gif.AddFrame(second, 25, error)) << error;
  ASSERT_TRUE(gif.Close(error)) << error;
  bytes = ReadAll(path);
  EXPECT_EQ(bytes.back(), 0x3B);
  EXPECT_GT(bytes.size(), oneFrame);
  // Exactly one trailer: the first one was overwritten by the second frame.
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("NETSCAPE2.0"), std::string::npos);

  // Walk the blocks: two image descriptors with the delays asked for, and
  // the first frame's pixels decode back.
  size_t at = 13 + 19;
  std::vector<int> delays;
  std::vector<std::vector<uint8_t>> frames;
  // The walk starts at 32, past the 13 bytes of header and screen descriptor and the 19 of the
  // looping extension.
  while (at < bytes.size() && bytes[at] != 0x3B) {
    if (bytes[at] == 0x21 && bytes[at + 1] == 0xF9) {
      // The delay lies low byte first after the introducer, label, size and flags; the whole
      // extension takes 8 bytes.
      delays.push_back(bytes[at + 4] | (bytes[at + 5] << 8));
      at += 8;
      continue;
    }
    ASSERT_EQ(bytes[at], 0x2C);
    const int bits = (bytes[at + 9] & 7) + 1;
    // Skips the 10-byte image descriptor and the frame's own colour table: with 1 bit that is 2
    // entries of 3 bytes, 16 bytes in all.
    at += 10 + 3 * (size_t{1} << bits);
    const int minCode = bytes[at++];
    std::vector<uint8_t> data;
    // Image data comes in blocks, each led by its length; a length of zero ends them.
    while (bytes[at] != 0) {
      data.insert(data.end(), bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
      at += 1 + bytes[at];
    }
    ++at;
    frames.push_back(LzwDecode(data, minCode));
  }
  // A trailer left between the frames would have stopped the walk before the last byte.
  EXPECT_EQ(at, bytes.size() - 1);
  EXPECT_EQ(delays, (std::vector<int>{50, 25}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{0, 0, 1, 1, 1, 0}));
  std::remove(path.c_str());
}

TEST(GifWriter, RefusesSizesAGifCannotHold) {
  TGifWriter gif;
  std::string error;
  EXPECT_FALSE(gif.Open("/tmp/never.gif", 0, 10, error));
  EXPECT_FALSE(gif.Open("/tmp/never.gif", 70000, 10, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
