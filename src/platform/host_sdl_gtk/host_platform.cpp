#include "platform/host_sdl_gtk/host_platform.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/host_sdl_gtk/host_alsa.h"
#include "platform/host_sdl_gtk/host_dialogs.h"
#include "platform/host_sdl_gtk/host_gtk_controls.h"
#include "platform/host_sdl_gtk/host_instance_lock.h"
#include "platform/host_sdl_gtk/host_media.h"
#include "platform/host_sdl_gtk/host_sdl_display.h"
#include "platform/os_posix/temp_dir_owner.h"
#include "platform/registry.h"

namespace platform {

struct HostPlatform::Pieces {
  RealClock clock;
  EventLoop loop{clock};
  std::unique_ptr<SdlDisplay> display;
  std::unique_ptr<RegistryStore> registry;
  SdlDialogs dialogs;
  FlockInstanceLocks locks;
  std::unique_ptr<HostMedia> media;
  std::unique_ptr<GtkControls> controls;
};

std::string HostPlatform::RegistryPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  ::mkdir(base.c_str(), 0700);
  const std::string dir = base + "/zembra";
  ::mkdir(dir.c_str(), 0700);
  return dir + "/registry.ini";
}

HostPlatform::HostPlatform(const HostOptions& options) : pieces_(std::make_unique<Pieces>()) {
  // What shows that are gone (a SIGKILL, a power cut) left behind goes at
  // every start, also when this one never writes a track or clip.
  RemoveStaleTempDirs(TempDirBase());
  QuietAlsaMessages(options.verboseAudio);
  QuietFluidSynthMessages(options.verboseAudio);
  pieces_->display = std::make_unique<SdlDisplay>(options.foreignWindow);
  std::string error;
  pieces_->registry = OpenKeyFileRegistry(RegistryPath(), error);
  if (!pieces_->registry) {
    // A broken settings file must not stop the show: run with an empty
    // store in memory and say why once.
    std::fprintf(stderr, "zembra: %s; settings are not kept\n", error.c_str());
    pieces_->registry = OpenKeyFileRegistry("", error);
  }
  pieces_->loop.SetInputSource(pieces_->display.get());
  // The dialog's GTK controls: their source polls SDL's first, then GTK's.
  pieces_->controls = std::make_unique<GtkControls>(pieces_->loop, pieces_->display.get());
  pieces_->loop.SetInputSource(pieces_->controls.get());
  platform_.controls = pieces_->controls.get();
  platform_.modulePath = options.modulePath;
  platform_.clock = &pieces_->clock;
  platform_.loop = &pieces_->loop;
  platform_.registry = pieces_->registry.get();
  platform_.display = pieces_->display.get();
  platform_.dialogs = &pieces_->dialogs;
  platform_.instanceLocks = &pieces_->locks;
  pieces_->media = std::make_unique<HostMedia>(platform_);
  platform_.media = pieces_->media.get();
}

HostPlatform::~HostPlatform() = default;

void HostPlatform::CloseAllSoon() {
  SdlDisplay::CloseAllSoon();
  GtkControls::CloseAllSoon();
}

}  // namespace platform
