#pragma once
// Zembra Studio's local web server: the page's files, and an API that
// loads and saves the show's manifest, reports its problems, builds it with
// the packer's own library, makes thumbnails of its pictures, and plays it
// through zembra-render (the headless engine) for previews and videos.
//
// It listens on 127.0.0.1 only. Every request must carry the access token
// (the cookie the first visit to /?token=T sets), name the server in its
// Host header (127.0.0.1:PORT or localhost:PORT: no DNS rebinding), and a
// request that changes something must come from the server's own Origin.
// Files are read and written only inside the show's folder (relative
// paths, no "..", no link leading out) and the page's own folder; the page
// never names a command: the server runs only zembra-render, beside it.

#include <cstdint>
#include <memory>
#include <string>

struct StudioOptions {
  // A folder of photos (the show starts as `zembra-pack new` would make
  // it, written to FOLDER/show.toml on Save) or a manifest. Empty: the page
  // chooses a folder under chooseRoot first.
  std::string show;
  std::string chooseRoot;
  std::string webRoot;     // the page's files
  std::string renderTool;  // zembra-render
  std::string linuxEngine;
  std::string windowsEngine;  // empty when there is none
  int port = 0;               // 0: a free port
  std::string token;          // empty: a random one
  size_t bodyLimit = size_t{512} << 20;  // bytes of one request
};

class StudioServer {
 public:
  explicit StudioServer(StudioOptions options);
  ~StudioServer();
  StudioServer(const StudioServer&) = delete;
  StudioServer& operator=(const StudioServer&) = delete;

  // Binds to 127.0.0.1 (throws PackError when it cannot) and returns the
  // port; Run then serves until Stop.
  int Bind();
  void Run();
  // Safe from any thread.
  void Stop();

  const std::string& Token() const;
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Address() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 32 random bytes (getrandom) as 64 hex digits.
std::string RandomToken();
