#pragma once
// The Linux host's single-instance lock: an flock on a file named after the
// lock in $XDG_RUNTIME_DIR (or the private temporary directory's parent),
// held for as long as the lock object lives and released by the kernel if
// the process dies.

#include "platform/instance_lock.h"

namespace platform {

class FlockInstanceLocks final : public InstanceLocks {
 public:
  bool Exists(const std::string& name) override;
  std::unique_ptr<InstanceLock> Create(const std::string& name) override;
};

}  // namespace platform
