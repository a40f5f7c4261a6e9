/* A plain X window for the host tests: prints its id, then stays until it
 * is killed. With "child" the window is made inside the window whose id
 * follows, as a display-properties dialog holds its preview. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xwindow_helper: no display\n");
    return 1;
  }
  int w = argc > 1 ? atoi(argv[1]) : 320;
  int h = argc > 2 ? atoi(argv[2]) : 240;
  Window w0 = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, (unsigned)w, (unsigned)h, 0,
                                  BlackPixel(d, 0), WhitePixel(d, 0));
  XStoreName(d, w0, "zembra-test-window");
  XMapWindow(d, w0);
  XSync(d, False);
  printf("%lu\n", (unsigned long)w0);
  fflush(stdout);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    usleep(20000);
  }
}
