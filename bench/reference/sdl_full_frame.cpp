// The reference the Linux host's CPU is measured against: the least a
// program can do to show a changing picture of the screen's size every
// 25 ms through an SDL window surface, as the host does (framebuffer
// acceleration off): a full frame copied into the surface and the whole
// surface updated.
//   zembra_sdl_full_frame SECONDS [idle|boxes]
// Runs for SECONDS (default 10), then exits with 0. With "idle" the frame is
// shown once and the program then only looks for events every 25 ms, as an
// idle show's window does at the least. With "boxes" the frame is shown once
// and then 11 boxes of 160 x 160 move over it: each tick every box's old and
// new place (one rectangle around both) gets the frame's pixels again and
// the box's over them, and only those rectangles are updated.

#include <SDL.h>

#include <algorithm>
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

constexpr int kBoxes = 11;
constexpr int kBox = 160;

struct Box {
  int x, y, dx, dy;
};

// Copies a w x h block of src (stride sw words) to the surface at x, y.
void Blit(SDL_Surface* surface, const uint32_t* src, int sw, int x, int y, int w, int h) {
  for (int r = 0; r < h; ++r) {
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y + r) * surface->pitch + static_cast<size_t>(x) * 4,
                src + static_cast<size_t>(r) * sw, static_cast<size_t>(w) * 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
  const bool boxes = argc > 2 && std::strcmp(argv[2], "boxes") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect bounds{0, 0, 1920, 1080};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow("reference", bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  std::vector<uint32_t> frame(static_cast<size_t>(bounds.w) * bounds.h);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<uint32_t> box(static_cast<size_t>(kBox) * kBox);
  for (size_t i = 0; i < box.size(); ++i) box[i] = static_cast<uint32_t>(i * 40503u) & 0xFFFFFF;
  Box moving[kBoxes];
  for (int b = 0; b < kBoxes; ++b) {
    moving[b] = Box{(b * 167) % std::max(1, bounds.w - kBox), (b * 97) % std::max(1, bounds.h - kBox), 3 + b % 4, 2 + b % 3};
  }
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const int frames = seconds * 40;
  for (int n = 0; n < frames; ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if ((idle || boxes) && n > 0) {
      if (boxes) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr || surface->format->BytesPerPixel != 4) return 1;
        SDL_Rect rects[kBoxes];
        for (int b = 0; b < kBoxes; ++b) {
          Box& m = moving[b];
          const int ox = m.x, oy = m.y;
          if (m.x + m.dx < 0 || m.x + m.dx + kBox > surface->w) m.dx = -m.dx;
          if (m.y + m.dy < 0 || m.y + m.dy + kBox > surface->h) m.dy = -m.dy;
          m.x += m.dx;
          m.y += m.dy;
          const int x0 = std::min(ox, m.x), y0 = std::min(oy, m.y);
          const int x1 = std::max(ox, m.x) + kBox, y1 = std::max(oy, m.y) + kBox;
          rects[b] = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
          Blit(surface, frame.data() + static_cast<size_t>(y0) * bounds.w + x0, bounds.w, x0, y0, x1 - x0, y1 - y0);
        }
        for (int b = 0; b < kBoxes; ++b) Blit(surface, box.data(), kBox, moving[b].x, moving[b].y, kBox, kBox);
        SDL_UpdateWindowSurfaceRects(window, rects, kBoxes);
      }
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
