// The thread's paced run loop, the frame step, redraw requests, layout and
// painting, the test-mode flag, the frame driver hook and the test probes.
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/utf.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace {

constexpr std::int64_t kNanosecondsPerMs = 1'000'000;
// A message pass takes at most this many messages, and stops after this
// long from its second message on, so that a flood cannot starve the frame.
constexpr int kPassMessages = 256;
constexpr std::int64_t kPassBudget = 4 * kNanosecondsPerMs;
constexpr double kLongestStep = 0.1;
constexpr int kPaintAttempts = 120;
// After this many frames in a row that changed nothing on any ticking
// window, the loop ticks at kQuietRate until input arrives or a frame
// changes something again.
constexpr int kQuietFramesBeforeSlowing = 15;
constexpr double kQuietRate = 15.0;
constexpr win32::DWORD kPaintRetryPauseMs = 4;

bool g_test_mode = false;
thread_local FrameDriverHook* t_frame_driver_hook = nullptr;
thread_local LoopClock* t_loop_clock = nullptr;

// The steady clock, and a high-resolution waitable timer to sleep on while
// staying awake for the queue (the millisecond time-out when no timer can be
// made or set).
class SystemLoopClock final : public LoopClock {
 public:
  SystemLoopClock() {
    timer_ = win32::CreateWaitableTimerExW(nullptr, nullptr, win32::CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           win32::SYNCHRONIZE | win32::TIMER_MODIFY_STATE);
    if (!timer_) timer_ = win32::CreateWaitableTimerW(nullptr, win32::FALSE, nullptr);
  }
  ~SystemLoopClock() override {
    if (timer_) win32::CloseHandle(timer_);
  }
  std::int64_t Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Wait(std::int64_t nanoseconds) override {
    if (timer_) {
      win32::LARGE_INTEGER due{};
      due.QuadPart = -std::max<std::int64_t>(1, (nanoseconds + 99) / 100);
      if (win32::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, win32::FALSE)) {
        win32::MsgWaitForMultipleObjectsEx(1, &timer_, win32::INFINITE, win32::QS_ALLINPUT,
                                           win32::MWMO_INPUTAVAILABLE);
        return;
      }
    }
    auto ms = static_cast<win32::DWORD>(std::max<std::int64_t>(1, (nanoseconds + kNanosecondsPerMs - 1) /
                                                                      kNanosecondsPerMs));
    win32::MsgWaitForMultipleObjectsEx(0, nullptr, ms, win32::QS_ALLINPUT, win32::MWMO_INPUTAVAILABLE);
  }

 private:
  win32::HANDLE timer_ = nullptr;
};

// Messages that do not make a frame due: painting, timers, hit tests,
// cursor queries, hover and leave, and plain pointer motion.
bool IsActivityMessage(win32::UINT msg) {
  switch (msg) {
    case win32::WM_NULL:
    case win32::WM_PAINT:
    case win32::WM_ERASEBKGND:
    case win32::WM_SETCURSOR:
    case win32::WM_NCHITTEST:
    case win32::WM_NCPAINT:
    case win32::WM_NCMOUSEMOVE:
    case win32::WM_TIMER:
    case win32::WM_ENTERIDLE:
    case win32::WM_MOUSEMOVE:
    case win32::WM_NCMOUSEHOVER:
    case win32::WM_MOUSEHOVER:
    case win32::WM_NCMOUSELEAVE:
    case win32::WM_MOUSELEAVE:
      return false;
    default:
      return true;
  }
}

// The highest tick rate among the windows with a frame callback; 60 when none has one.
double PacingRate() {
  double rate = 1.0;
  bool any = false;
  for (const Window* w : Window::ThreadWindows()) {
    if (!w->HasFrameCallback()) continue;
    any = true;
    rate = std::max(rate, w->TickRate());
  }
  return any ? rate : 60.0;
}

// Every window with a frame callback tracks damage and painted its last
// frame without a change.
bool AllTickingWindowsQuiet() {
  bool any = false;
  for (const Window* w : Window::ThreadWindows()) {
    if (!w->HasFrameCallback()) continue;
    if (!w->DamageTracking() || w->LastFrameChange() != FrameChange::None) return false;
    any = true;
  }
  return any;
}

// The earliest next change the ticking windows have announced, in
// nanoseconds from now; false when one of them has not announced one or a
// toolkit animation runs.
bool AnnouncedNextChange(std::int64_t* nanoseconds) {
  // Toolkit animations step on every frame.
  if (MotionTarget::ActiveCount() > 0) return false;
  bool any = false;
  double earliest = kLongestStep;
  for (const Window* w : Window::ThreadWindows()) {
    if (!w->HasFrameCallback()) continue;
    if (!(w->NextChangeIn() > 0)) return false;
    any = true;
    earliest = std::min(earliest, w->NextChangeIn());
  }
  // Rounded up, so that the frame comes at the edge and not just before it.
  *nanoseconds = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(earliest * 1e9)));
  return any;
}

bool InThreadList(const Window* window) {
  const auto& list = Window::ThreadWindows();
  return std::find(list.begin(), list.end(), window) != list.end();
}

// A wide name as a narrow key: one byte per UTF-16 unit, "?" outside 1..127.
std::string NarrowKey(const std::wstring& name) {
  std::string key;
  key.reserve(name.size());
  for (wchar_t unit : name) key.push_back(unit >= 1 && unit <= 127 ? static_cast<char>(unit) : '?');
  return key;
}

// The qualified class name of the element's dynamic type ("vx::ui::Button").
std::string ClassName(const Element& element) {
  const char* mangled = typeid(element).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

std::string RequesterName(const Element* element) {
  if (!element) return "(no source)";
  if (!element->Name().empty()) return NarrowKey(element->Name());
  if (element->AccessibleName().empty()) return ClassName(*element);
  return NarrowKey(element->AccessibleName());
}

}  // namespace

// ---- Test mode, hooks and the clock seam ----

void SetTestMode(bool on) { g_test_mode = on; }

bool& IsTestMode() { return g_test_mode; }

void SetFrameDriverHook(FrameDriverHook* hook) {
  if (hook && !IsTestMode()) return;
  t_frame_driver_hook = hook;
}

FrameDriverHook* CurrentFrameDriverHook() { return t_frame_driver_hook; }

FrameDriverHook** FrameDriverHookSlot() { return &t_frame_driver_hook; }

void SetLoopClockForThread(LoopClock* clock) { t_loop_clock = clock; }

std::unique_ptr<LoopClock> MakeSystemLoopClock() { return std::make_unique<SystemLoopClock>(); }

void Window::SetTestProbe(std::string_view name, double value) {
  if (!IsTestMode() || name.empty()) return;
  std::string key(name);
  auto found = probe_index_.find(key);
  if (found != probe_index_.end()) {
    probes_[found->second].value = value;
    return;
  }
  probe_index_.emplace(key, probes_.size());
  probes_.push_back(ProbeEntry{std::move(key), value});
}

// ---- The run loop ----

int Window::RunLoop() {
  std::unique_ptr<LoopClock> system;
  LoopClock* clock = t_loop_clock;
  if (!clock) {
    system = MakeSystemLoopClock();
    clock = system.get();
  }
  std::int64_t next_frame = clock->Now();
  std::int64_t last_frame = next_frame;
  int quiet_frames = 0;
  for (;;) {
    std::int64_t pass_start = clock->Now();
    bool activity = false;
    bool pointer_moved = false;
    for (int taken = 0; taken < kPassMessages; ++taken) {
      if (taken > 0 && clock->Now() >= pass_start + kPassBudget) break;
      win32::MSG msg;
      if (!win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) break;
      if (msg.message == win32::WM_QUIT) return static_cast<int>(msg.wParam);
      if (IsActivityMessage(msg.message)) activity = true;
      if (msg.message == win32::WM_MOUSEMOVE) pointer_moved = true;
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }

    std::int64_t now = clock->Now();
    if (activity) {
      next_frame = std::min(next_frame, now);  // input makes the frame due at once
      quiet_frames = 0;
    }
    if (pointer_moved) {
      // Pointer motion is shown at the pace, not after a slowed or announced wait.
      next_frame = std::min(next_frame, last_frame + static_cast<std::int64_t>((1.0 / PacingRate()) * 1e9));
    }
    if (next_frame <= now) {
      std::int64_t due = next_frame;
      double dt = static_cast<double>(now - last_frame) / 1e9;
      last_frame = now;
      FrameDriverHook* hook = CurrentFrameDriverHook();
      if (!hook) {
        TickAllWindows(std::clamp(dt, 0.0, kLongestStep));
      } else {
        TickAllWindows(hook->NextStep());
        if (!hook->FrameDone()) SetFrameDriverHook(nullptr);
      }
      std::int64_t until_change = 0;
      if (hook) {
        next_frame = now;  // a driven loop runs frame after frame
      } else if (AnnouncedNextChange(&until_change)) {
        // Every ticking window said when it next changes: sleep until then.
        quiet_frames = 0;
        next_frame = now + until_change;
      } else {
        quiet_frames = AllTickingWindowsQuiet() ? quiet_frames + 1 : 0;
        const double rate = quiet_frames >= kQuietFramesBeforeSlowing ? std::min(kQuietRate, PacingRate()) : PacingRate();
        auto period = static_cast<std::int64_t>((1.0 / rate) * 1e9);
        next_frame = due + period;
        if (next_frame <= now) {
          // The first point of the grid due + k * period strictly after now:
          // missed frames are skipped and the phase is kept.
          std::int64_t late = now - due - period;
          next_frame = due + period + late - (late % period) + period;
        }
      }
    }

    std::int64_t now3 = clock->Now();
    if (next_frame == now3) continue;
    std::int64_t wait = std::max<std::int64_t>(0, next_frame - now3);
    if (wait < 1) continue;
    clock->Wait(wait);
  }
}

void Window::PumpMessages(int count) {
  for (int i = 0; i < count; ++i) {
    win32::MSG msg;
    if (!win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) return;
    if (msg.message == win32::WM_QUIT) {
      // Left for the run loop, which ends on it.
      win32::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
}

void Window::TickAllWindows(double seconds) {
  MotionTarget::TickAll(seconds);
  UpdateTooltips();
  std::vector<Window*> windows = SnapshotThreadWindows();
  for (Window* w : windows) {
    // A callback may destroy windows, including its own.
    if (!InThreadList(w) || !w->frame_callback_) continue;
    w->next_change_in_ = 0.0;  // a word holds for one frame
    // A copy, so that a callback replacing itself does not free the running function.
    std::function<void(double)> callback = w->frame_callback_;
    callback(seconds);
  }
  for (Window* w : windows) {
    if (!InThreadList(w)) continue;
    if (w->redraw_pending_ && w->hwnd_ && win32::IsWindowVisible(w->hwnd_)) win32::UpdateWindow(w->hwnd_);
  }
  // Automation clients that follow changes look for them now, once the
  // frame has made them.
  if (auto frame_done = CurrentAccessibilityHooks().frame_done) frame_done();
}

void Window::SetTickRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0) {
    tick_rate_ = 60.0;
    return;
  }
  tick_rate_ = std::clamp(rate, 1.0, 1000.0);
}

// ---- Redraws, layout and painting ----

void Window::RequestRedraw(Element* source) {
  if (!hwnd_ || redraw_pending_) return;
  redraw_pending_ = true;
  if (IsTestMode()) ++statistics_.redraw_requesters[RequesterName(source)];
  ++client_invalidations_;
  win32::InvalidateRect(hwnd_, nullptr, win32::FALSE);
}

void Window::InvalidateAllWindows() {
  for (Window* w : SnapshotThreadWindows()) {
    if (w->root_) w->root_->Invalidate(kDirtyAll);
    w->Relayout();
    w->RequestRedraw(nullptr);
  }
}

void Window::RequestClose() {
  if (hwnd_) win32::PostMessageW(hwnd_, win32::WM_CLOSE, 0, 0);
}

void Window::Relayout() {
  if (!root_ || client_width_ < 1 || client_height_ < 1) return;
  float w = static_cast<float>(client_width_) / dpi_scale_;
  float h = static_cast<float>(client_height_) / dpi_scale_;
  root_->Measure({w, w, h, h});
  root_->Arrange({0, 0, w, h});
}

namespace {

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::int64_t LoopClockNow() { return t_loop_clock ? t_loop_clock->Now() : SteadyNanoseconds(); }

bool Window::Paint(const wchar_t* png_path, FrameCapture* sink) {
  FrameStamps stamps;
  stamps.start = SteadyNanoseconds();
  if (root_ && ((root_->DirtyFlags() & (kDirtyMeasure | kDirtyArrange)) ||
                root_->Bounds().width != static_cast<float>(client_width_) / dpi_scale_))
    Relayout();
  stamps.laid_out = SteadyNanoseconds();
  statistics_.RecordLayout(stamps);
  if (!renderer_.BeginFrame()) return false;
  stamps.begun = SteadyNanoseconds();
  if (damage_tracking_ && png_path == nullptr && sink == nullptr) {
    // During the probe LastFrameChange still tells what the frame before changed.
    renderer_.BeginDamageProbe(CurrentTheme().WindowBackground);
    if (root_) root_->PaintSubtree(renderer_);
    drag_.PaintChip(renderer_);
    last_frame_change_ = renderer_.EndDamageProbe().change;
    if (last_frame_change_ == FrameChange::None) {
      renderer_.EndUnchangedFrame();
      stamps.painted = stamps.ended = SteadyNanoseconds();
      last_frame_stamps_ = stamps;
      return true;
    }
  } else {
    last_frame_change_ = FrameChange::Whole;
  }
  renderer_.Clear(CurrentTheme().WindowBackground);
  if (root_) root_->PaintSubtree(renderer_);
  stamps.painted = SteadyNanoseconds();
  drag_.PaintChip(renderer_);
  bool ok = renderer_.EndFrame(png_path, sink);
  stamps.ended = SteadyNanoseconds();
  last_frame_stamps_ = stamps;
  // Frames drawn by a GPU renderer do not update the present time.
  statistics_.RecordFrame(stamps, renderer_.LastPresentMs());
  return ok;
}

bool Window::PaintNow(const wchar_t* png_path, FrameCapture* sink, std::string* failure) {
  if (png_path != nullptr) {
    // The frame and the file are retried apart: repainting and encoding the
    // whole window for every attempt at a file that cannot be written took
    // seconds instead of half of one. So the frame is captured (with retries)
    // and the PNG written from it, the same pixels and alpha that painting
    // with the path would write, with the same number of attempts and pause.
    FrameCapture own;
    FrameCapture* frame = sink != nullptr ? sink : &own;
    if (!PaintNow(nullptr, frame) || !frame->valid) {
      if (failure != nullptr) *failure = "the window could not be drawn";
      return false;
    }
    const std::filesystem::path path = PathFromUtf16(png_path);
    const PixelAlpha alpha = frame->premultiplied ? PixelAlpha::Premultiplied : PixelAlpha::Straight;
    for (int attempt = 0; attempt < kPaintAttempts; ++attempt) {
      if (SavePngFile(path, frame->pixels.data(), static_cast<int>(frame->width), static_cast<int>(frame->height),
                      alpha, failure)) {
        return true;
      }
      win32::Sleep(kPaintRetryPauseMs);
    }
    return false;
  }
  for (int attempt = 0; attempt < kPaintAttempts; ++attempt) {
    if (Paint(nullptr, sink)) return true;
    win32::Sleep(kPaintRetryPauseMs);
  }
  if (failure != nullptr) *failure = "the window could not be drawn";
  return false;
}

bool Window::SaveSnapshot(const std::wstring& path, std::string* failure) {
  if (path.empty()) {
    if (failure != nullptr) *failure = "no file name";
    return false;
  }
  return PaintNow(path.c_str(), nullptr, failure);
}

}  // namespace vx::ui
