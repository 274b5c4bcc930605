// Shared by the window suites: a fixture that starts every case on a fresh
// headless desktop with test mode off, an element that records its layout
// and paint passes and fills itself with one colour, and a fake clock the run
// loop paces itself on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace vx::ui::testing {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Reset();
    SetTestMode(false);
    SetFrameDriverHook(nullptr);
  }
  void TearDown() override {
    SetLoopClockForThread(nullptr);
    SetTestMode(false);
  }
};

// Moves a window to 192 DPI, two pixels per DIP, at twice its size in pixels.
inline void DoubleTheDpi(win32::HWND hwnd) {
  win32::RECT frame{};
  ASSERT_TRUE(win32::GetWindowRect(hwnd, &frame));
  win32::RECT doubled{frame.left, frame.top, frame.left + 2 * (frame.right - frame.left),
                      frame.top + 2 * (frame.bottom - frame.top)};
  win32::SendMessageW(hwnd, win32::WM_DPICHANGED, (192u << 16) | 192u, reinterpret_cast<win32::LPARAM>(&doubled));
}

// Counts its passes and fills its bounds with `fill`.
class RecordingElement : public Element {
 public:
  Size OnMeasure(const SizeConstraints& constraints) override {
    ++measures;
    return Element::OnMeasure(constraints);
  }
  void OnArrange(const Rect& content) override {
    ++arranges;
    Element::OnArrange(content);
  }
  void OnPaint(Renderer& renderer) override {
    ++paints;
    renderer.FillRect(Bounds(), fill);
  }
  int measures = 0;
  int arranges = 0;
  int paints = 0;
  Color fill{0, 0, 1, 1};
};

// Logs the presses and releases that reach it as "down 1", "up 2", ...,
// and where they were (window DIPs).
class PressLog : public Element {
 public:
  bool OnPointerDown(const PointerEvent& e) override {
    log.push_back("down " + std::to_string(e.button));
    at.push_back(e.position);
    return true;
  }
  bool OnPointerUp(const PointerEvent& e) override {
    log.push_back("up " + std::to_string(e.button));
    at.push_back(e.position);
    return true;
  }
  std::vector<std::string> log;
  std::vector<Point> at;
};

// A monotonic fake time. Wait returns at once while the queue holds
// something (as the real wait does for queued input); otherwise it moves
// the time to the end of the wait or to the next scheduled action, which it
// runs. Each case must end its loop (a quit message, a closed window).
class FakeLoopClock : public LoopClock {
 public:
  FakeLoopClock() { SetLoopClockForThread(this); }
  ~FakeLoopClock() override { SetLoopClockForThread(nullptr); }

  std::int64_t Now() override {
    now += advance_per_read;
    return now;
  }
  void Wait(std::int64_t nanoseconds) override {
    EXPECT_GE(nanoseconds, 1);
    if (win32::GetQueueStatus(win32::QS_ALLINPUT) & 0xFFFF) {
      // A loop that keeps waking without taking anything would spin forever.
      if (++idle_wakes > 100000) {
        ADD_FAILURE() << "the loop woke for a queue it never emptied";
        win32::PostQuitMessage(-1);
      }
      return;
    }
    idle_wakes = 0;
    waits.push_back(nanoseconds);
    std::int64_t until = now + nanoseconds;
    for (auto it = actions.begin(); it != actions.end(); ++it) {
      if (it->at <= until) {
        now = std::max(now, it->at);
        auto run = std::move(it->run);
        actions.erase(it);
        run();
        return;
      }
    }
    now = until;
  }
  // Runs `run` at the time `at` (actions must be added in time order).
  void At(std::int64_t at, std::function<void()> run) { actions.push_back({at, std::move(run)}); }

  std::int64_t now = 1'000'000'000;
  // How far each reading moves the time (for work that takes time).
  std::int64_t advance_per_read = 0;
  std::vector<std::int64_t> waits;

 private:
  struct Action {
    std::int64_t at;
    std::function<void()> run;
  };
  std::vector<Action> actions;
  int idle_wakes = 0;
};

inline constexpr std::int64_t kMs = 1'000'000;  // nanoseconds

}  // namespace vx::ui::testing
