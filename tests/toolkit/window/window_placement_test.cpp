// Placement, fullscreen, topmost, frame attributes, taskbar progress and the
// interface size on the headless desktop.
#include <gtest/gtest.h>

#include "platform/win32/desktop.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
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

// Mirrors the rule that a placement with a width or height below 1 is ignored; the show test uses
// it to pick the cases whose position can be checked.
bool IsUsablePlacement(const WindowPlacement& p) { return p.width >= 1 && p.height >= 1; }

class WindowPlacementTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(window.Create(L"placed", 800, 600, {.noRenderer = true}));
    window.SetClientSize(800, 600);
  }
  win32::RECT Rect() {
    win32::RECT r{};
    // This cannot be an ASSERT: that macro returns without a value, which does not compile in a
    // function returning a RECT.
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
  // The primary work area is 1920 x 1040. The first placement is cut to that size; the second
  // keeps its size and is centred, at (1920 - 400) / 2 = 760 and (1040 - 200) / 2 = 420. The third
  // lies on the monitor and is taken as it stands.
  const Case cases[] = {
      {{.x = 5000, .y = 5000, .width = 3000, .height = 2000}, {0, 0, 1920, 1040}},
      {{.x = 5000, .y = 5000, .width = 400, .height = 200}, {760, 420, 1160, 620}},
      {{.x = 100, .y = 100, .width = 800, .height = 600}, {100, 100, 900, 700}},
  };
  // The cases share one window, and their order matters: the last leaves it at 100, 100, the
  // position the invalid placements below must not change.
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
  for (const WindowPlacement& empty : {WindowPlacement{.x = 10, .y = 10, .width = 0, .height = 50},
                                       WindowPlacement{.x = 10, .y = 10, .width = 50, .height = 0}}) {
    window.RestorePlacement(empty);
    EXPECT_EQ(Rect().left, 100) << "an invalid placement changes nothing: " << empty.width << "x" << empty.height;
  }
  // A window never opened cannot go fullscreen.
  Window unopened;
  unopened.SetFullscreen(true);
  EXPECT_FALSE(unopened.IsFullscreen());
}

TEST_F(WindowPlacementTest, ARestoreWithoutMaximizedUnmaximizes) {
  window.RestorePlacement({.x = 50, .y = 60, .width = 700, .height = 500, .maximized = true});
  EXPECT_TRUE(win32::IsZoomed(window.NativeHandle()));
  EXPECT_TRUE(window.GetPlacement().maximized);
  // Leaving out the maximized field means false, and a restore applies that too instead of keeping
  // the current state. The window then returns to the placement's own rectangle.
  window.RestorePlacement({.x = 50, .y = 60, .width = 700, .height = 500});
  EXPECT_FALSE(win32::IsZoomed(window.NativeHandle()));
  EXPECT_EQ(Rect().left, 50);
}

TEST_F(WindowPlacementTest, ShowingWithAPlacementRestoresItAndShowsMaximizedWithoutOne) {
  struct Case {
    const char* name;
    bool has_placement;
    WindowPlacement placement;
    bool zoomed;
  };
  const Case cases[] = {
      {"no placement", false, {}, true},
      {"an empty placement", true, {.x = 10, .y = 10, .width = 0, .height = 50}, true},
      {"a normal placement", true, {.x = 100, .y = 80, .width = 640, .height = 480}, false},
      {"a maximized placement", true, {.x = 100, .y = 80, .width = 640, .height = 480, .maximized = true}, true},
  };
  for (const Case& c : cases) {
    Window shown;
    ASSERT_TRUE(shown.Create(L"shown", 300, 200, {.secondary = true, .noRenderer = true}));
    // A null pointer and an unusable placement lead to the same result: the window is shown
    // maximized.
    shown.ShowWithPlacement(300, 200, c.has_placement ? &c.placement : nullptr);
    win32::HWND hwnd = shown.NativeHandle();
    EXPECT_TRUE(win32::IsWindowVisible(hwnd)) << c.name;
    EXPECT_EQ(win32::IsZoomed(hwnd) != 0, c.zoomed) << c.name;
    // For the maximized case these checks show that GetPlacement answers the rectangle the window
    // would restore to, not the one it fills while maximized.
    if (IsUsablePlacement(c.placement)) {
      EXPECT_EQ(shown.GetPlacement().x, 100) << c.name;
      EXPECT_EQ(shown.GetPlacement().width, 640) << c.name;
    }
  }
}

TEST_F(WindowPlacementTest, TestModeShowsTheSizeAtTheMonitorScaleCentredAndInFront) {
  win32::MonitorDesc monitor;
  monitor.rect = {0, 0, 1920, 1080};
  monitor.work = {0, 0, 1920, 1040};
  monitor.dpi = 144;
  win32::headless::SetMonitors({monitor});
  SetTestMode(true);
  // An emulated scale of 1.0 stands until the show reads the monitor's again.
  ASSERT_EQ(win32::SendMessageW(window.NativeHandle(), win32::WM_APP + 5, 100, 0), 1);
  // A second window takes the foreground first, so the last check shows that the call itself
  // brings the tested window to the front.
  Window other;
  ASSERT_TRUE(other.Create(L"other", 200, 100, {.secondary = true, .noRenderer = true}));
  win32::ShowWindow(other.NativeHandle(), win32::SW_SHOW);
  win32::SetForegroundWindow(other.NativeHandle());

  // Position, size and the maximized flag all differ from what the show should give, so using any
  // of them would fail a check below.
  const WindowPlacement ignored{.x = 5, .y = 5, .width = 700, .height = 500, .maximized = true};
  window.ShowWithPlacement(400, 300, &ignored);
  EXPECT_FLOAT_EQ(window.DpiScale(), 1.5f);
  // 144 dpi is 144 / 96 = 1.5, so 400 x 300 becomes 600 x 450 pixels. Centred in the work area,
  // the left edge is (1920 - 600) / 2 = 660 and the top (1040 - 450) / 2 = 295.
  win32::RECT r = Rect();
  EXPECT_EQ(r.left, 660);
  EXPECT_EQ(r.top, 295);
  EXPECT_EQ(r.right, 1260);
  EXPECT_EQ(r.bottom, 745);
  EXPECT_FALSE(win32::IsZoomed(window.NativeHandle()));
  EXPECT_TRUE(win32::IsWindowVisible(window.NativeHandle()));
  EXPECT_EQ(win32::GetForegroundWindow(), window.NativeHandle());
}

TEST_F(WindowPlacementTest, FullscreenCoversTheMonitorOnceAndGivesBackTheWindow) {
  window.RestorePlacement({.x = 100, .y = 80, .width = 640, .height = 480});
  auto style = win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE);
  window.SetFullscreen(true);
  // The repeated call must do nothing. If it saved the window's state again, it would store the
  // fullscreen rectangle as the windowed one, and leaving fullscreen could not return to 100, 80.
  window.SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  win32::RECT r = Rect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1920);
  // The full monitor height, not the 1040 of the work area: fullscreen covers the taskbar's strip
  // as well.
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

TEST_F(WindowPlacementTest, FullscreenDropsThePaintedCaptionAndLeavingBringsItBack) {
  Window painted;
  ASSERT_TRUE(painted.Create(L"painted", 300, 200, {.secondary = true, .noRenderer = true, .frameless = true}));
  auto content = std::make_shared<testing::RecordingElement>();
  painted.SetContent(content);
  // Root gives the caption's host while the caption is painted and the content itself in
  // fullscreen, so comparing the two pointers tells whether the caption is there.
  ASSERT_NE(painted.Root(), content.get()) << "a caption is hosted above the content";
  painted.SetFullscreen(true);
  EXPECT_EQ(painted.Root(), content.get());
  painted.SetFullscreen(false);
  EXPECT_NE(painted.Root(), content.get());
}

TEST_F(WindowPlacementTest, AWindowClosedInFullscreenRecordsThePlacementItGoesBackTo) {
  window.RestorePlacement({.x = 100, .y = 80, .width = 640, .height = 480});
  window.SetFullscreen(true);
  win32::DestroyWindow(window.NativeHandle());
  win32::MSG quit{};
  // Takes a WM_QUIT that the closing may have posted off the thread's queue, so that it cannot end
  // a message loop in a later test. PeekMessageW does not wait, so an empty queue is fine.
  win32::PeekMessageW(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE);
  const WindowPlacement& last = window.LastPlacement();
  EXPECT_EQ(window.GetPlacement().x, 100) << "a window without a handle answers its last placement";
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
  // Reading the count also refreshes p. Between two calls of this lambda p keeps the older
  // snapshot, so the checks of its fields have to follow a call.
  auto calls = [&] {
    EXPECT_TRUE(win32::TaskbarProgressForTesting(hwnd, &p));
    return p.calls;
  };
  // A change that is sent costs two calls, one for the state and one for the value, so the count
  // rises in steps of 2 until the indeterminate state, which has no value to send.
  window.SetTaskbarProgress(1, 0.5f);
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(p.completed, 500u);
  EXPECT_EQ(p.total, 1000u);
  window.SetTaskbarProgress(1, 0.5003f);
  EXPECT_EQ(calls(), 2) << "below the step: not sent";
  window.SetTaskbarProgress(1, 0.501f);
  EXPECT_EQ(calls(), 4);
  // The change is measured from the last value sent, 0.501, so 0.0014 is enough to send. 499.6
  // then rounds to 500, where cutting off the fraction would give 499.
  window.SetTaskbarProgress(1, 0.4996f);
  EXPECT_EQ(calls(), 6);
  EXPECT_EQ(p.completed, 500u);
  window.SetTaskbarProgress(1, 7.0f);
  EXPECT_EQ(calls(), 8);
  EXPECT_EQ(p.completed, 1000u);
  window.SetTaskbarProgress(1, 1.0f);
  EXPECT_EQ(calls(), 8) << "the value was clamped to 1 already";
  window.SetTaskbarProgress(4, 0.1f);
  window.SetTaskbarProgress(4, 0.9f);
  EXPECT_EQ(calls(), 9) << "indeterminate sends the state once";
  EXPECT_EQ(p.state, win32::TBPF_INDETERMINATE);
  window.SetTaskbarProgress(0, 0);
  // p still holds the snapshot from before the change; the next line refreshes it.
  EXPECT_EQ(p.state, win32::TBPF_INDETERMINATE);
  calls();
  EXPECT_EQ(p.state, win32::TBPF_NOPROGRESS);
  // A window that goes while it shows progress takes the indicator with it.
  win32::HWND gone = nullptr;
  {
    Window busy;
    ASSERT_TRUE(busy.Create(L"busy", 200, 100, {.secondary = true, .noRenderer = true}));
    // The handle is copied out because it is needed after the block, when the window's destructor
    // has run and the progress state is read once more.
    gone = busy.NativeHandle();
    busy.SetTaskbarProgress(3, 0.25f);
    ASSERT_TRUE(win32::TaskbarProgressForTesting(gone, &p));
    EXPECT_EQ(p.state, win32::TBPF_PAUSED);
    busy.SetTaskbarProgress(2, 0.25f);
    ASSERT_TRUE(win32::TaskbarProgressForTesting(gone, &p));
    EXPECT_EQ(p.state, win32::TBPF_ERROR);
  }
  ASSERT_TRUE(win32::TaskbarProgressForTesting(gone, &p));
  EXPECT_EQ(p.state, win32::TBPF_NOPROGRESS);
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 100, 50, WindowOptions{.noRenderer = true, .ownedPopup = true, .owner = &window}));
  popup.SetTaskbarProgress(1, 0.5f);
  EXPECT_FALSE(win32::TaskbarProgressForTesting(popup.NativeHandle(), &p)) << "an owned popup has no taskbar button";
  win32::CoUninitialize();
}

TEST_F(WindowPlacementTest, TheInterfaceSizeIsAnnouncedAsAPercentage) {
  float told = 0;
  window.SetInterfaceScaleCallback([&](float scale) { told = scale; });
  Window other;
  ASSERT_TRUE(other.Create(L"other", 200, 100, {.secondary = true, .noRenderer = true}));
  auto content = std::make_shared<testing::RecordingElement>();
  other.SetContent(content);
  // Lays the tree out now, so that the count taken next is a settled baseline and any later
  // measure comes from the scale change.
  other.Relayout();
  const int measured = content->measures;
  window.SetInterfaceScale(1.15f);
  EXPECT_GT(content->measures, measured) << "every window of the thread measures again";
  EXPECT_FLOAT_EQ(told, 1.15f);
  EXPECT_EQ(window.LastAnnouncement(), L"Interface size 115%");
  // A minimized window cannot lay out now: its tree stays marked for the next layout.
  win32::ShowWindow(other.NativeHandle(), win32::SW_MINIMIZE);
  // The measure flag must be clear before the step; otherwise finding it set afterwards would
  // prove nothing.
  ASSERT_EQ(other.Root()->DirtyFlags() & kDirtyMeasure, 0u);
  EXPECT_TRUE(window.StepInterfaceScale(-1));
  EXPECT_EQ(other.Root()->DirtyFlags() & (kDirtyMeasure | kDirtyArrange), kDirtyMeasure | kDirtyArrange);
  EXPECT_FLOAT_EQ(UiScale(), 1.0f);
  EXPECT_EQ(window.LastAnnouncement(), L"Interface size 100%");
  window.SetInterfaceScale(2.0f);
  EXPECT_FALSE(window.StepInterfaceScale(1)) << "already the largest";
  // The scale is shared beyond this window, so it goes back to 1 for the tests that follow.
  window.SetInterfaceScale(1.0f);
}

TEST_F(WindowPlacementTest, TheFrameGoesDarkForADarkBackground) {
  struct DefaultPresetAfter {
    // Putting the preset back in a destructor covers the early return of a failed ASSERT too, so
    // the changed theme does not leak into other tests.
    ~DefaultPresetAfter() { ApplyThemePreset("default"); }
  } restore;
  bool seen[2] = {false, false};
  // The frame follows each theme change.
  for (const char* preset : {"default", "light", "default"}) {
    ASSERT_TRUE(ApplyThemePreset(preset));
    win32::DWORD dark = 7;
    ASSERT_TRUE(win32::DwmAttributeForTesting(window.NativeHandle(), win32::DWMWA_USE_IMMERSIVE_DARK_MODE, &dark));
    const Color& bg = ThemeColorAt(CurrentTheme(), 0);
    // Relative luminance with the Rec. 709 weights, which add up to 1; below one half the
    // background counts as dark.
    const bool dark_background = 0.2126f * bg.r + 0.7152f * bg.g + 0.0722f * bg.b < 0.5f;
    EXPECT_EQ(dark != 0, dark_background) << preset;
    seen[dark_background ? 1 : 0] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "one light and one dark background";
  Theme green = CurrentTheme();
  // Pure green has a luminance of 0.7152, above one half, and so counts as light. A plain average
  // of the channels would be 1 / 3 and call it dark.
  ThemeColorAt(green, 0) = Color{0, 1, 0, 1};
  SetTheme(green);
  // Starts at a value other than 0, so the 0 expected below must come from the query.
  win32::DWORD dark = 7;
  ASSERT_TRUE(win32::DwmAttributeForTesting(window.NativeHandle(), win32::DWMWA_USE_IMMERSIVE_DARK_MODE, &dark));
  EXPECT_EQ(dark, 0u) << "green weighs most in the luminance: a light frame";
}

TEST_F(WindowPlacementTest, APaintedCaptionExtendsTheFrameIntoTheClientArea) {
  // The margins start at 1 so that the zeros checked at the end are real answers. The frameless
  // window has an extension on record even though all four of its margins are 0.
  win32::MARGINS m{1, 1, 1, 1};
  EXPECT_FALSE(win32::DwmFrameExtensionForTesting(window.NativeHandle(), &m)) << "a system frame is left alone";
  Window painted;
  ASSERT_TRUE(painted.Create(L"painted", 300, 200, {.secondary = true, .noRenderer = true, .frameless = true}));
  ASSERT_TRUE(win32::DwmFrameExtensionForTesting(painted.NativeHandle(), &m));
  EXPECT_EQ(m.cxLeftWidth, 0);
  EXPECT_EQ(m.cxRightWidth, 0);
  EXPECT_EQ(m.cyTopHeight, 0);
  EXPECT_EQ(m.cyBottomHeight, 0);
}

}  // namespace
}  // namespace vx::ui
