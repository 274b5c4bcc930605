// The factory's device-independent objects: path geometries and their sinks,
// stroke styles, and the sprite lists of sprite batches.
#include <cmath>
#include <new>
#include <type_traits>

#include "platform/d2d/fault.h"
#include "platform/d2d/internal.h"

namespace d2d {

// Creates the factory and the objects made from it, records path geometry and collects sprites. A
// geometry is opened once; its sink then appends figures directly to it, and Close either marks it
// ready or empties it. Drawing calls on the sink return no error: a call out of order only sets
// failed_, which Close reports. Sprites are read from caller arrays with byte strides and copied
// into the batch's list.
HRESULT D2D1CreateFactory(FactoryType type, std::shared_ptr<Factory>* factory) {
  if (factory == nullptr) return E_INVALIDARG;
  if (type != FactoryType::SINGLE_THREADED && type != FactoryType::MULTI_THREADED) return E_INVALIDARG;
  *factory = std::make_shared<Factory>();
  return S_OK;
}

HRESULT Factory::CreatePathGeometry(std::shared_ptr<PathGeometry>* geometry) {
  if (geometry == nullptr) return E_INVALIDARG;
  // A forced failure returns before *geometry is written, so the caller's pointer keeps its old
  // value.
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kCreatePathGeometry); FAILED(forced)) {
    return forced;
  }
  *geometry = std::make_shared<PathGeometry>();
  return S_OK;
}

HRESULT Factory::CreateStrokeStyle(const StrokeStyleProperties& props, const float* dashes,
                                   std::uint32_t dash_count, std::shared_ptr<StrokeStyle>* style) {
  if (style == nullptr) return E_INVALIDARG;
  if (!std::isfinite(props.dashOffset) || !std::isfinite(props.miterLimit)) return E_INVALIDARG;
  std::vector<float> pattern;
  switch (props.dashStyle) {
    case DashStyle::SOLID: break;
    case DashStyle::DASH: pattern = {2, 2}; break;
    case DashStyle::DOT: pattern = {0, 2}; break;
    case DashStyle::DASH_DOT: pattern = {2, 2, 0, 2}; break;
    case DashStyle::DASH_DOT_DOT: pattern = {2, 2, 0, 2, 0, 2}; break;
    case DashStyle::CUSTOM: {
      if (dashes == nullptr || dash_count == 0) return E_INVALIDARG;
      float total = 0;
      for (std::uint32_t i = 0; i < dash_count; ++i) {
        // The negated comparison also catches NaN. Single zeros are allowed, as in the DOT
        // pattern, but a pattern whose lengths are all zero is refused below.
        if (!(dashes[i] >= 0) || !std::isfinite(dashes[i])) return E_INVALIDARG;
        total += dashes[i];
      }
      if (!(total > 0)) return E_INVALIDARG;
      pattern.assign(dashes, dashes + dash_count);
      break;
    }
    default: return E_INVALIDARG;
  }
  // A dash count passed with a predefined style is an error, not something to ignore; the dashes
  // pointer alone is not checked.
  if (props.dashStyle != DashStyle::CUSTOM && dash_count != 0) return E_INVALIDARG;
  *style = std::make_shared<StrokeStyle>(props, std::move(pattern));
  return S_OK;
}

HRESULT Factory::CreateDevice(std::shared_ptr<DxgiDevice> dxgi_device, std::shared_ptr<Device>* device) {
  if (dxgi_device == nullptr || device == nullptr) return E_INVALIDARG;
  *device = std::make_shared<Device>(std::move(dxgi_device));
  return S_OK;
}

// ---- path geometry ----

HRESULT PathGeometry::Open(std::shared_ptr<GeometrySink>* sink) {
  if (sink == nullptr) return E_INVALIDARG;
  // A geometry gets one sink in its life. opened_ stays set even if that sink fails, so a new
  // geometry is needed to try again.
  if (opened_) return D2DERR_WRONG_STATE;
  opened_ = true;
  *sink = std::make_shared<GeometrySink>(shared_from_this());
  return S_OK;
}

HRESULT PathGeometry::GetFigureCount(std::uint32_t* count) const {
  // ready_ is set only by a successful Close, so figures still being recorded are not counted.
  if (!ready_) return D2DERR_WRONG_STATE;
  *count = static_cast<std::uint32_t>(figures_.size());
  return S_OK;
}

void GeometrySink::SetFillMode(FillMode mode) {
  // Close releases path_, so this test must come before path_ is used. Unlike the calls that add
  // segments, a late call here is not recorded as a failure.
  if (closed_) return;
  path_->fill_mode_ = mode;
}

void GeometrySink::BeginFigure(Point2F start, FigureBegin begin) {
  if (closed_ || in_figure_) {
    failed_ = true;
    return;
  }
  in_figure_ = true;
  PathGeometry::Figure figure;
  figure.start = start;
  figure.filled = begin == FigureBegin::FILLED;
  path_->figures_.push_back(std::move(figure));
}

void GeometrySink::AddLine(Point2F point) {
  if (closed_ || !in_figure_) {
    failed_ = true;
    return;
  }
  PathGeometry::Figure& f = path_->figures_.back();
  f.points.push_back(point);
  // Each kind says how many points it uses: 0 takes one, 1 takes three. A line followed by a
  // Bezier gives kinds 0, 1 and four points. The start point is held apart and has no kind.
  f.kinds.push_back(0);
}

void GeometrySink::AddLines(const Point2F* points, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) AddLine(points[i]);
}

void GeometrySink::AddBezier(const BezierSegment& bezier) {
  if (closed_ || !in_figure_) {
    failed_ = true;
    return;
  }
  PathGeometry::Figure& f = path_->figures_.back();
  f.points.insert(f.points.end(), {bezier.point1, bezier.point2, bezier.point3});
  f.kinds.push_back(1);
}

namespace {
// The last point of a line or cubic is its end, so points.back() is where the pen stands.
Point2F CurrentPoint(const PathGeometry::Figure& f) { return f.points.empty() ? f.start : f.points.back(); }
}  // namespace

void GeometrySink::AddQuadraticBezier(const QuadraticBezierSegment& q) {
  if (closed_ || !in_figure_) {
    failed_ = true;
    return;
  }
  const Point2F p0 = CurrentPoint(path_->figures_.back());
  // Degree elevation: the cubic's handles lie 2/3 of the way to the control point.
  AddBezier({{p0.x + 2.0f / 3 * (q.point1.x - p0.x), p0.y + 2.0f / 3 * (q.point1.y - p0.y)},
             {q.point2.x + 2.0f / 3 * (q.point1.x - q.point2.x), q.point2.y + 2.0f / 3 * (q.point1.y - q.point2.y)},
             q.point2});
}

void GeometrySink::AddArc(const ArcSegment& arc) {
  if (closed_ || !in_figure_) {
    failed_ = true;
    return;
  }
  PathGeometry::Figure& f = path_->figures_.back();
  std::vector<Point2F> cubics;
  AppendArcAsCubics(CurrentPoint(f), arc, &cubics);
  // The arc arrives as triples of two handles and an end point, each stored as one cubic. An empty
  // list adds nothing.
  for (std::size_t i = 0; i + 2 < cubics.size(); i += 3) {
    f.points.insert(f.points.end(), {cubics[i], cubics[i + 1], cubics[i + 2]});
    f.kinds.push_back(1);
  }
}

void GeometrySink::EndFigure(FigureEnd end) {
  if (closed_ || !in_figure_) {
    failed_ = true;
    return;
  }
  // Closing is only a flag; no segment back to the start is added.
  path_->figures_.back().closed = end == FigureEnd::CLOSED;
  in_figure_ = false;
}

HRESULT GeometrySink::Close() {
  if (closed_) return D2DERR_WRONG_STATE;
  closed_ = true;
  // A figure begun but never ended counts as a failure too. The recorded figures are then dropped
  // and ready_ stays false.
  const bool failed = failed_ || in_figure_;
  if (failed) path_->figures_.clear();
  else path_->ready_ = true;
  path_.reset();  // a closed sink no longer holds the geometry
  return failed ? D2DERR_WRONG_STATE : S_OK;
}

// ---- sprite batch ----

HRESULT SpriteBatch::AddSprites(std::uint32_t count, const RectF* destination_rects, const RectU* source_rects,
                                const ColorF* colors, const Matrix3x2F* transforms,
                                std::uint32_t destination_stride, std::uint32_t source_stride,
                                std::uint32_t color_stride, std::uint32_t transform_stride) {
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kAddSprites); FAILED(forced)) {
    return forced;
  }
  // An empty batch succeeds even with null arrays, so this comes before the null check.
  if (count == 0) return S_OK;
  if (destination_rects == nullptr) return E_INVALIDARG;
  auto nth = [](const auto* base, std::uint32_t stride, std::uint32_t i) {
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(base)>>;
    // Strides are in bytes, which lets the arrays be interleaved: stride 32 puts element 3 at
    // offset 96. Stride 0 gives every sprite the same element. The product is formed as size_t so
    // that it does not wrap at 32 bits.
    return *reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(base) + std::size_t{stride} * i);
  };
  try {
    // Reserving first means the loop never has to grow the list, so running out of memory here
    // adds no sprites at all.
    sprites_.reserve(sprites_.size() + count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Sprite s;
    s.destination = nth(destination_rects, destination_stride, i);
    // An absent optional array leaves that field of the Sprite at its default.
    if (source_rects != nullptr) {
      s.source = nth(source_rects, source_stride, i);
      s.whole_source = false;
    }
    if (colors != nullptr) s.color = nth(colors, color_stride, i);
    if (transforms != nullptr) s.transform = nth(transforms, transform_stride, i);
    sprites_.push_back(s);
  }
  return S_OK;
}

}  // namespace d2d
