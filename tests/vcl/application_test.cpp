// TApplication's error displays: an exception shown and the loop going on,
// and the end of the program on an exception that leaves a thread.

#include "vcl/Application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/virtual_time_fixture.h"
#include "vcl/SysUtils.h"
#include "vcl/Thread.h"

namespace {

using ApplicationTest = VirtualTimeTest;

TEST_F(ApplicationTest, IsTheApplicationAndTitledAfterTheModule) {
  TApplication app;
  // The constructor sets the global pointer, so code that uses Application needs a TApplication
  // alive.
  EXPECT_EQ(Application, &app);
  EXPECT_EQ(app.Title(), "Demo Show");
}

// Each exception is caught around its own handler, so the loop carries on and the timer at 20
// still fires. The box adds a full stop where the message has none: "Stream read error" gets one,
// "Ends with a stop." does not get a second.
TEST_F(ApplicationTest, HandlerExceptionIsShownWithAFullStopAndTheLoopGoesOn) {
  TApplication app;
  bool after = false;
  Loop().Post([] { StrToInt("1x"); });
  Loop().Post([] { throw EReadError(std::string(vcltext::kReadError)); });
  Loop().StartTimer(10, 0, [] { throw EConvertError("Ends with a stop."); });
  Loop().StartTimer(20, 0, [&] { after = true; });
  Loop().RunUntil(30);
  EXPECT_TRUE(after);
  const auto shown = Messages();
  // Must stop the test on a mismatch, as the loop below indexes three entries.
  ASSERT_EQ(shown.size(), 3u);
  const char* texts[] = {"'1x' is not a valid integer value.", "Stream read error.",
                         "Ends with a stop."};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i].title, "Demo Show");
    EXPECT_EQ(shown[i].text, texts[i]);
    EXPECT_EQ(shown[i].icon, platform::MessageIcon::kError);
  }
}

TEST_F(ApplicationTest, HeadlessDisplayWritesTheBoxToStandardError) {
  TApplication app;
  time_.dialogs.SetEcho(true);
  testing::internal::CaptureStderr();
  app.ShowException(EFOpenError(FormatText(vcltext::kFOpenError, "x.jpg")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Demo Show: Cannot open file x.jpg.\n");
}

TEST_F(ApplicationTest, OtherExceptionsAreNotCaught) {
  TApplication app;
  Loop().Post([] { throw std::runtime_error("not ours"); });
  // An exception from outside the library's own classes is not turned into a box: it passes
  // through the loop and out of Run to the caller.
  EXPECT_THROW(app.Run(), std::runtime_error);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ApplicationTest, TerminateEndsRun) {
  TApplication app;
  Loop().StartTimer(250, 0, [&] { app.Terminate(); });
  EXPECT_FALSE(app.Terminated());
  app.Run();
  EXPECT_TRUE(app.Terminated());
  // Run returns as soon as the timer has called Terminate; the virtual clock stands exactly at
  // 250.
  EXPECT_EQ(Now(), 250);
}

TEST_F(ApplicationTest, FatalTextNamesClassModuleAndAddressThenTheMessage) {
  const std::string text = FatalErrorText(std::make_exception_ptr(EReadError("Stream read error")));
  // The address varies, so only its form is checked. Unlike in the box, the message itself gets no
  // full stop.
  EXPECT_THAT(text, testing::MatchesRegex("Exception EReadError in module Demo Show\\.scr at "
                                           "[0-9A-F]+\\.\nStream read error"));
}

// A worker whose call on the main thread throws: the exception comes back
// to the worker and leaves its Execute.
class FailingThread : public TThread {
 public:
  // Starts suspended; nothing runs until the test calls Resume.
  FailingThread() : TThread(true) {}
  // Waits here, while the derived object is still whole, because Execute must not outlive it.
  ~FailingThread() override { WaitFor(); }

 protected:
  void Execute() override {
    Sleep(100);
    Synchronize([] { throw EConvertError(FormatText(vcltext::kInvalidInteger, "zz")); });
  }
};

// The exception travels from the main thread back into Execute and out of it, which must end the
// process with code 1. The exit(0) after the loop is reached only if that did not happen, and then
// fails the test.
TEST_F(ApplicationTest, ExceptionLeavingAThreadEndsTheProgramWithExitCode1) {
  // This style starts the test program anew for the child, which suits code that creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::Platform p;
        platform::HeadlessTime time(p);
        p.modulePath = "/savers/Demo Show.scr";
        platform::SetCurrent(&p);
        TApplication app;
        FailingThread thread;
        thread.Resume();
        time.loop.RunUntil(1000);
        std::exit(0);
      },
      testing::ExitedWithCode(1),
      "^message: Application Error: Exception EConvertError in module Demo Show\\.scr at "
      "[0-9A-F]+\\.\n'zz' is not a valid integer value\n$");
}

}  // namespace
