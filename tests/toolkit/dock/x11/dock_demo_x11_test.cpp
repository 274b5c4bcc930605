// The dock demo on a real X server, driven through XTest: a tab dragged out
// of the main window and released over empty screen floats into a second
// window, its chip following the pointer without taking the focus or the
// clicks; dragged back onto the main window's left band it docks there and
// the floating window closes; a right click on a tab offers "Float Panel".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dock_window.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"
#include "tools/dock_demo/dock_demo.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
// The other suites of this executable read no header of ours after these.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/dock/x11/motif_hints.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace vx::ui::dock {
namespace {

using vesk::dock_demo::DockDemo;
using vesk::dock_demo::kConsole;

std::vector<std::wstring> DemoPanels(const DockHost& host) {
  std::vector<std::wstring> ids;
  CollectPanelIds(host.Root(), ids);
  return ids;
}

bool Holds(const DockHost& host, const wchar_t* id) { return ContainsPanel(host.Root(), id); }

// The centre of a panel's tab in screen pixels (96 DPI: DIPs are pixels).
win32::POINT TabCentre(const DockHost& host, const wchar_t* id) {
  const Point centre = host.HostToScreen(
      {host.VisibleTabRect(id).x + host.VisibleTabRect(id).width / 2, host.VisibleTabRect(id).y + 10});
  return {static_cast<int>(centre.x), static_cast<int>(centre.y)};
}

::Window XWindowOf(win32::HWND hwnd) {
  win32::x11::NativeWindow native;
  return win32::x11::NativeHandles(hwnd, &native) ? native.window : 0;
}

// The window's _NET_WM_WINDOW_OPACITY, 0 when it has none.
unsigned long OpacityHint(Display* peer, ::Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  if (XGetWindowProperty(peer, window, XInternAtom(peer, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1) {
    value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;  // 32 bits on the wire
  }
  if (data != nullptr) XFree(data);
  return value;
}

class DockDemoOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!win32::x11::Install({.dpi_override = 96})) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/test.sh)";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ApplyThemePreset("default");
    ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 800, 500));
    demo.window->RestorePlacement({.x = 100, .y = 100, .width = 800, .height = 500, .maximized = false});
    demo.window->ShowAndActivate();
    ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return demo.host->VisibleTabRect(kConsole).width > 0; }));
  }
  void TearDown() override {
    if (peer == nullptr) return;
    XTestFakeButtonEvent(peer, 1, False, 0);
    XTestFakeButtonEvent(peer, 3, False, 0);
    XSync(peer, False);
    demo.host->Manager().floatingWindows.clear();
    demo.window.reset();
    demo.host.reset();
    ui::testing::Settle(peer);
    XCloseDisplay(peer);
  }
  void MoveTo(win32::POINT p) {
    XTestFakeMotionEvent(peer, -1, p.x, p.y, 0);
    ui::testing::Settle(peer);
  }
  // Presses at `from`, moves there in steps and releases.
  void DragTo(win32::POINT from, win32::POINT to) {
    MoveTo(from);
    XTestFakeButtonEvent(peer, 1, True, 0);
    ui::testing::Settle(peer);
    for (int i = 1; i <= 8; ++i) {
      MoveTo({from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
    }
  }
  void Release() {
    XTestFakeButtonEvent(peer, 1, False, 0);
    ui::testing::Settle(peer);
  }
  DockManager& Manager() { return demo.host->Manager(); }

  Display* peer = nullptr;
  DockDemo demo;
};

TEST_F(DockDemoOnX11, ConsoleFloatsOutAndDocksBackOnTheLeftBand) {
  ::Window focus_before = 0;
  int revert = 0;
  XGetInputFocus(peer, &focus_before, &revert);

  DragTo(TabCentre(*demo.host, kConsole), {1400, 800});
  ASSERT_TRUE(Manager().IsDragging());
  // The chip follows the pointer: mapped, unmanaged, click-through, and the
  // focus stays where it was.
  const win32::HWND chip = win32::GetTopWindow(nullptr);
  const ::Window chip_x = XWindowOf(chip);
  ASSERT_NE(chip_x, 0u);
  XWindowAttributes attributes{};
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] {
    return XGetWindowAttributes(peer, chip_x, &attributes) && attributes.map_state == IsViewable;
  }));
  EXPECT_TRUE(attributes.override_redirect);
  int rectangles = -1;
  int ordering = 0;
  XRectangle* shape = XShapeGetRectangles(peer, chip_x, ShapeInput, &rectangles, &ordering);
  if (shape != nullptr) XFree(shape);
  EXPECT_EQ(rectangles, 0);
  ::Window focus = 0;
  XGetInputFocus(peer, &focus, &revert);
  EXPECT_EQ(focus, focus_before);
  EXPECT_EQ(OpacityHint(peer, chip_x), 0x01010101ul * 236);

  Release();
  ASSERT_EQ(Manager().floatingWindows.size(), 1u);
  DockHost* floating = Manager().floatingWindows[0]->Host();
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(Holds(*floating, kConsole));
  EXPECT_FALSE(Holds(*demo.host, kConsole));

  // Back onto the main window's left band, mid-height.
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return !floating->Root()->tabRects.empty(); }));
  const Point band = demo.host->HostToScreen({8, 250});
  DragTo(TabCentre(*floating, kConsole), {static_cast<int>(band.x), static_cast<int>(band.y)});
  EXPECT_EQ(Manager().drag.zone, DockZone::Left);
  Release();
  EXPECT_FALSE(Manager().floatingWindows[0]->IsOpen());
  // The band splits the group under the pointer: Console on its left.
  DockNode* root = demo.host->Root();
  DockNode* console = FindTabsNode(root, kConsole);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->panels, std::vector<std::wstring>{kConsole});
  const DockNode* split = FindParentSplit(root, console);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->orientation, Orientation::Horizontal);
  EXPECT_EQ(split->first.get(), console);
  EXPECT_EQ(ActivePanelId(split->second.get()), vesk::dock_demo::kEditor);
  EXPECT_EQ(DemoPanels(*demo.host).size(), 4u);
}

TEST_F(DockDemoOnX11, RightClickOnATabFloatsThePanelFromItsMenu) {
  // The menu opens at the click and runs its own loop, which reads the keys
  // queued behind the click: Down takes its first entry, "Float Panel".
  MoveTo(TabCentre(*demo.host, kConsole));
  XTestFakeButtonEvent(peer, 3, True, 0);
  XTestFakeButtonEvent(peer, 3, False, 0);
  for (const KeySym key : {XK_Down, XK_Return}) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, 0);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), False, 0);
  }
  XSync(peer, False);
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return !Manager().floatingWindows.empty(); }));
  EXPECT_TRUE(Holds(*Manager().floatingWindows[0]->Host(), kConsole));
  EXPECT_FALSE(Holds(*demo.host, kConsole));
}

// The keyboard alone floats a panel and takes it back: F6 enters the first
// group and Shift+F10, Down, Return floats its panel; in the floating window
// F6 goes on to the main window and Shift+F6 returns, and its tab menu's
// first row docks the panel again, the main window taking the keyboard.
TEST_F(DockDemoOnX11, TheKeyboardFloatsAPanelAndDocksItAgain) {
  const auto press = [&](std::initializer_list<KeySym> chord) {
    for (const KeySym key : chord) XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, 0);
    for (auto key = std::rbegin(chord); key != std::rend(chord); ++key)
      XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, 0);
    XSync(peer, False);
  };
  const auto focused_in = [&](const DockHost& host, const wchar_t* id) {
    return ui::testing::PumpUntil(peer, [&] { return host.FocusedPanelId() == id; });
  };
  using vesk::dock_demo::kEditor;
  using vesk::dock_demo::kRegisters;
  press({XK_F6});
  ASSERT_TRUE(focused_in(*demo.host, kEditor));
  // The tab menu runs its own loop, which reads the keys queued behind it.
  press({XK_Shift_L, XK_F10});
  press({XK_Down});
  press({XK_Return});
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return !Manager().floatingWindows.empty(); }));
  DockWindowHost& window = *Manager().floatingWindows[0];
  DockHost& floating = *window.Host();
  ASSERT_TRUE(Holds(floating, kEditor));
  ASSERT_TRUE(focused_in(floating, kEditor));
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return window.IsForeground(); }));

  press({XK_F6});
  EXPECT_TRUE(focused_in(*demo.host, kRegisters));
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] { return demo.window->IsForeground(); }));
  press({XK_Shift_L, XK_F6});
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] { return window.IsForeground(); }));
  EXPECT_TRUE(focused_in(floating, kEditor));
  press({XK_Control_L, XK_Tab});  // the only tab of its group stays
  EXPECT_TRUE(focused_in(floating, kEditor));

  press({XK_Shift_L, XK_F10});
  press({XK_Down});
  press({XK_Return});
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] { return Holds(*demo.host, kEditor); }));
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] { return !window.IsOpen(); }));
  EXPECT_TRUE(focused_in(*demo.host, kEditor));
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] { return demo.window->IsForeground(); }));
}

TEST_F(DockDemoOnX11, ClicksPassThroughTheChip) {
  // The chip shown over the main window's Registers tab: a click there
  // selects the tab below it.
  const win32::POINT registers = TabCentre(*demo.host, vesk::dock_demo::kRegisters);
  DockManager& manager = Manager();
  manager.dragOverlay = MakeDockDragOverlay();
  manager.dragOverlay->Show(L"Console", static_cast<float>(registers.x - 30), static_cast<float>(registers.y - 25),
                            {}, false);
  const ::Window chip_x = XWindowOf(win32::GetTopWindow(nullptr));
  XWindowAttributes attributes{};
  ASSERT_TRUE(ui::testing::PumpUntil(peer, [&] {
    return XGetWindowAttributes(peer, chip_x, &attributes) && attributes.map_state == IsViewable;
  }));
  ASSERT_LE(attributes.x, registers.x);
  ASSERT_LE(attributes.y, registers.y);
  MoveTo(registers);
  XTestFakeButtonEvent(peer, 1, True, 0);
  XTestFakeButtonEvent(peer, 1, False, 0);
  EXPECT_TRUE(ui::testing::PumpUntil(peer, [&] { return demo.host->Root()->first->active == 1; }));
  manager.dragOverlay->Hide();
}

}  // namespace
}  // namespace vx::ui::dock
