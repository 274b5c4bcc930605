// The message queue: retrieval order, paint coalescing, quit in nested loops,
// sends across threads (including to ended threads and destroyed windows),
// window timers, waitable timers and waits for messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/sync.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Checks how a thread's message queue orders, filters, holds and waits for messages, and how sends
// and timers reach the thread that owns a window. SetUp resets the backend and the log but makes
// no window, so tests create what they need. Most pump by hand with PeekMessageW or GetMessageW to
// observe single retrievals. OtherThread supplies a window with a pump of its own; a test using it
// must see that the pump ends, since its destructor waits for the thread.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Log().clear();
  }
};

TEST_F(QueueTest, RetrievalOrderIsPostedInputPaintTimer) {
  HWND hwnd = MakeWindow(100, 100, 200, 100);
  Pump();
  // The four sources are set up roughly in reverse of the order expected, so the result cannot
  // come from the order of creation.
  SetTimer(hwnd, 7, 10, nullptr);
  // Longer than the 10 ms period, so the timer is already due when the queue is first looked at.
  Sleep(25);
  InvalidateRect(hwnd, nullptr, FALSE);
  headless::KeyDown('A');
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG m;
  // The limit of four matters because the timer goes on firing and could add further WM_TIMER
  // messages.
  while (order.size() < 4 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    DispatchMessageW(&m);  // the default procedure validates on WM_PAINT
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

// What the message hooks of the test saw: "message remove" per call.
std::vector<std::pair<UINT, WPARAM>>& HookLog() {
  // A function-local list, because the hook is a plain function and has no context of its own. It
  // outlives a test, so the user clears it first.
  static std::vector<std::pair<UINT, WPARAM>> log;
  return log;
}

LRESULT RecordingHook(int code, WPARAM remove, LPARAM message) {
  // For this hook the message pointer comes in the LPARAM and the WPARAM says whether the message
  // was removed or merely looked at.
  if (code == HC_ACTION) HookLog().emplace_back(reinterpret_cast<MSG*>(message)->message, remove);
  return 0;
}

TEST_F(QueueTest, MessageHooksSeeEveryTakenMessageOfTheirThreadUntilUnhooked) {
  HookLog().clear();
  // Another hook type and a missing procedure are both refused with a null handle.
  EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE + 1, &RecordingHook, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE, nullptr, nullptr, 0), nullptr);
  HWND hwnd = MakeWindow(100, 100, 200, 100);
  Pump();
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &RecordingHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // A hook of another thread sees nothing here.
  HHOOK other = SetWindowsHookExW(WH_GETMESSAGE, &RecordingHook, nullptr, GetCurrentThreadId() + 1000);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  headless::KeyDown('A');
  MSG m;
  // The same message is reported twice, once for the look and once for the removal. GetMessageW
  // then takes the key and is reported as a removal as well.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(HookLog(), (std::vector<std::pair<UINT, WPARAM>>{
                           {WM_USER + 1, PM_NOREMOVE}, {WM_USER + 1, PM_REMOVE}, {WM_KEYDOWN, PM_REMOVE}}));
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_TRUE(UnhookWindowsHookEx(other));
  // After the hooks are gone a further message is taken, and the count stays at the three entries
  // from before.
  PostMessageW(hwnd, WM_USER + 2, 0, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(HookLog().size(), 3u);
}

// A key hold of the test: what it was asked (virtual key and serial) and
// what it answers next.
struct HoldRecord {
  // The serial tells two presses of the same key apart and shows whether repeated questions
  // concern one key event.
  std::vector<std::pair<WPARAM, std::uint64_t>> asked;
  // Waits by default, so a test has to choose when a key may pass or is dropped.
  KeyHold answer = KeyHold::Wait;
};

KeyHold RecordingHold(const MSG& key, const DisplayKey*, std::uint64_t serial, void* context) {
  // The context is the pointer given to SetKeyHold, so the record must outlive the hold.
  auto* record = static_cast<HoldRecord*>(context);
  record->asked.emplace_back(key.wParam, serial);
  return record->answer;
}

// Takes what the queue gives now: the messages, in order.
std::vector<UINT> TakeAll() {
  std::vector<UINT> taken;
  MSG m;
  // There is no TranslateMessage here, so a key down adds no WM_CHAR to the list.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(m.message);
    DispatchMessageW(&m);
  }
  return taken;
}

TEST_F(QueueTest, AKeyHoldKeepsTheKeyAndTheInputBehindItUnseenUntilItLetsTheKeyThrough) {
  HWND hwnd = MakeWindow(100, 100, 200, 100);
  Pump();
  HoldRecord hold;
  // A hold cannot be set for a thread id that is not a known one; the sum stands for such an id.
  EXPECT_FALSE(SetKeyHold(GetCurrentThreadId() + 1000, &RecordingHold, &hold));
  ASSERT_TRUE(SetKeyHold(GetCurrentThreadId(), &RecordingHold, &hold));
  headless::KeyDown('A');
  headless::Click(150, 150);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // The posted message comes; the key waits, and the click behind it too,
  // whatever the filter.
  EXPECT_EQ(TakeAll(), std::vector<UINT>{WM_USER + 1});
  MSG m;
  // The filter asks for mouse messages alone, yet the click stays hidden: input keeps its order,
  // and nothing passes the waiting key.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  // Waiting for input does not end on input that has not arrived.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
  ASSERT_FALSE(hold.asked.empty());
  // Each look at the queue may ask again. The serial has to stay the same, so that the hold can
  // recognise the key it has already seen.
  for (const auto& [key, serial] : hold.asked) {
    EXPECT_EQ(key, static_cast<WPARAM>('A'));
    EXPECT_EQ(serial, hold.asked.front().second);  // the same key at every look
  }
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0);  // not taken yet

  // Let through: a message to the thread makes it look again.
  hold.answer = KeyHold::Pass;
  hold.asked.clear();
  // Changing the answer does not wake the thread by itself; this empty message does, and it is the
  // first one taken below.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  std::vector<UINT> taken = TakeAll();
  // At least four: the empty message, the key and the two halves of the click. Mouse moves may add
  // to that, so the button messages are counted instead of compared by position.
  ASSERT_GE(taken.size(), 4u);
  EXPECT_EQ(std::vector<UINT>(taken.begin(), taken.begin() + 2), (std::vector<UINT>{WM_NULL, WM_KEYDOWN}));
  EXPECT_TRUE(std::count(taken.begin(), taken.end(), WM_LBUTTONDOWN) == 1 &&
              std::count(taken.begin(), taken.end(), WM_LBUTTONUP) == 1);
  EXPECT_EQ(hold.asked.size(), 1u);  // once let through, not asked again
  EXPECT_NE(GetKeyState('A') & 0x8000, 0);
  // The hold points at a local record, so it has to be removed before the test returns.
  SetKeyHold(GetCurrentThreadId(), nullptr, nullptr);
}

TEST_F(QueueTest, AKeyHoldDropsAKeyUnseenAndReleasesWhatItKeepsWhenRemoved) {
  MakeWindow(100, 100, 200, 100);
  Pump();
  HoldRecord hold;
  hold.answer = KeyHold::Drop;
  ASSERT_TRUE(SetKeyHold(GetCurrentThreadId(), &RecordingHold, &hold));
  headless::KeyDown('B');
  EXPECT_EQ(TakeAll(), std::vector<UINT>{});
  // Dropping hides the message from the thread but not the change of state: B reads as down after
  // the press and as up after the release.
  EXPECT_NE(GetKeyState('B') & 0x8000, 0);  // the key state follows it all the same
  headless::KeyUp('B');
  EXPECT_EQ(TakeAll(), std::vector<UINT>{});
  EXPECT_EQ(GetKeyState('B') & 0x8000, 0);
  ASSERT_EQ(hold.asked.size(), 2u);
  // Press and release are separate events, and the later one has the higher serial.
  EXPECT_LT(hold.asked[0].second, hold.asked[1].second);
  // A key kept waiting comes once the hold goes.
  hold.answer = KeyHold::Wait;
  headless::KeyDown('C');
  EXPECT_EQ(TakeAll(), std::vector<UINT>{});
  // Removing the hold with a null procedure does not discard the waiting key, which is delivered
  // by the next retrieval.
  ASSERT_TRUE(SetKeyHold(GetCurrentThreadId(), nullptr, nullptr));
  EXPECT_EQ(TakeAll(), std::vector<UINT>{WM_KEYDOWN});
}

TEST_F(QueueTest, SendsFromOtherThreadsAreServedBeforePostedMessages) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  Pump();
  Log().clear();
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // The send blocks its thread until this one serves it, which happens inside PeekMessageW below;
  // joining before that would wait forever.
  std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER + 2, 0, 0); });
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) Sleep(1);  // the send is queued
  MSG m;
  // The call runs the sent message first and then returns the posted one, so the log shows WM_USER
  // + 2 ahead of WM_USER + 1.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&m);
  sender.join();
  std::vector<UINT> order;
  for (const Seen& s : Log()) order.push_back(s.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

TEST_F(QueueTest, InvalidationsCoalesceIntoOnePaint) {
  HWND hwnd = MakeWindow(0, 0, 100, 100);
  Pump();
  Log().clear();
  // The partial rectangle falls between two full invalidations, and one WM_PAINT covers all three.
  InvalidateRect(hwnd, nullptr, FALSE);
  RECT part{10, 10, 20, 20};
  InvalidateRect(hwnd, &part, FALSE);
  InvalidateRect(hwnd, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Only(WM_PAINT).size(), 1u);
  RECT update;
  // Nothing is left to update, because handling the paint validated the window.
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(QueueTest, HiddenWindowGetsNoPaintUntilShown) {
  RegisterRecordingClass(L"Recorder");
  // Created without WS_VISIBLE, so the invalidation has no visible window to paint. It is kept,
  // and showing the window brings the one paint.
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
  Pump();
  EXPECT_TRUE(Only(WM_PAINT).empty());
  ShowWindow(hwnd, SW_SHOWNA);
  Pump();
  EXPECT_EQ(Only(WM_PAINT).size(), 1u);
}

TEST_F(QueueTest, QuitTakenByNestedLoopIsPostedAgainForTheOuterLoop) {
  // Posted before the quit and taken before it: the quit does not overtake messages already
  // waiting.
  PostMessageW(nullptr, WM_USER + 2, 0, 0);
  PostQuitMessage(42);
  MSG m;
  // The nested loop takes the posted message first, then the quit, and posts
  // the quit again with its code.
  std::vector<UINT> nested;
  while (GetMessageW(&m, nullptr, 0, 0)) nested.push_back(m.message);
  EXPECT_EQ(nested, std::vector<UINT>{WM_USER + 2});
  // The quit was used up by ending the nested loop. Its code is still in m.wParam, so posting it
  // again lets the outer loop end with the same 42.
  PostQuitMessage(static_cast<int>(m.wParam));
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 42u);
  // The second quit is used up too, and the queue is empty.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, ModalLoopRunsPostedMessagesInOrderUntilItsEnd) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  Pump();
  Log().clear();
  for (UINT i = 1; i <= 3; ++i) PostMessageW(hwnd, WM_USER + i, i, 0);
  PostMessageW(hwnd, WM_USER + 99, 0, 0);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    // The end marker leaves the loop before it is dispatched, so it does not appear in the log.
    if (m.message == WM_USER + 99) break;
    DispatchMessageW(&m);
  }
  std::vector<WPARAM> seen;
  for (const Seen& s : Log())
    if (s.msg > WM_USER) seen.push_back(s.wparam);
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
}

// A window on its own thread, pumping until it is told to stop.
struct OtherThread {
  // Hands the window over once it exists, so the test's get() also waits for the thread to be
  // ready.
  std::promise<HWND> made;
  std::thread thread;
  // A manual-reset event, so a signal given before the thread waits is not lost. It is created by
  // the member initialiser, before the constructor body starts the thread.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  template <typename BeforePump>
  explicit OtherThread(BeforePump before_pump) {
    // The thread uses this object's members, so the object must stay in place until the thread is
    // joined.
    thread = std::thread([this, before_pump] {
      HWND hwnd = MakeWindow(500, 500, 50, 50, L"OtherThread");
      made.set_value(hwnd);
      // Runs on the new thread before its pump. A callback that blocks here keeps the window from
      // serving sends; one that posts a quit makes the pump end at its first quit.
      before_pump(hwnd, go);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    });
  }
  ~OtherThread() {
    // Joined before the event is closed, as the thread may still be using it. The thread returns
    // after its pump has seen a quit, so that must have been posted by now.
    if (thread.joinable()) thread.join();
    CloseHandle(go);
  }
};

TEST_F(QueueTest, SendAcrossThreadsRunsOnTheWindowsThread) {
  OtherThread other([](HWND, HANDLE) {});
  HWND hwnd = other.made.get_future().get();
  DWORD owner = GetWindowThreadProcessId(hwnd, nullptr);
  // WM_GETTEXTLENGTH is answered by the default procedure on the other thread.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 4);
  EXPECT_NE(owner, GetCurrentThreadId());
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  // Ends the other pump; without it the destructor of other would wait without end.
  PostThreadMessageW(owner, WM_QUIT, 0, 0);
}

TEST_F(QueueTest, ASenderServesSendsThatArriveWhileItWaits) {
  // The other thread's window answers WM_USER + 7 by sending back to this
  // thread's window, which can only be answered while this thread waits.
  static HWND here = nullptr;
  here = MakeWindow(0, 0, 10, 10, L"Here");
  SetWindowTextW(here, L"twelve chars");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpszClassName = L"Echo";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 7) return SendMessageW(here, WM_GETTEXTLENGTH, 0, 0) + 1;
    return DefWindowProcW(h, m, w, l);
  };
  RegisterClassExW(&wc);
  std::promise<HWND> made;
  std::thread other([&] {
    HWND echo = CreateWindowExW(0, L"Echo", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    made.set_value(echo);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  });
  HWND echo = made.get_future().get();
  // The text of 12 characters comes back through the nested send and the procedure adds 1. If this
  // thread did not serve sends while waiting, both threads would wait for each other.
  EXPECT_EQ(SendMessageW(echo, WM_USER + 7, 0, 0), 13);
  PostThreadMessageW(GetWindowThreadProcessId(echo, nullptr), WM_QUIT, 0, 0);
  other.join();
}

TEST_F(QueueTest, ThreadTimerCallsItsProcedureOnDispatch) {
  // Static for the same reason as a window procedure's data: the timer procedure cannot capture.
  static int calls = 0;
  // With no window the id passed in is not used, and the system picks one that the checks below
  // compare with the message.
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT msg, UINT_PTR, DWORD) { calls += msg == WM_TIMER; });
  ASSERT_NE(id, 0u);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) && m.message != WM_TIMER) DispatchMessageW(&m);
  ASSERT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, id);
  // Taking the message does not call the procedure; dispatching it does, so the count is 1 after
  // this one call.
  DispatchMessageW(&m);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(QueueTest, SendToAnEndedThreadFailsAtOnce) {
  HWND hwnd;
  DWORD owner;
  {
    // The quit is posted before the pump starts, so the thread ends by itself, and the closing
    // brace waits for it.
    OtherThread other([](HWND, HANDLE) { PostQuitMessage(0); });
    hwnd = other.made.get_future().get();
    owner = GetWindowThreadProcessId(hwnd, nullptr);
  }
  // The window went with its thread. The send returns 0 instead of waiting for a pump that no
  // longer exists.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostThreadMessageW(owner, WM_USER, 0, 0));
}

TEST_F(QueueTest, WindowDestroyedWhileASendWaitsFailsTheSend) {
  OtherThread other([](HWND hwnd, HANDLE go) {
    WaitForSingleObject(go, INFINITE);  // the send is queued by now
    DestroyWindow(hwnd);
    PostQuitMessage(0);
  });
  HWND hwnd = other.made.get_future().get();
  // The send waits without limit on a thread of its own, so that this one is free to signal the
  // event.
  auto send = std::async(std::launch::async, [&] {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, INFINITE, &result);
  });
  // Gives the send time to reach the queue of the thread, which is blocked on the event and does
  // not serve it.
  Sleep(20);
  SetEvent(other.go);
  // Destroying the window has to release the sender with a failure; with an infinite timeout
  // nothing else would.
  EXPECT_EQ(send.get(), 0);
}

TEST_F(QueueTest, SendTimesOutWhenTheTargetDoesNotServe) {
  OtherThread other([](HWND, HANDLE go) {
    WaitForSingleObject(go, INFINITE);
    PostQuitMessage(0);
  });
  HWND hwnd = other.made.get_future().get();
  DWORD_PTR result = 0;
  // The other thread is still waiting for the event and serves nothing, so the 30 ms run out and
  // the call fails with ERROR_TIMEOUT.
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 30, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Signalled last, so the thread can reach its quit and the destructor can join it.
  SetEvent(other.go);
}

TEST_F(QueueTest, WindowTimerFiresWithItsIdAndStopsWhenKilled) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  Pump();
  // For a window timer the id asked for is kept and returned, and it comes back in the WPARAM of
  // the message.
  ASSERT_EQ(SetTimer(hwnd, 61464, 10, nullptr), 61464u);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) && m.message != WM_TIMER) DispatchMessageW(&m);
  ASSERT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, hwnd);
  EXPECT_EQ(m.wParam, 61464u);
  EXPECT_TRUE(KillTimer(hwnd, 61464));
  EXPECT_FALSE(KillTimer(hwnd, 61464));
  // Two periods pass, long enough for a timer still running to show itself in the drain below.
  Sleep(20);
  bool timer = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) timer = timer || m.message == WM_TIMER;
  EXPECT_FALSE(timer);
}

TEST_F(QueueTest, WaitableTimerSignalsOnceWhenAutoReset) {
  // No manual-reset flag is given, so one successful wait takes the signal back and the next one
  // times out.
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        SYNCHRONIZE | TIMER_MODIFY_STATE);
  ASSERT_NE(timer, nullptr);
  LARGE_INTEGER due;
  // A negative due time counts from now; a positive one would be an absolute time.
  due.QuadPart = -20000;  // 2 ms in 100 ns units
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(timer));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_FAILED);
}

TEST_F(QueueTest, ManualResetTimerStaysSignalled) {
  // The second argument asks for manual reset, so waiting leaves the timer signalled and the
  // second wait succeeds as well.
  HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -10000;
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);
  CloseHandle(timer);
}

TEST_F(QueueTest, MessageWaitReturnsForTheTimerOrForInput) {
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -10000;
  SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
  // With one handle, WAIT_OBJECT_0 means the timer; input would be reported as WAIT_OBJECT_0 + 1.
  // This wait also resets the timer.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  // Input already in the queue: at once with the input-available flag; after
  // the thread has looked at its queue, not without it.
  PostMessageW(nullptr, WM_USER, 0, 0);
  MSG m;
  // The filter matches nothing, but the look marks the posted message as seen, which is what makes
  // the next wait time out.
  PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  // With no handles the index for input is 0, so here the same WAIT_OBJECT_0 means a message.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  // Neither source is new: the timer was reset by the first wait and the message has been seen.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &timer, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  CloseHandle(timer);
}

TEST_F(QueueTest, CreateSequenceCarriesTheCreateParameter) {
  // Static so that the captureless window procedure can store the pointer for the test to compare.
  static void* create_param = nullptr;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpszClassName = L"CreateProbe";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_NCCREATE) create_param = reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams;
    return RecordingProc(h, m, w, l);
  };
  RegisterClassExW(&wc);
  int marker = 0;
  HWND hwnd = CreateWindowExW(0, L"CreateProbe", L"title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                              nullptr, &marker);
  ASSERT_NE(hwnd, nullptr);
  std::vector<UINT> order;
  for (const Seen& s : Log()) order.push_back(s.msg);
  // Nothing has been pumped, so these messages all reached the procedure during CreateWindowExW.
  EXPECT_EQ(order, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(create_param, &marker);
  RECT client;
  GetClientRect(hwnd, &client);
  // The frame takes 16 from the width, and a border of 8 and a caption part of 31 from the height,
  // leaving 284 by 161.
  EXPECT_EQ(client.right, 300 - 16);
  EXPECT_EQ(client.bottom, 200 - 8 - 31);
  wchar_t text[3];
  // Three units hold two characters and the terminator, so "title" is cut to "ti" and 2 is
  // returned.
  EXPECT_EQ(GetWindowTextW(hwnd, text, 3), 2);
  EXPECT_EQ(std::wstring(text), L"ti");
}

TEST_F(QueueTest, DestroyTakesOwnedWindowsFirstAndHandlesAreNotReused) {
  HWND owner = MakeWindow(0, 0, 100, 100);
  RegisterRecordingClass(L"Recorder");
  // The window is a popup with an owner, not a child, and still goes when its owner is destroyed.
  HWND owned = CreateWindowExW(WS_EX_NOACTIVATE, L"Recorder", L"", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr,
                               nullptr);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(owner));
  std::vector<HWND> destroyed;
  for (const Seen& s : Only(WM_DESTROY)) destroyed.push_back(s.hwnd);
  // The owned window comes first, so its owner still exists while it is being taken down.
  EXPECT_EQ(destroyed, (std::vector<HWND>{owned, owner}));
  HWND again = MakeWindow(0, 0, 100, 100);
  // A handle kept after its window is gone must not come to mean a newer window.
  EXPECT_NE(again, owner);
  EXPECT_NE(again, owned);
  EXPECT_FALSE(IsWindow(owner));
}

}  // namespace
}  // namespace win32::testing
