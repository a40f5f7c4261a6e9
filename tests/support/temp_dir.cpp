#include "temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/file.h"

namespace showfixture {

namespace {

// A death test's child runs the test again and ends with the engine's fatal
// exit, which runs no destructor but removes the registered temporary files.
bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

}  // namespace

TempDir::TempDir(const std::string& stem) {
  const std::string pattern = "/tmp/" + stem + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = name.data();
  if (InDeathTestChild()) platform::RegisterTempFile(path_);
}

std::string TempDir::File(const std::string& name) const {
  const std::string path = path_ + "/" + name;
  if (InDeathTestChild()) platform::RegisterTempFile(path);
  return path;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace showfixture
