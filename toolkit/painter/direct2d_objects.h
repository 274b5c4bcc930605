// The painter's Direct2D back end objects, kept behind the painter so that
// its header stays light. Only the painter's own sources include this.
#pragma once

#include <memory>

#include "base/geometry.h"
#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d11.h"
#include "platform/dwrite/dwrite.h"

namespace vx::ui {

// A rectangle as Direct2D takes it: left, top, right, bottom.
inline d2d::RectF ToRectF(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

struct Direct2DObjects {
  // Made once, kept for the painter's life.
  std::shared_ptr<d2d::Factory> factory;
  std::shared_ptr<dwrite::Factory> dwrite_factory;

  // Device-bound: released by ReleaseDeviceResources.
  std::shared_ptr<d3d11::Device> d3d11_device;
  std::shared_ptr<d3d11::DeviceContext> d3d11_context;
  std::shared_ptr<d3d11::RenderTargetView> render_target_view;
  std::shared_ptr<d2d::DxgiDevice> dxgi_device;
  std::shared_ptr<d2d::Device> device;
  std::shared_ptr<d2d::DeviceContext> context;
  // The context kept while a GPU renderer draws; null on the Direct2D back end.
  std::shared_ptr<d2d::DeviceContext> parked_context;
  std::shared_ptr<d2d::SwapChain> swap_chain;
  std::shared_ptr<d2d::Bitmap> target;
  std::shared_ptr<d2d::Bitmap> snapshot;
  std::uint32_t snapshot_width = 0;
  std::uint32_t snapshot_height = 0;
  std::shared_ptr<d2d::SolidColorBrush> brush;
  std::shared_ptr<d2d::SpriteBatch> sprite_batch;
  std::shared_ptr<d2d::Bitmap> white_pixel;
};

}  // namespace vx::ui
