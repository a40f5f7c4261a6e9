#include "pack/lib/folder_show.h"

#include <dirent.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "pack/lib/code_page.h"
#include "pack/lib/input_files.h"
#include "pack/lib/package_writer.h"
#include "show/effect_names.h"
#include "vcl/SysUtils.h"

namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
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
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string one = text.substr(at, length);
    std::string ansi;
    uint32_t bad = 0;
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
  if (std::sscanf(exif.c_str(), "%d:%d:%d", &year, &month, &day) != 3 || month < 1 || month > 12) return {};
  return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

struct Picture {
  std::string name;
  std::string date;  // empty when unknown: after every dated picture
};

}  // namespace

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

std::string MakeFolderManifest(const std::string& folder, const std::string& manifestFolder,
                               const FolderShowOptions& options) {
  const std::string dir = WithSlash(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) throw PackError("cannot read the folder " + folder);
  std::vector<Picture> pictures;
  std::vector<std::string> tracks;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (::stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (IsPictureFile(name)) pictures.push_back({name, ExifDateTaken(dir + name)});
    else if (IsMusicFile(name)) tracks.push_back(name);
  }
  ::closedir(d);
  if (pictures.empty()) throw PackError("the folder " + folder + " holds no picture");
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    if (a.date.empty() != b.date.empty()) return !a.date.empty();
    if (a.date != b.date) return a.date < b.date;
    // Names ignoring letter case, so that IMG_2 and img_3 stay together.
    const std::string la = LowerCase(a.name), lb = LowerCase(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  std::sort(tracks.begin(), tracks.end());

  std::vector<int> effects;
  std::vector<std::string> names = options.effects;
  // Without a list every picture cross-fades into the next.
  if (names.empty()) names.assign({"CrossFade"});
  if (names.size() == 1 && AnsiSameText(names[0], "all")) {
    for (int e = 1; e <= kEffectCount; ++e) effects.push_back(e);
  } else {
    for (const std::string& name : names) {
      int number = EffectNumber(name);
      int32_t value = 0;
      if (number == 0 && TryStrToInt(name, value) && value >= 1 && value <= kEffectCount) number = value;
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
         std::to_string(options.transitionTime) + "\n";  // Every picture moves slowly through its time on screen, the way its
  // shape suits.
  if (options.panZoom != "auto" && options.panZoom != "none")
    throw PackError("--pan-zoom: '" + options.panZoom + "' is neither auto nor none");
  out += "pan_zoom = \"" + options.panZoom + "\"\n";
  if (options.shuffle) out += "order = \"shuffle\"\n";
  out += "\n[config]\npicture = " + path(pictures.front().name) + "\nfit = \"cover\"\n";
  out += "text_under_picture = " + Quoted(title) + "\n";
  out += "texts = [" + Quoted(title) + ", " + Quoted(std::to_string(pictures.size()) + " pictures") + ", " +
         Quoted(when) + ", \"\"]\n";
  out += "\n[startup]\npicture = " + path(pictures.front().name) + "\ndisplay_time = 3000\n";
  for (const std::string& track : tracks) out += "\n[[track]]\nfile = " + path(track) + "\npause = 2000\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    out += "\n[[background]]\npicture = " + path(pictures[i].name) + "\ndisplay_time = " +
           std::to_string(options.displayTime) + "\neffect = \"" +
           std::string(EffectName(effects[i % effects.size()])) + "\"\nfull_screen = true\n";
  }
  return out;
}
