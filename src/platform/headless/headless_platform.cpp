/*
 * Assembles a Platform from member objects and makes it current as the last step, so a constructor
 * that throws leaves the current platform as it was. The destructor first detaches the display
 * from the loop, then uninstalls the platform, all before members are destroyed.
 */
#include "platform/headless/headless_platform.h"

#include <stdexcept>


namespace platform {

bool HeadlessPasswordDialogs::VerifyScreenSaverPassword(uintptr_t owner) {
  ++checks_;
  lastOwner_ = owner;
  // Runs before passes_ is read, so the probe can still change this check's answer.
  if (onCheck_) onCheck_();
  return passes_;
}

void HeadlessPasswordDialogs::ChangeScreenSaverPassword(uintptr_t owner) {
  ++changes_;
  lastOwner_ = owner;
}

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options)
    : time_(platform_),
      display_(options.screenWidth, options.screenHeight, options.colorCount),
      dialogs_(time_.dialogs),
      locks_(options.lockTable),
      media_(platform_) {
  std::string error;
  registry_ = OpenKeyFileRegistry(options.registryFile, error);
  if (!registry_) throw std::runtime_error("registry " + options.registryFile + ": " + error);
  // Injected input reaches the windows through the loop, as a host's would.
  EventLoop& loop = time_.loop;
  display_.SetPoster([&loop](std::function<void()> call) { loop.Post(std::move(call)); });

  platform_.modulePath = options.modulePath;
  platform_.display = &display_;
  platform_.controls = &controls_;
  // Replaces the boxes time_ installed; dialogs_ forwards messages to them.
  platform_.dialogs = &dialogs_;
  platform_.registry = registry_.get();
  platform_.instanceLocks = &locks_;
  platform_.media = &media_;
  SetCurrent(&platform_);
}

HeadlessPlatform::~HeadlessPlatform() {
  display_.SetPoster(nullptr);
  // Nothing may reach this platform once it is gone.
  try {
    // A platform installed since then stays current.
    if (&Current() == &platform_) SetCurrent(nullptr);
  } catch (const platform::ProgramError&) {
  }
}

}  // namespace platform
