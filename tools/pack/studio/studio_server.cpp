/*
 * Runs the local web server behind Zembra Studio: it hands out the page's files and a JSON API
 * that edits, checks, previews, exports and builds one show. A request first passes Check, then a
 * route from Routes sends it to a handler in State, which works on the manifest text in the
 * request body or on the file on disk. Previews, exports and still pictures take the same path:
 * the text becomes a package in a job folder of its own, zembra-render runs on it as a child
 * process, and the files it writes there are read back. Handlers can run on several threads at
 * once, so the jobs, the thumbnails and Save each have a mutex, and the show's folder is published
 * through an atomic flag. The calls go in the order constructor, Bind, Run; Address and the Host
 * check need the port that Bind sets.
 */
#include "pack/studio/studio_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <toml++/toml.h>
#include <vector>

#include "common/args.h"
#include "pack/lib/folder_show.h"
#include "pack/lib/manifest.h"
#include "pack/lib/media_check.h"
#include "pack/lib/package_check.h"
#include "pack/lib/package_writer.h"
#include "pack/studio/studio_files.h"
#include "show/effect_names.h"
#include "show/format/layout.h"
#include "show/motion_settings.h"
#include "show/size_limits.h"

// Handed to posix_spawn in Spawn, so zembra-render runs with the server's own environment.
extern char** environ;

namespace {

// The preview plays at the engine's own pace: a frame every 25 ms.
constexpr int64_t kPreviewFrameMs = 25;
// A preview plays this many pictures from the one it starts at; an
// effect's preview the picture before and the one with the effect.
constexpr size_t kPreviewPictures = 8;
constexpr size_t kEffectPreviewPictures = 2;
// Previews kept playing at once.
constexpr size_t kLivePreviews = 3;
// zembra-render runs at most this many frames ahead of the page (it is
// stopped until the page catches up): its frames are files, taken away as
// they are served.
constexpr int64_t kFramesAhead = 40;
// An effect's preview shows the picture before it this long (ms), then its
// transition.
constexpr int64_t kPreviousPictureMs = 100;
// How long a frame request waits for zembra-render to write the frame.
constexpr auto kFrameWait = std::chrono::seconds(20);
// A motion path is drawn from at most this many steps.
constexpr int64_t kMaxMotionSteps = 20000;
// The picture of the screen under a motion path: made at the reference
// screen's size up to this side, sent this wide.
constexpr int64_t kMaxScreenSide = 8192;
constexpr int kScreenPictureWidth = 480;
// The engine's first frames come before its first picture: the picture is
// taken at this time (ms), a whole number of preview frames.
constexpr int64_t kScreenPictureMs = 100;

// Gives 16 lowercase digits with leading zeros, so 255 becomes 00000000000000ff; the 17th char
// holds the terminating zero. RandomToken counts on the fixed width when it cuts the text.
std::string Hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Turns content into a key: the manifest's version for Save and the thumbnail cache both use it,
// so equal bytes must give equal values.
uint64_t Fnv64(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ull;
  // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended, which would flip
  // the upper bits of the hash where char is signed. The multiplication wraps modulo 2^64, which
  // unsigned arithmetic defines.
  for (const char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return hash;
}

// One running zembra-render: a preview's frames or a video.
struct Job {
  // -1 means no process was started; Reap leaves such a job alone.
  pid_t pid = -1;
  std::string dir;      // its own folder in the server's temporary folder
  // Empty for a preview. ExportStatus and ExportFile use this to tell the two kinds apart and
  // answer 404 for a preview's id.
  std::string video;    // the video it writes, for an export
  int64_t totalMs = 0;
  // ExportStatus measures the time since this point to estimate how long the rest will take.
  std::chrono::steady_clock::time_point started;
  // Set once waitpid has collected the process. From then on the system may give the pid to
  // another process, so no signal may be sent to it any more.
  bool finished = false;
  // The raw status from waitpid, to be read with WIFEXITED and WEXITSTATUS; it means something
  // only when finished is set.
  int status = 0;
  // Set when the server itself ended the process, so that ExportStatus can tell a cancelled export
  // from a failed one.
  bool cancelled = false;
  bool stopped = false;  // held back (SIGSTOP) until the page catches up
};

// zembra-render names its frames by their time in ms, not by their number: frame 3 is at 3 * 25 =
// 75 ms, so its file is /frame-0000075.png in the job's folder.
std::string FrameName(const std::string& dir, int64_t n) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame-%07lld.png", static_cast<long long>(n * kPreviewFrameMs));
  return dir + name;
}

// The request's parameter name as a number from min to max, or fallback
// when the request has none; false when it is given and is no such number.
bool NumberParam(const httplib::Request& req, const char* name, int64_t min, int64_t max, int64_t fallback,
                 int64_t& value) {
  // Set before the test: when the parameter is absent, the || stops at its left side and the
  // caller gets true with the fallback in place. The fallback itself is not held to min and max.
  value = fallback;
  return !req.has_param(name) || toolargs::ReadInteger(req.get_param_value(name), min, max, value);
}

}  // namespace

// Returns 64 hex digits made from 32 random bytes. The constructor uses it when the options bring
// no token.
std::string RandomToken() {
  uint8_t bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked for, or be interrupted by a signal, so the loop
    // continues from the bytes it already has until the array is full.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PackError("cannot make a random access token");
    }
    got += static_cast<size_t>(n);
  }
  std::string token;
  // Hex64 pads to 16 digits and a byte fills only the last two, so substr(14) keeps exactly those:
  // 10 gives "0a".
  for (const uint8_t b : bytes) token += Hex64(b).substr(14);
  return token;
}

// All that the handlers share. The options, port and token are set before Run and only read
// afterwards; what changes while requests are served has a mutex or is published through chosen.
struct StudioServer::State {
  StudioOptions options;
  httplib::Server server;
  // 0 until Bind has run. HostAllowed, OriginAllowed and Address build their text from it.
  int port = 0;
  std::string token;
  std::string folder;        // the show's folder, resolved, with a trailing slash
  std::string manifestPath;  // where Save writes
  std::string startText;     // the manifest shown when there is none on disk
  // Holds one jobN folder per preview, export, check or still picture; the destructor removes it
  // with all that is left inside.
  std::string tempDir;       // the server's own temporary folder
  std::mutex saveMutex;      // one Save at a time, version check and write together
  // Set once the show's folder is known: at the start, or when the page
  // has chosen it (the fields above are written before, and read after).
  std::atomic<bool> chosen{false};
  // The folder within which the page may choose; it is set only when the server starts without a
  // show.
  std::string chooseRoot;

  // Guards jobs, previews and nextJob. NewJobDir locks it itself, and std::mutex cannot be locked
  // twice by one thread, so a caller must not hold it when calling NewJobDir.
  std::mutex jobsMutex;
  std::map<std::string, Job> jobs;
  std::deque<std::string> previews;  // the ids of the previews playing, oldest first
  // Counts up and is never reset, so an id is not reused: a late frame request for an ended
  // preview finds nothing rather than a newer job.
  int nextJob = 1;

  // One problem check at a time: a large show's takes a core for seconds.
  std::mutex problemsMutex;
  // Guards thumbs. It is held for the lookup and the store, not while a thumbnail is made.
  std::mutex thumbMutex;
  std::map<uint64_t, std::string> thumbs;  // content hash: JPEG

  // --- requests -----------------------------------------------------------

  bool HostAllowed(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string p = std::to_string(port);
    return host == "127.0.0.1:" + p || host == "localhost:" + p;
  }
  bool OriginAllowed(const httplib::Request& req) const {
    const std::string p = std::to_string(port);
    // Browsers leave Origin out of many plain GET requests, so its absence is accepted there. For
    // the methods that change or build something, a missing Origin is refused.
    if (!req.has_header("Origin")) return req.method == "GET" || req.method == "HEAD";
    const std::string origin = req.get_header_value("Origin");
    return origin == "http://127.0.0.1:" + p || origin == "http://localhost:" + p;
  }
  // The differences of all characters are gathered before the answer, so the time taken does not
  // tell where the first wrong character stands. Only a wrong length returns early.
  bool TokenMatches(const std::string& given) const {
    if (given.size() != token.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    return diff == 0;
  }
  std::string CookieToken(const httplib::Request& req) const {
    const std::string cookies = req.get_header_value("Cookie");
    const std::string name = "zembra_token=";
    size_t at = 0;
    while ((at = cookies.find(name, at)) != std::string::npos) {
      // The name counts only at the start of a cookie, that is at the start of the header or after
      // a space or semicolon. In "my_zembra_token=1; zembra_token=2" the first hit follows an
      // underscore and is passed over, and the result is 2.
      if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
        const size_t start = at + name.size();
        const size_t end = cookies.find(';', start);
        return cookies.substr(start, end == std::string::npos ? std::string::npos : end - start);
      }
      at += name.size();
    }
    return {};
  }

  static void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
  }
  // The body must already be valid JSON, so callers pass their strings through JsonString. The
  // answers describe a state that changes between requests, hence no-store.
  static void Json(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json");
  }

  // Runs before routing: Handled ends the request with the response set here, Unhandled lets it go
  // on to its route. The headers are set first so that refusals carry them as well.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    if (!HostAllowed(req)) {
      Refuse(res, 421, "this server answers only to 127.0.0.1 and localhost");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!OriginAllowed(req)) {
      Refuse(res, 403, "requests from other pages are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The first visit brings the token in the address and gets it as a
    // cookie; the address then loses it.
    if (req.path == "/" && req.has_param("token")) {
      // Address prints the token in the query. It is compared here before it is put into a cookie,
      // and the redirect to "/" then arrives with the cookie and passes the check below.
      if (!TokenMatches(req.get_param_value("token"))) {
        Refuse(res, 403, "wrong access token");
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("Set-Cookie", "zembra_token=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!TokenMatches(CookieToken(req))) {
      Refuse(res, 403, "no access token: open the address zembra-pack studio printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Until a folder is chosen, folder and manifestPath are not set, so only the calls that lead
    // to the choice get through. The page's own files are not under /api/ and are still served.
    // The acquire load pairs with the release store in Open, so a thread that sees true also sees
    // the fields written before it.
    if (!chosen.load(std::memory_order_acquire) && req.path.rfind("/api/", 0) == 0 && req.path != "/api/show" &&
        req.path != "/api/folders" && req.path != "/api/open") {
      Refuse(res, 409, "choose the show's folder first");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // --- the manifest -------------------------------------------------------

  std::string DiskText() const {
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool OnDisk() const {
    struct stat st {};
    return ::stat(manifestPath.c_str(), &st) == 0;
  }
  // "none" stands for a missing file, so an empty manifest, which has a hash, differs from none at
  // all. A page that was shown the start text sends "none" back, and Save then creates the file.
  std::string DiskVersion() const { return OnDisk() ? Hex64(Fnv64(DiskText())) : "none"; }

  // --- choosing the folder ----------------------------------------------------

  void Folders(const httplib::Request& req, httplib::Response& res) {
    if (chosen.load(std::memory_order_acquire)) return Refuse(res, 409, "the show's folder is chosen");
    const std::string path = req.get_param_value("path");
    std::string full, why;
    if (!ResolveFolderIn(chooseRoot, path, full, why)) return Refuse(res, 404, why);
    std::string folders = "[";
    for (const std::string& name : SubFolders(full)) {
      // The text starts as "[", so a length above 1 means that a name is already in it and a comma
      // is due.
      folders += folders.size() > 1 ? "," : "";
      folders += JsonString(name);
    }
    folders += "]";
    size_t pictures = 0;
    for (const std::string& name : FolderMediaFiles(full)) pictures += IsPictureFile(name) ? 1 : 0;
    Json(res, "{\"root\":" + JsonString(chooseRoot) + ",\"path\":" + JsonString(path) +
                  ",\"folders\":" + folders + ",\"pictures\":" + std::to_string(pictures) + "}");
  }

  void Open(const httplib::Request& req, httplib::Response& res) {
    // Two tabs may choose at the same moment. With the lock held, the second waits, then finds
    // chosen set and gets 409 instead of changing the folder under the first.
    std::lock_guard<std::mutex> lock(saveMutex);
    if (chosen.load(std::memory_order_acquire)) return Refuse(res, 409, "the show's folder is chosen");
    std::string full, why;
    if (!ResolveFolderIn(chooseRoot, req.get_param_value("path"), full, why)) return Refuse(res, 404, why);
    try {
      OpenFolder(full);
    } catch (const PackError& e) {
      // chosen stays false here and OpenFolder has changed no field, so the page can choose
      // another folder.
      return Json(res, "{\"error\":" + JsonString(e.what()) + "}", 422);
    }
    // The last step: the release store makes folder, manifestPath and startText visible to threads
    // that read chosen with acquire. Set any earlier, a request could pass Check and read
    // half-written strings.
    chosen.store(true, std::memory_order_release);
    Json(res, "{\"folder\":" + JsonString(folder) + "}");
  }

  // The show of a folder: its show.toml, or what `zembra-pack new` makes.
  void OpenFolder(const std::string& dir) {
    // The fields are assigned at the very end, after the calls that can throw, so a failure leaves
    // the state as it was.
    const std::string real = RealFolder(dir);
    const std::string manifest = real + "show.toml";
    struct stat existing {};
    std::string text;
    // The made manifest is held in memory only; nothing is written to the folder until the page
    // saves.
    if (::stat(manifest.c_str(), &existing) != 0) text = MakeFolderManifest(real, real, {});
    folder = real;
    manifestPath = manifest;
    startText = text;
  }

  // Tells the page all it needs to start: the manifest as JSON, its version, and the names it can
  // offer. Before a folder is chosen it gives just the root to choose from.
  std::string ShowJson() {
    if (!chosen.load(std::memory_order_acquire)) {
      return "{\"choose\":true,\"root\":" + JsonString(chooseRoot) + "}";
    }
    const bool saved = OnDisk();
    const std::string text = saved ? DiskText() : startText;
    // Stays {} when the text does not parse; the answer is then still valid JSON, and error says
    // what is wrong.
    std::string manifest = "{}";
    std::string error;
    try {
      const toml::table table = toml::parse(text, manifestPath);
      std::ostringstream out;
      out << toml::json_formatter{table};
      manifest = out.str();
    } catch (const toml::parse_error& e) {
      error = std::string(e.description());
    }
    std::string files = "[";
    for (const std::string& name : FolderMediaFiles(folder)) {
      files += files.size() > 1 ? "," : "";
      files += JsonString(name);
    }
    files += "]";
    std::string effects = "[";
    // Effects are numbered from 1, so the entry at index 0 of the list is effect 1.
    for (int e = 1; e <= kEffectCount; ++e) {
      effects += e > 1 ? "," : "";
      effects += JsonString(std::string(EffectName(e)));
    }
    effects += "]";
    // version is what the page must send back to Save. windows tells it whether Build can make a
    // Windows package.
    return "{\"version\":" + JsonString(DiskVersion()) + ",\"saved\":" + (saved ? "true" : "false") +
           ",\"manifest\":" + manifest + ",\"error\":" + JsonString(error) +
           ",\"manifestName\":" + JsonString(std::filesystem::path(manifestPath).filename().string()) +
           ",\"folder\":" + JsonString(folder) + ",\"files\":" + files + ",\"effects\":" + effects +
           ",\"windows\":" + (options.windowsEngine.empty() ? "false" : "true") + "}";
  }

  // Writes the request body as it came rather than the parsed table, so the author's comments and
  // layout in the TOML stay. Parsing only makes sure that text which is not TOML never replaces
  // the file.
  void Save(const httplib::Request& req, httplib::Response& res) {
    try {
      (void)toml::parse(req.body, manifestPath);
    } catch (const toml::parse_error& e) {
      Json(res, "{\"error\":" + JsonString(std::string(e.description())) + "}", 400);
      return;
    }
    // Held from reading the version to the end of the write; otherwise two tabs with the same
    // version could both pass the test, and the second would overwrite the first.
    std::lock_guard<std::mutex> lock(saveMutex);
    const std::string current = DiskVersion();
    if (req.get_param_value("version") != current) {
      // Another tab saved, or the file changed on disk: the page decides.
      Json(res, "{\"error\":\"the manifest changed on disk\",\"version\":" + JsonString(current) + "}", 409);
      return;
    }
    try {
      WriteFileAtomically(manifestPath, std::vector<uint8_t>(req.body.begin(), req.body.end()), 0644);
    } catch (const PackError& e) {
      Json(res, "{\"error\":" + JsonString(e.what()) + "}", 500);
      return;
    }
    // The new version is computed from the file just written, so the page's next Save starts from
    // it and does not conflict with its own.
    Json(res, "{\"version\":" + JsonString(DiskVersion()) + "}");
  }

  // --- building -----------------------------------------------------------

  // The package of the manifest text, as zembra-pack build makes it of the
  // saved manifest.
  std::vector<uint8_t> BuildPackage(const std::string& text, const std::string& engine) {
    PackageWriter writer;
    ReadManifestText(text, manifestPath, folder, writer);
    // bytes must outlive the call to Build, because the string_view passed there only points into
    // it.
    const std::vector<uint8_t> bytes = ReadRegularFile(engine, format::kPackageOffset);
    return writer.Build(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::string NewJobDir(std::string& id) {
    std::lock_guard<std::mutex> lock(jobsMutex);
    // id is set before the folder is made, so callers can read an id that is not empty as a sign
    // that there may be a folder to remove.
    id = std::to_string(nextJob++);
    const std::string dir = tempDir + "/job" + id;
    if (::mkdir(dir.c_str(), 0700) != 0) throw PackError("cannot make a temporary folder in " + tempDir);
    return dir;
  }

  void WritePackage(const std::string& text, const std::string& path) {
    // Uses the Linux engine whatever the user wants to build in the end, since these packages are
    // made for zembra-render and InspectPackage here. Build is the one that picks an engine by
    // target.
    const std::vector<uint8_t> bytes = BuildPackage(text, options.linuxEngine);
    WriteFileAtomically(path, bytes, 0755);
  }

  // Starts zembra-render with these arguments; its output goes to log.
  pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    // posix_spawn wants pointers to writable, zero-terminated strings. The copy provides them and
    // must live until the call returns; the null pointer marks the end of the list. args[0] is the
    // program's own name.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: standard output has to be the log already
    // when standard error is made a copy of it. Both then share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The server blocks the signals that end it; the child gets them back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, which is why err goes to
    // strerror. The actions and attributes are released before the throw, so both outcomes free
    // them.
    const int err = ::posix_spawn(&pid, options.renderTool.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) throw PackError("cannot start " + options.renderTool + ": " + std::strerror(err));
    return pid;
  }

  // Ends a job's process (when it still runs) and forgets the job; call
  // with jobsMutex held.
  void EndJob(const std::string& id) {
    const auto it = jobs.find(id);
    if (it == jobs.end()) return;
    // The process is ended and waited for before its folder is removed; a running one could go on
    // writing files there while they are being deleted.
    Reap(it->second, true);
    std::error_code ignored;
    std::filesystem::remove_all(it->second.dir, ignored);
    jobs.erase(it);
  }
  // Collects the process if it has ended. With kill set it ends the process and blocks until it is
  // gone; without, it only looks and returns at once. For jobs in the map the caller holds
  // jobsMutex.
  static void Reap(Job& job, bool kill) {
    // A job already collected must not be signalled or waited for again, as its pid may by now
    // belong to another process.
    if (job.finished || job.pid <= 0) return;
    if (kill) {
      ::kill(job.pid, SIGTERM);
      // A held process takes its signal once it runs again.
      if (job.stopped) ::kill(job.pid, SIGCONT);
      job.cancelled = true;
    }
    int status = 0;
    // With WNOHANG the result is 0 while the process still runs, so the job is marked finished
    // only when its own pid comes back.
    const pid_t done = ::waitpid(job.pid, &status, kill ? 0 : WNOHANG);
    if (done == job.pid) {
      job.finished = true;
      job.status = status;
    }
  }

  // The show as the preview plays it: from background picture `from`, the
  // next pictures in the show's order, without the start-up picture and
  // the music (which change no frame of the pictures that follow). The
  // engine shows the first picture at once; for an effect's preview
  // (previous) the show starts with the picture before `from`, shown for
  // kPreviousPictureMs, so that the transition into `from` comes next, over
  // it, as in the show.
  // effect, when not empty, replaces picture `from`'s effect (the effect
  // menu's previews).
  std::string PreviewText(const std::string& text, int64_t from, bool previous, const std::string& effect = {}) {
    toml::table table = toml::parse(text, manifestPath);
    // Missing keys do no harm: each change below is made only where the table or array is there,
    // so a show without backgrounds comes out with only these parts removed.
    table.erase("startup");
    table.erase("track");
    if (toml::table* show = table["show"].as_table()) show->erase("music");
    if (toml::array* backgrounds = table["background"].as_array()) {
      const auto count = static_cast<int64_t>(backgrounds->size());
      if (count > 0) {
        toml::array kept;
        const int64_t start = previous && count > 1 ? from - 1 : from;
        // Wraps the index into 0 to count - 1, also below zero, where % gives a negative result in
        // C++. With 10 pictures and from 0, an effect's preview starts at -1: -1 % 10 is -1, plus
        // 10 is 9, the last picture. From 12 wraps to 2.
        const int64_t first = ((start % count) + count) % count;
        const auto most = static_cast<int64_t>(previous ? kEffectPreviewPictures : kPreviewPictures);
        // A show shorter than the limit is taken once round, without repeats: 3 pictures from
        // number 2 give 2, 0, 1. With 10 pictures from 8, the eight kept are 8, 9, 0, 1, 2, 3, 4,
        // 5.
        for (int64_t i = 0; i < std::min<int64_t>(count, most); ++i) {
          kept.push_back(*backgrounds->get((first + i) % count));
        }
        if (previous && count > 1) {
          if (toml::table* shown = kept.get(0)->as_table()) shown->insert_or_assign("display_time", kPreviousPictureMs);
        }
        // The index of picture `from` in the kept list: 1 when the picture before it was put in
        // front, otherwise 0. A show of a single picture has none before it, so there the effect
        // goes to index 0.
        const size_t own = previous && count > 1 ? 1 : 0;
        if (!effect.empty() && own < kept.size()) {
          if (toml::table* picture = kept.get(own)->as_table()) picture->insert_or_assign("effect", effect);
        }
        table.insert_or_assign("background", std::move(kept));
      }
    }
    std::ostringstream out;
    out << table;
    return out.str();
  }

  // Answers as soon as zembra-render has started, with an id; the page then fetches the frames one
  // by one through PreviewFrame. The manifest comes in the body, so unsaved edits can be
  // previewed.
  void StartPreview(const httplib::Request& req, httplib::Response& res) {
    int width = 0, height = 0;
    const std::string size = req.has_param("size") ? req.get_param_value("size") : "960x540";
    if (!toolargs::ReadSize(size, kMaxDrawnSide, width, height)) {
      return Refuse(res, 400, toolargs::SizeMessage("size", kMaxDrawnSide));
    }
    const std::string colors = req.get_param_value("colors") == "256" ? "256" : "true";
    // The first picture's number, and the preview's length in ms (held
    // to a frame's time up to an hour).
    int64_t from = 0, length = 0;
    if (!NumberParam(req, "from", 0, INT32_MAX, 0, from)) {
      return Refuse(res, 400, toolargs::RangeMessage("from", 0, INT32_MAX));
    }
    if (!NumberParam(req, "length", 0, toolargs::kMaxMilliseconds, 60000, length)) {
      return Refuse(res, 400, toolargs::RangeMessage("length", 0, toolargs::kMaxMilliseconds, "ms"));
    }
    // The range check above lets 0 through; it becomes 25 ms here, one frame's time.
    length = std::clamp<int64_t>(length, kPreviewFrameMs, 3600000);
    std::string id;
    try {
      const std::string dir = NewJobDir(id);
      const std::string scr = dir + "/preview.scr";
      WritePackage(PreviewText(req.body, from, req.get_param_value("previous") == "1", req.get_param_value("effect")),
                   scr);
      // The package is built and the process started without jobsMutex held, so frame requests of
      // other previews do not wait for it. The job enters the map only once it has a pid.
      Job job;
      job.dir = dir;
      job.totalMs = length;
      job.started = std::chrono::steady_clock::now();
      job.pid = Spawn({options.renderTool, "show", scr, "--size", std::to_string(width) + "x" + std::to_string(height),
                       "--colors", colors, "--every", std::to_string(kPreviewFrameMs), "--until",
                       std::to_string(length), "--out", dir, "--quiet"},
                      dir + "/log.txt");
      std::lock_guard<std::mutex> lock(jobsMutex);
      // A few previews play at a time (a page's last, another tab's): a new
      // one ends the oldest.
      previews.push_back(id);
      // Exports are not in this list and so are never ended by a new preview. With 1, 2 and 3
      // listed, adding 4 makes the size 4, and 1 is ended. EndJob takes the id by reference, so it
      // is popped only afterwards.
      if (previews.size() > kLivePreviews) {
        EndJob(previews.front());
        previews.pop_front();
      }
      jobs[id] = job;
    } catch (const std::exception& e) {
      // The job did not reach the map, so EndJob would not find it; its folder is removed by path
      // instead.
      if (!id.empty()) {
        std::lock_guard<std::mutex> lock(jobsMutex);
        std::error_code ignored;
        std::filesystem::remove_all(tempDir + "/job" + id, ignored);
      }
      return Json(res, "{\"error\":" + JsonString(e.what()) + "}", 422);
    }
    // Frames lie at both ends of the time span, hence the extra one: 60000 ms at 25 ms each gives
    // 60000 / 25 + 1 = 2401 frames, the last at 60000 ms.
    Json(res, "{\"id\":" + JsonString(id) + ",\"frameMs\":" + std::to_string(kPreviewFrameMs) +
                  ",\"frames\":" + std::to_string(length / kPreviewFrameMs + 1) + ",\"transitionMs\":" +
                  std::to_string(req.get_param_value("previous") == "1" ? kPreviousPictureMs : 0) + "}");
  }

  // Frame n of a preview once zembra-render has written it whole.
  void PreviewFrame(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("id");
    int64_t n = 0;
    // The longest preview is an hour, so the highest frame number is 3600000 / 25 = 144000.
    if (!NumberParam(req, "n", 0, 3600000 / kPreviewFrameMs, 0, n)) return Refuse(res, 400, "no such frame");
    const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
    for (;;) {
      std::string path;
      {
        // Taken anew on each pass and released before the sleep, so other requests, and a new
        // preview that ends this one, can get in. The job is looked up each time because it may be
        // gone by then.
        std::lock_guard<std::mutex> lock(jobsMutex);
        const auto it = jobs.find(id);
        // A preview that a newer one ended has no more frames.
        if (it == jobs.end()) {
          res.status = 204;
          return;
        }
        Job& job = it->second;
        path = FrameName(job.dir, n);
        // Must come before the read. If the process is found finished first, a frame missing
        // afterwards will never come; in the other order it could write the frame and exit between
        // the two steps, and the frame would be reported as past the end.
        Reap(job, false);
        std::string png;
        if (ReadWholePng(path, png)) {
          ::unlink(path.c_str());
          // Far enough ahead: held until the page comes nearer.
          const bool ahead = ::access(FrameName(job.dir, n + kFramesAhead).c_str(), F_OK) == 0;
          // Signals only when the state has to change. Serving frame 10 looks for frame 50,
          // /frame-0001250.png: if it exists, the process is stopped. If it had come as far as
          // frame 55, it stays stopped until frame 16 is served, as 56 is not there.
          if (!job.finished && ahead != job.stopped) {
            ::kill(job.pid, ahead ? SIGSTOP : SIGCONT);
            job.stopped = ahead;
          }
          res.set_header("Cache-Control", "no-store");
          res.set_content(std::move(png), "image/png");
          return;
        }
        // The page asks for a frame that a held process has not written, for example after
        // skipping ahead. Without waking it, the request would wait until its deadline.
        if (job.stopped && !job.finished) {
          ::kill(job.pid, SIGCONT);
          job.stopped = false;
        }
        // Reached only when the frame could not be read, so a finished process means that there is
        // nothing more to wait for.
        if (job.finished) {
          // Past the last frame: no content; a run that failed says why.
          const int status = job.status;
          if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            res.status = 204;
            return;
          }
          std::string log;
          ReadSmallFile(job.dir + "/log.txt", log);
          return Refuse(res, 500, log.empty() ? "the preview failed" : log);
        }
      }
      // Each request has its own 20 seconds. The file is looked for about every 4 ms, well within
      // the 25 ms of one frame.
      if (std::chrono::steady_clock::now() > deadline) return Refuse(res, 504, "the frame did not come");
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  // Works like StartPreview, but on the manifest as it came, with start-up picture and music, and
  // into one video file. The id goes to ExportStatus, then to ExportFile or the cancel route.
  void StartExport(const httplib::Request& req, httplib::Response& res) {
    int width = 0, height = 0;
    const std::string size = req.has_param("size") ? req.get_param_value("size") : "1280x720";
    if (!toolargs::ReadSize(size, kMaxDrawnSide, width, height) || width % 2 != 0 || height % 2 != 0) {
      return Refuse(res, 400,
                    "size must be WxH, an even width and height up to " + std::to_string(kMaxDrawnSide));
    }
    // The video's length in ms, held to 100 ms up to a day.
    int64_t until = 0;
    if (!NumberParam(req, "until", 0, toolargs::kMaxMilliseconds, 60000, until)) {
      return Refuse(res, 400, toolargs::RangeMessage("until", 0, toolargs::kMaxMilliseconds, "ms"));
    }
    // A request for 0 passes the check above and becomes 100 ms; a day is 24 * 3600000 = 86400000
    // ms.
    until = std::clamp<int64_t>(until, 100, 24 * 3600000);
    std::string id;
    try {
      const std::string dir = NewJobDir(id);
      const std::string scr = dir + "/show.scr";
      WritePackage(req.body, scr);
      Job job;
      job.dir = dir;
      job.video = dir + "/show.mp4";
      job.totalMs = until;
      job.started = std::chrono::steady_clock::now();
      // --progress-lines makes the tool write its progress to its output, which Spawn sends to
      // log.txt; ExportStatus reads it from there.
      job.pid = Spawn({options.renderTool, "show", scr, "--size", std::to_string(width) + "x" + std::to_string(height),
                       "--video", job.video, "--until", std::to_string(until), "--progress-lines"},
                      dir + "/log.txt");
      std::lock_guard<std::mutex> lock(jobsMutex);
      jobs[id] = job;
    } catch (const std::exception& e) {
      return Json(res, "{\"error\":" + JsonString(e.what()) + "}", 422);
    }
    Json(res, "{\"id\":" + JsonString(id) + "}");
  }

  void ExportStatus(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(jobsMutex);
    const auto it = jobs.find(req.get_param_value("id"));
    if (it == jobs.end() || it->second.video.empty()) return Refuse(res, 404, "no such export");
    Job& job = it->second;
    // Nothing else watches for the end of an export: its process is collected when the page asks
    // for the status or the file.
    Reap(job, false);
    std::string log;
    ReadSmallFile(job.dir + "/log.txt", log);
    int64_t done = 0;
    // The last "progress DONE TOTAL" line.
    const size_t at = log.rfind("progress ");
    // "progress " has 9 characters, so reading starts at DONE, and atoll stops at the space before
    // TOTAL. "progress 15000 60000" gives 15000.
    if (at != std::string::npos) done = std::atoll(log.c_str() + at + 9);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
    // Assumes the rest goes at the average pace so far. With 15000 of 60000 ms done after 5
    // seconds, 5 * 45000 / 15000 = 15 seconds are left.
    const double left = done > 0 ? wall * static_cast<double>(job.totalMs - done) / static_cast<double>(done) : -1;
    const bool ok = job.finished && WIFEXITED(job.status) && WEXITSTATUS(job.status) == 0;
    // A run that ended with status 0 counts as done before cancelled is looked at; any other end
    // is "cancelled" if the server stopped it and "failed" if not.
    std::string state = job.finished ? (ok ? "done" : job.cancelled ? "cancelled" : "failed") : "running";
    std::string error;
    if (state == "failed") error = log;
    Json(res, "{\"state\":" + JsonString(state) + ",\"doneMs\":" + std::to_string(ok ? job.totalMs : done) +
                  ",\"totalMs\":" + std::to_string(job.totalMs) + ",\"secondsLeft\":" +
                  std::to_string(static_cast<int64_t>(left + 0.5)) + ",\"error\":" + JsonString(error) + "}");
  }

  void ExportFile(const httplib::Request& req, httplib::Response& res) {
    std::string path;
    {
      // Held only to check the job and copy its path. Reading a large video under it would make
      // status and frame requests wait.
      std::lock_guard<std::mutex> lock(jobsMutex);
      const auto it = jobs.find(req.get_param_value("id"));
      if (it == jobs.end() || it->second.video.empty()) return Refuse(res, 404, "no such export");
      Job& job = it->second;
      Reap(job, false);
      if (!job.finished) return Refuse(res, 409, "the export is still running");
      if (job.cancelled || !WIFEXITED(job.status) || WEXITSTATUS(job.status) != 0) {
        return Refuse(res, 404, "the export did not finish");
      }
      path = job.video;
    }
    std::string bytes;
    // The limit is 4 GiB. int64_t{4} makes the shift 64 bits wide, since 4 << 30 does not fit in
    // an int.
    if (!ReadSmallFile(path, bytes, int64_t{4} << 30)) return Refuse(res, 404, "the export wrote no video");
    res.set_header("Content-Disposition", "attachment; filename=\"" + ShowName() + ".mp4\"");
    res.set_content(std::move(bytes), "video/mp4");
  }

  std::string ShowName() const {
    // folder ends in a slash, and filename() of such a path is empty, so the slash is cut off
    // first.
    std::string name = std::filesystem::path(folder.substr(0, folder.size() - 1)).filename().string();
    std::string safe;
    // The name goes between quotes in a Content-Disposition header, so all but letters, digits, -
    // and _ become an underscore: "My show" gives My_show. The cast is needed because isalnum is
    // undefined for negative values.
    for (const char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return safe.empty() ? "show" : safe;
  }

  // --- problems -----------------------------------------------------------

  void Problems(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> one(problemsMutex);
    std::vector<std::pair<std::string, std::string>> problems;  // field, text
    std::vector<std::string> windows;
    std::string tracks = "[";
    toml::table table;
    try {
      table = toml::parse(req.body, manifestPath);
    } catch (const toml::parse_error& e) {
      // The table stays empty after this, so the loops below find nothing and the parse error is
      // the only problem reported.
      problems.emplace_back("", std::string(e.description()));
    }
    // Every media file, each with its own problem.
    for (const auto& [field, path] : MediaPaths(table)) {
      std::string full, why;
      if (!ResolveInFolder(folder, path, full, why)) problems.emplace_back(field, path + ": " + why);
    }
    if (const toml::array* list = table["track"].as_array()) {
      for (size_t i = 0; i < list->size(); ++i) {
        const toml::table* track = list->get(i)->as_table();
        std::string full, why;
        const std::optional<std::string> file = track ? (*track)["file"].value<std::string>() : std::nullopt;
        // Each track gets an entry, null when it has no file or the file cannot be resolved, so
        // that the entry at index i belongs to the i-th [[track]] of the manifest.
        std::string probe = "null";
        if (file && ResolveInFolder(folder, *file, full, why)) {
          const MediaCheck check = CheckMediaFile(full, MediaRole::kTrack);
          probe = "{\"playable\":" + std::string(check.playable ? "true" : "false") +
                  ",\"container\":" + JsonString(check.container) + ",\"codec\":" + JsonString(check.codec) +
                  ",\"durationMs\":" + std::to_string(check.durationMs) +
                  ",\"windowsNote\":" + JsonString(check.windowsNote) + ",\"reason\":" + JsonString(check.reason) + "}";
        }
        tracks += i > 0 ? "," : "";
    tracks += probe;
      }
    }
    tracks += "]";
    if (problems.empty()) {
      std::string id;
      try {
        const std::string dir = NewJobDir(id);
        const std::string scr = dir + "/check.scr";
        WritePackage(req.body, scr);
        const InspectReport report = InspectPackage(scr);
        for (const std::string& problem : report.problems) problems.emplace_back(FieldOfPackageKey(problem), problem);
        windows = report.windows;
      } catch (const ManifestError& e) {
        problems.push_back(ManifestProblem(e.what()));
      } catch (const std::exception& e) {
        problems.emplace_back("", e.what());
      }
      // This folder holds no process and has no entry in jobs, so it is removed here, after a
      // failure as well as after success.
      if (!id.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempDir + "/job" + id, ignored);
      }
    }
    std::string out = "{\"problems\":[";
    for (size_t i = 0; i < problems.size(); ++i) {
      out += i > 0 ? "," : "";
      out += "{\"field\":" + JsonString(problems[i].first) +
             ",\"text\":" + JsonString(problems[i].second) + "}";
    }
    out += "],\"windows\":[";
    for (size_t i = 0; i < windows.size(); ++i) {
      out += i > 0 ? "," : "";
      out += JsonString(windows[i]);
    }
    out += "],\"tracks\":" + tracks + "}";
    Json(res, out);
  }

  // --- motion paths ---------------------------------------------------------

  // POST /api/motion?steps=N with a TOML body: [show] (its screen) and one
  // [[logo]] or a [video] table with the element's size, motion, path,
  // speeds, flags and (the clip's) offset, read as the manifest reads
  // them. The answer: where the engine's own motion puts the box's top-left
  // corner after each of N steps on the show's reference screen, as
  // {"screen":[W,H],"box":[w,h],"start":[x,y],"points":[x0,y0,x1,y1,...]}.
  // start is where the box is first seen: a logo on its path, the clip's
  // panel at the centre plus its offset.
  void MotionPath(const httplib::Request& req, httplib::Response& res) {
    int64_t steps = 0;
    if (!NumberParam(req, "steps", 1, kMaxMotionSteps, 2000, steps)) {
      return Refuse(res, 400, "steps must be a whole number from 1 to " + std::to_string(kMaxMotionSteps));
    }
    toml::table table;
    try {
      table = toml::parse(req.body, std::string_view("motion"));
    } catch (const toml::parse_error& e) {
      return Refuse(res, 400, std::string(e.description()));
    }
    // Thrown by the checks below and caught at the end of this function, so that each of them
    // leads to the same 400 answer.
    struct Bad {
      std::string why;
    };
    // An array of count integers from min to max; fallback when absent.
    auto numbers = [](const toml::table* t, const char* key, std::vector<int64_t> fallback, int64_t min,
                      int64_t max) {
      const toml::node* node = t ? t->get(key) : nullptr;
      if (node == nullptr) return fallback;
      const toml::array* array = node->as_array();
      const std::string what = std::string(key) + " must be an array of " + std::to_string(fallback.size()) +
                               " integers from " + std::to_string(min) + " to " + std::to_string(max);
      if (array == nullptr || array->size() != fallback.size()) throw Bad{what};
      std::vector<int64_t> values;
      for (const toml::node& element : *array) {
        const std::optional<int64_t> v = element.is_integer() ? element.value<int64_t>() : std::nullopt;
        if (!v || *v < min || *v > max) throw Bad{what};
        values.push_back(*v);
      }
      return values;
    };
    std::string body;
    try {
      const toml::table* show = table["show"].as_table();
      const std::vector<int64_t> screen = numbers(show, "screen", {1920, 1080}, 1, 65535);
      const toml::array* logos = table["logo"].as_array();
      // Exactly one logo is taken as the element. With none or several, the [video] table is used,
      // and without one the request is refused.
      const toml::table* element = logos && logos->size() == 1 ? logos->get(0)->as_table() : nullptr;
      const bool video = element == nullptr;
      if (video) element = table["video"].as_table();
      if (element == nullptr) throw Bad{"give one [[logo]] or a [video] table"};
      if (!element->contains("size")) throw Bad{"size is missing"};
      const std::vector<int64_t> size = numbers(element, "size", {0, 0}, 1, kMaxDrawnSide);
      const std::vector<int64_t> path = numbers(element, "path", {0, 0}, INT32_MIN, INT32_MAX);
      const std::vector<int64_t> speeds = numbers(element, "speeds", {1, 1, 0}, INT32_MIN, INT32_MAX);
      const std::vector<int64_t> offset = numbers(element, "offset", {0, 0}, INT32_MIN, INT32_MAX);
      TMotionSettings settings;
      // The default when the element names no motion: a clip stands still, a logo bounces.
      settings.Mode = video ? mmNone : mmBounce;
      if (const toml::node* mode = element->get("motion")) {
        if (mode->is_string()) settings.Mode = MotionModeNumber(mode->as_string()->get());
        else if (mode->is_integer()) settings.Mode = static_cast<int32_t>(std::clamp<int64_t>(*mode->value<int64_t>(), -1, 7));
        else settings.Mode = -1;
        if (settings.Mode < 0 || settings.Mode > 6) throw Bad{"motion must be a motion name or a number from 0 to 6"};
      }
      if (const toml::node* flags = element->get("flags")) {
        const toml::array* array = flags->as_array();
        if (array == nullptr || array->size() != 3) throw Bad{"flags must be an array of 3 true/false values"};
        bool values[3] = {};
        for (size_t i = 0; i < 3; ++i) {
          if (!array->get(i)->is_boolean()) throw Bad{"flags must be an array of 3 true/false values"};
          values[i] = array->get(i)->as_boolean()->get();
        }
        settings.Flag1 = values[0];
        settings.Flag2 = values[1];
        settings.Flag3 = values[2];
      }
      settings.PathX = static_cast<int32_t>(path[0]);
      settings.PathY = static_cast<int32_t>(path[1]);
      settings.Speed1 = static_cast<int32_t>(speeds[0]);
      settings.Speed2 = static_cast<int32_t>(speeds[1]);
      settings.Speed3 = static_cast<int32_t>(speeds[2]);
      const auto w = static_cast<int32_t>(screen[0]), h = static_cast<int32_t>(screen[1]);
      const auto bw = static_cast<int32_t>(size[0]), bh = static_cast<int32_t>(size[1]);
      TMotion motion;
      std::string points;
      auto add = [&points](int32_t x, int32_t y) {
        points += points.empty() ? "" : ",";
        points += std::to_string(x) + "," + std::to_string(y);
      };
      int32_t startX = 0, startY = 0;
      if (video) {
        // On the reference screen the sizes and offsets stay as given.
        startX = ClampToInt32(offset[0] + (w / 2 - bw / 2));
        startY = ClampToInt32(offset[1] + (h / 2 - bh / 2));
        SetUpVideoMotion(motion, settings, w, h, bw, bh);
        // Without a motion the panel stays at start, and points is an empty array.
        if (settings.Mode != mmNone) {
          for (int64_t i = 0; i < steps; ++i) {
            motion.Step();
            add(motion.X, motion.Y);
          }
        }
      } else {
        StartLogoMotion(motion, settings, static_cast<float>(w), static_cast<float>(h), bw, bh);
        startX = motion.X;
        startY = motion.Y;
        // The logo's starting position is its first point, so the loop begins at 1 and N points
        // take N - 1 steps. For the clip, start is not among the points and N points take N steps.
        add(motion.X, motion.Y);
        for (int64_t i = 1; i < steps; ++i) {
          motion.Step();
          add(motion.X, motion.Y);
        }
      }
      body = "{\"screen\":[" + std::to_string(w) + "," + std::to_string(h) + "],\"box\":[" + std::to_string(bw) +
             "," + std::to_string(bh) + "],\"start\":[" + std::to_string(startX) + "," + std::to_string(startY) +
             "],\"points\":[" + points + "]}";
    } catch (const Bad& bad) {
      return Refuse(res, 400, bad.why);
    }
    Json(res, body);
  }

  // POST /api/screen with the manifest: the show's first picture as the
  // engine shows it kScreenPictureMs in on the show's reference screen
  // (without the start-up picture, the logos and the clip, and shown at
  // once rather than through its effect), as a JPEG kScreenPictureWidth
  // wide. No content when the show has no picture or does not build.
  void ScreenPicture(const httplib::Request& req, httplib::Response& res) {
    std::string text;
    try {
      // PreviewText puts picture 0 first and drops the start-up picture and the music; the text is
      // parsed again here to take out more.
      toml::table table = toml::parse(PreviewText(req.body, 0, false), manifestPath);
      table.erase("logo");
      table.erase("video");
      toml::array* backgrounds = table["background"].as_array();
      if (backgrounds == nullptr || backgrounds->empty()) {
        res.status = 204;
        return;
      }
      while (backgrounds->size() > 1) backgrounds->erase(backgrounds->end() - 1);
      // The picture whole, not the first moment of its transition.
      if (toml::table* first = backgrounds->get(0)->as_table()) first->insert_or_assign("effect", "ShowAtOnce");
      if (const toml::array* screen = table["show"]["screen"].as_array()) {
        for (const toml::node& side : *screen) {
          const std::optional<int64_t> v = side.value<int64_t>();
          if (v && *v > kMaxScreenSide) {
            // Setting 204 and returning ends the request before a package is built.
            res.status = 204;  // too large to draw: the page draws the path alone
            return;
          }
        }
      }
      std::ostringstream out;
      out << table;
      text = out.str();
    } catch (const toml::parse_error& e) {
      return Refuse(res, 400, std::string(e.description()));
    }
    std::string id, png;
    try {
      const std::string dir = NewJobDir(id);
      const std::string scr = dir + "/screen.scr";
      WritePackage(text, scr);
      // This process is not put into jobs: the request waits for it right here, so no other
      // request needs to find it, and it is over before its folder is removed.
      const pid_t pid = Spawn({options.renderTool, "show", scr, "--at", std::to_string(kScreenPictureMs), "--out", dir,
                               "--quiet"}, dir + "/log.txt");
      int status = 0;
      // Waits again when a signal interrupts the call; giving up would leave the process
      // uncollected and status still at 0, which reads as success.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // FrameName counts in preview frames: 100 / 25 = 4, which it turns back into 100 ms, so
        // the file is /frame-0000100.png. A time that is not a multiple of 25 would lead to the
        // wrong name.
        ReadSmallFile(FrameName(dir, kScreenPictureMs / kPreviewFrameMs), png, int64_t{1} << 30);
      }
    } catch (const std::exception&) {
      png.clear();  // a show that does not build has its problems shown
    }
    if (!id.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(tempDir + "/job" + id, ignored);
    }
    std::string jpeg;
    if (png.empty() || !MakeThumbnail(png, kScreenPictureWidth, kScreenPictureWidth * 4, jpeg)) {
      res.status = 204;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(jpeg), "image/jpeg");
  }

  // --- files --------------------------------------------------------------

  void Thumbnail(const httplib::Request& req, httplib::Response& res) {
    std::string full, why;
    if (!ResolveInFolder(folder, req.get_param_value("file"), full, why)) return Refuse(res, 404, why);
    std::string bytes;
    if (!ReadSmallFile(full, bytes, int64_t{1} << 30)) return Refuse(res, 404, "cannot read the picture");
    // Keyed by content, not by name: a copied or renamed picture finds the thumbnail already made,
    // and a file whose content has changed gets a new one.
    const uint64_t hash = Fnv64(bytes);
    {
      std::lock_guard<std::mutex> lock(thumbMutex);
      const auto it = thumbs.find(hash);
      if (it != thumbs.end()) {
        res.set_header("Cache-Control", "private, max-age=3600");
        res.set_content(it->second, "image/jpeg");
        return;
      }
    }
    std::string jpeg;
    // Made without the lock, so a slow picture does not hold up the others. Two requests for the
    // same new picture may both get here; they then store a thumbnail of the same content under
    // the same key.
    if (!MakeThumbnail(bytes, 320, 180, jpeg)) return Refuse(res, 415, "not a picture");
    {
      std::lock_guard<std::mutex> lock(thumbMutex);
      thumbs[hash] = jpeg;
    }
    res.set_header("Cache-Control", "private, max-age=3600");
    res.set_content(std::move(jpeg), "image/jpeg");
  }

  void Upload(const httplib::Request& req, httplib::Response& res) {
    std::string name = req.get_param_value("name");
    std::string why;
    if (!UploadNameAllowed(name, why)) return Refuse(res, 400, why);
    std::string written;
    if (!WriteNewFile(folder, name, req.body, written, why)) return Refuse(res, 500, why);
    // The answer carries the name that WriteNewFile reports, not the one asked for, so the page
    // should refer to the file by this one.
    Json(res, "{\"name\":" + JsonString(written) + "}");
  }

  // Builds from the body, so unsaved edits are included, and entirely in memory without a job
  // folder. A show that does not build is answered as JSON with 422, so the page can show the
  // reason.
  void Build(const httplib::Request& req, httplib::Response& res) {
    const std::string target = req.get_param_value("target");
    std::string engine;
    if (target == "linux") engine = options.linuxEngine;
    else if (target == "windows") engine = options.windowsEngine;
    else return Refuse(res, 400, "target must be linux or windows");
    if (engine.empty()) return Json(res, "{\"error\":\"no Windows engine: build it with ./build.sh win32\"}", 422);
    std::vector<uint8_t> bytes;
    try {
      bytes = BuildPackage(req.body, engine);
    } catch (const std::exception& e) {
      return Json(res, "{\"error\":" + JsonString(e.what()) + "}", 422);
    }
    res.set_header("Content-Disposition", "attachment; filename=\"" + ShowName() + ".scr\"");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
  }

  void PageFile(const httplib::Request& req, httplib::Response& res) {
    // The path without its leading slash is looked up in the web folder: "/app.js" becomes
    // "app.js", and "/" stands for index.html.
    std::string name = req.path == "/" ? "index.html" : req.path.substr(1);
    std::string full, why;
    if (!ResolveInFolder(options.webRoot, name, full, why)) return Refuse(res, 404, why);
    std::string bytes;
    if (!ReadSmallFile(full, bytes, int64_t{16} << 20)) return Refuse(res, 404, "no such file");
    res.set_header("Cache-Control", "no-cache");
    // Lets the page load only from this server, apart from images and media it holds as blob:
    // addresses and images given as data:. Other pages cannot put it in a frame.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' blob: data:; media-src 'self' blob:; "
                   "object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
    res.set_content(std::move(bytes), ContentType(name));
  }

  void Routes() {
    server.set_payload_max_length(options.bodyLimit);
    // Stands in front of the routes below, so a route added later is covered by Check without
    // further code.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return Check(req, res);
    });
    server.Get("/api/show", [this](const httplib::Request&, httplib::Response& res) { Json(res, ShowJson()); });
    server.Get("/api/folders", [this](const httplib::Request& req, httplib::Response& res) { Folders(req, res); });
    server.Post("/api/open", [this](const httplib::Request& req, httplib::Response& res) { Open(req, res); });
    // Gives the version alone, so the page can see whether the manifest changed on disk without
    // fetching the whole show.
    server.Get("/api/version", [this](const httplib::Request&, httplib::Response& res) {
      Json(res, "{\"version\":" + JsonString(DiskVersion()) + "}");
    });
    server.Put("/api/show", [this](const httplib::Request& req, httplib::Response& res) { Save(req, res); });
    server.Post("/api/problems", [this](const httplib::Request& req, httplib::Response& res) { Problems(req, res); });
    server.Post("/api/build", [this](const httplib::Request& req, httplib::Response& res) { Build(req, res); });
    server.Post("/api/upload", [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
    server.Post("/api/screen", [this](const httplib::Request& req, httplib::Response& res) { ScreenPicture(req, res); });
    server.Post("/api/motion", [this](const httplib::Request& req, httplib::Response& res) { MotionPath(req, res); });
    server.Get("/api/thumb", [this](const httplib::Request& req, httplib::Response& res) { Thumbnail(req, res); });
    server.Post("/api/preview", [this](const httplib::Request& req, httplib::Response& res) { StartPreview(req, res); });
    server.Get("/api/preview/frame",
               [this](const httplib::Request& req, httplib::Response& res) { PreviewFrame(req, res); });
    server.Post("/api/export", [this](const httplib::Request& req, httplib::Response& res) { StartExport(req, res); });
    server.Get("/api/export/status",
               [this](const httplib::Request& req, httplib::Response& res) { ExportStatus(req, res); });
    server.Get("/api/export/file", [this](const httplib::Request& req, httplib::Response& res) { ExportFile(req, res); });
    server.Post("/api/export/cancel", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(jobsMutex);
      const auto it = jobs.find(req.get_param_value("id"));
      if (it == jobs.end()) return Refuse(res, 404, "no such export");
      // Returns only once the process is gone, so the video removed below is not written to any
      // more. The job stays in the map, and ExportStatus can still answer for it.
      Reap(it->second, true);
      // What the ended run left of the video goes.
      if (!it->second.video.empty()) ::unlink(it->second.video.c_str());
      Json(res, "{\"state\":\"cancelled\"}");
    });
    // Matches a single path segment, so "/app.js" comes here but "/api/show" or a file in a
    // subfolder of the web folder does not.
    server.Get(R"(/[^/]*)", [this](const httplib::Request& req, httplib::Response& res) { PageFile(req, res); });
  }
};

// Works out which show is served: none yet, a folder, or a manifest file. Throws PackError when
// the path is missing or the temporary folder cannot be made. No port is opened here; Bind does
// that.
StudioServer::StudioServer(StudioOptions options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = std::move(options);
  s.token = s.options.token.empty() ? RandomToken() : s.options.token;
  struct stat st {};
  if (s.options.show.empty()) {
    s.chooseRoot = RealFolder(s.options.chooseRoot);
  } else if (::stat(s.options.show.c_str(), &st) != 0) {
    throw PackError("no such folder or manifest: " + s.options.show);
  } else if (S_ISDIR(st.st_mode)) {
    // A folder without a manifest starts as `zembra-pack new` would make it.
    s.OpenFolder(s.options.show);
  } else {
    // A manifest may have any file name, unlike in a folder, where it is show.toml. Only its
    // folder is resolved; the file's own name is kept as given.
    const std::filesystem::path path = std::filesystem::absolute(s.options.show);
    s.folder = RealFolder(path.parent_path().string());
    s.manifestPath = s.folder + path.filename().string();
  }
  // Comes after the branches that fill folder and manifestPath, as chosen promises that they are
  // set.
  s.chosen.store(!s.options.show.empty(), std::memory_order_release);
  if (!s.options.webRoot.empty()) s.options.webRoot = RealFolder(s.options.webRoot);
  // mkdtemp replaces the X's in place, so this has to be a writable array. The folder is made
  // after the checks above because the destructor does not run when a constructor throws, and an
  // earlier one would be left behind.
  char temp[] = "/tmp/zembra-studio-XXXXXX";
  if (::mkdtemp(temp) == nullptr) throw PackError("cannot make a temporary folder in /tmp");
  s.tempDir = temp;
  s.Routes();
}

StudioServer::~StudioServer() {
  Stop();
  // EndJob asks for this mutex to be held. The jobs are ended before the temporary folder is
  // removed, since their processes write into it.
  std::lock_guard<std::mutex> lock(state_->jobsMutex);
  while (!state_->jobs.empty()) state_->EndJob(state_->jobs.begin()->first);
  std::error_code ignored;
  std::filesystem::remove_all(state_->tempDir, ignored);
}

// Takes the port without serving yet, so the caller can print or open Address before Run blocks.
// With port 0 the system picks a free one, and the return value tells which.
int StudioServer::Bind() {
  State& s = *state_;
  if (s.options.port > 0) {
    if (!s.server.bind_to_port("127.0.0.1", s.options.port)) {
      throw PackError("cannot listen on 127.0.0.1:" + std::to_string(s.options.port) + " (is it in use?)");
    }
    s.port = s.options.port;
  } else {
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw PackError("cannot listen on 127.0.0.1");
  }
  return s.port;
}

// Needs a successful Bind before it, and blocks the calling thread until Stop is called.
void StudioServer::Run() { state_->server.listen_after_bind(); }

// Does nothing unless the server is running, so the destructor can call it even if Run was never
// reached or has already ended.
void StudioServer::Stop() {
  if (state_->server.is_running()) state_->server.stop();
}

const std::string& StudioServer::Token() const { return state_->token; }

// Complete only after Bind; before that the port in it is 0. Opening it once trades the token for
// the cookie in Check.
std::string StudioServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}
