#pragma once
// Headless message boxes: each box is recorded, in order, and written to
// standard error as "message: TITLE: TEXT" (the text's lines as they are),
// so tests and zembra-render runs can see what a user would have been shown.
// Reports (problems worked around) are recorded in a list of their own.

#include <mutex>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform {

struct ShownMessage {
  std::string title;
  std::string text;
  MessageIcon icon;
};

class HeadlessDialogs final : public Dialogs {
 public:
  void MessageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
  // Recorded apart from the boxes, and written to standard error as
  // "zembra: TEXT" while echoing.
  void Report(const std::string& text) override;
  std::vector<std::string> Reports() const;

  // A copy of the boxes shown so far. Any thread.
  std::vector<ShownMessage> Messages() const;
  void Clear();
  // False stops the writing to standard error (the recording goes on).
  void SetEcho(bool echo);

 private:
  mutable std::mutex mutex_;
  std::vector<ShownMessage> messages_;
  std::vector<std::string> reports_;
  bool echo_ = true;
};

}  // namespace platform
