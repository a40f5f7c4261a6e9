#include "platform/host_sdl_gtk/host_alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

// What the library reports is a step of its device search, not a fault of
// the show: the show itself says once when there is no sound.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

std::atomic<bool> gFluidSynthSpoke{false};

void FirstFluidSynthMessage(int, const char* message, void*) {
  if (gFluidSynthSpoke.exchange(true)) return;
  std::fprintf(stderr, "zembra: FluidSynth: %s (its further messages are left out; --verbose shows them)\n",
               message != nullptr ? message : "");
}

}  // namespace

void QuietFluidSynthMessages(bool verbose) {
  if (verbose) return;
  // The mixer's library brings FluidSynth with it: its logging is set up
  // through the loaded library, without a link of our own to it.
  using SetLog = fluid_log_function_t (*)(int, fluid_log_function_t, void*);
  const auto set = reinterpret_cast<SetLog>(::dlsym(RTLD_DEFAULT, "fluid_set_log_function"));
  if (set == nullptr) return;
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) set(level, &FirstFluidSynthMessage, nullptr);
  for (int level : {FLUID_INFO, FLUID_DBG}) set(level, nullptr, nullptr);
}

void QuietAlsaMessages(bool verbose) {
  // SDL loads libasound at run time; the library is this one, already
  // loaded, so the handler set here is the one it uses.
  snd_lib_error_set_handler(verbose ? nullptr : &DropAlsaMessage);
}

}  // namespace platform
