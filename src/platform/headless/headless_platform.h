#pragma once
// HeadlessPlatform: every headless piece in one object (virtual clock and
// event loop, memory display, key-file registry, media devices, recording
// message boxes with a settable password check, named locks), filled into a
// platform::Platform and installed as the current platform while it lives.
//
// Construct it on the thread that will be the main thread; at most one is
// installed at a time.
//
//   platform::HeadlessPlatform headless({.screenWidth = 320, .screenHeight = 200});
//   headless.Loop().StartTimer(1000, 0, [&] { headless.Display().InjectKey(); });
//   int code = RunEngine(argc, argv);

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/headless/controls_headless.h"
#include "platform/headless/dialogs_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/instance_lock_headless.h"
#include "platform/media_ffmpeg/media_headless.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace platform {

struct HeadlessOptions {
  int screenWidth = 800;
  int screenHeight = 600;
  int64_t colorCount = kTrueColors;
  // The registry's key file; created when missing and kept. Empty: a fresh
  // store in memory.
  std::string registryFile;
  // The module path the engine sees (for a show: the .scr).
  std::string modulePath;
  // Platforms with the same table name share their named locks.
  std::string lockTable = "headless";
};

// The message boxes of HeadlessDialogs, plus a password check whose answer
// the test chooses.
class HeadlessPasswordDialogs final : public Dialogs {
 public:
  explicit HeadlessPasswordDialogs(HeadlessDialogs& boxes) : boxes_(boxes) {}
  void MessageBox(const std::string& title, const std::string& text, MessageIcon icon) override {
    boxes_.MessageBox(title, text, icon);
  }
  void Report(const std::string& text) override { boxes_.Report(text); }
  bool VerifyScreenSaverPassword(uintptr_t owner) override;
  void ChangeScreenSaverPassword(uintptr_t owner) override;

  void SetPasswordResult(bool passes) { passes_ = passes; }
  // Runs inside each check, while the "dialog" is up.
  void SetOnPasswordCheck(std::function<void()> probe) { onCheck_ = std::move(probe); }
  int PasswordChecks() const { return checks_; }
  int PasswordChanges() const { return changes_; }
  // The window the last check or change was owned by.
  uintptr_t LastOwner() const { return lastOwner_; }

 private:
  HeadlessDialogs& boxes_;
  bool passes_ = true;
  std::function<void()> onCheck_;
  int checks_ = 0;
  int changes_ = 0;
  uintptr_t lastOwner_ = 0;
};

class HeadlessPlatform {
 public:
  // Throws std::runtime_error when the registry file cannot be opened.
  explicit HeadlessPlatform(const HeadlessOptions& options = HeadlessOptions());
  ~HeadlessPlatform();
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  Platform& Get() { return platform_; }
  VirtualClock& Clock() { return time_.clock; }
  EventLoop& Loop() { return time_.loop; }
  HeadlessDisplay& Display() { return display_; }
  // The recorded message boxes.
  HeadlessDialogs& Messages() { return time_.dialogs; }
  HeadlessPasswordDialogs& Dialogs() { return dialogs_; }
  RegistryStore& Registry() { return *registry_; }
  HeadlessMedia& Media() { return media_; }
  HeadlessInstanceLocks& Locks() { return locks_; }
  // The configuration dialog's controls.
  HeadlessControls& DialogControls() { return controls_; }

 private:
  Platform platform_;
  HeadlessTime time_;
  HeadlessDisplay display_;
  HeadlessControls controls_{display_};
  HeadlessPasswordDialogs dialogs_;
  HeadlessInstanceLocks locks_;
  std::unique_ptr<RegistryStore> registry_;
  // Last: devices go before the display and the loop they use.
  HeadlessMedia media_;
};

}  // namespace platform
