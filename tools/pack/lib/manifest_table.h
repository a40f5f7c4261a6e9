#pragma once
// One table of a show manifest, as the manifest reader (manifest.cpp) reads
// it: typed values whose errors name the manifest's file, line and key;
// media files read, checked and converted for the package; and, at Finish,
// the keys nobody asked for refused (usually a misspelling).
//
//   Table t(source, *document["video"].as_table(), "video");
//   const std::vector<int32_t> size = t.Numbers("size", {0, 0}, 1, kMaxDrawnSide);
//   t.Finish();

#include <toml++/toml.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pack/lib/manifest.h"
#include "pack/lib/media_check.h"
#include "pack/lib/picture_import.h"
#include "pack/lib/picture_prefetch.h"

namespace manifest {

// The motion modes by number (0..6), as MotionModeNumber reads their
// names.
inline constexpr const char* kMotionNames[] = {"none",      "bounce", "orbit", "ball",
                                               "lissajous", "sweep",  "glide"};

// The last part of a path, after its last "/".
std::string FileNameOf(const std::string& path);

// The engine takes a track's type from the last four characters of its
// name: true for a dot and three letters or digits (".mp3"), or four of
// them after a dot ("flac", to which the engine adds the dot).
bool HasPlainExtension(const std::string& name);

enum class MediaKind { kPicture, kMusic, kVideo };

// What every table reader shares: the manifest's name and folder, and how
// pictures are converted unless their own table says otherwise.
struct Source {
  std::string file;
  std::string folder;
  // The package being written: what it holds so far, and the files read.
  PackageWriter* writer = nullptr;
  PictureOptions pictures;
  PicturePrefetch* prefetch = nullptr;  // pictures converted ahead, if any
  // Background pictures and tracks: read so far, in all, their bytes.
  PackProgress progress;
  mutable size_t done = 0;
  size_t total = 0;
  mutable uint64_t bytes = 0;
  bool madeFromFolder = false;  // the text of MakeFolderManifest
  // The tracks' lengths, as they were checked, and their pauses.
  mutable int64_t musicMs = 0;
};

// One table of the manifest. Every key read is remembered, so that Finish
// can refuse the keys nobody asked for (usually a misspelling).
class Table {
 public:
  Table(const Source& source, const toml::table& table, std::string name)
      : source_(source), table_(table), name_(std::move(name)) {}

  std::string KeyName(std::string_view key) const {
    return name_.empty() ? std::string(key) : name_ + "." + std::string(key);
  }

  [[noreturn]] void Fail(std::string_view key, const std::string& reason) const;

  const toml::node* Get(std::string_view key);
  bool Has(std::string_view key) const { return table_.get(key) != nullptr; }
  const std::string& Folder() const { return source_.folder; }

  std::optional<int32_t> Number(std::string_view key, int64_t min = INT32_MIN, int64_t max = INT32_MAX);
  int32_t Number(std::string_view key, int32_t fallback, int64_t min, int64_t max) {
    return Number(key, min, max).value_or(fallback);
  }
  int32_t RequiredNumber(std::string_view key, int64_t min, int64_t max);

  std::optional<bool> Flag(std::string_view key);
  bool Flag(std::string_view key, bool fallback) { return Flag(key).value_or(fallback); }

  // A text for the package, in the code page.
  std::string Ansi(std::string_view key, const std::string& utf8) const;
  std::optional<std::string> AnsiText(std::string_view key);

  std::optional<std::string> Text(std::string_view key);

  // An array of exactly count integers.
  std::vector<int32_t> Numbers(std::string_view key, std::vector<int32_t> fallback, int64_t min = INT32_MIN,
                               int64_t max = INT32_MAX);
  std::vector<bool> Flags(std::string_view key, size_t count);

  // An effect by number (1..62) or by name; returns the effect number.
  int Effect(std::string_view key, int fallback);

  // "auto", "none" or { from = [x, y, zoom], to = [x, y, zoom] } (the
  // centre as fractions of the picture, the zoom from 1, covering the
  // screen, to 4) as the engine's text: "auto", "none" or the six numbers
  // in ten-thousandths. nullopt when absent.
  std::optional<std::string> PanZoom(std::string_view key);

  // "contain" or "cover"; nullopt when absent.
  std::optional<std::string> Fit(std::string_view key);

  // A motion mode by number (0..6) or by name.
  int Motion(std::string_view key, int fallback);

  // The bytes of a media file named by key, relative to the manifest.
  // Pictures must be JPEG files; a music track's name must end in the
  // extension the engine takes its file type from.
  std::vector<uint8_t> Media(std::string_view key, std::string* fileName, MediaKind kind);

  // A picture as the engine decodes it (picture_import.h), with this
  // table's quality and max_size over the show's.
  std::vector<uint8_t> Picture(std::string_view key, const std::string& full,
                               const std::vector<uint8_t>& bytes);

  // Refuses a track or clip that would not play on Linux (where the show
  // is checked), saying what would.
  void Playable(std::string_view key, const std::string& full, MediaRole role) const;

  void MusicPause(int32_t ms) const { source_.musicMs += ms; }

  // Media for the progress report.
  std::vector<uint8_t> CountedMedia(std::string_view key, std::string* fileName, MediaKind kind);

  std::optional<Table> SubTable(std::string_view key);

  // An array of tables ([[key]]); empty when absent.
  std::vector<Table> Tables(std::string_view key, size_t limit);

  // The keys and values of a table of raw lines, as text.
  std::vector<std::pair<std::string, std::string>> RawLines();

  void Finish() const;

 private:
  int32_t NumberOf(std::string_view key, const toml::node& node, int64_t min, int64_t max) const;

  const Source& source_;
  const toml::table& table_;
  std::string name_;
  std::set<std::string> used_;
};

}  // namespace manifest
