// Zembra Studio's server over HTTP: what it refuses (no token, a wrong
// one, a foreign Host or Origin, paths out of the show's folder, an
// oversized upload) with nothing written, and its main paths: the show of a
// folder, Save with its version check, uploads under unique names, a build
// equal to zembra-pack build's, a preview frame from zembra-render.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pack/studio/studio_files.h"
#include "pack/studio/studio_server.h"
#include "common/jpeg_maker.h"
#include "common/media_makers.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using showfixture::TempDir;

// Reads in binary so that videos, pictures and built shows compare byte for byte. A file that
// cannot be opened gives an empty string, so a check against known text then fails instead of
// throwing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A directory iterator gives entries in no set order, so the names are sorted before they are
// compared with a literal list. Links and dot files are listed too, so a leftover temporary file
// shows up. Sorting is by byte: "a-2.jpg" comes before "a.jpg" because '-' is 0x2D and '.' is
// 0x2E.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns void because ASSERT_TRUE needs it. A failed write ends only this helper: the calling
// test is marked as failed but runs on.
void WriteJpeg(const std::string& path, int width, int height) {
  jpegfixture::JpegParams params;
  params.width = width;
  params.height = height;
  const std::vector<uint8_t> bytes = jpegfixture::MakeJpeg(params);
  ASSERT_TRUE(media_test::WriteFile(path, bytes));
}

// A studio on a folder of three photos, a secret beside the folder and a
// link to it inside.
class StudioServerTest : public ::testing::Test {
 protected:
  // The folders and files are made before the server, and Bind comes before the thread because it
  // gives the port that the clients need. The loop at the end waits for Run to answer: any reply
  // will do, even the 403 that a request without a token gets, since a Result is true once a
  // response has arrived.
  void SetUp() override {
    show_ = dir_.File("show");
    web_ = dir_.File("web");
    fs::create_directories(show_);
    fs::create_directories(web_);
    WriteJpeg(show_ + "/a.jpg", 1600, 1200);
    WriteJpeg(show_ + "/b.jpg", 1200, 1600);
    WriteJpeg(show_ + "/c.jpg", 641, 479);
    std::ofstream(dir_.File("secret.txt")) << "not for the page";
    // The link ends in .jpg like a real picture, so a check of the extension alone would let it
    // through: only following it shows that it leaves the folder.
    fs::create_symlink(dir_.File("secret.txt"), show_ + "/out.jpg");
    std::ofstream(web_ + "/index.html") << "<!doctype html><title>Zembra Studio</title>";
    StudioOptions options;
    options.show = show_;
    options.webRoot = web_;
    options.renderTool = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render";
    options.linuxEngine = ZEMBRA_TEST_ENGINE;
    // 256 KiB is 262144 bytes: the manifests and the 1000-byte pictures fit, and the 300 KiB
    // upload (307200 bytes) does not.
    options.bodyLimit = 256 * 1024;
    server_ = std::make_unique<StudioServer>(options);
    port_ = server_->Bind();
    thread_ = std::thread([this] { server_->Run(); });
    while (!Client().Get("/index.html")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Stop has to come first, since join waits for Run to return. Without the join, destroying a
  // thread that is still joinable would end the whole test program.
  void TearDown() override {
    server_->Stop();
    thread_.join();
  }

  httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The headers of a request from the page itself. Reading the show needs only the cookie; the
  // requests that save, upload or start work need the Origin as well, so tests leave one of the
  // two out to see a refusal.
  httplib::Headers Allowed() const {
    return {{"Cookie", "zembra_token=" + server_->Token()}, {"Origin", Origin()}};
  }
  // Several tests depend on this exact text: it has two backgrounds, so blocks appended to it are
  // numbers 2 and 3; "BoxIn" occurs once, in background 1; and it starts with the 7 bytes of
  // "[show]\n", which one test cuts off to put its own line there.
  std::string Manifest() const {
    return "[show]\nfit = \"contain\"\n\n[config]\npicture = \"a.jpg\"\n\n"
           "[[background]]\npicture = \"a.jpg\"\neffect = \"WipeRight\"\n\n"
           "[[background]]\npicture = \"b.jpg\"\neffect = \"BoxIn\"\n";
  }

  // Declared first so that it is destroyed last: the folder outlives the server that works in it.
  TempDir dir_{"zembra-studio-test"};
  std::string show_, web_;
  std::unique_ptr<StudioServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(StudioServerTest, TheAddressTokenBecomesACookieAndEveryOtherRequestNeedsIt) {
  httplib::Client client = Client();
  // The client does not follow redirects unless told to, so the 303 itself and its Set-Cookie
  // header can be checked.
  const auto first = client.Get(("/?token=" + server_->Token()).c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_NE(first->get_header_value("Set-Cookie").find("zembra_token=" + server_->Token()), std::string::npos);
  EXPECT_NE(first->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);

  struct Case {
    const char* name;
    httplib::Headers headers;
    const char* path;
    int status;
  };
  // As long as the real token, so only its characters can give it away; the case of a wrong length
  // is the separate one that drops the first character.
  const std::string wrong(server_->Token().size(), '0');
  // The table below keeps only a pointer to this text, so it needs a variable that lives as long
  // as the table.
  const std::string wrongInAddress = "/?token=" + wrong;
  const Case cases[] = {
      {"no token", {}, "/api/show", 403},
      {"wrong token", {{"Cookie", "zembra_token=" + wrong}}, "/api/show", 403},
      {"a shorter token", {{"Cookie", "zembra_token=" + server_->Token().substr(1)}}, "/api/show", 403},
      {"wrong token in the address", {}, wrongInAddress.c_str(), 403},
      {"the page without a token", {}, "/index.html", 403},
      {"with the token", {{"Cookie", "zembra_token=" + server_->Token()}}, "/api/show", 200},
  };
  for (const Case& c : cases) {
    const auto res = client.Get(c.path, c.headers);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
    // A refusal must not carry any of the show along with its status.
    if (c.status != 200) {
      EXPECT_EQ(res->body.find("background"), std::string::npos) << c.name;
    }
  }
}

TEST_F(StudioServerTest, AForeignHostOrOriginIsRefusedAndNothingIsWritten) {
  const std::string cookie = "zembra_token=" + server_->Token();
  const std::string port = std::to_string(port_);
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  // Each case departs from an allowed request in one header only, so its status can be pinned on
  // that header. A wrong Host gives 421 even when cookie and Origin are right; a wrong or absent
  // Origin, or no cookie, gives 403.
  const Case cases[] = {
      {"a rebinding name", {{"Cookie", cookie}, {"Host", "evil.example:" + port}, {"Origin", Origin()}}, 421},
      {"another port", {{"Cookie", cookie}, {"Host", "127.0.0.1:1"}, {"Origin", Origin()}}, 421},
      {"a foreign origin", {{"Cookie", cookie}, {"Origin", "http://evil.example"}}, 403},
      {"the origin on another port", {{"Cookie", cookie}, {"Origin", "http://127.0.0.1:1"}}, 403},
      {"no origin", {{"Cookie", cookie}}, 403},
      {"no token", {{"Origin", Origin()}}, 403},
  };
  httplib::Client client = Client();
  for (const Case& c : cases) {
    // The folder has no show.toml yet, so version "none" is the right one and the manifest is
    // good: only the headers stand between this request and a written file.
    const auto save = client.Put("/api/show?version=none", c.headers, Manifest(), "text/plain");
    ASSERT_TRUE(save) << c.name;
    EXPECT_EQ(save->status, c.status) << c.name;
    const auto upload = client.Post("/api/upload?name=new.jpg", c.headers, "xx", "application/octet-stream");
    ASSERT_TRUE(upload) << c.name;
    EXPECT_EQ(upload->status, c.status) << c.name;
  }
  // A read with a foreign Host is refused too.
  const auto read = client.Get("/api/show", {{"Cookie", cookie}, {"Host", "evil.example:" + port}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 421);
  // Neither show.toml nor new.jpg has appeared, although every case tried to write both.
  EXPECT_EQ(Listing(show_), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "out.jpg"}));
}

TEST_F(StudioServerTest, OnlyFilesInTheShowsFolderAreRead) {
  httplib::Client client = Client();
  struct Case {
    const char* file;
    int status;
  };
  // "./a.jpg" is refused although it leads to a.jpg: a name has to be plain, not merely end up in
  // the folder. The %2F case arrives as the absolute path /tmp/a.jpg.
  const Case cases[] = {
      {"a.jpg", 200},
      {"../secret.txt", 404},
      {"./a.jpg", 404},
      {"sub/../a.jpg", 404},
      {"out.jpg", 404},  // a link leading out of the folder
      {"%2Ftmp%2Fa.jpg", 404},
      {"nothing.jpg", 404},
  };
  for (const Case& c : cases) {
    const auto res = client.Get(("/api/thumb?file=" + std::string(c.file)).c_str(), Allowed());
    ASSERT_TRUE(res) << c.file;
    EXPECT_EQ(res->status, c.status) << c.file;
    if (c.status != 200) {
      EXPECT_EQ(res->body.find("not for the page"), std::string::npos) << c.file;
    }
  }
  // The web folder lies beside secret.txt, so one step up from it would reach the secret; %2e%2e
  // is the same step written in percent codes. The kind of refusal is left open: any status but
  // 200 passes.
  const char* pages[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/.hidden", "/nothing.js"};
  for (const char* page : pages) {
    const auto res = client.Get(page, Allowed());
    ASSERT_TRUE(res) << page;
    EXPECT_NE(res->status, 200) << page;
    EXPECT_EQ(res->body.find("not for the page"), std::string::npos) << page;
  }
  // Over HTTP these refusals are all a 404, so the function is called directly to check the reason
  // it gives.
  std::string full, why;
  EXPECT_FALSE(ResolveInFolder(show_ + "/", "/etc/passwd", full, why));
  EXPECT_EQ(why, "an absolute path: only files in the show's folder are used");
}

TEST_F(StudioServerTest, UploadsGetUniqueNamesAndBadOnesWriteNothing) {
  httplib::Client client = Client();
  // Not a real picture: the upload is still taken, and its bytes are stored as they came.
  const std::string picture(1000, 'x');
  const auto first = client.Post("/api/upload?name=a.jpg", Allowed(), picture, "application/octet-stream");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  // a.jpg is taken, so the number goes before the extension and the reply tells the page which
  // name the file really got.
  EXPECT_EQ(first->body, "{\"name\":\"a-2.jpg\"}");
  EXPECT_EQ(ReadText(show_ + "/a-2.jpg"), picture);
  // A name that is taken by a link is not written through.
  const auto link = client.Post("/api/upload?name=out.jpg", Allowed(), picture, "application/octet-stream");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->body, "{\"name\":\"out-2.jpg\"}");
  EXPECT_EQ(ReadText(dir_.File("secret.txt")), "not for the page");

  // These cover a step up, a subfolder, a hidden name, extensions that are not media, an empty
  // name and a line feed (%0A once decoded). Each is refused outright, not turned into an
  // acceptable name.
  const char* refused[] = {"../up.jpg", "sub/up.jpg", ".up.jpg", "up.exe", "up.sh", "", "a%0Ab.jpg"};
  for (const char* name : refused) {
    const auto res = client.Post(("/api/upload?name=" + std::string(name)).c_str(), Allowed(), picture,
                                 "application/octet-stream");
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 400) << name;
  }
  // A body over the limit is refused before it is taken.
  const auto big = client.Post("/api/upload?name=big.jpg", Allowed(), std::string(300 * 1024, 'x'),
                               "application/octet-stream");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(Listing(show_),
            (std::vector<std::string>{"a-2.jpg", "a.jpg", "b.jpg", "c.jpg", "out-2.jpg", "out.jpg"}));
  // The folder above is listed as well, because that is where "../up.jpg" would have landed.
  EXPECT_EQ(Listing(dir_.Path()), (std::vector<std::string>{"secret.txt", "show", "web"}));
}

TEST_F(StudioServerTest, AFolderStartsAsNewWouldMakeItAndSaveChecksTheVersion) {
  httplib::Client client = Client();
  const auto show = client.Get("/api/show", Allowed());
  ASSERT_TRUE(show);
  EXPECT_NE(show->body.find("\"version\":\"none\""), std::string::npos);
  // The show offered for a folder without show.toml is made from the pictures found in it. The
  // spaces around the colon are part of the text searched for, unlike in the version field.
  EXPECT_NE(show->body.find("\"picture\" : \"c.jpg\""), std::string::npos);
  // Asking for the show does not create the file; only a Save does.
  EXPECT_FALSE(fs::exists(show_ + "/show.toml"));

  // The version is right here, so the 400 comes from the text, which lacks a closing bracket.
  const auto bad = client.Put("/api/show?version=none", Allowed(), "[show\n", "text/plain");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_FALSE(fs::exists(show_ + "/show.toml"));

  const auto saved = client.Put("/api/show?version=none", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200);
  EXPECT_EQ(ReadText(show_ + "/show.toml"), Manifest());
  // A second tab that loaded the show before this Save is refused.
  const auto stale = client.Put("/api/show?version=none", Allowed(), "[show]\n", "text/plain");
  // After the Save a show.toml exists, so "none" is no longer its version: with 409 the second tab
  // cannot overwrite what the first one saved.
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 409);
  EXPECT_EQ(ReadText(show_ + "/show.toml"), Manifest());
  // So is a tab whose version was current before the file changed on disk.
  const std::string version = saved->body.substr(12, 16);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the next request looks at the file.
  std::ofstream(show_ + "/show.toml", std::ios::app) << "# edited by hand\n";
  const auto changed = client.Put(("/api/show?version=" + version).c_str(), Allowed(), "[show]\n", "text/plain");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 409);
  EXPECT_EQ(ReadText(show_ + "/show.toml"), Manifest() + "# edited by hand\n");
  // No temporary file is left.
  EXPECT_EQ(Listing(show_), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "out.jpg", "show.toml"}));
}

TEST_F(StudioServerTest, BuildGivesTheBytesZembraPackBuildWritesForTheSavedShow) {
  httplib::Client client = Client();
  // zembra-pack reads show.toml from the disk while the server builds from the posted text, so the
  // same manifest is saved first. Without this the command below would have no file to build.
  ASSERT_EQ(client.Put("/api/show?version=none", Allowed(), Manifest(), "text/plain")->status, 200);
  const auto built = client.Post("/api/build?target=linux", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(built);
  ASSERT_EQ(built->status, 200);
  EXPECT_NE(built->get_header_value("Content-Disposition").find("show.scr"), std::string::npos);
  const std::string out = dir_.File("cli.scr");
  // The engine is the one SetUp gave the server: another engine would give other bytes for the
  // same show. Only standard output is dropped, so errors of the tool still reach the test's
  // output.
  const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack build " + show_ +
                              "/show.toml -o " + out + " --engine " + ZEMBRA_TEST_ENGINE + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
  EXPECT_TRUE(ReadText(out) == built->body);
  // Windows without its engine: a clear refusal.
  const auto windows = client.Post("/api/build?target=windows", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->status, 422);
}

TEST_F(StudioServerTest, ProblemsNameTheirFields) {
  httplib::Client client = Client();
  // Backgrounds count from 0, so the two added here are 2 and 3. The first names a file that does
  // not exist, the second the link that leaves the folder.
  std::string manifest = Manifest() + "\n[[background]]\npicture = \"gone.jpg\"\n\n[[background]]\npicture = \"out.jpg\"\n";
  const auto res = client.Post("/api/problems", Allowed(), manifest, "text/plain");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("{\"field\":\"background[2].picture\",\"text\":\"gone.jpg: no such file\"}"),
            std::string::npos)
      << res->body;
  EXPECT_NE(res->body.find("\"background[3].picture\""), std::string::npos) << res->body;
  std::string misspelt = Manifest();
  // The 5 characters of "BoxIn" are replaced in the second block, so the problem has to name
  // background[1] and not the first one.
  misspelt.replace(misspelt.find("BoxIn"), 5, "WipeRigth");
  const auto effect = client.Post("/api/problems", Allowed(), misspelt, "text/plain");
  ASSERT_TRUE(effect);
  EXPECT_NE(effect->body.find("\"field\":\"background[1].effect\""), std::string::npos) << effect->body;
  const auto good = client.Post("/api/problems", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(good);
  EXPECT_NE(good->body.find("\"problems\":[]"), std::string::npos) << good->body;
}

TEST_F(StudioServerTest, AnExportReportsItsProgressAndCanBeCancelled) {
  httplib::Client client = Client();
  // An hour of video (3600000 ms) keeps the export busy long enough to be seen running and then
  // cancelled. It is the first export of a fresh server, so the requests below use id 1.
  const auto start = client.Post("/api/export?size=320x240&until=3600000", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(start);
  ASSERT_EQ(start->status, 200) << start->body;
  std::string status;
  // Running, until zembra-render has reported some of the hour done.
  for (int i = 0; i < 2000; ++i) {
    status = client.Get("/api/export/status?id=1", Allowed())->body;
    // The comma makes this match a value of exactly 0. The loop gives up after 2000 tries with 5
    // ms between them, about 10 s plus the requests, and the checks below then fail with the last
    // status.
    if (status.find("\"doneMs\":0,") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(status.find("\"state\":\"running\""), std::string::npos) << status;
  EXPECT_EQ(status.find("\"doneMs\":0,"), std::string::npos) << status;
  // 409 means not finished yet; after the cancel the same request gives 404, as there will be no
  // file.
  EXPECT_EQ(client.Get("/api/export/file?id=1", Allowed())->status, 409);
  // Cancel needs the page's Origin.
  EXPECT_EQ(client.Post("/api/export/cancel?id=1", {{"Cookie", "zembra_token=" + server_->Token()}}, "", "text/plain")->status,
            403);
  EXPECT_EQ(client.Post("/api/export/cancel?id=1", Allowed(), "", "text/plain")->status, 200);
  // Asked once, without polling: the state has already changed when the cancel request is
  // answered.
  status = client.Get("/api/export/status?id=1", Allowed())->body;
  EXPECT_NE(status.find("\"state\":\"cancelled\""), std::string::npos) << status;
  // A cancelled export leaves no video.
  EXPECT_EQ(client.Get("/api/export/file?id=1", Allowed())->status, 404);
}

TEST_F(StudioServerTest, AMotionPathIsTheEnginesAndBadNumbersAreRefused) {
  httplib::Client client = Client();
  // The clip's panel without motion stays at the centre plus its offset.
  const auto still = client.Post("/api/motion?steps=10", Allowed(),
                                 "[show]\nscreen = [1280, 720]\n[video]\nsize = [200, 100]\noffset = [10, -20]\n",
                                 "text/plain");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200) << still->body;
  // The start is the top-left corner of the box: (1280 - 200) / 2 + 10 = 550 across and (720 -
  // 100) / 2 - 20 = 290 down. Without motion there are no points, even though 10 steps were asked
  // for.
  EXPECT_EQ(still->body, "{\"screen\":[1280,720],\"box\":[200,100],\"start\":[550,290],\"points\":[]}");
  // A bounce steps its speeds from the top-left corner, one point a step.
  const auto bounce = client.Post("/api/motion?steps=3", Allowed(),
                                  "[[logo]]\nsize = [64, 64]\nmotion = \"bounce\"\nspeeds = [5, 3, 0]\n", "text/plain");
  ASSERT_TRUE(bounce);
  EXPECT_EQ(bounce->status, 200) << bounce->body;
  // The manifest gives no screen, so the default of 1920x1080 applies.
  EXPECT_NE(bounce->body.find("\"screen\":[1920,1080]"), std::string::npos) << bounce->body;
  // The points are a flat list of x, y pairs. With speeds 5 and 3 the three steps give (5, 3),
  // (10, 6) and (15, 9); the start itself is not among them.
  EXPECT_NE(bounce->body.find("\"points\":[5,3,10,6,15,9]"), std::string::npos) << bounce->body;

  struct Case {
    const char* name;
    httplib::Headers headers;
    const char* query;
    const char* body;
    int status;
  };
  // Named because the table keeps only pointers to the bodies: the text has to live until the loop
  // is done.
  const std::string logo = "[[logo]]\nsize = [64, 64]\n";
  // Several values lie just outside a limit: 20001 steps against 20000, a side of 16385 against
  // 16384, and 2147483648, one more than an int32 holds. A number in another form, such as 1e3 or
  // a speed of 1.5, is refused and not rounded.
  const Case cases[] = {
      {"no token", {{"Origin", Origin()}}, "steps=10", logo.c_str(), 403},
      {"a foreign origin", {{"Cookie", "zembra_token=" + server_->Token()}, {"Origin", "http://evil.example"}},
       "steps=10", logo.c_str(), 403},
      {"no steps", Allowed(), "steps=0", logo.c_str(), 400},
      {"too many steps", Allowed(), "steps=20001", logo.c_str(), 400},
      {"steps not a number", Allowed(), "steps=1e3", logo.c_str(), 400},
      {"no element", Allowed(), "steps=10", "[show]\n", 400},
      {"no size", Allowed(), "steps=10", "[[logo]]\nmotion = \"orbit\"\n", 400},
      {"a box too large", Allowed(), "steps=10", "[[logo]]\nsize = [16385, 64]\n", 400},
      {"a box of 0", Allowed(), "steps=10", "[[logo]]\nsize = [0, 64]\n", 400},
      {"a screen of 0", Allowed(), "steps=10", "[show]\nscreen = [0, 1080]\n[[logo]]\nsize = [64, 64]\n", 400},
      {"a path beyond int32", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\npath = [2147483648, 0]\n", 400},
      {"two speeds", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\nspeeds = [1, 2]\n", 400},
      {"a fractional speed", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\nspeeds = [1.5, 2, 0]\n", 400},
      {"an unknown motion", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\nmotion = \"zigzag\"\n", 400},
      {"motion 7", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\nmotion = 7\n", 400},
      {"flags not true/false", Allowed(), "steps=10", "[[logo]]\nsize = [64, 64]\nflags = [1, 0, 0]\n", 400},
      {"not TOML", Allowed(), "steps=10", "[[logo]\n", 400},
  };
  for (const Case& c : cases) {
    const auto res = client.Post(("/api/motion?" + std::string(c.query)).c_str(), c.headers, c.body, "text/plain");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    EXPECT_EQ(res->body.find("points"), std::string::npos) << c.name;
  }
}

TEST_F(StudioServerTest, TheScreenUnderAMotionPathIsTheEnginesPictureOfTheFirstOne) {
  httplib::Client client = Client();
  const auto screen = client.Post("/api/screen", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->status, 200) << screen->body;
  EXPECT_EQ(screen->get_header_value("Content-Type"), "image/jpeg");
  // Checked before substr, so that an empty or cut-off reply fails here. The three bytes compared
  // next are how a JPEG file starts.
  ASSERT_GT(screen->body.size(), 3u);
  EXPECT_EQ(screen->body.substr(0, 3), "\xFF\xD8\xFF");
  // No picture, or a reference screen too large to draw: no content.
  const std::string noPicture = "[config]\npicture = \"a.jpg\"\n";
  const auto none = client.Post("/api/screen", Allowed(), noPicture, "text/plain");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 204);
  // The manifest's own "[show]\n" (7 bytes) is cut off because TOML does not allow the same table
  // twice; its remaining lines continue the table opened here.
  const auto huge = client.Post("/api/screen", Allowed(), "[show]\nscreen = [9000, 1080]\n" + Manifest().substr(7),
                                "text/plain");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 204);
  const auto foreign = client.Post("/api/screen", {{"Cookie", "zembra_token=" + server_->Token()}}, Manifest(),
                                   "text/plain");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  // The manifests posted here are used for drawing only and are not saved.
  EXPECT_EQ(Listing(show_), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "out.jpg"}));
}

TEST_F(StudioServerTest, APreviewFrameIsTheEnginesFrame) {
  httplib::Client client = Client();
  // Drawing a frame takes time, so the client waits up to 30 s for a reply.
  client.set_read_timeout(30, 0);
  const auto start = client.Post("/api/preview?from=1&size=320x240&length=500", Allowed(), Manifest(), "text/plain");
  ASSERT_TRUE(start);
  ASSERT_EQ(start->status, 200) << start->body;
  // One frame every 25 ms from 0 to 500 ms inclusive: 500 / 25 + 1 = 21, numbered 0 to 20. Frame
  // 20 is therefore the one at 20 * 25 = 500 ms that is compared below.
  EXPECT_EQ(start->body, "{\"id\":\"1\",\"frameMs\":25,\"frames\":21,\"transitionMs\":0}");
  const auto frame = client.Get("/api/preview/frame?id=1&n=20", Allowed());
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->status, 200);
  // zembra-render of the same show from picture 1 (b.jpg first, no
  // start-up picture) at 500 ms.
  const std::string manifest = dir_.File("from1.toml");
  // This manifest lies beside the show's folder, so its pictures need the "show/" prefix. The
  // backgrounds are in the order b, a: the preview starts at number 1 and comes round to number 0.
  std::ofstream(manifest) << "[show]\nfit = \"contain\"\n\n[config]\npicture = \"show/a.jpg\"\n\n"
                             "[[background]]\npicture = \"show/b.jpg\"\neffect = \"BoxIn\"\n\n"
                             "[[background]]\npicture = \"show/a.jpg\"\neffect = \"WipeRight\"\n";
  const std::string tools = ZEMBRA_TEST_TOOLS_DIR;
  // The && lets the renderer start only when the build succeeded; a failure of either one makes
  // the result nonzero.
  const std::string command = tools + "/zembra-pack build " + manifest + " -o " + dir_.File("from1.scr") +
                              " --engine " + ZEMBRA_TEST_ENGINE + " > /dev/null && " + tools +
                              "/zembra-render show " + dir_.File("from1.scr") + " --size 320x240 --at 500 --out " +
                              dir_.File("frames") + " --quiet";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(ReadText(dir_.File("frames/frame-0000500.png")) == frame->body);
  // Frame 21 would be at 525 ms, past the length: the answer is an empty 204, which tells the page
  // that the preview is over, and not an error.
  const auto past = client.Get("/api/preview/frame?id=1&n=21", Allowed());
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 204);
  EXPECT_TRUE(past->body.empty());
  // Of three more previews, the fourth ends the first.
  for (int i = 0; i < 3; ++i) {
    // These get the ids 2, 3 and 4. At most three previews stay alive, so starting number 4 ends
    // number 1.
    ASSERT_EQ(client.Post("/api/preview?from=0&size=64x48&length=25", Allowed(), Manifest(), "text/plain")->status, 200);
  }
  const auto ended = client.Get("/api/preview/frame?id=1&n=0", Allowed());
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 204);
  // The next oldest still answers: a new preview costs one old one, not all of them.
  const auto live = client.Get("/api/preview/frame?id=2&n=0", Allowed());
  ASSERT_TRUE(live);
  EXPECT_EQ(live->status, 200);
}

}  // namespace

namespace {

// Without a show the page chooses a folder, only under the root it is given.
TEST_F(StudioServerTest, APreviewsAndAnExportsNumbersAreDecimalWithinTheirRanges) {
  httplib::Client client = Client();
  struct Case {
    std::string path;
    const char* error;
  };
  // The sizes beside a bad from, length or until are good ones, so the error has to come from the
  // field under test. Hexadecimal, a leading space, a sign, an exponent and an empty value are all
  // refused, where a lenient parser would read a number or fall back to a default.
  const Case cases[] = {
      {"/api/preview?size=0x280", "size must be WxH, 1 to 16384 a side"},
      {"/api/preview?size=%20640x480", "size must be WxH, 1 to 16384 a side"},
      {"/api/preview?size=640x480x2", "size must be WxH, 1 to 16384 a side"},
      {"/api/preview?size=16385x10", "size must be WxH, 1 to 16384 a side"},
      {"/api/preview?size=320x240&from=-1", "from must be 0 to 2147483647"},
      {"/api/preview?size=320x240&from=0x1", "from must be 0 to 2147483647"},
      {"/api/preview?size=320x240&from=1&length=1e3", "length must be 0 to 2147483647 ms"},
      {"/api/preview?size=320x240&length=", "length must be 0 to 2147483647 ms"},
      {"/api/export?size=321x240", "size must be WxH, an even width and height up to 16384"},
      {"/api/export?size=320x240&until=-5", "until must be 0 to 2147483647 ms"},
      {"/api/export?size=320x240&until=30000.5", "until must be 0 to 2147483647 ms"},
      {"/api/motion?steps=+5", "steps must be a whole number from 1 to 20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = client.Post(c.path.c_str(), Allowed(), Manifest(), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // The status alone would not do: this manifest has no moving element, which is a 400 for
    // /api/motion by itself. The text shows that the steps were what was refused.
    EXPECT_NE(res->body.find(c.error), std::string::npos) << res->body;
  }
  const auto frame = client.Get("/api/preview/frame?id=1&n=0x1", Allowed());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->status, 400);
  EXPECT_EQ(frame->body, "no such frame\n");
  // No job was started for any of them.
  const auto status = client.Get("/api/export/status?id=1", Allowed());
  ASSERT_TRUE(status);
  // The first export of a server gets id 1, so a 404 here shows that the refused requests did not
  // use up that number.
  EXPECT_EQ(status->status, 404);
}

TEST(StudioChooseTest, TheFolderIsChosenUnderTheRootOnly) {
  showfixture::TempDir dir("zembra-studio-choose-test");
  fs::create_directories(dir.File("home/holiday"));
  fs::create_directories(dir.File("elsewhere"));
  WriteJpeg(dir.File("home/holiday/a.jpg"), 800, 600);
  WriteJpeg(dir.File("elsewhere/b.jpg"), 800, 600);
  // The link lies under the root but leads out of it, and its target is a real folder with a
  // picture: it has to be refused for where it leads, not for being broken.
  fs::create_symlink(dir.File("elsewhere"), dir.File("home/link"));
  StudioOptions options;
  options.chooseRoot = dir.File("home");
  options.webRoot = dir.Path();
  // No show is set in the options, only a root to choose from. The server is declared before the
  // thread that runs it, so it is destroyed after it.
  StudioServer server(options);
  const int port = server.Bind();
  std::thread thread([&server] { server.Run(); });
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers headers = {{"Cookie", "zembra_token=" + server.Token()},
                                    {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  while (!client.Get("/api/show", headers)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto show = client.Get("/api/show", headers);
  EXPECT_NE(show->body.find("\"choose\":true"), std::string::npos);
  // Nothing else answers before the folder is chosen.
  EXPECT_EQ(client.Post("/api/build?target=linux", headers, "", "text/plain")->status, 409);
  // An empty path means the root itself. The link is listed by name, but the cases below show that
  // it can be neither listed nor opened.
  EXPECT_NE(client.Get("/api/folders?path=", headers)->body.find("\"folders\":[\"holiday\",\"link\"]"),
            std::string::npos);
  struct Case {
    const char* path;
    int status;
  };
  // The last case is a file inside the root: only folders can be opened. Both requests have to
  // agree, so that nothing can be opened that could not be browsed.
  const Case cases[] = {{"..", 404}, {"../elsewhere", 404}, {"link", 404}, {"/tmp", 404}, {"holiday/a.jpg", 404}};
  for (const Case& c : cases) {
    EXPECT_EQ(client.Get(("/api/folders?path=" + std::string(c.path)).c_str(), headers)->status, c.status) << c.path;
    EXPECT_EQ(client.Post(("/api/open?path=" + std::string(c.path)).c_str(), headers, "", "text/plain")->status,
              c.status)
        << c.path;
  }
  EXPECT_EQ(client.Post("/api/open?path=holiday", {{"Cookie", "zembra_token=" + server.Token()}}, "", "text/plain")->status,
            403);  // no Origin
  // That this succeeds also shows that the refused attempts chose nothing, since a second choice
  // is answered with 409.
  const auto opened = client.Post("/api/open?path=holiday", headers, "", "text/plain");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 200);
  EXPECT_NE(client.Get("/api/show", headers)->body.find("\"picture\" : \"a.jpg\""), std::string::npos);
  // Once chosen, it stays.
  EXPECT_EQ(client.Post("/api/open?path=", headers, "", "text/plain")->status, 409);
  // Choosing a folder and reading its show leave the folder as it was.
  EXPECT_FALSE(fs::exists(dir.File("home/holiday/show.toml")));
  // The thread uses the local server, so it is stopped and joined before the server goes out of
  // scope.
  server.Stop();
  thread.join();
}

}  // namespace
