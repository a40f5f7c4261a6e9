#pragma once
// The packer's error: a show that cannot be read or a package that cannot
// be written (engine too big, directory too long, an unreadable input, an
// unwritable target). what() is a complete sentence for the user.

#include <stdexcept>

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
