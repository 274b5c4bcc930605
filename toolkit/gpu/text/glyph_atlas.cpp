// The glyph atlas: shelf packing, the placement map, resets and SVG icons.
#include "toolkit/gpu/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/d2d/d2d.h"
#include "platform/d2d/svg.h"
#include "platform/d3d12/d3d11.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::render {

namespace {

// Hands out rectangles on one page of coverage bytes and remembers under a key where each picture
// went, so that a stored text or icon need not be rasterised again before the next clear. An icon
// request builds the key, looks it up and, on a miss, draws the SVG, copies its alpha into a new
// rectangle and stores the placement. Text shaping, a friend of the class, drives the same steps
// from outside. Running out of room only sets a flag; the clearing is left to ResetIfStale, so
// that placements handed out during a frame keep their pixels.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint64_t kGolden = 0x9e3779b9ull;
// The icon key's font: no text font has it.
constexpr FontId kIconFont = 0xFFFF;
// The stand-in device takes the single-threaded flag as a plain bit.
constexpr std::uint32_t kCreateDeviceSingleThreaded = 0x1;

// Passing one call's result as `hash` to the next continues the same hash over several pieces, as
// the key hash does for its text units.
std::uint64_t Fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = kFnvBasis) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

// Must agree with the key's defaulted equality: keys that compare equal have to hash alike, which
// is why both zeros of a float are folded into one before their bytes are read.
std::size_t AtlasKeyHash::operator()(const AtlasKey& key) const {
  std::uint64_t h = kFnvBasis;
  for (const wchar_t unit : key.text) {
    const auto value = static_cast<std::uint16_t>(unit);
    const unsigned char pair[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
    h = Fnv1a(pair, 2, h);
  }
  const float size = key.size == 0.0f ? 0.0f : key.size;  // -0.0 hashes as 0.0
  const std::uint64_t s = Fnv1a(&size, sizeof size);
  const std::uint64_t c = ((((static_cast<std::uint64_t>(key.flags) << 2) ^ key.font) << 1) ^
                           ((h << 6) + (h >> 2) + kGolden + s)) ^
                          h;
  std::uint64_t g = Fnv1a(&key.revision, sizeof key.revision);
  const float phase[2] = {key.phase_x == 0.0f ? 0.0f : key.phase_x, key.phase_y == 0.0f ? 0.0f : key.phase_y};
  // A zero phase adds nothing to the hash; equality still compares the phase, so this affects only
  // the bucket.
  if (phase[0] != 0.0f || phase[1] != 0.0f) g = Fnv1a(phase, sizeof phase, g);
  return static_cast<std::size_t>(((c >> 2) + (c << 6) + kGolden + g) ^ c);
}

// Taking the theme revision here keeps the first ResetIfStale from clearing a new atlas for
// nothing. Without a text factory, text runs come out empty while icons still work.
GlyphAtlas::GlyphAtlas() : pixels_(std::size_t{kSide} * kSide, 0), theme_revision_(ThemeRevision()) {
  if (dwrite::Failed(dwrite::CreateFactory(dwrite::FactoryType::Shared, &factory_))) factory_.reset();
  embedded_fonts_ = EmbeddedFontCollection();
}

// Releases from the dependent objects down: bitmaps, their context, the 2-D device, its factory,
// and last the 3-D device beneath them.
GlyphAtlas::~GlyphAtlas() {
  raster_readback_.reset();
  raster_target_.reset();
  raster_context_.reset();
  raster_device_2d_.reset();
  raster_factory_.reset();
  raster_device_.reset();
}

// Keeps one free pixel after each rectangle and below each shelf. From an empty page, 100 x 20
// lands at (1, 1) and moves the cursor to x = 102; a 2000 wide one then fails 102 + 1 + 2000 <=
// 2048 and starts a new shelf at y = 1 + 20 + 1 = 22.
bool GlyphAtlas::Allocate(std::uint32_t w, std::uint32_t h, std::uint32_t* x, std::uint32_t* y) {
  // 64-bit sums: a width or height near 2^32 must not wrap into a fit.
  if (w == 0 || h == 0 || std::uint64_t{w} + 2 > kSide) return false;
  if (std::uint64_t{cursor_x_} + 1 + w > kSide) {
    cursor_x_ = 1;
    cursor_y_ += shelf_height_ + 1;
    shelf_height_ = 0;
  }
  if (std::uint64_t{cursor_y_} + 1 + h > kSide) {
    full_ = true;
    return false;
  }
  *x = cursor_x_;
  *y = cursor_y_;
  cursor_x_ += w + 1;
  shelf_height_ = std::max(shelf_height_, h);
  // The caller writes the rectangle's pixels next.
  if (changed_.top == changed_.bottom) {
    changed_ = {*y, *y + h};
  } else {
    changed_ = {std::min(changed_.top, *y), std::max(changed_.bottom, *y + h)};
  }
  ++version_;
  return true;
}

// The pointer leads into the map and is good only until Clear, so callers convert the placement to
// their own copy at once.
const AtlasPlacement* GlyphAtlas::Find(const AtlasKey& key) {
  const auto found = placements_.find(key);
  if (found == placements_.end()) {
    ++misses_;
    return nullptr;
  }
  ++hits_;
  return &found->second;
}

// The texture rectangle is left alone, being fractions of the page. `scale` must be above 0, which
// both callers see to beforehand. An edge of 24 pixels at scale 1.5 becomes 16 DIPs.
AtlasPlacement GlyphAtlas::InDips(const AtlasPlacement& pixels, float scale) {
  AtlasPlacement out = pixels;
  out.width /= scale;
  out.height /= scale;
  out.offset_x /= scale;
  out.offset_y /= scale;
  out.advance /= scale;
  out.line_height /= scale;
  return out;
}

// At x = 1 and w = 24 the texture runs from 1/2048 to 25/2048. Offsets and layout sizes stay 0,
// which is right for icons; text shaping fills them in afterwards.
AtlasPlacement GlyphAtlas::PixelPlacement(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const float side = static_cast<float>(kSide);
  AtlasPlacement out;
  out.valid = true;
  out.left = static_cast<float>(x) / side;
  out.top = static_cast<float>(y) / side;
  out.right = static_cast<float>(x + w) / side;
  out.bottom = static_cast<float>(y + h) / side;
  out.width = static_cast<float>(w);
  out.height = static_cast<float>(h);
  return out;
}

AtlasPlacement& GlyphAtlas::AddSvgIcon(AtlasPlacement& out, const char* svg, float size, float scale) {
  out = AtlasPlacement{};
  // Written as a negated comparison so that a NaN is refused too.
  if (svg == nullptr || !(size > 0)) return out;
  if (!(scale > 0)) scale = 1.0f;
  // Rounds to the nearest pixel: size 16 at scale 1.25 gives 20.5, cut to 20, while 0.4 at scale 1
  // gives 0.9 and so no pixel at all.
  const float edge = size * scale + 0.5f;
  // Beyond the 32-bit range the edge saturates; it is refused below anyway.
  const std::uint32_t n = edge >= 4294967040.0f ? 0xFFFFFF00u : static_cast<std::uint32_t>(edge);
  if (n == 0) return out;

  const std::string_view text(svg);
  lookup_key_.text.assign(text.begin(), text.end());  // each byte widened, no decoding
  // Keyed by the pixel edge, so size 16 at scale 1.5 and size 24 at scale 1 share one 24 pixel
  // picture.
  lookup_key_.size = static_cast<float>(n);
  lookup_key_.font = kIconFont;
  lookup_key_.flags = 0;
  lookup_key_.revision = 0;
  lookup_key_.phase_x = lookup_key_.phase_y = 0;
  if (const AtlasPlacement* hit = Find(lookup_key_)) {
    out = InDips(*hit, scale);
    return out;
  }
  // Tested after the lookup, so a full atlas still serves the icons it already holds.
  if (full_ || !EnsureRasterDevice()) return out;

  // The targets are made before the output buffer, so that a side the
  // drawing layer refuses never allocates n x n bytes here.
  std::vector<std::uint8_t> coverage;
  // An edge that is too large leaves the full flag alone, since clearing the page would not make
  // it fit. The saturated edge above is low enough that n + 2 does not wrap.
  if (!RasterizeSvg(text, n, &coverage) || n + 2 > kSide) return out;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  if (!Allocate(n, n, &x, &y)) return out;
  for (std::uint32_t row = 0; row < n; ++row) {
    // The source rows are n bytes apart, the page's rows kSide bytes.
    std::memcpy(&pixels_[std::size_t{y + row} * kSide + x], &coverage[std::size_t{row} * n], n);
  }
  const AtlasPlacement pixels = PixelPlacement(x, y, n, n);
  placements_.emplace(lookup_key_, pixels);
  out = InDips(pixels, scale);
  return out;
}

// A theme change is handled first, so a reset that finds the atlas both stale and full is not
// counted as a full one.
void GlyphAtlas::ResetIfStale() {
  const std::uint64_t revision = ThemeRevision();
  if (revision == theme_revision_) {
    if (!full_) return;
    ++full_resets_;
  } else {
    theme_revision_ = revision;
  }
  Clear();
}

void GlyphAtlas::Clear() {
  // Needed for more than tidiness: text is merged into the page by maximum, so old coverage would
  // show through new glyphs.
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  placements_.clear();
  run_sizes_.clear();
  cursor_x_ = 1;
  cursor_y_ = 1;
  shelf_height_ = 0;
  full_ = false;
  changed_ = {0, kSide};
  ++version_;
}

// The context is stored last, so its presence means the whole chain stands. After a failure the
// next call starts again from the 3-D device.
bool GlyphAtlas::EnsureRasterDevice() {
  if (raster_context_) return true;
  raster_device_.reset();
  raster_device_2d_.reset();
  raster_factory_.reset();
  const std::uint32_t flags = d3d11::D3D11_CREATE_DEVICE_BGRA_SUPPORT | kCreateDeviceSingleThreaded;
  std::shared_ptr<d3d11::Device> device;
  // The software driver is tried only when the hardware one fails.
  if (d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::HARDWARE, flags, nullptr, 0,
                                           d3d11::D3D11_SDK_VERSION, &device, nullptr, nullptr)) &&
      d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, flags, nullptr, 0, d3d11::D3D11_SDK_VERSION,
                                           &device, nullptr, nullptr))) {
    return false;
  }
  raster_device_ = device;
  std::shared_ptr<d2d::Factory> factory;
  std::shared_ptr<d2d::DxgiDevice> dxgi;
  std::shared_ptr<d2d::Device> device_2d;
  std::shared_ptr<d2d::DeviceContext> context;
  if (d2d::FAILED(d2d::D2D1CreateFactory(d2d::FactoryType::SINGLE_THREADED, &factory)) ||
      d2d::FAILED(device->QueryDxgiDevice(&dxgi)) || d2d::FAILED(factory->CreateDevice(dxgi, &device_2d)) ||
      d2d::FAILED(device_2d->CreateDeviceContext(d2d::DeviceContextOptions::NONE, &context))) {
    return false;
  }
  raster_factory_ = std::move(factory);
  raster_device_2d_ = std::move(device_2d);
  raster_context_ = std::move(context);
  return true;
}

bool GlyphAtlas::EnsureRasterTargets(std::uint32_t n) {
  if (!raster_context_) return false;
  // Icons of one edge drawn in a row share the bitmaps; another edge replaces both.
  if (raster_target_ && raster_size_ == n) return true;
  raster_target_.reset();
  raster_readback_.reset();
  raster_size_ = 0;
  d2d::BitmapProperties1 props;
  props.pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED};
  props.bitmapOptions = d2d::BITMAP_OPTIONS_TARGET;
  std::shared_ptr<d2d::Bitmap> target;
  if (d2d::FAILED(raster_context_->CreateBitmap({n, n}, nullptr, 0, props, &target))) return false;
  // Direct2D lets the processor map only a bitmap that cannot be drawn, hence a second one beside
  // the target.
  props.bitmapOptions = d2d::BITMAP_OPTIONS_CPU_READ | d2d::BITMAP_OPTIONS_CANNOT_DRAW;
  std::shared_ptr<d2d::Bitmap> readback;
  if (d2d::FAILED(raster_context_->CreateBitmap({n, n}, nullptr, 0, props, &readback))) return false;
  raster_target_ = std::move(target);
  raster_readback_ = std::move(readback);
  raster_size_ = n;
  return true;
}

bool GlyphAtlas::RasterizeSvg(std::string_view svg, std::uint32_t n, std::vector<std::uint8_t>* out) {
  if (!EnsureRasterTargets(n)) return false;
  d2d::DeviceContext& context = *raster_context_;
  context.SetTarget(raster_target_);
  context.BeginDraw();
  // The target is reused between icons and would otherwise keep the last one's pixels.
  context.Clear(d2d::ColorF{0, 0, 0, 0});
  std::shared_ptr<d2d::SvgDocument> document;
  const float side = static_cast<float>(n);
  if (d2d::SUCCEEDED(context.CreateSvgDocument(svg, {side, side}, &document)) && document) {
    std::shared_ptr<d2d::SvgElement> root;
    if (d2d::SUCCEEDED(document->GetRoot(&root)) && root) {
      // Overrides the size written in the document, so that the square and not the file decides
      // how large it is drawn.
      root->SetAttributeValue("width", d2d::SvgLength{side, d2d::SvgLengthUnits::NUMBER});
      root->SetAttributeValue("height", d2d::SvgLength{side, d2d::SvgLengthUnits::NUMBER});
    }
    context.DrawSvgDocument(document.get());
  }
  // Reached even when the document could not be made, so that each BeginDraw is paired. Direct2D
  // reports errors of the drawing calls here.
  const d2d::HRESULT drawn = context.EndDraw();
  context.SetTarget(nullptr);
  if (!document || d2d::FAILED(drawn)) return false;

  const d2d::Point2U origin{0, 0};
  const d2d::RectU whole{0, 0, n, n};
  d2d::MappedRect mapped;
  if (d2d::FAILED(raster_readback_->CopyFromBitmap(&origin, raster_target_.get(), &whole)) ||
      d2d::FAILED(raster_readback_->Map(d2d::MAP_OPTIONS_READ, &mapped))) {
    return false;
  }
  out->resize(std::size_t{n} * n);
  for (std::uint32_t row = 0; row < n; ++row) {
    // The mapped pitch is in bytes and may be larger than n * 4, so rows are found through it.
    const std::uint8_t* source = mapped.bits + std::size_t{row} * mapped.pitch;
    std::uint8_t* target = out->data() + std::size_t{row} * n;
    // Pixels lie as blue, green, red, alpha; byte 3 is the coverage, and the icon's own colours
    // are dropped.
    for (std::uint32_t column = 0; column < n; ++column) target[column] = source[column * 4 + 3];
  }
  // The bitmap must be unmapped before the next icon can be copied into it.
  raster_readback_->Unmap();
  return true;
}

}  // namespace vx::ui::render
