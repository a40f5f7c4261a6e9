// The main thread's event loop.

#include "platform/loop.h"

#include <algorithm>
#include <vector>

namespace platform {

struct EventLoop::Invocation {
  enum class State { kQueued, kRunning, kDone };
  Callback call;  // a copy: the caller may stop waiting while it runs
  State state = State::kQueued;
  std::exception_ptr error;
};

EventLoop::EventLoop(Clock& clock) : clock_(clock), mainThread_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() = default;

void EventLoop::Quit() {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  quit_ = true;
  NotifyLocked();
  clock_.Unlock(lock);
}

bool EventLoop::QuitRequested() const {
  std::lock_guard<std::mutex> lock(clock_.Mutex());
  return quit_;
}

void EventLoop::Post(Callback call) {
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  queue_.push_back(Item{nextSeq_++, std::move(call), nullptr});
  NotifyLocked();
  clock_.Unlock(lock);
}

void EventLoop::NotifyLocked() {
  clock_.Notify();
  if (inputWaiting_) input_->Wake();
}

bool EventLoop::Invoke(const Callback& call, const std::function<bool()>& abandon) {
  return InvokeThen(call, abandon, nullptr, nullptr) != WaitEnd::kTimedOut;
}

WaitEnd EventLoop::InvokeThen(const Callback& call, const std::function<bool()>& abandon,
                              const std::function<bool(FollowOn&)>& then, const std::function<bool()>& again) {
  if (IsMainThread()) {
    call();
    return WaitEnd::kReady;
  }
  std::shared_ptr<Invocation> invocation;
  // Queues the call; with the clock's mutex held.
  auto queue = [&] {
    invocation = std::make_shared<Invocation>();
    invocation->call = call;
    queue_.push_back(Item{nextSeq_++, nullptr, invocation});
    NotifyLocked();
  };
  const std::function<bool()> ended = [&] {
    return invocation->state == Invocation::State::kDone || (abandon && abandon());
  };
  std::function<bool(FollowOn&)> followOn;
  std::function<bool(FollowOn&)> callAgain;
  FollowOn first;
  first.ready = &ended;
  if (then) {
    // The call returned: the caller's wait that follows, which calls
    // again when its deadline passes.
    followOn = [&](FollowOn& next) {
      if (invocation->state != Invocation::State::kDone || invocation->error || !then(next)) return false;
      if (again) next.due = &callAgain;
      return true;
    };
    callAgain = [&](FollowOn& next) {
      if (!again()) return false;
      queue();
      next = first;
      return true;
    };
    first.then = &followOn;
  }
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  queue();
  const WaitEnd end = clock_.WaitThen(lock, first);
  if (end == WaitEnd::kFollowOnReady || end == WaitEnd::kFollowOnTimedOut) {
    clock_.Unlock(lock);
    return end;
  }
  if (invocation->state == Invocation::State::kDone) {
    std::exception_ptr error = invocation->error;
    clock_.Unlock(lock);
    if (error) std::rethrow_exception(error);
    return WaitEnd::kReady;
  }
  if (invocation->state == Invocation::State::kQueued) {
    // Not started: it must never run now that nobody waits for it.
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const Item& item) { return item.invoke == invocation; });
    if (it != queue_.end()) queue_.erase(it);
  }
  clock_.Unlock(lock);
  return WaitEnd::kTimedOut;
}

void EventLoop::SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  onException_ = std::move(handler);
}

void EventLoop::Guarded(const Callback& call) {
  try {
    call();
  } catch (...) {
    if (!onException_) throw;
    onException_(std::current_exception());
  }
}

bool EventLoop::RunQueued() {
  uint64_t end;
  {
    std::unique_lock<std::mutex> lock(clock_.Mutex());
    // Timers' workers whose sleep ended queue their next call now, to run
    // in this turn.
    clock_.RunDueStages(lock);
    end = nextSeq_;
  }
  bool ran = false;
  for (;;) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(clock_.Mutex());
      if (queue_.empty() || queue_.front().seq >= end) break;
      item = std::move(queue_.front());
      queue_.pop_front();
      if (item.invoke) item.invoke->state = Invocation::State::kRunning;
    }
    PaySettle();
    ran = true;
    if (item.invoke) {
      try {
        item.invoke->call();
      } catch (...) {
        item.invoke->error = std::current_exception();
      }
      std::unique_lock<std::mutex> lock(clock_.Mutex());
      item.invoke->state = Invocation::State::kDone;
      clock_.Notify();
      clock_.Unlock(lock);
      // The invoker goes on to its next wait before anything else runs
      // here. Often nothing else does: the loop's own wait then lets it.
      settleOwed_ = true;
    } else {
      Guarded(item.post);
    }
  }
  return ran;
}

bool EventLoop::RunDueTimers() {
  const int64_t now = clock_.NowMs();
  std::vector<std::pair<std::pair<int64_t, uint64_t>, TimerId>> due;
  for (const auto& [id, t] : timers_) {
    if (t.due <= now) due.push_back({{t.due, t.order}, id});
  }
  std::sort(due.begin(), due.end());
  for (const auto& entry : due) {
    auto it = timers_.find(entry.second);
    // Stopped or restarted by a callback that ran before it in this turn.
    if (it == timers_.end() || it->second.due > now) continue;
    PaySettle();
    std::shared_ptr<Callback> cb = it->second.cb;
    if (it->second.period > 0) {
      // The next call is one period after this one starts; when that time
      // has passed already, it follows at once, and only once.
      it->second.due = clock_.NowMs() + it->second.period;
      it->second.order = nextOrder_++;
    } else {
      timers_.erase(it);
    }
    Guarded(*cb);
  }
  return !due.empty();
}

bool EventLoop::Turn() {
  ++turns_;
  bool ran = false;
  if (input_ != nullptr) {
    PaySettle();
    Guarded([this] { input_->Poll(); });
  }
  ran |= RunQueued();
  ran |= RunDueTimers();
  return ran;
}

void EventLoop::ProcessMessages() {
  Turn();
  PaySettle();
}

void EventLoop::PaySettle() {
  if (!settleOwed_) return;
  std::unique_lock<std::mutex> lock(clock_.Mutex());
  PaySettleLocked(lock);
}

void EventLoop::PaySettleLocked(std::unique_lock<std::mutex>& lock) {
  if (!settleOwed_) return;
  settleOwed_ = false;
  clock_.Settle(lock);
}

int64_t EventLoop::NextDue() const {
  int64_t next = kNever;
  for (const auto& [id, t] : timers_) next = std::min(next, t.due);
  return next;
}

void EventLoop::RunUntil(int64_t timeMs) {
  for (;;) {
    Turn();
    int64_t next = NextDue();
    std::unique_lock<std::mutex> lock(clock_.Mutex());
    if (quit_) {
      PaySettleLocked(lock);
      return;
    }
    if (!queue_.empty()) continue;
    // A stage the turn's calls began (a timer's next sleep) ends the wait
    // too; one due already is run by the next turn.
    next = std::min(next, clock_.RunDueStages(lock));
    if (!queue_.empty()) continue;
    const int64_t now = clock_.NowMs();
    if (next <= now) continue;
    int64_t deadline = timeMs;
    WaitKind kind = WaitKind::kRunEnd;
    if (next <= timeMs) {
      deadline = next;
      kind = WaitKind::kDue;
    }
    if (input_ != nullptr && input_->WaitsForInput()) {
      // The host's own wait, which a Post, an Invoke or Quit ends through
      // Wake; a host event or the deadline ends it too.
      PaySettleLocked(lock);
      inputWaiting_ = true;
      clock_.Unlock(lock);
      input_->WaitForInputNs(clock_.NsUntil(deadline));
      lock.lock();
      inputWaiting_ = false;
      const bool ended = kind == WaitKind::kRunEnd && !quit_ && queue_.empty() && clock_.NowMs() >= deadline;
      clock_.Unlock(lock);
      if (ended) return;
      continue;
    }
    if (input_ != nullptr) {
      const int64_t interval = input_->PollIntervalMs();
      if (interval != kNever && now + interval < deadline) {
        deadline = now + interval;
        kind = WaitKind::kDue;
      }
    }
    const std::function<bool()> ready = [this] { return quit_ || !queue_.empty(); };
    bool woken;
    if (settleOwed_) {
      settleOwed_ = false;
      woken = clock_.WaitSettledUntil(lock, deadline, ready, kind);
    } else {
      woken = clock_.WaitUntil(lock, deadline, ready, kind);
    }
    if (!woken && kind == WaitKind::kRunEnd) return;
  }
}

void EventLoop::Run() { RunUntil(kNever); }

EventLoop::TimerId EventLoop::StartTimer(int64_t dueMs, int64_t periodMs, Callback cb) {
  const TimerId id = nextTimerId_++;
  timers_[id] = Timer{dueMs, periodMs, nextOrder_++, std::make_shared<Callback>(std::move(cb))};
  return id;
}

EventLoop::TimerId EventLoop::StartLeadingTimer(int64_t dueMs, Callback cb) {
  const TimerId id = nextTimerId_++;
  timers_[id] = Timer{dueMs, 0, nextLeadingOrder_++, std::make_shared<Callback>(std::move(cb))};
  return id;
}

void EventLoop::StopTimer(TimerId id) { timers_.erase(id); }

bool EventLoop::TimerActive(TimerId id) const { return timers_.count(id) != 0; }

}  // namespace platform
