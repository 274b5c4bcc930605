// The image sink of the text-mode painter's image cache over a window's or
// an offscreen target's renderer: its images are the renderer's images.
#pragma once

#include <cstdint>

#include "game/textmode/image_cache.h"

namespace vx::ui {
class Renderer;
}

namespace Vesk {

// Forwards each sink call to the renderer it was made with; the renderer must
// outlive the sink. Ids the renderer could not have issued (0, or above the
// renderer's id range) are ignored.
class RendererImageSink final : public ImageSink {
 public:
  explicit RendererImageSink(vx::ui::Renderer& renderer) : renderer_(renderer) {}

  ImageId CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      ImageAlpha alpha) override;
  void DestroyImage(ImageId image) override;
  // High-quality sampling becomes the renderer's automatic choice (cubic when
  // shrinking, else linear); the renderer has no other high-quality mode.
  void DrawImageRegion(ImageId image, const vx::Rect& destination, const vx::Rect* source, float opacity,
                       ImageSampling sampling) override;
  std::uint64_t DeviceGeneration() const override;

 private:
  vx::ui::Renderer& renderer_;
};

}  // namespace Vesk
