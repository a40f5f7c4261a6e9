// The tools' number readers (tools/common/args): decimal digits within the
// option's range and nothing else, and the messages that name the option
// and its range. Then each tool on a bad number: the message names the
// option and its range, and the exit code is 2.

#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/args.h"
#include "show_fixture.h"
#include "tool_run.h"

namespace {

using toolargs::ReadInteger;
using toolargs::ReadMilliseconds;
using toolargs::ReadNumberList;
using toolargs::ReadSize;

// No row below expects 4242, so an output still holding it shows that the reader wrote nothing.
constexpr int64_t kUntouched = 4242;

// Each row checks two things at once: whether the text is taken, and what the output variable
// holds afterwards. A refused text has to leave the variable alone, so a caller's default survives
// a failed read.
TEST(ToolArgs, AnIntegerIsDecimalDigitsWithinItsRange) {
  struct Case {
    const char* text;
    int64_t min, max;
    std::optional<int64_t> value;  // nothing: refused
  };
  // Both 64-bit ends are paired with the number one step beyond them. 9223372036854775807 is taken
  // and 9223372036854775808 refused, so an overflow has to end in a refusal: wrapping round or
  // stopping at INT64_MAX would yield a number that wrongly passes the range check.
  const Case cases[] = {
      {"0", 0, 10, 0},
      {"240", 1, 240, 240},
      {"007", 0, 10, 7},  // leading zeros are digits, not octal
      {"010", 0, 100, 10},
      {"2147483647", 0, INT32_MAX, INT32_MAX},
      {"-5", -10, 10, -5},
      {"-0", -1, 1, 0},
      {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
      // Out of the range.
      {"241", 1, 240, std::nullopt},
      {"0", 1, 240, std::nullopt},
      {"2147483648", 0, INT32_MAX, std::nullopt},
      {"-11", -10, 10, std::nullopt},
      {"9223372036854775808", 0, INT64_MAX, std::nullopt},
      {"-9223372036854775809", INT64_MIN, INT64_MAX, std::nullopt},
      {"99999999999999999999", 0, INT64_MAX, std::nullopt},
      // A sign where the range has none, or a '+'.
      {"-1", 0, 10, std::nullopt},
      {"-0", 0, 10, std::nullopt},
      {"+5", 0, 10, std::nullopt},
      {"+5", -10, 10, std::nullopt},
      // Blanks, other bases, exponents, fractions, words.
      {" 5", 0, 10, std::nullopt},
      {"5 ", 0, 10, std::nullopt},
      {"\t5", 0, 10, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
      {"0X10", 0, 100, std::nullopt},
      {"1e3", 0, 10000, std::nullopt},
      {"1.0", 0, 10, std::nullopt},
      {"5a", 0, 10, std::nullopt},
      {"x", 0, 10, std::nullopt},
      {"\xd9\xa3", 0, 10, std::nullopt},  // an Arabic-Indic digit three
      {"", 0, 10, std::nullopt},
      {"-", -10, 10, std::nullopt},
      {"--5", -10, 10, std::nullopt},
      {"5-", -10, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    // The range belongs in the trace because the same text occurs under different ranges with
    // different results: "0" is taken in 0..10 and refused in 1..240, "-0" is taken in -1..1 and
    // refused in 0..10.
    SCOPED_TRACE(std::string("'") + c.text + "' in " + std::to_string(c.min) + ".." + std::to_string(c.max));
    int64_t value = kUntouched;
    EXPECT_EQ(ReadInteger(c.text, c.min, c.max, value), c.value.has_value());
    // For "241" in 1..240 the row holds no value, so value_or turns the expectation into 4242, the
    // number set just before the call.
    EXPECT_EQ(value, c.value.value_or(kUntouched));
  }
}

// The caller gives only the lower bound; the upper one is fixed at 2147483647. The output is an
// int64_t, in which 2147483648 would fit, so that row is refused by the range and not by the width
// of the type.
TEST(ToolArgs, MillisecondsRunFromTheGivenLeastToTheLongestRun) {
  struct Case {
    const char* text;
    int64_t min;
    std::optional<int64_t> value;
  };
  // "0" stands here twice, taken with a least of 0 and refused with a least of 1, which shows that
  // the bound passed in is the one applied.
  const Case cases[] = {
      {"0", 0, 0},
      {"60000", 1, 60000},
      {"2147483647", 0, INT32_MAX},
      {"2147483648", 0, std::nullopt},
      {"0", 1, std::nullopt},
      {"-1", 0, std::nullopt},
      {"1e10", 0, std::nullopt},
      {"9223372036854775807", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t value = kUntouched;
    EXPECT_EQ(ReadMilliseconds(c.text, c.min, value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(kUntouched));
  }
}

TEST(ToolArgs, ASizeIsWidthXHeightEachSideFromOneToTheMost) {
  struct Case {
    const char* text;
    // The largest value allowed for either side. 65536x1 passes only because its row raises this
    // to INT32_MAX; under 16384 the 16385 rows fail, once as width and once as height.
    int32_t most;
    int32_t width, height;  // 0 by 0: refused
  };
  // An 'x' is a separator and never part of a hexadecimal prefix. "0x10" is therefore width 0 by
  // height 10 and fails on the zero, and "0x280x0x1e0", which is 640 by 480 in hexadecimal, fails
  // for its extra separators. Leading zeros are plain digits, so "0640x0480" is 640 by 480.
  const Case cases[] = {
      {"800x600", 16384, 800, 600},
      {"800X600", 16384, 800, 600},
      {"4000x3000", 16384, 4000, 3000},
      {"1x1", 16384, 1, 1},
      {"16384x16384", 16384, 16384, 16384},
      {"321x239", 16384, 321, 239},
      {"0640x0480", 16384, 640, 480},
      {"65536x1", INT32_MAX, 65536, 1},
      {"16385x16", 16384, 0, 0},
      {"16x16385", 16384, 0, 0},
      {"99999999999x16", 16384, 0, 0},
      {"0x10", 16384, 0, 0},
      {"10x0", 16384, 0, 0},
      {"-640x480", 16384, 0, 0},
      {"640x-480", 16384, 0, 0},
      {"+640x480", 16384, 0, 0},
      {" 640x480", 16384, 0, 0},
      {"640x480 ", 16384, 0, 0},
      {"640 x 480", 16384, 0, 0},
      {"0x10x20", 16384, 0, 0},
      {"10x10x20", 16384, 0, 0},
      {"0x280x0x1e0", 16384, 0, 0},
      {"10by10", 16384, 0, 0},
      {"640,480", 16384, 0, 0},
      {"640*480", 16384, 0, 0},
      {"80", 16384, 0, 0},
      {"x10", 16384, 0, 0},
      {"10x", 16384, 0, 0},
      {"x", 16384, 0, 0},
      {"", 16384, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Two different start values that no row uses as a side. In "640x-480" the width is good and
    // only the height is bad; width must still be 7 afterwards, so the reader may not store one
    // side before it has accepted both.
    int32_t width = 7, height = 9;
    const bool taken = ReadSize(c.text, c.most, width, height);
    // A width of 0 can mark refusal in the table because no accepted side is ever 0.
    EXPECT_EQ(taken, c.width != 0);
    EXPECT_EQ(width, taken ? c.width : 7);
    EXPECT_EQ(height, taken ? c.height : 9);
  }
}

TEST(ToolArgs, AListIsNumbersSeparatedByCommas) {
  struct Case {
    const char* text;
    int64_t min, max;
    // How many numbers the list must hold; 0 allows any number from one up. "1,2,3" is taken with
    // 3 and refused with 2, while the empty text is refused even with 0.
    size_t count;
    std::optional<std::vector<int64_t>> values;
  };
  // The output starts with one element, so appending instead of replacing would show: "5" has to
  // give {5}, not {4242, 5}. It also catches a half-finished read, since "5,x" has to leave {4242}
  // although its first number is good.
  const std::vector<int64_t> untouched = {kUntouched};
  const Case cases[] = {
      {"0,500,1000", 0, INT32_MAX, 0, std::vector<int64_t>{0, 500, 1000}},
      {"1500,0", 0, INT32_MAX, 0, std::vector<int64_t>{1500, 0}},
      {"5", 0, INT32_MAX, 0, std::vector<int64_t>{5}},
      {"100,-400", INT32_MIN, INT32_MAX, 2, std::vector<int64_t>{100, -400}},
      {"1,2,3", 0, 9, 3, std::vector<int64_t>{1, 2, 3}},
      {"1", 0, 9, 2, std::nullopt},      // too few
      {"1,2,3", 0, 9, 2, std::nullopt},  // too many
      {"0,-5", 0, INT32_MAX, 0, std::nullopt},
      {"2147483648", 0, INT32_MAX, 0, std::nullopt},
      {"5,x", 0, INT32_MAX, 0, std::nullopt},
      {"1, 2", 0, 9, 0, std::nullopt},
      {"1,,2", 0, 9, 0, std::nullopt},
      {"1,", 0, 9, 0, std::nullopt},
      {",1", 0, 9, 0, std::nullopt},
      {",", 0, 9, 0, std::nullopt},
      {"", 0, 9, 0, std::nullopt},
      {"1;2", 0, 9, 0, std::nullopt},
      {"0x1,2", 0, 9, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int64_t> values = untouched;
    EXPECT_EQ(ReadNumberList(c.text, c.min, c.max, c.count, values), c.values.has_value());
    EXPECT_EQ(values, c.values.value_or(untouched));
  }
}

TEST(ToolArgs, MessagesNameTheOptionAndItsRange) {
  // Without a unit the message ends at the upper bound; with one, as in the next check, a blank
  // and the unit follow it.
  EXPECT_EQ(toolargs::RangeMessage("--fps", 1, 240), "--fps must be 1 to 240");
  EXPECT_EQ(toolargs::RangeMessage("--until", 1, toolargs::kMaxMilliseconds, "ms"),
            "--until must be 1 to 2147483647 ms");
  EXPECT_EQ(toolargs::RangeMessage("--radius", -5, 5), "--radius must be -5 to 5");
  EXPECT_EQ(toolargs::SizeMessage("--size", 16384), "--size must be WxH, 1 to 16384 a side, e.g. 800x600");
  // The name is printed just as it is passed, so a caller whose setting has no dashes gets none in
  // the message.
  EXPECT_EQ(toolargs::SizeMessage("size", 2048), "size must be WxH, 1 to 2048 a side, e.g. 800x600");
}

// The line goes straight behind the tools' folder and a slash, so it has to begin with the tool's
// own name.
showfixture::ToolRun Tool(const showfixture::TempDir& dir, const std::string& line) {
  return showfixture::RunTool(dir, std::string(ZEMBRA_TEST_TOOLS_DIR) + "/" + line);
}

TEST(ToolArgs, EveryToolRefusesABadNumberWithItsRangeAndExitCode2) {
  showfixture::TempDir dir("zembra-tool-args");
  // The show is a complete one with a single background, so that in the rows reading in.scr the
  // bad number is the thing left to refuse.
  showfixture::ShowBuilder show;
  showfixture::Background bg;
  bg.jpeg = showfixture::SolidJpeg(64, 48, RGBColor(20, 120, 200));
  bg.displayTime = 1000;
  bg.effect = 1;
  show.AddBackground(bg);
  show.Write(dir, "in.scr");
  // One picture serves as the source of the effect rows and as the input of the decode row.
  const std::string pic = dir.File("p.jpg");
  {
    const std::vector<uint8_t> jpeg = showfixture::SolidJpeg(64, 48, RGBColor(1, 2, 3));
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before any tool opens it.
    std::ofstream(pic, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  struct Case {
    std::string line;
    // A piece of the expected error text, looked for anywhere in it. The size rows, for example,
    // leave out the "e.g. 800x600" at the end.
    const char* error;
  };
  // The three prefixes end in a blank so that a row can append its options directly. The output
  // names in the rows are relative, and the last loop looks for them in dir, so that check means
  // something only while the tools run in that folder.
  const std::string showLine = "zembra-render show in.scr --quiet ";
  const std::string effect = "zembra-render effect --source " + pic + " --out fx ";
  // This prefix already carries a valid --mode, which is why the row testing --mode 7 spells out
  // its whole line.
  const std::string motion = "zembra-render motion --mode 2 ";
  // The range in a message can depend on the other options. --until may be 0 next to --every, but
  // starts at 1 with --video or --wav. The top for --from, 2147482647, is 2147483647 less 1000,
  // the same 1000 that row gives --until. In "2,0x3" the first effect is good, and the message
  // names just the second.
  const Case cases[] = {
      {showLine + "--size ' 640x480' --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {showLine + "--size 0x10x20 --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {showLine + "--size 0x40x0x30 --at 0 --out f", "--size must be WxH, 1 to 16384 a side"},
      {showLine + "--size 64x48 --at 0x10 --out f", "--at takes times in ms >= 0"},
      {showLine + "--size 64x48 --at ' 5' --out f", "--at takes times in ms >= 0"},
      {showLine + "--size 64x48 --every 0x10 --until 100 --out f", "--every needs MS 1 to 2147483647"},
      {showLine + "--size 64x48 --every 10 --until ' 100' --out f", "--until MS 0 to 2147483647"},
      {showLine + "--size 64x48 --every 10 --until +100 --out f", "--until MS 0 to 2147483647"},
      {showLine + "--size 64x48 --fps 0x1e --video v.mp4", "--fps must be 1 to 240"},
      {showLine + "--size 64x48 --until 1e3 --video v.mp4", "--until must be 1 to 2147483647 ms for --video"},
      {showLine + "--size 64x48 --from 0x10 --until 1000 --video v.mp4", "--from must be 0 to 2147482647 ms"},
      {showLine + "--size 64x48 --quality 0x10 --video v.mp4", "--quality must be 0 to 51 for this format"},
      {showLine + "--size 64x48 --until 010x --wav w.wav", "--until must be 1 to 2147483647 ms for --wav"},
      {showLine + "--size 64x48 --clock ' 9:41' --at 0 --out f", "--clock must be HH:MM"},
      {showLine + "--size 64x48 --clock +9:41 --at 0 --out f", "--clock must be HH:MM"},
      {showLine + "--size 64x48 --clock 24:00 --at 0 --out f", "--clock must be HH:MM"},
      {showLine + "--size 64x48 --clock 09:415 --at 0 --out f", "--clock must be HH:MM"},
      {effect + "--effect 2 --size 10x", "--size must be WxH, 1 to 16384 a side"},
      {effect + "--effect 2 --size 16385X10", "--size must be WxH, 1 to 16384 a side"},
      {effect + "--effect 63 --size 10x10", "--effect must be 0 to 62 or an effect's name"},
      {effect + "--effect 2 --size 10x10 --pos 0x1,2", "--pos must be two whole numbers separated by ','"},
      {effect + "--effect 2 --size 10x10 --time 65536", "--time must be 0 to 65535 ms"},
      {effect + "--effect 2 --size 10x10 --max-steps -1", "--max-steps must be 0 to 9223372036854775807"},
      {effect + "--effect 2 --size 10x10 --sheet s.png --sheet-every 0",
       "--sheet-every must be 1 to 2147483647"},
      {motion + "--area 800x600 --object 0x10 --steps 1", "--object must be WxH, 1 to 16384 a side"},
      {motion + "--area 800x600x1 --object 1x1 --steps 1", "--area must be WxH, 1 to 16384 a side"},
      {motion + "--area 800x600 --object 1x1 --steps 0x3", "--steps must be 0 to 2147483647, not '0x3'"},
      {"zembra-render motion --mode 7 --area 800x600 --object 1x1 --steps 1", "--mode must be 0 to 6"},
      {motion + "--area 800x600 --object 1x1 --radii 1,+2 --steps 1", "--radii must be two whole numbers"},
      {"zembra-render decode " + pic + " --bmp p.bmp --progress-step 101",
       "--progress-step must be 0 to 100"},
      {"zembra-pack inspect in.scr --screen 0x500 720", "--screen must be W H, 1 to 16384 a side"},
      {"zembra-pack inspect in.scr --screen 1280 16385", "--screen must be W H, 1 to 16384 a side"},
      {"zembra-pack new . -o n.toml --transition-time 65536", "--transition-time must be 0 to 65535 ms"},
      {"zembra-pack new . -o n.toml --display-time 1e3", "--display-time must be 0 to 2147483647 ms"},
      {"zembra-pack studio --no-browser --port 0x50", "--port must be 1 to 65535"},
      {"zembra-pack new . -o n.toml --effects 2,0x3", "unknown effect '0x3'"},
      {"zembra-pack new . -o n.toml --effects ' 2'", "unknown effect ' 2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const showfixture::ToolRun run = Tool(dir, c.line);
    // The exit code and the text are checked apart, so a tool that prints the right message but
    // exits with another code still fails. The error output is added to both failures.
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // Nothing was written by any of them.
  for (const char* name : {"f", "fx", "v.mp4", "w.wav", "s.png", "p.bmp", "n.toml"}) {
    // Several rows share an output name and the check runs after all of them, so a failure here
    // tells which file was written but not by which row.
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
  }
}

}  // namespace
