// Pictures converted ahead on several threads: the result is the one the
// reading would make itself, and only for the very bytes it read.

#include "pack/lib/picture_prefetch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "picture_fixture.h"
#include "temp_dir.h"

namespace {

namespace pf = picturefixture;

class PicturePrefetchTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the path is handed to a prefetch.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  showfixture::TempDir temp_{"zembra-prefetch"};
  // Must stay declared after temp_, because members are initialised in declaration order and this
  // one reads temp_.
  const std::string dir_ = temp_.Path();
};

// Compares each prefetched picture with a direct ImportPicture of the same bytes and options,
// which has to give identical output.
TEST_F(PicturePrefetchTest, GivesWhatTheReadingWouldMakeForTheSameBytes) {
  std::vector<PictureJob> jobs;
  std::vector<std::vector<uint8_t>> sources;
  PictureOptions small;
  small.maxWidth = 40;
  small.maxHeight = 40;
  const char* const names[] = {"p0.png", "p1.jpg", "p2.png", "p3.jpg", "p4.png", "p5.jpg"};
  for (int i = 0; i < 6; ++i) {
    // Widths run from 120 to 125, so no two sources are alike and a result handed out for the
    // wrong job would show. All exceed 40, so each job really has to shrink its picture.
    sources.push_back(pf::Encode(pf::Noise(120 + i, 80), i % 2 == 0 ? "png" : "jpg"));
    jobs.push_back({Write(names[i], sources.back()), small});
  }
  PicturePrefetch prefetch(jobs);
  // Taken in another order than made.
  for (int i = 5; i >= 0; --i) {
    SCOPED_TRACE(i);
    const std::optional<std::vector<uint8_t>> ready = prefetch.Take(jobs[i].path, small, sources[i]);
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(*ready, ImportPicture(sources[i], small).jpeg);
    // Each result once.
    EXPECT_FALSE(prefetch.Take(jobs[i].path, small, sources[i]).has_value());
  }
}

// Take answers only when path, options and source bytes all match a job that succeeded; otherwise
// it returns nothing and the caller converts the picture itself.
TEST_F(PicturePrefetchTest, LeavesOtherBytesOptionsAndFailuresToTheReading) {
  const std::vector<uint8_t> before = pf::Encode(pf::Flat(20, 10, {255, 0, 0}), "png");
  const std::vector<uint8_t> after = pf::Encode(pf::Flat(20, 10, {0, 0, 255}), "png");
  const std::string changed = Write("changed.png", before);
  const std::string broken = Write("broken.png", std::vector<uint8_t>(50, 'x'));
  const std::string other = Write("other.png", before);
  PicturePrefetch prefetch({{changed, {}}, {broken, {}}, {other, {}}});
  // The file the reading read differs from the one converted ahead.
  EXPECT_FALSE(prefetch.Take(changed, {}, after).has_value());
  // The bytes match the file here, but they are no picture, so the conversion ahead failed. The
  // failure shows up as an empty result, not as an exception from Take.
  EXPECT_FALSE(prefetch.Take(broken, {}, std::vector<uint8_t>(50, 'x')).has_value());
  PictureOptions grey;
  grey.mask = true;
  // Asking with other options must not use up the stored result: the last Take below still gets it
  // with the options of the job.
  EXPECT_FALSE(prefetch.Take(other, grey, before).has_value());
  EXPECT_FALSE(prefetch.Take(dir_ + "/never.png", {}, before).has_value());
  EXPECT_TRUE(prefetch.Take(other, {}, before).has_value());
}

}  // namespace
