// Swap chains presenting to headless windows, their result
// codes, and the fault hook on creation and present.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d2d/fault.h"
#include "platform/win32/headless.h"
#include "tests/platform/win32/harness.h"
#include "platform/win32/window.h"
#include "tests/platform/d2d/canvas.h"

namespace d2d::test {
namespace {

// Draws to, presents, resizes and provokes errors from a swap chain bound to a headless window.
// For each test SetUp resets the headless layer and makes a fresh 8 x 6 window, then a DXGI device
// and from it the factory; the tests create chains through Create or by calling the factory
// themselves. Some tests queue a forced result that the next creation or present returns once, and
// TearDown clears any that was not used so that it cannot reach the next test. References to a
// back buffer matter throughout, because resizing is refused while one is held.
class D2dSwapChain : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Reset();
    window_ = win32::testing::MakeWindow(0, 0, 8, 6, L"SwapChainHost");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use these
    // members without checking them.
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(CreateDxgiDevice(&dxgi_), S_OK);
    ASSERT_EQ(dxgi_->GetParentFactory(&factory_), S_OK);
  }
  void TearDown() override {
    testing::ClearForcedResults();
    win32::DestroyWindow(window_);
  }

  // Only the scaling varies. The width and height keep their defaults, which makes the chain take
  // its size from the window.
  HRESULT Create(Scaling scaling, std::shared_ptr<SwapChain>* chain) {
    return factory_->CreateSwapChainForHwnd(dxgi_.get(), window_, {.scaling = scaling}, chain);
  }

  win32::HWND window_ = nullptr;
  std::shared_ptr<DxgiDevice> dxgi_;
  std::shared_ptr<DxgiFactory> factory_;
};

TEST_F(D2dSwapChain, DrawsIntoTheBackBufferAndPresentsIt) {
  std::shared_ptr<SwapChain> chain;
  ASSERT_EQ(Create(Scaling::NONE, &chain), S_OK);
  EXPECT_EQ(factory_->MakeWindowAssociation(window_, DXGI_MWA_NO_ALT_ENTER), S_OK);
  SwapChainDesc1 desc;
  ASSERT_EQ(chain->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.width, 8u) << "size 0 takes the window's client size";
  EXPECT_EQ(desc.height, 6u);
  // The canvas only lends its context and its red brush here; the drawing goes to the back buffer
  // once that is set as the target.
  Canvas c(1, 1);
  std::shared_ptr<DxgiSurface> surface;
  ASSERT_EQ(chain->GetBuffer(0, &surface), S_OK);
  EXPECT_EQ(chain->GetBuffer(1, &surface), DXGI_ERROR_INVALID_CALL) << "the flip model shows only buffer 0";
  std::shared_ptr<Bitmap> back;
  ASSERT_EQ(c->CreateBitmapFromDxgiSurface(
                surface.get(),
                {.pixelFormat = {DxgiFormat::B8G8R8A8_UNORM, AlphaMode::IGNORE},
                 .bitmapOptions = BITMAP_OPTIONS_TARGET | BITMAP_OPTIONS_CANNOT_DRAW},
                &back),
            S_OK);
  c->SetTarget(back);
  c->BeginDraw();
  c->Clear(ColorF{0, 0, 1, 1});
  c->FillRectangle({0, 0, 4, 6}, c.red.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  win32::headless::Frame shown;
  ASSERT_TRUE(win32::headless::LastPresentedFrame(window_, &shown));
  ASSERT_EQ(shown.width, 8);
  ASSERT_EQ(shown.height, 6);
  // Offset 2 is the red byte of the first pixel, and 7 * 4 + 0 is the blue byte of the last pixel
  // in the first row. The red rectangle ends at x = 4, half of the 8 columns.
  EXPECT_EQ(shown.bgra[0 + 2], 255) << "left half red";
  EXPECT_EQ(shown.bgra[7 * 4 + 0], 255) << "right half blue";
  EXPECT_EQ(chain->present_count(), 1u);

  // Resizing needs every reference to the back buffer released first.
  EXPECT_EQ(chain->ResizeBuffers(0, 16, 4, DxgiFormat::UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
  // Three references have to go: the context's target, the bitmap and the surface. With one left,
  // the resize below would fail like the one above.
  c->SetTarget(nullptr);
  back.reset();
  surface.reset();
  win32::MoveWindow(window_, 0, 0, 3, 6, win32::FALSE);
  ASSERT_EQ(chain->ResizeBuffers(0, 0, 0, DxgiFormat::UNKNOWN, 0), S_OK);
  ASSERT_EQ(chain->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.width, 3u);
  EXPECT_EQ(desc.height, 6u);
  // The resize passed 0 as the buffer count, which keeps the existing number.
  EXPECT_EQ(desc.buffer_count, 2u);

  // The same size again keeps the buffer; another size makes a new one.
  const PixelStore* store = nullptr;
  {
    std::shared_ptr<DxgiSurface> buffer;
    ASSERT_EQ(chain->GetBuffer(0, &buffer), S_OK);
    store = buffer->store().get();
  }
  ASSERT_EQ(chain->ResizeBuffers(0, 3, 6, DxgiFormat::UNKNOWN, 0), S_OK);
  {
    std::shared_ptr<DxgiSurface> buffer;
    ASSERT_EQ(chain->GetBuffer(0, &buffer), S_OK);
    EXPECT_EQ(buffer->store().get(), store);
  }
  ASSERT_EQ(chain->ResizeBuffers(0, 4, 6, DxgiFormat::UNKNOWN, 0), S_OK);
  std::shared_ptr<DxgiSurface> resized;
  ASSERT_EQ(chain->GetBuffer(0, &resized), S_OK);
  EXPECT_EQ(resized->store()->width, 4u);
}

TEST_F(D2dSwapChain, PresentResults) {
  std::shared_ptr<SwapChain> chain;
  ASSERT_EQ(Create(Scaling::NONE, &chain), S_OK);
  EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), S_OK);
  // DXGI accepts sync intervals from 0 to 4, so 5 is an invalid call.
  EXPECT_EQ(chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
  for (HRESULT forced : {DXGI_ERROR_WAS_STILL_DRAWING, DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET}) {
    // The forced code is used up by one Present, so the same call right after it succeeds again.
    testing::ForceNextResult(testing::FaultPoint::kPresent, forced);
    EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), forced);
    EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), S_OK) << "forced once";
  }
  // One present at the start and one after each of the three forced codes make 4; neither the
  // invalid interval nor the forced failures are counted.
  EXPECT_EQ(chain->present_count(), 4u) << "a forced failure is not a present";
  win32::DestroyWindow(window_);
  EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_DEVICE_RESET) << "a refused frame asks for a new target";
}

TEST_F(D2dSwapChain, CreationFailuresAndTheStretchRetry) {
  std::shared_ptr<SwapChain> chain;
  testing::ForceNextResult(testing::FaultPoint::kCreateSwapChain, DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(Create(Scaling::NONE, &chain), DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(Create(Scaling::STRETCH, &chain), S_OK) << "the retry with stretch scaling succeeds";
  EXPECT_EQ(factory_->CreateSwapChainForHwnd(dxgi_.get(), nullptr, {}, &chain), DXGI_ERROR_INVALID_CALL);
  // The flip model needs at least two buffers, one on show and one to draw into.
  EXPECT_EQ(factory_->CreateSwapChainForHwnd(dxgi_.get(), window_, {.buffer_count = 1}, &chain),
            DXGI_ERROR_INVALID_CALL);
  win32::DestroyWindow(window_);
  EXPECT_EQ(Create(Scaling::NONE, &chain), E_FAIL) << "a destroyed window: the size cannot be read";
}

TEST_F(D2dSwapChain, FrameLatency) {
  std::uint32_t frames = 0;
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(1), S_OK);
  EXPECT_EQ(dxgi_->GetMaximumFrameLatency(&frames), S_OK);
  EXPECT_EQ(frames, 1u);
  // 0 and 17 are the values just outside the accepted range of 1 to 16.
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(0), E_INVALIDARG);
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(17), E_INVALIDARG);
  // A valid value is still accepted after the two refusals and replaces the 1 set earlier.
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(2), S_OK);
  EXPECT_EQ(dxgi_->GetMaximumFrameLatency(&frames), S_OK);
  EXPECT_EQ(frames, 2u);
}

}  // namespace
}  // namespace d2d::test
