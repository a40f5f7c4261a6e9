#pragma once
// Shows the benchmarks play, built with the tests' show builder.

#include <cstdint>
#include <vector>

#include "show_fixture.h"

class TSaverForm;

namespace benchshows {

// A picture with some structure (gradients and a checker), so that decoding
// has real work to do.
std::vector<uint8_t> Picture(int width, int height, int seed);

// One still background of width x height that stays for ten minutes, and
// logos standing masked logos of logoWidth x logoHeight, each with a mask
// picture of its own: after the start nothing steps or moves, so only a
// benchmark draws.
showfixture::ShowBuilder StillShow(int width, int height, int logos, int logoWidth = 320, int logoHeight = 240);

// Builds and shows the saver form on the installed platform, as the pack
// does in saver mode.
TSaverForm* ShowSaver();

}  // namespace benchshows
