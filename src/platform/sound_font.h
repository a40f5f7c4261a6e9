#pragma once
// The General MIDI soundfont FluidSynth plays a show's MIDI tracks with on
// Linux (Debian's timgm6mb-soundfont), unless ZEMBRA_SOUNDFONT names another.
// The desktop host and the exporter's sound both take it from here, so an
// exported show sounds as it does on the desktop.

#include <cstdlib>

namespace platform {

inline const char* SoundFontPath() {
  const char* own = std::getenv("ZEMBRA_SOUNDFONT");
  return own != nullptr && *own != '\0' ? own : "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

}  // namespace platform
