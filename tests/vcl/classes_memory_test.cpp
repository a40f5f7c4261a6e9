// TMemoryStream's memory: bytes that growth adds are zero even where the
// stream's kept memory held other bytes, SetSizeForOverwrite and
// SetCapacity keep content and position, and memory kept within Capacity()
// is reused without moving.

#include <gtest/gtest.h>

#include <string>

#include "vcl/Classes.h"

namespace {

using namespace std::string_literals;

std::string Bytes(const TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

TMemoryStream StreamOf(const std::string& text) {
  TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  return s;
}

// Shrinking keeps the old bytes in memory; growing again must not show them.
TEST(TMemoryStreamMemory, GrowthIsZeroWhereTheKeptMemoryHeldOldBytes) {
  TMemoryStream s = StreamOf("abcdef");
  s.SetSize(2);
  s.SetSize(6);
  EXPECT_EQ(Bytes(s), "ab\0\0\0\0"s);

  // A write past the end zeroes the gap before it, not what it writes.
  TMemoryStream w = StreamOf("abcdef");
  w.SetSize(1);
  w.SetPosition(4);
  w.WriteBuffer("XY", 2);
  EXPECT_EQ(Bytes(w), "a\0\0\0XY"s);

  // Clear keeps the memory, and the next growth is zero too.
  TMemoryStream c = StreamOf("abcdef");
  const int64_t capacity = c.Capacity();
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
  EXPECT_EQ(c.Capacity(), capacity);
  c.SetSize(3);
  EXPECT_EQ(Bytes(c), "\0\0\0"s);
}

TEST(TMemoryStreamMemory, SetSizeForOverwriteWithinTheCapacityKeepsMemoryAndPrefix) {
  TMemoryStream s = StreamOf("abc");
  s.SetCapacity(4096);
  ASSERT_GE(s.Capacity(), 4096);
  const uint8_t* memory = s.Memory();
  s.SetSizeForOverwrite(4096);
  EXPECT_EQ(s.Size(), 4096);
  EXPECT_EQ(s.Memory(), memory);
  EXPECT_EQ(Bytes(s).substr(0, 3), "abc");

  // Shrinking clamps the position, as SetSize does; negative sizes are 0.
  s.SetPosition(4000);
  s.SetSizeForOverwrite(10);
  EXPECT_EQ(s.Position(), 10);
  s.SetSizeForOverwrite(-1);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TMemoryStreamMemory, SetCapacityGivesMemoryBackDownToTheSize) {
  TMemoryStream s = StreamOf("abcdef");
  s.SetCapacity(1 << 20);
  EXPECT_GE(s.Capacity(), 1 << 20);
  s.SetPosition(2);

  s.SetCapacity(0);  // never below the size
  EXPECT_EQ(s.Capacity(), 6);
  EXPECT_EQ(Bytes(s), "abcdef");
  EXPECT_EQ(s.Position(), 2);

  s.Clear();
  s.SetCapacity(-5);
  EXPECT_EQ(s.Capacity(), 0);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(Bytes(s), "z");
}

}  // namespace
