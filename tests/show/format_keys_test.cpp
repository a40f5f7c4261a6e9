// The show format's own list against what reads and writes packages: every
// settings key of the list is in the packer's table with its section and
// form, no directory key is, no two names differ only in letter case (the
// engine finds keys ignoring it), the constants spell the list's names; the
// layout's numbers and the stored effect numbers at their bounds.

#include "show/format/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "pack/lib/package_writer.h"
#include "pack/lib/setting_keys.h"
#include "show/format/effect_number.h"
#include "show/format/layout.h"
#include "show/package.h"
#include "vcl/SysUtils.h"

namespace {

using format::KeyIndex;
using format::KeyKind;

// A key of the row with its indices filled in: 7 for a slot or logo, frame
// 3 of logo 10.
std::string Spelt(const format::KeyRow& row) {
  switch (row.index) {
    case KeyIndex::None:
      return std::string(row.name);
    case KeyIndex::Slot:
    case KeyIndex::Logo:
      return IndexedKey(row.name, 7);
    case KeyIndex::Frame:
      return FrameKey(row.name, 3, 10);
  }
  return {};
}

TEST(FormatKeys, EverySettingsKeyIsInThePackersTableWithItsSectionAndFormAndNoDirectoryKeyIs) {
  int settingsKeys = 0;
  for (const format::KeyRow& row : format::kKeys) {
    const std::string key = Spelt(row);
    SCOPED_TRACE(key);
    const SettingKeyMatch match = FindSettingKey(key);
    if (row.section == format::kDirectorySection) {
      EXPECT_EQ(match.key, nullptr);
      continue;
    }
    ++settingsKeys;
    ASSERT_NE(match.key, nullptr);
    EXPECT_EQ(match.key->section, row.section);
    const KeyForm form = row.kind == KeyKind::Flag     ? KeyForm::kFlag
                         : row.kind == KeyKind::Number ? KeyForm::kNumber
                                                       : KeyForm::kText;
    EXPECT_EQ(match.key->form, form);
    EXPECT_GE(row.section, 1);
    EXPECT_LE(row.section, format::kSettingsSections);
    switch (row.index) {
      case KeyIndex::None:
        EXPECT_EQ(match.indices[0], -1);
        break;
      case KeyIndex::Slot:
      case KeyIndex::Logo:
        EXPECT_EQ(match.indices[0], 7);
        break;
      case KeyIndex::Frame:
        EXPECT_EQ(match.indices[0], 3);
        EXPECT_EQ(match.indices[1], 10);
        break;
    }
  }
  // The packer's table had 115 settings keys; the list has them all and
  // the 19 of the directory.
  EXPECT_EQ(settingsKeys, 115);
  EXPECT_EQ(static_cast<int>(std::size(format::kKeys)), 115 + 19);
}

TEST(FormatKeys, NamesAreUniqueIgnoringLetterCaseAndTheConstantsSpellThem) {
  std::set<std::string> upper;
  for (const format::KeyRow& row : format::kKeys) {
    std::string name(row.name);
    for (char& c : name) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(upper.insert(name).second) << row.name;
  }
  EXPECT_STREQ(format::key::VideoScr, "VideoScr");
  EXPECT_STREQ(format::key::BgTranstype, "BgTranstype");
  EXPECT_EQ(IndexedKey(format::key::BgPointer, 12), "BgPointer12");
  EXPECT_EQ(FrameKey(format::key::Image, 1, 0), "Image1Logo0");
  EXPECT_EQ(IndexedKey(format::key::Option8Logo, 3), "Option8Logo3");
}

TEST(FormatLayout, TheDirectoryAtItsOffsetTheFilesAfterItsRoomTheSectionsBetweenAsterisks) {
  EXPECT_EQ(format::kPackageOffset, 620000);
  EXPECT_EQ(format::kFirstFileOffset, 630000);
  EXPECT_EQ(format::kSectionSeparator, std::string(43, '*'));
  EXPECT_EQ(format::kSettingsSections, 10);
  // The engine's reader and the packer's writer are at the same place.
  EXPECT_EQ(kPackageOffset, format::kPackageOffset);
  EXPECT_EQ(PackageWriter::kDirectoryOffset, format::kPackageOffset);
  EXPECT_EQ(PackageWriter::kFirstFileOffset, format::kFirstFileOffset);
}

TEST(FormatEffectNumber, StoredIsTheNumberMinusOneAndTheBoundsStay) {
  struct Case {
    int32_t number, stored;
  };
  const Case cases[] = {{1, 0}, {39, 38}, {40, 39}, {62, 61}, {0, -1}, {-5, -6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(format::StoredEffect(c.number), c.stored);
    EXPECT_EQ(format::EffectNumber(c.stored), c.number);
  }
  // A stored value at the top reads as the largest number, as the engine
  // clamped it; a number at the bottom stores as the smallest value.
  EXPECT_EQ(format::EffectNumber(INT32_MAX), INT32_MAX);
  EXPECT_EQ(format::EffectNumber(INT32_MAX - 1), INT32_MAX);
  EXPECT_EQ(format::EffectNumber(INT32_MIN), INT32_MIN + 1);
  EXPECT_EQ(format::StoredEffect(INT32_MIN), INT32_MIN);
  EXPECT_EQ(format::StoredEffect(INT32_MIN + 1), INT32_MIN);
  static_assert(format::EffectNumber(format::StoredEffect(17)) == 17);
}

}  // namespace
