#include "platform/posix/host_alsa.h"

#include <alsa/asoundlib.h>

namespace platform {
namespace {

// What the library reports is a step of its device search, not a fault of
// the show: the show itself says once when there is no sound.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaMessages(bool verbose) {
  // SDL loads libasound at run time; the library is this one, already
  // loaded, so the handler set here is the one it uses.
  snd_lib_error_set_handler(verbose ? nullptr : &DropAlsaMessage);
}

}  // namespace platform
