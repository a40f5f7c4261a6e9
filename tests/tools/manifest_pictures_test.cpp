// The manifest's picture keys: max_size and jpeg_quality for the whole
// show, max_size and quality per picture, and the Quality flag that keeps
// its meaning.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "picture_fixture.h"
#include "vcl/Classes.h"
#include "temp_dir.h"

namespace {

namespace pf = picturefixture;

// Gives each test a folder of its own with a small JPEG, which every manifest here names as its
// config picture, and a 400 x 200 PNG of noise, which has to be converted and so reacts to the
// size and quality keys.
class ManifestPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("config.jpg", pf::Encode(pf::HalfRedHalfBlue(16, 8), "jpg"));
    Write("big.png", pf::Encode(pf::Noise(400, 200), "png"));
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read right after it.
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The embedded background pictures of the manifest's package.
  std::vector<std::vector<uint8_t>> Backgrounds(const std::string& text, int count) {
    // Each call overwrites the manifest of the one before, so a test can try several texts in
    // turn.
    const std::string path = dir_ + "/show.toml";
    std::ofstream(path) << "[config]\npicture = \"config.jpg\"\n" << text;
    PackageWriter writer;
    ReadManifest(path, writer);
    const std::vector<uint8_t> bytes = writer.Build("ENGINE");
    TStringList directory;
    directory.LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                               .substr(PackageWriter::kDirectoryOffset));
    std::vector<std::vector<uint8_t>> pictures;
    // The directory gives an offset from the start of the package and a length for each picture:
    // 1000 and 200 would cut out bytes 1000 to 1199. A count of 0 cuts out nothing, for callers
    // that only want the manifest read.
    for (int n = 0; n < count; ++n) {
      const size_t at = std::stoul(directory.Values("BgPointer" + std::to_string(n)));
      const size_t size = std::stoul(directory.Values("BgSize" + std::to_string(n)));
      pictures.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + size));
    }
    return pictures;
  }
  // Must stay declared before dir_, which is initialised from it; members are built in the order
  // of their declaration.
  showfixture::TempDir temp_{"zembra-manifest-pictures"};
  const std::string dir_ = temp_.Path();
};

// Builds the package twice, once through the manifest and once by adding the raw files, and
// compares the bytes. If reading the manifest encoded any of these JPEGs again, the two would
// differ.
TEST_F(ManifestPicturesTest, JpegOnlyManifestPacksToTheBytesOfItsFilesAsTheyAre) {
  // Engine-ready JPEGs of several kinds, in every place a picture goes.
  Write("start.jpg", pf::Encode(pf::HalfRedHalfBlue(32, 16), "jpg"));
  Write("bg0.jpg", pf::Encode(pf::Noise(48, 32), "jpg"));
  // Progressive, so that this kind of JPEG is shown to go through untouched as well.
  Write("bg1.jpg", pf::Encode(pf::Noise(40, 30), "jpg", /*progressive=*/true));
  Write("frame.jpg", pf::Encode(pf::Flat(20, 10, {200, 100, 0}), "jpg"));
  Write("mask.jpg", pf::Encode(pf::Flat(20, 10, {0, 0, 0}), "jpg"));
  const std::string path = dir_ + "/show.toml";
  std::ofstream(path) << "[config]\npicture = \"config.jpg\"\n[startup]\npicture = \"start.jpg\"\n"
                         "[[logo]]\nsize = [20, 10]\n[[logo.frame]]\npicture = \"frame.jpg\"\nmask = \"mask.jpg\"\n"
                         "[[background]]\npicture = \"bg0.jpg\"\n[[background]]\npicture = \"bg1.jpg\"\n";
  PackageWriter packed;
  ReadManifest(path, packed);
  const std::vector<uint8_t> bytes = packed.Build("ENGINE");

  // The same package written the way the packer always wrote it: each
  // file copied as it is, the same settings lines.
  auto read = [this](const char* name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  PackageWriter copied;
  // The order has to be the one in which reading the manifest adds the files: the position of each
  // file depends on those before it, and the directory records it.
  copied.AddFile("ConfigPointer", "ConfigSize", read("config.jpg"));
  copied.AddFile("StartUpPointer", "StartUpSize", read("start.jpg"));
  copied.AddFile("Image0Logo0", "SizeImage0Logo0", read("frame.jpg"));
  copied.AddFile("Mask0Logo0", "SizeMask0Logo0", read("mask.jpg"));
  copied.AddFile("BgPointer0", "BgSize0", read("bg0.jpg"));
  copied.AddFile("BgPointer1", "BgSize1", read("bg1.jpg"));
  TStringList directory, settings;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  directory.LoadFromText(text.substr(PackageWriter::kDirectoryOffset));
  // The settings lines come from the package under test, so the comparison is about the files, the
  // directory and the layout.
  settings.LoadFromText(text.substr(std::stoul(directory.Values("DataPointer"))));
  for (int i = 0; i < settings.Count(); ++i) {
    // Splits at the first equals sign, so a value may contain others. Lines without one are passed
    // over.
    const size_t eq = settings[i].find('=');
    if (eq != std::string::npos) copied.AddSetting(settings[i].substr(0, eq), settings[i].substr(eq + 1));
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both packages byte by byte.
  EXPECT_TRUE(copied.Build("ENGINE") == bytes);
}

TEST_F(ManifestPicturesTest, MaxSizeOfTheShowAndOfAPicture) {
  const auto pictures = Backgrounds(
      "[show]\nmax_size = [100, 100]\n"
      "[[background]]\npicture = \"big.png\"\n"
      "[[background]]\npicture = \"big.png\"\nmax_size = [50, 400]\n",
      2);
  // The picture shrinks until both sides fit and keeps its shape. 400 x 200 in 100 x 100 is scaled
  // by 1/4 to 100 x 50; in 50 x 400 the width decides, 1/8, which gives 50 x 25.
  EXPECT_EQ(pf::Size(pictures[0]), (std::pair<int, int>{100, 50}));
  EXPECT_EQ(pf::Size(pictures[1]), (std::pair<int, int>{50, 25}));
}

TEST_F(ManifestPicturesTest, QualityOfTheShowAndOfAPicture) {
  const auto pictures = Backgrounds(
      "[show]\njpeg_quality = 30\n"
      "[[background]]\npicture = \"big.png\"\n"
      "[[background]]\npicture = \"big.png\"\nquality = 95\n"
      "[[background]]\npicture = \"big.png\"\nquality = 30\n",
      3);
  // Noise compresses badly, so quality shows clearly in the size: 95 has to take more than twice
  // the bytes of 30.
  EXPECT_LT(pictures[0].size() * 2, pictures[1].size());
  // The same quality set for the show or for the picture has to give the same bytes.
  EXPECT_EQ(pictures[0], pictures[2]);
}

TEST_F(ManifestPicturesTest, WrongValuesNameTheKey) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[[background]]\npicture = \"big.png\"\nquality = 0\n", "background[0].quality: 0 is outside 1..100"},
      {"[[background]]\npicture = \"big.png\"\nmax_size = [10]\n", "background[0].max_size: must be an array of 2 integers"},
      {"[show]\nquality = 90\n", "show.quality: must be true or false (better decoding on 256-colour displays); "
                                 "the JPEG quality of converted pictures is jpeg_quality"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Reading the manifest is expected to throw, so no pictures are asked for.
      Backgrounds(c.text, 0);
      // FAIL returns from the test, so an accepted value also ends the remaining cases.
      FAIL() << "accepted";
    } catch (const ManifestError& e) {
      // Searches within the text, since the message may have more around the key and reason.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
