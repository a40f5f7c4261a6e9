#pragma once
// The one interface between the layers above and an OS. A backend
// (headless/, host_sdl_gtk/, host_win32/) builds a Platform with the pieces it offers and
// installs it with SetCurrent before the engine runs; the class library
// reaches the OS only through Current().
//
// Each piece has its own header beside this one. The ones a Platform points
// to are filled in by the backends that offer them; a null pointer means the
// backend has no such piece:
//   clock.h          Clock: the time every timer takes, and the one way to wait
//   loop.h           EventLoop: the main thread's loop; InputSource for host events
//   registry.h       RegistryStore: the current user's registry hive
//   media.h          MediaDevices: sequencer, wave audio and video players
//   display.h        Display: the screen, its windows and video panels
//   dialogs.h        Dialogs: message boxes, the error displays
//   instance_lock.h  InstanceLocks: named locks shared between processes
//   controls.h       Controls: dialog windows with native controls
// Free functions, one implementation per OS (os_posix/, os_win32/):
//   file.h           files, file views, the private temporary directory
//   resources.h      the running executable's own bitmap resources
// Helpers the backends share:
//   clip.h           clipping a span placed anywhere to a surface
//   sound_font.h     the General MIDI soundfont of the Linux host and export
//   media_ffmpeg/    the media devices of the headless and Linux backends and
//                    the MIDI, wave and AVI readers and the FFmpeg clip
//                    decoder they read with (a library of its own)
//   dynload/         the shared-library loader (Linux)

#include <exception>
#include <string>

namespace platform {

class Clock;
class EventLoop;
class RegistryStore;
class MediaDevices;
class Display;
class Dialogs;
class InstanceLocks;
class Controls;

struct Platform {
  // Full path of the running executable; for the tools, the .scr they were
  // given, so that the saver name and the package come from that file.
  std::string modulePath;
  Clock* clock = nullptr;
  EventLoop* loop = nullptr;
  RegistryStore* registry = nullptr;
  MediaDevices* media = nullptr;
  Display* display = nullptr;
  Dialogs* dialogs = nullptr;
  InstanceLocks* instanceLocks = nullptr;  // instance_lock.h
  Controls* controls = nullptr;            // controls.h: dialog controls
};

// A program error: a layer used without the platform piece it needs (none
// installed, no event loop, no clock), not a user-visible one. Its text is a
// literal, so that the Windows engine needs no standard exception classes
// with their own string implementation.
class ProgramError : public std::exception {
 public:
  explicit ProgramError(const char* text) : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

// The installed platform. Throws ProgramError when none is installed.
Platform& Current();
// Installs p (not owned) for the process; nullptr uninstalls.
void SetCurrent(Platform* p);

}  // namespace platform
