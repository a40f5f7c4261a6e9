#pragma once
// The Linux host's single-instance lock: an flock on a file named after the
// lock in a directory only the user can write ($XDG_RUNTIME_DIR, else a
// per-user directory of mode 0700 under the temporary folder), held for as
// long as the lock object lives and released by the kernel if the process
// dies. A lock file that cannot be used for its purpose (a directory, a
// link, a file of someone else's) is reported once on standard error and
// the show runs without it: Exists says no, Create gives a lock that holds
// nothing.

#include "platform/instance_lock.h"

namespace platform {

class FlockInstanceLocks final : public InstanceLocks {
 public:
  bool Exists(const std::string& name) override;
  std::unique_ptr<InstanceLock> Create(const std::string& name) override;
};

}  // namespace platform
