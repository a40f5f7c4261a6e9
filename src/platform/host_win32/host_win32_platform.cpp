#include "platform/host_win32/host_win32_platform.h"

#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/os_win32/file_win32.h"
#include "platform/host_win32/host_win32_basics.h"
#include "platform/host_win32/host_win32_controls.h"
#include "platform/host_win32/host_win32_display.h"
#include "platform/host_win32/host_win32_media.h"

namespace platform {

struct HostPieces {
  RealClock clock;
  EventLoop loop{clock};
  Win32Display display;
  Win32Registry registry;
  Win32Dialogs dialogs;
  Win32InstanceLocks locks;
  Win32Media media{display};
  Win32Controls controls{display};
};

struct Win32Platform::Pieces : HostPieces {};

Win32Platform::Win32Platform() : pieces_(std::make_unique<Pieces>()) {
  // What shows that are gone (killed, a power cut) left behind goes at
  // every start, also when this one never writes a track or clip.
  RemoveStaleTempDirs();
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  platform_.modulePath = path;
  pieces_->loop.SetInputSource(&pieces_->display);
  platform_.clock = &pieces_->clock;
  platform_.loop = &pieces_->loop;
  platform_.registry = &pieces_->registry;
  platform_.display = &pieces_->display;
  platform_.dialogs = &pieces_->dialogs;
  platform_.instanceLocks = &pieces_->locks;
  platform_.media = &pieces_->media;
  platform_.controls = &pieces_->controls;
}

Win32Platform::~Win32Platform() = default;

}  // namespace platform
