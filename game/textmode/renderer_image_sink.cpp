// Forwarding the image cache's sink calls to the renderer's image calls.
#include "game/textmode/renderer_image_sink.h"

#include <limits>

#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

// The renderer's id for a sink id; 0 for ids it cannot have issued.
vx::ui::ImageId RendererId(ImageId image) {
  // The range is checked before the cast, since narrowing an id above the limit could give the id
  // of some other image.
  if (image == 0 || image > static_cast<ImageId>(std::numeric_limits<vx::ui::ImageId>::max())) return 0;
  return static_cast<vx::ui::ImageId>(image);
}

vx::ui::ImageInterpolation Interpolation(ImageSampling sampling) {
  // Linear and a value outside the enumerators both reach the return below the switch.
  switch (sampling) {
    case ImageSampling::NearestNeighbour:
      return vx::ui::ImageInterpolation::Nearest;
    case ImageSampling::HighQuality:
      return vx::ui::ImageInterpolation::Automatic;
    case ImageSampling::Linear:
      break;
  }
  return vx::ui::ImageInterpolation::Linear;
}

}  // namespace

ImageId RendererImageSink::CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                       ImageAlpha alpha) {
  // An empty size or null pixels ends here with 0, so the renderer isn't called.
  if (pixels == nullptr || width < 1 || height < 1) return 0;
  // Pixels are passed on unconverted: anything not marked Opaque must already have its colours
  // multiplied by alpha.
  const vx::ui::ImageAlpha kind =
      alpha == ImageAlpha::Opaque ? vx::ui::ImageAlpha::Opaque : vx::ui::ImageAlpha::Premultiplied;
  const vx::ui::ImageId id = renderer_.CreateImage(pixels, width, height, kind);
  // A result that is not positive becomes 0, which RendererId turns away, so later draws and
  // destroys with it do nothing.
  return id > 0 ? static_cast<ImageId>(id) : 0;
}

void RendererImageSink::DestroyImage(ImageId image) {
  const vx::ui::ImageId id = RendererId(image);
  if (id != 0) renderer_.DestroyImage(id);
}

void RendererImageSink::DrawImageRegion(ImageId image, const vx::Rect& destination, const vx::Rect* source,
                                        float opacity, ImageSampling sampling) {
  const vx::ui::ImageId id = RendererId(image);
  if (id == 0) return;
  // A null source goes through unchanged.
  renderer_.DrawImageRegion(id, destination, source, opacity, Interpolation(sampling));
}

std::uint64_t RendererImageSink::DeviceGeneration() const { return renderer_.DeviceGeneration(); }

}  // namespace Vesk
