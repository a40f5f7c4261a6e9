// The reference the Linux host's CPU is measured against: the least a
// program can do to show a changing 1920 x 1080 picture every 25 ms through
// an SDL window surface, as the host does (framebuffer acceleration off): a
// full frame copied into the surface and the whole surface updated.
//   zembra_sdl_full_frame SECONDS [idle]
// Runs for SECONDS (default 10), then exits with 0. With "idle" the frame is
// shown once and the program then only looks for events every 25 ms, as an
// idle show's window does at the least.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Sleeps until 25 ms after the last tick: every 25 ms from the start,
// however long a frame took.
void NextTick(timespec& next) {
  next.tv_nsec += 25'000'000;
  if (next.tv_nsec >= 1'000'000'000) {
    next.tv_nsec -= 1'000'000'000;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect bounds{0, 0, 1920, 1080};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow("reference", bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  std::vector<uint32_t> frame(static_cast<size_t>(bounds.w) * bounds.h);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const int frames = seconds * 40;
  for (int n = 0; n < frames; ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if (idle && n > 0) {
      NextTick(next);
      continue;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return 1;
    frame[static_cast<size_t>(n) % frame.size()] ^= 0xFFFFFF;  // a changing picture
    for (int y = 0; y < surface->h && y < bounds.h; ++y) {
      std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  frame.data() + static_cast<size_t>(y) * bounds.w, static_cast<size_t>(bounds.w) * 4);
    }
    SDL_UpdateWindowSurface(window);
    NextTick(next);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
