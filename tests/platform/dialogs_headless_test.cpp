// Headless message boxes: recorded in order and echoed to standard error.

#include "platform/headless/dialogs_headless.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessDialogs, RecordsEveryBoxAndWritesItToStandardError) {
  platform::HeadlessDialogs dialogs;
  // The capture starts before the first box because the echo is written during the MessageBox call
  // itself.
  testing::internal::CaptureStderr();
  dialogs.MessageBox("Demo", "Stream read error.", platform::MessageIcon::kError);
  dialogs.MessageBox("Application Error", "line one\nline two", platform::MessageIcon::kError);
  const std::string err = testing::internal::GetCapturedStderr();
  // Each box gives "message: title: text" and a closing newline. A newline inside the text is
  // passed through, so the second box takes two lines.
  EXPECT_EQ(err, "message: Demo: Stream read error.\nmessage: Application Error: line one\nline two\n");
  const auto shown = dialogs.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Demo");
  EXPECT_EQ(shown[0].text, "Stream read error.");
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::kError);
  EXPECT_EQ(shown[1].text, "line one\nline two");

  // Turning the echo off affects standard error alone; the quiet box is still recorded, which
  // makes the count 3.
  dialogs.SetEcho(false);
  testing::internal::CaptureStderr();
  dialogs.MessageBox("Quiet", "x", platform::MessageIcon::kInformation);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(dialogs.Messages().size(), 3u);
  dialogs.Clear();
  EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
