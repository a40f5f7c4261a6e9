#pragma once
// Headless named locks: a table of held names in this process. Platforms
// made with the same table name share it, so a test can hold "Zembra" in one
// platform and start a show in another, as a second process would.

#include <string>

#include "platform/instance_lock.h"

namespace platform {

class HeadlessInstanceLocks : public InstanceLocks {
 public:
  explicit HeadlessInstanceLocks(std::string tableName);
  bool Exists(const std::string& name) override;
  std::unique_ptr<InstanceLock> Create(const std::string& name) override;

 private:
  std::string tableName_;
};

}  // namespace platform
