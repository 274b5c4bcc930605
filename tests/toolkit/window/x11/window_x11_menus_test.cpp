// Menus and the painted caption on a real X server, driven through XTest:
// Alt+F opens a menu-bar menu under its title, the arrow keys open and Esc
// closes its submenu, Enter chooses; a right click opens a context menu at
// the pointer and a click elsewhere closes it and reaches the element there;
// a classic caption's close box closes the window and dragging the caption
// moves it (Xvfb runs no window manager: the window follows by geometry).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::ui {
namespace {

bool InstallX11() { return win32::x11::Install({.dpi_override = 96}); }

void Key(Display* peer, KeySym symbol, bool down) {
  XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, symbol), down ? True : False, 0);
  XSync(peer, False);
}

void Tap(Display* peer, KeySym symbol) {
  Key(peer, symbol, true);
  Key(peer, symbol, false);
}

void Button(Display* peer, unsigned button, bool down) {
  XTestFakeButtonEvent(peer, button, down ? True : False, 0);
  XSync(peer, False);
}

unsigned long XWindowOf(win32::HWND hwnd) {
  win32::x11::NativeWindow native;
  return win32::x11::NativeHandles(hwnd, &native) ? native.window : 0;
}

// 0xRRGGBB of one pixel of an X window.
std::uint32_t PixelAt(Display* peer, unsigned long xwindow, int x, int y) {
  XImage* image = XGetImage(peer, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

bool Near(std::uint32_t rgb, const Color& c) {
  auto channel = [](std::uint32_t v, float f) { return std::abs(static_cast<int>(v & 0xFF) - static_cast<int>(f * 255.0f + 0.5f)) <= 3; };
  return channel(rgb >> 16, c.r) && channel(rgb >> 8, c.g) && channel(rgb, c.b);
}

// Whether an X window is still a mapped child of the root.
bool IsMapped(Display* peer, unsigned long xwindow) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  bool mapped = false;
  if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] != xwindow) continue;
      XWindowAttributes a{};
      mapped = XGetWindowAttributes(peer, xwindow, &a) && a.map_state == IsViewable;
    }
    if (children) XFree(children);
  }
  return mapped;
}

std::vector<Window*> ShownLevels() {
  std::vector<Window*> levels;
  for (Window* w : Window::ThreadWindows())
    if (w->IsOwnedPopup() && w->NativeHandle() && !w->IsHidden()) levels.push_back(w);
  return levels;
}

// Creates an 800 x 600 window showing the content. The quit message a
// window of an earlier case left when it was destroyed is dropped first.
void OpenWindow(Window& w, const wchar_t* title, std::shared_ptr<Element> content) {
  win32::MSG quit{};
  while (win32::PeekMessageW(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE)) {
  }
  ASSERT_TRUE(w.CreateWithDefaults(title, 800, 600));
  w.SetContent(std::move(content));
  w.SetClientSize(800, 600);
  w.ShowAndActivate();
}

// True once the window has been on the screen for a few frames.
bool SettledOnScreen(Display* peer, const Window& w, int& frames) {
  XSync(peer, False);
  return ++frames >= 5 && IsMapped(peer, XWindowOf(w.NativeHandle()));
}

// The decorations word of the window's Motif hints; -1 without the hints.
long MotifDecorations(Display* peer, unsigned long xwindow) {
  const Atom hints = XInternAtom(peer, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long decorations = -1;
  if (XGetWindowProperty(peer, xwindow, hints, 0, 5, False, hints, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 3)
    decorations = reinterpret_cast<long*>(data)[2];
  if (data) XFree(data);
  return decorations;
}

PopupMenu* MenuOf(Window* level) { return dynamic_cast<PopupMenu*>(level->Content()); }

win32::RECT WindowRect(Window* w) {
  win32::RECT r{};
  win32::GetWindowRect(w->NativeHandle(), &r);
  return r;
}

using testing::PressLog;

// Opens a context menu of two commands where a right click lands.
class ContextArea : public PressLog {
 public:
  bool OnContextMenu(Point point) override {
    opened_at = point;
    ShowContextMenu(point, {{1, L"Cut"}, {2, L"Copy"}}, [this](int id) { chosen = id; });
    return true;
  }
  Point opened_at{-1, -1};
  int chosen = 0;
};

// Two elements side by side.
class Halves : public Element {
 public:
  Halves() {
    AddChild(left);
    AddChild(right);
  }
  void OnArrange(const Rect& b) override {
    left->Arrange({b.x, b.y, b.width / 2, b.height});
    right->Arrange({b.x + b.width / 2, b.y, b.width / 2, b.height});
  }
  std::shared_ptr<ContextArea> left = std::make_shared<ContextArea>();
  std::shared_ptr<PressLog> right = std::make_shared<PressLog>();
};

// Runs the steps one per frame tick (the run loop's or a menu session's),
// each until it answers true; quits the loop after the last.
class Script {
 public:
  explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {}
  void Tick() {
    if (++ticks_ > 3000) {
      ADD_FAILURE() << "stuck at step " << next_;
      win32::ReleaseCapture();
      win32::PostQuitMessage(-1);
      return;
    }
    if (next_ < steps_.size() && steps_[next_]()) ++next_;
    if (next_ == steps_.size() && !quit_) {
      quit_ = true;
      win32::PostQuitMessage(0);
    }
  }
  std::size_t Step() const { return next_; }

 private:
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  int ticks_ = 0;
  bool quit_ = false;
};

TEST(MenusOnX11, AltFOpensTheMenuAndArrowsEscAndEnterDriveIt) {
  if (!InstallX11()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  ApplyThemePreset("default");
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  Window w;
  OpenWindow(w, L"Menus on X", std::make_shared<Element>());
  std::vector<int> chosen;
  w.SetMenuBar({MenuSpec{L"&File",
                         {MenuItem(1, L"New"), MenuItem(2, L"Open..."), MenuItem(),
                          MenuItem(0, L"Recent", {MenuItem(31, L"a.lc1"), MenuItem(32, L"b.lc1")}),
                          MenuItem(4, L"Exit")}},
                MenuSpec{L"&Edit", {MenuItem(5, L"Undo")}}},
               [&chosen](int id) { chosen.push_back(id); });
  MenuBar* bar = w.PaintedMenuBar();
  ASSERT_NE(bar, nullptr);
  const Color pressed_fill = CurrentTheme().SelectionBackground;
  std::vector<unsigned long> popups;
  int waited = 0;
  Script script({
      [&] {  // the window is on the screen
        if (!SettledOnScreen(peer, w, waited)) return false;
        Key(peer, XK_Alt_L, true);
        Tap(peer, XK_f);
        Key(peer, XK_Alt_L, false);
        return true;
      },
      [&] {  // File opens at its title's bottom-left, its first row highlighted
        std::vector<Window*> levels = ShownLevels();
        if (levels.size() != 1) return false;
        Window* root = levels[0];
        const Rect title = w.ClientToScreenRect(bar->Titles()[0].bounds);
        const win32::RECT r = WindowRect(root);
        const Rect content_rect = MenuOf(root)->ContentRect();
        EXPECT_NEAR(r.left + content_rect.x, title.x, 1);
        EXPECT_NEAR(r.top + content_rect.y, title.y + title.height, 1);
        const Rect row = MenuOf(root)->Rows()[0];
        const std::uint32_t pixel =
            PixelAt(peer, XWindowOf(root->NativeHandle()), static_cast<int>(row.x + row.width * 0.8f),
                    static_cast<int>(row.y + row.height / 2));
        if (!Near(pixel, pressed_fill)) return false;  // not painted yet
        popups.push_back(XWindowOf(root->NativeHandle()));
        Tap(peer, XK_Down);
        Tap(peer, XK_Down);
        Tap(peer, XK_Right);
        return true;
      },
      [&] {  // Recent's submenu opens beside its row
        std::vector<Window*> levels = ShownLevels();
        if (levels.size() != 2) return false;
        Window* parent = levels[0];
        Window* sub = levels[1];
        EXPECT_EQ(MenuOf(parent)->Highlighted(), 3);
        const Rect row = parent->ClientToScreenRect(MenuOf(parent)->Rows()[3]);
        const Rect parent_content = parent->ClientToScreenRect(MenuOf(parent)->ContentRect());
        const win32::RECT r = WindowRect(sub);
        const Rect sub_content = MenuOf(sub)->ContentRect();
        EXPECT_NEAR(r.left + sub_content.x, parent_content.x + parent_content.width, 1);
        EXPECT_NEAR(r.top + sub_content.y, row.y, 1);
        popups.push_back(XWindowOf(sub->NativeHandle()));
        Tap(peer, XK_Escape);
        return true;
      },
      [&] {  // Esc closed the submenu only
        if (ShownLevels().size() != 1) return false;
        Tap(peer, XK_Up);
        Tap(peer, XK_Return);
        return true;
      },
      [&] {  // Enter on "Open..." chose it, and both popups are gone
        if (chosen.empty()) return false;
        // The window's own connection may not have sent the unmaps yet: the
        // step waits for them (a popup left up ends the run unfinished).
        XSync(peer, False);
        for (unsigned long popup : popups)
          if (IsMapped(peer, popup)) return false;
        EXPECT_EQ(chosen, std::vector<int>{2});
        EXPECT_TRUE(ShownLevels().empty());
        return true;
      },
  });
  w.SetFrameCallback([&script](double) { script.Tick(); });
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(script.Step(), 5u);
  EXPECT_EQ(popups.size(), 2u);
  XCloseDisplay(peer);
}

TEST(MenusOnX11, AContextMenuOpensAtThePointerAndAClickElsewhereReachesItsElement) {
  if (!InstallX11()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  ApplyThemePreset("default");
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  Window w;
  auto halves = std::make_shared<Halves>();
  OpenWindow(w, L"Context menu on X", halves);
  win32::POINT at{100, 120};
  int waited = 0;
  Script script({
      [&] {
        if (!SettledOnScreen(peer, w, waited)) return false;
        testing::MovePointerTo(peer, w, at.x, at.y);
        Button(peer, 3, true);
        Button(peer, 3, false);
        return true;
      },
      [&] {  // open at the pointer
        std::vector<Window*> levels = ShownLevels();
        if (levels.size() != 1) return false;
        win32::POINT screen = at;
        win32::ClientToScreen(w.NativeHandle(), &screen);
        const win32::RECT r = WindowRect(levels[0]);
        const Rect content_rect = MenuOf(levels[0])->ContentRect();
        EXPECT_NEAR(r.left + content_rect.x, screen.x, 1);
        EXPECT_NEAR(r.top + content_rect.y, screen.y, 1);
        halves->right->log.clear();
        testing::MovePointerTo(peer, w, 600, 400);
        Button(peer, 1, true);
        return true;
      },
      [&] {  // the press closed the menu; the release follows it
        if (!ShownLevels().empty()) return false;
        Button(peer, 1, false);
        return true;
      },
      [&] { return halves->right->log.size() >= 2; },
  });
  w.SetFrameCallback([&script](double) { script.Tick(); });
  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(script.Step(), 4u);
  EXPECT_EQ(halves->left->chosen, 0);
  EXPECT_EQ(halves->right->log, (std::vector<std::string>{"down 1", "up 1"}));
  XCloseDisplay(peer);
}

TEST(MenusOnX11, AClassicCaptionClosesTheWindowAndDragsIt) {
  if (!InstallX11()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);

  // The close box: "win31" has none, "macintosh" has one at the left.
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  {
    Window w;
    OpenWindow(w, L"Classic caption", std::make_shared<Element>());
    ASSERT_NE(w.Caption(), nullptr);
    int asked = 0;
    w.SetCloseHandler([&asked] { return ++asked > 0; });
    int waited = 0;
    Script script({[&] {
      if (!SettledOnScreen(peer, w, waited)) return false;
      const Rect close = w.Caption()->ComputeLayout().Close;
      EXPECT_GT(close.width, 0);
      testing::MovePointerTo(peer, w, static_cast<int>(close.x + close.width / 2),
                             static_cast<int>(close.y + close.height / 2));
      Button(peer, 1, true);
      Button(peer, 1, false);
      return true;
    }, [&] { return false; }});
    w.SetFrameCallback([&script](double) { script.Tick(); });
    // The close handler's yes destroys the window, which ends the loop.
    EXPECT_EQ(Window::RunLoop(), 0);
    EXPECT_EQ(asked, 1);
  }

  // Dragging the caption: the window follows the pointer while the button
  // is held. The release comes from a second connection once the window has
  // moved, since this thread is inside the move.
  ASSERT_TRUE(ApplyThemePreset("win31"));
  Window w;
  OpenWindow(w, L"Classic caption", std::make_shared<Element>());
  const unsigned long xwindow = XWindowOf(w.NativeHandle());
  ASSERT_TRUE(testing::PumpUntil(peer, [&] { return IsMapped(peer, xwindow); }));
  // Not decorated by a window manager: the window draws its own caption.
  EXPECT_EQ(MotifDecorations(peer, xwindow), 0);
  EXPECT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_NCHITTEST, 0, [&] {
              win32::POINT p{400, 12};
              win32::ClientToScreen(w.NativeHandle(), &p);
              return win32::MAKELPARAM(p.x, p.y);
            }()),
            win32::HTCAPTION);
  const win32::RECT before = WindowRect(&w);
  testing::MovePointerTo(peer, w, 400, 12);
  Button(peer, 1, true);
  std::atomic<bool> released{false};
  std::thread mover([&] {
    Display* hand = XOpenDisplay(nullptr);
    if (!hand) return;
    ::Window root = 0, child = 0;
    int start_x = 0, start_y = 0, in_x = 0, in_y = 0;
    unsigned int mask = 0;
    XQueryPointer(hand, DefaultRootWindow(hand), &root, &child, &start_x, &start_y, &in_x, &in_y, &mask);
    const int screen = DefaultScreen(hand);
    // Wait until the window has followed the pointer, then let go. A motion
    // that came before the press reached the window starts no move, so the
    // pointer is moved there again every half second (by way of a point next
    // to it, so that the server reports a motion). The bound only ends a run
    // whose window never moves; a busy machine may take seconds.
    for (int i = 0; i < 3000; ++i) {
      if (i % 50 == 0) {
        if (i > 0) {
          XTestFakeMotionEvent(hand, screen, start_x + 119, start_y + 79, 0);
          XSync(hand, False);
          usleep(20000);
        }
        XTestFakeMotionEvent(hand, screen, start_x + 120, start_y + 80, 0);
        XSync(hand, False);
      }
      int x = 0, y = 0;
      XTranslateCoordinates(hand, xwindow, DefaultRootWindow(hand), 0, 0, &x, &y, &child);
      if (x == before.left + 120 && y == before.top + 80) break;
      usleep(10000);
    }
    XTestFakeButtonEvent(hand, 1, False, 0);
    XSync(hand, False);
    released = true;
    XCloseDisplay(hand);
  });
  ASSERT_TRUE(testing::PumpUntil(peer, [&] { return released.load() && win32::GetCapture() == nullptr; }));
  mover.join();
  testing::Settle(peer);
  const win32::RECT after = WindowRect(&w);
  EXPECT_EQ(after.left - before.left, 120);
  EXPECT_EQ(after.top - before.top, 80);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  ApplyThemePreset("default");
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui
