// The painter's basic shapes: rectangles, rounded rectangles, circles, lines,
// two-colour pattern fills, a rectangle with a polygonal hole and the
// dot-grid fill, on the recorder and the Direct2D target.
#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

// Draws the basic shapes: a call updates the counters while counting is on, passes the shape to
// the recorder if one is set, and then draws it with Direct2D if there is a context. Solid shapes
// get their brush from BrushFor, while patterns and the dot grid tile small premultiplied bitmaps.
// Those bitmap brushes live in the shape resources, which are created on first use and shared with
// the polyline code. Opacity is not part of what identifies a cached brush, so it is set again on
// each reuse.
d2d::Point2F ToPoint2F(Point p) { return {p.x, p.y}; }

// Indexed by row, these give the one column that is lit in that row of the 8 by 8 cell.
constexpr std::array<int, 8> kPattern4Column = {2, 6, 1, 4, 7, 3, 5, 0};
constexpr std::array<int, 8> kPattern5Column = {5, 0, 4, 7, 2, 6, 3, 1};

}  // namespace

// Patterns 4 and 5 index a table by y without a check, so y must be 0 to 7, as in PatternBrush's
// loops. Pattern 2 lights exactly the cells that pattern 1 leaves unlit, three quarters of them.
// An unknown pattern lights nothing and so shows as plain background.
bool PatternCellLit(std::uint32_t pattern, int x, int y) {
  switch (pattern) {
    case 0: return (x + y) % 2 == 0;
    case 1: return x % 2 == 0 && y % 2 == 0;
    case 2: return x % 2 == 1 || y % 2 == 1;
    case 3: return y % 2 == 0;
    case 4: return x == kPattern4Column[static_cast<std::size_t>(y)];
    case 5: return x == kPattern5Column[static_cast<std::size_t>(y)];
    default: return false;
  }
}

// Scales each colour channel by alpha, as the premultiplied bitmap format requires. Adding 127
// before the division rounds to nearest. For 0x80FF0000 alpha is 128 and red becomes (255 * 128 +
// 127) / 255 = 128, giving 0x80800000.
std::uint32_t PremultiplyPacked(std::uint32_t packed) {
  const std::uint32_t a = packed >> 24;
  const std::uint32_t r = (((packed >> 16) & 0xFF) * a + 127) / 255;
  const std::uint32_t g = (((packed >> 8) & 0xFF) * a + 127) / 255;
  const std::uint32_t b = ((packed & 0xFF) * a + 127) / 255;
  // In memory: blue, green, red, alpha.
  return b | (g << 8) | (r << 16) | (a << 24);
}

// Expects width * height pixels, already premultiplied, with no padding between rows. At 96 dpi
// one pixel equals one Direct2D unit, so the brush transform alone sets the drawn size. Returns
// null on failure.
std::shared_ptr<d2d::Bitmap> CreatePremultipliedBitmap(d2d::DeviceContext& context, std::uint32_t width,
                                                       std::uint32_t height, const std::uint32_t* pixels) {
  const d2d::BitmapProperties1 props{
      .pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED}, .dpiX = 96, .dpiY = 96};
  std::shared_ptr<d2d::Bitmap> bitmap;
  if (d2d::FAILED(context.CreateBitmap({width, height}, pixels, width * 4, props, &bitmap))) return nullptr;
  return bitmap;
}

// Moves each side inwards, so the size shrinks by twice the amount: {10, 10, 100, 50} deflated by
// 5 and 5 gives {15, 15, 90, 40}. Nothing is clamped, so a large amount yields a negative size.
Rect DeflateRect(const Rect& rect, float dx, float dy) {
  return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

Rect InflateRect(const Rect& rect, float dx, float dy) { return DeflateRect(rect, -dx, -dy); }

// Adds one closed figure to an open sink that has no figure in progress. The caller still has to
// close the sink, which lets it add further figures first.
void AddRectangleFigure(d2d::GeometrySink* sink, const Rect& rect) {
  const float right = rect.x + rect.width;
  const float bottom = rect.y + rect.height;
  sink->BeginFigure({rect.x, rect.y}, d2d::FigureBegin::FILLED);
  sink->AddLine({right, rect.y});
  sink->AddLine({right, bottom});
  sink->AddLine({rect.x, bottom});
  sink->EndFigure(d2d::FigureEnd::CLOSED);
}

// Creates the resources on first use, so a renderer that needs no cached shape resources never
// allocates them. Const readers test the pointer themselves instead of calling this.
Renderer::ShapeResources& Renderer::Shapes() {
  if (!shape_resources_) shape_resources_ = std::make_shared<ShapeResources>();
  return *shape_resources_;
}

std::size_t Renderer::PatternBrushCount() const {
  return shape_resources_ ? shape_resources_->pattern_brushes.size() : 0;
}

void Renderer::FillRect(const Rect& rect, const Color& color) {
  if (draw_counting_) {
    ++counters_.rects;
    CountFullSurfaceFill(rect);
  }
  if (current_recorder_) current_recorder_->FillRect(rect, render::PackColor(color));
  // Suppression is tested only after counting and recording, so here it affects the Direct2D
  // output alone.
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  if (auto* brush = BrushFor(color)) d2d_->context->FillRectangle(ToRectF(rect), brush);
}

void Renderer::StrokeRect(const Rect& rect, const Color& color, float width) {
  if (draw_counting_) ++counters_.rects;
  if (current_recorder_) current_recorder_->StrokeRect(rect, render::PackColor(color), width);
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  // Direct2D centres the stroke on the rectangle's edge, so a width of 4 reaches 2 units outside
  // it.
  if (auto* brush = BrushFor(color)) d2d_->context->DrawRectangle(ToRectF(rect), brush, width);
}

void Renderer::FillRoundedRect(const Rect& rect, float radius, const Color& color) {
  if (draw_counting_) {
    ++counters_.rounded_rects;
    CountFullSurfaceFill(rect);
  }
  if (current_recorder_) current_recorder_->FillRoundedRect(rect, radius, render::PackColor(color));
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  if (auto* brush = BrushFor(color)) d2d_->context->FillRoundedRectangle({ToRectF(rect), radius, radius}, brush);
}

void Renderer::StrokeRoundedRect(const Rect& rect, float radius, const Color& color, float width) {
  if (draw_counting_) ++counters_.rounded_rects;
  if (current_recorder_) current_recorder_->StrokeRoundedRect(rect, radius, render::PackColor(color), width);
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  if (auto* brush = BrushFor(color)) {
    d2d_->context->DrawRoundedRectangle({ToRectF(rect), radius, radius}, brush, width);
  }
}

void Renderer::FillCircle(Point centre, float radius, const Color& color) {
  if (draw_counting_) ++counters_.circles;
  if (current_recorder_) current_recorder_->FillCircle(centre, radius, render::PackColor(color));
  if (!d2d_->context) return;
  if (auto* brush = BrushFor(color)) d2d_->context->FillEllipse({ToPoint2F(centre), radius, radius}, brush);
}

void Renderer::StrokeCircle(Point centre, float radius, const Color& color, float width) {
  if (draw_counting_) ++counters_.circles;
  if (!(radius > 0) || !(width > 0)) return;
  // Tested before recording, so a suppressed circle outline reaches neither the recorder nor
  // Direct2D.
  if (ShapeSuppressed(kSuppressShape)) return;
  if (current_recorder_) {
    render::PrimitiveRecord record;
    record.kind = render::PrimitiveKind::Circle;
    record.flags = render::kRecordStroke;
    // A circle is recorded by its bounding square: centre (50, 40) with radius 10 gives {40, 30,
    // 20, 20}. The stroke width travels in param.
    record.geometry = {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
    record.color = render::PackColor(color);
    record.aux = 0;
    record.param = width;
    current_recorder_->PushRecord(record);
  }
  if (!d2d_->context) return;
  if (auto* brush = BrushFor(color)) d2d_->context->DrawEllipse({ToPoint2F(centre), radius, radius}, brush, width);
}

void Renderer::DrawLine(Point a, Point b, const Color& color, float width) {
  if (draw_counting_) ++counters_.lines;
  if (current_recorder_) current_recorder_->DrawLine(a, b, render::PackColor(color), width);
  if (!d2d_->context || ShapeSuppressed(kSuppressLine)) return;
  if (auto* brush = BrushFor(color)) d2d_->context->DrawLine(ToPoint2F(a), ToPoint2F(b), brush, width);
}

// Finds or builds the brush that tiles an 8 by 8 cell in two colours. The cache owns the returned
// brush. Null means there is no context or a creation step failed, and a failure stores nothing,
// so a later call tries again.
d2d::BitmapBrush* Renderer::PatternBrush(std::uint32_t pattern, const Color& foreground, const Color& background,
                                         float cell_scale) {
  if (!d2d_->context) return nullptr;
  const float scale = std::max(cell_scale, 1.0f);  // NaN also becomes 1
  const std::uint32_t fg = render::PackColor(foreground);
  const std::uint32_t bg = render::PackColor(background);
  // The scale is keyed in steps of 1/256, so nearly equal scales share a brush: 1.5 and 1.501 both
  // give 384. The brush keeps the scale it was first built with.
  const PatternKey key{pattern, fg, bg, static_cast<std::uint32_t>(scale * 256.0f + 0.5f)};
  const float opacity = CurrentOpacity();
  auto& cache = Shapes().pattern_brushes;
  if (auto found = cache.find(key); found != cache.end()) {
    // The opacity may have changed since the brush was built or last used.
    found->second->SetOpacity(opacity);
    return found->second.get();
  }
  std::array<std::uint32_t, 64> cell{};
  const std::uint32_t lit = PremultiplyPacked(fg);
  const std::uint32_t unlit = PremultiplyPacked(bg);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) cell[static_cast<std::size_t>(y * 8 + x)] = PatternCellLit(pattern, x, y) ? lit : unlit;
  }
  auto bitmap = CreatePremultipliedBitmap(*d2d_->context, 8, 8, cell.data());
  if (!bitmap) return nullptr;
  std::shared_ptr<d2d::BitmapBrush> brush;
  // Wrapping repeats the cell in both directions, and nearest-neighbour sampling keeps its squares
  // sharp when enlarged.
  const d2d::BitmapBrushProperties1 wrap{d2d::ExtendMode::WRAP, d2d::ExtendMode::WRAP,
                                         d2d::InterpolationMode::NEAREST_NEIGHBOR};
  // At scale 2 the cell covers 16 by 16 units. Brush space starts at the drawing origin and not at
  // the filled rectangle, so neighbouring fills line up.
  const d2d::BrushProperties props{.opacity = opacity, .transform = d2d::Matrix3x2F::Scale(scale, scale)};
  if (d2d::FAILED(d2d_->context->CreateBitmapBrush(bitmap, wrap, props, &brush)) || !brush) return nullptr;
  return cache.emplace(key, std::move(brush)).first->second.get();
}

void Renderer::FillPattern(const Rect& rect, std::uint32_t pattern, const Color& foreground,
                           const Color& background, float cell_scale) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  if (draw_counting_) {
    ++counters_.patterns;
    CountFullSurfaceFill(rect);
  }
  if (current_recorder_) {
    // The recorder takes the two colours as separate commands, background first so that the
    // pattern lands on top. The Direct2D brush already holds both.
    current_recorder_->FillRect(rect, render::PackColor(background));
    current_recorder_->FillPattern(rect, render::PackColor(foreground), pattern, cell_scale > 0 ? cell_scale : 1.0f);
  }
  if (!d2d_->context) return;
  if (auto* brush = PatternBrush(pattern, foreground, background, cell_scale)) {
    d2d_->context->FillRectangle(ToRectF(rect), brush);
  }
}

void Renderer::FillRectWithHole(const Rect& rect, const Point* hole, std::size_t count, const Color& color) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(color.a > 0)) return;
  // Fewer than three points enclose no area, so the plain fill takes over. It does its own
  // counting, which is why this comes before the counter.
  if (hole == nullptr || count < 3) {
    FillRect(rect, color);
    return;
  }
  if (draw_counting_) ++counters_.rects;
  if (current_recorder_) current_recorder_->FillRect(rect, render::PackColor(color));
  if (!d2d_->context || !d2d_->factory) return;
  if (ShapeSuppressed(kSuppressShape)) return;
  std::shared_ptr<d2d::PathGeometry> geometry;
  std::shared_ptr<d2d::GeometrySink> sink;
  if (d2d::FAILED(d2d_->factory->CreatePathGeometry(&geometry)) || !geometry ||
      d2d::FAILED(geometry->Open(&sink)) || !sink) {
    FillRect(rect, color);  // counts the rectangle a second time
    return;
  }
  // With the alternate rule, an area inside both figures is left empty whichever way the hole's
  // points run. Any part of the hole outside the rectangle lies in one figure only and would be
  // filled. The mode must be set before the first figure begins.
  sink->SetFillMode(d2d::FillMode::ALTERNATE);
  AddRectangleFigure(sink.get(), rect);
  sink->BeginFigure(ToPoint2F(hole[0]), d2d::FigureBegin::FILLED);
  for (std::size_t i = 1; i < count; ++i) sink->AddLine(ToPoint2F(hole[i]));
  sink->EndFigure(d2d::FigureEnd::CLOSED);
  if (d2d::FAILED(sink->Close())) return;
  if (auto* brush = BrushFor(color)) d2d_->context->FillGeometry(geometry.get(), brush);
}

// Fills the rectangle with a repeating dot, using a single cached brush that is rebuilt when
// colour or spacing changes. False means nothing was drawn, and the caller must produce the grid
// another way; that is the answer whenever a recorder is active. The spacing limit of 512 caps the
// bitmap at 2560 pixels a side.
bool Renderer::FillDotGrid(const Rect& rect, std::int32_t spacing, const Color& color) {
  if (current_recorder_ || !d2d_->context || spacing < 2 || spacing > 512) return false;
  ShapeResources& shapes = Shapes();
  const std::uint32_t packed = render::PackColor(color);
  if (!shapes.dot_grid_brush || shapes.dot_grid_color != packed || shapes.dot_grid_spacing != spacing) {
    // The tile is drawn at five pixels per unit and scaled back by 0.2, which allows a dot of
    // fractional size. Spacing 20 gives a 100 pixel tile covering 20 units, and the 6 pixel dot
    // becomes 1.2 units wide.
    const auto side = static_cast<std::uint32_t>(spacing) * 5;
    // Zero is fully transparent, so what lies beneath shows between the dots.
    std::vector<std::uint32_t> pixels(std::size_t(side) * side, 0);
    const std::uint32_t dot = PremultiplyPacked(packed);
    for (std::uint32_t y = 0; y < 6; ++y) {
      for (std::uint32_t x = 0; x < 6; ++x) pixels[y * side + x] = dot;
    }
    auto bitmap = CreatePremultipliedBitmap(*d2d_->context, side, side, pixels.data());
    if (!bitmap) return false;
    std::shared_ptr<d2d::BitmapBrush> brush;
    const d2d::BitmapBrushProperties1 wrap{d2d::ExtendMode::WRAP, d2d::ExtendMode::WRAP,
                                           d2d::InterpolationMode::LINEAR};
    const d2d::BrushProperties props{.opacity = 1.0f, .transform = d2d::Matrix3x2F::Scale(0.2f, 0.2f)};
    if (d2d::FAILED(d2d_->context->CreateBitmapBrush(bitmap, wrap, props, &brush)) || !brush) return false;
    // Brush, colour and spacing change together, and only after every creation step has succeeded.
    // A failure above leaves the earlier brush matching its recorded colour and spacing.
    shapes.dot_grid_brush = std::move(brush);
    shapes.dot_grid_color = packed;
    shapes.dot_grid_spacing = spacing;
  }
  shapes.dot_grid_brush->SetOpacity(CurrentOpacity());
  d2d_->context->FillRectangle(ToRectF(rect), shapes.dot_grid_brush.get());
  return true;
}

}  // namespace vx::ui
