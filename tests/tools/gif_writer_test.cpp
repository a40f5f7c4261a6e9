#include "render/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// A GIF LZW decoder written the way viewers write it, to check the encoder
// against.
std::vector<uint8_t> LzwDecode(const std::vector<uint8_t>& data, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    table.clear();
    for (int i = 0; i < clear + 2; ++i) table.push_back({static_cast<uint8_t>(i)});
  };
  reset();
  int codeSize = minCodeSize + 1;
  size_t bitPos = 0;
  int previous = -1;
  std::vector<uint8_t> out;
  while (bitPos + codeSize <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < codeSize; ++b, ++bitPos) {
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
      EXPECT_EQ(code, static_cast<int>(table.size())) << "code out of the table";
      if (previous < 0) return out;
      entry = table[previous];
      entry.push_back(table[previous][0]);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    if (previous >= 0 && table.size() < 4096) {
      std::vector<uint8_t> added = table[previous];
      added.push_back(entry[0]);
      table.push_back(added);
      if (table.size() == (size_t{1} << codeSize) && codeSize < 12) ++codeSize;
    }
    previous = code;
  }
  return out;
}

TEST(GifLzw, RoundTripsAcrossCodeWidthsAndTableResets) {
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

TEST(GifQuantize, FewColoursStayExactManyGoToTheCube) {
  std::vector<uint8_t> indices, palette;
  const uint32_t two[] = {0x123456, 0xABCDEF, 0x123456};
  QuantizeFrame(two, 3, indices, palette);
  ASSERT_EQ(palette.size(), 2u * 3);
  EXPECT_EQ(indices, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(palette[0], 0x12);  // red first in a GIF table
  EXPECT_EQ(palette[5], 0xEF);

  std::vector<uint32_t> ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint32_t>(i * 0x010101 % 0x1000000) ^ (i << 16);
  ramp[0] = 0xFFFFFF;  // white
  ramp[1] = 0x000000;  // black
  ramp[2] = 0x00FF00;  // pure green
  QuantizeFrame(ramp.data(), ramp.size(), indices, palette);
  ASSERT_EQ(palette.size(), 256u * 3);
  auto rgb = [&](uint8_t index) {
    return (palette[index * 3] << 16) | (palette[index * 3 + 1] << 8) | palette[index * 3 + 2];
  };
  EXPECT_EQ(rgb(indices[0]), 0xFFFFFF);
  EXPECT_EQ(rgb(indices[1]), 0x000000);
  EXPECT_EQ(rgb(indices[2]), 0x00FF00);
  for (uint8_t index : indices) EXPECT_LT(index, kCubeColors);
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
  while (at < bytes.size() && bytes[at] != 0x3B) {
    if (bytes[at] == 0x21 && bytes[at + 1] == 0xF9) {
      delays.push_back(bytes[at + 4] | (bytes[at + 5] << 8));
      at += 8;
      continue;
    }
    ASSERT_EQ(bytes[at], 0x2C);
    const int bits = (bytes[at + 9] & 7) + 1;
    at += 10 + 3 * (size_t{1} << bits);
    const int minCode = bytes[at++];
    std::vector<uint8_t> data;
    while (bytes[at] != 0) {
      data.insert(data.end(), bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
      at += 1 + bytes[at];
    }
    ++at;
    frames.push_back(LzwDecode(data, minCode));
  }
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
