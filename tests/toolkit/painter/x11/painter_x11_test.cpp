// A painter bound to a real X window: a cleared frame shows on the screen as
// another client reads it, after the window shrinks to 1 x 1 the painter
// resizes its target and keeps presenting, and images are converted to the
// colour profile set on the screen's root window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/painter/renderer.h"

// Little CMS and Xlib last: their macros (TRUE, FALSE, WhitePixel, None, ...)
// would clash with the names above.
#include <lcms2.h>
// Little CMS defines TRUE and FALSE as macros: the files compiled after this
// one in a batch name the window layer's constants.
#undef TRUE
#undef FALSE

#include "tests/platform/win32/x11/screen_pixels.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Lets the server and the layer catch up with what was asked of them.
void Settle(Display* peer) {
  XSync(peer, False);
  win32::x11::Sync();
  win32::testing::Pump();
}

// A connection of its own to the X server the window layer runs on, as
// another client reads the screen; the test is skipped without a display.
class PainterOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
  }
  void TearDown() override {
    if (peer == nullptr) return;
    Settle(peer);
    XCloseDisplay(peer);
  }

  Display* peer = nullptr;
};

TEST_F(PainterOnX11, PresentsAFrameAndResizesToOnePixel) {
  win32::HWND window = win32::testing::MakeWindow(200, 150, 40, 30, L"PainterX11");
  ASSERT_NE(window, nullptr);
  Settle(peer);

  vx::ui::Renderer painter;
  ASSERT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
  ASSERT_TRUE(painter.IsReady());
  EXPECT_EQ(painter.PixelWidth(), 40u);
  EXPECT_EQ(painter.PixelHeight(), 30u);
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear(vx::Color{1, 0, 0, 1});
  ASSERT_TRUE(painter.EndFrame(nullptr, nullptr));
  Settle(peer);
  EXPECT_EQ(win32::testing::PixelsNotOf(peer, window, 40, 30, 0xFF0000), 0);

  ASSERT_TRUE(win32::SetWindowPos(window, nullptr, 0, 0, 1, 1, win32::SWP_NOMOVE | win32::SWP_NOZORDER));
  Settle(peer);
  painter.Resize(1, 1);
  EXPECT_EQ(painter.PixelWidth(), 1u);
  EXPECT_EQ(painter.PixelHeight(), 1u);
  ASSERT_TRUE(painter.IsReady());
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear(vx::Color{0, 1, 0, 1});
  EXPECT_TRUE(painter.EndFrame(nullptr, nullptr));
  Settle(peer);
  EXPECT_EQ(win32::testing::PixelsNotOf(peer, window, 1, 1, 0x00FF00), 0);

  win32::DestroyWindow(window);
}

// The bytes of a profile, which is closed.
std::vector<unsigned char> SavedAndClosed(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// The bytes of an RGB profile with sRGB's primaries and a linear curve.
std::vector<unsigned char> LinearProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return SavedAndClosed(profile);
}

// The bytes of an sRGB profile with output tables besides its matrix: one
// flat colour for every input, red under the relative colorimetric intent and
// green under the perceptual one (a table, unlike a matrix, can differ by
// intent).
std::vector<unsigned char> TwoIntentProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  const auto write_flat = [profile](cmsTagSignature tag, cmsUInt16Number r, cmsUInt16Number g) {
    std::vector<cmsUInt16Number> table;
    for (int corner = 0; corner < 8; ++corner) table.insert(table.end(), {r, g, 0});
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 3, table.data()));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    EXPECT_TRUE(cmsWriteTag(profile, tag, lut));
    cmsPipelineFree(lut);
  };
  write_flat(cmsSigBToA0Tag, 0, 0xFFFF);
  write_flat(cmsSigBToA1Tag, 0xFFFF, 0);
  return SavedAndClosed(profile);
}

// Sets the screen's colour profile (_ICC_PROFILE on the root window), once
// the server and the layer have it, and takes it away again, whatever the
// test's end (other suites share the server).
class ScreenProfile {
 public:
  ScreenProfile(Display* peer, const std::vector<unsigned char>& bytes) : peer_(peer) {
    XChangeProperty(peer_, DefaultRootWindow(peer_), XInternAtom(peer_, "_ICC_PROFILE", False), XA_CARDINAL, 8,
                    PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    Settle(peer_);
  }
  ~ScreenProfile() {
    XDeleteProperty(peer_, DefaultRootWindow(peer_), XInternAtom(peer_, "_ICC_PROFILE", False));
    XSync(peer_, False);
  }

 private:
  Display* peer_;
};

// The colour of a grey image (sRGB 128) drawn by a painter bound to the
// window through its colour chain (identity matrix, then the display's
// conversion).
std::uint32_t DrawGrey(Display* peer, vx::ui::Renderer& painter, win32::HWND window) {
  const std::vector<std::uint8_t> grey(16 * 16 * 4, 128);
  const float identity[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_TRUE(painter.BeginFrame());
  const vx::ui::ImageId image = painter.CreateImage(grey.data(), 16, 16, vx::ui::ImageAlpha::Opaque);
  painter.Clear(vx::Color{0, 0, 0, 1});
  painter.DrawImageWithColorMatrix(image, {0, 0, 16, 16}, {0, 0, 16, 16}, identity);
  EXPECT_TRUE(painter.EndFrame(nullptr, nullptr));
  Settle(peer);
  return win32::testing::ClientPixel(peer, window, 8, 8);
}

// The same in a new window with a new painter.
std::uint32_t GreyThroughTheDisplay(Display* peer, bool* has_display_context) {
  win32::HWND window = win32::testing::MakeWindow(300, 150, 16, 16, L"PainterX11Profile");
  Settle(peer);
  vx::ui::Renderer painter;
  EXPECT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
  *has_display_context = painter.DisplayColorContext() != nullptr;
  const std::uint32_t pixel = DrawGrey(peer, painter, window);
  win32::DestroyWindow(window);
  Settle(peer);
  return pixel;
}

TEST_F(PainterOnX11, ImagesAreConvertedToTheScreensColourProfile) {
  bool profiled = true;
  EXPECT_EQ(GreyThroughTheDisplay(peer, &profiled), 0x808080u) << "no profile: sRGB";
  EXPECT_FALSE(profiled);
  win32::HWND window = win32::testing::MakeWindow(300, 150, 16, 16, L"PainterX11Profile");
  vx::ui::Renderer painter;  // lives across the profile's change
  // Made once: a profile carries the time it was made.
  const std::vector<unsigned char> profile = LinearProfile();
  {
    ScreenProfile linear(peer, profile);
    EXPECT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
    EXPECT_NE(painter.DisplayColorContext(), nullptr);
    painter.ResetColorProfile();
    EXPECT_NE(painter.DisplayColorContext(), nullptr) << "probed again";
    EXPECT_NEAR(static_cast<int>(DrawGrey(peer, painter, window) & 0xFF), 55, 1);
    vx::ui::Renderer offscreen;
    ASSERT_TRUE(offscreen.AttachOffscreen(4, 4, 96));
    EXPECT_EQ(offscreen.DisplayColorContext(), nullptr) << "no window, no display";
    std::vector<win32::BYTE> read;
    ASSERT_TRUE(win32::GetMonitorColorProfile(win32::MonitorFromPoint({0, 0}, win32::MONITOR_DEFAULTTOPRIMARY), &read));
    EXPECT_EQ(read, profile);
    // sRGB 128 is 0.216 in linear light: 55 on a screen whose profile is linear.
    const std::uint32_t pixel = GreyThroughTheDisplay(peer, &profiled);
    EXPECT_TRUE(profiled);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), 55, 1) << std::hex << pixel;
  }
  Settle(peer);
  std::vector<win32::BYTE> after;
  EXPECT_FALSE(win32::GetMonitorColorProfile(win32::MonitorFromPoint({0, 0}, win32::MONITOR_DEFAULTTOPRIMARY), &after));
  // Probed once: the profile stays until it is forgotten, and then goes with
  // the conversion built on it.
  EXPECT_NE(painter.DisplayColorContext(), nullptr);
  painter.ResetColorProfile();
  EXPECT_EQ(painter.DisplayColorContext(), nullptr);
  EXPECT_EQ(DrawGrey(peer, painter, window), 0x808080u);
  win32::DestroyWindow(window);
}

// With its device objects released, a window painter takes no display
// profile: it has no context to make a colour context with.
TEST_F(PainterOnX11, ReleasedDeviceObjectsLeaveNoDisplayProfile) {
  ScreenProfile linear(peer, LinearProfile());
  win32::HWND window = win32::testing::MakeWindow(300, 150, 16, 16, L"PainterX11Profile");
  vx::ui::Renderer painter;
  EXPECT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
  EXPECT_NE(painter.DisplayColorContext(), nullptr) << "with its context: the screen's profile";
  painter.ReleaseDeviceResources();
  EXPECT_EQ(painter.Direct2DContext(), nullptr);
  EXPECT_EQ(painter.DisplayColorContext(), nullptr);
  win32::DestroyWindow(window);
}

TEST_F(PainterOnX11, TheScreensProfileIsAppliedWithTheRelativeColorimetricIntent) {
  ScreenProfile tables(peer, TwoIntentProfile());
  bool profiled = false;
  const std::uint32_t pixel = GreyThroughTheDisplay(peer, &profiled);
  EXPECT_TRUE(profiled);
  EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u) << std::hex << pixel << ": the perceptual table is green";
}

}  // namespace
