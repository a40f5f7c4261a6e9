// Pictures their decoders read only in part: a JPEG, PNG or GIF cut in
// half. The packer refuses to convert one (it would come out with a grey
// or black remainder), a manifest build names the file and the reason,
// and inspect lists a cut JPEG stored in a package as the engine's own
// control decodes it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "pack/lib/package_writer.h"
#include "pack/lib/picture_import.h"
#include "picture_fixture.h"
#include "show_fixture.h"

namespace {

using namespace picturefixture;

std::vector<uint8_t> FirstHalf(const std::vector<uint8_t>& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(BrokenPicture, CutPicturesAreRefusedWithTheReasonWholeOnesPass) {
  for (const char* format : {"jpg", "png", "gif"}) {
    SCOPED_TRACE(format);
    const std::vector<uint8_t> whole = Encode(Noise(800, 600), format);
    ASSERT_FALSE(whole.empty());
    std::string reason;
    EXPECT_TRUE(PictureUsable(whole, reason)) << reason;
    EXPECT_NO_THROW(ImportPicture(whole, {}));

    const std::vector<uint8_t> cut = FirstHalf(whole);
    EXPECT_FALSE(PictureUsable(cut, reason));
    EXPECT_EQ(reason.rfind("the picture is cut short or damaged and cannot be decoded whole (", 0), 0u) << reason;
    // At its size, shrunk on load, and shrunk more than on load.
    PictureOptions shrunk;
    shrunk.maxWidth = 200;
    shrunk.maxHeight = 200;
    PictureOptions tiny;
    tiny.maxWidth = 40;
    tiny.maxHeight = 40;
    for (const PictureOptions& options : {PictureOptions{}, shrunk, tiny}) {
      try {
        ImportPicture(cut, options);
        ADD_FAILURE() << "converted a cut picture at max " << options.maxWidth;
      } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("cut short or damaged"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(BrokenPicture, AManifestBuildRefusesACutPictureNamingTheFile) {
  showfixture::TempDir dir;
  Save(dir.File("config.jpg"), Encode(HalfRedHalfBlue(16, 8), "jpg"));
  Save(dir.File("IMG_0003.jpg"), FirstHalf(Encode(Noise(800, 600), "jpg")));
  std::ofstream(dir.File("show.toml")) << "[config]\npicture = \"config.jpg\"\n[[background]]\npicture = \"IMG_0003.jpg\"\n";
  PackageWriter writer;
  try {
    ReadManifest(dir.File("show.toml"), writer);
    FAIL() << "accepted";
  } catch (const ManifestError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind(dir.File("show.toml") + ":4: background[0].picture: " + dir.File("IMG_0003.jpg") +
                             " cannot be made into a picture the engine decodes: the picture is cut short or damaged",
                         0),
              0u)
        << text;
  }
}

TEST(BrokenPicture, InspectListsACutJpegInThePackage) {
  showfixture::TempDir dir;
  const std::vector<uint8_t> whole = Encode(Noise(400, 300), "jpg");
  // Cut with and without the end marker put back.
  std::vector<uint8_t> marked = FirstHalf(whole);
  marked.push_back(0xFF);
  marked.push_back(0xD9);
  struct Case {
    const char* name;
    std::vector<uint8_t> jpeg;
    const char* problem;
  };
  const Case cases[] = {{"cut", FirstHalf(whole), "BgPointer0: the picture does not end with the JPEG marker FF D9"},
                        {"cut and marked", marked, "BgPointer0: the engine cannot decode the picture ("}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showfixture::ShowBuilder show;
    showfixture::Background background;
    background.jpeg = c.jpeg;
    show.AddBackground(background);
    const InspectReport report = InspectPackage(show.Write(dir, std::string(c.name) + ".scr"));
    bool found = false;
    std::string all;
    for (const std::string& problem : report.problems) {
      found = found || problem.rfind(c.problem, 0) == 0;
      all += "\n  " + problem;
    }
    EXPECT_TRUE(found) << all;
  }
}

}  // namespace
