// Events shared between threads: an auto-reset event wakes one waiter per
// signal, and a handle closed while another thread waits on it keeps its
// descriptor until that wait is over. Wait sources answer their own waits.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/sync.h"

namespace win32::testing {
namespace {

void SpinUntil(const std::atomic<int>& counter, int value) {
  while (counter.load() < value) std::this_thread::yield();
}

TEST(Events, EachSignalOfAnAutoResetEventWakesOneWaiter) {
  // Four waiters, and a signal whenever the last one has been taken: each
  // signal wakes all waiters still polling, and exactly one of them may
  // return for it. The race is narrow, so it is given many rounds to show.
  constexpr int kWaiters = 4;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  for (int round = 0; round < 100; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&] {
        ready.fetch_add(1);
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) woke.fetch_add(1);
      });
    }
    SpinUntil(ready, kWaiters);
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // all inside the wait, most rounds
    int signals = 0;
    while (woke.load() < kWaiters) {
      const int before = woke.load();
      ASSERT_TRUE(SetEvent(event));
      ++signals;
      SpinUntil(woke, before + 1);
    }
    for (std::thread& waiter : waiters) waiter.join();
    ASSERT_EQ(signals, kWaiters) << "a signal woke more than one waiter in round " << round;
    ASSERT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
  CloseHandle(event);
}

TEST(Events, AHandleClosedDuringAWaitKeepsItsDescriptorUntilTheWaitEnds) {
  // The waiter watches the closed event and a second one. The descriptor
  // number of the closed event must not pass to the pipe opened next while
  // the wait still looks at it: the waiter would read the pipe's bytes.
  const char payload[8] = {'p', 'a', 'y', 'l', 'o', 'a', 'd', '!'};
  bool waited = false;
  for (int attempt = 0; attempt < 20 && !waited; ++attempt) {
    HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(wake, nullptr);
    std::atomic<int> ready{0};
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
      const HANDLE both[] = {closed, wake};
      ready.store(1);
      result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    });
    SpinUntil(ready, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // inside the wait, most attempts
    ASSERT_TRUE(CloseHandle(closed));
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC), 0) << std::strerror(errno);
    ASSERT_EQ(write(pipe_fds[1], payload, sizeof payload), static_cast<ssize_t>(sizeof payload));
    ASSERT_TRUE(SetEvent(wake));
    waiter.join();
    char back[sizeof payload] = {};
    const ssize_t n = read(pipe_fds[0], back, sizeof back);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    CloseHandle(wake);
    // A waiter that came too late found the handle closed; try again.
    if (result == WAIT_FAILED) continue;
    waited = true;
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1) << "the wait took another file's data for the closed event";
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof payload)) << (n < 0 ? std::strerror(errno) : "a short read");
    EXPECT_EQ(std::memcmp(back, payload, sizeof payload), 0);
  }
  EXPECT_TRUE(waited) << "the waiter never entered its wait before the handle was closed";
}

// A source that answers as told and remembers the time-outs it was given.
class ScriptedSource final : public WaitSource {
 public:
  bool Wait(DWORD timeout_ms) override {
    timeouts.push_back(timeout_ms);
    return ready;
  }
  bool ready = false;
  std::vector<DWORD> timeouts;
};

TEST(WaitSources, AnswerSingleWaitsAndRefuseSharedOnes) {
  auto source = std::make_shared<ScriptedSource>();
  HANDLE handle = CreateWaitSourceHandle(source);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WaitForSingleObjectEx(handle, 7, FALSE), WAIT_TIMEOUT);
  source->ready = true;
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(source->timeouts, (std::vector<DWORD>{7, 0}));
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  const HANDLE both[] = {event, handle};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_FAILED);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(source.use_count(), 1);
  EXPECT_EQ(CreateWaitSourceHandle(nullptr), nullptr);
}

}  // namespace
}  // namespace win32::testing
