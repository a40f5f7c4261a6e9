/*
 * Tests the string list, the streams and the component ownership of vcl/Classes.h. String lists
 * are loaded from text or from a stream and then searched by the name before the equals sign; a
 * long list is checked against a plain scan. The stream tests depend on the position, which
 * writing moves, so they set it before they read or copy, and a request that cannot be met in full
 * must raise EReadError. File tests work in a temporary folder of their own. Destruction order is
 * made visible by components that add their names to a shared log.
 */
#include "vcl/Classes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "vcl/SysUtils.h"
#include "vcl/ViewStream.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

// Goes through LoadFromText, so the table below tests the same splitting that the lookup tests
// rely on.
std::vector<std::string> LinesOf(std::string_view text) {
  TStringList list;
  list.LoadFromText(text);
  return list.Lines();
}

// A line end closes a line and does not open another, so text that ends in CR LF has no empty last
// line, while a CR LF alone is one empty line. In the case with CR CR LF, the first CR ends "a"
// and the pair after it ends an empty line.
TEST(TStringList, SplitsAtCrLfCrOrLfAndStopsAtTheFirstZero) {
  using V = std::vector<std::string>;
  struct Case {
    // A std::string, because cases with a zero byte inside need the length that the s suffix
    // keeps; a plain char pointer would end at the zero.
    std::string text;
    V lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\r", {"a", ""}},  // LF then a lone CR: an empty line
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a=1\r\nb=2\0c=3\r\n"s, {"a=1", "b=2"}},
      {"\0a=1"s, {}},
      {"  spaced = kept  \r\n", {"  spaced = kept  "}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(TStringList, LoadsFromTheStreamPositionToTheEnd) {
  TMemoryStream stream;
  // A directory followed directly by non-zero bytes: they are further lines
  // up to the next zero byte.
  const std::string bytes = "skip\0DataPointer=5\r\nX=1garbage\r\nmore\0Y=2"s;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Skips the four letters of "skip" and the zero after them, so loading starts at "DataPointer".
  stream.SetPosition(5);
  TStringList list;
  list.Add("old line");
  list.LoadFromStream(stream);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"DataPointer=5", "X=1garbage", "more"}));
  // The lines end at the zero at offset 36, yet the position moves to the full size of 40.
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));  // everything was read

  // Outside the stream there is nothing to read.
  for (int64_t position : {int64_t{-1000000}, int64_t{-1}, int64_t{41}, int64_t{1} << 40}) {
    stream.SetPosition(position);
    list.LoadFromStream(stream);
    EXPECT_EQ(list.Count(), 0) << position;
  }
}

TEST(TStringList, LookupIgnoresCaseFirstWinsAndKeepsTheValue) {
  TStringList list;
  list.LoadFromText(
      "no equals sign\r\n"
      "Key=first\r\n"
      "KEY=second\r\n"
      "Eq=a=b==c\r\n"
      "Blank= value \r\n"
      "Empty=\r\n"
      " Key=leading blank is part of the key\r\n"
      "\xC9t\xE9=accented\r\n"
      "*******************************************\r\n");
  EXPECT_EQ(list.Values("key"), "first");
  // The line without an equals sign still takes index 0, so "Key" is at 1, and it wins over "KEY"
  // at 2.
  EXPECT_EQ(list.IndexOfName("kEy"), 1);
  // The name ends at the first equals sign; later ones belong to the value.
  EXPECT_EQ(list.Values("Eq"), "a=b==c");
  EXPECT_EQ(list.Values("Blank"), " value ");
  EXPECT_EQ(list.Values("Empty"), "");
  // Values gives an empty string both for an empty value and for a missing name; only IndexOfName
  // tells them apart, with 5 here and -1 below.
  EXPECT_EQ(list.IndexOfName("Empty"), 5);
  EXPECT_EQ(list.Values(" key"), "leading blank is part of the key");
  EXPECT_EQ(list.Values("\xE9T\xC9"), "accented");  // code-page letters fold too
  EXPECT_EQ(list.Values("Missing"), "");
  EXPECT_EQ(list.IndexOfName("Missing"), -1);
  EXPECT_EQ(list.IndexOfName("no equals sign"), -1);
  // The whole name must match; the beginning of one is not enough.
  EXPECT_EQ(list.IndexOfName("Ke"), -1);
}

std::vector<uint8_t> Bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Multiplying by 7 alone would repeat the same 256 bytes over and over. The added i / 251 shifts
  // the pattern, so byte 0 is 0 but byte 256 is 1, and a block copied from the wrong place is
  // noticed.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A stream that records the size of every read and write, to see the pieces.
class RecordingStream : public TMemoryStream {
 public:
  int64_t Read(void* buffer, int64_t count) override {
    // Logs the count asked for, not the count delivered.
    reads.push_back(count);
    return TMemoryStream::Read(buffer, count);
  }
  std::vector<int64_t> reads;
};

TEST(TStreamCopyFrom, CopiesInPiecesOfAtMost61440Bytes) {
  RecordingStream source;
  const std::vector<uint8_t> data = Bytes(150000);
  source.WriteBuffer(data.data(), 150000);
  source.SetPosition(1000);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 140000), 140000);
  // Two full pieces make 122880 bytes, and the remaining 17120 bring it to 140000.
  EXPECT_EQ(source.reads, (std::vector<int64_t>{61440, 61440, 17120}));
  ASSERT_EQ(target.Size(), 140000);
  EXPECT_TRUE(std::equal(target.Memory(), target.Memory() + 140000, data.begin() + 1000));
  EXPECT_EQ(source.Position(), 141000);
}

TEST(TStreamCopyFrom, CountZeroCopiesTheWholeSourceFromItsStart) {
  TMemoryStream source;
  const std::vector<uint8_t> data = Bytes(70000);
  source.WriteBuffer(data.data(), 70000);
  source.SetPosition(123);
  TMemoryStream target;
  // A count of 0 means everything: the position of 123 is ignored and the copy starts at byte 0.
  // 70000 is more than one piece holds, so the loop over the pieces is used here too.
  EXPECT_EQ(target.CopyFrom(source, 0), 70000);
  EXPECT_EQ(std::vector<uint8_t>(target.Memory(), target.Memory() + target.Size()), data);

  TMemoryStream empty;
  TMemoryStream none;
  EXPECT_EQ(none.CopyFrom(empty, 0), 0);
  EXPECT_EQ(none.Size(), 0);
}

TEST(TStreamCopyFrom, ShortOrNegativeCountsFailBeforeAnythingIsWritten) {
  TMemoryStream source;
  const std::vector<uint8_t> data = Bytes(100);
  source.WriteBuffer(data.data(), 100);
  struct Case {
    int64_t position;
    int64_t count;
  };
  // The source holds 100 bytes, so 50 and 51 together ask for one too many. The huge count must
  // fail on the check against what is left, before any memory is set aside for it.
  const Case cases[] = {{0, 101}, {50, 51}, {100, 1}, {200, 1}, {0, -1}, {-10, 5}, {0, int64_t{1} << 40}};
  for (const Case& c : cases) {
    source.SetPosition(c.position);
    // A new target for each case, so its size of 0 shows that this very call wrote nothing.
    TMemoryStream target;
    try {
      target.CopyFrom(source, c.count);
      ADD_FAILURE() << "copied " << c.count << " from " << c.position;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error");
    }
    EXPECT_EQ(target.Size(), 0) << c.count << " from " << c.position;
  }
}

TEST(TMemoryStream, ReadsWritesAndGrows) {
  TMemoryStream stream;
  // Setting a position past the end is allowed and does not grow the stream by itself; the write
  // does, and fills the gap with four zeros.
  stream.SetPosition(4);
  stream.WriteBuffer("ab", 2);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 6), "\0\0\0\0ab"s);
  char buffer[8] = {};
  stream.SetPosition(5);
  // One byte is left at position 5 of 6. Read delivers what there is and returns the count, while
  // ReadBuffer throws unless it gets all it asked for.
  EXPECT_EQ(stream.Read(buffer, 8), 1);
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  stream.SetPosition(-3);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
  stream.SetSize(-5);
  EXPECT_EQ(stream.Size(), 0);
}

class TFileStreamTest : public ::testing::Test {
 protected:
  // Declared first because dir_ is initialised from it.
  showfixture::TempDir temp_{"zembra-classes-test"};
  const std::string dir_ = temp_.Path();
};

TEST_F(TFileStreamTest, CreatesWritesAndReadsBack) {
  const std::string path = dir_ + "/a.bin";
  {
    TFileStream out(path, TFileMode::fmCreate);
    out.WriteBuffer("hello world", 11);
    EXPECT_EQ(out.Size(), 11);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask covers the permissions of the group and of others, none of which may be set.
  EXPECT_EQ(st.st_mode & 077, 0u) << "created files are private to the user";
  TFileStream in(path, TFileMode::fmOpenRead);
  EXPECT_EQ(in.Size(), 11);
  EXPECT_EQ(in.FileName(), path);
  in.SetPosition(6);
  char word[5];
  in.ReadBuffer(word, 5);
  // The buffer has no terminating zero, so the length is given. The read ended exactly at byte 11,
  // which is why one more byte must throw.
  EXPECT_EQ(std::string(word, 5), "world");
  EXPECT_THROW(in.ReadBuffer(word, 1), EReadError);
  // Creating again empties the file.
  TFileStream again(path, TFileMode::fmCreate);
  // The file is still open for reading through in, so creating it again does not need sole use of
  // it.
  EXPECT_EQ(again.Size(), 0);
}

// A show truncated while it plays: a stream over a range the file no longer
// holds raises the read error a short read raises, and reads what is left.
TEST_F(TFileStreamTest, AViewStreamPastTheTruncatedEndRaisesTheReadError) {
  const std::string path = dir_ + "/Show.scr";
  std::ofstream(path, std::ios::binary) << std::string(200000, 'p');
  std::shared_ptr<const platform::FileView> view = platform::OpenFileView(path);
  ASSERT_NE(view, nullptr);
  // The view was opened at 200000 bytes, and now the file ends at 100000. The first range below
  // starts past that end, the second has only its first 10000 bytes left, and the third stops
  // exactly at the end and must still read in full.
  ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
  std::vector<char> buffer(60000);
  TViewStream gone(view, 120000, 60000);
  EXPECT_THROW(gone.ReadBuffer(buffer.data(), 60000), EReadError);
  TViewStream across(view, 90000, 60000);
  EXPECT_THROW(across.ReadBuffer(buffer.data(), 60000), EReadError);
  TViewStream kept(view, 40000, 60000);
  kept.ReadBuffer(buffer.data(), 60000);
  EXPECT_EQ(std::string(buffer.data(), 60000), std::string(60000, 'p'));
}

TEST_F(TFileStreamTest, ErrorsNameTheFile) {
  const std::string missing = dir_ + "/missing.bin";
  for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadExclusive}) {
    try {
      TFileStream stream(missing, mode);
      ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
  }
  // The folder does not exist, and fmCreate does not make it. The exception type differs from the
  // one for opening.
  const std::string unwritable = dir_ + "/no/such/folder.bin";
  try {
    TFileStream stream(unwritable, TFileMode::fmCreate);
    ADD_FAILURE() << "created";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + unwritable);
  }
}

TEST_F(TFileStreamTest, ExclusiveOpenShutsOutOtherOpeners) {
  const std::string path = dir_ + "/b.bin";
  { TFileStream(path, TFileMode::fmCreate).WriteBuffer("x", 1); }
  {
    TFileStream first(path, TFileMode::fmOpenReadExclusive);
    // Both openers are in the same process, so a lock that belongs to the process, such as a POSIX
    // record lock, would let the second one in.
    EXPECT_THROW(TFileStream(path, TFileMode::fmOpenReadExclusive), EFOpenError);
  }
  // Once the first is closed the file can be had again.
  EXPECT_NO_THROW(TFileStream(path, TFileMode::fmOpenReadExclusive));
}

// Records its own destruction in a shared log.
class TLogged : public TComponent {
 public:
  // The log is held by reference and must outlive each component that writes to it.
  TLogged(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  // Runs before the TComponent destructor, so the name can still be read and an owner is logged
  // ahead of what it owns.
  ~TLogged() override { log_.push_back(Name()); }

 private:
  std::vector<std::string>& log_;
};

TEST(TComponent, OwnerFreesWhatItOwnsNewestFirst) {
  std::vector<std::string> log;
  auto* form = new TLogged(nullptr, "form", log);
  new TLogged(form, "timer", log);
  auto* effect = new TLogged(form, "effect", log);
  new TLogged(effect, "brush", log);
  auto* early = new TLogged(form, "early", log);
  // Counts direct children only: the brush belongs to the effect and is left out.
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(effect->Owner(), form);

  delete early;  // a component freed first leaves its owner's list
  EXPECT_EQ(form->ComponentCount(), 2);
  // The owner's own destructor body runs first, then its components go.
  delete form;
  // Deleting the form logs it, then frees the effect, which logs itself and frees its brush, and
  // last the older timer.
  EXPECT_EQ(log, (std::vector<std::string>{"early", "form", "effect", "brush", "timer"}));
}

}  // namespace

TEST(TStringListIndex, LongListsFindWhatTheLinearLookupFinds) {
  // Long enough to be looked up through the index; names repeat with other
  // letter cases (the first definition wins), some lines define nothing, and
  // the ANSI letters fold as in a short list.
  TStringList list;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    const std::string name = (i % 3 == 0 ? "BgPointer" : i % 3 == 1 ? "bgpointer" : "\xE9t\xE9") + std::to_string(i % 97);
    // Names are collected for lines without an equals sign too, so lookups also cover names that
    // such a line must not define.
    names.push_back(name);
    list.Add(i % 11 == 0 ? name : name + "=" + std::to_string(i));
  }
  list.Add("=empty name");
  names.push_back("");
  // Split in two because a hex escape takes in all hex digits that follow, and the 5 would become
  // part of it.
  names.push_back("\xC9T\xC9" "5");
  names.push_back("missing");
  // The reference result: the first line whose part before the equals sign matches without regard
  // to case. It scans the list afresh on each call, so it cannot share a mistake with the index.
  auto linear = [&list](std::string_view name) {
    for (int i = 0; i < list.Count(); ++i) {
      const size_t eq = list[i].find('=');
      if (eq != std::string::npos && AnsiSameText(std::string_view(list[i]).substr(0, eq), name)) return i;
    }
    return -1;
  };
  for (const std::string& name : names) EXPECT_EQ(list.IndexOfName(name), linear(name)) << name;
  EXPECT_EQ(list.IndexOfName("missing"), -1);
  EXPECT_EQ(list.Values("BGPOINTER1"), "1");
  // A line added later is found too.
  list.Add("Late=yes");
  // The lookups above have already used the index, so adding a line has to bring it up to date.
  EXPECT_EQ(list.Values("late"), "yes");
  list.Clear();
  EXPECT_EQ(list.IndexOfName("BgPointer0"), -1);
}
