// A window on a real X server, end to end: the run loop paints content that
// fills itself with one colour into a client area of the asked size, a
// resize made by another client lays the tree out again, and the window
// manager's close request is put to the close handler, whose yes ends the
// loop with 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::ui {
namespace {

using testing::RecordingElement;
using testing::SendDeleteWindow;

TEST(WindowOnX11, PaintsResizesAndClosesThroughTheRunLoop) {
  if (!win32::x11::Install({.dpi_override = 96}))
    GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);

  // A window an earlier case of this process destroyed left its quit
  // message; it would end this run loop at once.
  win32::MSG quit{};
  while (win32::PeekMessageW(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE)) {
  }
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"Window on X", 640, 400));
  auto content = std::make_shared<RecordingElement>();
  content->fill = {1, 0, 0, 1};
  w.SetContent(content);
  w.SetClientSize(640, 400);
  w.ShowAndActivate();
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(w.NativeHandle(), &native));

  enum class Step { Paint, Resize, Refuse, Accept, Closing };
  Step step = Step::Paint;
  int frames = 0;
  int step_frames = 0;
  int asked = 0;
  int arranges_before_resize = 0;
  float width_after_resize = 0;
  w.SetCloseHandler([&] { return ++asked == 2; });
  auto next = [&](Step s) {
    step = s;
    step_frames = 0;
  };
  w.SetFrameCallback([&](double) {
    ++step_frames;
    if (++frames > 1200) {
      ADD_FAILURE() << "stuck at step " << static_cast<int>(step);
      win32::PostQuitMessage(-1);
      return;
    }
    switch (step) {
      case Step::Paint:
        // The window paints in its first frames; the screen shows it once the
        // server has the frame.
        XSync(peer, False);
        if (step_frames > 2 && win32::testing::PixelsNotOf(peer, w.NativeHandle(), 640, 400, 0xFF0000) == 0) {
          EXPECT_EQ(w.ClientWidth(), 640);
          EXPECT_EQ(w.ClientHeight(), 400);
          arranges_before_resize = content->arranges;
          win32::RECT outer{};
          win32::GetWindowRect(w.NativeHandle(), &outer);
          // Another client makes the window 100 pixels wider.
          XResizeWindow(peer, native.window, static_cast<unsigned>(outer.right - outer.left + 100),
                        static_cast<unsigned>(outer.bottom - outer.top));
          XFlush(peer);
          next(Step::Resize);
        } else if (step_frames > 300) {
          ADD_FAILURE() << "the content's colour never reached the screen";
          win32::PostQuitMessage(-1);
        }
        break;
      case Step::Resize:
        if (w.ClientWidth() == 740) {
          // The size message laid the tree out for the new width.
          EXPECT_GT(content->arranges, arranges_before_resize);
          width_after_resize = content->Bounds().width;
          SendDeleteWindow(peer, native.window);
          next(Step::Refuse);
        }
        break;
      case Step::Refuse:
        if (asked == 1) {
          EXPECT_TRUE(win32::IsWindow(w.NativeHandle())) << "a close handler answering false keeps the window";
          SendDeleteWindow(peer, native.window);
          next(Step::Accept);
        }
        break;
      case Step::Accept:
      case Step::Closing:
        break;
    }
  });

  EXPECT_EQ(Window::RunLoop(), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FLOAT_EQ(width_after_resize, 740);
  EXPECT_FALSE(win32::IsWindow(w.NativeHandle()));
  EXPECT_EQ(win32::x11::ErrorCount(), 0u);
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui
