#pragma once
// Inspection of a screen saver file: its package directory and settings
// block as the engine reads them, and the problems the engine would run
// into with the elements that are switched on: every picture decoded with
// the engine's own JPEG control, every track and the clip opened as the
// devices open them (media_check.h).

#include <cstdint>
#include <string>
#include <vector>

// How long one background picture's transition takes on the reference
// screen.
struct TransitionTime {
  int slot = 0;
  int effect = 0;       // 1..62
  int64_t steps = 0;    // -1: it never ends
  int64_t ms = 0;       // steps times the step interval
};

struct InspectReport {
  // The directory and the settings lines, one per line, with the lines the
  // engine never sees (a key defined earlier) marked.
  std::string listing;
  // One entry per problem: "<key>: <reason>".
  std::vector<std::string> problems;
  // Files that play on Linux but need more on Windows than every Windows
  // has: "track 1 (.mp3) plays on Windows through ...". Not problems.
  std::vector<std::string> windows;
  // Every background picture's transition on screenWidth x screenHeight
  // (also in the listing), when the backgrounds are on.
  std::vector<TransitionTime> transitions;
  int screenWidth = 0;
  int screenHeight = 0;
};

// Reads the file at path. Throws PackError when it cannot be read at all;
// everything wrong inside it is a problem of the report.
// The transitions are timed on screenWidth x screenHeight; with 0 on the
// package's "ReferenceScreen" (written by the packer), or else 1920 x 1080.
InspectReport InspectPackage(const std::string& path, int screenWidth = 0, int screenHeight = 0);

// The "for Windows" notes of the package at path (InspectReport::windows),
// without decoding its pictures: what build --engine windows prints.
std::vector<std::string> WindowsNotes(const std::string& path);
