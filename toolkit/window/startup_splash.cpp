// The start-up splash: loading, fitting and resampling the picture, the
// splash thread with its layered window and loop, and closing it.
#include "toolkit/window/startup_splash.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/painter/image_codec.h"

namespace vx::ui {

// The factors are widened to size_t before multiplying, so a large picture cannot overflow 32
// bits. Four bytes per pixel with no row padding: a 2 by 3 picture needs exactly 24 bytes.
bool SplashImage::IsValid() const {
  return width >= 1 && height >= 1 &&
         pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

namespace StartupSplash {

// One splash thread's shared record: the thread and the starting thread
// both hold it, so a thread that is let go never writes into a later
// splash's record.
struct Run {
  // Set once the window has been shown and cleared when the thread ends, so a non-null handle
  // tells Start that the splash came up, and gives EndThread a window to post to.
  std::atomic<win32::HWND> window{nullptr};
  // Zero until the thread has begun; EndThread posts WM_QUIT only to a non-zero id.
  std::atomic<std::uint32_t> thread_id{0};
  // Manual reset; signalled once window creation has finished, window or not.
  win32::HANDLE ready = nullptr;
  // Raised when Start gave up waiting: a window that comes up late is not shown.
  std::atomic<bool> cancelled{false};
  // Guards `ended`; the atomics above are read and written without it.
  std::mutex mutex;
  std::condition_variable ended_signal;
  bool ended = false;

  // Runs when the last holder lets go, so the event is not closed while the splash thread may
  // still signal it.
  ~Run() {
    if (ready) win32::CloseHandle(ready);
  }
  // Waits up to `ms` for the thread's last step.
  bool WaitEnded(std::uint32_t ms) {
    // The predicate is tested before sleeping and after each wake-up, so a thread that has already
    // ended gives true at once and a spurious wake-up does not count as the end.
    std::unique_lock lock(mutex);
    return ended_signal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; });
  }
};

namespace {

constexpr const wchar_t* kClassName = L"VX.StartupSplash";
// How long Start waits for the window to come up; a non-zero readyWaitMs hook replaces it.
constexpr std::uint32_t kReadyWaitMs = 1000;
// How long EndThread waits before it detaches a thread that does not finish.
constexpr std::uint32_t kEndWaitMs = 2000;
// Dismiss leaves a splash younger than this on screen.
constexpr std::int64_t kDismissAfterNs = 450'000'000;
// Blocks of at most this many pixels take the division-free mean.
constexpr std::uint64_t kNarrowBlock = std::uint64_t{1} << 23;
// WS_EX_LAYERED is what UpdateLayeredWindow in Present needs. The other styles keep the splash on
// top, let mouse input pass through it, keep it off the taskbar and stop it from taking
// activation.
constexpr win32::DWORD kSplashExStyle = win32::WS_EX_TOPMOST | win32::WS_EX_TRANSPARENT | win32::WS_EX_TOOLWINDOW |
                                        win32::WS_EX_LAYERED | win32::WS_EX_NOACTIVATE;

void CloseState();

// The starting side's record of the current splash. Apart from `run`, whose contents are shared
// with the splash thread, its fields have no lock, and the splash thread does not touch them.
struct State {
  std::thread thread;
  std::shared_ptr<Run> run;
  // Filled by QueryMonitorMetrics and read by Start to centre the picture, so the query has to
  // come first; while it is empty Start refuses.
  win32::RECT work{};
  bool shown = false;
  bool suppressed = false;
  std::int64_t shown_at = 0;
  // A splash still up at exit is closed, so no joinable thread is left.
  ~State() { CloseState(); }
};

State& TheState() {
  static State state;
  return state;
}

// Atomic because it is read and set on splash threads, and a detached earlier thread may still be
// running beside a new one.
std::atomic<bool> g_class_registered{false};
TestHooks g_hooks;
// Outlives State::run, which CloseState drops, so WaitForLastThread can still wait for a thread
// that was detached.
std::shared_ptr<Run> g_last_run;

std::int64_t NowNs() {
  if (g_hooks.now) return g_hooks.now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Ends the thread of the run: asks its window and loop to end, waits, joins
// it, or hides its window and lets it go.
void EndThread(std::thread& thread, Run& run) {
  if (!thread.joinable()) return;
  if (win32::HWND window = run.window.load()) win32::PostMessageW(window, win32::WM_CLOSE, 0, 0);
  if (std::uint32_t id = run.thread_id.load()) win32::PostThreadMessageW(id, win32::WM_QUIT, 0, 0);
  // `ended` is raised in the thread's last step, so once it is seen the join has next to nothing
  // left to wait for.
  if (run.WaitEnded(kEndWaitMs)) {
    thread.join();
    return;
  }
  // The asynchronous call does not wait for the window's thread, which has just failed to answer
  // in time. After the detach the thread keeps its own reference to the run, and State::thread is
  // free for another Start.
  if (win32::HWND window = run.window.load()) win32::ShowWindowAsync(window, win32::SW_HIDE);
  thread.detach();
}

void CloseState() {
  State& s = TheState();
  if (s.run) EndThread(s.thread, *s.run);
  // The ready event goes with the last holder of the run.
  s.run.reset();
}

// Truncates, so callers add 0.5 first to round: 127.5 goes in as 128.0 and gives 128. Values past
// either end are held at 0 or 255 instead of wrapping.
std::uint8_t ClampByte(float v) {
  if (v < 0) return 0;
  return static_cast<std::uint8_t>(std::min(255.0f, v));
}

// sums[i] = row[i] and sums[i] += row[i], in runs of 16 that the compiler
// turns into vector operations.
void SetRow(std::uint32_t* __restrict sums, const std::uint8_t* __restrict row, std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16)
    for (std::size_t k = 0; k < 16; ++k) sums[i + k] = row[i + k];
  // The tail that does not fill a run: a row of 5 pixels is 20 bytes, 16 taken above and 4 here.
  for (; i < count; ++i) sums[i] = row[i];
}
void AddRow(std::uint32_t* __restrict sums, const std::uint8_t* __restrict row, std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16)
    for (std::size_t k = 0; k < 16; ++k) sums[i + k] += row[i + k];
  for (; i < count; ++i) sums[i] += row[i];
}

// The two source positions that one output position blends, and the weight of the second.
struct Tap {
  std::int32_t i0;
  std::int32_t i1;
  float f;
};
// Maps the centre of output pixel d back to the source. Going from 2 pixels to 4 the ratio is 0.5:
// d = 0 gives -0.25, held at 0; d = 1 gives 0.25, a quarter of the way from pixel 0 to 1; d = 3
// gives 1.25, where i0 and i1 are both the last pixel, so the weight has no effect.
Tap BilinearTap(std::int32_t d, float ratio, std::int32_t n) {
  const float s = std::max(0.0f, (static_cast<float>(d) + 0.5f) * ratio - 0.5f);
  const std::int32_t i0 = std::min(static_cast<std::int32_t>(s), n - 1);
  const std::int32_t i1 = i0 + 1 < n ? i0 + 1 : i0;
  return {i0, i1, s - static_cast<float>(i0)};
}

}  // namespace

// Destroying the window posts the quit message, so closing it also ends ThreadMain's message loop.
std::intptr_t WindowProc(win32::HWND hwnd, std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (msg) {
    case win32::WM_CLOSE:
      win32::DestroyWindow(hwnd);
      return 0;
    case win32::WM_DESTROY:
      win32::PostQuitMessage(0);
      return 0;
    default:
      return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

bool RegisterWindowClass() {
  win32::WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = [](win32::HWND hwnd, win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam) {
    return static_cast<win32::LRESULT>(WindowProc(hwnd, msg, wparam, lparam));
  };
  wc.hInstance = win32::GetModuleHandleW(nullptr);
  wc.hCursor = win32::LoadCursorW(nullptr, win32::IDC_ARROW);
  wc.lpszClassName = kClassName;
  // An existing class counts as success: two splash threads can both find the flag unset, and the
  // one that registers second gets this error.
  const bool registered =
      win32::RegisterClassExW(&wc) != 0 || win32::GetLastError() == win32::ERROR_CLASS_ALREADY_EXISTS;
  g_class_registered.store(registered);
  return registered;
}

// Hands the picture with its per-pixel alpha to the layered window. UpdateLayeredWindow also sets
// the window's position and size, and it expects colour channels already multiplied by alpha. When
// a GDI object cannot be made, the window is left without a picture.
void Present(win32::HWND hwnd, const SplashImage& image) {
  win32::HDC screen = win32::GetDC(nullptr);
  win32::HDC memory = screen ? win32::CreateCompatibleDC(screen) : nullptr;
  if (memory) {
    win32::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the bitmap top-down, matching the pixel order of the image. Rows of
    // 32-bit pixels need no padding, so a single memcpy fills it.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win32::BI_RGB;
    void* bits = nullptr;
    win32::HBITMAP section = win32::CreateDIBSection(memory, &info, win32::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section && bits) {
      std::memcpy(bits, image.pixels.data(), image.pixels.size());
      win32::HGDIOBJ previous = win32::SelectObject(memory, section);
      win32::POINT destination{image.x, image.y};
      win32::SIZE size{image.width, image.height};
      win32::POINT source{0, 0};
      win32::BLENDFUNCTION blend{win32::AC_SRC_OVER, 0, 255, win32::AC_SRC_ALPHA};
      win32::UpdateLayeredWindow(hwnd, screen, &destination, &size, memory, &source, 0, &blend, win32::ULW_ALPHA);
      // A bitmap cannot be deleted while it is selected into a device context, so the previous one
      // goes back first.
      win32::SelectObject(memory, previous);
    }
    if (section) win32::DeleteObject(section);
    win32::DeleteDC(memory);
  }
  if (screen) win32::ReleaseDC(nullptr, screen);
}

// Body of the splash thread: it creates, shows, pumps and destroys the window, all on this thread
// as Windows requires. It owns the image and shares the run, so it can finish even after EndThread
// has detached it.
void ThreadMain(std::shared_ptr<Run> run, SplashImage image) {
  run->thread_id.store(win32::GetCurrentThreadId());
  win32::HWND hwnd = nullptr;
  if (g_class_registered.load() || RegisterWindowClass()) {
    if (g_hooks.beforeCreate) g_hooks.beforeCreate(run->cancelled);
    hwnd = win32::CreateWindowExW(kSplashExStyle, kClassName, L"", win32::WS_POPUP, image.x, image.y, image.width,
                                  image.height, nullptr, nullptr, win32::GetModuleHandleW(nullptr), nullptr);
    if (hwnd && g_hooks.afterCreate) g_hooks.afterCreate(hwnd);
  }
  // A window that comes up after Start gave up is never shown.
  if (hwnd && run->cancelled.load()) {
    win32::DestroyWindow(hwnd);
    hwnd = nullptr;
  }
  if (hwnd) {
    // The picture is set before the window is shown, so the window does not appear empty.
    // SW_SHOWNA shows it without activating it, and the handle is published last.
    Present(hwnd, image);
    win32::ShowWindow(hwnd, win32::SW_SHOWNA);
    run->window.store(hwnd);
  }
  // Signalled on failure too, so Start need not sit out its full wait when no window could be
  // made.
  if (run->ready) win32::SetEvent(run->ready);
  // Start may give up after the earlier check; the loop is then skipped and the window destroyed
  // below.
  if (hwnd && !run->cancelled.load()) {
    if (g_hooks.afterShow) g_hooks.afterShow();
    win32::MSG msg{};
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (win32::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }
  }
  // A loop ended by WM_QUIT alone leaves the window in place, whereas WM_CLOSE has already
  // destroyed it.
  if (hwnd && win32::IsWindow(hwnd)) win32::DestroyWindow(hwnd);
  run->window.store(nullptr);
  image = SplashImage();
  // `ended` changes under the mutex, so a waiter cannot miss the notification between testing its
  // predicate and going to sleep. The `run` parameter outlives the lock, so the mutex still exists
  // when it is released.
  std::lock_guard lock(run->mutex);
  run->ended = true;
  run->ended_signal.notify_all();
}

// Starts the thread and waits for its window. It refuses while an earlier thread is joinable,
// because assigning over a joinable std::thread would terminate the program. The x and y of the
// passed image are ignored.
bool Start(SplashImage image) {
  State& s = TheState();
  if (s.thread.joinable() || s.work.right <= s.work.left || s.work.bottom <= s.work.top) return false;
  SplashImage record;
  record.pixels = std::move(image.pixels);
  record.width = image.width;
  record.height = image.height;
  // Centres within the work area, whose left edge need not be 0: for an area from 1920 to 3840 and
  // a width of 960, x is 1920 + (1920 - 960) / 2 = 2400.
  record.x = s.work.left + (s.work.right - s.work.left - image.width) / 2;
  record.y = s.work.top + (s.work.bottom - s.work.top - image.height) / 2;
  auto run = std::make_shared<Run>();
  run->ready = win32::CreateEventW(nullptr, win32::TRUE, win32::FALSE, nullptr);
  try {
    s.thread = std::thread(ThreadMain, run, std::move(record));
  } catch (const std::system_error&) {
    return false;  // no thread: no splash
  }
  s.run = run;
  g_last_run = run;
  // Without the event there is nothing to wait on, so the splash counts as started once its thread
  // exists.
  if (!run->ready) return true;
  win32::WaitForSingleObject(run->ready, g_hooks.readyWaitMs ? g_hooks.readyWaitMs : kReadyWaitMs);
  if (run->window.load()) return true;
  // Not up in time: a window that still comes is not shown, and the thread
  // is asked to end.
  run->cancelled.store(true);
  EndThread(s.thread, *run);
  s.run.reset();
  return false;
}

// Loads, decodes, fits and resizes the picture on the calling thread, then blocks in Start until
// the window is up or the wait runs out. A splash already marked as shown, or a call to Suppress,
// makes it return false before any work.
bool Show(int resource_id) {
  State& s = TheState();
  if (s.suppressed || s.shown) return false;
  const std::vector<std::uint8_t> bytes = LoadImageResource(resource_id);
  if (bytes.empty()) return false;
  DecodedImage decoded = DecodeImage(bytes.data(), bytes.size());
  // Limits the unsigned size before the cast, so a huge value cannot turn negative.
  const auto width = static_cast<std::int32_t>(std::min<std::uint32_t>(decoded.width, INT32_MAX));
  const auto height = static_cast<std::int32_t>(std::min<std::uint32_t>(decoded.height, INT32_MAX));
  if (width < 1 || height < 1 ||
      decoded.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  SplashMetrics metrics;
  if (!QueryMonitorMetrics(&metrics)) {
    Close();
    return false;
  }
  // The query above also stored the work area that Start uses for centring.
  const SplashSize size = FitSize(width, height, metrics);
  SplashImage image;
  image.pixels = ResizeImage(decoded.pixels, width, height, size.width, size.height);
  image.width = size.width;
  image.height = size.height;
  if (image.pixels.empty() || !image.IsValid()) {
    Close();
    return false;
  }
  s.shown = Start(std::move(image));
  if (!s.shown) {
    Close();
    return false;
  }
  // Taken after Start returns, so the time spent waiting for the window does not count towards
  // Dismiss's minimum.
  s.shown_at = NowNs();
  return true;
}

// A call that comes too early is dropped, not postponed, so the caller has to call again. With
// shown_at at 1000 ms, a call at 1300 ms does nothing and one at 1450 ms closes the splash.
void Dismiss() {
  State& s = TheState();
  if (!s.shown) return;
  if (NowNs() - s.shown_at < kDismissAfterNs) return;
  s.shown = false;
  Close();
}

// Closes at once, whatever the splash's age. The shown flag stays as it is, so after a successful
// Show another one returns false until Dismiss or ResetFlagsForTesting clears the flag.
void Close() { CloseState(); }

// Blocks later calls to Show; a splash already on screen stays.
void Suppress() { TheState().suppressed = true; }
bool IsSuppressed() { return TheState().suppressed; }
bool IsShown() { return TheState().shown; }

// Picks the monitor under the cursor, or the primary one when the cursor cannot be read. Besides
// filling `metrics` it stores the work area in the shared state for Start.
bool QueryMonitorMetrics(SplashMetrics* metrics) {
  win32::POINT cursor{};
  win32::HMONITOR monitor = nullptr;
  if (win32::GetCursorPos(&cursor)) monitor = win32::MonitorFromPoint(cursor, win32::MONITOR_DEFAULTTOPRIMARY);
  if (!monitor) monitor = win32::MonitorFromPoint(win32::POINT{0, 0}, win32::MONITOR_DEFAULTTOPRIMARY);
  if (!monitor) return false;
  win32::MONITORINFO info{};
  // GetMonitorInfoW fails unless the structure's size is filled in.
  info.cbSize = sizeof info;
  if (!win32::GetMonitorInfoW(monitor, &info)) return false;
  TheState().work = info.rcWork;
  *metrics = {info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top, 1.0f};
  bool found = false;
  // GetDpiForMonitor is looked up at run time because older Windows versions lack it; the screen's
  // own DPI is the fallback. A DPI of 144 gives a scale of 144 / 96 = 1.5.
  if (win32::HMODULE shcore = win32::LoadLibraryW(L"Shcore.dll")) {
    using DpiForMonitor = win32::HRESULT (*)(win32::HMONITOR, win32::MONITOR_DPI_TYPE, win32::UINT*, win32::UINT*);
    if (auto proc = reinterpret_cast<DpiForMonitor>(win32::GetProcAddress(shcore, "GetDpiForMonitor"))) {
      win32::UINT dpi_x = 0;
      win32::UINT dpi_y = 0;
      if (proc(monitor, win32::MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) >= 0 && dpi_x != 0) {
        metrics->scale = static_cast<float>(dpi_x) / 96.0f;
        found = true;
      }
    }
    win32::FreeLibrary(shcore);
  }
  if (!found) {
    if (win32::HDC screen = win32::GetDC(nullptr)) {
      const int dpi = win32::GetDeviceCaps(screen, win32::LOGPIXELSX);
      if (dpi > 0) metrics->scale = static_cast<float>(dpi) / 96.0f;
      win32::ReleaseDC(nullptr, screen);
    }
  }
  return metrics->workWidth >= 1 && metrics->workHeight >= 1;
}

// Reads raw data from the running executable's resources. Resource memory belongs to the module
// and is not freed here; the bytes are copied out. An empty result stands for each kind of
// failure.
std::vector<std::uint8_t> LoadImageResource(int resource_id) {
  if (resource_id == 0) return {};
  win32::HMODULE module = win32::GetModuleHandleW(nullptr);
  win32::HRSRC found = win32::FindResourceW(
      module, win32::MAKEINTRESOURCEW(static_cast<std::uint16_t>(resource_id)), win32::RT_RCDATA);
  if (!found) return {};
  win32::HGLOBAL loaded = win32::LoadResource(module, found);
  const void* data = loaded ? win32::LockResource(loaded) : nullptr;
  const win32::DWORD size = win32::SizeofResource(module, found);
  if (!data || size == 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

// Scales the picture by the monitor's DPI, then holds it to half the work area each way, keeping
// its proportions. With a work area of 1920 by 1040 and scale 1, an 800 by 800 picture passes the
// width limit of 960 but not the height limit of 520, so it becomes 520 by 520.
SplashSize FitSize(std::int32_t width, std::int32_t height, const SplashMetrics& metrics) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float s = metrics.scale > 0 ? metrics.scale : 1.0f;
  const float scaled = w * s;
  const float limit_width = metrics.workWidth >= 1 ? static_cast<float>(metrics.workWidth) * 0.5f : scaled;
  const float limit_height = metrics.workHeight >= 1 ? static_cast<float>(metrics.workHeight) * 0.5f : 0.0f;
  float target = std::min(limit_width, scaled);
  if (limit_height > 0 && h * target / w > limit_height) target = w * limit_height / h;
  SplashSize size;
  size.width = std::max(1, static_cast<std::int32_t>(target + 0.5f));
  // Derived from the rounded width, so the proportions follow the final size. The minimum of 1
  // keeps a very flat picture from vanishing: 1000 by 1 fitted to a width of 100 gives 0.1, which
  // would round to 0.
  size.height = std::max(1, static_cast<std::int32_t>(static_cast<float>(size.width) * h / w + 0.5f));
  return size;
}

std::vector<std::uint8_t> ResizeImage(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                      std::int32_t height, std::int32_t new_width, std::int32_t new_height) {
  if (width < 1 || height < 1 || new_width < 1 || new_height < 1) return {};
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return {};
  if (width == new_width && height == new_height) return pixels;
  // The width alone chooses the method; an equal width with a different height goes to the
  // bilinear path.
  if (new_width < width) return DownscaleBox(pixels, width, height, new_width, new_height);
  return UpscaleBilinear(pixels, width, height, new_width, new_height);
}

// Averages the block of source pixels behind each output pixel. Integer block edges make
// neighbours meet without gap or overlap: 5 columns reduced to 2 give columns 0 to 1 and 2 to 4.
std::vector<std::uint8_t> DownscaleBox(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                       std::int32_t height, std::int32_t new_width, std::int32_t new_height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(new_width) * static_cast<std::size_t>(new_height) * 4);
  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
  // The block's rows summed channel by channel, then each block's columns.
  std::vector<std::uint32_t> rows(row_bytes);
  for (std::int64_t r = 0; r < new_height; ++r) {
    const std::int64_t y0 = r * h / new_height;
    // At least one row per block, even when the height does not shrink: 2 rows spread over 3 would
    // otherwise give the first block the empty range 0 to 0. The columns below follow the same
    // rule.
    const std::int64_t y1 = std::max((r + 1) * h / new_height, y0 + 1);
    // The first row overwrites the sums of the previous block, so they need no clearing.
    SetRow(rows.data(), pixels.data() + static_cast<std::size_t>(y0) * row_bytes, row_bytes);
    for (std::int64_t y = y0 + 1; y < y1; ++y)
      AddRow(rows.data(), pixels.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
    for (std::int64_t c = 0; c < new_width; ++c) {
      const std::int64_t x0 = c * w / new_width;
      const std::int64_t x1 = std::max((c + 1) * w / new_width, x0 + 1);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::int64_t x = x0; x < x1; ++x)
        for (std::size_t k = 0; k < 4; ++k) sum[k] += rows[static_cast<std::size_t>(x) * 4 + k];
      // Adding half of n before dividing rounds to nearest, halves upwards: a block of 6 pixels
      // with a channel sum of 15 has a mean of 2.5 and gives (15 + 3) / 6 = 3.
      const auto n = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* out_px = out.data() + static_cast<std::size_t>((r * new_width + c) * 4);
      if (n <= kNarrowBlock) {
        // (sum + n / 2) / n without a division: the product is within 2^-45
        // of the quotient, whose fraction is 0 or at least 1 / n >= 2^-23,
        // so a nudge of 2^-30 before truncating gives the exact result.
        const double inverse = 1.0 / static_cast<double>(n);
        for (std::size_t k = 0; k < 4; ++k)
          out_px[k] = static_cast<std::uint8_t>(static_cast<double>(sum[k] + n / 2) * inverse + 0x1p-30);
      } else {
        for (std::size_t k = 0; k < 4; ++k) out_px[k] = static_cast<std::uint8_t>((sum[k] + n / 2) / n);
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> UpscaleBilinear(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                          std::int32_t height, std::int32_t new_width, std::int32_t new_height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(new_width) * static_cast<std::size_t>(new_height) * 4);
  const float ratio_x = static_cast<float>(width) / static_cast<float>(new_width);
  const float ratio_y = static_cast<float>(height) / static_cast<float>(new_height);
  // The horizontal taps are the same for each row, so they are worked out once.
  std::vector<Tap> columns(static_cast<std::size_t>(new_width));
  for (std::int32_t c = 0; c < new_width; ++c) columns[static_cast<std::size_t>(c)] = BilinearTap(c, ratio_x, width);
  auto at = [&](std::int32_t x, std::int32_t y) {
    return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  };
  for (std::int32_t r = 0; r < new_height; ++r) {
    const Tap ty = BilinearTap(r, ratio_y, height);
    std::uint8_t* out_px = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(new_width) * 4;
    for (std::int32_t c = 0; c < new_width; ++c, out_px += 4) {
      const Tap& tx = columns[static_cast<std::size_t>(c)];
      const std::uint8_t* p00 = at(tx.i0, ty.i0);
      const std::uint8_t* p10 = at(tx.i1, ty.i0);
      const std::uint8_t* p01 = at(tx.i0, ty.i1);
      const std::uint8_t* p11 = at(tx.i1, ty.i1);
      for (int k = 0; k < 4; ++k) {
        // Blends along x in the upper and lower source rows, then between the two along y. With
        // 100 and 200 and a weight of 0.25, the row value is 125.
        const float top = p00[k] + (static_cast<float>(p10[k]) - p00[k]) * tx.f;
        const float bottom = p01[k] + (static_cast<float>(p11[k]) - p01[k]) * tx.f;
        out_px[k] = ClampByte(top + (bottom - top) * ty.f + 0.5f);
      }
    }
  }
  return out;
}

// The splash thread reads the hooks without a lock, so set them while no splash thread is running.
void SetTestHooks(TestHooks hooks) { g_hooks = std::move(hooks); }
// Tells whether the thread is still to be joined or detached, not whether it is executing: it
// stays true after the loop has ended by itself and turns false once EndThread has detached a
// thread that may still run.
bool IsThreadRunning() { return TheState().thread.joinable(); }
win32::HWND WindowHandle() {
  const State& s = TheState();
  return s.run ? s.run->window.load() : nullptr;
}
// True at once when no splash thread has been started.
bool WaitForLastThread(std::uint32_t timeout_ms) { return !g_last_run || g_last_run->WaitEnded(timeout_ms); }
// Resets only the flags and the time; a running thread and its window are left alone.
void ResetFlagsForTesting() {
  State& s = TheState();
  s.shown = false;
  s.suppressed = false;
  s.shown_at = 0;
}

}  // namespace StartupSplash
}  // namespace vx::ui
