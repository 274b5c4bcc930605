// GDI painting of a window's WM_PAINT (fills, hollow-brush frames, single
// text lines) drawn into its presented frame, the objects' selection and
// deletion, and the opacity of layered windows.
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/gdi_raster.h"
#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32 {
namespace {

// What the painting window draws: a blue field, a 2-pixel red frame and
// white text inset by 10 pixels.
LRESULT GdiPaintProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wparam, lparam);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &client, blue);
  // FillRect takes the brush as an argument and it is never selected, so it can go at once. The
  // pen and the font are selected and must first be swapped out.
  DeleteObject(blue);
  HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, red);
  // The hollow brush makes Rectangle draw just the outline, leaving the blue field. It is a stock
  // object and is not deleted.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  // A negative height asks for a character height of 14 pixels, not a line height.
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"sans-serif");
  HGDIOBJ old_font = SelectObject(dc, font);
  // Without this the text's background would be filled with the background colour, covering the
  // blue.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // In the 120-pixel window the text may use x from 10 to 110. The string is too long for that, so
  // the ellipsis has to cut it.
  RECT text{client.left + 10, client.top, client.right - 10, client.bottom};
  DrawTextW(dc, L"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", -1, &text,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The old objects go back first, so the font and the pen are no longer in use when deleted.
  SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(font);
  DeleteObject(red);
  EndPaint(hwnd, &ps);
  return 0;
}

class GdiPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    InstallGdiRasterizer();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = GdiPaintProc;
    wc.lpszClassName = L"GdiPaintTest";
    RegisterClassExW(&wc);
  }
  // A popup without a frame, so its client area is the full 120 x 30. It starts hidden; a test
  // that wants it painted must show it.
  HWND Make(DWORD ex_style) {
    return CreateWindowExW(ex_style, L"GdiPaintTest", L"", WS_POPUP, 10, 10, 120, 30, nullptr, nullptr, nullptr,
                           nullptr);
  }
};

struct Bgra {
  int b, g, r, a;
};

Bgra PixelAt(const headless::Frame& frame, int x, int y) {
  // Rows are packed without padding, 4 bytes per pixel: in a frame 120 wide, pixel 5,15 starts at
  // (15 x 120 + 5) x 4 = 7220. Nothing checks the range, so x and y must lie inside the frame.
  const std::uint8_t* p = frame.bgra.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(GdiPaintTest, PaintDrawsFillFrameAndTextIntoTheFrame) {
  HWND hwnd = Make(0);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // Sends WM_PAINT directly, so the frame can be read without pumping the queue.
  UpdateWindow(hwnd);
  headless::Frame frame;
  ASSERT_TRUE(headless::LastPresentedFrame(hwnd, &frame));
  ASSERT_EQ(frame.width, 120);
  ASSERT_EQ(frame.height, 30);
  // The points include the second column and the second-last row, so they show that the pen is 2
  // pixels wide and lies wholly inside the window.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 15}, std::pair{119, 29}, std::pair{60, 28}}) {
    const Bgra edge = PixelAt(frame, x, y);
    EXPECT_EQ(edge.r, 255) << x << "," << y;
    EXPECT_EQ(edge.b, 0) << x << "," << y;
  }
  const Bgra field = PixelAt(frame, 5, 15);  // inside the frame, left of the text
  EXPECT_EQ(field.b, 255);
  EXPECT_EQ(field.r, 0);
  // The text is white on blue: some pixels of its line turn light; none
  // reach into the right inset, which the ellipsis keeps clear.
  int lit = 0;
  // Row 15 is the middle of the 30 rows, where the centred text runs. Blue has no red in it, so a
  // red value above 128 can only come from the text.
  for (int x = 10; x < 110; ++x) lit += PixelAt(frame, x, 15).r > 128 ? 1 : 0;
  EXPECT_GT(lit, 5);
  // These columns lie between the text's right edge at 110 and the red frame, which begins at 118.
  for (int x = 111; x < 118; ++x) {
    for (int y = 3; y < 27; ++y) EXPECT_EQ(PixelAt(frame, x, y).r, 0) << x << "," << y;
  }
  DestroyWindow(hwnd);
}

TEST_F(GdiPaintTest, ObjectsSelectAndDelete) {
  HWND hwnd = Make(0);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  HPEN first = CreatePen(PS_SOLID, 1, 0);
  HPEN second = CreatePen(PS_SOLID, 3, 0);
  // A fresh device context has no pen selected here, so the first call returns null; the next
  // returns the pen it replaces.
  EXPECT_EQ(SelectObject(dc, first), nullptr);
  EXPECT_EQ(SelectObject(dc, second), first);
  EXPECT_TRUE(DeleteObject(first));
  // The handle is dead after the first deletion, so deleting again must fail.
  EXPECT_FALSE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // The setters return the previous value: black at first, then the colour set here.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
  EndPaint(hwnd, &ps);
  // Outside a paint nothing is drawn.
  RECT r{0, 0, 10, 10};
  HBRUSH brush = CreateSolidBrush(0);
  // The device context ended with EndPaint, so drawing calls must report failure.
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  DeleteObject(brush);
  DestroyWindow(hwnd);
}

TEST_F(GdiPaintTest, LayeredOpacity) {
  HWND plain = Make(0);
  HWND layered = Make(WS_EX_LAYERED);
  // Opacity can be set only on a window created with WS_EX_LAYERED.
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 100, LWA_ALPHA));
  BYTE alpha = 0;
  // Both variables start with values other than those expected, so the checks show that the call
  // wrote them.
  DWORD flags = 7;
  ASSERT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
  // Until an opacity is set, a layered window is fully opaque and reports no flags.
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(SetLayeredWindowAttributes(layered, 0, 236, LWA_ALPHA));
  ASSERT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 236);
  EXPECT_EQ(flags, LWA_ALPHA);
  EXPECT_EQ(LayeredAlpha(layered), 236);
  DestroyWindow(plain);
  DestroyWindow(layered);
}

}  // namespace
}  // namespace win32
