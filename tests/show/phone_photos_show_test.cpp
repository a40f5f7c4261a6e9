// Photos at a phone's size (4000 x 3000, a portrait 3000 x 4000) stored
// with every EXIF orientation, packed with and without max_size and played
// headless: each is shown upright on the 320 x 200 screen.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "picture_fixture.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;
namespace pf = picturefixture;

// An empty vector fails the test under the file's name and writes nothing. The ASSERT leaves only
// this helper, so the calling test runs on.
void Save(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  ASSERT_FALSE(bytes.empty()) << name;
  std::ofstream(dir.File(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One background of the show. Its index in the list also fixes when it is on screen, so the
// entries must keep the order of the manifest.
struct Shown {
  std::string file;
  bool maxSize;
  bool portrait;
};

TEST(PhonePhotosShow, EveryOrientationIsShownUprightWithAndWithoutMaxSize) {
  TempDir dir;
  Save(dir, "config.jpg", pf::Encode(pf::HalfRedHalfBlue(16, 8), "jpg"));
  std::vector<Shown> shown;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string name = "IMG_000" + std::to_string(orientation) + ".jpg";
    Save(dir, name, pf::StoredWithOrientation(pf::Quadrants(4000, 3000), orientation, "jpg"));
    shown.push_back({name, false, false});
    shown.push_back({name, true, false});
  }
  // 6 and 8 are the EXIF quarter turns, where the stored sides are swapped against the shown ones.
  for (const int orientation : {6, 8}) {
    const std::string name = "portrait" + std::to_string(orientation) + ".jpg";
    Save(dir, name, pf::StoredWithOrientation(pf::Quadrants(3000, 4000), orientation, "jpg"));
    shown.push_back({name, false, true});
  }
  std::string manifest = "[show]\nfit = \"contain\"\n[config]\npicture = \"config.jpg\"\n";
  for (const Shown& s : shown) {
    manifest += "[[background]]\npicture = \"" + s.file + "\"\neffect = \"ShowAtOnce\"\ndisplay_time = 1000\n";
    if (s.maxSize) manifest += "max_size = [1920, 1080]\n";
  }
  std::ofstream(dir.File("show.toml")) << manifest;
  PackageWriter writer;
  ReadManifest(dir.File("show.toml"), writer);
  WriteFileAtomically(dir.File("Photos.scr"), writer.Build("MZ stand-in engine"), 0600);

  std::vector<int64_t> shots;
  // The middle of each 1000 ms display: background 0 is taken at 500, background 17 at 17500.
  for (size_t n = 0; n < shown.size(); ++n) shots.push_back(static_cast<int64_t>(n) * 1000 + 500);
  const RunResult run = Play(dir.File("Photos.scr"), shots);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();
  for (size_t n = 0; n < shown.size(); ++n) {
    const Shown& s = shown[n];
    SCOPED_TRACE(s.file + (s.maxSize ? " with max_size" : ""));
    const platform::HeadlessImage& shot = run.shots.at(shots[n]);
    // Contained in 320 x 200: 266 x 200 from x 27, or 150 x 200 from x 85.
    const int width = s.portrait ? 150 : 266, left = (320 - width) / 2;
    // A quarter and three quarters across, with rows 50 and 150 likewise down the 200: x 93 and
    // 226 for a landscape, 122 and 197 for a portrait. Each point lies deep inside one quadrant,
    // so a wrong turn or mirroring puts another colour there, while the tolerance of 40 absorbs
    // JPEG and scaling losses.
    const int x0 = left + width / 4, x1 = left + width * 3 / 4;
    EXPECT_TRUE(Near(At(shot, x0, 50), RGBColor(255, 0, 0), 40)) << "top-left";
    EXPECT_TRUE(Near(At(shot, x1, 50), RGBColor(0, 255, 0), 40)) << "top-right";
    EXPECT_TRUE(Near(At(shot, x0, 150), RGBColor(0, 0, 255), 40)) << "bottom-left";
    EXPECT_TRUE(Near(At(shot, x1, 150), RGBColor(255, 255, 255), 40)) << "bottom-right";
    // x 10 is left of both 27 and 85, so one point serves both shapes.
    EXPECT_TRUE(Near(At(shot, 10, 100), RGBColor(0, 0, 0), 8)) << "beside the pictures";
  }
}

}  // namespace
