/*
 * Turns text and paths that come from a web page into checked file operations inside one show
 * folder, and maps problems back to manifest fields. Paths go through a shared resolver that tests
 * the text first and the resolved location second, so callers get a real path to open. Directory
 * listings share one filtered, sorted reader. Uploads are expected to pass the name check before
 * they are written, since the writer relies on the name having an extension. Most functions report
 * failure as false, some with a reason in an output string; RealFolder throws instead.
 */
#include "pack/studio/studio_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "pack/lib/folder_show.h"
#include "pack/lib/package_writer.h"
#include "pack/lib/picture_import.h"
#include "show/format/keys.h"
#include "show/size_limits.h"

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control test
    // below; the unsigned value keeps them out of it.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string RealFolder(const std::string& folder) {
  char real[PATH_MAX];
  struct stat st {};
  if (::realpath(folder.c_str(), real) == nullptr || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw PackError("cannot open the folder " + folder);
  }
  std::string out = real;
  // The slash makes later prefix tests stop at a whole folder name. The root folder already ends
  // in one and must not get a second.
  if (out.back() != '/') out += '/';
  return out;
}

namespace {

// A relative path of plain parts, resolved; false with the reason.
bool ResolveParts(const std::string& folder, const std::string& path, char* real, std::string& why) {
  // The comma operator sets why and then returns false. The caller's buffer real must hold
  // PATH_MAX bytes, because realpath is given no size.
  if (path[0] == '/') return why = "an absolute path: only files in the show's folder are used", false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return why = "not a file name", false;
  }
  size_t start = 0;
  // The bound is <= so that the piece after a last slash is looked at too: "a/" gives "a" and then
  // an empty part, which is refused, as is "a//b".
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return why = "outside the show's folder", false;
    start = slash + 1;
  }
  const std::string joined = folder + path;
  if (::realpath(joined.c_str(), real) == nullptr) return why = "no such file", false;
  // The textual checks can't see where links lead, so the resolved path is compared as well. With
  // folder "/show/", a link to "/show2/x.png" fails at the slash. So does a link to the folder
  // itself, which resolves to "/show" without one.
  if (std::strncmp(real, folder.c_str(), folder.size()) != 0) return why = "a link outside the show's folder", false;
  return true;
}

}  // namespace

bool ResolveFolderIn(const std::string& root, const std::string& path, std::string& full, std::string& why) {
  if (path.empty()) {
    full = root;
    return true;
  }
  char real[PATH_MAX];
  if (!ResolveParts(root, path, real, why)) return false;
  struct stat st {};
  if (::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return why = "not a folder", false;
  // realpath gives no trailing slash here; adding it lets full serve as the folder argument of the
  // other functions.
  full = std::string(real) + "/";
  return true;
}

namespace {

// The names in folder (ending in '/') that are not hidden and that keep
// takes, sorted.
template <typename Keep>
std::vector<std::string> SortedNames(const std::string& folder, Keep keep) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  // A folder that can't be opened gives the same empty list as one without matches.
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    // The dot test drops "." and ".." and also the ".upload-" temporaries of WriteNewFile. keep
    // receives the bare name, so a test of the file itself must prepend the folder, as SubFolders
    // does.
    if (!name.empty() && name[0] != '.' && keep(name)) names.push_back(name);
  }
  ::closedir(d);
  // readdir returns names in no particular order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> SubFolders(const std::string& folder) {
  return SortedNames(folder, [&folder](const std::string& name) {
    struct stat st {};
    // stat follows links, so a link to a folder is listed as well.
    return ::stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  });
}

bool ResolveInFolder(const std::string& folder, const std::string& path, std::string& full, std::string& why) {
  if (path.empty()) return why = "no file named", false;
  char real[PATH_MAX];
  if (!ResolveParts(folder, path, real, why)) return false;
  struct stat st {};
  if (::stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return why = "not a regular file", false;
  full = real;
  return true;
}

std::vector<std::string> FolderMediaFiles(const std::string& folder) {
  return SortedNames(folder, [](const std::string& name) { return IsPictureFile(name) || IsMusicFile(name); });
}

bool ReadSmallFile(const std::string& path, std::string& bytes, int64_t limit) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe; fstat then
  // turns the pipe away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Testing the open descriptor instead of the path ensures that the file checked is the file
  // read, even if the name is replaced in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file that shrank after fstat ends early, so the string is cut to the bytes that arrived.
  bytes.resize(got);
  return true;
}

bool ReadWholePng(const std::string& path, std::string& bytes) {
  static const char kEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";
  if (!ReadSmallFile(path, bytes, int64_t{1} << 30)) return false;
  // The length is given as 12 because the pattern holds zero bytes, which would end a string
  // comparison at once. A picture still being copied normally lacks this ending, so false can mean
  // "not yet".
  return bytes.size() >= 12 && std::memcmp(bytes.data() + bytes.size() - 12, kEnd, 12) == 0;
}

std::vector<std::pair<std::string, std::string>> MediaPaths(const toml::table& manifest) {
  std::vector<std::pair<std::string, std::string>> paths;
  auto add = [&](const toml::table* table, const std::string& field, const char* key) {
    if (table == nullptr) return;
    // A missing key or a value that is not a string yields nothing and is skipped without an
    // error.
    if (const std::optional<std::string> path = (*table)[key].value<std::string>()) {
      paths.emplace_back(field + "." + key, *path);
    }
  };
  auto each = [&](const char* list, const char* key) {
    if (const toml::array* items = manifest[list].as_array()) {
      for (size_t i = 0; i < items->size(); ++i) {
        // The index is the position in the manifest's array, so skipped items do not shift the
        // names of later ones.
        add(items->get(i)->as_table(), std::string(list) + "[" + std::to_string(i) + "]", key);
      }
    }
  };
  add(manifest["config"].as_table(), "config", "picture");
  add(manifest["startup"].as_table(), "startup", "picture");
  each("track", "file");
  each("background", "picture");
  add(manifest["video"].as_table(), "video", "file");
  if (const toml::array* logos = manifest["logo"].as_array()) {
    for (size_t l = 0; l < logos->size(); ++l) {
      const toml::table* logo = logos->get(l)->as_table();
      const toml::array* frames = logo ? (*logo)["frame"].as_array() : nullptr;
      for (size_t f = 0; frames != nullptr && f < frames->size(); ++f) {
        const std::string field = "logo[" + std::to_string(l) + "].frame[" + std::to_string(f) + "]";
        add(frames->get(f)->as_table(), field, "picture");
        add(frames->get(f)->as_table(), field, "mask");
      }
    }
  }
  return paths;
}

std::string FieldOfPackageKey(const std::string& problem) {
  // Without a colon, find returns npos and the whole text is taken as the key.
  const std::string key = problem.substr(0, problem.find(':'));
  static const std::regex logo(".*Logo([0-9]+)");
  static const std::regex background(std::string("(Bg[A-Za-z]*|") + format::key::UseFullScreen + ")([0-9]+)");
  static const std::regex track(std::string("(Audio[A-Za-z]*|") + format::key::TimeBetweenTracks +
                                ")([0-9]+)");
  std::smatch m;
  // Numbered keys are tried before the plain prefixes. "BgPointer3" fails the logo form, then
  // matches the background form with "3" as its second group, giving "background[3]".
  if (std::regex_match(key, m, logo)) return "logo[" + m[1].str() + "]";
  if (std::regex_match(key, m, background)) return "background[" + m[2].str() + "]";
  if (std::regex_match(key, m, track)) return "track[" + m[2].str() + "]";
  if (key.rfind("StartUp", 0) == 0) return "startup";
  if (key.rfind("Config", 0) == 0 || key.rfind("Text", 0) == 0) return "config";
  if (key.rfind("Vid", 0) == 0) return "video";
  return {};
}

std::pair<std::string, std::string> ManifestProblem(const std::string& message) {
  // "<file>:<line>: <key>: <reason>"; the file name may hold colons.
  static const std::regex form(".*?:[0-9]+: ([A-Za-z_][A-Za-z0-9_.\\[\\]]*): (.*)");
  std::smatch m;
  // For "a:b.toml:12: track[0].file: no such file" the lazy start grows past the first colon until
  // digits follow one, giving the field "track[0].file". A message of another shape, or with a
  // line break, comes back whole with an empty field.
  if (std::regex_match(message, m, form)) return {m[1].str(), m[1].str() + ": " + m[2].str()};
  return {"", message};
}

bool MakeThumbnail(const std::string& bytes, int width, int height, std::string& jpeg) {
  // As the packer's picture import starts it: no operation cache, since a
  // cached operation on a buffer could outlive the buffer.
  static const bool started = [] {
    // The static initializer runs once, even with several threads calling, and a failed start is
    // remembered for later calls.
    if (VIPS_INIT("zembra-pack") != 0) return false;
    vips_cache_set_max(0);
    return true;
  }();
  if (!started) return false;
  VipsImage* thumb = nullptr;
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &thumb, width, "height", height,
                            nullptr) != 0) {
    ClearPictureLibraryErrors();
    return false;
  }
  void* out = nullptr;
  size_t size = 0;
  // libvips may decode only now, while saving, so bytes must stay alive until this call returns.
  const int failed = vips_jpegsave_buffer(thumb, &out, &size, "Q", 80, "strip", TRUE, nullptr);
  g_object_unref(thumb);
  if (failed != 0) {
    ClearPictureLibraryErrors();
    return false;
  }
  // The buffer belongs to GLib's allocator: it is copied out and then released with g_free.
  jpeg.assign(static_cast<const char*>(out), size);
  g_free(out);
  return true;
}

bool UploadNameAllowed(const std::string& name, std::string& why) {
  // Here why is worded as the rule to meet. The 200-byte limit leaves room for the "-9999" suffix
  // that WriteNewFile may add.
  if (name.empty() || name.size() > 200) return why = "a file name of 1 to 200 bytes", false;
  if (name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    return why = "a plain file name, without a folder", false;
  }
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return why = "a file name without control characters", false;
  }
  if (!IsPictureFile(name) && !IsMusicFile(name)) return why = "only pictures and music files are taken", false;
  return true;
}

bool WriteNewFile(const std::string& folder, const std::string& name, const std::string& bytes, std::string& written,
                  std::string& why) {
  char temp[PATH_MAX];
  // The temporary lies in the target folder because link() can't cross file systems.
  std::snprintf(temp, sizeof temp, "%s.upload-XXXXXX", folder.c_str());
  const int fd = ::mkstemp(temp);
  if (fd < 0) return why = "cannot write in the show's folder", false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the file gets its visible name, so a full disk is reported instead
  // of leaving a cut file under that name.
  const bool complete = done == bytes.size() && ::fsync(fd) == 0;
  ::fchmod(fd, 0644);
  ::close(fd);
  if (!complete) {
    ::unlink(temp);
    return why = "cannot write in the show's folder (is the disk full?)", false;
  }
  const size_t dot = name.rfind('.');
  // name must contain a dot, as substr throws at npos. The last dot splits it: "a.b.png" becomes
  // "a.b-2.png" when taken.
  const std::string stem = name.substr(0, dot), ext = name.substr(dot);
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + ext;
    // link() never replaces what is there, a link included.
    if (::link(temp, (folder + candidate).c_str()) == 0) {
      ::unlink(temp);
      written = candidate;
      return true;
    }
    // Only a taken name is worth another number; other errors would recur with the next candidate.
    if (errno != EEXIST) break;
  }
  ::unlink(temp);
  return why = "cannot give the file a name in the show's folder", false;
}

const char* ContentType(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The comparison is case-sensitive, so ".PNG" gets the generic type, as does a name without a
  // dot.
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}
