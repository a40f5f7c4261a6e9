// Headless time installed into a Platform.

#include "platform/headless/headless_loop.h"

namespace platform {

// Only the address of p is kept, and the destructor uses it again, so p must outlive this object.
HeadlessTime::HeadlessTime(Platform& p) : platform_(p) {
  p.clock = &clock;
  p.loop = &loop;
  p.dialogs = &dialogs;
}

HeadlessTime::~HeadlessTime() {
  // Each pointer is tested separately, so a replacement for one survives.
  if (platform_.clock == &clock) platform_.clock = nullptr;
  if (platform_.loop == &loop) platform_.loop = nullptr;
  if (platform_.dialogs == &dialogs) platform_.dialogs = nullptr;
}

}  // namespace platform
