// The pattern dissolve's brushes as BMP files: the bitmap resources that
// the Windows build compiles in are made from the effect unit's rows, and
// decode back to exactly those rows.

#include "show/pattern_resource.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A 1-bit 8 x 8 BMP file: colour 0 and colour 1 as given (blue, green, red),
// pixel rows as stored, bottom-up for a positive height.
std::vector<uint8_t> MakeBmp(const uint8_t stored[8], int height = 8, uint32_t color0 = 0x000000,
                             uint32_t color1 = 0xFFFFFF, uint16_t bitCount = 1, int width = 8) {
  std::vector<uint8_t> b(14 + 40 + 8 + 32, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 14 + 40 + 8);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bitCount);
  Put32(b, 46, 2);
  Put32(b, 54, color0);
  Put32(b, 58, color1);
  for (int y = 0; y < 8; ++y) b[62 + 4 * static_cast<size_t>(y)] = stored[y];
  return b;
}

constexpr uint8_t kRows[8] = {0x80, 0x41, 0x22, 0x14, 0x08, 0x00, 0xFF, 0x0F};

std::vector<uint8_t> Rows(const uint8_t* rows) { return std::vector<uint8_t>(rows, rows + 8); }

TEST(PatternRowsFromBmp, ReadsBottomUpAndTopDownFilesWithEitherColourOrder) {
  uint8_t bottomUp[8], topDown[8], inverted[8];
  for (int y = 0; y < 8; ++y) {
    bottomUp[7 - y] = static_cast<uint8_t>(~kRows[y]);  // colour 0 black
    topDown[y] = static_cast<uint8_t>(~kRows[y]);
    inverted[7 - y] = kRows[y];  // colour 0 white, colour 1 black
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bmp;
  } cases[] = {
      {"bottom-up", MakeBmp(bottomUp)},
      {"top-down", MakeBmp(topDown, -8)},
      {"white first", MakeBmp(inverted, 8, 0xFFFFFF, 0x000000)},
  };
  for (const Case& c : cases) {
    uint8_t rows[8] = {};
    ASSERT_TRUE(PatternRowsFromBmp(c.bmp, rows)) << c.name;
    EXPECT_EQ(Rows(rows), Rows(kRows)) << c.name;
  }
}

TEST(PatternRowsFromBmp, RefusesOtherFilesAndLeavesTheRows) {
  const uint8_t stored[8] = {};
  std::vector<uint8_t> truncated = MakeBmp(stored);
  truncated.resize(truncated.size() - 1);
  std::vector<uint8_t> notBmp = MakeBmp(stored);
  notBmp[0] = 'X';
  std::vector<uint8_t> compressed = MakeBmp(stored);
  compressed[30] = 1;
  std::vector<uint8_t> pixelsPastEnd = MakeBmp(stored);
  Put32(pixelsPastEnd, 10, 0xFFFFFFF0u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bmp;
  } cases[] = {
      {"empty", {}},
      {"truncated", truncated},
      {"not a BMP", notBmp},
      {"compressed", compressed},
      {"pixels past the end", pixelsPastEnd},
      {"grey colour", MakeBmp(stored, 8, 0x000000, 0x808080)},
      {"8 bits", MakeBmp(stored, 8, 0, 0xFFFFFF, 8)},
      {"16 wide", MakeBmp(stored, 8, 0, 0xFFFFFF, 1, 16)},
      {"7 high", MakeBmp(stored, 7)},
  };
  for (const Case& c : cases) {
    uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(PatternRowsFromBmp(c.bmp, rows)) << c.name;
    EXPECT_EQ(rows[0], 1) << c.name;
    EXPECT_EQ(rows[7], 8) << c.name;
  }
}

// Runs the build's resource script generator over the effect unit and
// returns each resource's bytes as the resource compiler stores them.
std::map<std::string, std::vector<uint8_t>> GeneratedResources(const fs::path& dir) {
  const fs::path root = fs::path(ZEMBRA_TEST_DATA_DIR) / ".." / "..";
  const fs::path rc = dir / "patterns.rc";
  const std::string command = "cmake -DSOURCE=\"" + (root / "src/show/bgeffect.cpp").string() + "\" -DOUTPUT=\"" +
                              rc.string() + "\" -P \"" + (root / "cmake/pattern_resources.cmake").string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(rc);
  std::stringstream text;
  text << in.rdbuf();
  // NAME 2 BEGIN words END: each number is a 16-bit word, low byte first.
  std::map<std::string, std::vector<uint8_t>> resources;
  const std::string all = text.str();
  const std::regex block(R"((\w+) 2\s+BEGIN([^E]*)END)");
  const std::regex number(R"(0x[0-9A-Fa-f]+|\d+)");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), block); it != std::sregex_iterator(); ++it) {
    std::vector<uint8_t>& bytes = resources[(*it)[1]];
    const std::string words = (*it)[2];
    for (auto w = std::sregex_iterator(words.begin(), words.end(), number); w != std::sregex_iterator(); ++w) {
      const unsigned long value = std::stoul(w->str(), nullptr, 0);
      bytes.push_back(static_cast<uint8_t>(value & 0xFF));
      bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
  }
  return resources;
}

TEST(PatternResources, TheEightBrushResourcesAreTheUnitsRows) {
  const showfixture::TempDir dir("zembra-patterns");
  const auto resources = GeneratedResources(dir.Path());
  ASSERT_EQ(resources.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    const std::string name = "BRUSH" + std::to_string(k);
    ASSERT_TRUE(resources.count(name)) << name;
    const std::vector<uint8_t>& resource = resources.at(name);
    // A bitmap resource is a BMP file without its file header: 40 bytes of
    // info header, 2 colours, 8 rows of 4 bytes.
    ASSERT_EQ(resource.size(), 80u) << name;
    std::vector<uint8_t> file(14 + resource.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, 14 + 80);
    Put32(file, 10, 14 + 40 + 8);
    for (size_t i = 0; i < resource.size(); ++i) file[14 + i] = resource[i];
    uint8_t rows[8] = {};
    ASSERT_TRUE(PatternRowsFromBmp(file, rows)) << name;
    EXPECT_EQ(Rows(rows), Rows(DissolvePatternRows(k))) << name;
  }
  // The densest pattern has 60 black pixels of 64, the lightest 4.
  int lightest = 0, densest = 0;
  for (int y = 0; y < 8; ++y) {
    lightest += __builtin_popcount(DissolvePatternRows(0)[y]);
    densest += __builtin_popcount(DissolvePatternRows(7)[y]);
  }
  EXPECT_EQ(lightest, 4);
  EXPECT_EQ(densest, 60);
}

}  // namespace
