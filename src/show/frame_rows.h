#pragma once
// A frame's rows drawn when asked for, by a caller whose frames move: a
// blended step of TBgEffect can read the old or the new frame through it
// instead of from a whole bitmap drawn first.

#include <cstdint>

class TFrameRows {
 public:
  virtual ~TFrameRows() = default;
  // Row y of the frame, valid until the next call.
  virtual const uint32_t* Row(int y) = 0;
};
