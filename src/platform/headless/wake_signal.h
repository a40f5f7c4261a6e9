#pragma once
// WakeSignal: what a thread of the virtual clock sleeps on between two
// turns. One Post lets one Wait return (a binary semaphore). On Linux it is
// a bare futex: Wait neither spins nor yields before sleeping, which on
// the one CPU the clock's threads share (virtual_clock.h) would only hand
// the CPU back and forth; elsewhere it is std::binary_semaphore.
//
// Post may be called after the waiter has already returned from Wait and
// gone (it then wakes nobody): it touches the signal's memory only in its
// atomic store; the wake-up after it passes just the address to the
// kernel, and a waiter woken by it without a Post waits again.

#include <atomic>
#include <cstdint>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <semaphore>
#endif

namespace platform {

class WakeSignal {
 public:
#ifdef __linux__
  void Post() {
    state_.store(1, std::memory_order_release);
    syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
  void Wait() {
    while (state_.exchange(0, std::memory_order_acquire) == 0) {
      syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }
  }

 private:
  std::atomic<uint32_t> state_{0};
#else
  void Post() { semaphore_.release(); }
  void Wait() { semaphore_.acquire(); }

 private:
  std::binary_semaphore semaphore_{0};
#endif
};

}  // namespace platform
