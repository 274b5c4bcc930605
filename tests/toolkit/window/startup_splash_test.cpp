// The start-up splash on the headless desktop: fitting the picture to the
// monitor, the window it shows centred, dismissing and closing, the
// refusals, the resampling filters with hand-computed pixels, and the
// splash threads that come up late or do not end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/gdi.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/window/startup_splash.h"

namespace vx::ui {
namespace {

namespace splash = StartupSplash;

// The first id is registered with a PNG and the second with eight bytes that do not decode. The
// third is never registered, so each kind of lookup failure has its own id.
constexpr int kSplashPicture = 32101;
constexpr int kSplashBroken = 32102;
constexpr int kSplashMissing = 32199;
// The splash's clock in nanoseconds: adding 200'000'000 makes it 200 ms older. It stands still
// unless a case moves it, so the 450 ms rule is tested without sleeping.
std::int64_t g_splash_now = 0;

// The hooks of a case, on the test's clock.
splash::TestHooks SplashHooks(std::function<void(const std::atomic<bool>&)> before_create = nullptr,
                              std::function<void()> after_show = nullptr) {
  splash::TestHooks hooks;
  hooks.beforeCreate = std::move(before_create);
  hooks.afterShow = std::move(after_show);
  // Reads the global at each call instead of capturing a value, so a case can advance the time
  // after the hooks are installed.
  hooks.now = [] { return g_splash_now; };
  // Cases that expect the window up must not fail because the machine is slow.
  hooks.readyWaitMs = 30'000;
  return hooks;
}

// Encodes a picture of one opaque colour as PNG and registers it under the id. It returns void
// because the ASSERT macros need that, and a failed one leaves this helper but not its caller.
void RegisterSplashPicture(int id, int w, int h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 40;
    pixels[i + 1] = 90;
    pixels[i + 2] = 160;
    pixels[i + 3] = 255;
  }
  static std::vector<std::vector<std::uint8_t>> kept;  // registered bytes stay alive
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = w, .height = h, .stride = w * 4}, &png));
  // When `kept` grows, its inner vectors are moved and keep their heap buffers, so data pointers
  // registered by earlier calls stay valid.
  kept.push_back(std::move(png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, id, kept.back().data(), kept.back().size()));
}

class StartupSplashTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    RegisterSplashPicture(kSplashPicture, 1200, 600);
    // Static for the same reason as the kept PNGs: the registered bytes have to outlive SetUp.
    static const std::uint8_t kNotAPicture[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kSplashBroken, kNotAPicture, sizeof kNotAPicture));
    g_splash_now = 5'000'000'000;
    splash::SetTestHooks(SplashHooks());
  }
  // The order matters. The thread is asked to end and waited for before the hooks it may be
  // running are replaced. The flags are reset because Close leaves the splash marked as shown and
  // a case may have suppressed it, either of which would make Show fail in the next case.
  void TearDown() override {
    splash::Close();
    splash::WaitForLastThread(10'000);
    splash::SetTestHooks(splash::TestHooks());
    splash::ResetFlagsForTesting();
    WindowFixture::TearDown();
  }
  static win32::RECT SplashRect() {
    win32::RECT r{};
    win32::GetWindowRect(splash::WindowHandle(), &r);
    return r;
  }
};

TEST_F(StartupSplashTest, FitsThePictureToHalfTheWorkAreaAtTheMonitorsScale) {
  struct Case {
    std::int32_t w, h;
    SplashMetrics metrics;
    SplashSize size;
  };
  // The picture grows by the monitor's scale, then shrinks to fit half the work area with its
  // proportions kept. In the second row 1200 x 2 = 2400 exceeds 3840 / 2, so the width becomes
  // 1920 and the height 960. In the third, 400 x 1.5 = 600 is below 960 and stays. In the fourth,
  // 1200 is cut to 1040 / 2 = 520, and 600 x 520 / 1200 gives 260.
  const Case cases[] = {
      {1200, 600, {1920, 1040, 1.0f}, {960, 480}},
      {1200, 600, {3840, 2080, 2.0f}, {1920, 960}},
      {400, 200, {1920, 1040, 1.5f}, {600, 300}},
      {600, 1200, {1920, 1040, 1.0f}, {260, 520}},  // the height limits it
      {300, 100, {0, 0, 0.0f}, {300, 100}},          // nothing known: as it is
      {303, 102, {1920, 1040, 1.25f}, {379, 128}},   // 378.75 by 127.58, both rounded
  };
  for (const Case& c : cases) {
    const SplashSize size = splash::FitSize(c.w, c.h, c.metrics);
    EXPECT_EQ(size.width, c.size.width) << c.w << "x" << c.h << " on " << c.metrics.workWidth;
    EXPECT_EQ(size.height, c.size.height) << c.w << "x" << c.h << " on " << c.metrics.workWidth;
  }
}

TEST_F(StartupSplashTest, ShowsTheScaledPictureCentredOnTheMonitorsWorkArea) {
  struct Case {
    win32::MonitorDesc monitor;
    win32::RECT expected;
  };
  // Each monitor lists its full area, its work area and its DPI. Centring uses the work area:
  // (1920 - 960) / 2 = 480 and (1040 - 480) / 2 = 280, where the full height of 1080 would give
  // 300.
  const Case cases[] = {
      {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 60, L"", {}}, {480, 280, 1440, 760}},
      {{{0, 0, 3840, 2160}, {0, 0, 3840, 2080}, 192, 60, L"", {}}, {960, 560, 2880, 1520}},
  };
  for (const Case& c : cases) {
    win32::headless::SetMonitors({c.monitor});
    ASSERT_TRUE(splash::Show(kSplashPicture));
    EXPECT_TRUE(splash::IsShown());
    win32::HWND hwnd = splash::WindowHandle();
    ASSERT_NE(hwnd, nullptr);
    const win32::RECT r = SplashRect();
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_TRUE(win32::IsWindowVisible(hwnd));
    // Compares the whole extended style, so an added bit fails as well as a missing one. The cast
    // keeps the comparison unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(win32::GetWindowLongW(hwnd, win32::GWL_EXSTYLE)), 0x080800A8u);
    EXPECT_NE(win32::GetForegroundWindow(), hwnd) << "never activated";
    // Moves past the 450 ms minimum so that Dismiss really ends the splash. Otherwise Show in the
    // next round would be refused as already shown.
    g_splash_now += 500'000'000;
    splash::Dismiss();
    EXPECT_FALSE(splash::IsThreadRunning());
  }

  // With the pointer on a second monitor, the splash is centred on that one, at its DPI.
  win32::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 60, L"\\\\.\\DISPLAY1", {}},
                                {{1920, 0, 5760, 2160}, {1920, 0, 5760, 2080}, 192, 60, L"\\\\.\\DISPLAY2", {}}});
  win32::headless::MoveMouse(2500, 500);
  ASSERT_TRUE(splash::Show(kSplashPicture));
  const win32::RECT r = SplashRect();
  // The second monitor's work area starts at x = 1920 and is 3840 wide, so a 1920 pixel splash
  // begins (3840 - 1920) / 2 = 960 further in. The top is (2080 - 960) / 2 = 560.
  EXPECT_EQ(r.left, 1920 + 960);
  EXPECT_EQ(r.top, 560);
  EXPECT_EQ(r.right - r.left, 1920) << "twice the picture, cut to half the work area";
}

TEST_F(StartupSplashTest, DismissWaitsUntilTheSplashHasBeenUpFor450Ms) {
  ASSERT_TRUE(splash::Show(kSplashPicture));
  win32::HWND hwnd = splash::WindowHandle();
  // The three calls come 200, 440 and 500 ms after Show. A call that is too early changes nothing
  // and leaves no request behind, so the caller has to call Dismiss again later.
  g_splash_now += 200'000'000;
  splash::Dismiss();
  EXPECT_TRUE(splash::IsShown());
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
  g_splash_now += 240'000'000;
  splash::Dismiss();
  EXPECT_TRUE(splash::IsShown()) << "440 ms is not yet 450";
  g_splash_now += 60'000'000;
  splash::Dismiss();
  EXPECT_FALSE(splash::IsShown());
  EXPECT_FALSE(splash::IsThreadRunning());
  // Uses the handle taken at the start, because WindowHandle() is null once the splash is gone.
  EXPECT_FALSE(win32::IsWindow(hwnd));
  EXPECT_EQ(splash::WindowHandle(), nullptr);
}

TEST_F(StartupSplashTest, ClosingTheWindowFromOutsideEndsTheSplashThread) {
  ASSERT_TRUE(splash::Show(kSplashPicture));
  // Posted rather than sent, so the splash thread takes the message from its own queue and this
  // thread does not wait for the answer.
  win32::PostMessageW(splash::WindowHandle(), win32::WM_CLOSE, 0, 0);
  EXPECT_TRUE(splash::WaitForLastThread(10'000)) << "its loop ends with its window";
}

TEST_F(StartupSplashTest, RefusalsStartNoThread) {
  ASSERT_TRUE(splash::Show(kSplashPicture));
  win32::HWND first = splash::WindowHandle();
  EXPECT_FALSE(splash::Show(kSplashPicture)) << "already shown";
  EXPECT_EQ(splash::WindowHandle(), first);
  splash::Close();
  EXPECT_FALSE(splash::Show(kSplashPicture)) << "a closed splash stays shown until dismissed";
  // Clears the shown mark that Close left. Without this the ids below would be refused as already
  // shown, whatever they name.
  splash::ResetFlagsForTesting();

  // Id 0 names no picture, even where a resource answers to it.
  RegisterSplashPicture(0, 40, 20);
  for (int id : {0, kSplashMissing, kSplashBroken}) {
    EXPECT_FALSE(splash::Show(id)) << id;
    EXPECT_FALSE(splash::IsThreadRunning()) << id;
    EXPECT_FALSE(splash::IsShown()) << id;
    EXPECT_EQ(splash::WindowHandle(), nullptr) << id;
  }
  // A monitor without a work area: the query fails, and a start on its own is refused.
  const std::vector<win32::MonitorDesc> monitors = win32::headless::Monitors();
  // Changes a copy, so the original list can be put back for the suppression check.
  win32::MonitorDesc flat = monitors.front();
  flat.work = {0, 0, 0, 0};
  win32::headless::SetMonitors({flat});
  SplashMetrics metrics;
  EXPECT_FALSE(splash::QueryMonitorMetrics(&metrics));
  // The image is complete, 2 x 2 x 4 = 16 bytes, so the missing work area is what makes Start
  // refuse.
  EXPECT_FALSE(splash::Start(SplashImage{std::vector<std::uint8_t>(16, 255), 2, 2}));
  EXPECT_FALSE(splash::IsThreadRunning());

  // With its work area back, only the suppression refuses.
  win32::headless::SetMonitors(monitors);
  splash::Suppress();
  EXPECT_TRUE(splash::IsSuppressed());
  EXPECT_FALSE(splash::Show(kSplashPicture));
  EXPECT_FALSE(splash::IsThreadRunning());
}

// Pixels of a w x h picture, channel by channel (B, G, R, A) per pixel.
std::vector<std::uint8_t> SplashPixels(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST_F(StartupSplashTest, DownscaleBoxAveragesBlocksRounded) {
  // 4 x 4: blue = 10 x + 40 y, green = x + 4 y, red 7 and 8 alternating, alpha 255.
  std::vector<std::uint8_t> source;
  // Pushes the four channels of a pixel together and walks x inside y, which gives tightly packed
  // rows from the top.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int v : {10 * x + 40 * y, x + 4 * y, 7 + (x + y) % 2, 255}) source.push_back(static_cast<std::uint8_t>(v));
  // The last block has blues 100, 110, 140 and 150, which average 125. Its greens 10, 11, 14 and
  // 15 sum to 50, and (50 + 2) / 4 gives 13, so a half rounds up.
  const std::vector<std::uint8_t> expected = SplashPixels({
      25, 3, 8, 255,  45, 5, 8, 255,    // (0+10+40+50)/4, (0+1+4+5 + 2)/4; (7+8+8+7 + 2)/4
      105, 11, 8, 255, 125, 13, 8, 255,
  });
  EXPECT_EQ(splash::DownscaleBox(source, 4, 4, 2, 2), expected);
  EXPECT_EQ(splash::ResizeImage(source, 4, 4, 2, 2), expected);
  // 3 columns into 2: the blocks are columns {0} and {1, 2}.
  const std::vector<std::uint8_t> row = SplashPixels({0, 0, 0, 0, 10, 10, 10, 10, 21, 21, 21, 21});
  // The second block averages 10 and 21 to 15.5, which rounds to 16. Interpolating at the pixel
  // centre would give about 18, so the value also shows which filter ResizeImage chose.
  EXPECT_EQ(splash::DownscaleBox(row, 3, 1, 2, 1), SplashPixels({0, 0, 0, 0, 16, 16, 16, 16}));
  EXPECT_EQ(splash::ResizeImage(row, 3, 1, 2, 1), SplashPixels({0, 0, 0, 0, 16, 16, 16, 16}))
      << "narrower: blocks, not interpolation";
}

TEST_F(StartupSplashTest, UpscaleBilinearInterpolatesFromPixelCentres) {
  // 2 x 2 blue: 0, 100 / 200, 40; the other channels 255. Along an axis the
  // four targets sample 0, 0.25, 0.75 and (clamped) 1 of the way.
  std::vector<std::uint8_t> source;
  for (int blue : {0, 100, 200, 40})
    for (int v : {blue, 255, 255, 255}) source.push_back(static_cast<std::uint8_t>(v));
  const std::vector<std::uint8_t> out = splash::UpscaleBilinear(source, 2, 2, 4, 4);
  ASSERT_EQ(out.size(), 64u);
  // Target column 1 samples at (1 + 0.5) x 2 / 4 - 0.5 = 0.25. For the cell at row 1, column 1,
  // the top edge gives 25 and the bottom edge 160, and 25 x 0.75 + 160 x 0.25 = 58.75 rounds to
  // 59.
  const int expected_blue[4][4] = {
      {0, 25, 75, 100},
      {50, 59, 76, 85},  // a quarter of the way down
      {150, 126, 79, 55},
      {200, 160, 80, 40},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(out[static_cast<std::size_t>((y * 4 + x) * 4)], expected_blue[y][x]) << x << "," << y;
      EXPECT_EQ(out[static_cast<std::size_t>((y * 4 + x) * 4 + 3)], 255);
    }
  EXPECT_EQ(splash::ResizeImage(source, 2, 2, 4, 4), out);
  // An unchanged size returns the pixels as they were. The calls after it return an empty result:
  // a target side of zero, and sources whose 16 bytes do not match the stated 3 x 2 (24) or 1 x 2
  // (8).
  EXPECT_EQ(splash::ResizeImage(source, 2, 2, 2, 2), source);
  EXPECT_TRUE(splash::ResizeImage(source, 2, 2, 0, 4).empty());
  EXPECT_TRUE(splash::ResizeImage(source, 3, 2, 4, 4).empty()) << "too few pixels";
  EXPECT_TRUE(splash::ResizeImage(source, 1, 2, 4, 4).empty()) << "too many pixels";
}

TEST_F(StartupSplashTest, AWindowThatComesUpLateIsNeverShownAndItsThreadEnds) {
  std::atomic<bool> saw_cancel{false};
  splash::TestHooks hooks = SplashHooks([&](const std::atomic<bool>& cancelled) {
    // Real time, not the test's clock. The limit keeps a cancellation that never arrives from
    // hanging the run, and saw_cancel then tells the two endings apart.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cancelled.load() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    saw_cancel = cancelled.load();
  });
  // Atomic because the hook writes it on the splash thread while the test reads it here. A value
  // other than null proves that the window was created after the cancellation.
  std::atomic<win32::HWND> late{nullptr};
  hooks.afterCreate = [&](win32::HWND hwnd) { late = hwnd; };
  hooks.readyWaitMs = 0;  // the usual wait, which this window outlasts
  // These hooks refer to locals of this case. That holds because Show joins the cancelled thread
  // before it returns, as the zero wait below confirms.
  splash::SetTestHooks(std::move(hooks));
  EXPECT_FALSE(splash::Show(kSplashPicture));
  EXPECT_TRUE(saw_cancel.load());
  ASSERT_NE(late.load(), nullptr);
  win32::headless::Frame frame;
  EXPECT_FALSE(win32::headless::LastPresentedFrame(late.load(), &frame)) << "destroyed before it was drawn";
  EXPECT_FALSE(splash::IsShown());
  EXPECT_FALSE(splash::IsThreadRunning());
  EXPECT_TRUE(splash::WaitForLastThread(0)) << "joined, not let go";
  EXPECT_EQ(splash::WindowHandle(), nullptr);
}

TEST_F(StartupSplashTest, ABusyThreadAtCloseHasItsWindowHiddenAndIsLetGo) {
  // A manual-reset event that starts unset: once set it stays set, so it does not matter whether
  // the thread is already waiting.
  win32::HANDLE release = win32::CreateEventW(nullptr, win32::TRUE, win32::FALSE, nullptr);
  // Holds the splash thread after the window is visible, so it cannot handle messages when Close
  // asks it to end. The 20 s limit frees it even if the case stops early.
  splash::SetTestHooks(SplashHooks(nullptr, [release] { win32::WaitForSingleObject(release, 20'000); }));
  ASSERT_TRUE(splash::Show(kSplashPicture));
  win32::HWND hwnd = splash::WindowHandle();
  ASSERT_TRUE(win32::IsWindowVisible(hwnd));
  splash::Close();
  EXPECT_FALSE(splash::IsThreadRunning());
  EXPECT_FALSE(win32::IsWindowVisible(hwnd));
  EXPECT_FALSE(splash::WaitForLastThread(0)) << "still busy";
  win32::SetEvent(release);
  // The thread has to be finished before the event is closed, since its hook waits on that handle.
  EXPECT_TRUE(splash::WaitForLastThread(20'000));
  EXPECT_FALSE(win32::IsWindow(hwnd));
  win32::CloseHandle(release);
}

}  // namespace
}  // namespace vx::ui
