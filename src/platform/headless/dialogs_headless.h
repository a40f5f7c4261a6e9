#pragma once
// Headless message boxes: each box is recorded, in order, and written to
// standard error as "message: TITLE: TEXT" (the text's lines as they are),
// so tests and zembra-render runs can see what a user would have been shown.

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

  // A copy of the boxes shown so far. Any thread.
  std::vector<ShownMessage> Messages() const;
  void Clear();
  // False stops the writing to standard error (the recording goes on).
  void SetEcho(bool echo);

 private:
  mutable std::mutex mutex_;
  std::vector<ShownMessage> messages_;
  bool echo_ = true;
};

}  // namespace platform
