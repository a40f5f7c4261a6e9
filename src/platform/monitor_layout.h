#pragma once
// How a saver window covers the monitors: which frame each monitor shows
// and where. Pure functions of the monitors' rectangles, shared by the
// hosts (the Linux host's SDL displays, the Windows host's
// EnumDisplayMonitors) and tested on their own.
//
// The modes (settings key Monitors, per-saver value Monitors):
//   primary  one frame of the primary monitor's size on the primary
//            monitor; every other monitor black (the behaviour without
//            the key)
//   mirror   one frame of the primary monitor's size, fitted into each
//            monitor (scaled keeping its shape, centred, black bars)
//   each     one frame per monitor at that monitor's size (the show runs
//            a slideshow on each); screen 0 is the primary monitor's
//   span     one frame of the bounding box of every monitor; each monitor
//            shows its own part of it, the parts outside any monitor are
//            never shown
//
// Rectangles are in desktop coordinates (the primary monitor's corner is
// 0,0; others may lie left of or above it).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// "primary", "mirror", "each", "span" (letter case ignored); false for
// anything else.
bool ParseMonitorMode(const std::string& text, MonitorMode& mode);
const char* MonitorModeName(MonitorMode mode);
// The per-saver value's number (0..3) as a mode; false outside.
bool MonitorModeFromNumber(int64_t number, MonitorMode& mode);

struct MonitorPlacement {
  int screen = -1;    // the frame this monitor shows; -1: black
  FrameRect source;   // the part of that frame shown
  FrameRect target;   // where it lands, in the monitor's own pixels
};

struct MonitorLayout {
  // The frames the show composes: their sizes, screen 0 first.
  std::vector<FrameRect> screens;
  // One per monitor, in the order given.
  std::vector<MonitorPlacement> monitors;
};

// monitors: the monitors' rectangles; primary: the index of the primary
// one (an index outside the list, or an empty list, counts as one
// 800 x 600 monitor at 0,0). Monitors of no area are black.
MonitorLayout LayOutMonitors(MonitorMode mode, const std::vector<FrameRect>& monitors, int primary);

// A frame of width x height fitted into a box of boxWidth x boxHeight:
// scaled keeping its shape (truncating), centred.
FrameRect FitInto(int width, int height, int boxWidth, int boxHeight);

// Copies the source rectangle of a frame (stride bytes per row) into the
// target rectangle of a surface (dstStride bytes per row), scaled by
// nearest neighbour; only the target rows and columns that the frame's
// rows y0..y1 and columns x0..x1 reach are written (the part of a frame
// that changed). Pixels are 32-bit words.
void ScaleRect(const uint32_t* frame, int stride, const FrameRect& source, uint32_t* surface, int dstStride,
               const FrameRect& target, int x0, int y0, int x1, int y1);

}  // namespace platform
