// The start-up splash: a borderless, topmost, click-through picture that an
// application shows while it starts. An image resource of the program is
// decoded, scaled for the monitor under the pointer (at most half its work
// area each way) and shown centred in that monitor's work area by a thread
// of its own, which owns the window and runs its message loop while the
// starting thread builds the real window. The starting thread talks to it
// only through the ready event, the published handles and posted messages.
//
// Every operation is for the application's starting thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win32/handles.h"

namespace vx::ui {

// The picture handed to the splash thread: premultiplied BGRA rows from top
// to bottom (width x 4 bytes each) and the window's top-left corner in
// screen pixels.
struct SplashImage {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // At least 1 x 1 with exactly width x height x 4 bytes.
  bool IsValid() const;
};

// The chosen monitor's work area in pixels and its DPI / 96.
struct SplashMetrics {
  std::int32_t workWidth = 0;
  std::int32_t workHeight = 0;
  float scale = 1.0f;
};

struct SplashSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

namespace StartupSplash {

// Shows the splash from the RCDATA image resource `resource_id`, unless it is
// suppressed or already shown. False when nothing was shown: an id of 0, a
// missing resource, bytes that do not decode, no monitor, or a splash thread
// that could not start or bring its window up in time.
bool Show(int resource_id);
// Closes the splash once it has been shown for at least 450 ms; earlier
// calls do nothing.
void Dismiss();
// Closes the splash at once, waiting up to 2000 ms for its thread; a thread
// that does not end by then has its window hidden and is let go. The shown
// flag stays (only Dismiss clears it).
void Close();
void Suppress();
bool IsSuppressed();
bool IsShown();

// ---- The steps, open for tests ----
struct Run;
// Starts the splash thread with the picture centred in the work area found
// by QueryMonitorMetrics and waits up to 1000 ms for its window; false when
// it did not come up (a thread already running, an empty work area, a
// thread that could not start, or no window in time).
bool Start(SplashImage image);
// The body of the splash thread.
void ThreadMain(std::shared_ptr<Run> run, SplashImage image);
std::intptr_t WindowProc(win32::HWND hwnd, std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
bool RegisterWindowClass();
// Paints the picture into the layered window.
void Present(win32::HWND hwnd, const SplashImage& image);
// Reads the work area and DPI scale of the monitor under the pointer (the
// primary one when there is none); false without a usable work area.
bool QueryMonitorMetrics(SplashMetrics* metrics);
// The bytes of the program's RCDATA resource; empty for id 0 or none.
std::vector<std::uint8_t> LoadImageResource(int resource_id);
// The window size for a picture: scaled by the DPI, at most half the work
// area's width and height, the aspect ratio kept.
SplashSize FitSize(std::int32_t width, std::int32_t height, const SplashMetrics& metrics);
// Resamples premultiplied BGRA pixels: a copy for the same size, box
// averaging to a narrower size, bilinear otherwise; empty for a size below 1
// or pixels of the wrong length.
std::vector<std::uint8_t> ResizeImage(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                      std::int32_t height, std::int32_t new_width, std::int32_t new_height);
std::vector<std::uint8_t> DownscaleBox(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                       std::int32_t height, std::int32_t new_width, std::int32_t new_height);
std::vector<std::uint8_t> UpscaleBilinear(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                          std::int32_t height, std::int32_t new_width, std::int32_t new_height);

// ---- Test hooks ----
struct TestHooks {
  // Runs on the splash thread before its window is created; sees the flag
  // Start raises when it gives up waiting.
  std::function<void(const std::atomic<bool>& cancelled)> beforeCreate;
  // Runs on the splash thread with its window once created, before the window
  // is shown (or destroyed unseen when Start gave up).
  std::function<void(win32::HWND)> afterCreate;
  // Runs on the splash thread after its window is shown, before its loop.
  std::function<void()> afterShow;
  // Steady-clock nanoseconds for Dismiss and the shown time; empty: the clock.
  std::function<std::int64_t()> now;
  // How long Start waits for the window to come up; 0: the usual second. A
  // loaded machine (a sanitizer build among other jobs) may need longer.
  std::uint32_t readyWaitMs = 0;
};
void SetTestHooks(TestHooks hooks);
// The splash thread is running (not joined or let go).
bool IsThreadRunning();
// The splash window once it is up; null otherwise.
win32::HWND WindowHandle();
// The last started splash thread has ended (true when none was started).
// Waits up to `timeout_ms` for it.
bool WaitForLastThread(std::uint32_t timeout_ms);
// Clears the shown and suppressed flags (the thread must be closed).
void ResetFlagsForTesting();

}  // namespace StartupSplash
}  // namespace vx::ui
