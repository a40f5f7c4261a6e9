// zembra-pack: builds a .scr from a show manifest; inspects a .scr.

#include <cstdio>

int main() {
  std::fprintf(stderr, "zembra-pack: not built into this version\n");
  return 2;
}
