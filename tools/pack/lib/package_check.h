#pragma once
// Inspection of a screen saver file: its package directory and settings
// block as the engine reads them, and the problems the engine would run
// into with the elements that are switched on: every picture decoded with
// the engine's own JPEG control, every track and the clip opened as the
// devices open them (media_check.h).

#include <string>
#include <vector>

struct InspectReport {
  // The directory and the settings lines, one per line, with the lines the
  // engine never sees (a key defined earlier) marked.
  std::string listing;
  // One entry per problem: "<key>: <reason>".
  std::vector<std::string> problems;
  // Files that play on Linux but need more on Windows than every Windows
  // has: "track 1 (.mp3) plays on Windows through ...". Not problems.
  std::vector<std::string> windows;
};

// Reads the file at path. Throws PackError when it cannot be read at all;
// everything wrong inside it is a problem of the report.
InspectReport InspectPackage(const std::string& path);
