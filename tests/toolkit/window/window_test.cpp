// The window object on the headless desktop: lifetime and the thread's list,
// creation options, client size and placement, conversions, the display rate,
// the window procedure's answers, redraw requests and their requesters,
// painting with its retry, snapshots, the tick rate and the test probes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/utf.h"
#include "platform/d2d/dxgi.h"
#include "platform/d2d/fault.h"
#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/graphics_device_provider.h"

namespace vx::ui {
namespace {

using testing::RecordingElement;
using testing::WindowFixture;

// One monitor of the given size and DPI, its work area inset as given.
void OneMonitor(win32::RECT screen, win32::RECT work, win32::UINT dpi, win32::UINT refresh = 60) {
  win32::MonitorDesc m;
  m.rect = screen;
  m.work = work;
  m.dpi = dpi;
  m.refresh_hz = refresh;
  m.device_name = L"\\\\.\\DISPLAY1";
  // The new list replaces the old one, so a test can call this again to change the screen under a
  // living window.
  win32::headless::SetMonitors({m});
}

// Two 1920 x 1080 monitors side by side, the first at 96 DPI.
void TwoMonitors(win32::UINT second_dpi, win32::UINT first_refresh, win32::UINT second_refresh) {
  win32::MonitorDesc primary;
  primary.rect = primary.work = {0, 0, 1920, 1080};
  primary.refresh_hz = first_refresh;
  primary.device_name = L"\\\\.\\DISPLAY1";
  // The copy carries over whatever is not set again below, so the monitors differ only in place,
  // DPI, refresh rate and name.
  win32::MonitorDesc second = primary;
  // The second monitor starts at x = 1920, where the first ends, so a window placed at x = 2000 is
  // on it.
  second.rect = second.work = {1920, 0, 3840, 1080};
  second.dpi = second_dpi;
  second.refresh_hz = second_refresh;
  second.device_name = L"\\\\.\\DISPLAY2";
  win32::headless::SetMonitors({primary, second});
}

// The rectangle is in screen pixels and includes the frame. If the call fails, the test is marked
// failed and the caller gets an empty rectangle.
win32::RECT WindowRect(const Window& w) {
  win32::RECT r{};
  EXPECT_TRUE(win32::GetWindowRect(w.NativeHandle(), &r));
  return r;
}

// Packs two 16-bit halves the way window messages carry them, x or width low and y or height high:
// MakeLong(500, 300) is 300 * 65536 + 500 = 19661300. The mask on low keeps a negative value from
// spilling into the high half, and the unsigned cast keeps the shift defined for large high
// values.
std::intptr_t MakeLong(int low, int high) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | (low & 0xFFFF));
}

using WindowTest = WindowFixture;

TEST_F(WindowTest, AWindowNeverCreatedOnlyLeavesTheThreadsListAndListeners) {
  auto before = Window::ThreadWindows().size();
  {
    // The inner scope ends the window before the last checks, so they see the list and the
    // listeners after its destructor.
    Window w;
    ASSERT_EQ(Window::ThreadWindows().size(), before + 1);
    EXPECT_EQ(Window::ThreadWindows().back(), &w);
    EXPECT_EQ(w.NativeHandle(), nullptr);
    EXPECT_TRUE(w.Lifetime()->window == &w);
  }
  EXPECT_EQ(Window::ThreadWindows().size(), before);
  // The listeners are gone: notifying reaches no destroyed window.
  NotifyThemeChanged();
  NotifyLanguageChanged();
}

TEST_F(WindowTest, DestructionClearsTheLifetimeAndDestroysTheNativeWindow) {
  std::shared_ptr<AccessibilityLifetime> lifetime;
  win32::HWND hwnd = nullptr;
  {
    Window w;
    ASSERT_TRUE(w.Create(L"gone", 100, 80, {.secondary = true}));
    hwnd = w.NativeHandle();
    // The lifetime is shared, so this copy outlives the window and can show what the destructor
    // wrote into it.
    lifetime = w.Lifetime();
    w.SetContent(std::make_shared<Element>());
    EXPECT_EQ(lifetime->generation, 2u) << "the root rebuild counts";
  }
  EXPECT_EQ(lifetime->window, nullptr);
  // Setting the content brought the count to 2 and destruction adds one more, so a holder that
  // noted the earlier number can tell that its tree is gone.
  EXPECT_EQ(lifetime->generation, 3u);
  EXPECT_FALSE(win32::IsWindow(hwnd));
  win32::MSG m;
  // A quit message belongs to the thread and not to a window, so the peek passes no handle and
  // filters for WM_QUIT alone.
  EXPECT_FALSE(win32::PeekMessageW(&m, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_NOREMOVE))
      << "a secondary window posts no quit";
}

TEST_F(WindowTest, DestroyingTheMainWindowPostsQuitAndASecondaryDoesNot) {
  struct Case {
    WindowOptions options;
    bool quits;
  };
  // Each of the three options is enough by itself to make a window secondary; only the window with
  // none of them ends the program.
  const Case cases[] = {
      {{}, true},
      {{.secondary = true}, false},
      {{.ownedPopup = true}, false},
      {{.toolPopup = true}, false},
  };
  for (const Case& c : cases) {
    Window w;
    ASSERT_TRUE(w.Create(L"close", 100, 80, c.options));
    EXPECT_EQ(w.IsSecondary(), !c.quits);
    // Only the native window is destroyed here. The object lives on, so the placement it recorded
    // can still be read below.
    win32::DestroyWindow(w.NativeHandle());
    win32::MSG m{};
    // The quit message is taken off the queue. The main window is the first case, and a quit left
    // behind would be found again by the secondary ones.
    bool quit = win32::PeekMessageW(&m, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE);
    EXPECT_EQ(quit, c.quits);
    if (quit) {
      EXPECT_EQ(m.wParam, 0u);
    }
    EXPECT_GT(w.LastPlacement().width, 0) << "recorded when the native window went";
  }
}

TEST_F(WindowTest, TheCloseHandlerDecidesWhetherTheWindowCloses) {
  struct Case {
    bool has_handler;
    bool answer;
    bool closes;
  };
  // Without a handler the window closes; with one, false keeps it open and true lets it close.
  const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    Window w;
    ASSERT_TRUE(w.Create(L"close", 100, 80, {.secondary = true}));
    int asked = 0;
    if (c.has_handler) {
      w.SetCloseHandler([&] {
        ++asked;
        return c.answer;
      });
    }
    // The message is answered with 0 whatever the handler decides; only the fate of the native
    // window differs.
    EXPECT_EQ(w.HandleMessage(win32::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(asked, c.has_handler ? 1 : 0);
    // IsWindow is false for a null handle and for a destroyed one, so the check does not depend on
    // whether the object has cleared its handle.
    EXPECT_EQ(win32::IsWindow(w.NativeHandle()) != 0, !c.closes);
  }
}

// An owned popup with no content yet loses the capture to another window
// quietly.
TEST_F(WindowTest, AnEmptyOwnedPopupLosesTheCaptureQuietly) {
  Window owner;
  ASSERT_TRUE(owner.Create(L"owner", 200, 100, {.secondary = true, .noRenderer = true}));
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 50, 30, {.noRenderer = true, .ownedPopup = true, .owner = &owner}));
  ASSERT_EQ(popup.Root(), nullptr);
  win32::SetCapture(popup.NativeHandle());
  // The second SetCapture takes the capture from the popup, which has to cope with the loss while
  // its Root is still null.
  win32::SetCapture(owner.NativeHandle());
  win32::testing::Pump();
  EXPECT_EQ(win32::GetCapture(), owner.NativeHandle());
}

TEST_F(WindowTest, AnOwnedPopupGetsItsRoundedPositionExactPixelSizeNoActivationAndNoDropTarget) {
  // 144 DPI gives a scale of 1.5, so sizes in units and sizes in pixels differ throughout the
  // test.
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144);
  Window owner;
  ASSERT_TRUE(owner.CreateWithDefaults(L"owner", 400, 300));
  owner.SetClientSize(400, 300);
  owner.ShowAndActivate();
  ASSERT_TRUE(owner.IsForeground());
  Window popup;
  // The size is given in units and scaled, but the position is already in screen pixels and only
  // rounded: 1500.4 becomes 1500 and 80.6 becomes 81, with no factor of 1.5.
  ASSERT_TRUE(popup.Create(L"popup", 33, 21,
                           {.ownedPopup = true, .owner = &owner, .position = {1500.4f, 80.6f}}));
  popup.ShowInactive();
  EXPECT_FLOAT_EQ(popup.DpiScale(), 1.5f);
  win32::RECT r = WindowRect(popup);
  EXPECT_EQ(r.left, 1500);
  EXPECT_EQ(r.top, 81);
  EXPECT_EQ(r.right - r.left, 50);  // lroundf(33 * 1.5) = 50 (49.5 rounds away from 0)
  EXPECT_EQ(r.bottom - r.top, 32);  // lroundf(31.5)
  EXPECT_EQ(popup.ClientWidth(), 50);
  EXPECT_EQ(popup.ClientHeight(), 32);
  EXPECT_EQ(win32::GetWindow(popup.NativeHandle(), win32::GW_OWNER), owner.NativeHandle());
  EXPECT_TRUE(owner.IsForeground()) << "showing the popup does not activate it";
  // The click lands 5 pixels inside the popup. The queue is pumped before the check, so an
  // activation caused by the click would have happened by then.
  win32::headless::Click(r.left + 5, r.top + 5);
  win32::testing::Pump();
  EXPECT_TRUE(owner.IsForeground()) << "nor does clicking it";
  EXPECT_FALSE(popup.HasPaintedCaption());
  EXPECT_FALSE(popup.IsTooltipWindow());
  for (bool owned : {false, true}) {
    Window marked;
    // Both rounds set the tooltip mark and the secondary option, so ownedPopup alone decides the
    // answer.
    WindowOptions options{.secondary = true, .ownedPopup = owned, .owner = &owner, .tooltipMark = true};
    ASSERT_TRUE(marked.Create(L"marked", 10, 10, options));
    EXPECT_EQ(marked.IsTooltipWindow(), owned) << "the mark counts only on an owned popup";
  }

  // A file dragged over the popup finds no drop target; the owner has one
  // (which takes nothing yet).
  auto over = [](const Window& w) {
    // Plays a file drag to a point 10 pixels inside the window's corner, which then leaves without
    // dropping.
    win32::RECT wr = WindowRect(w);
    win32::POINT p{wr.left + 10, wr.top + 10};
    return win32::headless::PlayFileDrag({L"/tmp/x.txt"}, {p}, 0, win32::headless::Ending::Leave);
  };
  // E_FAIL means that no drop target was found under the point. The owner's S_OK with
  // DROPEFFECT_NONE is different: a target is there and declines the files.
  EXPECT_EQ(over(popup).result, win32::E_FAIL);
  auto played = over(owner);
  EXPECT_EQ(played.result, win32::S_OK);
  ASSERT_FALSE(played.effects.empty());
  EXPECT_EQ(played.effects[0], win32::DROPEFFECT_NONE);
}

TEST_F(WindowTest, APopupOnAMonitorOfAnotherDpiTakesThatMonitorsScale) {
  TwoMonitors(192, 60, 60);
  Window popup;
  // x = 2000 lies on the second monitor, whose 192 DPI is a scale of 2, so 20 x 10 units become 40
  // x 20 pixels. Scaling by the primary monitor would leave them at 20 x 10.
  ASSERT_TRUE(popup.Create(L"popup", 20, 10, {.position = {2000, 100}, .toolPopup = true}));
  EXPECT_FLOAT_EQ(popup.DpiScale(), 2.0f);
  EXPECT_EQ(popup.ClientWidth(), 40);
  EXPECT_EQ(popup.ClientHeight(), 20);
  EXPECT_FLOAT_EQ(popup.WindowRenderer()->Dpi(), 192);
}

TEST_F(WindowTest, TopmostWindowsStayAboveAWindowActivatedOverThem) {
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96);
  const WindowOptions cases[] = {{.position = {100, 100}, .topmost = true, .toolPopup = true},
                                 {.secondary = true, .topmost = true}};
  for (const WindowOptions& options : cases) {
    Window top;
    ASSERT_TRUE(top.Create(L"top", 120, 90, options));
    top.ShowInactive();
    const win32::RECT r = WindowRect(top);
    Window cover;
    // The cover gets exactly the other window's rectangle. At 96 DPI a unit is a pixel, so the
    // pixel size can be passed on as it is.
    ASSERT_TRUE(cover.Create(L"cover", r.right - r.left, r.bottom - r.top,
                             {.position = {static_cast<float>(r.left), static_cast<float>(r.top)}, .toolPopup = true}));
    // The cover is both shown later and activated, which would put it in front of a window that is
    // not topmost.
    cover.ShowAndActivate();
    EXPECT_TRUE(top.IsWindowAtScreenPoint({static_cast<float>(r.left + 5), static_cast<float>(r.top + 5)}))
        << (options.toolPopup ? "tool popup" : "main window");
  }
}

TEST_F(WindowTest, AMainWindowShowsIconResource101ElseTheClassKeepsTheApplicationIcon) {
  // Made before the icon resource is registered, so this window shows the case without one.
  Window plain;
  ASSERT_TRUE(plain.CreateWithDefaults(L"no icon", 100, 100));
  EXPECT_EQ(win32::SendMessageW(plain.NativeHandle(), win32::WM_GETICON, win32::ICON_BIG, 0), 0);

  const std::uint8_t pixel[] = {0x10, 0x20, 0x30, 0xFF};
  ASSERT_TRUE(win32::RegisterIconResource(101, 1, 1, pixel));
  // With LR_SHARED a repeated load of the same resource gives the same handle, so comparing
  // handles shows that the window uses resource 101.
  auto icon = win32::LoadImageW(nullptr, win32::MAKEINTRESOURCEW(101), win32::IMAGE_ICON, 0, 0, win32::LR_SHARED);
  ASSERT_NE(icon, nullptr);
  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"icon", 100, 100));
  for (auto which : {win32::ICON_BIG, win32::ICON_SMALL})
    EXPECT_EQ(win32::SendMessageW(main.NativeHandle(), win32::WM_GETICON, which, 0),
              reinterpret_cast<win32::LRESULT>(icon));
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 10, 10, {.ownedPopup = true, .owner = &main}));
  EXPECT_EQ(win32::SendMessageW(popup.NativeHandle(), win32::WM_GETICON, win32::ICON_BIG, 0), 0)
      << "popups get no window icon";
}

TEST_F(WindowTest, SetClientSizeCentresInTheWorkAreaOrTakesItsTopLeftWhenTooSmall) {
  struct Case {
    win32::RECT work;
    bool centred;
  };
  // The second work area is 470 x 360 (500 - 30 by 400 - 40), too small for a 640 x 400 client, so
  // the window takes its corner at (30, 40).
  const Case cases[] = {{{0, 0, 1920, 1040}, true}, {{30, 40, 500, 400}, false}};
  for (const Case& c : cases) {
    OneMonitor({0, 0, 1920, 1080}, c.work, 96);
    Window w;
    ASSERT_TRUE(w.CreateWithDefaults(L"sized", 640, 400));
    w.SetClientSize(640, 400);
    EXPECT_EQ(w.ClientWidth(), 640);
    EXPECT_EQ(w.ClientHeight(), 400);
    // CreateWithDefaults leaves the window hidden; setting the client size shows it.
    EXPECT_FALSE(w.IsHidden());
    win32::RECT r = WindowRect(w);
    int outer_w = r.right - r.left;
    int outer_h = r.bottom - r.top;
    EXPECT_GT(outer_w, 640);
    if (c.centred) {
      // The outer size is what gets centred, frame included, so the offset is computed from
      // outer_w and not from the client's 640.
      EXPECT_EQ(r.left, (1920 - outer_w) / 2);
      EXPECT_EQ(r.top, (1040 - outer_h) / 2);
    } else {
      EXPECT_EQ(r.left, 30);
      EXPECT_EQ(r.top, 40);
    }
    EXPECT_FLOAT_EQ(w.OuterSize().width, static_cast<float>(outer_w));
    // Sizes below 1 are ignored.
    w.SetClientSize(0, 300);
    EXPECT_EQ(w.ClientWidth(), 640);
    // The height is read back instead of assumed, so the check below says only that a rejected
    // size changes nothing. One bad dimension rejects the whole request, the good one too.
    const std::int32_t height = w.ClientHeight();
    w.SetClientSize(300, 0);
    EXPECT_EQ(w.ClientWidth(), 640);
    EXPECT_EQ(w.ClientHeight(), height);
    // A window not made yet has no size to set.
    Window unmade;
    unmade.SetClientSize(300, 200);
    EXPECT_EQ(unmade.ClientWidth(), 0);
  }
  Window maximized;
  ASSERT_TRUE(maximized.CreateWithDefaults(L"maximized", 640, 400));
  maximized.ShowMaximized();
  // Asserted first, because the check that the window is no longer maximized would mean nothing if
  // it never had been.
  ASSERT_TRUE(win32::IsZoomed(maximized.NativeHandle()));
  maximized.SetClientSize(300, 200);
  EXPECT_FALSE(win32::IsZoomed(maximized.NativeHandle())) << "the window is restored to its new size";
  EXPECT_EQ(maximized.ClientWidth(), 300);

  Window gone;
  ASSERT_TRUE(gone.Create(L"gone", 300, 200, {.secondary = true}));
  gone.SetClientSize(300, 200);
  // Taken while the native window still exists, to compare with what OuterSize answers once only
  // the recorded placement is left.
  const Size outer = gone.OuterSize();
  win32::DestroyWindow(gone.NativeHandle());
  EXPECT_FLOAT_EQ(gone.OuterSize().width, outer.width) << "the placement recorded when the window went";
  EXPECT_FLOAT_EQ(gone.OuterSize().height, outer.height);
}

TEST_F(WindowTest, TheShowOperationsShowHideAndActivate) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"shown", 200, 100));
  // Creation alone does not show the window.
  EXPECT_TRUE(w.IsHidden());
  w.ShowAndActivate();
  EXPECT_FALSE(w.IsHidden());
  EXPECT_TRUE(w.IsForeground());
  Window other;
  ASSERT_TRUE(other.CreateWithDefaults(L"other", 200, 100));
  other.ShowAndActivate();
  EXPECT_FALSE(w.IsForeground()) << "the other window is in front";
  w.Hide();
  EXPECT_TRUE(w.IsHidden());
}

TEST_F(WindowTest, WithoutANativeWindowOperationsAnswerEmpty) {
  Window w;
  // With neither a native window nor a recorded placement, the outer size falls back to 1400 x 900
  // and not to zero.
  EXPECT_EQ(w.OuterSize().width, 1400);
  EXPECT_EQ(w.OuterSize().height, 900);
  EXPECT_EQ(w.ScreenToClient({50, 50}).x, 0);
  Rect r = w.ClientToScreenRect({1, 2, 3, 4});
  EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
  EXPECT_FALSE(w.IsWindowAtScreenPoint({5, 5}));
  EXPECT_FALSE(w.IsForeground());
  // A window that was never made counts as not hidden, so IsHidden must not be read as the
  // opposite of being on screen.
  EXPECT_FALSE(w.IsHidden());
  EXPECT_FALSE(w.EnsureRenderer());
  EXPECT_FALSE(w.SaveSnapshot(L""));
  w.RequestRedraw(nullptr);
  // The request is dropped, not kept for a window created later.
  EXPECT_FALSE(w.IsRedrawPending());
  // These calls have no visible result to compare; they only have to return without a native
  // window.
  w.SetTitle(L"none");
  w.SetClientSize(100, 100);
  w.ShowAndActivate();
  w.RefreshDisplayRate();
  EXPECT_EQ(w.DisplayRate(), 0);
  auto content = std::make_shared<RecordingElement>();
  w.SetContent(content);
  // SetContent normally lays the tree out at once. Here there is no size to lay it out in, so the
  // content is not even measured.
  EXPECT_EQ(content->measures, 0) << "no client area, no layout";
}

TEST_F(WindowTest, ConversionsScaleRoundAndOffsetByTheClientOrigin) {
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144);
  Window w;
  ASSERT_TRUE(w.Create(L"convert", 200, 100, {.position = {100, 200}, .toolPopup = true}));
  w.ShowInactive();
  // At 1.5 the left edge is 15.375 pixels and the right edge 45.375, rounded to 15 and 45. Adding
  // the origin (100, 200) gives x = 115, and the width is the difference, 30.
  Rect r = w.ClientToScreenRect({10.25f, 0, 20, 10});
  EXPECT_FLOAT_EQ(r.x, 115);
  EXPECT_FLOAT_EQ(r.y, 200);
  EXPECT_FLOAT_EQ(r.width, 30);
  EXPECT_FLOAT_EQ(r.height, 15);
  // The outer size is in units: the window is 300 x 150 pixels on screen, which is 200 x 100 at
  // 1.5.
  EXPECT_FLOAT_EQ(w.OuterSize().width, 200);
  EXPECT_FLOAT_EQ(w.OuterSize().height, 100);
  Rect rounded = w.ClientToScreenRect({10.5f, 0, 4, 2});  // corners at 15.75 and 21.75 pixels
  EXPECT_FLOAT_EQ(rounded.x, 116);
  // The edges round to 16 and 22, so x is 100 + 16 and the width is 22 - 16 = 6. The width follows
  // from the rounded edges.
  EXPECT_FLOAT_EQ(rounded.width, 6);
  // The screen point is rounded to a whole pixel first: 130.4 becomes 130, and (130 - 100) / 1.5
  // is exactly 20. Without the rounding the answer would be about 20.27.
  Point p = w.ScreenToClient({130.4f, 215});
  EXPECT_FLOAT_EQ(p.x, 20);
  EXPECT_FLOAT_EQ(p.y, 10);
  EXPECT_TRUE(w.IsWindowAtScreenPoint({101, 201}));
  EXPECT_FALSE(w.IsWindowAtScreenPoint({50, 50}));
  // The child covers the window's corner and so is what WindowFromPoint finds there. The window
  // must then look from the child to its top-level window to recognise the point as its own.
  win32::HWND child_window = win32::CreateWindowExW(0, ApplicationOptions::Current().windowClassName.c_str(), L"",
                                                    win32::WS_CHILD | win32::WS_VISIBLE, 0, 0, 20, 20,
                                                    w.NativeHandle(), nullptr, nullptr, nullptr);
  ASSERT_NE(child_window, nullptr);
  EXPECT_EQ(win32::WindowFromPoint({105, 205}), child_window);
  EXPECT_TRUE(w.IsWindowAtScreenPoint({105, 205})) << "a child window belongs to its top-level window";
  win32::DestroyWindow(child_window);

  auto root = std::make_shared<Element>();
  auto child = std::make_shared<Element>();
  root->AddChild(child);
  w.SetContent(root);
  child->Arrange({4, 2, 10, 10});
  Rect b = w.ElementBoundsToScreen(child.get());
  // (4, 2) units are (6, 3) pixels at 1.5, and the client origin (100, 200) makes them (106, 203).
  EXPECT_FLOAT_EQ(b.x, 106);
  EXPECT_FLOAT_EQ(b.y, 203);
  auto foreign = std::make_shared<Element>();
  // The foreign element has the same bounds as the child, so the empty rectangle comes from its
  // not being in this window's tree.
  foreign->Arrange({4, 2, 10, 10});
  Rect none = w.ElementBoundsToScreen(foreign.get());
  EXPECT_EQ(none.x + none.y + none.width + none.height, 0);
  EXPECT_TRUE(w.ContainsElement(child.get()));
  EXPECT_TRUE(w.IsInTree(child.get()));
  EXPECT_FALSE(w.ContainsElement(foreign.get()));
  EXPECT_FALSE(w.IsInTree(foreign.get()));
  EXPECT_FALSE(w.IsInTree(nullptr));
}

TEST_F(WindowTest, TheDisplayRateKeepsOnlyRatesFrom2To999) {
  struct Case {
    win32::UINT hz;
    double rate;
  };
  // Both ends of the range are covered along with their neighbours: 1 and 1000 are unknown, 2 and
  // 999 are kept.
  const Case cases[] = {{1, 0}, {0, 0}, {1000, 0}, {2, 2}, {75, 75}, {999, 999}};
  for (const Case& c : cases) {
    // The monitor is set up before the window, because the rate is already read by the time
    // creation returns.
    OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, c.hz);
    Window w;
    ASSERT_TRUE(w.CreateWithDefaults(L"rate", 100, 100));
    EXPECT_EQ(w.DisplayRate(), c.rate) << c.hz;
  }
}

TEST_F(WindowTest, AnUnknownRateIsReadAgainOnTheNextRefresh) {
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 1);
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"rate", 100, 100));
  ASSERT_EQ(w.DisplayRate(), 0);
  // A rate of 1 Hz counted as unknown, so the window still has no rate when the monitor starts to
  // report 144 Hz.
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 144);
  w.RefreshDisplayRate();
  EXPECT_EQ(w.DisplayRate(), 144);
  win32::headless::SetMonitors({});
  EXPECT_EQ(w.DisplayRate(), 0) << "without a monitor the rate is unknown";
}

// A display change or a move to another monitor reads the rate again and
// repaints; a setting change reads high contrast again and measures the tree
// anew; a font change makes every cached text layout stale.
TEST_F(WindowTest, DisplaySettingAndFontChangesAreTakenAtOnce) {
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 60);
  Window w;
  ASSERT_TRUE(w.Create(L"changes", 200, 100, {.position = {100, 100}, .toolPopup = true}));
  auto content = std::make_shared<RecordingElement>();
  w.SetContent(content);
  ASSERT_EQ(w.DisplayRate(), 60);
  // Painting clears the redraw that creation and SetContent asked for, so the pending redraw below
  // comes from the display change.
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  OneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 120);
  EXPECT_EQ(w.DisplayRate(), 120);
  EXPECT_TRUE(w.IsRedrawPending());
  TwoMonitors(96, 120, 144);
  // Only the position changes. The monitors report 120 and 144 Hz, so the rate shows which of them
  // the window took it from.
  win32::SetWindowPos(w.NativeHandle(), nullptr, 2000, 100, 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  EXPECT_EQ(w.DisplayRate(), 144) << "moved onto the second monitor";

  detail::SystemAppearance contrast;
  contrast.high_contrast = true;
  // Setting the appearance tells the window nothing. It is taken up when WM_SETTINGCHANGE arrives,
  // which is why the message comes after it.
  detail::SetSystemAppearanceForTesting(contrast);
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  const int measures = content->measures;
  EXPECT_EQ(w.HandleMessage(win32::WM_SETTINGCHANGE, 0, 0), 0);
  EXPECT_TRUE(IsHighContrast());
  EXPECT_TRUE(w.IsRedrawPending());
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  // The count is taken after one paint and compared after the next, so the measuring may happen
  // with the message or with the paint that follows.
  EXPECT_GT(content->measures, measures);
  detail::ClearSystemAppearanceForTesting();
  // Clearing the test appearance needs a message to take effect as well, and WM_THEMECHANGED reads
  // it again just as WM_SETTINGCHANGE does.
  w.HandleMessage(win32::WM_THEMECHANGED, 0, 0);
  EXPECT_FALSE(IsHighContrast());

  // The counter is not tied to this window, so the test compares it with its earlier value and not
  // with a fixed number.
  const std::uint64_t fonts = FontGeneration();
  EXPECT_EQ(w.HandleMessage(win32::WM_FONTCHANGE, 0, 0), 0);
  EXPECT_EQ(FontGeneration(), fonts + 1);

  // A window without content still draws its background again.
  Window bare;
  ASSERT_TRUE(bare.Create(L"bare", 100, 100, {.position = {100, 100}, .toolPopup = true}));
  bare.HandleMessage(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(bare.IsRedrawPending());
  bare.HandleMessage(win32::WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(bare.IsRedrawPending());
}

TEST_F(WindowTest, SetTickRateFallsBackTo60AndClampsTo1Through1000) {
  struct Case {
    double given;
    double kept;
  };
  // NaN, infinity, zero and negative values are no rate at all and give 60, so infinity does not
  // clamp to 1000. A positive finite rate is clamped: 0.5 becomes 1 and 5000 becomes 1000.
  const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 60},
                        {std::numeric_limits<double>::infinity(), 60},
                        {0, 60},
                        {-5, 60},
                        {0.5, 1},
                        {5000, 1000},
                        {144, 144}};
  Window w;
  for (const Case& c : cases) {
    w.SetTickRate(c.given);
    EXPECT_EQ(w.TickRate(), c.kept) << c.given;
  }
}

TEST_F(WindowTest, RedrawRequestsInvalidateOnceUntilThePaintAndCountTheFirstRequester) {
  SetTestMode(true);
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"redraw", 100, 100));
  // A redraw still pending from creation would swallow the request below, and neither the
  // invalidation nor its requester would be counted.
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  auto first = std::make_shared<Element>();
  first->SetName(L"first");
  auto before = w.ClientInvalidations();
  // Creation may already have counted requests without a source. The count is checked first
  // because at() throws for a missing key.
  auto unnamed_before = w.RedrawRequesters().count("(no source)") ? w.RedrawRequesters().at("(no source)") : 0;
  w.RequestRedraw(first.get());
  // With the first one this makes 100 requests before a paint, and they add a single invalidation.
  for (int i = 0; i < 99; ++i) w.RequestRedraw(nullptr);
  EXPECT_EQ(w.ClientInvalidations(), before + 1);
  win32::RECT update{};
  EXPECT_TRUE(win32::GetUpdateRect(w.NativeHandle(), &update, win32::FALSE));
  EXPECT_EQ(w.RedrawRequesters().at("first"), 1u);
  EXPECT_EQ(w.RedrawRequesters().at("(no source)"), unnamed_before) << "later requests are not counted";
  // The paint has to validate the client area too; an update region left behind would bring
  // WM_PAINT again and again.
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  EXPECT_FALSE(w.IsRedrawPending());
  EXPECT_FALSE(win32::GetUpdateRect(w.NativeHandle(), &update, win32::FALSE));
}

// Has neither a name nor an accessible name in the test, so its requests are filed under its class
// name, namespaces included.
class Button : public Element {};

TEST_F(WindowTest, RequestersAreNamedByNameThenClassThenAccessibleName) {
  SetTestMode(true);
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"names", 100, 100));
  auto named = std::make_shared<Element>();
  named->SetName(L"caf\u00e9");
  auto anonymous = std::make_shared<Button>();
  auto accessible = std::make_shared<Element>();
  // A plain Element with no name is not filed under its class, so this one falls through to its
  // accessible name.
  accessible->SetAccessibleName(L"Go \u2192", true);
  struct Case {
    Element* requester;
    const char* key;
  };
  // Keys are plain ASCII: the accented letter and the arrow each turn into a question mark.
  const Case cases[] = {{nullptr, "(no source)"},
                        {named.get(), "caf?"},
                        {anonymous.get(), "vx::ui::(anonymous namespace)::Button"},
                        {accessible.get(), "Go ?"}};
  for (const Case& c : cases) {
    // Only the first request after a paint is counted, so each requester needs a paint before it.
    w.HandleMessage(win32::WM_PAINT, 0, 0);
    w.RequestRedraw(c.requester);
    EXPECT_EQ(w.RedrawRequesters().count(c.key), 1u) << c.key;
  }
  SetTestMode(false);
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  w.RequestRedraw(named.get());
  // The single count is the one from the loop. Leaving test mode keeps old counts but adds none.
  EXPECT_EQ(w.RedrawRequesters().at("caf?"), 1u) << "counted only in test mode";
}

TEST_F(WindowTest, AFrameThatCannotBeginIsRetriedByTimer3) {
  Window w;
  auto content = std::make_shared<RecordingElement>();
  // With noRenderer the window has no painter, so each frame fails to begin until EnsureRenderer
  // supplies one.
  ASSERT_TRUE(w.Create(L"retry", 120, 80, {.noRenderer = true}));
  w.SetContent(content);
  w.ShowInactive();
  win32::testing::Pump();
  EXPECT_TRUE(w.IsRepaintRetryPending());
  win32::headless::Frame frame;
  EXPECT_FALSE(win32::headless::LastPresentedFrame(w.NativeHandle(), &frame));
  EXPECT_FALSE(w.PaintNow(nullptr, nullptr)) << "no painter, no frame";
  // Another failed paint while the retry waits does not put the retry off.
  win32::headless::AdvanceClock(9);
  win32::SendMessageW(w.NativeHandle(), win32::WM_PAINT, 0, 0);
  win32::headless::AdvanceClock(2);
  win32::MSG due{};
  // The peek leaves the timer message alone; the retry is then delivered by hand, so each step can
  // be checked.
  EXPECT_TRUE(win32::PeekMessageW(&due, w.NativeHandle(), win32::WM_TIMER, win32::WM_TIMER, win32::PM_NOREMOVE));
  EXPECT_EQ(due.wParam, 3u);
  // When it comes, the retry asks for a frame; the frame fails again and the
  // retry waits once more.
  ASSERT_FALSE(w.IsRedrawPending());
  w.HandleMessage(win32::WM_TIMER, 3, 0);
  EXPECT_TRUE(w.IsRedrawPending());
  win32::SendMessageW(w.NativeHandle(), win32::WM_PAINT, 0, 0);
  EXPECT_TRUE(w.IsRepaintRetryPending());
  const int measured = content->measures;
  // From here a frame can succeed, but nothing asks for one directly: the waiting retry has to
  // bring it.
  ASSERT_TRUE(w.EnsureRenderer());
  // The loop ends as soon as the retry has drawn, and gives up after 50 rounds of 5 ms so that a
  // retry that never comes fails the test instead of hanging it.
  for (int i = 0; i < 50 && w.IsRepaintRetryPending(); ++i) {
    win32::Sleep(5);
    win32::testing::Pump();
  }
  EXPECT_FALSE(w.IsRepaintRetryPending());
  ASSERT_TRUE(win32::headless::LastPresentedFrame(w.NativeHandle(), &frame));
  EXPECT_EQ(frame.width, w.ClientWidth());
  EXPECT_GE(content->paints, 1);
  EXPECT_GT(content->measures, measured) << "the new painter measures the tree again";
  const int paints = content->paints;
  // 50 ms is several times the wait of the retry, so a timer still running would show as another
  // paint.
  win32::headless::AdvanceClock(50);
  win32::testing::Pump();
  EXPECT_EQ(content->paints, paints) << "the retry timer stopped with the frame that was drawn";
}

TEST_F(WindowTest, PaintClearsToTheThemeBackgroundAndPaintsTheTree) {
  Window w;
  ASSERT_TRUE(w.Create(L"paint", 40, 30, {.toolPopup = true}));
  auto root = std::make_shared<Element>();
  auto content = std::make_shared<RecordingElement>();
  content->SetExplicitSize(10, 10);
  content->fill = {0, 1, 0, 1};
  root->AddChild(content);
  w.SetContent(root);
  FrameCapture capture;
  ASSERT_TRUE(w.Paint(nullptr, &capture));
  ASSERT_TRUE(capture.valid);
  ASSERT_EQ(capture.width, 40u);
  // Rows follow each other without padding, 4 bytes a pixel in the order blue, green, red, alpha.
  // Pixel (2, 2) starts at byte (2 * 40 + 2) * 4 = 328.
  auto pixel = [&](int x, int y) { return &capture.pixels[(static_cast<std::size_t>(y) * 40 + x) * 4]; };
  EXPECT_EQ(pixel(2, 2)[1], 255) << "the content's green";
  EXPECT_EQ(pixel(2, 2)[0], 0);
  Color bg = CurrentTheme().WindowBackground;
  // Index 2 is the red byte. The tolerance of 1.5 allows for rounding when the colour becomes a
  // byte.
  EXPECT_NEAR(pixel(35, 25)[2], bg.r * 255, 1.5) << "the theme's background outside the content";
  const auto& s = w.LastFrameStamps();
  // The stamps follow the order of a frame: layout comes before drawing begins, then the tree is
  // painted, then the frame ends. Equal stamps are accepted, since a step may take less than the
  // clock can show.
  EXPECT_LE(s.start, s.laid_out);
  EXPECT_LE(s.laid_out, s.begun);
  EXPECT_LE(s.begun, s.painted);
  EXPECT_LE(s.painted, s.ended);
}

// A provider that counts its lock calls and holds no device.
class CountingProvider : public GraphicsDeviceProvider {
 public:
  // The painter has to manage with a null device; the test still expects a finished frame.
  std::shared_ptr<d3d11::Device> D3D11Device() override { return nullptr; }
  bool Lock(std::int32_t) override {
    ++locks;
    return true;
  }
  // Not counted, so locks and unlocks balance in the test only while frames lock through Lock.
  bool TryLock() override { return true; }
  void Unlock() override { ++unlocks; }
  int locks = 0;
  int unlocks = 0;
};

TEST_F(WindowTest, AFrameWhoseEndFailsIsReportedAndPaintNowTriesAgain) {
  Window w;
  ASSERT_TRUE(w.Create(L"end", 20, 10, {.toolPopup = true}));
  // The forced result applies to one EndDraw. Paint makes a single attempt, so its frame is lost.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_FAIL);
  EXPECT_FALSE(w.Paint(nullptr, nullptr));
  // The fault has to be set again because the first one is used up. PaintNow spends it on its
  // first attempt and succeeds with the next.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_FAIL);
  EXPECT_TRUE(w.PaintNow(nullptr, nullptr)) << "the second attempt draws";
  // Fault points are not tied to this window, so one left over could reach a later test.
  d2d::testing::ClearForcedResults();
}

TEST_F(WindowTest, AProviderSetBeforeCreateReachesThePainter) {
  // Declared before the window and so destroyed after it, because the window holds only a pointer
  // to the provider.
  CountingProvider provider;
  Window w;
  // Create makes the painter, so the provider must be known before it.
  w.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(w.Create(L"provider", 20, 10, {.toolPopup = true}));
  EXPECT_EQ(w.WindowRenderer()->DeviceProvider(), &provider);
  FrameCapture capture;
  ASSERT_TRUE(w.Paint(nullptr, &capture));
  EXPECT_GE(provider.locks, 1) << "the frame locks the device";
  // Each lock must be given back, or whoever shares the device would wait for ever.
  EXPECT_EQ(provider.unlocks, provider.locks);
}

TEST_F(WindowTest, SaveSnapshotWritesAPngAndRefusesAnEmptyPath) {
  Window w;
  ASSERT_TRUE(w.Create(L"snap", 20, 10, {.toolPopup = true}));
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("window_snap_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "snap.png";
  EXPECT_TRUE(w.SaveSnapshot(PathToUtf16(file)));
  // A PNG file begins with an 8-byte signature, so a longer file holds more than that.
  EXPECT_GT(std::filesystem::file_size(file), 8u);
  EXPECT_FALSE(w.SaveSnapshot(L""));
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, SaveSnapshotToAPathThatCannotBeWrittenRetriesTheWriteNotTheFrame) {
  Window w;
  ASSERT_TRUE(w.Create(L"snap", 20, 10, {.toolPopup = true}));
  auto dir = std::filesystem::temp_directory_path() / ("window_snap_blocked_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A regular file stands where the path needs a folder, so the write fails however often it is
  // tried.
  const auto blocker = dir / "file";
  std::ofstream(blocker) << "a file, not a folder";
  const std::uint64_t before = w.Statistics().frames_rendered;
  EXPECT_FALSE(w.SaveSnapshot(PathToUtf16(blocker / "snap.png")));
  // Exactly one more frame: the picture is drawn once, and only the writing is repeated.
  EXPECT_EQ(w.Statistics().frames_rendered, before + 1) << "the failed write was retried with new frames";
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, AZeroSizeKeepsThePainterAndLayoutAndAnyOtherSizeLaysOutAgain) {
  Window w;
  ASSERT_TRUE(w.Create(L"size", 200, 100, {.toolPopup = true}));
  auto content = std::make_shared<RecordingElement>();
  w.SetContent(content);
  int arranges = content->arranges;
  // The client size follows the message even when it is zero, but the painter keeps its 200 pixels
  // and the tree its layout, so nothing is drawn or arranged into an empty area.
  w.HandleMessage(win32::WM_SIZE, 0, MakeLong(0, 300));
  EXPECT_EQ(w.ClientWidth(), 0);
  EXPECT_EQ(w.ClientHeight(), 300);
  EXPECT_EQ(w.WindowRenderer()->PixelWidth(), 200u);
  EXPECT_EQ(content->arranges, arranges);
  w.HandleMessage(win32::WM_SIZE, 0, MakeLong(300, 0));
  EXPECT_EQ(w.WindowRenderer()->PixelWidth(), 200u) << "a zero height keeps them too";
  EXPECT_EQ(content->arranges, arranges);
  w.HandleMessage(win32::WM_SIZE, 0, MakeLong(500, 300));
  EXPECT_EQ(w.WindowRenderer()->PixelWidth(), 500u);
  EXPECT_EQ(w.WindowRenderer()->PixelHeight(), 300u);
  EXPECT_FLOAT_EQ(content->Bounds().width, 500);
}

TEST_F(WindowTest, ADpiChangeRescalesMovesToTheSuggestedRectangleAndLaysOut) {
  Window w;
  ASSERT_TRUE(w.Create(L"dpi", 200, 100, {.toolPopup = true}));
  auto content = std::make_shared<RecordingElement>();
  w.SetContent(content);
  // The suggested rectangle is 600 x 450 pixels, a size the window would not arrive at by scaling
  // 200 x 100 itself, so the checks show that the suggestion is followed.
  win32::RECT suggested{50, 60, 650, 510};
  EXPECT_EQ(w.HandleMessage(win32::WM_DPICHANGED, MakeLong(144, 144), reinterpret_cast<std::intptr_t>(&suggested)),
            0);
  EXPECT_FLOAT_EQ(w.DpiScale(), 1.5f);
  EXPECT_FLOAT_EQ(w.WindowRenderer()->Dpi(), 144);
  win32::RECT r = WindowRect(w);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 650);
  EXPECT_EQ(w.ClientWidth(), 600);
  EXPECT_EQ(w.WindowRenderer()->PixelWidth(), 600u);
  EXPECT_FLOAT_EQ(content->Bounds().width, 400);  // 600 pixels at 1.5
  // 450 pixels at 1.5 are 300 units.
  EXPECT_FLOAT_EQ(content->Bounds().height, 300);
  EXPECT_FLOAT_EQ(content->DesiredSize().height, 300) << "measured at exactly the client height";
  // Arranged behind the window's back, the root is 50 wide instead of 400. No size message
  // follows, so only the paint can notice and correct it.
  content->Arrange({0, 0, 50, 50});
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  EXPECT_FLOAT_EQ(content->Bounds().width, 400) << "a paint lays out a root whose width no longer fits";
}

TEST_F(WindowTest, MessagesForAHandleWithoutAnObjectGetTheDefaultAnswer) {
  // Made by the test harness and not by a Window, so the window procedure finds no object behind
  // the handle.
  win32::HWND plain = win32::testing::MakeWindow(0, 0, 10, 10);
  // A window answers WM_ERASEBKGND with 1 itself; the default answers 0.
  EXPECT_EQ(Window::StaticWindowProc(plain, win32::WM_ERASEBKGND, 0, 0),
            win32::DefWindowProcW(plain, win32::WM_ERASEBKGND, 0, 0));
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"bound", 50, 50));
  EXPECT_EQ(Window::StaticWindowProc(w.NativeHandle(), win32::WM_ERASEBKGND, 0, 0), 1);
  // Unknown timers and device changes are simply answered with 0.
  EXPECT_EQ(w.HandleMessage(win32::WM_TIMER, 99, 0), 0);
  EXPECT_EQ(w.HandleMessage(win32::WM_DEVICECHANGE, 0, 0), 0);
}

TEST_F(WindowTest, FocusIsRememberedAcrossLosingAndRegainingTheNativeFocus) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"focus", 100, 100));
  auto root = std::make_shared<Element>();
  auto field = std::make_shared<Element>();
  auto other = std::make_shared<Element>();
  field->SetFocusable(true);
  other->SetFocusable(true);
  root->AddChild(field);
  root->AddChild(other);
  w.SetContent(root);
  const struct {
    const char* name;
    // Runs after the native focus is lost and before it returns.
    std::function<void()> meanwhile;
    Element* focused_after;
  } cases[] = {
      {"nothing changed", [] {}, field.get()},
      {"the element was hidden", [&field] { field->SetVisible(false); }, nullptr},
      {"another element took the focus", [&] { w.SetFocusedElement(other.get()); }, other.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case hides the field, and a hidden element could not take the focus at the start
    // of this one.
    field->SetVisible(true);
    w.SetFocusedElement(field.get());
    w.HandleMessage(win32::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(w.FocusedElement(), nullptr);
    // Losing the native focus clears the focused element but keeps it aside, so it can be focused
    // again later.
    EXPECT_EQ(w.RememberedFocus(), field.get());
    EXPECT_FALSE(field->HasFocusFlag());
    c.meanwhile();
    // A paint may ask for one more frame, so up to two are allowed. The redraw must be settled
    // here, or the last check could not tell who asked for it.
    for (int i = 0; i < 2 && w.IsRedrawPending(); ++i) w.HandleMessage(win32::WM_PAINT, 0, 0);
    ASSERT_FALSE(w.IsRedrawPending());
    w.HandleMessage(win32::WM_SETFOCUS, 0, 0);
    // The remembered element gets the focus back only if it can still hold it and nothing else was
    // focused in between. The memory is then dropped either way.
    EXPECT_EQ(w.FocusedElement(), c.focused_after);
    EXPECT_EQ(field->HasFocusFlag(), c.focused_after == field.get());
    EXPECT_EQ(w.RememberedFocus(), nullptr);
    EXPECT_TRUE(w.IsRedrawPending()) << "the focus cues are drawn again";
  }
}

// Marks its whole area as a window drag region, except where a child blocks it.
class DragStrip : public Element {
 public:
  bool IsWindowDragRegion(Point) override { return true; }
};
class Blocker : public Element {
 public:
  bool BlocksWindowDrag(Point) override { return true; }
};

TEST_F(WindowTest, AToolPopupsElementsMarkItsDragRegions) {
  Window w;
  // The window sits at (0, 0), so the screen coordinates in WM_NCHITTEST equal the client
  // coordinates used for the regions.
  ASSERT_TRUE(w.Create(L"tool", 200, 100, {.position = {0, 0}, .toolPopup = true}));
  auto root = std::make_shared<Element>();
  auto strip = std::make_shared<DragStrip>();
  auto blocker = std::make_shared<Blocker>();
  strip->AddChild(blocker);
  root->AddChild(strip);
  w.SetContent(root);
  strip->Arrange({0, 0, 200, 30});
  blocker->Arrange({150, 0, 50, 30});
  struct Case {
    Point at;
    bool drags;
  };
  // The first point is on the bare strip, the second on the blocker covering x from 150 to 200,
  // and the third below the strip's 30 units.
  const Case cases[] = {{{10, 10}, true}, {{160, 10}, false}, {{10, 60}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(w.IsWindowDragRegionAt(c.at), c.drags) << c.at.x << "," << c.at.y;
    auto hit = w.HandleMessage(win32::WM_NCHITTEST, 0, MakeLong(static_cast<int>(c.at.x), static_cast<int>(c.at.y)));
    EXPECT_EQ(hit, c.drags ? win32::HTCAPTION : win32::HTCLIENT);
  }
  // Fullscreen, the tool popup has no drag regions (its layout is redone:
  // the strip is placed again each time).
  auto place = [&] {
    strip->Arrange({0, 0, 200, 30});
    blocker->Arrange({150, 0, 50, 30});
  };
  w.SetFullscreen(true);
  ASSERT_TRUE(w.IsFullscreen());
  // Changing to fullscreen or back lays the tree out again and overrides the bounds set by hand,
  // so they are set again before each check.
  place();
  EXPECT_FALSE(w.IsWindowDragRegionAt({10, 10}));
  EXPECT_NE(w.HandleMessage(win32::WM_NCHITTEST, 0, MakeLong(10, 10)), win32::HTCAPTION);
  w.SetFullscreen(false);
  place();
  EXPECT_TRUE(w.IsWindowDragRegionAt({10, 10}));
  // An owned tool popup keeps the default hit test: no drag region, and a
  // point outside it is nowhere.
  Window owned;
  // Both popup options are set, and being owned wins: the strip fills the whole window, yet (310,
  // 310) answers as client area.
  ASSERT_TRUE(owned.Create(L"owned tool", 200, 100,
                           {.ownedPopup = true, .owner = &w, .position = {300, 300}, .toolPopup = true}));
  auto owned_root = std::make_shared<DragStrip>();
  owned.SetContent(owned_root);
  owned_root->Arrange({0, 0, 200, 100});
  EXPECT_EQ(owned.HandleMessage(win32::WM_NCHITTEST, 0, MakeLong(310, 310)), win32::HTCLIENT);
  EXPECT_EQ(owned.HandleMessage(win32::WM_NCHITTEST, 0, MakeLong(10, 10)), win32::HTNOWHERE);
  // A window that is no tool popup has none either, and a tool popup without
  // content has none.
  Window plain;
  ASSERT_TRUE(plain.Create(L"plain", 200, 100, {.secondary = true, .position = {0, 0}}));
  auto plain_root = std::make_shared<DragStrip>();
  // The strip covers this window as well, so what is missing is only the toolPopup option.
  plain.SetContent(plain_root);
  plain_root->Arrange({0, 0, 200, 100});
  EXPECT_FALSE(plain.IsWindowDragRegionAt({10, 10}));
  Window empty;
  ASSERT_TRUE(empty.Create(L"empty tool", 200, 100, {.position = {0, 0}, .toolPopup = true}));
  EXPECT_FALSE(empty.IsWindowDragRegionAt({10, 10}));
}

TEST_F(WindowTest, InvalidateAllWindowsLaysOutAndRepaintsEveryWindowOfTheThread) {
  Window a;
  Window b;
  Window empty;
  ASSERT_TRUE(a.Create(L"a", 100, 100, {.secondary = true}));
  ASSERT_TRUE(b.Create(L"b", 100, 100, {.secondary = true}));
  ASSERT_TRUE(empty.Create(L"empty", 100, 100, {.secondary = true}));
  // Painted first like the others, so its pending redraw below can only come from
  // InvalidateAllWindows.
  empty.HandleMessage(win32::WM_PAINT, 0, 0);
  auto ca = std::make_shared<RecordingElement>();
  auto cb = std::make_shared<RecordingElement>();
  a.SetContent(ca);
  b.SetContent(cb);
  a.HandleMessage(win32::WM_PAINT, 0, 0);
  b.HandleMessage(win32::WM_PAINT, 0, 0);
  int measured_a = ca->measures;
  int measured_b = cb->measures;
  Window::InvalidateAllWindows();
  // The measure counts rise before any paint, so InvalidateAllWindows does the layout itself and
  // leaves only the painting for later.
  EXPECT_GT(ca->measures, measured_a);
  EXPECT_GT(cb->measures, measured_b);
  EXPECT_TRUE(a.IsRedrawPending());
  EXPECT_TRUE(b.IsRedrawPending());
  EXPECT_TRUE(empty.IsRedrawPending()) << "a window without content is repainted too";
}

TEST_F(WindowTest, SetTitleSetsTheWindowText) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"before", 100, 100));
  // The view covers the first 6 characters of a longer literal, so no terminator follows it.
  // SetTitle has to stop at the view's length.
  w.SetTitle(std::wstring_view(L"after\u00e9 and more", 6));
  wchar_t text[32] = {};
  win32::GetWindowTextW(w.NativeHandle(), text, 32);
  EXPECT_EQ(std::wstring(text), L"after\u00e9");
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  w.SetTitle(L"plain");
  EXPECT_FALSE(w.IsRedrawPending()) << "the system draws the caption";

  // The destructor puts the preset back when the test ends, also when a failed ASSERT returns
  // early, so later tests do not inherit the classic theme.
  struct DefaultPresetAfter {
    ~DefaultPresetAfter() { ApplyThemePreset("default"); }
  } restore;
  ASSERT_TRUE(ApplyThemePreset("win31"));
  // Created after the preset is applied, so it has the painted caption from the start.
  Window painted;
  ASSERT_TRUE(painted.CreateWithDefaults(L"painted", 100, 100));
  ASSERT_TRUE(painted.HasPaintedCaption());
  painted.HandleMessage(win32::WM_PAINT, 0, 0);
  painted.SetTitle(L"drawn");
  EXPECT_TRUE(painted.IsRedrawPending()) << "the painted caption draws the title";
}

TEST_F(WindowTest, ProbesKeepTheirFirstPositionAndExistOnlyInTestMode) {
  Window w;
  w.SetTestProbe("off", 1);
  EXPECT_TRUE(w.TestProbes().empty());
  SetTestMode(true);
  EXPECT_TRUE(IsTestMode());
  w.SetTestProbe("b", 1);
  w.SetTestProbe("a", 2);
  // A known name keeps its place and takes the new value, and an empty name is ignored. So b = 1,
  // a = 2, b = 3 leaves b with 3, followed by a with 2.
  w.SetTestProbe("b", 3);
  w.SetTestProbe("", 4);
  ASSERT_EQ(w.TestProbes().size(), 2u);
  EXPECT_EQ(w.TestProbes()[0].name, "b");
  EXPECT_EQ(w.TestProbes()[0].value, 3);
  EXPECT_EQ(w.TestProbes()[1].name, "a");
}

TEST_F(WindowTest, OnlyAWindowCreatedInTestModeCountsItsDraws) {
  for (bool test_mode : {false, true}) {
    // The mode is set before Create, because the painter made there is what counts the draws.
    SetTestMode(test_mode);
    Window w;
    ASSERT_TRUE(w.Create(L"counting", 20, 10, {.toolPopup = true}));
    EXPECT_EQ(w.WindowRenderer()->IsDrawCounting(), test_mode);
  }
  SetTestMode(false);
}

TEST_F(WindowTest, ThemeAndLanguageChangesLayOutAndRepaintTheTree) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"theme", 100, 100));
  auto content = std::make_shared<RecordingElement>();
  w.SetContent(content);
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  int measures = content->measures;
  NotifyThemeChanged();
  // The tree is measured during the notification itself, before any paint.
  EXPECT_GT(content->measures, measures);
  EXPECT_TRUE(w.IsRedrawPending());
  w.HandleMessage(win32::WM_PAINT, 0, 0);
  measures = content->measures;
  NotifyLanguageChanged();
  EXPECT_GT(content->measures, measures);
  EXPECT_TRUE(w.IsRedrawPending());

  // Declared after the window and so destroyed before it: the window is still alive when the
  // default preset comes back.
  struct DefaultPresetAfter {
    ~DefaultPresetAfter() { ApplyThemePreset("default"); }
  } restore;
  // The caption is still drawn by the system here, outside the client area. Once it is painted,
  // its height is added to the client's.
  const int system_caption_client_height = w.ClientHeight();
  ASSERT_TRUE(ApplyThemePreset("win31"));
  EXPECT_TRUE(w.HasPaintedCaption()) << "classic chrome paints the caption";
  EXPECT_GT(w.ClientHeight(), system_caption_client_height) << "the frame is recomputed: the caption is client area";
  EXPECT_NE(w.Caption(), nullptr);
  ASSERT_TRUE(ApplyThemePreset("default"));
  EXPECT_FALSE(w.HasPaintedCaption()) << "a flat preset gives the caption back to the system";
  EXPECT_EQ(w.Caption(), nullptr);
  // While the caption is painted, the root is not the content itself; giving the caption back must
  // put the content in its place again.
  EXPECT_EQ(w.Root(), content.get()) << "the root is the content again";
}


// A backdrop with a rounded mark and a shadow whose colour and place change.
class MarkElement : public Element {
 public:
  void OnPaint(Renderer& renderer) override {
    renderer.FillRect(Bounds(), {0.2f, 0.3f, 0.4f, 1});
    // Drawn before the mark, so that the mark covers the shadow where they overlap.
    renderer.DrawShadow({mark.x, mark.y, 12, 9}, 3, {0, 0, 0, 0.5f}, 2, 1, 2);
    renderer.FillRoundedRect({mark.x, mark.y, 12, 9}, 3, color);
  }
  // Plain fields: changing them marks nothing as dirty, so a tracking window has to find the
  // change by what the element paints.
  Point mark{10, 8};
  Color color{1, 0, 0, 1};
};

// With damage tracking an unchanged frame presents nothing, and a changed
// one presents what an untracked window shows for the same tree.
TEST_F(WindowTest, DamageTrackingPresentsOnlyChangesAndMatchesAFullFrame) {
  Window tracked, full;
  ASSERT_TRUE(tracked.Create(L"tracked", 64, 48, {.toolPopup = true}));
  ASSERT_TRUE(full.Create(L"full", 64, 48, {.toolPopup = true}));
  // The other window keeps drawing whole frames and serves as the reference.
  tracked.SetDamageTracking(true);
  auto a = std::make_shared<MarkElement>();
  auto b = std::make_shared<MarkElement>();
  tracked.SetContent(a);
  full.SetContent(b);
  auto presented = [](Window& w) {
    win32::headless::Frame frame;
    EXPECT_TRUE(win32::headless::LastPresentedFrame(w.NativeHandle(), &frame));
    return frame.bgra;
  };
  ASSERT_TRUE(tracked.Paint(nullptr, nullptr));
  EXPECT_EQ(tracked.LastFrameChange(), FrameChange::Whole) << "the first frame";
  const std::vector<std::uint8_t> first = presented(tracked);
  ASSERT_TRUE(tracked.Paint(nullptr, nullptr));
  EXPECT_EQ(tracked.LastFrameChange(), FrameChange::None);
  ASSERT_NE(tracked.WindowRenderer()->SwapChain(), nullptr);
  // Two paints have run, but only the first reached the screen.
  EXPECT_EQ(tracked.WindowRenderer()->SwapChain()->present_count(), 1u) << "nothing presented for the unchanged frame";
  EXPECT_TRUE(presented(tracked) == first);

  const struct {
    const char* name;
    Point mark;
    Color color;
  } steps[] = {{"recoloured", {10, 8}, {0, 1, 0, 1}}, {"moved", {30.5f, 20}, {0, 1, 0, 1}}, {"back", {10, 8}, {1, 0, 0, 1}}};
  for (const auto& step : steps) {
    a->mark = b->mark = step.mark;
    a->color = b->color = step.color;
    ASSERT_TRUE(tracked.Paint(nullptr, nullptr));
    ASSERT_TRUE(full.Paint(nullptr, nullptr));
    // Without this check a tracker that always redrew everything would pass the comparison below
    // too.
    EXPECT_EQ(tracked.LastFrameChange(), FrameChange::Region) << step.name;
    EXPECT_TRUE(presented(tracked) == presented(full)) << step.name;
  }
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

// The desktop's appearance as a program starts in it: set by the
// environment, or reported by the desktop before the first window while the
// environment says the same (no change, so no change message). The main
// window reads it as it is made: its first frame has it.
TEST_F(WindowFixture, AMainWindowStartsInTheAppearanceFixedBeforeItWasMade) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
    bool desktop_high_contrast;  // reported before the window
    bool high_contrast;
    const char* background;  // the theme's window background
    bool animations;
  };
  // The second row has the desktop and the environment agree, the third turns the scheme to a
  // white background, and the last changes only the animations.
  const Case cases[] = {
      {"high contrast", {{"VX_HIGH_CONTRAST", "1"}}, false, true, "#000000", true},
      {"high contrast, the desktop's too", {{"VX_HIGH_CONTRAST", "1"}}, true, true, "#000000", true},
      {"black on white", {{"VX_HIGH_CONTRAST", "1"}, {"VX_HIGH_CONTRAST_SCHEME", "white"}}, false, true, "#ffffff",
       true},
      {"reduced motion", {{"VX_REDUCE_MOTION", "1"}}, false, false, nullptr, false},
  };
  auto hex = [](const Color& c) {
    // Room for the number sign, six hex digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return std::string(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win32::headless::Reset();
    win32::ClearDesktopPreferencesForTesting();
    RefreshSystemAccessibility();  // the switches as a program starts: off, animations on
    ASSERT_FALSE(IsHighContrast());
    ASSERT_TRUE(ClientAreaAnimationsEnabled());
    // Set only after the switches were read as off, so what the checks find must have been read
    // while the window was made.
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    if (c.desktop_high_contrast) win32::ReportDesktopPreferences({.high_contrast = true});
    {
      Window window;
      ASSERT_TRUE(window.CreateWithDefaults(L"Start", 300, 200));
      EXPECT_EQ(IsHighContrast(), c.high_contrast);
      EXPECT_EQ(ClientAreaAnimationsEnabled(), c.animations);
      // Reduced motion does not replace the theme's colours, so that case names no background to
      // compare.
      if (c.background) {
        EXPECT_EQ(hex(CurrentTheme().WindowBackground), c.background);
      }
    }
    // The variables belong to the whole process and would carry over into the next case. The
    // switches are read again only after both the variables and the desktop's report are gone.
    for (const auto& [name, value] : c.environment) unsetenv(name);
    win32::ClearDesktopPreferencesForTesting();
    RefreshSystemAccessibility();
  }
}

}  // namespace
}  // namespace vx::ui
