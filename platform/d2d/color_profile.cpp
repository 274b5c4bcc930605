// ICC profiles and conversions with Little CMS. sRGB is Little CMS's own
// profile; scRGB is the same primaries and white point with a linear curve.
#include "platform/d2d/color_profile.h"

#include <lcms2.h>
// Little CMS defines TRUE and FALSE as macros: the files compiled after this
// one in a batch name the window layer's constants.
#undef TRUE
#undef FALSE

#include "platform/d2d/d2d.h"

namespace d2d {
namespace {

// The profile a built-in colour space stands for (made once, kept).
cmsHPROFILE BuiltInProfile(ColorSpace space) {
  static cmsHPROFILE const srgb = cmsCreate_sRGBProfile();
  static cmsHPROFILE const linear = [] {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* line = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {line, line, line};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(line);
    return profile;
  }();
  return space == ColorSpace::SCRGB ? linear : space == ColorSpace::SRGB ? srgb : nullptr;
}

cmsHPROFILE ProfileOf(const ColorContext& context) {
  return context.GetColorSpace() == ColorSpace::CUSTOM ? static_cast<cmsHPROFILE>(context.Profile())
                                                       : BuiltInProfile(context.GetColorSpace());
}

}  // namespace

std::shared_ptr<void> OpenRgbProfile(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size == 0 || size > kMaxColorProfileBytes) return nullptr;
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
  if (!profile) return nullptr;
  if (cmsGetColorSpace(profile) != cmsSigRgbData) {
    cmsCloseProfile(profile);
    return nullptr;
  }
  return std::shared_ptr<void>(profile, [](void* p) { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); });
}

std::unique_ptr<ColorTransform> ColorTransform::Make(const ColorContext& from, const ColorContext& to,
                                                     std::uint32_t intent) {
  cmsHPROFILE source = ProfileOf(from);
  cmsHPROFILE destination = ProfileOf(to);
  if (!source || !destination || intent > 3) return nullptr;
  // Floats keep values outside 0..1 (scRGB) where the profiles allow it.
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, TYPE_RGB_FLT, destination, TYPE_RGB_FLT, intent, cmsFLAGS_NOCACHE);
  if (!transform) return nullptr;
  return std::unique_ptr<ColorTransform>(new ColorTransform(transform));
}

ColorTransform::~ColorTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

void ColorTransform::Apply(float* rgb, std::size_t count) const {
  // A call converts at most 2^31 values; effect images are far smaller.
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), rgb, rgb, static_cast<cmsUInt32Number>(count));
}

}  // namespace d2d
