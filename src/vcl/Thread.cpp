// TThread over std::thread, waiting only through the platform clock.

#include "vcl/Thread.h"

#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "vcl/Application.h"

namespace {

// Runs a worker on a std::thread whose waits are clock waits on predicates over the suspend count
// and the terminate flag, both guarded by the clock's mutex. Suspend, Resume and Terminate change
// that state under the mutex and notify the clock, so a waiting worker tests its predicate again.
// The constructor starts the OS thread, which parks in ThreadMain until the first Resume or a
// Terminate. Termination ends a wait early, and the protected calls report it to Execute as false.
platform::Clock& CurrentClock() {
  platform::Clock* clock = platform::Current().clock;
  if (clock == nullptr) throw platform::ProgramError("the platform has no clock");
  return *clock;
}

platform::EventLoop& CurrentLoop() {
  platform::EventLoop* loop = platform::Current().loop;
  if (loop == nullptr) throw platform::ProgramError("the platform has no event loop");
  return *loop;
}

// Indexed by the TThreadPriority ordinal, so the order must match the enum: tpIdle (0) gives -15,
// tpNormal (3) gives 0, tpTimeCritical (6) gives 15.
constexpr int kSystemPriorities[] = {-15, -2, -1, 0, 1, 2, 15};

}  // namespace

int SystemThreadPriority(TThreadPriority priority) {
  const int index = static_cast<int>(priority);
  if (index < 0 || index > 6) return 0;
  return kSystemPriorities[index];
}

TThread::TThread(bool) : clock_(CurrentClock()), loop_(CurrentLoop()) {
  // Counted from now on, so the virtual clock cannot move on before the new
  // thread reaches its first wait.
  clock_.AddParticipant();
  thread_ = std::thread([this] { ThreadMain(); });
}

TThread::~TThread() { WaitFor(); }

void TThread::ThreadMain() {
  bool run;
  {
    std::unique_lock<std::mutex> lock(clock_.Mutex());
    // Terminate ends this wait too, so a thread that was never resumed can still be joined; its
    // Execute is then skipped.
    clock_.WaitUntil(lock, platform::kNever, [this] { return started_ || terminated_; });
    run = !terminated_;
  }
  if (run) {
    try {
      Execute();
    } catch (...) {
      ShowFatalException(std::current_exception());
    }
  }
  // Balances the constructor's AddParticipant, also when Execute was skipped.
  clock_.RemoveParticipant();
}

void TThread::Suspend() {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  ++suspendCount_;
  suspendedFlag_.store(true);
  clock_.Notify();
  clock_.Unlock(lock);
}

void TThread::Resume() {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  if (suspendCount_ == 0) return;
  // With two suspensions outstanding, the first Resume leaves 1 and returns here, so the flag and
  // resumedAtMs_ stay as they were.
  if (--suspendCount_ > 0) return;
  resumedAtMs_ = clock_.NowMs();
  suspendedFlag_.store(false);
  started_ = true;
  clock_.Notify();
  // The worker reaches its next wait (and reads what it reads there) before
  // the main thread goes on.
  if (loop_.IsMainThread()) clock_.Settle(lock);
  clock_.Unlock(lock);
}

bool TThread::Suspended() const { return suspendedFlag_.load(); }

void TThread::Terminate() {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  terminated_ = true;
  terminatedFlag_.store(true);
  clock_.Notify();
  clock_.Unlock(lock);
}

bool TThread::Terminated() const { return terminatedFlag_.load(); }

void TThread::WaitFor() {
  Terminate();
  // A second call finds the thread no longer joinable, so the destructor may follow a derived
  // class's own WaitFor. The id test keeps the worker from joining itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TThread::Synchronize(const std::function<void()>& method) {
  if (!loop_.Invoke(method, [this] { return terminated_; })) return false;
  return CheckSuspended();
}

namespace {

// Comparing with kNever - now avoids overflowing now + ms: at now 1000, 50 gives 1050, while
// kNever stays kNever.
int64_t SleepDeadline(int64_t now, int64_t ms) { return ms >= platform::kNever - now ? platform::kNever : now + ms; }

}  // namespace

bool TThread::Sleep(int64_t ms) {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  if (clock_.WaitUntil(lock, SleepDeadline(clock_.NowMs(), ms), [this] { return terminated_; })) return false;
  return EndSleepLocked(lock);
}

bool TThread::SleepFromResume(int64_t ms) {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  // Resumed at 1000 with ms 200, the sleep ends at 1200 even if the worker first runs at 1030.
  if (clock_.WaitUntil(lock, SleepDeadline(resumedAtMs_, ms), [this] { return terminated_; })) return false;
  return EndSleepLocked(lock);
}

bool TThread::EndSleepLocked(std::unique_lock<std::mutex>& lock) {
  clock_.WaitUntil(lock, platform::kNever, [this] { return suspendCount_ == 0 || terminated_; });
  return !terminated_;
}

bool TThread::SynchronizeThenSleep(const std::function<void()>& method, const std::function<int64_t()>& interval) {
  // A named local because next.ready stores its address, which must stay valid while InvokeThen
  // waits.
  const std::function<bool()> sleepEnds = [this] { return terminated_; };
  // Where the worker would begin its sleep itself: neither suspended (it
  // would stop first, and read the interval once resumed) nor terminated.
  const std::function<bool(platform::FollowOn&)> sleep = [&](platform::FollowOn& next) {
    if (suspendCount_ != 0 || terminated_) return false;
    next.deadlineMs = SleepDeadline(clock_.NowMs(), interval());
    next.ready = &sleepEnds;
    return true;
  };
  // At the sleep's end: the end of Sleep passes at once, and the next
  // event is handed over.
  const std::function<bool()> again = [this] { return suspendCount_ == 0 && !terminated_; };
  switch (loop_.InvokeThen(method, [this] { return terminated_; }, sleep, again)) {
    case platform::WaitEnd::kTimedOut:
      return false;
    case platform::WaitEnd::kReady:
      // No sleep was begun for the worker, so it stops here while suspended and reads the interval
      // only once resumed.
      if (!CheckSuspended() || Terminated()) return false;
      return SleepFromResume(interval());
    case platform::WaitEnd::kFollowOnReady:
      return false;
    case platform::WaitEnd::kFollowOnTimedOut:
      break;
  }
  // The last sleep ran its full time, so only a suspension can still hold the worker here.
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  return EndSleepLocked(lock);
}

bool TThread::CheckSuspended() {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  clock_.WaitUntil(lock, platform::kNever, [this] { return suspendCount_ == 0 || terminated_; });
  return !terminated_;
}

void TThread::ApplyPriority() { platform::SetCurrentThreadPriority(SystemThreadPriority(Priority())); }
