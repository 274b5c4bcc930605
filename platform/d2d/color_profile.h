// ICC colour profiles through Little CMS: reading a profile, and converting
// float RGB values between colour contexts (sRGB, scRGB or a profile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/d2d/types.h"

namespace d2d {

class ColorContext;

// The Little CMS handle of an RGB ICC profile in memory (closed when the last
// owner lets go); null when the bytes are no RGB profile.
std::shared_ptr<void> OpenRgbProfile(const std::uint8_t* bytes, std::size_t size);

// A conversion between two colour contexts with a rendering intent (0
// perceptual, 1 relative colorimetric, 2 saturation, 3 absolute
// colorimetric), made once and applied to many values.
class ColorTransform {
 public:
  // Null when no conversion can be made between the two.
  static std::unique_ptr<ColorTransform> Make(const ColorContext& from, const ColorContext& to,
                                              std::uint32_t intent);
  ~ColorTransform();
  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;
  // Converts count RGB triples (straight, not premultiplied) in place.
  void Apply(float* rgb, std::size_t count) const;

 private:
  explicit ColorTransform(void* transform) : transform_(transform) {}
  void* transform_;  // cmsHTRANSFORM
};

}  // namespace d2d
