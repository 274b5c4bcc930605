// Swap chains presenting through the window link's test hooks, their result
// codes, and the fault hook on creation and present.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d2d/fault.h"
#include "platform/d2d/window_link.h"
#include "tests/platform/d2d/canvas.h"

namespace d2d::test {
namespace {

// A fake window: a client size and the last frame presented to it.
struct FakeWindow {
  int width = 8;
  int height = 6;
  bool accept = true;
  int presents = 0;
  int frame_width = 0, frame_height = 0;
  std::vector<std::uint8_t> frame;
};

FakeWindow* g_window = nullptr;

win32::HWND Handle() { return reinterpret_cast<win32::HWND>(g_window); }

const window_link::Hooks kHooks{
    .present_frame =
        [](win32::HWND window, const void* pixels, int width, int height, int stride) {
          auto* w = reinterpret_cast<FakeWindow*>(window);
          if (!w->accept) return false;
          ++w->presents;
          w->frame_width = width;
          w->frame_height = height;
          w->frame.assign(static_cast<const std::uint8_t*>(pixels),
                          static_cast<const std::uint8_t*>(pixels) + std::size_t(stride) * height);
          return true;
        },
    .get_client_size_in_pixels =
        [](win32::HWND window, int* width, int* height) {
          auto* w = reinterpret_cast<FakeWindow*>(window);
          *width = w->width;
          *height = w->height;
          return true;
        },
};

class D2dSwapChain : public ::testing::Test {
 protected:
  void SetUp() override {
    g_window = &window_;
    window_link::SetHooks(&kHooks);
    ASSERT_EQ(CreateDxgiDevice(&dxgi_), S_OK);
    ASSERT_EQ(dxgi_->GetParentFactory(&factory_), S_OK);
  }
  void TearDown() override {
    window_link::SetHooks(nullptr);
    testing::ClearForcedResults();
    g_window = nullptr;
  }

  HRESULT Create(Scaling scaling, std::shared_ptr<SwapChain>* chain) {
    return factory_->CreateSwapChainForHwnd(dxgi_.get(), Handle(), {.scaling = scaling}, chain);
  }

  FakeWindow window_;
  std::shared_ptr<DxgiDevice> dxgi_;
  std::shared_ptr<DxgiFactory> factory_;
};

TEST_F(D2dSwapChain, DrawsIntoTheBackBufferAndPresentsIt) {
  std::shared_ptr<SwapChain> chain;
  ASSERT_EQ(Create(Scaling::NONE, &chain), S_OK);
  EXPECT_EQ(factory_->MakeWindowAssociation(Handle(), DXGI_MWA_NO_ALT_ENTER), S_OK);
  SwapChainDesc1 desc;
  ASSERT_EQ(chain->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.width, 8u) << "size 0 takes the window's client size";
  EXPECT_EQ(desc.height, 6u);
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
  ASSERT_EQ(window_.presents, 1);
  ASSERT_EQ(window_.frame_width, 8);
  ASSERT_EQ(window_.frame_height, 6);
  EXPECT_EQ(window_.frame[0 + 2], 255) << "left half red";
  EXPECT_EQ(window_.frame[7 * 4 + 0], 255) << "right half blue";
  EXPECT_EQ(chain->present_count(), 1u);

  // Resizing needs every reference to the back buffer released first.
  EXPECT_EQ(chain->ResizeBuffers(0, 16, 4, DxgiFormat::UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
  c->SetTarget(nullptr);
  back.reset();
  surface.reset();
  window_.width = 3;
  ASSERT_EQ(chain->ResizeBuffers(0, 0, 0, DxgiFormat::UNKNOWN, 0), S_OK);
  ASSERT_EQ(chain->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.width, 3u);
  EXPECT_EQ(desc.height, 6u);
  EXPECT_EQ(desc.buffer_count, 2u);
}

TEST_F(D2dSwapChain, PresentResults) {
  std::shared_ptr<SwapChain> chain;
  ASSERT_EQ(Create(Scaling::NONE, &chain), S_OK);
  EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), S_OK);
  EXPECT_EQ(chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
  for (HRESULT forced : {DXGI_ERROR_WAS_STILL_DRAWING, DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET}) {
    testing::ForceNextResult(testing::FaultPoint::kPresent, forced);
    EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), forced);
    EXPECT_EQ(chain->Present(0, DXGI_PRESENT_DO_NOT_WAIT), S_OK) << "forced once";
  }
  window_.accept = false;
  EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_DEVICE_RESET) << "a refused frame asks for a new target";
  EXPECT_EQ(window_.presents, 4);
}

TEST_F(D2dSwapChain, CreationFailuresAndTheStretchRetry) {
  std::shared_ptr<SwapChain> chain;
  testing::ForceNextResult(testing::FaultPoint::kCreateSwapChain, DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(Create(Scaling::NONE, &chain), DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(Create(Scaling::STRETCH, &chain), S_OK) << "the retry with stretch scaling succeeds";
  EXPECT_EQ(factory_->CreateSwapChainForHwnd(dxgi_.get(), nullptr, {}, &chain), DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(factory_->CreateSwapChainForHwnd(dxgi_.get(), Handle(), {.buffer_count = 1}, &chain),
            DXGI_ERROR_INVALID_CALL);
  window_link::SetHooks(nullptr);
  EXPECT_EQ(Create(Scaling::NONE, &chain), E_FAIL) << "no window system: the size cannot be read";
}

TEST_F(D2dSwapChain, FrameLatency) {
  std::uint32_t frames = 0;
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(1), S_OK);
  EXPECT_EQ(dxgi_->GetMaximumFrameLatency(&frames), S_OK);
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(0), E_INVALIDARG);
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(17), E_INVALIDARG);
  EXPECT_EQ(dxgi_->SetMaximumFrameLatency(2), S_OK);
  EXPECT_EQ(dxgi_->GetMaximumFrameLatency(&frames), S_OK);
  EXPECT_EQ(frames, 2u);
}

}  // namespace
}  // namespace d2d::test
