/*
 * Turns the keys of one manifest table into checked values, and whatever does not fit into a
 * ManifestError that names its place. The getters look keys up through Get, which records every
 * name asked for; Finish compares the table with that record, so it belongs after the last getter.
 * Tables made by SubTable and Tables work on the same source_, where the options, the writer, the
 * progress counts and the music length are kept. Media files go through Media, which checks the
 * size before reading, then converts pictures or has tracks and clips checked for playing.
 */
#include "pack/lib/manifest_table.h"

#include <iterator>

#include "pack/lib/code_page.h"
#include "pack/lib/input_files.h"
#include "pack/lib/suggest.h"
#include "show/bgfit.h"
#include "show/effect_names.h"
#include "vcl/SysUtils.h"

namespace manifest {

namespace {

// ASCII letters and digits only, whatever the locale; a byte of a multi-byte UTF-8 character
// fails.
bool IsPlainCharacter(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Gives the part after the last slash: "music/a.mid" becomes "a.mid", a path without a slash comes
// back whole, and one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasPlainExtension(const std::string& name) {
  for (const size_t letters : {size_t{3}, size_t{4}}) {
    // The size must leave at least one character before the dot: "a.mid" has 5 and passes for
    // three letters, ".mid" has 4 and does not. For "x.flac" the three-letter round finds "l"
    // where the dot should be, and the four-letter round accepts it.
    if (name.size() < letters + 2 || name[name.size() - letters - 1] != '.') continue;
    bool plain = true;
    for (size_t i = name.size() - letters; i < name.size(); ++i) plain = plain && IsPlainCharacter(name[i]);
    if (plain) return true;
  }
  return false;
}

// Does not return: both ways out throw, and callers go on to use their value without another
// check. The lookup goes straight to table_, so reporting a key does not mark it as used. For a
// key that is absent the line is that of the table itself.
void Table::Fail(std::string_view key, const std::string& reason) const {
  const toml::node* node = table_.get(key);
  const auto line = node != nullptr ? node->source().begin.line : table_.source().begin.line;
  // A manifest made from a folder was never seen: the reason names the
  // file at fault, with no line or key of it.
  if (source_.madeFromFolder) throw ManifestError(reason);
  throw ManifestError(source_.file + ":" + std::to_string(line == 0 ? 1 : line) + ": " + KeyName(key) + ": " +
                      reason);
}

const toml::node* Table::Get(std::string_view key) {
  // Recorded before the lookup, so an optional key that is absent still counts as known and can be
  // suggested by Finish for a misspelt one.
  used_.insert(std::string(key));
  return table_.get(key);
}

std::optional<int32_t> Table::Number(std::string_view key, int64_t min, int64_t max) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::nullopt;
  return NumberOf(key, *node, min, max);
}

int32_t Table::RequiredNumber(std::string_view key, int64_t min, int64_t max) {
  if (!Has(key)) Fail(key, "missing; it is required here");
  // Number is empty only for an absent key, which the check above has ruled out; a wrong type or
  // range throws instead.
  return *Number(key, min, max);
}

std::optional<bool> Table::Flag(std::string_view key) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_boolean()) Fail(key, "must be true or false");
  return node->as_boolean()->get();
}

// The key serves only the error message; utf8 need not be the value of that key, as RawLines shows
// by passing the key's own name.
std::string Table::Ansi(std::string_view key, const std::string& utf8) const {
  std::string out;
  uint32_t bad = 0;
  if (!Utf8ToAnsi(utf8, out, bad))
    Fail(key, "the character " + CodePoint(bad) + " has no place in the Windows-1252 code page");
  return out;
}

// The checks of Text run on the UTF-8 form first, then the result is converted.
std::optional<std::string> Table::AnsiText(std::string_view key) {
  std::optional<std::string> text = Text(key);
  if (text) text = Ansi(key, *text);
  return text;
}

std::optional<std::string> Table::Text(std::string_view key) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_string()) Fail(key, "must be a text in quotes");
  // The search below gives its length of 3 explicitly, because a string_view made from the bare
  // literal would stop at the zero byte and not look for it.
  const std::string& text = node->as_string()->get();
  // A line break or zero byte would end the settings line early and turn
  // the rest into lines of its own.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    Fail(key, "must not contain line breaks or zero bytes");
  return text;
}

// The fallback also sets the length: with a fallback of two numbers, an array of one or three is
// refused. Each element must lie within the same min and max.
std::vector<int32_t> Table::Numbers(std::string_view key, std::vector<int32_t> fallback, int64_t min,
                                    int64_t max) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  const toml::array* array = node->as_array();
  if (array == nullptr || array->size() != fallback.size())
    Fail(key, "must be an array of " + std::to_string(fallback.size()) + " integers");
  std::vector<int32_t> values;
  for (const toml::node& element : *array) values.push_back(NumberOf(key, element, min, max));
  return values;
}

std::vector<bool> Table::Flags(std::string_view key, size_t count) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::vector<bool>(count, false);
  const toml::array* array = node->as_array();
  if (array == nullptr || array->size() != count)
    Fail(key, "must be an array of " + std::to_string(count) + " true/false values");
  std::vector<bool> values;
  for (const toml::node& element : *array) {
    if (!element.is_boolean())
      Fail(key, "must be an array of " + std::to_string(count) + " true/false values");
    values.push_back(element.as_boolean()->get());
  }
  return values;
}

// Accepts a name or a number. The fallback is returned without a range check, so a caller can use
// a value outside the effect numbers to tell that the key is absent.
int Table::Effect(std::string_view key, int fallback) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (node->is_string()) {
    const int number = EffectNumber(node->as_string()->get());
    // Effects are numbered from 1, which leaves 0 as the answer for an unknown name.
    if (number == 0) {
      std::vector<std::string> names;
      for (int n = 1; n <= kEffectCount; ++n) names.emplace_back(EffectName(n));
      Fail(key,
           "unknown effect '" + node->as_string()->get() + "'" + DidYouMean(node->as_string()->get(), names));
    }
    return number;
  }
  if (!node->is_integer()) Fail(key, "must be an effect name in quotes or a number from 1 to 62");
  return NumberOf(key, *node, 1, kEffectCount);
}

// Gives "auto" or "none" as written, or six whole numbers in ten-thousandths, from before to. For
// example from = [0.5, 0.25, 1], to = [0, 0, 1.5] becomes "5000,2500,10000,0,0,15000".
std::optional<std::string> Table::PanZoom(std::string_view key) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::nullopt;
  if (const toml::value<std::string>* text = node->as_string()) {
    const std::string& value = text->get();
    if (value == "auto" || value == "none") return value;
    Fail(key, "must be \"auto\", \"none\" or { from = [x, y, zoom], to = [x, y, zoom] }" +
                  DidYouMean(value, {"auto", "none"}));
  }
  const toml::table* table = node->as_table();
  const char* const usage = "must be \"auto\", \"none\" or { from = [x, y, zoom], to = [x, y, zoom] }";
  if (table == nullptr) Fail(key, usage);
  std::string out;
  for (const char* end : {"from", "to"}) {
    const toml::array* view = (*table)[end].as_array();
    if (view == nullptr || view->size() != 3)
      Fail(key, std::string(usage) + " (" + end + " is missing or not 3 numbers)");
    for (size_t i = 0; i < 3; ++i) {
      // Whole numbers such as 1 are taken as doubles too. The range test below is written as a
      // negated "inside", so that NaN, for which every comparison is false, is refused.
      const std::optional<double> v = (*view)[i].value<double>();
      const double low = i < 2 ? 0.0 : 1.0, high = i < 2 ? 1.0 : 4.0;
      if (!v || !(*v >= low && *v <= high))
        Fail(key,
             std::string(end) + (i < 2 ? ": x and y are fractions from 0 to 1" : ": zoom is from 1 to 4"));
      if (!out.empty()) out += ",";
      // The values are not negative here, so adding 0.5 before the cast rounds to nearest: 0.12346
      // gives 1235.1 and so 1235.
      out += std::to_string(static_cast<int64_t>(*v * 10000 + 0.5));
    }
  }
  // Finish sees only the outer key, so stray names inside the braces have to be caught here.
  for (auto&& [name, value] : *table) {
    if (name.str() != "from" && name.str() != "to")
      Fail(key, "unknown key '" + std::string(name.str()) + "' (from, to)");
  }
  return out;
}

std::optional<std::string> Table::Fit(std::string_view key) {
  std::optional<std::string> fit = Text(key);
  if (fit && ParseBgFit(*fit) == TBgFit::None) Fail(key, "must be \"contain\" or \"cover\"");
  return fit;
}

// Here 0 is a valid mode, so an unknown name shows as a negative number, unlike in Effect.
int Table::Motion(std::string_view key, int fallback) {
  const toml::node* node = Get(key);
  if (node == nullptr) return fallback;
  if (node->is_string()) {
    const int number = MotionModeNumber(node->as_string()->get());
    if (number < 0) {
      const std::vector<std::string> names(std::begin(kMotionNames), std::end(kMotionNames));
      Fail(key,
           "unknown motion '" + node->as_string()->get() + "'" + DidYouMean(node->as_string()->get(), names));
    }
    return number;
  }
  if (!node->is_integer()) Fail(key, "must be a motion name in quotes or a number from 0 to 6");
  return NumberOf(key, *node, 0, 6);
}

// Returns the bytes to be packed: the converted picture for kPicture, the file as read for the
// other kinds. fileName may be null; it is set only once all checks have passed, to the name
// without its folders.
std::vector<uint8_t> Table::Media(std::string_view key, std::string* fileName, MediaKind kind) {
  const std::optional<std::string> path = Text(key);
  if (!path || path->empty()) Fail(key, "missing; it names the media file");
  // Joined without a separator, so a folder that is not empty must end in a slash.
  const std::string full = (*path)[0] == '/' ? *path : source_.folder + *path;
  std::vector<uint8_t> bytes;
  try {
    // The size first: a file the package cannot hold is never read.
    const int64_t size = RegularFileSize(full);
    const int64_t end = source_.writer->NextFileOffset() + size;
    if (end > kMaxPackageEnd) {
      Fail(key, "with " + full + " (" + std::to_string(size) + " bytes) the package would be at least " +
                    std::to_string(end) + " bytes; the engine reads offsets up to " +
                    std::to_string(kMaxPackageEnd));
    }
    InputIdentity identity;
    bytes = ReadRegularFile(full, kMaxPackageEnd, &identity);
    source_.writer->AddInput(std::move(identity));
  } catch (const ManifestError&) {
    // ManifestError is itself a PackError. Without this handler the next one would catch the size
    // error from above and put file, line and key in front of it a second time.
    throw;
  } catch (const PackError& e) {
    // Errors from the file functions do not know the manifest, so they get its position here.
    Fail(key, e.what());
  }
  const std::string name = FileNameOf(*path);
  if (kind == MediaKind::kPicture) bytes = Picture(key, full, bytes);
  if (kind == MediaKind::kMusic && !HasPlainExtension(name)) {
    Fail(key, "the engine takes the file type from the last four characters of '" + name +
                  "': the name must end in a dot and three or four letters or digits, like .mid or .flac");
  }
  if (kind != MediaKind::kPicture)
    Playable(key, full, kind == MediaKind::kMusic ? MediaRole::kTrack : MediaRole::kClip);
  if (fileName != nullptr) *fileName = AnsiFileName(name);
  return bytes;
}

std::vector<uint8_t> Table::Picture(std::string_view key, const std::string& full,
                                    const std::vector<uint8_t>& bytes) {
  // A copy, so that quality and max_size given in this table do not carry over to the pictures of
  // other tables.
  PictureOptions options = source_.pictures;
  options.quality = Number("quality", options.quality, 1, 100);
  const std::vector<int32_t> maxSize =
      Numbers("max_size", {options.maxWidth, options.maxHeight}, 1, INT32_MAX);
  options.maxWidth = maxSize[0];
  options.maxHeight = maxSize[1];
  options.mask = key == "mask";
  // A picture prepared ahead is used if Take has one for this file, these options and these bytes;
  // otherwise it is converted here. The options must therefore be complete before this point.
  if (source_.prefetch != nullptr) {
    if (std::optional<std::vector<uint8_t>> ready = source_.prefetch->Take(full, options, bytes))
      return *ready;
  }
  try {
    return ImportPicture(bytes, options).jpeg;
  } catch (const PictureError& e) {
    // The list of formats is added only when the message contains this wording, so it has to stay
    // in step with the text ImportPicture throws.
    const bool format = std::string_view(e.what()).find("not a picture") != std::string_view::npos;
    Fail(key, full + " cannot be made into a picture the engine decodes: " + e.what() +
                  (format ? " (JPEG, PNG, WebP, TIFF, GIF, BMP, HEIC and AVIF can be read)" : ""));
  }
}

// Checks the file by its path, not the bytes Media has read. Track lengths add up in the shared
// source_, even though this method is const; a clip adds nothing.
void Table::Playable(std::string_view key, const std::string& full, MediaRole role) const {
  const MediaCheck check = CheckMediaFile(full, role);
  if (!check.playable) Fail(key, full + " cannot be played: " + check.reason + "; " + check.suggestion);
  if (role == MediaRole::kTrack) source_.musicMs += check.durationMs;
}

std::vector<uint8_t> Table::CountedMedia(std::string_view key, std::string* fileName, MediaKind kind) {
  // Media throws on failure, so the counts move only for a file that was taken. The size added is
  // that of the returned bytes, which for a picture means after conversion.
  std::vector<uint8_t> bytes = Media(key, fileName, kind);
  ++source_.done;
  source_.bytes += bytes.size();
  if (source_.progress) source_.progress(source_.done, source_.total, source_.bytes);
  return bytes;
}

std::optional<Table> Table::SubTable(std::string_view key) {
  const toml::node* node = Get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_table()) Fail(key, "must be a table");
  // The full key name becomes the prefix of the new table, so its errors show the whole path. It
  // keeps its own record of used keys and needs its own Finish.
  return Table(source_, *node->as_table(), KeyName(key));
}

// An absent key gives an empty list, but an empty array is refused, since toml++ does not count it
// as an array of tables. Names count from 0: the third table of a key is reported with [2].
std::vector<Table> Table::Tables(std::string_view key, size_t limit) {
  std::vector<Table> tables;
  const toml::node* node = Get(key);
  if (node == nullptr) return tables;
  const toml::array* array = node->as_array();
  if (array == nullptr || !array->is_array_of_tables())
    Fail(key, "must be written as [[" + KeyName(key) + "]] tables, one for each; [" + KeyName(key) +
                  "] makes a single table");
  if (array->size() > limit) Fail(key, "at most " + std::to_string(limit) + " fit the engine's table");
  for (size_t i = 0; i < array->size(); ++i) {
    tables.emplace_back(source_, *array->get(i)->as_table(), KeyName(key) + "[" + std::to_string(i) + "]");
  }
  return tables;
}

// Takes over every key of the table unseen and marks it as used, so Finish has nothing left to
// report. toml++ keeps tables sorted, so the lines come in key order, not in the order of the
// file. Floats, dates, arrays and tables are refused.
std::vector<std::pair<std::string, std::string>> Table::RawLines() {
  std::vector<std::pair<std::string, std::string>> lines;
  for (auto&& [key, node] : table_) {
    const std::string name(key.str());
    used_.insert(name);
    const std::string ansiName = Ansi(name, name);
    if (node.is_string()) {
      lines.emplace_back(ansiName, Ansi(name, node.as_string()->get()));
    } else if (node.is_integer()) {
      lines.emplace_back(ansiName, std::to_string(node.as_integer()->get()));
    } else if (node.is_boolean()) {
      lines.emplace_back(ansiName, node.as_boolean()->get() ? "true" : "false");
    } else {
      Fail(name, "must be a text, an integer or true/false");
    }
  }
  return lines;
}

// Stops at the first key no getter has asked for. Calling it before the last getter would report
// valid keys as unknown.
void Table::Finish() const {
  for (auto&& [key, node] : table_) {
    const std::string name(key.str());
    if (used_.count(name) == 0) {
      const auto line = key.source().begin.line != 0 ? key.source().begin.line : node.source().begin.line;
      const std::vector<std::string> known(used_.begin(), used_.end());
      throw ManifestError(source_.file + ":" + std::to_string(line) + ": " + KeyName(name) + ": unknown key" +
                          DidYouMean(name, known));
    }
  }
}

// The range is compared in 64 bits before narrowing; cast first, 4294967297 would turn into 1 and
// pass. min and max must themselves fit in an int32_t for the cast to keep the value.
int32_t Table::NumberOf(std::string_view key, const toml::node& node, int64_t min, int64_t max) const {
  if (!node.is_integer()) Fail(key, "must be an integer");
  const int64_t value = node.as_integer()->get();
  if (value < min || value > max)
    Fail(key, std::to_string(value) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
  return static_cast<int32_t>(value);
}

}  // namespace manifest
