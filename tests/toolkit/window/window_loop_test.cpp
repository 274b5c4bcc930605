// The paced run loop on a fake clock: the pacing rate, late frames and
// stalls, input that makes a frame due, bounded message passes, the ways the
// loop ends, and redraws painted in the frame that asked for them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/element/element.h"

namespace vx::ui {
namespace {

using testing::FakeLoopClock;
using testing::kMs;
using testing::RecordingElement;
using testing::WindowFixture;

constexpr std::int64_t kPeriod60 = 16'666'666;  // trunc(10^9 / 60)

struct FrameSeen {
  std::int64_t at;
  double dt;
};

class RunLoopTest : public WindowFixture {
 protected:
  // A created, shown window on the fake clock; secondary unless asked
  // otherwise, so that destroying it posts no quit into the next case.
  std::unique_ptr<Window> MakeWindow(const WindowOptions& options = {.secondary = true}) {
    auto w = std::make_unique<Window>();
    EXPECT_TRUE(w->Create(L"loop", 200, 100, options));
    w->ShowInactive();
    return w;
  }
  // Records each frame of `w` and quits after `frames` of them.
  void Record(Window& w, std::vector<FrameSeen>& seen, std::size_t frames) {
    w.SetFrameCallback([this, &seen, frames](double dt) {
      seen.push_back({clock.now, dt});
      if (seen.size() == frames) win32::PostQuitMessage(0);
    });
  }
  FakeLoopClock clock;
};

TEST_F(RunLoopTest, WithoutFrameCallbacksTheLoopPacesAt60Hz) {
  auto w = MakeWindow();
  clock.At(clock.now + 10 * kPeriod60 + 1, [] { win32::PostQuitMessage(3); });
  EXPECT_EQ(Window::RunLoop(), 3);
  ASSERT_GE(clock.waits.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(clock.waits[i], kPeriod60) << i;
}

TEST_F(RunLoopTest, TheHighestTickRateOfWindowsWithCallbacksPacesEveryCallback) {
  auto slow = MakeWindow();
  auto fast = MakeWindow({.secondary = true});
  auto idle = MakeWindow({.secondary = true});
  slow->SetTickRate(30);
  fast->SetTickRate(144);
  idle->SetTickRate(1000);  // no callback: its rate does not count
  std::vector<FrameSeen> slow_seen;
  std::vector<FrameSeen> fast_seen;
  slow->SetFrameCallback([&](double dt) { slow_seen.push_back({clock.now, dt}); });
  Record(*fast, fast_seen, 6);
  EXPECT_EQ(Window::RunLoop(), 0);
  ASSERT_EQ(fast_seen.size(), 6u);
  ASSERT_EQ(slow_seen.size(), 6u);
  for (std::size_t i = 1; i < fast_seen.size(); ++i) {
    EXPECT_EQ(fast_seen[i].at - fast_seen[i - 1].at, 6'944'444) << i;  // trunc(10^9 / 144)
    EXPECT_EQ(slow_seen[i].at, fast_seen[i].at);
    EXPECT_NEAR(fast_seen[i].dt, 6'944'444e-9, 1e-12);
  }
}

TEST_F(RunLoopTest, ALateFrameRunsAtOnceWithItsRealStepAndSkipsMissedGridPoints) {
  struct Case {
    std::int64_t stall;
    double second_dt;
    std::int64_t third_at;  // after the first frame
  };
  const Case cases[] = {
      {50 * kMs, 0.05, 4 * kPeriod60},    // grid points at 1, 2 and 3 periods are skipped
      {300 * kMs, 0.1, 19 * kPeriod60},   // the step is clamped to 0.1 s
  };
  for (const Case& c : cases) {
    auto w = MakeWindow();
    std::vector<FrameSeen> seen;
    w->SetFrameCallback([&](double dt) {
      seen.push_back({clock.now, dt});
      if (seen.size() == 1) clock.now += c.stall;  // the callback itself takes the time
      if (seen.size() == 3) win32::PostQuitMessage(0);
    });
    std::int64_t start = clock.now;
    EXPECT_EQ(Window::RunLoop(), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].at, start);
    EXPECT_EQ(seen[0].dt, 0);
    EXPECT_EQ(seen[1].at, start + c.stall) << "due when the callback returned, with no wait";
    EXPECT_NEAR(seen[1].dt, c.second_dt, 1e-9);
    EXPECT_EQ(seen[2].at, start + c.third_at);
  }
}

TEST_F(RunLoopTest, AKeyMakesTheFrameDueAtOnceAndPointerMotionTimersAndPaintsDoNot) {
  struct Case {
    win32::UINT message;
    std::int64_t second_frame;  // after the first
  };
  const Case cases[] = {
      {win32::WM_KEYDOWN, 5 * kMs},
      {win32::WM_MOUSEMOVE, kPeriod60},
      {win32::WM_TIMER, kPeriod60},
      {win32::WM_PAINT, kPeriod60},
  };
  for (const Case& c : cases) {
    auto w = MakeWindow();
    std::vector<FrameSeen> seen;
    Record(*w, seen, 3);
    std::int64_t start = clock.now;
    win32::HWND hwnd = w->NativeHandle();
    clock.At(start + 5 * kMs, [&] { win32::PostMessageW(hwnd, c.message, 0x41, 0); });
    EXPECT_EQ(Window::RunLoop(), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].at - start, c.second_frame) << c.message;
    // The grid is anchored again at the frame input made due.
    EXPECT_EQ(seen[2].at - seen[1].at, kPeriod60) << c.message;
  }
}

// Keeps the characters that reach it.
class CharacterLog : public Element {
 public:
  CharacterLog() { SetFocusable(true); }
  bool OnChar(const KeyEvent& e) override {
    typed.push_back(e.character);
    return true;
  }
  std::wstring typed;
};

TEST_F(RunLoopTest, TheLoopTurnsAKeyIntoItsCharacter) {
  auto w = MakeWindow();
  w->ShowAndActivate();  // the keyboard goes to the active window
  auto log = std::make_shared<CharacterLog>();
  w->SetContent(log);
  w->SetFocusedElement(log.get());
  std::vector<FrameSeen> seen;
  Record(*w, seen, 3);
  clock.At(clock.now + 5 * kMs, [] { win32::headless::PressKey(0x41); });
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(log->typed, L"a");
}

TEST_F(RunLoopTest, AWindowDestroyedByAnEarlierCallbackGetsNoCallback) {
  auto first = MakeWindow();
  auto second = MakeWindow();
  int second_calls = 0;
  first->SetFrameCallback([&second](double) { second.reset(); });
  second->SetFrameCallback([&second_calls](double) { ++second_calls; });
  Window::TickAllWindows(0.016);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(second_calls, 0);
}

TEST_F(RunLoopTest, ABurstOfMessagesIsTakenInPassesOfAtMost256WithFramesBetween) {
  win32::testing::Log().clear();
  win32::HWND target = win32::testing::MakeWindow(0, 0, 10, 10);
  auto w = MakeWindow();
  std::vector<std::size_t> taken_at_frames;
  w->SetFrameCallback([&](double) {
    taken_at_frames.push_back(win32::testing::Only(win32::WM_USER).size());
    if (taken_at_frames.back() == 1000) win32::PostQuitMessage(0);
  });
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(win32::PostMessageW(target, win32::WM_USER, i, 0));
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(taken_at_frames, (std::vector<std::size_t>{256, 512, 768, 1000}));
}

TEST_F(RunLoopTest, AMessagePassEndsOnceItHasTaken4MsFromItsSecondMessageOn) {
  win32::testing::Log().clear();
  win32::HWND target = win32::testing::MakeWindow(0, 0, 10, 10);
  auto w = MakeWindow();
  std::vector<std::size_t> taken_at_frames;
  w->SetFrameCallback([&](double) {
    taken_at_frames.push_back(win32::testing::Only(win32::WM_USER).size());
    if (taken_at_frames.back() == 12) win32::PostQuitMessage(0);  // retrieved after the posted messages
  });
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(win32::PostMessageW(target, win32::WM_USER, i, 0));
  clock.advance_per_read = kMs;  // every reading of the clock finds 1 ms gone
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(taken_at_frames, (std::vector<std::size_t>{4, 8, 12}));
}

TEST_F(RunLoopTest, AQuitPostedByAFrameCallbackEndsTheLoopWithItsCode) {
  auto w = MakeWindow();
  int calls = 0;
  w->SetFrameCallback([&](double) {
    ++calls;
    win32::PostQuitMessage(7);
  });
  EXPECT_EQ(Window::RunLoop(), 7);
  EXPECT_EQ(calls, 1);
}

TEST_F(RunLoopTest, ClosingAsksTheHandlerAndTheMainWindowsCloseEndsTheLoopWithZero) {
  auto main = MakeWindow(WindowOptions{});
  auto secondary = MakeWindow();
  int asked = 0;
  main->SetCloseHandler([&] { return ++asked == 2; });
  win32::HWND main_hwnd = main->NativeHandle();
  win32::HWND secondary_hwnd = secondary->NativeHandle();
  clock.At(clock.now + 1 * kMs, [&] { secondary->RequestClose(); });
  clock.At(clock.now + 2 * kMs, [&] { win32::headless::RequestClose(main_hwnd); });  // refused
  clock.At(clock.now + 40 * kMs, [&] {
    EXPECT_FALSE(win32::IsWindow(secondary_hwnd));
    EXPECT_TRUE(win32::IsWindow(main_hwnd));
    win32::headless::RequestClose(main_hwnd);
  });
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(win32::IsWindow(main_hwnd));
  EXPECT_EQ(main->NativeHandle(), main_hwnd) << "the stale handle stays until the destructor";
}

TEST_F(RunLoopTest, TheFrameStepPaintsAPendingRedrawOfAVisibleWindowAtOnce) {
  struct Case {
    bool shown;
    bool requested;  // else the area is made invalid behind the window's back, as an exposure does
    int paints;
  };
  const Case cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
  for (const Case& c : cases) {
    Window w;
    ASSERT_TRUE(w.Create(L"dirty", 100, 100, {.secondary = true}));
    if (c.shown) w.ShowInactive();
    auto content = std::make_shared<RecordingElement>();
    w.SetContent(content);
    w.SetFrameCallback([&](double) {
      if (c.requested)
        content->Invalidate(kDirtyPaint);
      else
        win32::InvalidateRect(w.NativeHandle(), nullptr, win32::FALSE);
    });
    w.HandleMessage(win32::WM_PAINT, 0, 0);
    int before = content->paints;
    Window::TickAllWindows(0.01);
    EXPECT_EQ(content->paints, before + c.paints) << "painted inside the frame, no message pass needed";
    EXPECT_EQ(w.IsRedrawPending(), c.requested && !c.shown);
  }
}

// A damage-tracked window whose frames change nothing slows the loop to
// 15 Hz after 15 such frames; a frame that changes something restores the pace.
TEST_F(RunLoopTest, FramesThatChangeNothingSlowTheLoopUntilOneChangesSomething) {
  auto w = MakeWindow();
  w->SetDamageTracking(true);
  auto content = std::make_shared<RecordingElement>();
  w->SetContent(content);
  std::vector<FrameSeen> seen;
  w->SetFrameCallback([&](double dt) {
    seen.push_back({clock.now, dt});
    if (seen.size() == 30) content->fill = {1, 0, 0, 1};
    if (seen.size() == 32) win32::PostQuitMessage(0);
    w->RequestRedraw(nullptr);
  });
  EXPECT_EQ(Window::RunLoop(), 0);
  ASSERT_EQ(seen.size(), 32u);
  constexpr std::int64_t kPeriod15 = 66'666'666;  // trunc(10^9 / 15)
  EXPECT_EQ(seen[1].at - seen[0].at, kPeriod60);
  EXPECT_EQ(seen[29].at - seen[28].at, kPeriod15) << "frames that change nothing";
  EXPECT_EQ(seen[30].at - seen[29].at, kPeriod60) << "the frame that changed the fill";
}

// A window that says when it next changes is woken then, at most 0.1 s
// (the longest frame step) later; without a word it is paced again.
TEST_F(RunLoopTest, TheLoopSleepsUntilTheAnnouncedChangeAtMostTheLongestStep) {
  auto w = MakeWindow();
  // What each frame announces, and how long until the next frame.
  struct Step {
    double announced;
    std::int64_t next_after;
  };
  const Step steps[] = {
      {0.03, 30 * kMs},       // an edge 30 ms on
      {0.5, 100 * kMs},       // capped at the longest step
      {0.0, kPeriod60},       // any frame may change: paced
      {0.0125, 12'500'000},   // nearer than one period
  };
  std::vector<FrameSeen> seen;
  w->SetFrameCallback([&](double dt) {
    seen.push_back({clock.now, dt});
    if (seen.size() > std::size(steps)) {
      win32::PostQuitMessage(0);
      return;
    }
    w->SetNextChangeIn(steps[seen.size() - 1].announced);
  });
  EXPECT_EQ(Window::RunLoop(), 0);
  ASSERT_EQ(seen.size(), std::size(steps) + 1);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(seen[i + 1].at - seen[i].at, steps[i].next_after) << "after frame " << i;
  }
}

// Input during a sleep until an announced change: a key makes the frame due
// at once, pointer motion at the pace.
TEST_F(RunLoopTest, InputEndsTheSleepUntilAnAnnouncedChange) {
  struct Case {
    win32::UINT message;
    std::int64_t second_frame;  // after the first
  };
  const Case cases[] = {
      {win32::WM_KEYDOWN, 7 * kMs},
      {win32::WM_MOUSEMOVE, kPeriod60},
  };
  for (const Case& c : cases) {
    auto w = MakeWindow();
    std::vector<FrameSeen> seen;
    w->SetFrameCallback([&](double dt) {
      seen.push_back({clock.now, dt});
      if (seen.size() == 2) win32::PostQuitMessage(0);
      w->SetNextChangeIn(0.09);
    });
    const std::int64_t start = clock.now;
    win32::HWND hwnd = w->NativeHandle();
    clock.At(start + 7 * kMs, [&] { win32::PostMessageW(hwnd, c.message, 0x41, 0); });
    EXPECT_EQ(Window::RunLoop(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].at - seen[0].at, c.second_frame) << c.message;
  }
}

// Drives the loop with fixed steps for three frames.
class ThreeSteps : public FrameDriverHook {
 public:
  double NextStep() override { return 0.25; }
  bool FrameDone() override { return ++frames < 3; }
  int frames = 0;
};

TEST_F(RunLoopTest, AFrameDriverHookGivesTheStepsUnpacedAndOnlyInTestMode) {
  ThreeSteps hook;
  SetFrameDriverHook(&hook);
  EXPECT_EQ(CurrentFrameDriverHook(), nullptr) << "ignored outside test mode";
  SetTestMode(true);
  SetFrameDriverHook(&hook);
  ASSERT_EQ(*FrameDriverHookSlot(), &hook);
  auto w = MakeWindow();
  std::vector<FrameSeen> seen;
  Record(*w, seen, 4);
  EXPECT_EQ(Window::RunLoop(), 0);
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].dt, 0.25);
    EXPECT_EQ(seen[i].at, seen[0].at) << "no pacing while driven";
  }
  EXPECT_EQ(CurrentFrameDriverHook(), nullptr) << "removed when FrameDone answered false";
  EXPECT_EQ(seen[3].at - seen[2].at, 0) << "the frame after the hook is due at once";
  SetFrameDriverHook(nullptr);
}

TEST_F(RunLoopTest, PumpMessagesTakesAtMostItsCountAndLeavesTheQuitForTheLoop) {
  win32::testing::Log().clear();
  win32::HWND target = win32::testing::MakeWindow(0, 0, 10, 10);
  Window w;
  for (int i = 0; i < 3; ++i) win32::PostMessageW(target, win32::WM_USER, i, 0);
  w.PumpMessages(0);
  w.PumpMessages(-4);
  EXPECT_TRUE(win32::testing::Only(win32::WM_USER).empty());
  w.PumpMessages(2);
  EXPECT_EQ(win32::testing::Only(win32::WM_USER).size(), 2u);
  win32::PostQuitMessage(9);
  w.PumpMessages(10);
  EXPECT_EQ(win32::testing::Only(win32::WM_USER).size(), 3u);
  EXPECT_EQ(Window::RunLoop(), 9);
}

TEST_F(RunLoopTest, TheSystemClockSleepsTheWholeWaitUnlessInputIsQueued) {
  std::unique_ptr<LoopClock> system = MakeSystemLoopClock();
  std::int64_t start = system->Now();
  system->Wait(30 * kMs);
  EXPECT_GE(system->Now() - start, 30 * kMs);
  win32::HWND target = win32::testing::MakeWindow(0, 0, 10, 10);
  win32::PostMessageW(target, win32::WM_USER, 0, 0);
  start = system->Now();
  system->Wait(20'000 * kMs);
  EXPECT_LT(system->Now() - start, 10'000 * kMs) << "a queued message ends the sleep at once";
}

}  // namespace
}  // namespace vx::ui
