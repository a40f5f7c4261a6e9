/* Watches one pixel of the root window of the X display: prints the
 * milliseconds since the start and the colour ("ms r g b") every time the
 * pixel changes, for the given number of seconds. Far quicker than a
 * screenshot, so a test sees pictures that stay on screen for a moment. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: xpixel_watch X Y SECONDS\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xpixel_watch: no display\n");
    return 1;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]);
  const long start = NowMs(), end = start + atol(argv[3]) * 1000L;
  long last = -1;
  while (NowMs() < end) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image) {
      const unsigned long p = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if ((long)p != last) {
        last = (long)p;
        printf("%ld %lu %lu %lu\n", NowMs() - start, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        fflush(stdout);
      }
    }
    usleep(5000);
  }
  XCloseDisplay(d);
  return 0;
}
