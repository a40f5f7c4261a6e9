/*
 * Keeps held lock names in process-wide sets, one per table name, all guarded by one mutex. Create
 * adds a name and returns an object whose destructor removes it, so the name stays held as long as
 * that object lives.
 */
#include "platform/headless/instance_lock_headless.h"

#include <map>
#include <mutex>
#include <set>

namespace platform {
namespace {

// Held names per table. Locks may be made and dropped on any thread.
std::mutex gTablesMutex;
// Callers hold gTablesMutex for as long as they use the map.
std::map<std::string, std::set<std::string>>& Tables() {
  static std::map<std::string, std::set<std::string>> tables;
  return tables;
}

class HeadlessLock : public InstanceLock {
 public:
  HeadlessLock(std::string table, std::string name) : table_(std::move(table)), name_(std::move(name)) {}
  ~HeadlessLock() override {
    std::lock_guard<std::mutex> guard(gTablesMutex);
    Tables()[table_].erase(name_);
  }

 private:
  std::string table_;
  std::string name_;
};

}  // namespace

HeadlessInstanceLocks::HeadlessInstanceLocks(std::string tableName) : tableName_(std::move(tableName)) {}

bool HeadlessInstanceLocks::Exists(const std::string& name) {
  std::lock_guard<std::mutex> guard(gTablesMutex);
  return Tables()[tableName_].count(name) != 0;
}

std::unique_ptr<InstanceLock> HeadlessInstanceLocks::Create(const std::string& name) {
  std::lock_guard<std::mutex> guard(gTablesMutex);
  // A second Create of a held name inserts nothing and returns null.
  if (!Tables()[tableName_].insert(name).second) return nullptr;
  return std::make_unique<HeadlessLock>(tableName_, name);
}

}  // namespace platform
