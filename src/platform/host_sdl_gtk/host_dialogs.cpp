#include "platform/host_sdl_gtk/host_dialogs.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

void SdlDialogs::MessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  std::fprintf(stderr, "message: %s: %s\n", title.c_str(), text.c_str());
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (icon == MessageIcon::kError) flags = SDL_MESSAGEBOX_ERROR;
  if (icon == MessageIcon::kWarning) flags = SDL_MESSAGEBOX_WARNING;
  // Without a display SDL fails at once; the text is on stderr already.
  SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
