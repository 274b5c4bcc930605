// The drag chip's native window on the headless window system: its place and
// size beside the cursor at two DPIs, its styles (never active, click
// through), its opacity and painted frame, and the settle on a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/gdi_raster.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"
#include "platform/win32/queue.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/dock/dock_drag_overlay.h"

namespace vx::ui::dock {
namespace {

class ChipWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { win32::headless::Reset(); }
  void TearDown() override {
    win32::InstallGdiRasterizer();
    win32::headless::Reset();
  }
  void SetDpi(win32::UINT dpi) {
    auto monitors = win32::headless::Monitors();
    monitors[0].dpi = dpi;
    win32::headless::SetMonitors(monitors);
  }
  // The chip is the topmost window once shown.
  static win32::HWND Chip() { return win32::GetTopWindow(nullptr); }
  // One tick of the chip's settle timer, on the moved clock.
  static void Step(win32::HWND hwnd) { win32::SendMessageW(hwnd, win32::WM_TIMER, 1, 0); }
  static win32::RECT Rect() {
    win32::RECT r{};
    win32::GetWindowRect(Chip(), &r);
    return r;
  }
  DockDragOverlayStyle style;
  std::unique_ptr<DockDragOverlay> chip = MakeDockDragOverlay();
};

TEST_F(ChipWindowTest, ShowsBesideTheCursorWithoutTakingFocusOrClicks) {
  chip->Show(L"abc", 100, 200, style, false);
  const win32::HWND hwnd = Chip();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
  const win32::RECT r = Rect();
  EXPECT_EQ(r.left, 116);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(r.right - r.left, 160);
  EXPECT_EQ(r.bottom - r.top, 36);
  const auto ex = static_cast<win32::DWORD>(win32::GetWindowLongW(hwnd, win32::GWL_EXSTYLE));
  const win32::DWORD wanted =
      win32::WS_EX_NOACTIVATE | win32::WS_EX_LAYERED | win32::WS_EX_TOOLWINDOW | win32::WS_EX_TRANSPARENT;
  EXPECT_EQ(ex & wanted, wanted);
  EXPECT_NE(win32::GetForegroundWindow(), hwnd);
  EXPECT_EQ(win32::LayeredAlpha(hwnd), 236);
  EXPECT_EQ(win32::SendMessageW(hwnd, win32::WM_NCHITTEST, 0, 0), win32::HTTRANSPARENT);
  win32::headless::Frame frame;
  ASSERT_TRUE(win32::headless::LastPresentedFrame(hwnd, &frame));
  EXPECT_EQ(frame.width, 160);
  EXPECT_EQ(frame.height, 36);

  chip->Show(std::wstring(60, L'x'), 10, 10, style, true);
  EXPECT_EQ(Rect().right - Rect().left, 360);
  wchar_t name[64] = {};
  win32::GetClassNameW(hwnd, name, 64);
  EXPECT_STREQ(name, L"Korvane.DockDragOverlay");
}

// The chip is filled in its background colour, and the border of an
// emphasized chip is twice as thick: counted along the middle row from the
// left edge.
TEST_F(ChipWindowTest, EmphasisThickensTheBorder) {
  style.background = {1, 1, 1, 1};
  style.border = {1, 0, 0, 1};
  style.text = {1, 1, 1, 1};
  const auto border_run = [&](bool emphasized) {
    chip->Show(L"", 0, 0, style, emphasized);
    win32::headless::Frame frame;
    EXPECT_TRUE(win32::headless::LastPresentedFrame(Chip(), &frame));
    const int row = frame.height / 2;
    int run = 0;
    for (int x = 0; x < frame.width; ++x) {
      const std::uint8_t* px = &frame.bgra[static_cast<std::size_t>((row * frame.width + x) * 4)];
      if (!(px[2] > 200 && px[1] < 50)) break;  // red
      ++run;
    }
    const std::uint8_t* middle = &frame.bgra[static_cast<std::size_t>((row * frame.width + frame.width / 2) * 4)];
    EXPECT_TRUE(middle[0] > 200 && middle[1] > 200 && middle[2] > 200);  // white
    return run;
  };
  const int plain = border_run(false);
  const int emphasized = border_run(true);
  EXPECT_GE(plain, 1);
  EXPECT_GT(emphasized, plain);
}

// What the chip's paint hands the rasterizer: the title is one line of
// semibold text in the text colour (each channel clamped and rounded), inset
// 14 pixels from each side, centred vertically, ellipsised at its end and
// with "&" drawn as itself.
std::vector<win32::GdiPaintOp> g_ops;
void CaptureOps(win32::HWND, int, int, const std::vector<win32::GdiPaintOp>& ops) { g_ops = ops; }

TEST_F(ChipWindowTest, TheTitleIsInsetSemiboldTextInTheTextColour) {
  style.text = {1.5f, -0.5f, 0.5f, 1};
  style.border = {0, 0, 1, 1};
  chip->Show(L"a", 0, 0, style, false);
  win32::SetGdiRasterizer(CaptureOps);
  g_ops.clear();
  chip->Show(L"R&D", 0, 0, style, false);
  win32::testing::Pump();
  const win32::GdiPaintOp* text = nullptr;
  for (const auto& op : g_ops) {
    if (op.kind == win32::GdiPaintOp::Kind::Text) text = &op;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, L"R&D");
  EXPECT_EQ(text->color, win32::RGB(255, 0, 128));
  EXPECT_EQ(text->font_weight, win32::FW_SEMIBOLD);
  EXPECT_EQ(text->rect.left, 14);
  EXPECT_EQ(text->rect.right, 160 - 14);
  EXPECT_EQ(text->rect.top, 0);
  EXPECT_EQ(text->rect.bottom, 36);
  const win32::UINT wanted = win32::DT_SINGLELINE | win32::DT_VCENTER | win32::DT_END_ELLIPSIS | win32::DT_NOPREFIX;
  EXPECT_EQ(text->format & wanted, wanted);
}

TEST_F(ChipWindowTest, DoubleDpiDoublesTheChip) {
  SetDpi(192);
  chip->Show(L"abc", 0, 0, style, false);
  EXPECT_EQ(Rect().right - Rect().left, 320);
  EXPECT_EQ(Rect().bottom - Rect().top, 72);
  chip->Show(std::wstring(60, L'x'), 0, 0, style, false);
  EXPECT_EQ(Rect().right - Rect().left, 720);
}

TEST_F(ChipWindowTest, SettleStaysOpaqueThenFadesAndHides) {
  chip->Show(L"abc", 0, 0, style, false);
  const win32::HWND hwnd = Chip();
  chip->SettleTo({400, 300, 200, 100}, 340);
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
  win32::headless::AdvanceClock(220);  // the clock also runs: keep clear of 231.2
  Step(hwnd);
  EXPECT_EQ(win32::LayeredAlpha(hwnd), 236);
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
  win32::headless::AdvanceClock(66);
  Step(hwnd);
  EXPECT_LT(win32::LayeredAlpha(hwnd), 236);
  win32::headless::AdvanceClock(60);
  Step(hwnd);
  EXPECT_FALSE(win32::IsWindowVisible(hwnd));
  EXPECT_EQ(Rect().left, 400);
  EXPECT_EQ(Rect().right, 600);
}

TEST_F(ChipWindowTest, TheSettleRunsOnASixteenMsTimerUntilHidden) {
  chip->Show(L"abc", 0, 0, style, false);
  const win32::HWND hwnd = Chip();
  const win32::LONG shown_left = Rect().left;
  chip->SettleTo({400, 300, 200, 100}, 340);
  win32::headless::AdvanceClock(16);
  win32::testing::Pump();
  const win32::LONG moved_left = Rect().left;
  EXPECT_GT(moved_left, shown_left);
  // Hidden, the chip takes no more steps, and a settle of a hidden chip
  // only keeps it hidden.
  chip->Hide();
  for (int i = 0; i < 2; ++i) {
    win32::headless::AdvanceClock(100);
    Step(hwnd);
    win32::testing::Pump();
    EXPECT_EQ(Rect().left, moved_left);
    EXPECT_FALSE(win32::IsWindowVisible(hwnd));
    chip->SettleTo({400, 300, 200, 100}, 340);
  }
}

TEST_F(ChipWindowTest, ShowDuringASettleEndsIt) {
  chip->Show(L"abc", 0, 0, style, false);
  const win32::HWND hwnd = Chip();
  chip->SettleTo({400, 300, 200, 100}, 340);
  win32::headless::AdvanceClock(300);
  Step(hwnd);
  chip->Show(L"abc", 50, 60, style, false);
  win32::headless::AdvanceClock(100);
  Step(hwnd);  // a tick already queued finds no settle running
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
  EXPECT_EQ(win32::LayeredAlpha(hwnd), 236);
  EXPECT_EQ(Rect().left, 66);
  EXPECT_EQ(Rect().right - Rect().left, 160);
}

TEST_F(ChipWindowTest, ASettleRestartedWhileFadingIsOpaqueAtOnce) {
  chip->Show(L"abc", 0, 0, style, false);
  const win32::HWND hwnd = Chip();
  chip->SettleTo({400, 300, 200, 100}, 340);
  win32::headless::AdvanceClock(300);
  Step(hwnd);
  ASSERT_LT(win32::LayeredAlpha(hwnd), 236);
  // The new settle's first frame is taken at once, before any tick of the
  // timer: the chip starts it fully opaque again.
  chip->SettleTo({100, 100, 200, 100}, 340);
  EXPECT_EQ(win32::LayeredAlpha(hwnd), 236);
  EXPECT_TRUE(win32::IsWindowVisible(hwnd));
}

TEST_F(ChipWindowTest, SettleIntoNothingHidesAtOnce) {
  chip->Show(L"abc", 0, 0, style, false);
  const win32::HWND hwnd = Chip();
  chip->SettleTo({400, 300, 0, 100}, 340);
  EXPECT_FALSE(win32::IsWindowVisible(hwnd));
  chip->Show(L"abc", 0, 0, style, false);
  chip->SettleTo({400, 300, 200, 100}, 0);
  EXPECT_FALSE(win32::IsWindowVisible(hwnd));
}

}  // namespace
}  // namespace vx::ui::dock
