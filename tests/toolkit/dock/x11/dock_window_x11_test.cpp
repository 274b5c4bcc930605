// A floating dock window on a real X server: it maps an undecorated X window
// at its placement, follows the server's stacking order, puts a window
// manager's close request to its handler (refused, then accepted), and its
// closing leaves the run loop of the main window running.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include "tests/toolkit/dock/x11/motif_hints.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vx::ui::dock {
namespace {

TEST(DockWindowOnX11, MapsUndecoratedAsksBeforeClosingAndKeepsTheLoop) {
  if (!win32::x11::Install({.dpi_override = 96}))
    GTEST_SKIP() << "no X display (set DISPLAY, or run tools/test.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);

  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 300, 200));
  main.ShowAndActivate();
  DockManager manager;
  auto made = manager.windowFactory(manager, nullptr, L"Float", {150, 120, 400, 300});
  ASSERT_NE(made, nullptr);
  auto* window = static_cast<DockWindow*>(made.get());
  window->Activate();
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(window->NativeWindow().NativeHandle(), &native));
  XWindowAttributes attributes{};
  ASSERT_TRUE(testing::PumpUntil(peer, [&] {
    return XGetWindowAttributes(peer, native.window, &attributes) && attributes.map_state == IsViewable;
  }));
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(peer, native.window, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(attributes.width, 400);
  EXPECT_EQ(attributes.height, 300);
  EXPECT_EQ(testing::MotifDecorations(peer, native.window), 0);

  // The server's stacking: the floating window is on top, until another
  // program's window covers it; a covered point finds no host there.
  DockHost* host = window->Host();
  manager.floatingWindows.push_back(std::move(made));
  using Floating = DockManager::FloatingWindows;
  EXPECT_TRUE(host->IsTopmostAt({200, 200}));
  EXPECT_EQ(manager.HostAtScreenPoint({200, 200}, Floating::Include), host);
  const ::Window cover = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 180, 180, 60, 60, 0, 0, 0);
  XSetWindowAttributes override_redirect{};
  override_redirect.override_redirect = True;
  XChangeWindowAttributes(peer, cover, CWOverrideRedirect, &override_redirect);
  XMapRaised(peer, cover);
  XSync(peer, False);
  EXPECT_FALSE(host->IsTopmostAt({200, 200}));
  EXPECT_TRUE(host->IsTopmostAt({500, 400}));
  EXPECT_EQ(manager.HostAtScreenPoint({200, 200}, Floating::Include), nullptr);
  EXPECT_EQ(manager.HostAtScreenPoint({500, 400}, Floating::Include), host);
  XDestroyWindow(peer, cover);
  XSync(peer, False);

  enum class Step { Refuse, Accept, AfterClose };
  Step step = Step::Refuse;
  int asked = 0;
  int frames = 0;
  int frames_after_close = 0;
  window->SetCloseHandler([&] { return ++asked == 2; });
  testing::SendDeleteWindow(peer, native.window);
  main.SetFrameCallback([&](double) {
    if (++frames > 1200) {
      ADD_FAILURE() << "stuck at step " << static_cast<int>(step);
      win32::PostQuitMessage(-1);
      return;
    }
    switch (step) {
      case Step::Refuse:
        if (asked == 1) {
          EXPECT_TRUE(window->IsOpen());
          testing::SendDeleteWindow(peer, native.window);
          step = Step::Accept;
        }
        break;
      case Step::Accept:
        if (!window->IsOpen()) step = Step::AfterClose;
        break;
      case Step::AfterClose:
        // The loop keeps running for the main window.
        if (++frames_after_close == 10) win32::PostQuitMessage(0);
        break;
    }
  });
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(frames_after_close, 10);  // its closing did not end the loop
  EXPECT_FALSE(win32::IsWindow(window->NativeWindow().NativeHandle()));
  EXPECT_TRUE(win32::IsWindow(main.NativeHandle()));
  EXPECT_EQ(win32::x11::ErrorCount(), 0u);
  manager.floatingWindows.clear();
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui::dock
