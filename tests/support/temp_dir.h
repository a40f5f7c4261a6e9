#pragma once
// A folder of the test's own under /tmp, made exclusively and removed with
// everything in it when the TempDir goes.

#include <string>

namespace showfixture {

class TempDir {
 public:
  // The folder's name starts with stem, so that one left by a killed run
  // tells which test made it.
  explicit TempDir(const std::string& stem = "zembra-show-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace showfixture
