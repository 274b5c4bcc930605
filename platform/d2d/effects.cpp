// Image effects computed on the processor in premultiplied float RGBA: colour
// matrix, Gaussian blur, scale and colour management, and the conversions
// between bitmaps, float images and Cairo surfaces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

#include "platform/d2d/color_profile.h"
#include "platform/d2d/internal.h"

namespace d2d {

// Holds an effect's settings and renders chains of effects on the processor. CreateEffect makes an
// Effect with default settings, the SetValue overloads check and store properties, and no pixels
// are computed until RenderEffect is called. That call first renders input 0, recursing when the
// input is itself an effect, then runs the one step selected by id and, unless the precision is
// 32-bit float, rounds the result to 8-bit levels. Images travel as FloatImage, whose origin x0,
// y0 is moved by blur and scale as the bounds change. An empty image stands for no input or an
// oversized result and stays empty down the chain.
struct Effect::Impl {
  EffectId id;
  // One slot, null at first, so inputs[0] can be indexed before SetInput has been called.
  std::vector<std::shared_ptr<Image>> inputs = std::vector<std::shared_ptr<Image>>(1);
  // UNKNOWN does not mean unrounded: RenderEffect quantises for every value except
  // PRECISION_32BPC_FLOAT.
  BufferPrecision precision = BufferPrecision::UNKNOWN;
  // Colour matrix
  Matrix5x4F matrix;
  std::uint32_t matrix_alpha_mode = 1;  // premultiplied
  bool clamp_output = false;
  // Gaussian blur
  float deviation = 3;
  GaussianBlurOptimization optimization = GaussianBlurOptimization::BALANCED;
  BorderMode border = BorderMode::SOFT;
  // Scale
  Vector2F scale{1, 1};
  Vector2F center{0, 0};
  ScaleInterpolationMode scale_mode = ScaleInterpolationMode::LINEAR;
  BorderMode scale_border = BorderMode::SOFT;
  float sharpness = 0;
  // Colour management
  std::shared_ptr<ColorContext> source_context;
  std::shared_ptr<ColorContext> destination_context;
  std::uint32_t source_intent = 0;
  std::uint32_t destination_intent = 0;
  ColorManagementAlphaMode cm_alpha = ColorManagementAlphaMode::PREMULTIPLIED;
  std::uint32_t quality = 0;
  // The conversion last made for a profile's context, kept while the
  // contexts and the intent stay.
  mutable std::unique_ptr<ColorTransform> transform;
  // Mutable because rendering sees only a const Impl yet refreshes these keys together with the
  // transform.
  mutable const ColorContext* transform_from = nullptr;
  mutable const ColorContext* transform_to = nullptr;
  mutable std::uint32_t transform_intent = 0;
};

Effect::Effect(std::unique_ptr<Impl> impl) : Image(Kind::kEffect), impl_(std::move(impl)) {}
Effect::~Effect() = default;

HRESULT DeviceContext::CreateEffect(EffectId id, std::shared_ptr<Effect>* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  switch (id) {
    case EffectId::kColorMatrix:
    case EffectId::kGaussianBlur:
    case EffectId::kScale:
    case EffectId::kColorManagement: break;
    // An unknown id is refused before anything is allocated, so *effect keeps its old value.
    default: return E_INVALIDARG;
  }
  auto impl = std::make_unique<Effect::Impl>();
  impl->id = id;
  *effect = std::make_shared<Effect>(std::move(impl));
  return S_OK;
}

void Effect::SetInput(std::uint32_t index, std::shared_ptr<Image> input) {
  // Other indices are ignored without an error. A null input is accepted and renders as an empty
  // image.
  if (index == 0) impl_->inputs[0] = std::move(input);
}

std::uint32_t Effect::GetInputCount() const { return 1; }

HRESULT Effect::SetValue(std::uint32_t index, float value) {
  Impl& e = *impl_;
  // Checked before the property is known, so NaN and infinity never reach the range tests below.
  if (!std::isfinite(value)) return E_INVALIDARG;
  if (e.id == EffectId::kGaussianBlur && index == GAUSSIANBLUR_PROP_STANDARD_DEVIATION) {
    // The upper bound also limits the kernel: 250 gives a radius of 750 and 1501 weights. Zero is
    // allowed and makes the blur return its input.
    if (value < 0 || value > 250) return E_INVALIDARG;
    e.deviation = value;
    return S_OK;
  }
  if (e.id == EffectId::kScale && index == SCALE_PROP_SHARPNESS) {
    if (value < 0 || value > 1) return E_INVALIDARG;
    e.sharpness = value;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT Effect::SetValue(std::uint32_t index, std::uint32_t value) {
  Impl& e = *impl_;
  // Handled ahead of the switch because precision applies to every kind of effect, whereas the
  // other indices mean something only together with the id.
  if (index == kPropertyPrecision) {
    if (value != 0 && value != 1 && value != 4) return E_INVALIDARG;
    e.precision = static_cast<BufferPrecision>(value);
    return S_OK;
  }
  switch (e.id) {
    case EffectId::kColorMatrix:
      // The comma expression stores the value and then yields S_OK as the result. A value out of
      // range falls through to the break and ends in E_INVALIDARG with the setting unchanged.
      if (index == COLORMATRIX_PROP_ALPHA_MODE && (value == 1 || value == 2)) return e.matrix_alpha_mode = value, S_OK;
      if (index == COLORMATRIX_PROP_CLAMP_OUTPUT && value <= 1) return e.clamp_output = value != 0, S_OK;
      break;
    case EffectId::kGaussianBlur:
      if (index == GAUSSIANBLUR_PROP_OPTIMIZATION && value <= 2) {
        e.optimization = static_cast<GaussianBlurOptimization>(value);
        return S_OK;
      }
      if (index == GAUSSIANBLUR_PROP_BORDER_MODE && value <= 1) return e.border = static_cast<BorderMode>(value), S_OK;
      break;
    case EffectId::kScale:
      if (index == SCALE_PROP_INTERPOLATION_MODE && value <= 5) {
        e.scale_mode = static_cast<ScaleInterpolationMode>(value);
        return S_OK;
      }
      if (index == SCALE_PROP_BORDER_MODE && value <= 1) return e.scale_border = static_cast<BorderMode>(value), S_OK;
      break;
    case EffectId::kColorManagement:
      if (index == COLORMANAGEMENT_PROP_SOURCE_RENDERING_INTENT && value <= 3) return e.source_intent = value, S_OK;
      if (index == COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT && value <= 3) {
        e.destination_intent = value;
        return S_OK;
      }
      if (index == COLORMANAGEMENT_PROP_ALPHA_MODE && (value == 1 || value == 2)) {
        e.cm_alpha = static_cast<ColorManagementAlphaMode>(value);
        return S_OK;
      }
      if (index == COLORMANAGEMENT_PROP_QUALITY && value <= 2) return e.quality = value, S_OK;
      break;
  }
  return E_INVALIDARG;
}

HRESULT Effect::SetValue(std::uint32_t index, const Vector2F& value) {
  Impl& e = *impl_;
  if (e.id != EffectId::kScale || !std::isfinite(value.x) || !std::isfinite(value.y)) return E_INVALIDARG;
  if (index == SCALE_PROP_SCALE) {
    // The scale must be strictly positive: Weights divides by it, and a negative factor would swap
    // the edges that Scale computes.
    if (!(value.x > 0) || !(value.y > 0)) return E_INVALIDARG;
    e.scale = value;
    return S_OK;
  }
  if (index == SCALE_PROP_CENTER_POINT) return e.center = value, S_OK;
  return E_INVALIDARG;
}

HRESULT Effect::SetValue(std::uint32_t index, const Matrix5x4F& value) {
  if (impl_->id != EffectId::kColorMatrix || index != COLORMATRIX_PROP_COLOR_MATRIX) return E_INVALIDARG;
  impl_->matrix = value;
  return S_OK;
}

HRESULT Effect::SetValue(std::uint32_t index, std::shared_ptr<ColorContext> value) {
  Impl& e = *impl_;
  if (e.id != EffectId::kColorManagement) return E_INVALIDARG;
  // Null is accepted for either context and is treated as sRGB when rendering.
  if (index == COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT) return e.source_context = std::move(value), S_OK;
  if (index == COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT) return e.destination_context = std::move(value), S_OK;
  return E_INVALIDARG;
}

// ---- conversions ----

FloatImage BitmapToFloat(const Bitmap& bitmap) {
  const Bitmap::Impl& b = bitmap.impl();
  // Drawing still pending in Cairo has to be finished before the pixel bytes are read.
  if (b.surface != nullptr) cairo_surface_flush(b.surface);
  FloatImage out;
  out.width = static_cast<int>(b.size.width);
  out.height = static_cast<int>(b.size.height);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const bool opaque = b.format.alphaMode == AlphaMode::IGNORE;
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* row = b.store->bytes.data() + static_cast<std::size_t>(y) * b.store->stride;
    for (int x = 0; x < out.width; ++x) {
      float* o = out.at(x, y);
      // The bytes are stored B, G, R, A and are reordered to R, G, B, A. Every other format is
      // read as four half floats already in RGBA order, 8 bytes a pixel.
      if (b.format.format == DxgiFormat::B8G8R8A8_UNORM) {
        const std::uint8_t* p = row + x * 4;
        o[0] = p[2] / 255.0f;
        o[1] = p[1] / 255.0f;
        o[2] = p[0] / 255.0f;
        // With alpha ignored, the stored alpha byte may hold anything, so it is replaced by 1.
        o[3] = opaque ? 1.0f : p[3] / 255.0f;
      } else {
        std::uint16_t h[4];
        std::memcpy(h, row + x * 8, 8);
        for (int c = 0; c < 4; ++c) o[c] = HalfToFloat(h[c]);
        if (opaque) o[3] = 1;
      }
    }
  }
  return out;
}

cairo_surface_t* FloatToSurface(const FloatImage& image) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  // On failure the surface is returned in its error state rather than as null, so the caller must
  // check its status. Either way the caller owns the reference.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  std::uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x) {
      const float* p = image.at(x, y);
      const float a = p[3] > 0 ? std::min(p[3], 1.0f) : 0.0f;  // NaN gives 0
      // Cairo's ARGB32 is premultiplied, so no colour may exceed its alpha. For example, red 0.8
      // with alpha 0.5 is cut to 0.5, and both are stored as 128. Negative and NaN colours become
      // 0.
      auto channel = [&](float c) { return c > 0 ? std::min(c, a) : 0.0f; };
      row[x * 4 + 0] = byte(channel(p[2]));
      row[x * 4 + 1] = byte(channel(p[1]));
      row[x * 4 + 2] = byte(channel(p[0]));
      // Writing B, G, R, A byte by byte matches Cairo's native-endian 32-bit pixel on a
      // little-endian machine.
      row[x * 4 + 3] = byte(a);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

namespace {

// Produces the pixels of one input and is the recursive half of RenderEffect. The kind tag is what
// makes the static casts valid: anything that is not a bitmap is taken to be an Effect.
FloatImage RenderInput(const std::shared_ptr<Image>& input) {
  if (!input) return {};
  if (input->kind() == Image::Kind::kBitmap) return BitmapToFloat(*std::static_pointer_cast<Bitmap>(input));
  return RenderEffect(*std::static_pointer_cast<Effect>(input));
}

void ColorMatrix(const Effect::Impl& e, FloatImage& img) {
  const auto& m = e.matrix.m;
  const bool premultiplied = e.matrix_alpha_mode == 1;
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    float* p = img.rgba.data() + i;
    float c[4] = {p[0], p[1], p[2], p[3]};
    // The matrix works on straight colour, so alpha is divided out first and multiplied back at
    // the end. A pixel with zero alpha cannot be divided and goes in as it is.
    if (premultiplied && c[3] > 0) {
      for (int k = 0; k < 3; ++k) c[k] /= c[3];
    }
    float out[4];
    // Pixels are row vectors: m[i][j] is the share of input channel i in output channel j, and row
    // 4 is a constant offset. An offset in the alpha column can therefore make a fully transparent
    // pixel visible.
    for (int j = 0; j < 4; ++j) out[j] = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + c[3] * m[3][j] + m[4][j];
    // Clamping comes before the colours are multiplied by the new alpha, so it limits straight
    // values; afterwards each colour is at most its alpha.
    if (e.clamp_output) {
      for (float& v : out) v = std::clamp(v, 0.0f, 1.0f);
    }
    if (premultiplied) {
      for (int k = 0; k < 3; ++k) out[k] *= out[3];
    }
    std::memcpy(p, out, sizeof out);
  }
}

// Cubic convolution (Catmull-Rom) kernel.
float Cubic(float x) {
  x = std::fabs(x);
  // The two pieces meet at 0 when x is 1. Between 1 and 2 the kernel is negative: a sample halfway
  // between pixels weighs its neighbours -0.0625, 0.5625, 0.5625 and -0.0625. Results can thus
  // overshoot the input's range.
  if (x < 1) return 1.5f * x * x * x - 2.5f * x * x + 1;
  if (x < 2) return -0.5f * x * x * x + 2.5f * x * x - 4 * x + 2;
  return 0;
}

// Resamples one axis: output sample i (image-space position start + i + 0.5)
// reads the input around (pos - centre) / scale + centre.
struct AxisWeights {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

// Works out, for one axis, which input pixels each output pixel reads and with what weights.
// Origins are in image space, while first[] is relative to the input's own first pixel and may be
// negative or past its end.
AxisWeights Weights(int in_origin, int in_size, int out_origin, int out_size, float scale, float center,
                    ScaleInterpolationMode mode) {
  AxisWeights w;
  w.first.resize(out_size);
  w.weights.resize(out_size);
  const bool cubic = mode == ScaleInterpolationMode::CUBIC || mode == ScaleInterpolationMode::HIGH_QUALITY_CUBIC;
  // High-quality modes widen the kernel when shrinking, so every input pixel counts.
  const bool widen = mode == ScaleInterpolationMode::HIGH_QUALITY_CUBIC ||
                     mode == ScaleInterpolationMode::MULTI_SAMPLE_LINEAR ||
                     mode == ScaleInterpolationMode::ANISOTROPIC;
  // At scale 0.5 a widened linear kernel has stretch 2 and support 2. The output pixel at pos 1
  // then reads pixels -1 to 2 with weights 0.125, 0.375, 0.375 and 0.125.
  const float stretch = widen && scale < 1 ? 1 / scale : 1;
  const float support = (cubic ? 2.0f : 1.0f) * stretch;
  for (int i = 0; i < out_size; ++i) {
    // Inverts the mapping used in Scale, taken at the pixel's centre. With scale 2, centre 0 and
    // both origins 0, output pixel 0 lands at 0.25 in the input.
    const float pos = (out_origin + i + 0.5f - center) / scale + center - in_origin;  // in input pixels
    if (mode == ScaleInterpolationMode::NEAREST_NEIGHBOR) {
      const int sx = static_cast<int>(std::floor(pos));
      w.first[i] = sx;
      w.weights[i] = {sx >= 0 && sx < in_size ? 1.0f : 0.0f};
      continue;
    }
    // Pixel s has its centre at s + 0.5, hence the half-pixel shift. The + 1 leaves out a pixel
    // exactly at the lower support distance, where the kernel is 0.
    const int lo = static_cast<int>(std::floor(pos - 0.5f - support)) + 1;
    const int hi = static_cast<int>(std::floor(pos - 0.5f + support));
    w.first[i] = lo;
    float sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const float d = (s + 0.5f - pos) / stretch;
      const float k = cubic ? Cubic(d) : std::max(0.0f, 1 - std::fabs(d));
      w.weights[i].push_back(k);
      sum += k;
    }
    // Normalising must come before the outside samples are zeroed. At pos 0.25 the linear weights
    // are 0.25 for pixel -1 and 0.75 for pixel 0; dropping pixel -1 leaves 0.75, so the edge
    // fades. In the other order pixel 0 would be raised to full weight.
    if (sum != 0) {
      for (float& k : w.weights[i]) k /= sum;
    }
    // Samples outside the input read as transparent.
    for (int s = lo; s <= hi; ++s) {
      if (s < 0 || s >= in_size) w.weights[i][s - lo] = 0;
    }
  }
  return w;
}

// One separable pass: output sample i along the axis is the weighted sum of
// input samples first[i], first[i] + 1, ...; samples outside the input are
// transparent. Rows (horizontal) or columns (vertical) are filtered.
FloatImage FilterAxis(const FloatImage& in, const AxisWeights& w, bool horizontal) {
  FloatImage out;
  out.width = horizontal ? static_cast<int>(w.first.size()) : in.width;
  out.height = horizontal ? in.height : static_cast<int>(w.first.size());
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  const int limit = horizontal ? in.width : in.height;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int i = horizontal ? x : y;
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < w.weights[i].size(); ++k) {
        const int s = w.first[i] + static_cast<int>(k);
        // The range test is needed for the blur, which hands in the whole kernel even where it
        // hangs over the edge; Weights has already zeroed such entries.
        if (w.weights[i][k] == 0 || s < 0 || s >= limit) continue;
        const float* p = horizontal ? in.at(s, y) : in.at(x, s);
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * w.weights[i][k];
      }
      std::memcpy(out.at(x, y), acc, sizeof acc);
    }
  }
  return out;
}

// Separable Gaussian with a kernel of 3 standard deviations each side.
// Outside the input is transparent; the hard border keeps the input's bounds,
// the soft border grows them by the kernel radius.
FloatImage GaussianBlur(const Effect::Impl& e, FloatImage in) {
  const float sigma = e.deviation;
  if (!(sigma > 0) || in.width == 0 || in.height == 0) return in;
  // A deviation of 1 gives radius 3 and 7 weights, and with the soft border a 100-pixel row
  // becomes 106 wide.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (float& k : kernel) k /= sum;
  const int grow = e.border == BorderMode::SOFT ? radius : 0;
  // Computed in double so that the grown size cannot overflow int, and tested before the output is
  // allocated. Too large a result becomes an empty image.
  if (double{in.width + 2.0 * grow} * (in.height + 2.0 * grow) > kMaxEffectPixels) return {};
  auto axis = [&](int size) {
    AxisWeights w;
    for (int i = 0; i < size + 2 * grow; ++i) {
      // Output i is centred on input pixel i - grow, and its kernel starts a radius before that.
      // With radius and grow both 3, output 0 reads inputs -6 to 0 and so picks up only the
      // kernel's tail.
      w.first.push_back(i - grow - radius);
      w.weights.push_back(kernel);
    }
    return w;
  };
  FloatImage out = FilterAxis(FilterAxis(in, axis(in.width), /*horizontal=*/true), axis(in.height),
                              /*horizontal=*/false);
  out.x0 = in.x0 - grow;
  out.y0 = in.y0 - grow;
  return out;
}

FloatImage Scale(const Effect::Impl& e, const FloatImage& in) {
  if (in.width == 0 || in.height == 0) return in;
  const float sx = e.scale.x, sy = e.scale.y;
  // The centre point stays fixed. A span from 0 to 10 scaled by 0.5 about 10 becomes 5 to 10.
  // Edges are rounded outwards below, so 3 pixels scaled by 1.5 about 0 take 5 pixels, not 4.5.
  auto map = [](double v, double s, double c) { return (v - c) * s + c; };
  const double fx0 = std::floor(map(in.x0, sx, e.center.x)), fy0 = std::floor(map(in.y0, sy, e.center.y));
  const double fx1 = std::ceil(map(in.x0 + in.width, sx, e.center.x));
  const double fy1 = std::ceil(map(in.y0 + in.height, sy, e.center.y));
  // Bounded before any conversion to int: an output beyond kMaxEffectPixels is dropped.
  constexpr double kFar = 1 << 30;
  // Written as a negated conjunction so that NaN is refused too. Edges within this range also have
  // a difference that fits in an int.
  if (!(std::fabs(fx0) < kFar && std::fabs(fy0) < kFar && std::fabs(fx1) < kFar && std::fabs(fy1) < kFar)) return {};
  if ((fx1 - fx0) * (fy1 - fy0) > kMaxEffectPixels) return {};
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const int width = std::max(0, static_cast<int>(fx1 - fx0)), height = std::max(0, static_cast<int>(fy1 - fy0));
  if (width == 0 || height == 0) return {};
  const AxisWeights wx = Weights(in.x0, in.width, x0, width, sx, e.center.x, e.scale_mode);
  const AxisWeights wy = Weights(in.y0, in.height, y0, height, sy, e.center.y, e.scale_mode);
  FloatImage out = FilterAxis(FilterAxis(in, wx, /*horizontal=*/true), wy, /*horizontal=*/false);
  out.x0 = x0;
  out.y0 = y0;
  return out;
}

// Through an ICC profile's context: the values are converted by Little CMS
// with the destination's rendering intent (those of a context it cannot
// convert stay as they are).
void ColorManageWithProfile(const Effect::Impl& e, FloatImage& img) {
  // Static so that its address stays the same between calls; the cached transform is matched by
  // address.
  static const ColorContext kSrgb(ColorSpace::SRGB);
  const ColorContext& from = e.source_context ? *e.source_context : kSrgb;
  const ColorContext& to = e.destination_context ? *e.destination_context : kSrgb;
  // A null transform does not count as cached, so a conversion that could not be made is tried
  // again on each render.
  if (!e.transform || e.transform_from != &from || e.transform_to != &to || e.transform_intent != e.destination_intent) {
    e.transform = ColorTransform::Make(from, to, e.destination_intent);
    e.transform_from = &from;
    e.transform_to = &to;
    e.transform_intent = e.destination_intent;
  }
  if (!e.transform) return;
  const bool premultiplied = e.cm_alpha == ColorManagementAlphaMode::PREMULTIPLIED;
  const std::size_t count = img.rgba.size() / 4;
  // The transform takes packed RGB, so the colours are copied out without alpha, converted in
  // place and copied back. Alpha itself is never changed.
  std::vector<float> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const float* p = img.rgba.data() + i * 4;
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = premultiplied ? (p[3] > 0 ? p[c] / p[3] : 0) : p[c];
  }
  e.transform->Apply(rgb.data(), count);
  for (std::size_t i = 0; i < count; ++i) {
    float* p = img.rgba.data() + i * 4;
    for (int c = 0; c < 3; ++c) p[c] = premultiplied ? rgb[i * 3 + c] * p[3] : rgb[i * 3 + c];
  }
}

// Between sRGB (encoded) and scRGB (linear, unbounded) values, or through a
// profile.
void ColorManage(const Effect::Impl& e, FloatImage& img) {
  const ColorSpace from = e.source_context ? e.source_context->GetColorSpace() : ColorSpace::SRGB;
  const ColorSpace to = e.destination_context ? e.destination_context->GetColorSpace() : ColorSpace::SRGB;
  if (from == ColorSpace::CUSTOM || to == ColorSpace::CUSTOM) return ColorManageWithProfile(e, img);
  // Beyond this point the spaces differ, so the destination alone decides the direction of the
  // conversion.
  if (from == to) return;
  const bool premultiplied = e.cm_alpha == ColorManagementAlphaMode::PREMULTIPLIED;
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    float* p = img.rgba.data() + i;
    const float a = p[3];
    for (int c = 0; c < 3; ++c) {
      float v = p[c];
      // The transfer curve is not linear, so it must be applied to straight colour. Encoded 0.25
      // at alpha 0.5 is straight 0.5, which becomes about 0.214 linear and is stored as about
      // 0.107.
      if (premultiplied) v = a > 0 ? v / a : 0;
      v = to == ColorSpace::SCRGB ? SrgbToLinear(v) : LinearToSrgb(v);
      p[c] = premultiplied ? v * a : v;
    }
  }
}

// An 8-bit buffer between effects: clamped to 0..1 and quantised.
void Quantize(FloatImage& img) {
  // Each channel is rounded on its own: 0.5 becomes 128/255, about 0.502. Linear values above 1
  // are lost here unless the effect's precision is 32-bit float.
  for (float& v : img.rgba) v = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

}  // namespace

FloatImage RenderEffect(const Effect& effect) {
  // Effect graphs are shallow; a chain this deep is a cycle of inputs.
  thread_local int depth = 0;
  // The innermost call of a cycle returns an empty image and every caller then does the same, so
  // the whole cycle renders as nothing. The count is per thread.
  if (depth >= 64) return {};
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;
  const Effect::Impl& e = effect.impl();
  FloatImage img = RenderInput(e.inputs[0]);
  if (img.width == 0 || img.height == 0) return {};
  switch (e.id) {
    case EffectId::kColorMatrix: ColorMatrix(e, img); break;
    case EffectId::kGaussianBlur: img = GaussianBlur(e, std::move(img)); break;
    case EffectId::kScale: img = Scale(e, img); break;
    case EffectId::kColorManagement: ColorManage(e, img); break;
  }
  if (e.precision != BufferPrecision::PRECISION_32BPC_FLOAT) Quantize(img);
  return img;
}

}  // namespace d2d
