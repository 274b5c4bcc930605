// A small offscreen drawing target for the drawing layer's tests, with pixel
// probes read back through a CPU-readable bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"

namespace d2d::test {

// Builds a small drawing target in the Canvas constructor, lets tests draw on it through the
// context, and reads single pixels back with At() for comparison by Near(). Drawing coordinates
// are DIPs but At() takes pixels; the two agree at the default 96 DPI. Channels are held in BGRA
// order, as the bytes lie in the bitmap.
struct Pixel {
  int b = 0, g = 0, r = 0, a = 0;
};

// The tolerance is inclusive and applies to each channel on its own, so 0 asks for an exact match.
inline bool Near(const Pixel& x, const Pixel& y, int tolerance) {
  return std::abs(x.b - y.b) <= tolerance && std::abs(x.g - y.g) <= tolerance &&
         std::abs(x.r - y.r) <= tolerance && std::abs(x.a - y.a) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "BGRA(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

class Canvas {
 public:
  // Width and height are pixels: 20 at 192 DPI leaves 10 DIPs to draw in. The checks are EXPECT
  // because gtest's ASSERT cannot be used in a constructor.
  explicit Canvas(std::uint32_t width = 20, std::uint32_t height = 20, float dpi = 96,
                  AlphaMode alpha = AlphaMode::PREMULTIPLIED) {
    EXPECT_EQ(D2D1CreateFactory(FactoryType::SINGLE_THREADED, &factory), S_OK);
    std::shared_ptr<DxgiDevice> dxgi;
    EXPECT_EQ(CreateDxgiDevice(&dxgi), S_OK);
    EXPECT_EQ(factory->CreateDevice(dxgi, &device), S_OK);
    EXPECT_EQ(device->CreateDeviceContext(DeviceContextOptions::NONE, &context), S_OK);
    BitmapProperties1 props{.pixelFormat = {DxgiFormat::B8G8R8A8_UNORM, alpha},
                            .dpiX = dpi,
                            .dpiY = dpi,
                            .bitmapOptions = BITMAP_OPTIONS_TARGET};
    EXPECT_EQ(context->CreateBitmap({width, height}, nullptr, 0, props, &target), S_OK);
    context->SetTarget(target);
    context->SetDpi(dpi, dpi);
    EXPECT_EQ(context->CreateSolidColorBrush({1, 0, 0, 1}, &red), S_OK);
  }

  DeviceContext* operator->() { return context.get(); }

  // Reads the target back the way a capture does: copy into a CPU-readable
  // bitmap and map it.
  Pixel At(std::uint32_t x, std::uint32_t y) {
    const SizeU size = target->GetPixelSize();
    std::shared_ptr<Bitmap> readback;
    const BitmapProperties1 props{.pixelFormat = target->GetPixelFormat(),
                                  .bitmapOptions = BITMAP_OPTIONS_CPU_READ | BITMAP_OPTIONS_CANNOT_DRAW};
    EXPECT_EQ(context->CreateBitmap(size, nullptr, 0, props, &readback), S_OK);
    EXPECT_EQ(readback->CopyFromBitmap(nullptr, target.get(), nullptr), S_OK);
    MappedRect mapped;
    EXPECT_EQ(readback->Map(MAP_OPTIONS_READ, &mapped), S_OK);
    // Rows lie pitch bytes apart, which can be more than width * 4. With a pitch of 128, pixel (5,
    // 2) starts at byte 2 * 128 + 5 * 4 = 276.
    const std::uint8_t* p = mapped.bits + std::size_t{y} * mapped.pitch + std::size_t{x} * 4;
    // Copied out before Unmap, after which the mapped bytes may no longer be read.
    const Pixel pixel{p[0], p[1], p[2], p[3]};
    EXPECT_EQ(readback->Unmap(), S_OK);
    return pixel;
  }

  std::shared_ptr<Factory> factory;
  std::shared_ptr<Device> device;
  std::shared_ptr<DeviceContext> context;
  std::shared_ptr<Bitmap> target;
  std::shared_ptr<SolidColorBrush> red;
};

inline constexpr Pixel kRed{0, 0, 255, 255};
inline constexpr Pixel kNone{0, 0, 0, 0};

}  // namespace d2d::test
