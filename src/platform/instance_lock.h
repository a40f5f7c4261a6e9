#pragma once
// A named lock shared between processes, that keeps a second show from
// starting while one runs. One implementation per host; the headless one
// shares its names within the process, per named table.

#include <memory>
#include <string>

namespace platform {

// Held from its creation until it is destroyed.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

class InstanceLocks {
 public:
  virtual ~InstanceLocks() = default;
  // True when some process (or, headless, some platform sharing the table)
  // holds a lock of this name now.
  virtual bool Exists(const std::string& name) = 0;
  // Takes the lock. nullptr when it cannot be made or another holder has it.
  virtual std::unique_ptr<InstanceLock> Create(const std::string& name) = 0;
};

}  // namespace platform
