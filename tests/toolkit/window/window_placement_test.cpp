// Placement, fullscreen, topmost, frame attributes, taskbar progress and the
// interface size on the headless desktop.
#include <gtest/gtest.h>

#include "platform/win32/desktop.h"
#include "platform/win32/headless.h"
#include "platform/win32/ole.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::WindowFixture;

class WindowPlacementTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(window.Create(L"placed", 800, 600, {.noRenderer = true}));
    window.SetClientSize(800, 600);
  }
  win32::RECT Rect() {
    win32::RECT r{};
    EXPECT_TRUE(win32::GetWindowRect(window.NativeHandle(), &r));
    return r;
  }
  Window window;
};

TEST_F(WindowPlacementTest, APlacementOnNoMonitorFillsAtMostThePrimaryWorkArea) {
  struct Case {
    WindowPlacement placement;
    win32::RECT expected;
  };
  const Case cases[] = {
      {{.x = 5000, .y = 5000, .width = 3000, .height = 2000}, {0, 0, 1920, 1040}},
      {{.x = 5000, .y = 5000, .width = 400, .height = 200}, {760, 420, 1160, 620}},
      {{.x = 100, .y = 100, .width = 800, .height = 600}, {100, 100, 900, 700}},
  };
  for (const Case& c : cases) {
    window.RestorePlacement(c.placement);
    win32::RECT r = Rect();
    EXPECT_EQ(r.left, c.expected.left) << c.placement.x << "," << c.placement.width;
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    WindowPlacement got = window.GetPlacement();
    EXPECT_EQ(got.width, c.expected.right - c.expected.left);
    EXPECT_FALSE(got.maximized);
  }
  window.RestorePlacement({.x = 10, .y = 10, .width = 0, .height = 50});
  EXPECT_EQ(Rect().left, 100) << "an invalid placement changes nothing";
}

TEST_F(WindowPlacementTest, ARestoreWithoutMaximizedUnmaximizes) {
  window.RestorePlacement({.x = 50, .y = 60, .width = 700, .height = 500, .maximized = true});
  EXPECT_TRUE(win32::IsZoomed(window.NativeHandle()));
  EXPECT_TRUE(window.GetPlacement().maximized);
  window.RestorePlacement({.x = 50, .y = 60, .width = 700, .height = 500});
  EXPECT_FALSE(win32::IsZoomed(window.NativeHandle()));
  EXPECT_EQ(Rect().left, 50);
}

TEST_F(WindowPlacementTest, FullscreenCoversTheMonitorOnceAndGivesBackTheWindow) {
  window.RestorePlacement({.x = 100, .y = 80, .width = 640, .height = 480});
  auto style = win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE);
  window.SetFullscreen(true);
  window.SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  win32::RECT r = Rect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1080);
  EXPECT_EQ(win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE) & win32::WS_CAPTION, 0);
  WindowPlacement saved = window.GetPlacement();
  EXPECT_EQ(saved.x, 100) << "fullscreen answers the windowed placement";
  EXPECT_EQ(saved.width, 640);
  window.SetFullscreen(false);
  r = Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE), style);
}

TEST_F(WindowPlacementTest, AWindowClosedInFullscreenRecordsThePlacementItGoesBackTo) {
  window.RestorePlacement({.x = 100, .y = 80, .width = 640, .height = 480});
  window.SetFullscreen(true);
  win32::DestroyWindow(window.NativeHandle());
  win32::MSG quit{};
  win32::PeekMessageW(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE);
  const WindowPlacement& last = window.LastPlacement();
  EXPECT_EQ(last.x, 100);
  EXPECT_EQ(last.y, 80);
  EXPECT_EQ(last.width, 640);
  EXPECT_EQ(last.height, 480);
  EXPECT_FALSE(last.maximized);
}

TEST_F(WindowPlacementTest, TopmostIsStoredAndApplied) {
  window.SetTopmost(true);
  EXPECT_TRUE(window.IsTopmost());
  EXPECT_NE(win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_EXSTYLE) & win32::WS_EX_TOPMOST, 0);
  window.SetTopmost(false);
  EXPECT_EQ(win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_EXSTYLE) & win32::WS_EX_TOPMOST, 0);
}

TEST_F(WindowPlacementTest, TaskbarProgressSkipsTinyChangesAndRoundsToThousandths) {
  win32::CoInitializeEx(nullptr, win32::COINIT_APARTMENTTHREADED);
  win32::HWND hwnd = window.NativeHandle();
  win32::TaskbarProgress p;
  auto calls = [&] {
    EXPECT_TRUE(win32::TaskbarProgressForTesting(hwnd, &p));
    return p.calls;
  };
  window.SetTaskbarProgress(1, 0.5f);
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(p.completed, 500u);
  EXPECT_EQ(p.total, 1000u);
  window.SetTaskbarProgress(1, 0.5003f);
  EXPECT_EQ(calls(), 2) << "below the step: not sent";
  window.SetTaskbarProgress(1, 0.501f);
  EXPECT_EQ(calls(), 4);
  window.SetTaskbarProgress(1, 0.4996f);
  EXPECT_EQ(calls(), 6);
  EXPECT_EQ(p.completed, 500u);
  window.SetTaskbarProgress(4, 0.1f);
  window.SetTaskbarProgress(4, 0.9f);
  EXPECT_EQ(calls(), 7) << "indeterminate sends the state once";
  EXPECT_EQ(p.state, win32::TBPF_INDETERMINATE);
  window.SetTaskbarProgress(0, 0);
  EXPECT_EQ(p.state, win32::TBPF_INDETERMINATE);
  calls();
  EXPECT_EQ(p.state, win32::TBPF_NOPROGRESS);
  // A window that goes while it shows progress takes the indicator with it.
  win32::HWND gone = nullptr;
  {
    Window busy;
    ASSERT_TRUE(busy.Create(L"busy", 200, 100, {.secondary = true, .noRenderer = true}));
    gone = busy.NativeHandle();
    busy.SetTaskbarProgress(3, 0.25f);
    ASSERT_TRUE(win32::TaskbarProgressForTesting(gone, &p));
    EXPECT_EQ(p.state, win32::TBPF_PAUSED);
  }
  ASSERT_TRUE(win32::TaskbarProgressForTesting(gone, &p));
  EXPECT_EQ(p.state, win32::TBPF_NOPROGRESS);
  win32::CoUninitialize();
}

TEST_F(WindowPlacementTest, TheInterfaceSizeIsAnnouncedAsAPercentage) {
  float told = 0;
  window.SetInterfaceScaleCallback([&](float scale) { told = scale; });
  window.SetInterfaceScale(1.15f);
  EXPECT_FLOAT_EQ(told, 1.15f);
  EXPECT_EQ(window.LastAnnouncement(), L"Interface size 115%");
  EXPECT_TRUE(window.StepInterfaceScale(-1));
  EXPECT_FLOAT_EQ(UiScale(), 1.0f);
  EXPECT_EQ(window.LastAnnouncement(), L"Interface size 100%");
  window.SetInterfaceScale(2.0f);
  EXPECT_FALSE(window.StepInterfaceScale(1)) << "already the largest";
  window.SetInterfaceScale(1.0f);
}

TEST_F(WindowPlacementTest, TheFrameGoesDarkForADarkBackground) {
  struct DefaultPresetAfter {
    ~DefaultPresetAfter() { ApplyThemePreset("default"); }
  } restore;
  bool seen[2] = {false, false};
  // The frame follows each theme change.
  for (const char* preset : {"default", "light", "default"}) {
    ASSERT_TRUE(ApplyThemePreset(preset));
    win32::DWORD dark = 7;
    ASSERT_TRUE(win32::DwmAttributeForTesting(window.NativeHandle(), win32::DWMWA_USE_IMMERSIVE_DARK_MODE, &dark));
    const Color& bg = ThemeColorAt(CurrentTheme(), 0);
    const bool dark_background = 0.2126f * bg.r + 0.7152f * bg.g + 0.0722f * bg.b < 0.5f;
    EXPECT_EQ(dark != 0, dark_background) << preset;
    seen[dark_background ? 1 : 0] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "one light and one dark background";
}

}  // namespace
}  // namespace vx::ui
