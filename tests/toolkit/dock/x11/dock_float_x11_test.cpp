// Floating a panel out of a main window on a real X server: the main
// window's tab strip shows in the theme's strip colour, the floating window
// maps undecorated at its placement holding the panel, and a window
// manager's close request is refused while the window holds a panel that
// may not close and accepted otherwise; the closed panel and the refused
// one both end up in the main host again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/dock/x11/motif_hints.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>

namespace vx::ui::dock {
namespace {

// The colour as the screen's 0xRRGGBB pixel.
std::uint32_t ScreenRgb(const Color& c) {
  const auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// The panel ids a host shows, in tree order.
std::vector<std::wstring> ShownPanels(const DockHost& host) {
  std::vector<std::wstring> ids;
  CollectPanelIds(host.Root(), ids);
  return ids;
}

// The X window of a floating dock window, once the server shows it.
::Window ViewableXWindow(Display* peer, DockWindowHost& host) {
  auto& window = static_cast<DockWindow&>(host);
  win32::x11::NativeWindow native;
  if (!win32::x11::NativeHandles(window.NativeWindow().NativeHandle(), &native)) return 0;
  XWindowAttributes attributes{};
  const bool shown = ui::testing::PumpUntil(peer, [&] {
    return XGetWindowAttributes(peer, native.window, &attributes) && attributes.map_state == IsViewable;
  });
  return shown ? native.window : 0;
}

TEST(DockFloatOnX11, PanelFloatsUndecoratedAndItsWindowAsksBeforeClosing) {
  if (!win32::x11::Install({.dpi_override = 96}))
    GTEST_SKIP() << "no X display (set DISPLAY, or run tools/test.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  ApplyThemePreset("default");

  PanelRegistry registry;
  registry.panels.push_back({.id = L"edit", .title = L"Edit", .factory = {}});
  registry.panels.push_back({.id = L"log", .title = L"Log", .factory = {}});
  registry.panels.push_back({.id = L"pinned", .title = L"Pinned", .factory = {}, .canClose = false});
  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 400, 300));
  auto host = std::make_shared<DockHost>();
  DockManager& manager = host->Manager();
  manager.registry = &registry;
  for (const auto& d : registry.panels) manager.panels[d.id] = std::make_shared<DockablePanel>(d.id, d.title);
  main.SetContent(host);
  // The active tab is not the first, so the strip shows at the left (below
  // the chrome painter's gloss line along its top edge).
  host->SetRoot(MakeTabsNode({L"edit", L"log", L"pinned"}, 1));
  main.ShowAndActivate();
  ui::testing::Settle(peer);
  const std::uint32_t strip = ScreenRgb(CurrentTheme().Surface);
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] {
    main.PaintNow(nullptr, nullptr);
    return win32::testing::PixelsNotOf(peer, main.NativeHandle(), 0, 4, 8, 18, strip) == 0;
  })) << "the strip's left end is not in the strip colour";

  ASSERT_TRUE(manager.FloatPanel(*host, L"pinned", {520, 140, 300, 200}));
  ASSERT_TRUE(manager.FloatPanel(*host, L"log", {560, 380, 260, 180}));
  ASSERT_EQ(manager.floatingWindows.size(), 2u);
  EXPECT_EQ(ShownPanels(*host), std::vector<std::wstring>{L"edit"});
  DockWindowHost& pinned = *manager.floatingWindows[0];
  DockWindowHost& log = *manager.floatingWindows[1];
  EXPECT_EQ(ShownPanels(*pinned.Host()), std::vector<std::wstring>{L"pinned"});
  EXPECT_EQ(manager.FindPanel(L"pinned")->Parent(), pinned.Host());
  const ::Window pinned_x = ViewableXWindow(peer, pinned);
  const ::Window log_x = ViewableXWindow(peer, log);
  ASSERT_NE(pinned_x, 0u);
  ASSERT_NE(log_x, 0u);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(peer, pinned_x, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(peer, pinned_x, &attributes);
  EXPECT_EQ(x, 520);
  EXPECT_EQ(y, 140);
  EXPECT_EQ(attributes.width, 300);
  EXPECT_EQ(attributes.height, 200);
  EXPECT_EQ(ui::testing::MotifDecorations(peer, pinned_x), 0);

  // The manager's close handlers, counted.
  int asked = 0;
  for (DockWindowHost* window : {&pinned, &log}) {
    window->SetCloseHandler([&, window, handler = manager.WindowCloseHandler(window)] {
      ++asked;
      return handler();
    });
  }
  ui::testing::SendDeleteWindow(peer, pinned_x);
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return asked == 1; }));
  ui::testing::Settle(peer);
  EXPECT_TRUE(pinned.IsOpen());
  EXPECT_EQ(ShownPanels(*pinned.Host()), std::vector<std::wstring>{L"pinned"});
  ui::testing::SendDeleteWindow(peer, log_x);
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return asked == 2 && !log.IsOpen(); }));
  EXPECT_TRUE(ShownPanels(*log.Host()).empty());

  // Neither panel is lost: the closed one reopens in the main host, the
  // refused one docks back there.
  EXPECT_TRUE(manager.TogglePanel(L"log"));
  EXPECT_TRUE(host->RedockPanel(L"pinned"));
  EXPECT_TRUE(host->ContainsPanel(L"log"));
  EXPECT_TRUE(host->ContainsPanel(L"pinned"));
  EXPECT_EQ(manager.FindPanel(L"pinned")->Parent(), host.get());
  EXPECT_FALSE(pinned.IsOpen());
  ui::testing::Settle(peer);
  host->Update(0);  // the main host's step destroys the closed windows
  EXPECT_TRUE(manager.floatingWindows.empty());
  EXPECT_EQ(win32::x11::ErrorCount(), 0u);
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui::dock
