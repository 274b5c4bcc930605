// The painter on its Direct2D back end: binding to offscreen bitmaps and
// headless windows, frames and their result codes, the device-lock back-off,
// captures (pixels, raw bytes, PNG files), snapshots, clips and statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"
#include "platform/d2d/fault.h"
#include "platform/d3d12/d3d11.h"
#include "platform/win32/headless.h"
#include "tests/platform/win32/harness.h"
#include "platform/win32/window.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// The BGRA bytes of pixel (x, y) in rows of width * 4.
std::vector<std::uint8_t> PixelAt(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
  // The row is widened to size_t before the multiplication so that the product is not computed in
  // 32 bits. Rows must be packed without padding, and the pixel must lie inside the buffer, as
  // nothing checks it. In a 3 x 2 image, pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20, the
  // last four of 24.
  const std::size_t at = (std::size_t(y) * width + x) * 4;
  return {pixels.begin() + at, pixels.begin() + at + 4};
}

// The bytes are in the order blue, green, red, alpha.
const std::vector<std::uint8_t> kRedPixel = {0, 0, 255, 255};
const std::vector<std::uint8_t> kBluePixel = {255, 0, 0, 255};

// Left column red over a blue background.
void PaintRedColumn(Renderer& renderer) {
  // Needs an open frame. The rectangle is given as left, top, right and bottom in DIPs, so the
  // column is one pixel wide at 96 DPI and two at 192. Its height of 100 reaches past the bottom
  // of the small surfaces used here.
  renderer.Clear(kBlue);
  renderer.Direct2DContext()->FillRectangle({0, 0, 1, 100}, renderer.BrushFor(kRed));
}

// A forced result waits for the next call that reaches its fault point. Clearing after each test
// keeps one that was not used up from failing a later test.
class Direct2DPainter : public ::testing::Test {
 protected:
  void TearDown() override { d2d::testing::ClearForcedResults(); }
};

// A size of 0 becomes 1, and a DPI that is zero, negative, not a number or below 96 becomes 96.
// Higher values such as 192 are kept. The size and the DPI are then read back from the renderer,
// its context and its bitmap, which must all agree.
TEST_F(Direct2DPainter, OffscreenBindingDefaultsAndDevices) {
  struct Case {
    std::uint32_t width, height;
    float dpi;
    std::uint32_t want_width, want_height;
    float want_dpi;
  } cases[] = {
      {0, 0, 0, 1, 1, 96},
      {4, 3, NAN, 4, 3, 96},
      {4, 3, -5, 4, 3, 96},
      {4, 3, 72, 4, 3, 96},
      {8, 2, 192, 8, 2, 192},
  };
  for (const Case& c : cases) {
    Renderer renderer;
    EXPECT_FALSE(renderer.IsReady()) << "unbound";
    ASSERT_TRUE(renderer.AttachOffscreen(c.width, c.height, c.dpi)) << c.dpi;
    EXPECT_TRUE(renderer.IsReady());
    EXPECT_TRUE(renderer.IsOffscreen());
    EXPECT_EQ(renderer.PixelWidth(), c.want_width);
    EXPECT_EQ(renderer.PixelHeight(), c.want_height);
    EXPECT_EQ(renderer.Dpi(), c.want_dpi);
    EXPECT_EQ(renderer.DpiScale(), c.want_dpi / 96);
    const d2d::SizeU size = renderer.TargetBitmap()->GetPixelSize();
    EXPECT_EQ(size.width, c.want_width);
    EXPECT_EQ(size.height, c.want_height);
    float dpi_x = 0, dpi_y = 0;
    renderer.Direct2DContext()->GetDpi(&dpi_x, &dpi_y);
    EXPECT_EQ(dpi_x, c.want_dpi);
    EXPECT_EQ(dpi_y, c.want_dpi);
    renderer.TargetBitmap()->GetDpi(&dpi_x, &dpi_y);
    EXPECT_EQ(dpi_x, c.want_dpi);
    // SetDpi is called on a surface already bound, so the new value has to be passed on to the
    // existing context.
    renderer.SetDpi(144);
    renderer.Direct2DContext()->GetDpi(&dpi_x, &dpi_y);
    EXPECT_EQ(dpi_x, 144) << "a DPI change reaches the context";
  }
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  EXPECT_EQ(renderer.DeviceGeneration(), 1u);
  // An offscreen surface keeps its alpha, and ClearType needs an opaque background, so text is
  // smoothed in greyscale here. The window painter below uses ClearType.
  EXPECT_EQ(renderer.TargetBitmap()->GetPixelFormat().alphaMode, d2d::AlphaMode::PREMULTIPLIED);
  EXPECT_EQ(renderer.Direct2DContext()->GetTextAntialiasMode(), d2d::TextAntialiasMode::GRAYSCALE);
  ASSERT_NE(renderer.SpriteBatch(), nullptr);
  ASSERT_NE(renderer.WhitePixel(), nullptr);
  EXPECT_EQ(renderer.WhitePixel()->GetPixelSize().width, 1u);
  EXPECT_FALSE(renderer.UsesHardwareAdapter()) << "WARP stands in: a software adapter";
  EXPECT_FALSE(renderer.QueryVideoMemoryUsage().valid);
  EXPECT_FALSE(renderer.SkipNextPresent()) << "offscreen";
  EXPECT_FALSE(renderer.DrawWithDirect3D11([](const Direct3D11DrawContext&) { return true; }));
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  EXPECT_EQ(renderer.DeviceGeneration(), 2u) << "every binding makes the devices again";
  std::uint32_t latency = 0;
  // An offscreen binding sets a frame latency of 1. For windows the value depends on the sync
  // interval.
  ASSERT_EQ(renderer.DxgiDevice()->GetMaximumFrameLatency(&latency), d2d::S_OK);
  EXPECT_EQ(latency, 1u);
  // Text drawn outside a frame still enters the layout cache, which gives the release below
  // something to drop.
  renderer.DrawText(L"cached", {0, 0, 50, 20}, kRed, {});
  ASSERT_EQ(renderer.TextLayoutEntries(), 1u);
  renderer.ReleaseDeviceResources();
  EXPECT_EQ(renderer.TextLayoutEntries(), 0u);

  EXPECT_FALSE(renderer.AttachOffscreen(40000, 1, 96)) << "no bitmap that large";
  EXPECT_FALSE(renderer.IsReady());
}

// The same picture is painted twice, once into a capture and once into a PNG. The decoded file
// must match the capture byte for byte, so neither the encoder nor the decoder may change channel
// order or alpha.
TEST_F(Direct2DPainter, OffscreenCaptureAndPngRoundTrip) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(3, 2, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  ASSERT_TRUE(capture.valid);
  EXPECT_EQ(capture.width, 3u);
  EXPECT_EQ(capture.height, 2u);
  EXPECT_EQ(capture.pixels.size(), 24u);
  EXPECT_TRUE(capture.premultiplied);
  EXPECT_EQ(PixelAt(capture.pixels, 3, 0, 1), kRedPixel);
  EXPECT_EQ(PixelAt(capture.pixels, 3, 2, 1), kBluePixel);

  // The process id in the name keeps test processes running at the same time from using one
  // another's file.
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("vx_frame_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  ASSERT_TRUE(renderer.EndFrame(png.wstring().c_str(), nullptr));
  DecodedImage image = DecodeImageFile(png.wstring());
  std::filesystem::remove(png);
  ASSERT_EQ(image.width, 3u);
  EXPECT_EQ(image.pixels, capture.pixels);

  // A missing name, a folder that does not exist and a failed read-back all come back as E_FAIL.
  // The forced E_OUTOFMEMORY is not passed through, and no file is left behind.
  EXPECT_EQ(renderer.SaveFrameToPng(nullptr), d2d::E_FAIL);
  EXPECT_EQ(renderer.SaveFrameToPng(L"/nonexistent/folder/x.png"), d2d::E_FAIL);
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  EXPECT_EQ(renderer.SaveFrameToPng(png.wstring().c_str()), d2d::E_FAIL) << "the read-back fails";
  EXPECT_FALSE(std::filesystem::exists(png));
}

// Here drawing itself succeeds and only the copy for the caller fails. The frame end reports that
// as a failure instead of returning an empty capture with success.
TEST_F(Direct2DPainter, OffscreenFrameFailsWhenItsCaptureCannotBeRead) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(3, 2, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  // The read-back copy cannot be created.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  FrameCapture capture;
  EXPECT_FALSE(renderer.EndFrame(nullptr, &capture));
  EXPECT_FALSE(capture.valid);
  EXPECT_TRUE(capture.pixels.empty());
}

// The rows go through a pipe so that the exact number of bytes can be counted. Two rows of 3
// pixels make 24 bytes, and padding written by mistake would show as a larger total.
TEST_F(Direct2DPainter, WriteFramePixelsHonoursThePitch) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(3, 2, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Readable copies have a 64-byte pitch: two rows of 12 bytes are written.
  EXPECT_EQ(renderer.WriteFramePixels(fds[1]), d2d::S_OK);
  ::close(fds[1]);
  std::vector<std::uint8_t> bytes(64);
  std::size_t total = 0;
  // The write end must be closed before this loop, or the last read would wait for more data
  // instead of returning 0. The 24 bytes fit into the pipe's own buffer, so writing them before
  // anyone reads does not block.
  for (ssize_t n; (n = ::read(fds[0], bytes.data() + total, bytes.size() - total)) > 0;) total += n;
  ::close(fds[0]);
  ASSERT_EQ(total, 24u);
  bytes.resize(total);
  EXPECT_EQ(PixelAt(bytes, 3, 0, 0), kRedPixel);
  EXPECT_EQ(PixelAt(bytes, 3, 1, 1), kBluePixel);

  // A negative descriptor is answered with the plain E_FAIL, without a system error code.
  EXPECT_EQ(renderer.WriteFramePixels(-1), d2d::E_FAIL);
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  const FrameResult refused = renderer.WriteFramePixels(read_only);
  ::close(read_only);
  // The low 16 bits carry errno, and 0x8007 above them is the usual HRESULT prefix for system
  // errors. Writing to a descriptor opened for reading gives EBADF.
  EXPECT_EQ(static_cast<std::uint32_t>(refused), 0x80070000u | EBADF) << "the system error, wrapped";
  Renderer unbound;
  EXPECT_EQ(unbound.WriteFramePixels(1), d2d::E_FAIL);
}

// The imbalance counter rises by one for each clean-up that finds clips left over, however many
// there are, and by one for a pop without a push. Balanced pairs leave it alone, so it ends at 3.
TEST_F(Direct2DPainter, UnpoppedClipsCountOneImbalance) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(4, 4, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.PushClip({0, 0, 2, 2});
  renderer.PushClip({0, 0, 1, 1});
  EXPECT_EQ(renderer.ClipDepth(), 2u);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_EQ(renderer.ClipDepth(), 0u);
  EXPECT_EQ(renderer.ClipImbalanceCount(), 1u) << "two left-over clips count once";
  renderer.PushClip({0, 0, 2, 2});  // outside a frame: the next start pops it
  renderer.PushClip({0, 0, 1, 1});
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_EQ(renderer.ClipDepth(), 0u);
  EXPECT_EQ(renderer.ClipImbalanceCount(), 2u);
  renderer.EndFrame(nullptr, nullptr);

  ASSERT_TRUE(renderer.BeginFrame());
  renderer.PopClip();  // no matching push
  EXPECT_EQ(renderer.ClipImbalanceCount(), 3u);
  // A zero-width clip hides everything until its pop; clips are aliased: a
  // pixel is inside when its centre is.
  renderer.Clear(kBlue);
  // Clips are given as x, y, width and height. This one covers row 3 from x 0 to 2.6: column 2 has
  // its centre at 2.5 and is painted, column 3 has it at 3.5 and is not.
  renderer.PushClip({0, 3, 2.6f, 1});
  renderer.Direct2DContext()->FillRectangle({0, 0, 4, 4}, renderer.BrushFor(kRed));
  renderer.PopClip();
  renderer.PushClip({1, 1, 0, 2});
  renderer.Direct2DContext()->FillRectangle({0, 0, 4, 4}, renderer.BrushFor(kRed));
  renderer.PopClip();
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  // Pixel (1, 1) stays blue because the zero-width clip was pushed as a real, empty clip. Had it
  // been ignored, the second fill would have turned the whole surface red.
  EXPECT_EQ(PixelAt(capture.pixels, 4, 1, 1), kBluePixel);
  EXPECT_EQ(PixelAt(capture.pixels, 4, 2, 3), kRedPixel) << "centre 2.5 is inside 2.6";
  EXPECT_EQ(PixelAt(capture.pixels, 4, 3, 3), kBluePixel);
  EXPECT_EQ(renderer.ClipImbalanceCount(), 3u);
}

// The transform pushed last applies first. A point is scaled and then moved, so (1, 1) goes to 2 +
// 10 = 12 and 2 + 20 = 22. In the other order the offset would be doubled as well, and dx would
// read 20.
TEST_F(Direct2DPainter, TransformsReachTheTargetAndOpacityTheBrush) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(16, 24, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(kBlue);
  renderer.PushTranslation(10, 20);
  renderer.PushTransform({.m11 = 2, .m22 = 2});
  const d2d::Matrix3x2F m = renderer.Direct2DContext()->GetTransform();
  EXPECT_EQ(m.m11, 2);
  EXPECT_EQ(m.dx, 10);
  EXPECT_EQ(m.dy, 20);
  // The unit square at (1, 1) lands on pixels 12..13 x 22..23.
  renderer.Direct2DContext()->FillRectangle({1, 1, 2, 2}, renderer.BrushFor(kRed));
  renderer.PopTransform();
  EXPECT_EQ(renderer.Direct2DContext()->GetTransform().m11, 1) << "the pop re-applies the previous transform";

  // Pushed opacities multiply: 0.8 * 0.5 * 0.5 = 0.2. The push of 8 below raises the product from
  // 0.25 to 2.
  renderer.PushOpacity(0.5f);
  renderer.PushOpacity(0.5f);
  d2d::SolidColorBrush* brush = renderer.BrushFor({1, 1, 1, 0.8f});
  EXPECT_FLOAT_EQ(brush->GetColor().a, 0.2f);
  renderer.PushOpacity(8.0f);
  EXPECT_FLOAT_EQ(renderer.BrushFor({1, 1, 1, 1})->GetColor().a, 2.0f) << "not clamped by the painter";
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  // The first two pixels are opposite corners of the filled square, and the other two lie just
  // outside its left and right edges.
  EXPECT_EQ(PixelAt(capture.pixels, 16, 12, 22), kRedPixel);
  EXPECT_EQ(PixelAt(capture.pixels, 16, 13, 23), kRedPixel);
  EXPECT_EQ(PixelAt(capture.pixels, 16, 11, 22), kBluePixel);
  EXPECT_EQ(PixelAt(capture.pixels, 16, 14, 23), kBluePixel);

  // The frame before ended with a translation and three opacities still pushed. The new frame must
  // not inherit them.
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_EQ(renderer.Direct2DContext()->GetTransform().dx, 0) << "a frame starts at the identity";
  EXPECT_EQ(renderer.CurrentOpacity(), 1.0f);
  renderer.EndFrame(nullptr, nullptr);
}

// A provider whose lock answers from a script: each Lock call takes the next
// entry (success and how long it takes); TryLock takes the next try result.
class ScriptedProvider : public GraphicsDeviceProvider {
 public:
  struct Timed {
    bool success;
    std::chrono::microseconds delay;
  };
  // An empty queue grants the lock at once, so a test scripts only the answers it cares about.
  std::deque<Timed> locks;
  std::deque<bool> tries;
  // Unlock calls are counted so that tests can check that each granted lock is given back once and
  // a refused one is not.
  int lock_calls = 0, try_calls = 0, unlocks = 0;

  std::shared_ptr<d3d11::Device> device;  // made at the first request, then kept

  // The device is created on WARP, the software rasteriser, so no graphics card is needed. Keeping
  // it lets a test compare its DXGI device with the one the renderer uses.
  std::shared_ptr<d3d11::Device> D3D11Device() override {
    if (!device) {
      d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, 0, nullptr, 0, d3d11::D3D11_SDK_VERSION, &device, nullptr,
                               nullptr);
    }
    return device;
  }
  // The time-out passed in is ignored. The script alone decides the answer and the delay, and the
  // renderer measures how long the call took.
  bool Lock(std::int32_t) override {
    ++lock_calls;
    if (locks.empty()) return true;
    const Timed next = locks.front();
    locks.pop_front();
    // Only ever sleeps to make a wait long; the assertions never need a
    // wait to be short.
    if (next.delay.count() > 0) std::this_thread::sleep_for(next.delay);
    return next.success;
  }
  bool TryLock() override {
    ++try_calls;
    if (tries.empty()) return true;
    const bool next = tries.front();
    tries.pop_front();
    return next;
  }
  void Unlock() override { ++unlocks; }
};

// A slow but granted lock sets the counter to 8. Each frame that gets the lock through TryLock
// lowers it by one, and at 1 the timed lock is used again. That makes seven tries between the two
// timed locks.
TEST_F(Direct2DPainter, SlowLockSwitchesTheNextSevenFramesToTryLock) {
  ScriptedProvider provider;
  // A wait of 600 microseconds counts as slow under the default time-out of 2000 microseconds.
  // FastLockKeepsTimedLocking raises the time-out to make real waits count as fast.
  provider.locks = {{true, std::chrono::microseconds(600)}};
  Renderer renderer;
  renderer.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  ASSERT_EQ(renderer.LockTimeout(), 2000);

  std::shared_ptr<d2d::DxgiDevice> shared;
  ASSERT_EQ(provider.device->QueryDxgiDevice(&shared), d2d::S_OK);
  EXPECT_EQ(renderer.DxgiDevice(), shared.get()) << "the painter draws on the provider's device";

  ASSERT_TRUE(renderer.BeginFrame()) << "a slow lock still paints";
  EXPECT_TRUE(renderer.IsDeviceLockHeld());
  EXPECT_EQ(renderer.TryLockFrames(), 8);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_FALSE(renderer.IsDeviceLockHeld());
  EXPECT_EQ(provider.unlocks, 1);
  // Only timed locks add to the submission waits. The seven tries below leave this number at 1,
  // and the next timed lock makes it 2.
  EXPECT_EQ(renderer.SubmissionWaits(), 1u);
  EXPECT_GE(renderer.SubmissionWaitMicros(), 600u);

  // Counting down 8 -> 1: seven frames only try.
  for (int frame = 0; frame < 7; ++frame) {
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.EndFrame(nullptr, nullptr);
  }
  EXPECT_EQ(provider.try_calls, 7);
  EXPECT_EQ(provider.lock_calls, 1);
  EXPECT_EQ(renderer.TryLockFrames(), 1);

  // Timed locks resume (the script is empty: the lock is granted).
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.EndFrame(nullptr, nullptr);
  EXPECT_EQ(provider.lock_calls, 2);
  EXPECT_EQ(renderer.SubmissionWaits(), 2u);
  EXPECT_EQ(renderer.DeviceBusyFrames(), 0u);
}

// A refused lock makes BeginFrame return false, counts a busy frame and holds nothing. After a
// refused timed lock the renderer goes over to trying, and the counter moves from 8 to 7 only when
// a try succeeds.
TEST_F(Direct2DPainter, BusyDeviceSkipsTheFrame) {
  ScriptedProvider provider;
  provider.locks = {{false, std::chrono::microseconds(0)}};
  provider.tries = {false, true};
  Renderer renderer;
  renderer.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));

  EXPECT_FALSE(renderer.BeginFrame()) << "a failed timed lock";
  EXPECT_EQ(renderer.DeviceBusyFrames(), 1u);
  EXPECT_EQ(renderer.TryLockFrames(), 8);
  EXPECT_FALSE(renderer.IsDeviceLockHeld());

  EXPECT_FALSE(renderer.BeginFrame()) << "a failed TryLock";
  EXPECT_EQ(renderer.DeviceBusyFrames(), 2u);
  EXPECT_EQ(renderer.TryLockFrames(), 8) << "a failed try does not count down";

  // This frame is left open on purpose, so that the binding below finds the lock held.
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_EQ(renderer.TryLockFrames(), 7);
  // Rebinding releases a held lock.
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  EXPECT_FALSE(renderer.IsDeviceLockHeld());
  // Two of the three attempts were refused, so only the granted one may be unlocked. Unlocking
  // after a refusal would give a larger count.
  EXPECT_EQ(provider.unlocks, 1);
}

// The target disappears between the start and the end of a frame. EndFrame then has nothing to
// finish and fails, but it must still unlock, or other users of the provider's device would stay
// shut out.
TEST_F(Direct2DPainter, FrameEndWithoutATargetReleasesTheLock) {
  ScriptedProvider provider;
  Renderer renderer;
  renderer.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  // A resize whose new bitmap cannot be made leaves no target.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  renderer.Resize(4, 4);
  ASSERT_EQ(renderer.TargetBitmap(), nullptr);
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_FALSE(renderer.IsDeviceLockHeld());
  EXPECT_EQ(provider.unlocks, 1);
  EXPECT_EQ(renderer.WriteFramePixels(1), d2d::E_FAIL);
}

TEST_F(Direct2DPainter, FastLockKeepsTimedLocking) {
  ScriptedProvider provider;
  provider.locks = {{false, std::chrono::microseconds(0)}};
  // The default is shared by the whole test program and read when a Renderer is constructed. It is
  // raised just before the constructor and put back right after, so this renderer keeps the long
  // time-out and later tests see 2000 again.
  DefaultDeviceLockTimeout() = 60'000'000;  // a minute: any real wait is fast
  Renderer renderer;
  DefaultDeviceLockTimeout() = 2000;
  renderer.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  EXPECT_FALSE(renderer.BeginFrame());  // failed: seven frames of tries follow
  // Ten frames follow the refused one. Seven try while the counter falls from 8 to 1, and three
  // take timed locks, which with the refused call makes 4. The first of those three was fast and
  // takes the counter from 1 to 0, where it stays.
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.EndFrame(nullptr, nullptr);
  }
  EXPECT_EQ(provider.try_calls, 7);
  EXPECT_EQ(provider.lock_calls, 4);
  EXPECT_EQ(renderer.TryLockFrames(), 0) << "a fast timed lock counts the last frame down";

  // Without a time-out every frame only tries.
  ScriptedProvider untimed;
  DefaultDeviceLockTimeout() = 0;
  Renderer no_wait;
  DefaultDeviceLockTimeout() = 2000;
  // The empty script would have granted a timed lock as well, so the call counts are what tell the
  // two ways of locking apart.
  no_wait.SetGraphicsDeviceProvider(&untimed);
  ASSERT_TRUE(no_wait.AttachOffscreen(2, 2, 96));
  ASSERT_TRUE(no_wait.BeginFrame());
  no_wait.EndFrame(nullptr, nullptr);
  EXPECT_EQ(untimed.lock_calls, 0);
  EXPECT_EQ(untimed.try_calls, 1);
}

// Draws the snapshot over a green frame (under a transform when given) and
// returns the frame's pixels.
FrameCapture RedrawSnapshot(Renderer& renderer, const Transform* transform = nullptr) {
  // The frame is cleared to green first, so a pixel the snapshot fails to cover differs from both
  // red and blue. A transform pushed here is not popped; the next frame start resets it. The
  // checks are EXPECTs because ASSERT cannot be used in a function that returns a value.
  FrameCapture capture;
  EXPECT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 1, 0, 1});
  if (transform != nullptr) renderer.PushTransform(*transform);
  EXPECT_TRUE(renderer.DrawSnapshot());
  EXPECT_TRUE(renderer.EndFrame(nullptr, &capture));
  return capture;
}

// A snapshot may be taken in the middle of a frame: it ends the current drawing, copies the target
// and lets drawing go on. The test follows it through redrawing, a lost target, a resize, a higher
// DPI and an explicit release.
TEST_F(Direct2DPainter, SnapshotsAreTakenAndDrawnAgain) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(3, 2, 96));
  EXPECT_FALSE(renderer.HasSnapshot());
  EXPECT_FALSE(renderer.DrawSnapshot());
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  // The translation is still pushed when the snapshot is taken, which shows that the interruption
  // does not lose drawing state.
  renderer.PushTranslation(5, 0);
  ASSERT_TRUE(renderer.SnapshotFrame());
  EXPECT_EQ(renderer.Direct2DContext()->GetTransform().dx, 5) << "the transform is applied again";
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_TRUE(renderer.HasSnapshot());

  const FrameCapture capture = RedrawSnapshot(renderer);
  EXPECT_EQ(PixelAt(capture.pixels, 3, 0, 0), kRedPixel);
  EXPECT_EQ(PixelAt(capture.pixels, 3, 2, 1), kBluePixel);

  // A snapshot whose drawing end loses the target: the target is made again
  // and drawing goes on.
  ASSERT_TRUE(renderer.BeginFrame());
  const d2d::Bitmap* lost = renderer.TargetBitmap();
  // The forced result is used up by the drawing end inside SnapshotFrame, so the frame's own end
  // below runs normally and succeeds on the new target.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::D2DERR_RECREATE_TARGET);
  EXPECT_FALSE(renderer.SnapshotFrame());
  EXPECT_NE(renderer.TargetBitmap(), lost);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  // Any other failed drawing end is a failed frame, without a capture too.
  ASSERT_TRUE(renderer.BeginFrame());
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_OUTOFMEMORY);
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr));

  // The old snapshot has the size of the old target, 3 x 2, and would no longer match the surface.
  renderer.Resize(4, 2);
  EXPECT_FALSE(renderer.HasSnapshot()) << "a new target drops the snapshot";

  // At twice the DPI the snapshot still covers the surface pixel for pixel,
  // and a scale stretches it without smoothing.
  Renderer sharp;
  ASSERT_TRUE(sharp.AttachOffscreen(4, 2, 192));
  ASSERT_TRUE(sharp.BeginFrame());
  PaintRedColumn(sharp);  // one DIP: two pixels wide
  ASSERT_TRUE(sharp.SnapshotFrame());
  ASSERT_TRUE(sharp.EndFrame(nullptr, nullptr));
  // The surface is 4 pixels or 2 DIPs wide, and the red DIP fills columns 0 and 1. Drawing the
  // snapshot by pixel size without regard to DPI would move that edge.
  const FrameCapture plain = RedrawSnapshot(sharp);
  EXPECT_EQ(PixelAt(plain.pixels, 4, 1, 0), kRedPixel);
  EXPECT_EQ(PixelAt(plain.pixels, 4, 2, 0), kBluePixel);
  // Scaling by 1.5 moves the edge from x = 2 to x = 3. Column 2 has its centre at 2.5, which maps
  // back to 1.67, between the centres of a red and a blue source pixel. Linear filtering would mix
  // the two there, while taking the nearest pixel gives plain red.
  const Transform scale{.m11 = 1.5f, .m22 = 1.5f};
  const FrameCapture stretched = RedrawSnapshot(sharp, &scale);
  for (std::uint32_t x = 0; x < 4; ++x) {
    const auto pixel = PixelAt(stretched.pixels, 4, x, 0);
    EXPECT_TRUE(pixel == kRedPixel || pixel == kBluePixel) << x << ": no blend";
  }
  // This renderer lost its snapshot in the resize above. CopySnapshot makes one again from the
  // current target, outside a frame.
  EXPECT_TRUE(renderer.CopySnapshot());
  EXPECT_TRUE(renderer.HasSnapshot());
  renderer.ReleaseSnapshot();
  EXPECT_FALSE(renderer.HasSnapshot());
}

// The frame that loses its target is reported as failed, but the renderer repairs itself within
// EndFrame and needs no new binding. What was drawn is gone: the read-back shows zeros, alpha
// included, instead of the red clear.
TEST_F(Direct2DPainter, LostOffscreenTargetIsMadeAgain) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(kRed);
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::D2DERR_RECREATE_TARGET);
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_TRUE(renderer.IsReady());
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(renderer.ReadbackPixels(&pixels, &width, &height));
  EXPECT_EQ(PixelAt(pixels, 2, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 0})) << "a new, empty target";
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr)) << "the next frame draws on the new target";
}

// Full-surface fills are counted from 90% of the surface in both directions. On 100 x 50 DIPs that
// means at least 90 wide and 45 high, so 89 x 50 and 100 x 44 each miss on one side.
TEST_F(Direct2DPainter, StatisticsAndCounters) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(200, 100, 192));  // a 100 x 50 DIP surface
  renderer.CountFullSurfaceFill({0, 0, 100, 50});
  EXPECT_EQ(renderer.DrawCounters().full_surface_fills, 0u) << "only while draw counting is on";
  renderer.SetDrawCounting(DrawCounting::On);
  struct Case {
    Rect rect;
    std::uint32_t counted;
  } cases[] = {
      {{0, 0, 90, 45}, 1},   // exactly 90% both ways
      {{0, 0, 89, 50}, 0},   // too narrow
      {{0, 0, 100, 44}, 0},  // too low
      {{0, 0, 0, 50}, 0},    // empty
  };
  for (const Case& c : cases) {
    // The counter runs on from case to case, so each case compares the difference, not the total.
    const std::uint32_t before = renderer.DrawCounters().full_surface_fills;
    renderer.CountFullSurfaceFill(c.rect);
    EXPECT_EQ(renderer.DrawCounters().full_surface_fills - before, c.counted) << c.rect.width;
  }
  // A surface of a DIP or less either way has no full fill to tell.
  for (const auto& [w, h] : {std::pair{2u, 100u}, std::pair{200u, 2u}}) {
    // At 192 DPI, 2 pixels are exactly 1 DIP, so each of these surfaces is at the limit in one
    // direction. The same rectangle would count as a full fill on a normal surface.
    Renderer sliver;
    ASSERT_TRUE(sliver.AttachOffscreen(w, h, 192));
    sliver.SetDrawCounting(DrawCounting::On);
    sliver.CountFullSurfaceFill({0, 0, 100, 50});
    EXPECT_EQ(sliver.DrawCounters().full_surface_fills, 0u) << w << " x " << h;
  }

  // The sum is 0xFFFFFFFF + 2 + 1, which wraps round to 2 in 32 bits. Horizontal dashed lines are
  // already among the dashed lines and would be counted twice if they were added.
  DrawCounters counters;
  counters.rects = 0xFFFFFFFFu;
  counters.circles = 2;
  counters.dashed_lines = 1;
  counters.horizontal_dashed_lines = 100;
  counters.full_surface_fills = 100;
  EXPECT_EQ(counters.Total(), 2u) << "wraps; horizontal dashes and fills are not draws";

  ASSERT_TRUE(renderer.BeginFrame());
  renderer.PushClip({0, 0, 1, 1});
  renderer.PopClip();
  renderer.EndFrame(nullptr, nullptr);
  EXPECT_EQ(renderer.DrawCounters().clips, 1u);
  // One reset clears the clips, the surface fills and the text counters together.
  renderer.ResetDrawCounters();
  EXPECT_EQ(renderer.DrawCounters().clips, 0u);
  EXPECT_EQ(renderer.DrawCounters().full_surface_fills, 0u);
  EXPECT_EQ(renderer.TextCounters().draws, 0u);
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_EQ(renderer.GpuFramesPresented(), 0u);
  EXPECT_EQ(renderer.GpuFramesDropped(), 0u);
}

// With a recorder current, a command it cannot express is refused and counted there, even on a
// renderer that was not bound. Drawing with Direct3D 11 counts in the same way, so two calls make
// 2.
TEST_F(Direct2DPainter, UnsupportedCommandsCountOnTheCurrentRecorder) {
  Renderer renderer;
  render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  EXPECT_FALSE(renderer.CountUnsupportedCommand());
  EXPECT_FALSE(renderer.DrawWithDirect3D11([](const Direct3D11DrawContext&) { return true; }));
  EXPECT_EQ(recorder.unsupported_commands, 2u);
  EXPECT_FALSE(renderer.DrawWithDirect3D11({})) << "an empty callback is not a command";
  EXPECT_EQ(recorder.unsupported_commands, 2u);
  // The recorder is declared after the renderer and is destroyed before it. Clearing the pointer
  // keeps the renderer from holding the address of a dead object.
  renderer.SetCurrentRecorderForTesting(nullptr);
}

// ---- Window painters on the headless window system ----

class WindowPainter : public Direct2DPainter {
 protected:
  // The reset drops windows and frames left by earlier tests. The window's 3 x 2 size matches the
  // pixel checks in the tests below.
  void SetUp() override {
    win32::headless::Reset();
    window_ = win32::testing::MakeWindow(0, 0, 3, 2, L"PainterHost");
    ASSERT_NE(window_, nullptr);
  }
  // The renderers are local to the test bodies, so they are gone before their window is destroyed
  // here.
  void TearDown() override {
    Direct2DPainter::TearDown();
    win32::DestroyWindow(window_);
  }

  win32::HWND window_ = nullptr;
};

// Follows a frame from the painter to the headless screen. The same pixels are read through a
// capture, a PNG file and the last presented frame, and the three must agree.
TEST_F(WindowPainter, PresentsFramesWithTheirSyncInterval) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Allow));
  ASSERT_TRUE(renderer.IsReady());
  EXPECT_FALSE(renderer.IsOffscreen());
  EXPECT_EQ(renderer.PixelWidth(), 3u);
  EXPECT_EQ(renderer.PixelHeight(), 2u);
  EXPECT_GT(renderer.Timings().attach_ms, 0);
  EXPECT_GT(renderer.Timings().target_ms, 0);
  EXPECT_GT(renderer.Timings().d2d_factory_ms, 0);
  d2d::SwapChainDesc1 desc;
  ASSERT_EQ(renderer.SwapChain()->GetDesc1(&desc), d2d::S_OK);
  EXPECT_EQ(desc.width, 3u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(renderer.Direct2DContext()->GetTextAntialiasMode(), d2d::TextAntialiasMode::CLEARTYPE);

  struct Case {
    std::int32_t interval;
    std::uint32_t flags;
    // With interval 0 the present must not block, so it carries the do-not-wait flag and two
    // frames may be queued. With interval 1 it waits for the display and the queue is held to one
    // frame.
    std::uint32_t latency;
  } cases[] = {{0, d2d::DXGI_PRESENT_DO_NOT_WAIT, 2}, {1, 0, 1}};
  for (const Case& c : cases) {
    renderer.SetSyncInterval(c.interval);
    ASSERT_TRUE(renderer.BeginFrame());
    PaintRedColumn(renderer);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture)) << c.interval;
    EXPECT_EQ(renderer.SwapChain()->last_present_flags(), c.flags);
    EXPECT_EQ(renderer.SwapChain()->last_sync_interval(), std::uint32_t(c.interval));
    std::uint32_t latency = 0;
    ASSERT_EQ(renderer.DxgiDevice()->GetMaximumFrameLatency(&latency), d2d::S_OK);
    EXPECT_EQ(latency, c.latency);
    ASSERT_TRUE(capture.valid);
    EXPECT_FALSE(capture.premultiplied) << "a window ignores alpha";
    EXPECT_EQ(PixelAt(capture.pixels, 3, 0, 0), kRedPixel);
  }
  win32::headless::Frame shown;
  ASSERT_TRUE(win32::headless::LastPresentedFrame(window_, &shown));
  EXPECT_EQ(PixelAt(shown.bgra, 3, 0, 1), kRedPixel);
  EXPECT_EQ(PixelAt(shown.bgra, 3, 2, 1), kBluePixel);

  // A PNG and a capture of the same presented frame agree.
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("vx_window_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  FrameCapture capture;
  // One frame end fills both the file and the capture. The picture is the same as in the frames
  // before, so it can also be compared with the earlier shown frame.
  ASSERT_TRUE(renderer.EndFrame(png.wstring().c_str(), &capture));
  DecodedImage image = DecodeImageFile(png.wstring());
  std::filesystem::remove(png);
  EXPECT_EQ(image.pixels, capture.pixels);
  EXPECT_EQ(image.pixels, shown.bgra);

  // Pixels that cannot be read fail the frame end, though it was presented.
  const std::uint32_t presents = renderer.SwapChain()->present_count();
  // The name is stored in its own string because the loop keeps a pointer into it. The two passes
  // cover a read-back for the capture alone and one for a file as well.
  const std::wstring png_name = png.wstring();
  for (const wchar_t* path : {static_cast<const wchar_t*>(nullptr), png_name.c_str()}) {
    ASSERT_TRUE(renderer.BeginFrame());
    // The fault is set after BeginFrame, so it strikes the copy made for reading back. The present
    // count below still rises by 2, which shows that both frames reached the window.
    d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
    FrameCapture unread;
    EXPECT_FALSE(renderer.EndFrame(path, &unread));
    EXPECT_FALSE(unread.valid);
  }
  EXPECT_EQ(renderer.SwapChain()->present_count(), presents + 2);
  EXPECT_FALSE(std::filesystem::exists(png));

  // Clips left open are popped (and counted once) before drawing ends.
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.PushClip({0, 0, 1, 1});
  renderer.PushClip({0, 0, 1, 1});
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_EQ(renderer.ClipDepth(), 0u);
  EXPECT_EQ(renderer.ClipImbalanceCount(), 1u);
}

// The window path has its own frame end with a present, and it has to return the provider's lock
// just as the offscreen path does.
TEST_F(WindowPainter, TheDeviceLockIsReleasedByTheFrameEnd) {
  ScriptedProvider provider;
  Renderer renderer;
  renderer.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_TRUE(renderer.IsDeviceLockHeld());
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_FALSE(renderer.IsDeviceLockHeld());
  EXPECT_EQ(provider.unlocks, 1);
}

// Going from offscreen to a window replaces the target but reuses the Direct2D and DirectWrite
// factories. Their times therefore read exactly 0 for the second binding.
TEST_F(WindowPainter, BindingAgainKeepsTheFactoriesAndLeavesOffscreen) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(2, 2, 96));
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  EXPECT_FALSE(renderer.IsOffscreen());
  EXPECT_NE(renderer.SwapChain(), nullptr);
  EXPECT_EQ(renderer.Timings().d2d_factory_ms, 0) << "made at the first binding only";
  EXPECT_EQ(renderer.Timings().dwrite_factory_ms, 0);

  // A window without a client area still has a surface of 1 by 1.
  win32::HWND empty = win32::testing::MakeWindow(0, 0, 0, 0, L"PainterHost");
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(renderer.AttachWindow(empty, GpuUse::Deny));
  EXPECT_EQ(renderer.PixelWidth(), 1u);
  EXPECT_EQ(renderer.PixelHeight(), 1u);
  win32::DestroyWindow(empty);
}

// The skipped frame is drawn but not presented, and EndFrame returns false because nothing was
// shown. The request holds for one frame, and the next one presents normally.
TEST_F(WindowPainter, SkipNextPresentDrawsWithoutShowing) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  ASSERT_TRUE(renderer.SkipNextPresent());
  ASSERT_TRUE(renderer.BeginFrame());
  PaintRedColumn(renderer);
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_EQ(renderer.SwapChain()->present_count(), 0u);
  win32::headless::Frame shown;
  EXPECT_FALSE(win32::headless::LastPresentedFrame(window_, &shown));
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr)) << "only one present is skipped";
  EXPECT_EQ(renderer.SwapChain()->present_count(), 1u);
}

// Three of the results mean that the target or device is lost, and the target is made again within
// EndFrame. DXGI_ERROR_WAS_STILL_DRAWING means only that the present would have had to wait, so
// the swap chain is kept. The frame fails in all four cases.
TEST_F(WindowPainter, LostTargetsAreMadeAgainAndTheFrameFails) {
  struct Case {
    d2d::testing::FaultPoint point;
    d2d::HRESULT result;
    bool recreated;
  } cases[] = {
      {d2d::testing::FaultPoint::kEndDraw, d2d::D2DERR_RECREATE_TARGET, true},
      {d2d::testing::FaultPoint::kPresent, d2d::DXGI_ERROR_DEVICE_REMOVED, true},
      {d2d::testing::FaultPoint::kPresent, d2d::DXGI_ERROR_DEVICE_RESET, true},
      {d2d::testing::FaultPoint::kPresent, d2d::DXGI_ERROR_WAS_STILL_DRAWING, false},
  };
  for (const Case& c : cases) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear(kRed);
    // Set once the frame is open, so that the fault meets this frame's own drawing end or present.
    d2d::testing::ForceNextResult(c.point, c.result);
    FrameCapture capture;
    EXPECT_FALSE(renderer.EndFrame(nullptr, &capture)) << std::hex << c.result;
    EXPECT_TRUE(renderer.IsReady());
    // A new swap chain starts black; a kept one still holds the red frame.
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer.ReadbackPixels(&pixels, &width, &height));
    // A window's surface ignores alpha, so an empty one reads as opaque black, whereas a new
    // offscreen target reads as four zeros.
    const std::vector<std::uint8_t> black = {0, 0, 0, 255};
    EXPECT_EQ(PixelAt(pixels, 3, 0, 0), c.recreated ? black : kRedPixel) << std::hex << c.result;
    if (c.point == d2d::testing::FaultPoint::kEndDraw) {
      EXPECT_FALSE(capture.valid) << "nothing filled";
    }
    // The forced result worked once only, so the next frame must succeed whether the target was
    // replaced or kept.
    ASSERT_TRUE(renderer.BeginFrame());
    EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  }
}

// The target is built in two steps, the swap chain and then a bitmap on its back buffer. If the
// second fails, the swap chain exists without anything to draw on, so readiness has to depend on
// the bitmap too.
TEST_F(WindowPainter, NotReadyWithoutTheBackBufferBitmap) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  ASSERT_TRUE(renderer.IsReady());
  // The back-buffer bitmap of a new window target cannot be made.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  renderer.CreateWindowTarget();
  EXPECT_NE(renderer.SwapChain(), nullptr);
  EXPECT_EQ(renderer.TargetBitmap(), nullptr);
  EXPECT_FALSE(renderer.IsReady()) << "a swap chain without its bitmap cannot draw";
  // Either call may be the one that refuses. What matters is that the frame as a whole cannot
  // succeed.
  EXPECT_FALSE(renderer.BeginFrame() && renderer.EndFrame(nullptr, nullptr));
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  EXPECT_TRUE(renderer.IsReady()) << "binding again mends it";
}

// The first attempt to create the swap chain is made to fail. The forced result is spent by then,
// so the second attempt succeeds, and the description shows that it asked for stretched scaling.
TEST_F(WindowPainter, SwapChainIsTriedAgainStretched) {
  Renderer renderer;
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateSwapChain, d2d::E_FAIL);
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  ASSERT_NE(renderer.SwapChain(), nullptr);
  d2d::SwapChainDesc1 desc;
  ASSERT_EQ(renderer.SwapChain()->GetDesc1(&desc), d2d::S_OK);
  EXPECT_EQ(desc.scaling, d2d::Scaling::STRETCH);
  EXPECT_TRUE(renderer.IsReady());
}

TEST_F(WindowPainter, ResizeAndDestroyedWindows) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachWindow(window_, GpuUse::Deny));
  // A size of 0 by 0, such as a minimised window reports, is raised to 1 by 1, so the swap chain
  // stays valid and the painter ready.
  renderer.Resize(0, 0);
  d2d::SwapChainDesc1 desc;
  ASSERT_EQ(renderer.SwapChain()->GetDesc1(&desc), d2d::S_OK);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  EXPECT_TRUE(renderer.IsReady());
  renderer.Resize(5, 4);
  ASSERT_TRUE(renderer.BeginFrame());
  FrameCapture capture;
  // Nothing is painted in this frame. Only the size of the capture is of interest, since it shows
  // that the new back buffer is in use.
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_EQ(capture.width, 5u);
  EXPECT_EQ(capture.height, 4u);

  // The Direct3D 11 hook: the back buffer cannot be viewed as a texture here.
  EXPECT_FALSE(renderer.DrawWithDirect3D11([](const Direct3D11DrawContext&) { return true; }));

  // A window that is gone refuses the frame; the target is made again, which
  // fails for a destroyed window, so the painter asks to be bound again.
  win32::DestroyWindow(window_);
  // BeginFrame does not notice that the window is gone. The failure appears at the end of the
  // frame, and the swap chain is dropped when no new target can be made, so callers must check
  // EndFrame and IsReady.
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_FALSE(renderer.IsReady());
  EXPECT_EQ(renderer.SwapChain(), nullptr);
  EXPECT_FALSE(renderer.SkipNextPresent()) << "no swap chain";
}

}  // namespace
}  // namespace vx::ui
