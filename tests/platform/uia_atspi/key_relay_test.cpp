// The key relay between a window's thread and the key listeners: keys reach
// the listeners and then the program in the order they came, each once; a
// consumed key never reaches the program; a key whose answer is late or
// never comes reaches it after the bound, and so do the keys after it until
// the listeners have caught up; the thread takes its other messages while a
// key waits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/uia/atspi/key_relay.h"
#include "platform/win32/sync.h"
#include "tests/platform/win32/harness.h"

namespace uia::atspi {
namespace {

using win32::testing::MakeWindow;
using win32::testing::Pump;

// Longer than any wait of these tests: a test passes it by moving the clock.
constexpr win32::DWORD kBoundMs = 60000;

// One key as the program took it or the listeners heard it: "A+" pressed,
// "A-" released.
std::string Named(int virtual_key, bool press) {
  return std::string(1, static_cast<char>(virtual_key)) + (press ? "+" : "-");
}

class KeyRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Reset();
    window_ = MakeWindow(100, 100, 200, 100, L"KeyRelayTest");
    Pump();
    relay_ = std::make_unique<KeyRelay>(
        KeyRelay::Hooks{.before = [this] { Log("before"); },
                        .schedule =
                            [this] {
                              std::lock_guard lock(mutex_);
                              due_ = true;
                              wake_.notify_all();
                            }},
        kBoundMs);
    ASSERT_TRUE(relay_->Hold(win32::GetCurrentThreadId()));
    relay_->Start();
    teller_ = std::thread([this] { Tell(); });
  }

  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      open_ = true;
      wake_.notify_all();
    }
    teller_.join();
    relay_.reset();
  }

  // The teller's thread: tells the keys whenever the relay has some.
  void Tell() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return due_ || stop_; });
      if (stop_) return;
      due_ = false;
      lock.unlock();
      relay_->Tell([this](const KeyFacts& key) { return Listen(key); });
      lock.lock();
    }
  }

  // The listener: hears the key, waits while it is kept from answering, and
  // consumes the keys of `consumed`.
  bool Listen(const KeyFacts& key) {
    const std::string name = key.text + (key.press ? "+" : "-");
    Log("tell " + name);
    std::unique_lock lock(mutex_);
    heard_.push_back(name);
    wake_.wait(lock, [this] { return open_; });
    return consumed_.find(key.text.empty() ? '?' : key.text[0]) != std::string::npos;
  }

  void Log(const std::string& line) {
    std::lock_guard lock(mutex_);
    log_.push_back(line);
  }

  // Runs the thread's loop until `done` holds or `limit_ms` passed; keeps
  // the keys the program took.
  bool RunUntil(const std::function<bool()>& done, win32::DWORD limit_ms = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
      win32::MSG m;
      if (win32::PeekMessageW(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
        if (m.message == win32::WM_KEYDOWN || m.message == win32::WM_KEYUP)
          taken_.push_back(Named(static_cast<int>(m.wParam), m.message == win32::WM_KEYDOWN));
        if (m.message == win32::WM_USER) ++user_messages_;
        win32::TranslateMessage(&m);
        win32::DispatchMessageW(&m);
        continue;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      win32::MsgWaitForMultipleObjectsEx(0, nullptr, 5, win32::QS_ALLINPUT, win32::MWMO_INPUTAVAILABLE);
    }
    return true;
  }

  void Type(const std::string& letters) {
    for (char c : letters) {
      win32::headless::KeyDown(c);
      win32::headless::KeyUp(c);
    }
  }

  std::vector<std::string> Heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }

  void SetConsumed(const std::string& letters) {
    std::lock_guard lock(mutex_);
    consumed_ = letters;
  }

  void SetOpen(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
    wake_.notify_all();
  }

  win32::HWND window_ = nullptr;
  std::unique_ptr<KeyRelay> relay_;
  std::thread teller_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stop_ = false;
  bool open_ = true;        // the listener answers
  std::string consumed_;    // the letters (as typed, lower case) it consumes
  std::vector<std::string> heard_;
  std::vector<std::string> log_;
  std::vector<std::string> taken_;
  int user_messages_ = 0;
};

TEST_F(KeyRelayTest, KeysReachTheListenersAndThenTheProgramInOrderEachOnceAndConsumedOnesNever) {
  SetConsumed("c");
  Type("ABCDE");
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 8; }));
  EXPECT_EQ(taken_, (std::vector<std::string>{"A+", "A-", "B+", "B-", "D+", "D-", "E+", "E-"}));
  EXPECT_EQ(Heard(), (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-", "d+", "d-", "e+", "e-"}));
  // What the thread's earlier messages changed is told before each key: the
  // next key is asked for only once the one before was taken.
  std::vector<std::string> expected;
  for (const char* key : {"a+", "a-", "b+", "b-", "c+", "c-", "d+", "d-", "e+", "e-"}) {
    expected.push_back("before");
    expected.push_back(std::string("tell ") + key);
  }
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(log_, expected);
  }
  EXPECT_FALSE(RunUntil([&] { return taken_.size() > 8; }, 200));  // nothing more, nothing twice
  EXPECT_EQ(relay_->Waiting(), 0u);
}

TEST_F(KeyRelayTest, WhileAKeyWaitsTheThreadTakesItsOtherMessagesButNoInputBehindTheKey) {
  SetOpen(false);
  Type("A");
  win32::headless::Click(150, 150);
  win32::PostMessageW(window_, win32::WM_USER, 0, 0);
  ASSERT_TRUE(RunUntil([&] { return user_messages_ == 1 && Heard().size() == 1; }));
  EXPECT_TRUE(taken_.empty());
  win32::MSG m;
  EXPECT_FALSE(win32::PeekMessageW(&m, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_NOREMOVE));
  SetOpen(true);
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 2; }));
  EXPECT_EQ(taken_, (std::vector<std::string>{"A+", "A-"}));
  EXPECT_TRUE(win32::PeekMessageW(&m, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_NOREMOVE));
}

TEST_F(KeyRelayTest, AnAnswerThatNeverComesLetsTheKeysThroughAfterTheBoundInOrderUntilTheListenersCatchUp) {
  // The listener hears the first key and does not answer; it would consume
  // every key.
  SetConsumed("abcd");
  SetOpen(false);
  Type("ABC");
  ASSERT_TRUE(RunUntil([&] { return Heard().size() == 1; }));
  EXPECT_FALSE(RunUntil([&] { return !taken_.empty(); }, 200));
  // Past the bound the program takes the key after all, and the keys after
  // it without waiting (they are told all the same, later).
  win32::headless::AdvanceClock(kBoundMs);
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 6; }));
  EXPECT_EQ(taken_, (std::vector<std::string>{"A+", "A-", "B+", "B-", "C+", "C-"}));
  // The listener answers at last (consumed): nothing is taken twice or
  // taken back, and every key was told once, in order.
  SetOpen(true);
  ASSERT_TRUE(RunUntil([&] { return Heard().size() == 6 && relay_->Waiting() == 0; }));
  EXPECT_EQ(Heard(), (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
  EXPECT_EQ(taken_.size(), 6u);
  // Caught up: a key waits for its answer again, and a consumed one is gone.
  SetConsumed("d");
  Type("DE");
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 8; }));
  EXPECT_EQ(std::vector<std::string>(taken_.begin() + 6, taken_.end()), (std::vector<std::string>{"E+", "E-"}));
  EXPECT_FALSE(RunUntil([&] { return taken_.size() > 8; }, 200));
}

TEST_F(KeyRelayTest, KeysWaitingWhenTheRelayEndsOrLetsGoReachTheProgramUnconsumed) {
  SetConsumed("ab");
  SetOpen(false);
  Type("A");
  ASSERT_TRUE(RunUntil([&] { return Heard().size() == 1; }));
  relay_->End();  // answers every key not yet told
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 2; }));
  EXPECT_EQ(taken_, (std::vector<std::string>{"A+", "A-"}));
  // An ended relay takes no more keys: they reach the program unasked.
  Type("B");
  ASSERT_TRUE(RunUntil([&] { return taken_.size() == 4; }));
  EXPECT_EQ(Heard().size(), 1u);
  relay_->Release();
  EXPECT_EQ(relay_->Holds(), 0u);
  SetOpen(true);
}

}  // namespace
}  // namespace uia::atspi
