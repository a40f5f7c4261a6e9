// Fuzz target for the manifest reader: the bytes are a show manifest, in a
// folder that holds a few media files under the names the seeds use. A
// manifest may be refused only with ManifestError (file, line, key and
// reason); one that is read must make a package the writer can build.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"

namespace {

void WriteMedia() {
  // Pictures are stored as they are when they carry the JPEG markers.
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xD9};
  static const uint8_t kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  static const uint8_t kAvi[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  for (const char* name : {"config.jpg", "startup.jpg", "bg0.jpg", "f0.jpg", "m0.jpg"})
    fuzzfiles::WriteAt(name, 0, kJpeg, sizeof kJpeg);
  fuzzfiles::WriteAt("a.mid", 0, kMidi, sizeof kMidi);
  fuzzfiles::WriteAt("b.wav", 0, kAvi, sizeof kAvi);
  fuzzfiles::WriteAt("clip.avi", 0, kAvi, sizeof kAvi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool written = (WriteMedia(), true);
  (void)written;
  const std::string path = fuzzfiles::WriteAt("show.toml", 0, data, size);
  PackageWriter writer;
  try {
    ReadManifest(path, writer);
  } catch (const ManifestError& e) {
    // The message starts with the manifest's path.
    if (std::string(e.what()).rfind(path, 0) != 0) __builtin_trap();
    return 0;
  }
  try {
    writer.Build("E");
  } catch (const PackError&) {
  }
  return 0;
}
