// The headless backend: a virtual desktop in memory, the last presented frame
// of each window, a scripted drag loop, and the input injector tests use.
#include "platform/win32/headless.h"

#include "platform/win32/desktop.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win32/drag_tracker.h"
#include "platform/win32/input.h"
#include "platform/win32/internal.h"
#include "platform/win32/window.h"

namespace win32::headless {
namespace {

using namespace win32::detail;

// Serves both as the member's initial value and in Reset, so a new backend and a reset one start
// with the same desktop. The work area ends at 1040, leaving the bottom 40 rows to the taskbar.
std::vector<MonitorDesc> DefaultMonitors() {
  MonitorDesc m;
  m.rect = RECT{0, 0, 1920, 1080};
  m.work = RECT{0, 0, 1920, 1040};
  m.dpi = 96;
  m.refresh_hz = 60;
  m.device_name = L"\\\\.\\DISPLAY1";
  return {m};
}

// Keeps what tests read back, guarded by its own mu_ and not by the system lock. SetCursor calls
// CursorChanged with the system lock held, so mu_ is the inner lock: code holding mu_ must not go
// on to take Sys().mu. WindowDestroyed leaves frames_ alone, which is why the last frame of a
// destroyed window stays readable.
class HeadlessBackend final : public Backend {
 public:
  std::vector<MonitorDesc> Monitors() override {
    std::lock_guard lock(mu_);
    return monitors_;
  }
  void WindowCreated(HWND) override {}
  void WindowDestroyed(HWND) override {}
  void WindowChanged(HWND, WindowChange) override {}
  void CursorChanged(HCURSOR cursor) override {
    std::lock_guard lock(mu_);
    cursor_ = cursor;
  }
  // Copies from rows `stride` bytes apart into tightly packed rows of width x 4 bytes. The dirty
  // rectangle is used as given, so it must lie within the frame.
  bool Present(HWND hwnd, const void* bgra, int width, int height, int stride, const RECT* dirty) override {
    std::lock_guard lock(mu_);
    Frame& frame = frames_[hwnd];
    RECT area{0, 0, width, height};
    // After a size change the stored pixels have another row length, so the dirty rectangle is
    // ignored and the whole frame is copied.
    if (dirty == nullptr || frame.width != width || frame.height != height) {
      frame.width = width;
      frame.height = height;
      frame.bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    } else {
      area = *dirty;
    }
    const auto* src = static_cast<const std::uint8_t*>(bgra);
    const auto row_bytes = static_cast<std::size_t>(area.right - area.left) * 4;
    for (LONG y = area.top; y < area.bottom; ++y) {
      // With width 100 and a dirty rectangle from (10, 5) to (30, 8), the first row goes to byte
      // (5 x 100 + 10) x 4 = 2040 and each row copies 80 bytes.
      const std::size_t offset = (static_cast<std::size_t>(y) * width + area.left) * 4;
      std::memcpy(&frame.bgra[offset], src + static_cast<std::size_t>(y) * stride + area.left * 4, row_bytes);
    }
    return true;
  }
  HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) override;
  // There is no display connection to wait on or read: the injector puts events straight into the
  // thread queues.
  int EventFd() override { return -1; }
  void PumpEvents() override {}

  std::mutex mu_;
  std::vector<MonitorDesc> monitors_ = DefaultMonitors();
  std::map<HWND, Frame> frames_;
  std::vector<DragStep> script_;
  HCURSOR cursor_ = nullptr;
};

// Null when another kind of backend is installed; the functions below then do nothing or answer an
// empty result.
HeadlessBackend* Current() {
  Backend& b = CurrentBackend();
  return dynamic_cast<HeadlessBackend*>(&b);
}

// Plays the script step by step. At each step the source is asked first whether to go on, and its
// answer decides between cancelling, dropping and moving on over the targets.
HRESULT HeadlessBackend::RunDragLoop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  std::vector<DragStep> steps;
  {
    std::lock_guard lock(mu_);
    // Taking the script out makes it serve one drag, and lets the source and targets run without
    // mu_ held. The clear is needed because a moved-from vector need not be empty.
    steps = std::move(script_);
    script_.clear();
  }
  POINT cursor;
  GetCursorPos(&cursor);
  if (steps.empty()) {
    // GetAsyncKeyState sets the top bit of a SHORT for a held key, so a negative value means the
    // button is down.
    DWORD keys = (GetAsyncKeyState(VK_LBUTTON) < 0) ? MK_LBUTTON : 0;
    steps.push_back(DragStep{cursor, keys, false});
  }
  // After the script the button is released where the pointer is.
  DragStep release = steps.back();
  // Just the left button goes up; modifiers stay, so a drag with Ctrl held ends with Ctrl still
  // held: MK_LBUTTON | MK_CONTROL (9) becomes MK_CONTROL (8).
  release.key_state &= ~MK_LBUTTON;
  release.escape = false;
  steps.push_back(release);
  DragTracker tracker(data, allowed);
  for (const DragStep& step : steps) {
    {
      // The pointer moves before the source is asked, so GetCursorPos inside its callbacks answers
      // this step's point. The lock ends with the block because those callbacks may call back into
      // this layer.
      Lock lock(Sys().mu);
      Sys().cursor = step.point;
    }
    HRESULT hr = source->QueryContinueDrag(step.escape ? TRUE : FALSE, step.key_state);
    if (hr == DRAGDROP_S_CANCEL) {
      // A target that has been entered must hear that the drag is over before the loop returns.
      tracker.Leave();
      return DRAGDROP_S_CANCEL;
    }
    if (hr == DRAGDROP_S_DROP) {
      if (!tracker.Drop(step.point, step.key_state, effect)) return DRAGDROP_S_CANCEL;
      return DRAGDROP_S_DROP;
    }
    source->GiveFeedback(tracker.Move(step.point, step.key_state));
  }
  // Reached when the source answered neither drop nor cancel, even for the release step; the drag
  // then ends as cancelled instead of looping on.
  tracker.Leave();
  return DRAGDROP_S_CANCEL;
}

}  // namespace

// Windows go first, then the queue and system state, then the backend's own state, and last the
// monitor list the system derives from it.
void Reset() {
  // Handles are gathered under the lock and destroyed outside it, since destruction runs window
  // procedures and changes top_level. A window that went with an earlier one leaves a stale
  // handle, which names nothing.
  std::vector<HWND> windows;
  {
    Lock lock(Sys().mu);
    for (HWND h : Sys().top_level)
      if (Window* w = Find(h); w && w->thread == CurrentThread()) windows.push_back(h);
  }
  for (HWND h : windows) DestroyWindow(h);
  {
    Lock lock(Sys().mu);
    ThreadQueue& q = CurrentQueue();
    // Clearing after the destruction also discards what the dying windows posted.
    q.posted.clear();
    q.input.clear();
    q.timers.clear();
    q.quit = false;
    q.click_valid = false;
    q.last_source = INPUT_MESSAGE_SOURCE{};
    Sys().capture = nullptr;
    Sys().leave_hwnd = nullptr;
    if (!Sys().backend || !dynamic_cast<HeadlessBackend*>(Sys().backend.get()))
      InstallBackend(MakeHeadlessBackend());
    Sys().clock_offset_ms = 0;
    Sys().menu_show_delay = 400;
    Sys().creation_fault = -1;
    Sys().capture_refused = false;
    Sys().async_keys.fill(0);
    ClearDesktopPreferencesForTesting();
    Sys().cursor = POINT{};
    CurrentQueue().keys.fill(0);
    CurrentQueue().dead_key = 0;
  }
  // Not null: the block above has made sure that a headless backend is installed.
  HeadlessBackend* b = Current();
  {
    std::lock_guard lock(b->mu_);
    b->monitors_ = DefaultMonitors();
    b->frames_.clear();
    b->script_.clear();
    b->cursor_ = nullptr;
  }
  Lock lock(Sys().mu);
  // Must follow the reset of monitors_, or the system would take over the old list.
  RefreshMonitors();
}

// Stores the list first and lets go of mu_, because DisplayChanged makes the system read the
// monitors again and sends messages to windows.
void SetMonitors(std::vector<MonitorDesc> monitors) {
  HeadlessBackend* b = Current();
  if (!b) return;
  {
    std::lock_guard lock(b->mu_);
    b->monitors_ = std::move(monitors);
  }
  input::DisplayChanged();
}

std::vector<MonitorDesc> Monitors() {
  HeadlessBackend* b = Current();
  return b ? b->Monitors() : std::vector<MonitorDesc>{};
}

// Advances add up: two calls with 300 move the clock by 600 ms. The offset is added to the real
// clock, which keeps running.
void AdvanceClock(DWORD ms) {
  Lock lock(Sys().mu);
  Sys().clock_offset_ms += ms;
}

void SetMenuShowDelay(UINT ms) {
  Lock lock(Sys().mu);
  Sys().menu_show_delay = ms;
}

void FailWindowCreation(int skip) {
  Lock lock(Sys().mu);
  // Every negative value becomes -1, the value Reset uses for no fault.
  Sys().creation_fault = std::max(skip, -1);
}

void RefuseCapture(bool refuse) {
  Lock lock(Sys().mu);
  Sys().capture_refused = refuse;
}

void MoveMouse(int x, int y, INPUT_MESSAGE_DEVICE_TYPE device) { input::MouseMove(POINT{x, y}, device); }
void ButtonDown(input::Button button) { input::MouseButton(button, input::Press::Down); }
void ButtonUp(input::Button button) { input::MouseButton(button, input::Press::Up); }
// The move comes first so that the press goes to the window under (x, y), unless another window
// holds the capture.
void Click(int x, int y, input::Button button) {
  MoveMouse(x, y);
  ButtonDown(button);
  ButtonUp(button);
}
void Wheel(int delta, input::WheelAxis axis, INPUT_MESSAGE_DEVICE_TYPE device) {
  input::MouseWheel(delta, axis, device);
}
void KeyDown(int virtual_key) { input::Key(virtual_key, input::Press::Down); }
void KeyUp(int virtual_key) { input::Key(virtual_key, input::Press::Up); }
void PressKey(int virtual_key) {
  KeyDown(virtual_key);
  KeyUp(virtual_key);
}
void PressChord(const std::vector<int>& modifiers, int virtual_key) {
  for (int m : modifiers) KeyDown(m);
  PressKey(virtual_key);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) KeyUp(*it);
}
void Pinch(int x, int y, const std::vector<ULONGLONG>& distances, bool begins_here) {
  input::Pinch(POINT{x, y}, distances, begins_here);
}
std::size_t OpenGestureHandles() {
  Lock lock(Sys().mu);
  return Sys().gestures.size();
}
void RequestClose(HWND hwnd) { input::CloseRequest(hwnd); }

// Drives a DragTracker directly, without a source or a message loop. Three points ending in an
// accepted drop give four effects, one for each point and one for the drop; a refused drop gives
// three.
PlayedDrag PlayFileDrag(const std::vector<std::wstring>& paths, const std::vector<POINT>& points, DWORD key_state,
                        Ending ending) {
  PlayedDrag played;
  if (points.empty()) return played;
  // The lambda owns a copy of the paths, so the data object does not depend on the caller's
  // vector.
  IDataObject* data = NewFileListData([paths] { return paths; });
  {
    DragTracker tracker(data, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    for (POINT p : points) played.effects.push_back(tracker.Move(p, key_state));
    if (ending == Ending::Drop) {
      DWORD effect = DROPEFFECT_NONE;
      // The drop is reported with the left button already up, as it is when a user lets go.
      played.dropped = tracker.Drop(points.back(), key_state & ~MK_LBUTTON, &effect);
      if (played.dropped) played.effects.push_back(effect);
    } else {
      tracker.Leave();
    }
    played.result = tracker.took_part() ? S_OK : E_FAIL;
  }
  // Gives up the reference from NewFileListData after the inner block has destroyed the tracker
  // that was using the object.
  data->Release();
  return played;
}

void SetDragScript(std::vector<DragStep> steps) {
  HeadlessBackend* b = Current();
  if (!b) return;
  std::lock_guard lock(b->mu_);
  b->script_ = std::move(steps);
}

// Copies the frame out under the lock, so a later Present cannot change what the caller holds. On
// false, *frame is left untouched.
bool LastPresentedFrame(HWND hwnd, Frame* frame) {
  HeadlessBackend* b = Current();
  if (!b || !frame) return false;
  std::lock_guard lock(b->mu_);
  auto it = b->frames_.find(hwnd);
  if (it == b->frames_.end()) return false;
  *frame = it->second;
  return true;
}

HCURSOR ShownCursor() {
  HeadlessBackend* b = Current();
  if (!b) return nullptr;
  std::lock_guard lock(b->mu_);
  return b->cursor_;
}

}  // namespace win32::headless

namespace win32::detail {
// Defined in this file because HeadlessBackend is in an unnamed namespace and cannot be named
// elsewhere.
std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<headless::HeadlessBackend>(); }
}  // namespace win32::detail
