// Test helper for code that runs on an audio thread: polls a condition until
// it holds, with a generous limit so that a hang fails instead of blocking.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace audio_test {

// True once `done` holds; false after a minute. The music thread runs at a
// lower priority than the rest, so on a busy machine (a sanitizer build with
// every core taken) it can take many seconds to get going.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace audio_test
