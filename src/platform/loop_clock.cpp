// The real clock: the machine's steady clock; each waiter sleeps on its own
// condition variable and is woken when its predicate holds or its deadline
// has come.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>
#ifndef _WIN32
#include <thread>
#endif

#include "platform/clock.h"

namespace platform {
namespace {

using std::chrono::steady_clock;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Deadlines further away than this (about 30 years) are waited for as
// never: the nanosecond arithmetic below stays far from overflowing.
constexpr int64_t kFarMs = int64_t{1} << 40;

}  // namespace

RealClock::RealClock() : originNs_(SteadyNs()) {}

int64_t Clock::LocalTimeMs() const {
  const int64_t utcMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  // The broken-down local time counted back into days since 1970-01-01 of
  // the proleptic Gregorian calendar.
  const int64_t year = int64_t{local.tm_year} + 1900 - (local.tm_mon < 2 ? 1 : 0);
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t month = local.tm_mon < 2 ? local.tm_mon + 10 : local.tm_mon - 2;
  const int64_t dayOfYear = (153 * month + 2) / 5 + local.tm_mday - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t days = era * 146097 + dayOfEra - 719468;
  const int64_t secondsOfDay = int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec;
  return (days * 86400 + secondsOfDay) * 1000 + utcMs % 1000;
}

int64_t RealClock::NowMs() const { return (SteadyNs() - originNs_) / 1000000; }

int64_t Clock::NsUntil(int64_t deadlineMs) const {
  if (deadlineMs >= kFarMs) return kNever;
  return std::max<int64_t>(0, deadlineMs - NowMs()) * 1000000;
}

#ifndef _WIN32
int64_t RealClock::NsUntil(int64_t deadlineMs) const {
  if (deadlineMs >= kFarMs) return kNever;
  return std::max<int64_t>(0, originNs_ + deadlineMs * 1000000 - SteadyNs());
}

void RealClock::AwaitRoomInMillisecond(int64_t needNs) {
  const int64_t left = NsUntil(NowMs() + 1);
  if (left < needNs) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}
#endif

bool RealClock::WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                          const std::function<bool()>& ready, WaitKind) {
  if (ready()) return true;
  Waiter w{&ready, {}};
  waiters_.push_back(&w);
  const bool forever = deadlineMs >= kFarMs;
  const auto due = steady_clock::time_point(std::chrono::nanoseconds(originNs_)) +
                   std::chrono::milliseconds(forever ? 0 : deadlineMs);
  bool result;
  for (;;) {
    if (forever) {
      w.wake.wait(lock);
    } else if (w.wake.wait_until(lock, due) == std::cv_status::timeout) {
      result = ready();
      break;
    }
    if (ready()) {
      result = true;
      break;
    }
  }
  waiters_.remove(&w);
  return result;
}

void RealClock::Notify() {
  if (notifying_) {
    notifyAgain_ = true;
    return;
  }
  notifying_ = true;
  do {
    notifyAgain_ = false;
    for (Waiter* w : waiters_) {
      if (w->chain) {
        if (!w->ended && FollowReadyLocked(*w)) w->wake.notify_one();
      } else if ((*w->ready)()) {
        w->wake.notify_one();
      }
    }
  } while (notifyAgain_);
  notifying_ = false;
}

void RealClock::BeginStageLocked(Waiter& w, const FollowOn& stage) {
  w.deadline = stage.deadlineMs;
  w.ready = stage.ready;
  w.then = stage.then;
  w.due = stage.due;
  w.order = nextOrder_++;
  nextStageDue_ = std::min(nextStageDue_, w.deadline);
}

bool RealClock::NextStageLocked(Waiter& w, bool byReady) {
  const std::function<bool(FollowOn&)>* ask = byReady ? w.then : w.due;
  FollowOn next;
  if (ask != nullptr && (*ask)(next)) {
    BeginStageLocked(w, next);
    w.followingOn = byReady;
    return true;
  }
  w.ended = true;
  if (byReady) {
    w.end = w.followingOn ? WaitEnd::kFollowOnReady : WaitEnd::kReady;
  } else {
    w.end = w.followingOn ? WaitEnd::kFollowOnTimedOut : WaitEnd::kTimedOut;
  }
  return false;
}

bool RealClock::FollowReadyLocked(Waiter& w) {
  while (!w.ended && (*w.ready)()) NextStageLocked(w, true);
  return w.ended;
}

void RealClock::StageDueLocked(Waiter& w) {
  // As at the end of a plain wait: a predicate that holds at the deadline
  // ends the stage as ready.
  if (!NextStageLocked(w, (*w.ready)()) || FollowReadyLocked(w)) w.wake.notify_one();
}

WaitEnd RealClock::WaitThen(std::unique_lock<std::mutex>& lock, const FollowOn& first) {
  Waiter w{nullptr, {}};
  w.chain = true;
  BeginStageLocked(w, first);
  if (FollowReadyLocked(w)) return w.end;
  waiters_.push_back(&w);
  const auto origin = steady_clock::time_point(std::chrono::nanoseconds(originNs_));
  while (!w.ended) {
    if (w.deadline >= kFarMs) {
      w.wake.wait(lock);
      continue;
    }
    // The loop moves the stage on at its deadline; this thread only when
    // the loop is that much late.
    const int64_t late = w.deadline + kLateMs;
    if (w.wake.wait_until(lock, origin + std::chrono::milliseconds(late)) == std::cv_status::timeout &&
        !w.ended && NowMs() >= late) {
      StageDueLocked(w);
    }
  }
  waiters_.remove(&w);
  return w.end;
}

int64_t RealClock::RunDueStages(std::unique_lock<std::mutex>&) {
  const int64_t now = NowMs();
  // Most turns come before any stage is due.
  if (now < nextStageDue_) return nextStageDue_;
  // Each stage due now goes on once here, in the order of the deadlines; a
  // stage that a due() begins is looked at on the next call.
  dueStages_.clear();
  for (Waiter* w : waiters_) {
    if (w->chain && !w->ended && w->deadline <= now) dueStages_.push_back(w);
  }
  std::sort(dueStages_.begin(), dueStages_.end(), [](const Waiter* a, const Waiter* b) {
    return a->deadline != b->deadline ? a->deadline < b->deadline : a->order < b->order;
  });
  const uint64_t begun = nextOrder_;
  for (Waiter* w : dueStages_) {
    // An earlier one's due() may have moved this one on (through Notify).
    if (!w->ended && w->order < begun) StageDueLocked(*w);
  }
  nextStageDue_ = kNever;
  for (const Waiter* w : waiters_) {
    if (w->chain && !w->ended) nextStageDue_ = std::min(nextStageDue_, w->deadline);
  }
  return nextStageDue_;
}

}  // namespace platform
