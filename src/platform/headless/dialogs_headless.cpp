// Headless message boxes: recorded and written to standard error.

#include "platform/headless/dialogs_headless.h"

#include <cstdio>

namespace platform {

// Returns at once, as there is no user to wait for. The lock also covers the write, so the lines
// of two threads appear in the order they were recorded.
void HeadlessDialogs::MessageBox(const std::string& title, const std::string& text,
                                 MessageIcon icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(ShownMessage{title, text, icon});
  if (echo_) {
    std::fprintf(stderr, "message: %s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
  }
}

void HeadlessDialogs::Report(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.push_back(text);
  if (echo_) {
    std::fprintf(stderr, "zembra: %s\n", text.c_str());
    std::fflush(stderr);
  }
}

// Returns a copy made under the lock, so a report added meanwhile cannot disturb the caller's
// list.
std::vector<std::string> HeadlessDialogs::Reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

std::vector<ShownMessage> HeadlessDialogs::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

// Empties both lists in one locked step; the echo setting stays.
void HeadlessDialogs::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  reports_.clear();
}

void HeadlessDialogs::SetEcho(bool echo) {
  std::lock_guard<std::mutex> lock(mutex_);
  echo_ = echo;
}

}  // namespace platform
