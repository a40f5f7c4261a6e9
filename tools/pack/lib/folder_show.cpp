#include "pack/lib/folder_show.h"

#include <dirent.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/args.h"
#include "pack/lib/code_page.h"
#include "pack/lib/input_files.h"
#include "pack/lib/media_check.h"
#include "pack/lib/package_writer.h"
#include "pack/lib/picture_import.h"
#include "show/effect_names.h"
#include "vcl/SysUtils.h"

namespace {

// Changes only A to Z, byte by byte and without the locale, so the bytes of a UTF-8 sequence stay
// as they are.
std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A dot at the very start is no extension: ".jpg" gives an empty text, while "a.b.JPG" gives
  // ".jpg".
  if (dot == std::string::npos || dot == 0) return {};
  return LowerCase(name.substr(dot));
}

bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

// A TOML basic string.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string WithSlash(std::string folder) {
  // Without this an empty folder plus "/" would name the root directory.
  if (folder.empty()) return "./";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// text with every character that the package's code page lacks turned into
// "?", so that a folder's name never stops the build.
std::string CodePageText(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte tells the length of the UTF-8 sequence: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives
    // 4. A stray continuation byte counts as 1, so the loop moves on even in broken text; substr
    // shortens a sequence cut off at the end.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string one = text.substr(at, length);
    std::string ansi;
    uint32_t bad = 0;
    // The character is kept in UTF-8, because the manifest is UTF-8 text; the conversion is tried
    // only to learn whether it would succeed.
    out += Utf8ToAnsi(one, ansi, bad) ? one : std::string("?");
    at += length;
  }
  return out;
}

// The folder's own name, for the dialog's texts.
std::string FolderName(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  char resolved[4096];
  // Resolving gives "." or ".." a real name. The root directory leaves nothing after its slash and
  // ends up as "Photos".
  if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? std::string("Photos") : name;
}

// "2024:06:01 10:00:00" as "1 June 2024".
std::string ReadableDate(const std::string& exif) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  int year = 0, month = 0, day = 0;
  // The month is checked because it indexes kMonths. Whatever follows the day is ignored, and a
  // text without three numbers, the empty one included, gives an empty date.
  if (std::sscanf(exif.c_str(), "%d:%d:%d", &year, &month, &day) != 3 || month < 1 || month > 12) return {};
  return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

struct Picture {
  std::string name;
  std::string date;  // empty when unknown: after every dated picture
  std::string reason;  // why it cannot be used; empty when it can
};

// The "DateTimeOriginal" of a picture's EXIF data, or empty.
std::string DateTakenIn(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return {};
  const std::unique_ptr<ExifData, void (*)(ExifData*)> data(
      exif_data_new_from_data(bytes.data(), static_cast<unsigned int>(bytes.size())), exif_data_unref);
  if (!data) return {};
  ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
  if (entry == nullptr) return {};
  char value[64] = {};
  exif_entry_get_value(entry, value, sizeof value);
  std::string date = value;
  // An unset date is written as blanks or zeros.
  if (date.size() < 10 || date.compare(0, 4, "0000") == 0 || date[0] == ' ') return {};
  return date;
}

bool IsUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || at + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    at += length;
  }
  return true;
}

// Why a file the folder holds is no picture or music for the show.
std::string NotTakenReason(const std::string& name) {
  const std::string ext = LowerExtension(name);
  if (OneOf(ext, {".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm", ".mpg", ".mpeg", ".3gp", ".wmv"}))
    return "a video clip: a folder show takes pictures and music; name it in the [video] table of a manifest";
  if (OneOf(ext, {".svg", ".svgz"})) return "an SVG drawing, which the packer does not read; export it as PNG";
  if (OneOf(ext, {".raw", ".cr2", ".cr3", ".nef", ".arw", ".dng", ".orf", ".rw2", ".raf"}))
    return "a camera's raw file, which the packer does not read; export it as JPEG";
  return "not a picture or music file (pictures: .jpg, .png, .webp, .heic, .avif, .tif, .gif, .bmp; music: .mid, "
         ".mp3, .wav, .ogg, .flac, .opus)";
}

// The bytes the checks may hold at once: a file read whole and its decode
// at a quarter of each side take about four times the file's size.
constexpr uint64_t kCheckBudgetBytes = uint64_t{160} << 20;

// Reads each picture's date and checks that it decodes whole, on every
// core, as many at once as the budget allows (one whatever its size).
void CheckPictures(const std::string& dir, std::vector<Picture>& pictures) {
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t held = 0;
  auto work = [&] {
    for (size_t i = next++; i < pictures.size(); i = next++) {
      Picture& picture = pictures[i];
      int64_t size = 0;
      try {
        size = RegularFileSize(dir + picture.name);
      } catch (const PackError& e) {
        picture.reason = e.what();
        continue;
      }
      const uint64_t need = 4 * static_cast<uint64_t>(size);
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held == 0 || held + need <= kCheckBudgetBytes; });
        held += need;
      }
      std::vector<uint8_t> bytes;
      try {
        bytes = ReadRegularFile(dir + picture.name, kMaxPackageEnd);
        picture.date = DateTakenIn(bytes);
        if (!PictureUsable(bytes, picture.reason) && picture.reason.empty()) picture.reason = "the picture cannot be read";
      } catch (const PackError& e) {
        picture.reason = e.what();
      }
      bytes = {};
      std::lock_guard<std::mutex> lock(mutex);
      held -= need;
      changed.notify_all();
    }
  };
  const size_t count = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), pictures.size());
  if (count > 1) SetPictureLibraryThreads(1);
  std::vector<std::thread> threads;
  for (size_t i = 1; i < count; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

std::string EscapedName(const std::string& name) {
  // A name that is UTF-8 keeps its letters; in one that is not, every byte
  // above 0x7F is shown by its number.
  const bool utf8 = IsUtf8(name);
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsPictureFile(const std::string& name) {
  return OneOf(LowerExtension(name),
               {".jpg", ".jpeg", ".jpe", ".png", ".webp", ".heic", ".heif", ".avif", ".tif", ".tiff", ".gif", ".bmp"});
}

bool IsMusicFile(const std::string& name) {
  return OneOf(LowerExtension(name), {".mid", ".mp3", ".wav", ".ogg", ".rmi", ".flac", ".opus"});
}

std::string ExifDateTaken(const std::string& path) {
  // Read by the packer's rules (a FIFO put in the folder's place of a
  // photo is not waited on); a file that cannot be read has no date, and
  // its reading for the package says why.
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadRegularFile(path, kMaxPackageEnd);
  } catch (const PackError&) {
    return {};
  }
  return DateTakenIn(bytes);
}

std::string MakeFolderManifest(const std::string& folder, const std::string& manifestFolder,
                               const FolderShowOptions& options, std::vector<SkippedFile>* skipped,
                               std::vector<std::string>* taken) {
  const std::string dir = WithSlash(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) throw PackError("cannot read the folder " + folder);
  std::vector<Picture> candidates;
  std::vector<std::string> tracks;
  std::vector<SkippedFile> notTaken;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (::stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The manifest new writes here, which build reads in the folder's place.
    if (name == kFolderManifestName) continue;
    // A manifest is UTF-8 text: a name that is not cannot be written into
    // one (nor shown in a message as it is).
    if (!IsUtf8(name)) {
      notTaken.push_back({EscapedName(name), "the name is not UTF-8 text; rename the file to take it into the show"});
      continue;
    }
    if (IsPictureFile(name)) {
      candidates.push_back({name, {}, {}});
    } else if (IsMusicFile(name)) {
      const MediaCheck check = CheckMediaFile(dir + name, MediaRole::kTrack);
      if (check.playable) tracks.push_back(name);
      else notTaken.push_back({name, "cannot be played: " + check.reason});
    } else {
      notTaken.push_back({name, NotTakenReason(name)});
    }
  }
  ::closedir(d);
  CheckPictures(dir, candidates);
  std::vector<Picture> pictures;
  for (Picture& picture : candidates) {
    if (picture.reason.empty()) pictures.push_back(std::move(picture));
    else notTaken.push_back({picture.name, picture.reason});
  }
  std::sort(notTaken.begin(), notTaken.end(), [](const SkippedFile& a, const SkippedFile& b) { return a.name < b.name; });
  if (skipped != nullptr) *skipped = notTaken;
  if (pictures.empty()) {
    std::string text = "the folder " + folder + " holds no picture that can be used";
    for (const SkippedFile& file : notTaken) text += "\n  " + file.name + ": " + file.reason;
    throw PackError(text);
  }
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    if (a.date.empty() != b.date.empty()) return !a.date.empty();
    if (a.date != b.date) return a.date < b.date;
    // Names ignoring letter case, so that IMG_2 and img_3 stay together.
    const std::string la = LowerCase(a.name), lb = LowerCase(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  std::sort(tracks.begin(), tracks.end());
  if (taken != nullptr) {
    taken->clear();
    for (const Picture& picture : pictures) taken->push_back(dir + picture.name);
    for (const std::string& track : tracks) taken->push_back(dir + track);
  }

  std::vector<int> effects;
  std::vector<std::string> names = options.effects;
  // Without a list every picture cross-fades into the next.
  if (names.empty()) names.assign({"CrossFade"});
  if (names.size() == 1 && AnsiSameText(names[0], "all")) {
    for (int e = 1; e <= kEffectCount; ++e) effects.push_back(e);
  } else {
    for (const std::string& name : names) {
      int number = EffectNumber(name);
      int64_t value = 0;
      if (number == 0 && toolargs::ReadInteger(name, 1, kEffectCount, value))
        number = static_cast<int>(value);
      if (number == 0) throw PackError("unknown effect '" + name + "' (see zembra-render effect --list)");
      effects.push_back(number);
    }
  }

  // Paths as the manifest will find them.
  const std::string here = WithSlash(manifestFolder);
  char a[4096], b[4096];
  const bool inside = ::realpath(dir.c_str(), a) != nullptr && ::realpath(here.c_str(), b) != nullptr &&
                      std::string(a) == std::string(b);
  std::string full = dir;
  if (!inside && full[0] != '/' && ::realpath(dir.c_str(), a) != nullptr) full = WithSlash(a);
  auto path = [&](const std::string& name) { return Quoted(inside ? name : full + name); };

  const std::string title = CodePageText(FolderName(folder));
  const std::string first = ReadableDate(pictures.front().date);
  std::string last;
  for (const Picture& picture : pictures)
    if (!picture.date.empty()) last = ReadableDate(picture.date);
  std::string when;
  if (!first.empty()) when = first == last || last.empty() ? first : first + " to " + last;

  std::string out;
  out += "# A show of the pictures in " + title + ", made by zembra-pack new.\n\n";
  out += "[show]\nversion = \"1.0\"\nfit = \"contain\"\ntransition_time = " +
         std::to_string(options.transitionTime) + "\n";
  // Every picture moves slowly through its time on screen, the way its
  // shape suits (or, with --pan-zoom none, stands still).
  if (options.panZoom != "auto" && options.panZoom != "none")
    throw PackError("--pan-zoom: '" + options.panZoom + "' is neither auto nor none");
  out += "pan_zoom = \"" + options.panZoom + "\"\n";
  if (options.shuffle) out += "order = \"shuffle\"\n";
  out += "# caption = \"{date:%e %B %Y}\"\n";
  out += "\n[config]\npicture = " + path(pictures.front().name) + "\nfit = \"cover\"\n";
  out += "text_under_picture = " + Quoted(title) + "\n";
  const std::string count = std::to_string(pictures.size()) + (pictures.size() == 1 ? " picture" : " pictures");
  out += "texts = [" + Quoted(title) + ", " + Quoted(count) + ", " + Quoted(when) + ", \"\"]\n";
  // No start-up picture: it would be the first photo, which background 0
  // then pushes onto itself. The show starts with background 0.
  for (const std::string& track : tracks) out += "\n[[track]]\nfile = " + path(track) + "\npause = 2000\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    out += "\n[[background]]\npicture = " + path(pictures[i].name) + "\ndisplay_time = " +
           std::to_string(options.displayTime) + "\neffect = \"" +
           std::string(EffectName(effects[i % effects.size()])) + "\"\nfull_screen = true\n";
  }
  return out;
}
