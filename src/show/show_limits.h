#pragma once
// The engine's tables, shared by the engine and the packer.

// Background pictures a show may hold: they are decoded when the slideshow
// needs them, so only the current and the next one take memory, whatever
// their number. A larger "BgImgCount" shows the first ones.
inline constexpr int kMaxBgSlots = 10000;
