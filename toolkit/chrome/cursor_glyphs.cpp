// The cursor glyph tables, the off-screen rasteriser that draws a glyph
// into premultiplied pixels, and the cursor painted into a frame through the
// painter's tinted icons.
#include "toolkit/chrome/cursor_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"
#include "toolkit/chrome/stroke_icon.h"
#include "platform/d2d/svg.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Every glyph is a stroke drawing in a 24 x 24 view box.
#define VX_GLYPH(content) VX_STROKE_ICON(content)

#define VX_PEN_CONTENT                                                                                         \
  "<path d=\"M15.707 21.293a1 1 0 0 1-1.414 0l-1.586-1.586a1 1 0 0 1 0-1.414l5.586-5.586a1 1 0 0 1 1.414 "   \
  "0l1.586 1.586a1 1 0 0 1 0 1.414z\"/>"                                                                      \
  "<path d=\"m18 13-1.375-6.874a1 1 0 0 0-.746-.776L3.235 2.028a1 1 0 0 0-1.207 1.207L5.35 15.879a1 1 0 0 0 " \
  ".776.746L13 18\"/>"                                                                                        \
  "<path d=\"m2.3 2.3 7.286 7.286\"/><circle cx=\"11\" cy=\"11\" r=\"2\"/>"

#define VX_OPEN_HAND_CONTENT                                                                            \
  "<path d=\"M18 11V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2\"/>"                                                 \
  "<path d=\"M14 10V4a2 2 0 0 0-2-2a2 2 0 0 0-2 2v2\"/>"                                               \
  "<path d=\"M10 10.5V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2v8\"/>"                                             \
  "<path d=\"M18 8a2 2 0 1 1 4 0v6a8 8 0 0 1-8 8h-2c-2.8 0-4.5-.86-5.99-2.34l-3.6-3.6a2 2 0 0 1 "      \
  "2.83-2.82L7 15\"/>"

// The tables are named arrays of static storage because their addresses matter, not just their
// text: a CursorGlyphLayer carries the pointer, and the rasteriser uses it as its cache key. A
// text built in a temporary buffer would break both.
const char kResizeDiagonalDown[] =
    VX_GLYPH("<path d=\"M19 13v6h-6\"/><path d=\"M5 11V5h6\"/><path d=\"m5 5 14 14\"/>");
const char kResizeDiagonalUp[] =
    VX_GLYPH("<path d=\"M11 19H5v-6\"/><path d=\"M13 5h6v6\"/><path d=\"M19 5 5 19\"/>");
const char kChevronRight[] = VX_GLYPH("<path d=\"m9 18 6-6-6-6\"/>");
const char kChevronLeft[] = VX_GLYPH("<path d=\"m15 18-6-6 6-6\"/>");
const char kDoubleChevronRight[] = VX_GLYPH("<path d=\"m6 17 5-5-5-5\"/><path d=\"m13 17 5-5-5-5\"/>");
const char kDoubleChevronLeft[] = VX_GLYPH("<path d=\"m11 17-5-5 5-5\"/><path d=\"m18 17-5-5 5-5\"/>");
const char kSwapArrows[] = VX_GLYPH(
    "<path d=\"M8 3 4 7l4 4\"/><path d=\"M4 7h16\"/><path d=\"m16 21 4-4-4-4\"/><path d=\"M20 17H4\"/>");
const char kChevronsInward[] = VX_GLYPH("<path d=\"m20 17-5-5 5-5\"/><path d=\"m4 17 5-5-5-5\"/>");
const char kChevronsOutward[] = VX_GLYPH("<path d=\"m9 7-5 5 5 5\"/><path d=\"m15 7 5 5-5 5\"/>");
const char kGauge[] = VX_GLYPH("<path d=\"m12 14 4-4\"/><path d=\"M3.34 19a10 10 0 1 1 17.32 0\"/>");
const char kScissors[] = VX_GLYPH(
    "<circle cx=\"6\" cy=\"6\" r=\"3\"/><path d=\"M8.12 8.12 12 12\"/><path d=\"M20 4 8.12 15.88\"/>"
    "<circle cx=\"6\" cy=\"18\" r=\"3\"/><path d=\"M14.8 14.8 20 20\"/>");
const char kBlocksArrowRight[] = VX_GLYPH(
    "<rect width=\"13\" height=\"7\" x=\"8\" y=\"3\" rx=\"1\"/><path d=\"m2 9 3 3-3 3\"/>"
    "<rect width=\"13\" height=\"7\" x=\"8\" y=\"14\" rx=\"1\"/>");
const char kBlocksArrowLeft[] = VX_GLYPH(
    "<rect width=\"13\" height=\"7\" x=\"3\" y=\"3\" rx=\"1\"/><path d=\"m22 15-3-3 3-3\"/>"
    "<rect width=\"13\" height=\"7\" x=\"3\" y=\"14\" rx=\"1\"/>");
const char kPen[] = VX_GLYPH(VX_PEN_CONTENT);
const char kPlus[] = VX_GLYPH("<path d=\"M5 12h14\"/><path d=\"M12 5v14\"/>");
const char kOpenHand[] = VX_GLYPH(VX_OPEN_HAND_CONTENT);
const char kClosedHand[] = VX_GLYPH(
    "<path d=\"M18 11.5V9a2 2 0 0 0-2-2a2 2 0 0 0-2 2v1.4\"/>"
    "<path d=\"M14 10V8a2 2 0 0 0-2-2a2 2 0 0 0-2 2v2\"/>"
    "<path d=\"M10 9.9V9a2 2 0 0 0-2-2a2 2 0 0 0-2 2v5\"/>"
    "<path d=\"M6 14a2 2 0 0 0-2-2a2 2 0 0 0-2 2\"/>"
    "<path d=\"M18 11a2 2 0 1 1 4 0v3a8 8 0 0 1-8 8h-4a8 8 0 0 1-8-8 2 2 0 1 1 4 0\"/>");
const char kZoomIn[] = VX_GLYPH(
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.65\" y2=\"16.65\"/>"
    "<line x1=\"11\" y1=\"8\" x2=\"11\" y2=\"14\"/><line x1=\"8\" y1=\"11\" x2=\"14\" y2=\"11\"/>");
const char kZoomOut[] = VX_GLYPH(
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.65\" y2=\"16.65\"/>"
    "<line x1=\"8\" y1=\"11\" x2=\"14\" y2=\"11\"/>");
const char kPipette[] = VX_GLYPH(
    "<path d=\"m12 9-8.414 8.414A2 2 0 0 0 3 18.828v1.344a2 2 0 0 1-.586 1.414A2 2 0 0 1 3.828 21h1.344a2 2 "
    "0 0 0 1.414-.586L15 12\"/>"
    "<path d=\"m18 9 .4.4a1 1 0 1 1-3 3l-3.8-3.8a1 1 0 1 1 3-3l.4.4 3.4-3.4a1 1 0 1 1 3 3z\"/>"
    "<path d=\"m2 22 .414-.414\"/>");
const char kMove[] = VX_GLYPH(
    "<path d=\"M12 2v20\"/><path d=\"m15 19-3 3-3-3\"/><path d=\"m19 9 3 3-3 3\"/><path d=\"M2 12h20\"/>"
    "<path d=\"m5 9-3 3 3 3\"/><path d=\"m9 5 3-3 3 3\"/>");
const char kNotAllowed[] = VX_GLYPH("<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M4.929 4.929 19.07 19.071\"/>");

// Glyphs of the kinds the system draws natively, for the painted cursor.
const char kArrow[] = VX_GLYPH(
    "<path d=\"M4.037 4.688a.495.495 0 0 1 .651-.651l16 6.5a.5.5 0 0 1-.063.947l-6.124 1.58a2 2 0 0 0-1.438 "
    "1.435l-1.579 6.126a.5.5 0 0 1-.947.063z\"/>");
const char kText[] = VX_GLYPH(
    "<polyline points=\"4 7 4 4 20 4 20 7\"/><line x1=\"9\" y1=\"20\" x2=\"15\" y2=\"20\"/>"
    "<line x1=\"12\" y1=\"4\" x2=\"12\" y2=\"20\"/>");
const char kResizeHorizontal[] = VX_GLYPH("<path d=\"m18 8 4 4-4 4\"/><path d=\"M2 12h20\"/><path d=\"m6 8-4 4 4 4\"/>");
const char kResizeVertical[] = VX_GLYPH("<path d=\"M8 18 12 22 16 18\"/><path d=\"m8 6 4-4 4 4\"/><path d=\"M12 2v20\"/>");
const char kCrosshair[] = VX_GLYPH(
    "<circle cx=\"12\" cy=\"12\" r=\"10\"/><line x1=\"22\" y1=\"12\" x2=\"18\" y2=\"12\"/>"
    "<line x1=\"6\" y1=\"12\" x2=\"2\" y2=\"12\"/><line x1=\"12\" y1=\"6\" x2=\"12\" y2=\"2\"/>"
    "<line x1=\"12\" y1=\"22\" x2=\"12\" y2=\"18\"/>");

#undef VX_GLYPH
#undef VX_PEN_CONTENT
#undef VX_OPEN_HAND_CONTENT

// Colours are 0xAARRGGBB with the alpha byte at FF; DrawGlyphDocument and PaintCursor both split
// them in that order.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFE5484D;
constexpr std::uint32_t kAmber = 0xFFF5C518;
constexpr std::uint32_t kOutline = 0xFF101012;
// Boxes and hotspots are in units of a 32 x 32 cell, whatever the final cursor size. This box
// leaves 3 units free on each side, which holds the outline: half of the 4-wide stroke, scaled by
// 26/24, is about 2.2 units.
constexpr Rect kDefaultBox{3, 3, 26, 26};
// Fills the cell, so one view-box unit becomes 32/24 = 1.3333 cell units.
constexpr Rect kWholeBox{0, 0, 32, 32};

// The text pointer is stored as given, so it must outlive the glyph. The default hotspot is the
// centre of the cell.
CursorGlyph OneLayer(const char* svg, std::uint32_t color = kWhite, Point hotspot = {16, 16},
                     Rect box = kDefaultBox) {
  CursorGlyph glyph;
  glyph.Layers[0] = {svg, box, color};
  glyph.LayerCount = 1;
  glyph.Hotspot = hotspot;
  return glyph;
}

}  // namespace

// Kinds without a drawing here give a default glyph, which callers recognise by testing LayerCount
// and the first layer's Svg before drawing. Hotspots must be kept in step with the box: the pen's
// tip near view-box (2, 2) lands at 3 + 2 * 26/24, about 5.2, hence {5, 5}.
CursorGlyph CursorGlyphFor(CursorKind kind) {
  switch (kind) {
    case CursorKind::ResizeDiagonalDown: return OneLayer(kResizeDiagonalDown);
    case CursorKind::ResizeDiagonalUp: return OneLayer(kResizeDiagonalUp);
    case CursorKind::ChevronRight: return OneLayer(kChevronRight, kRed);
    case CursorKind::ChevronLeft: return OneLayer(kChevronLeft, kRed);
    case CursorKind::DoubleChevronRight: return OneLayer(kDoubleChevronRight, kAmber);
    case CursorKind::DoubleChevronLeft: return OneLayer(kDoubleChevronLeft, kAmber);
    case CursorKind::SwapArrows: return OneLayer(kSwapArrows);
    case CursorKind::ChevronsInward: return OneLayer(kChevronsInward);
    case CursorKind::ChevronsOutward: return OneLayer(kChevronsOutward);
    case CursorKind::Gauge: return OneLayer(kGauge);
    case CursorKind::Scissors: return OneLayer(kScissors);
    // This hotspot and the one of BlocksArrowLeft mirror each other about the middle of the cell:
    // 7 + 25 = 32.
    case CursorKind::BlocksArrowRight: return OneLayer(kBlocksArrowRight, kWhite, {7, 16});
    case CursorKind::BlocksArrowLeft: return OneLayer(kBlocksArrowLeft, kWhite, {25, 16});
    case CursorKind::Pen: return OneLayer(kPen, kWhite, {5, 5});
    case CursorKind::PenAdd: {
      // The pen is drawn in a smaller box, at exactly one cell unit per view-box unit, to make
      // room for the plus. The plus overlaps the pen's lower right corner and ends at 19 + 11 =
      // 30, inside the cell.
      CursorGlyph glyph = OneLayer(kPen, kWhite, {5, 5}, {2, 2, 24, 24});
      glyph.Layers[1] = {kPlus, {19, 19, 11, 11}, kWhite};
      glyph.LayerCount = 2;
      return glyph;
    }
    case CursorKind::OpenHand: return OneLayer(kOpenHand);
    case CursorKind::ClosedHand: return OneLayer(kClosedHand);
    case CursorKind::ZoomIn: return OneLayer(kZoomIn, kWhite, {14, 14});
    case CursorKind::ZoomOut: return OneLayer(kZoomOut, kWhite, {14, 14});
    case CursorKind::Pipette: return OneLayer(kPipette, kWhite, {4, 28});
    case CursorKind::Move: return OneLayer(kMove);
    case CursorKind::NotAllowed: return OneLayer(kNotAllowed, kRed);
    default: return CursorGlyph{};
  }
}

// Adds drawings for kinds that CursorGlyphFor leaves to its default and passes every other kind on
// to it, so a kind drawn in both ways needs only one entry.
CursorGlyph SoftwareCursorGlyphFor(CursorKind kind) {
  switch (kind) {
    // The hotspot is the first point of the arrow's path in cell units: 4.037 * 32/24 = 5.3827 and
    // 4.688 * 32/24 = 6.2507. It has to be worked out again if the path or the box changes.
    case CursorKind::Arrow: return OneLayer(kArrow, kWhite, {5.3827f, 6.2507f}, kWholeBox);
    // View-box point (8, 2) times 32/24.
    case CursorKind::Hand: return OneLayer(kOpenHand, kWhite, {10.6667f, 2.6667f}, kWholeBox);
    case CursorKind::Text: return OneLayer(kText);
    case CursorKind::ResizeHorizontal: return OneLayer(kResizeHorizontal);
    case CursorKind::ResizeVertical: return OneLayer(kResizeVertical);
    case CursorKind::Crosshair: return OneLayer(kCrosshair);
    default: return CursorGlyphFor(kind);
  }
}

namespace {

// Sets the document's stroke colour (0xAARRGGBB) and width, and draws it
// fitted into `box` (pixels of the context).
void DrawGlyphDocument(d2d::DeviceContext& context, d2d::SvgDocument& document, const Rect& box,
                       std::uint32_t color, float width) {
  if (!document.root()) return;
  d2d::ColorF paint{static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                    static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                    static_cast<float>((color >> 24) & 0xFF) / 255.0f};
  // The attributes go on the root and are inherited by the shapes. They stay in the cached
  // document after the call, so both must be set on every draw; otherwise the outline pass would
  // leave its colour and width to the fill pass.
  document.root()->SetAttributeValue("stroke", d2d::SvgPaint(d2d::SvgPaintType::COLOR, paint, ""));
  document.root()->SetAttributeValue("stroke-width", width);
  // The view box is square, so the glyph takes the largest centred square of the box and is not
  // stretched.
  float side = std::min(box.width, box.height);
  // Written as a negated test so that a NaN side is rejected along with zero and negative ones.
  if (!(side > 0)) return;
  float x = box.x + (box.width - side) * 0.5f;
  float y = box.y + (box.height - side) * 0.5f;
  // Scaling comes first, then the move, so x and y stay in pixels. With the default box on a
  // 32-pixel bitmap the scale is 26/24 and the move is (3, 3), which takes view-box (12, 12) to
  // (16, 16). The stroke width is scaled too.
  context.SetTransform(d2d::Matrix3x2F::Scale(side / 24.0f, side / 24.0f) * d2d::Matrix3x2F::Translation(x, y));
  context.DrawSvgDocument(&document);
}

// The process-wide off-screen drawing state, made on first use. Parsed
// documents are cached by the address of their static text.
class CursorRasterizer {
 public:
  // The local static is constructed once, even with several threads calling. If device creation
  // fails then, ready_ stays false and every later Draw returns false without another attempt.
  static CursorRasterizer& Instance() {
    static CursorRasterizer rasterizer;
    return rasterizer;
  }

  // Draws the glyph on an n x n premultiplied bitmap; false on any failure.
  bool Draw(const CursorGlyph& glyph, std::int32_t n, std::vector<std::uint32_t>* pixels) {
    // Held for the whole draw: the factory is single-threaded, and the context, its target and the
    // cached documents are shared by all callers.
    std::lock_guard lock(mutex_);
    if (!ready_ || glyph.LayerCount == 0 || n < 1) return false;
    auto size = static_cast<std::uint32_t>(n);
    d2d::BitmapProperties1 props{.pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED},
                                 .bitmapOptions = d2d::BITMAP_OPTIONS_TARGET};
    std::shared_ptr<d2d::Bitmap> target;
    if (d2d::FAILED(context_->CreateBitmap({size, size}, nullptr, 0, props, &target)) || !target) return false;
    context_->SetTarget(target);
    // At 96 DPI one DIP is one pixel, so the boxes computed below are pixel coordinates.
    context_->SetDpi(96, 96);
    context_->SetAntialiasMode(d2d::AntialiasMode::PER_PRIMITIVE);
    context_->BeginDraw();
    // A null colour clears to transparent black, leaving everything outside the strokes
    // transparent.
    context_->Clear(nullptr);
    float s = static_cast<float>(n) / 32.0f;
    // At most two layers are read, whatever LayerCount says. Each layer gets its outline and then
    // its colour before the next begins, so a second layer's outline covers the first where they
    // overlap. The 4-wide stroke beneath the 2-wide one shows as a rim 1 view-box unit wide on
    // each side.
    for (std::uint32_t i = 0; i < glyph.LayerCount && i < 2; ++i) {
      DrawLayer(glyph.Layers[i], s, 4.0f, kOutline);
      DrawLayer(glyph.Layers[i], s, 2.0f, glyph.Layers[i].Color);
    }
    context_->SetTransform(d2d::Matrix3x2F::Identity());
    // Drawing is batched and its errors surface in EndDraw, so the pixels are read only after it
    // has succeeded.
    bool ok = !d2d::FAILED(context_->EndDraw()) && ReadBack(target, size, pixels);
    // Done on failure as well, so the context does not keep this bitmap alive until the next draw.
    context_->SetTarget(nullptr);
    return ok;
  }

 private:
  CursorRasterizer() {
    std::shared_ptr<d2d::DxgiDevice> dxgi;
    // The order is fixed: each step uses the object made by the one before, and the chain stops at
    // the first failure.
    ready_ = !d2d::FAILED(d2d::D2D1CreateFactory(d2d::FactoryType::SINGLE_THREADED, &factory_)) && factory_ &&
             !d2d::FAILED(d2d::CreateDxgiDevice(&dxgi)) && dxgi &&
             !d2d::FAILED(factory_->CreateDevice(dxgi, &device_)) && device_ &&
             !d2d::FAILED(device_->CreateDeviceContext(d2d::DeviceContextOptions::NONE, &context_)) && context_;
  }

  // Looks up by pointer value, not by text, so equal texts at two addresses are parsed twice. The
  // map owns the document and drops no entries, which keeps the returned pointer valid. Call it
  // only with the lock held and ready_ true.
  d2d::SvgDocument* Document(const char* svg) {
    auto found = documents_.find(svg);
    if (found != documents_.end()) return found->second.get();
    std::shared_ptr<d2d::SvgDocument> document;
    // The viewport matches the 24-unit view box that DrawGlyphDocument divides by.
    if (d2d::FAILED(context_->CreateSvgDocument(std::string_view(svg), {24, 24}, &document)) || !document)
      return nullptr;  // a text that does not parse is tried again next time
    documents_.emplace(svg, document);
    return document.get();
  }

  void DrawLayer(const CursorGlyphLayer& layer, float s, float width, std::uint32_t color) {
    if (!layer.Svg) return;
    d2d::SvgDocument* document = Document(layer.Svg);
    if (!document) return;
    Rect box{layer.Box.x * s, layer.Box.y * s, layer.Box.width * s, layer.Box.height * s};
    DrawGlyphDocument(*context_, *document, box, color, width);
  }

  // Copies the target into a second bitmap, because Direct2D lets only a CPU-readable bitmap be
  // mapped, and such a bitmap can be neither drawn nor used as a target.
  bool ReadBack(const std::shared_ptr<d2d::Bitmap>& target, std::uint32_t size, std::vector<std::uint32_t>* pixels) {
    d2d::BitmapProperties1 props{
        .pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED},
        .bitmapOptions = d2d::BITMAP_OPTIONS_CPU_READ | d2d::BITMAP_OPTIONS_CANNOT_DRAW};
    std::shared_ptr<d2d::Bitmap> readable;
    if (d2d::FAILED(context_->CreateBitmap({size, size}, nullptr, 0, props, &readable)) || !readable) return false;
    if (d2d::FAILED(readable->CopyFromBitmap(nullptr, target.get(), nullptr))) return false;
    d2d::MappedRect mapped;
    if (d2d::FAILED(readable->Map(d2d::MAP_OPTIONS_READ, &mapped)) || !mapped.bits) return false;
    pixels->assign(static_cast<std::size_t>(size) * size, 0);
    // Rows are copied one at a time because the mapped pitch may be larger than size * 4; one
    // block copy would then carry the padding into the image and skew it.
    for (std::uint32_t row = 0; row < size; ++row)
      std::memcpy(pixels->data() + static_cast<std::size_t>(row) * size, mapped.bits + row * mapped.pitch, size * 4);
    readable->Unmap();
    return true;
  }

  // Guards every member below once the constructor has finished.
  std::mutex mutex_;
  bool ready_ = false;
  std::shared_ptr<d2d::Factory> factory_;
  std::shared_ptr<d2d::Device> device_;
  std::shared_ptr<d2d::DeviceContext> context_;
  std::unordered_map<const char*, std::shared_ptr<d2d::SvgDocument>> documents_;
};

// Tests the numeric values 1 to 7, so reordering or inserting kinds in the enum changes which ones
// count as native.
bool IsNativeKind(CursorKind kind) {
  auto k = static_cast<std::int32_t>(kind);
  return (k >= 1 && k <= 7) || kind == CursorKind::Crosshair;
}

}  // namespace

// An empty image means there is nothing to use: the kind is native, has no glyph, or could not be
// drawn.
CursorImage RenderCursorImage(CursorKind kind, float scale) {
  if (IsNativeKind(kind)) return {};
  CursorGlyph glyph = CursorGlyphFor(kind);
  if (glyph.LayerCount == 0 || !glyph.Layers[0].Svg) return {};
  // Finiteness is tested first because std::clamp would let a NaN through. The resulting size runs
  // from 16 pixels at 0.5 to 128 at 4.
  float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.5f, 4.0f);
  auto size = std::max(static_cast<std::int32_t>(std::lround(32.0f * s)), 16);
  CursorImage image;
  // Rounded to a pixel and kept inside the bitmap. For the pen at scale 1.5 the size is 48 and the
  // hotspot is 7.5, rounded to 8.
  image.HotspotX = std::clamp(static_cast<std::int32_t>(std::lround(s * glyph.Hotspot.x)), 0, size - 1);
  image.HotspotY = std::clamp(static_cast<std::int32_t>(std::lround(s * glyph.Hotspot.y)), 0, size - 1);
  if (!CursorRasterizer::Instance().Draw(glyph, size, &image.Pixels)) return {};
  image.Width = size;
  image.Height = size;
  return image;
}

// Works out all the geometry without touching a renderer; PaintCursor only carries it out.
CursorPaintPlan PlanCursorPaint(CursorKind kind, Point hotspot, float size) {
  CursorPaintPlan plan;
  // These kinds return before Draws is set, so they do not get the arrow that replaces other kinds
  // without a glyph.
  if (kind == CursorKind::Default || kind == CursorKind::Hidden || static_cast<std::int32_t>(kind) == 30)
    return plan;
  plan.Glyph = SoftwareCursorGlyphFor(kind);
  if (plan.Glyph.LayerCount == 0 || !plan.Glyph.Layers[0].Svg) plan.Glyph = SoftwareCursorGlyphFor(CursorKind::Arrow);
  plan.Draws = true;
  // A size that is not finite counts as 16, which is also the smallest size drawn.
  plan.Size = std::max(std::isfinite(size) ? size : 16.0f, 16.0f);
  plan.Scale = plan.Size / 32.0f;
  // Two cell units, but not under 2, so the rim stays visible on small cursors: size 16 would give
  // 1 and gets 2, while size 48 gives 3.
  plan.Outline = std::max(2.0f * plan.Scale, 2.0f);
  // Places the cell so that the glyph's hotspot falls on the requested point. An arrow of size 32
  // at (100, 100) starts at about (94.62, 93.75).
  plan.Origin = {hotspot.x - plan.Scale * plan.Glyph.Hotspot.x, hotspot.y - plan.Scale * plan.Glyph.Hotspot.y};
  return plan;
}

void PaintCursor(Renderer& renderer, CursorKind kind, Point hotspot, float size) {
  const CursorPaintPlan plan = PlanCursorPaint(kind, hotspot, size);
  if (!plan.Draws) return;
  const float s = plan.Scale;
  const float o = plan.Outline;
  // DrawIcon is given a tint but no stroke width, so the outline is built from eight copies of the
  // glyph shifted by o to the sides and corners, rather than from a wider stroke as in the
  // rasteriser.
  const Point offsets[8] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, -o}, {-o, o}, {o, o}};
  // The glyphs stroke in one plain colour, which the icon tint replaces.
  auto draw = [&](const CursorGlyphLayer& layer, Point at, std::uint32_t argb) {
    if (!layer.Svg) return;
    const Rect box{at.x + s * layer.Box.x, at.y + s * layer.Box.y, s * layer.Box.width, s * layer.Box.height};
    // The alpha byte is passed separately as a fraction, so 0xFF becomes 1.
    renderer.DrawIcon(layer.Svg, box, ColorFromRgb(argb, static_cast<float>(argb >> 24) / 255.0f));
  };
  // All outline copies of both layers come before any colour, so here the plus of PenAdd does not
  // put its outline over the pen's white. A two-layer glyph costs 8 * 2 + 2 = 18 icon draws.
  for (const Point& d : offsets)
    for (std::uint32_t i = 0; i < plan.Glyph.LayerCount && i < 2; ++i)
      draw(plan.Glyph.Layers[i], {plan.Origin.x + d.x, plan.Origin.y + d.y}, kOutline);
  for (std::uint32_t i = 0; i < plan.Glyph.LayerCount && i < 2; ++i) {
    const std::uint32_t color = plan.Glyph.Layers[i].Color;
    // A colour with a zero alpha byte is taken as plain RGB and made opaque: 0x00E5484D is drawn
    // as 0xFFE5484D. Any other alpha is kept.
    draw(plan.Glyph.Layers[i], plan.Origin, color > 0xFFFFFF ? color : (color | 0xFF000000u));
  }
}

}  // namespace vx::ui
