// Automation and file drag and drop on a real X server, end to end: the DPI
// hook grows the X window, a snapshot's PNG holds what the screen shows, the
// statistics hook writes the metrics file, and an element's drag of files
// pulled out of one window onto another window of the program is taken there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/image_codec.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace vx::ui {
namespace {

// Red on its left half, blue on its right half; starts a drag of two files
// when pressed and `drags` is set; takes drops of "files".
class Panel : public Element {
 public:
  void OnPaint(Renderer& renderer) override {
    const Rect& b = Bounds();
    renderer.FillRect({b.x, b.y, b.width / 2, b.height}, {1, 0, 0, 1});
    renderer.FillRect({b.x + b.width / 2, b.y, b.width / 2, b.height}, {0, 0, 1, 1});
  }
  bool OnPointerDown(const PointerEvent&) override {
    if (drags) {
      DragPayload payload;
      payload.kind = L"files";
      payload.files = {L"/srv/one.txt", L"/srv/two \u00E9.txt"};
      started = BeginDrag(std::move(payload), nullptr);
    }
    return true;
  }
  bool CanAcceptDrop(const DragEvent& e) override { return e.payload && e.payload->kind == L"files"; }
  std::uint32_t OnDragOver(const DragEvent& e) override { return CanAcceptDrop(e) ? 1 : 0; }
  bool OnDrop(const DragEvent& e) override {
    dropped.push_back(e.payload->files);
    return true;
  }
  bool drags = false;
  bool started = false;
  std::vector<std::vector<std::wstring>> dropped;
};

// The client area before and after the DPI hook with 150 percent.
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kGrownWidth = 1500;
constexpr int kGrownHeight = 900;

class WindowX11Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool installed = win32::x11::Install({.dpi_override = 96});
    if (!installed) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    SetTestMode(true);
    Window::SetAutomationOutputFolder(folder.path());
  }
  void TearDown() override {
    JoinReleaser();
    Window::SetAutomationOutputFolder({});
    SetTestMode(false);
    if (peer) XCloseDisplay(peer);
  }
  template <typename Condition>
  bool PumpUntil(Condition done) {
    return testing::PumpUntil(peer, done);
  }
  // Pumps until the X window has the window's outer size.
  bool XGeometryMatches(const Window& w, unsigned long xwindow) {
    return PumpUntil([&] {
      win32::RECT outer{};
      win32::GetWindowRect(w.NativeHandle(), &outer);
      XWindowAttributes attributes{};
      XGetWindowAttributes(peer, xwindow, &attributes);
      return attributes.width == outer.right - outer.left && attributes.height == outer.bottom - outer.top;
    });
  }
  void MoveTo(const Window& w, int x, int y) { testing::MovePointerTo(peer, w, x, y); }
  // From another connection, after the drag loop has started: a move to a
  // client point of the window and the release of the button.
  void ReleaseLater(const Window& w, int x, int y) {
    win32::POINT p{x, y};
    win32::ClientToScreen(w.NativeHandle(), &p);
    releaser = std::thread([p] {
      usleep(300000);
      Display* other = XOpenDisplay(nullptr);
      if (!other) return;
      XTestFakeMotionEvent(other, -1, p.x, p.y, 0);
      XTestFakeButtonEvent(other, 1, False, 0);
      XSync(other, False);
      XCloseDisplay(other);
    });
  }
  void JoinReleaser() {
    if (releaser.joinable()) releaser.join();
  }
  void Button(bool down) {
    XTestFakeButtonEvent(peer, 1, down ? True : False, 0);
    XSync(peer, False);
  }

  Display* peer = nullptr;
  test::ScratchFolder folder;
  std::thread releaser;
};

TEST_F(WindowX11Automation, TheDpiHookGrowsTheWindowAndSnapshotsAndMetricsFollow) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"Automation on X", kWidth, kHeight));
  w.SetContent(std::make_shared<Panel>());
  w.SetClientSize(kWidth, kHeight);
  w.ShowAndActivate();
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(w.NativeHandle(), &native));
  ASSERT_EQ(w.ClientWidth(), kWidth);
  // At the screen's corner, so that the grown client area stays on the screen.
  win32::SetWindowPos(w.NativeHandle(), nullptr, 0, 0, 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  ASSERT_TRUE(XGeometryMatches(w, native.window)) << "the shown window settles first";

  EXPECT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_APP + 5, 150, 0), 1);
  ASSERT_TRUE(XGeometryMatches(w, native.window)) << "the X window grows with it";
  EXPECT_EQ(w.ClientWidth(), kGrownWidth);
  EXPECT_EQ(w.ClientHeight(), kGrownHeight);

  EXPECT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_APP + 3, 1, 0), 1);
  XSync(peer, False);
  DecodedImage snap = DecodeImageFile(PathToUtf16(folder / "snap_1.png"));
  ASSERT_EQ(snap.width, static_cast<std::uint32_t>(kGrownWidth));
  ASSERT_EQ(snap.height, static_cast<std::uint32_t>(kGrownHeight));
  win32::POINT origin{0, 0};
  win32::ClientToScreen(w.NativeHandle(), &origin);
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), origin.x, origin.y, kGrownWidth, kGrownHeight, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int differ = 0;
  for (int y = 0; y < kGrownHeight; ++y) {
    for (int x = 0; x < kGrownWidth; ++x) {
      const std::uint8_t* px = snap.pixels.data() + (static_cast<std::size_t>(y) * kGrownWidth + x) * 4;
      const std::uint32_t png = (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0];
      if ((XGetPixel(shot, x, y) & 0xFFFFFF) != png) ++differ;
    }
  }
  XDestroyImage(shot);
  EXPECT_EQ(differ, 0) << "the snapshot is what the screen shows";

  EXPECT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_APP + 6, 7, 0), 1);
  auto metrics = test::ReadFile(folder / "metrics_7.json");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->find("\"client_width_px\": " + std::to_string(kGrownWidth) + ","), std::string::npos) << *metrics;
  EXPECT_NE(metrics->find("\"dpi_scale\": 1.5,"), std::string::npos);
  EXPECT_EQ(win32::x11::ErrorCount(), 0u);
}

TEST_F(WindowX11Automation, AnElementsDragOfFilesIsTakenByAnotherWindow) {
  Window a;
  Window b;
  auto source = std::make_shared<Panel>();
  auto sink = std::make_shared<Panel>();
  source->drags = true;
  ASSERT_TRUE(a.CreateWithDefaults(L"Drag source", 300, 200));
  ASSERT_TRUE(b.Create(L"Drop target", 300, 200, WindowOptions{.secondary = true}));
  a.SetContent(source);
  b.SetContent(sink);
  a.RestorePlacement({.x = 100, .y = 100, .width = 320, .height = 240});
  b.RestorePlacement({.x = 700, .y = 100, .width = 320, .height = 240});
  a.ShowAndActivate();
  b.ShowInactive();
  ASSERT_TRUE(PumpUntil([&] { return win32::IsWindowVisible(b.NativeHandle()) && a.IsForeground(); }));

  MoveTo(a, 50, 50);
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return source->started && a.Drag().Active; }));
  // Out of A and onto B; the drag loop runs from there, and the button goes
  // up over B while it runs.
  ReleaseLater(b, 70, 70);
  MoveTo(b, 60, 60);
  ASSERT_TRUE(PumpUntil([&] { return !sink->dropped.empty(); }));
  JoinReleaser();
  const std::vector<std::wstring> expected = {L"/srv/one.txt", L"/srv/two \u00E9.txt"};
  EXPECT_EQ(sink->dropped[0], expected);
  EXPECT_FALSE(a.Drag().Active);
  double promoted = 0;
  for (const ProbeEntry& p : a.TestProbes())
    if (p.name == "test_drag_promoted") promoted = p.value;
  EXPECT_EQ(promoted, 1);

  // A file drag of A released over B's accepting element is a copy.
  MoveTo(b, 80, 80);
  Button(true);
  PumpUntil([] { return true; });
  ReleaseLater(b, 90, 90);
  EXPECT_TRUE(a.BeginFileDrag(expected));
  JoinReleaser();
  PumpUntil([] { return true; });
  ASSERT_EQ(sink->dropped.size(), 2u);
  EXPECT_EQ(sink->dropped[1], expected);
  EXPECT_EQ(win32::x11::ErrorCount(), 0u);
}

}  // namespace
}  // namespace vx::ui
