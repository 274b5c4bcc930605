// The 2-D drawing layer: factory, devices, device contexts on bitmap targets,
// bitmaps, brushes, stroke styles, path geometries, sprite batches, effects and
// colour contexts, shaped after the Direct2D 1.1 interfaces the painter calls
// and drawn with Cairo image surfaces on the processor.
//
// Objects are shared through std::shared_ptr (the reference counting of the
// interfaces they stand in for). Every call runs on the thread that owns its
// factory. Creation calls return an HRESULT and fill their out pointer only on
// success. A context's drawing calls never fail on their own; like the
// interfaces they mirror, failures surface from EndDraw or Flush.
//
// Text drawing (DrawTextLayout, DrawGlyphRun) belongs to the text layer, which
// reaches the Cairo context through cairo_access.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/d2d/types.h"

namespace d2d {

class Bitmap;
class DeviceContext;
class DxgiDevice;
class DxgiSurface;
class SvgDocument;

// What a context can draw with DrawImage: a bitmap or an effect's output.
class Image {
 public:
  enum class Kind { kBitmap, kEffect };
  virtual ~Image();
  Kind kind() const { return kind_; }

 protected:
  explicit Image(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

// A pixel bitmap: B8G8R8A8 (premultiplied or alpha-ignored) or
// R16G16B16A16 float. Sizes are at most kMaximumBitmapSize per side.
class Bitmap final : public Image {
 public:
  struct Impl;
  explicit Bitmap(std::unique_ptr<Impl> impl);
  ~Bitmap() override;

  SizeU GetPixelSize() const;
  SizeF GetSize() const;  // in DIPs, from the bitmap's DPI
  PixelFormat GetPixelFormat() const;
  void GetDpi(float* dpi_x, float* dpi_y) const;
  std::uint32_t GetOptions() const;

  // Copies into the bitmap; a null rectangle means the whole bitmap. A
  // rectangle outside the bitmap is E_INVALIDARG.
  HRESULT CopyFromMemory(const RectU* dst_rect, const void* src, std::uint32_t pitch);
  HRESULT CopyFromBitmap(const Point2U* dest_point, Bitmap* source, const RectU* src_rect);
  // Copies from the context's current target (pixels, at the target's size).
  HRESULT CopyFromRenderTarget(const Point2U* dest_point, DeviceContext* context, const RectU* src_rect);

  // Only for bitmaps made with BITMAP_OPTIONS_CPU_READ and MAP_OPTIONS_READ.
  // Their rows are 64-byte aligned: read them at the mapped pitch.
  // A bitmap whose alpha mode is IGNORE reads back with alpha 255.
  HRESULT Map(std::uint32_t options, MappedRect* mapped);
  HRESULT Unmap();

  Impl& impl() { return *impl_; }  // for the layer's own sources
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Brush {
 public:
  enum class Kind { kSolid, kBitmap, kLinearGradient };
  virtual ~Brush();
  Kind kind() const { return kind_; }
  void SetOpacity(float opacity) { opacity_ = opacity; }
  float GetOpacity() const { return opacity_; }
  void SetTransform(const Matrix3x2F& transform) { transform_ = transform; }
  Matrix3x2F GetTransform() const { return transform_; }

 protected:
  Brush(Kind kind, const BrushProperties& props)
      : kind_(kind), opacity_(props.opacity), transform_(props.transform) {}

 private:
  Kind kind_;
  float opacity_;
  Matrix3x2F transform_;
};

// A solid colour; its alpha times the brush opacity is clamped into 0..1 when
// drawn (callers may pass an opacity above 1).
class SolidColorBrush final : public Brush {
 public:
  SolidColorBrush(const ColorF& color, const BrushProperties& props) : Brush(Kind::kSolid, props), color_(color) {}
  void SetColor(const ColorF& color) { color_ = color; }
  ColorF GetColor() const { return color_; }

 private:
  ColorF color_;
};

class BitmapBrush final : public Brush {
 public:
  BitmapBrush(std::shared_ptr<Bitmap> bitmap, const BitmapBrushProperties1& bitmap_props,
              const BrushProperties& props)
      : Brush(Kind::kBitmap, props), bitmap_(std::move(bitmap)), props_(bitmap_props) {}
  void SetBitmap(std::shared_ptr<Bitmap> bitmap) { bitmap_ = std::move(bitmap); }
  const std::shared_ptr<Bitmap>& GetBitmap() const { return bitmap_; }
  const BitmapBrushProperties1& properties() const { return props_; }
  void SetExtendModeX(ExtendMode mode) { props_.extendModeX = mode; }
  void SetExtendModeY(ExtendMode mode) { props_.extendModeY = mode; }
  void SetInterpolationMode1(InterpolationMode mode) { props_.interpolationMode = mode; }

 private:
  std::shared_ptr<Bitmap> bitmap_;
  BitmapBrushProperties1 props_;
};

// Stops sorted by position, with the gamma of their interpolation and the
// extend mode outside 0..1. Gamma 1.0 is interpolated in linear light.
class GradientStopCollection {
 public:
  GradientStopCollection(std::vector<GradientStop> stops, Gamma gamma, ExtendMode extend)
      : stops_(std::move(stops)), gamma_(gamma), extend_(extend) {}
  std::uint32_t GetGradientStopCount() const { return static_cast<std::uint32_t>(stops_.size()); }
  const std::vector<GradientStop>& stops() const { return stops_; }
  Gamma GetColorInterpolationGamma() const { return gamma_; }
  ExtendMode GetExtendMode() const { return extend_; }

 private:
  std::vector<GradientStop> stops_;
  Gamma gamma_;
  ExtendMode extend_;
};

class LinearGradientBrush final : public Brush {
 public:
  LinearGradientBrush(const LinearGradientBrushProperties& line, std::shared_ptr<GradientStopCollection> stops,
                      const BrushProperties& props)
      : Brush(Kind::kLinearGradient, props), line_(line), stops_(std::move(stops)) {}
  void SetStartPoint(Point2F p) { line_.startPoint = p; }
  void SetEndPoint(Point2F p) { line_.endPoint = p; }
  Point2F GetStartPoint() const { return line_.startPoint; }
  Point2F GetEndPoint() const { return line_.endPoint; }
  const std::shared_ptr<GradientStopCollection>& GetGradientStopCollection() const { return stops_; }

 private:
  LinearGradientBrushProperties line_;
  std::shared_ptr<GradientStopCollection> stops_;
};

// Caps, join and dashes of a stroke. Dash lengths and the offset are in
// multiples of the stroke width.
class StrokeStyle {
 public:
  StrokeStyle(const StrokeStyleProperties& props, std::vector<float> dashes)
      : props_(props), dashes_(std::move(dashes)) {}
  const StrokeStyleProperties& properties() const { return props_; }
  // The dash pattern in stroke widths (the named styles expanded); empty when solid.
  const std::vector<float>& dashes() const { return dashes_; }

 private:
  StrokeStyleProperties props_;
  std::vector<float> dashes_;
};

class PathGeometry;

// Fills a path geometry once; errors are reported by Close.
class GeometrySink {
 public:
  explicit GeometrySink(std::shared_ptr<PathGeometry> path) : path_(std::move(path)) {}
  void SetFillMode(FillMode mode);
  void BeginFigure(Point2F start, FigureBegin begin);
  void AddLine(Point2F point);
  void AddLines(const Point2F* points, std::uint32_t count);
  void AddBezier(const BezierSegment& bezier);
  void AddQuadraticBezier(const QuadraticBezierSegment& bezier);
  void AddArc(const ArcSegment& arc);
  void EndFigure(FigureEnd end);
  // D2DERR_WRONG_STATE when figures were not balanced or the sink was used
  // after closing; the geometry then stays empty.
  HRESULT Close();

 private:
  std::shared_ptr<PathGeometry> path_;  // kept alive while the sink is open
  bool in_figure_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

// Figures of lines and cubic Béziers (quadratics and arcs are converted).
class PathGeometry : public std::enable_shared_from_this<PathGeometry> {
 public:
  struct Figure {
    Point2F start;
    std::vector<Point2F> points;  // groups: kind list below says how to read them
    std::vector<std::uint8_t> kinds;  // 0: line to one point, 1: cubic through three points
    bool filled = true;
    bool closed = false;
  };

  // D2DERR_WRONG_STATE when the geometry was opened before. The geometry
  // must be owned by a shared_ptr (as the factory makes it).
  HRESULT Open(std::shared_ptr<GeometrySink>* sink);
  FillMode fill_mode() const { return fill_mode_; }
  const std::vector<Figure>& figures() const { return figures_; }
  bool ready() const { return ready_; }
  HRESULT GetFigureCount(std::uint32_t* count) const;

 private:
  friend class GeometrySink;
  FillMode fill_mode_ = FillMode::ALTERNATE;
  std::vector<Figure> figures_;
  bool opened_ = false;
  bool ready_ = false;
};

// A list of sprites, each a destination rectangle, a source rectangle of the
// bitmap it is drawn with, a colour multiplied into the bitmap's pixels and a
// transform applied before the context's.
class SpriteBatch {
 public:
  struct Sprite {
    RectF destination;
    RectU source;
    bool whole_source = true;
    ColorF color{1, 1, 1, 1};
    Matrix3x2F transform;
  };

  // Arrays may be null (defaults: whole bitmap, white, identity); a stride of
  // 0 repeats the first element. Strides are in bytes.
  HRESULT AddSprites(std::uint32_t count, const RectF* destination_rects, const RectU* source_rects = nullptr,
                     const ColorF* colors = nullptr, const Matrix3x2F* transforms = nullptr,
                     std::uint32_t destination_stride = sizeof(RectF), std::uint32_t source_stride = sizeof(RectU),
                     std::uint32_t color_stride = sizeof(ColorF), std::uint32_t transform_stride = sizeof(Matrix3x2F));
  void Clear() { sprites_.clear(); }
  std::uint32_t GetSpriteCount() const { return static_cast<std::uint32_t>(sprites_.size()); }
  const std::vector<Sprite>& sprites() const { return sprites_; }

 private:
  std::vector<Sprite> sprites_;
};

// A colour space for the colour-management effect: sRGB, scRGB (linear
// sRGB), or CUSTOM, an ICC profile (read with Little CMS).
class ColorContext {
 public:
  explicit ColorContext(ColorSpace space) : space_(space) {}
  // A CUSTOM context of a profile (Little CMS's handle, closed with it).
  explicit ColorContext(std::shared_ptr<void> profile) : space_(ColorSpace::CUSTOM), profile_(std::move(profile)) {}
  ColorSpace GetColorSpace() const { return space_; }
  // The profile's Little CMS handle (cmsHPROFILE); null unless CUSTOM.
  void* Profile() const { return profile_.get(); }

 private:
  ColorSpace space_;
  std::shared_ptr<void> profile_;
};

// The largest ICC profile read (profiles of displays are a few kilobytes; a
// profile with large lookup tables a few megabytes).
inline constexpr std::uint32_t kMaxColorProfileBytes = 16u << 20;

// ---- Effects ------------------------------------------------------------------
enum class EffectId : std::uint32_t { kColorMatrix, kGaussianBlur, kScale, kColorManagement };

inline constexpr std::uint32_t kPropertyPrecision = 0x80000007u;  // D2D1_PROPERTY_PRECISION
enum class BufferPrecision : std::uint32_t { UNKNOWN = 0, PRECISION_8BPC_UNORM = 1, PRECISION_32BPC_FLOAT = 4 };

enum ColorMatrixProp : std::uint32_t { COLORMATRIX_PROP_COLOR_MATRIX = 0, COLORMATRIX_PROP_ALPHA_MODE = 1,
                                       COLORMATRIX_PROP_CLAMP_OUTPUT = 2 };
enum GaussianBlurProp : std::uint32_t { GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0, GAUSSIANBLUR_PROP_OPTIMIZATION = 1,
                                        GAUSSIANBLUR_PROP_BORDER_MODE = 2 };
enum class GaussianBlurOptimization : std::uint32_t { SPEED = 0, BALANCED = 1, QUALITY = 2 };
enum class BorderMode : std::uint32_t { SOFT = 0, HARD = 1 };
enum ScaleProp : std::uint32_t { SCALE_PROP_SCALE = 0, SCALE_PROP_CENTER_POINT = 1, SCALE_PROP_INTERPOLATION_MODE = 2,
                                 SCALE_PROP_BORDER_MODE = 3, SCALE_PROP_SHARPNESS = 4 };
enum class ScaleInterpolationMode : std::uint32_t { NEAREST_NEIGHBOR = 0, LINEAR = 1, CUBIC = 2,
                                                    MULTI_SAMPLE_LINEAR = 3, ANISOTROPIC = 4,
                                                    HIGH_QUALITY_CUBIC = 5 };
enum ColorManagementProp : std::uint32_t {
  COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT = 0,
  COLORMANAGEMENT_PROP_SOURCE_RENDERING_INTENT = 1,
  COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT = 2,
  COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT = 3,
  COLORMANAGEMENT_PROP_ALPHA_MODE = 4,
  COLORMANAGEMENT_PROP_QUALITY = 5,
};
enum class ColorManagementAlphaMode : std::uint32_t { PREMULTIPLIED = 1, STRAIGHT = 2 };

struct Vector2F {
  float x = 0;
  float y = 0;
};

// An image effect computed on the processor in floating point. Its output is
// what DrawImage draws; inputs are bitmaps or other effects. Properties are
// set by index with the type the index takes; a wrong index, type or value is
// E_INVALIDARG and leaves the effect as it was.
class Effect final : public Image {
 public:
  struct Impl;
  explicit Effect(std::unique_ptr<Impl> impl);
  ~Effect() override;

  void SetInput(std::uint32_t index, std::shared_ptr<Image> input);
  std::uint32_t GetInputCount() const;
  HRESULT SetValue(std::uint32_t index, float value);
  HRESULT SetValue(std::uint32_t index, std::uint32_t value);
  HRESULT SetValue(std::uint32_t index, const Vector2F& value);
  HRESULT SetValue(std::uint32_t index, const Matrix5x4F& value);
  HRESULT SetValue(std::uint32_t index, std::shared_ptr<ColorContext> value);

  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- Factory, device and context --------------------------------------------------
class Device;

class Factory {
 public:
  HRESULT CreatePathGeometry(std::shared_ptr<PathGeometry>* geometry);
  // dashes: the custom pattern in stroke widths (only for DashStyle::CUSTOM,
  // where it must be non-empty, non-negative and not all zero).
  HRESULT CreateStrokeStyle(const StrokeStyleProperties& props, const float* dashes, std::uint32_t dash_count,
                            std::shared_ptr<StrokeStyle>* style);
  HRESULT CreateDevice(std::shared_ptr<DxgiDevice> dxgi_device, std::shared_ptr<Device>* device);
};

HRESULT D2D1CreateFactory(FactoryType type, std::shared_ptr<Factory>* factory);

class Device {
 public:
  explicit Device(std::shared_ptr<DxgiDevice> dxgi) : dxgi_(std::move(dxgi)) {}
  HRESULT CreateDeviceContext(DeviceContextOptions options, std::shared_ptr<DeviceContext>* context);
  const std::shared_ptr<DxgiDevice>& dxgi_device() const { return dxgi_; }

 private:
  std::shared_ptr<DxgiDevice> dxgi_;
};

class DeviceContext {
 public:
  struct Impl;
  explicit DeviceContext(std::unique_ptr<Impl> impl);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // ---- creation ----
  HRESULT CreateBitmap(SizeU size, const void* src, std::uint32_t pitch, const BitmapProperties1& props,
                       std::shared_ptr<Bitmap>* bitmap);
  HRESULT CreateBitmapFromDxgiSurface(DxgiSurface* surface, const BitmapProperties1& props,
                                      std::shared_ptr<Bitmap>* bitmap);
  HRESULT CreateSolidColorBrush(const ColorF& color, std::shared_ptr<SolidColorBrush>* brush);
  HRESULT CreateSolidColorBrush(const ColorF& color, const BrushProperties& props,
                                std::shared_ptr<SolidColorBrush>* brush);
  HRESULT CreateBitmapBrush(std::shared_ptr<Bitmap> bitmap, const BitmapBrushProperties1& bitmap_props,
                            const BrushProperties& props, std::shared_ptr<BitmapBrush>* brush);
  HRESULT CreateGradientStopCollection(const GradientStop* stops, std::uint32_t count, Gamma gamma,
                                       ExtendMode extend, std::shared_ptr<GradientStopCollection>* collection);
  HRESULT CreateLinearGradientBrush(const LinearGradientBrushProperties& line, const BrushProperties& props,
                                    std::shared_ptr<GradientStopCollection> stops,
                                    std::shared_ptr<LinearGradientBrush>* brush);
  HRESULT CreateEffect(EffectId id, std::shared_ptr<Effect>* effect);
  HRESULT CreateColorContext(ColorSpace space, std::shared_ptr<ColorContext>* context);
  // A CUSTOM context from the bytes of an ICC profile (an RGB profile of at
  // most kMaxColorProfileBytes); E_INVALIDARG for anything else.
  HRESULT CreateColorContext(ColorSpace space, const std::uint8_t* profile, std::uint32_t profile_size,
                             std::shared_ptr<ColorContext>* context);
  // The same from an ICC profile file: a file that cannot be read is
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), one over the size limit or not
  // an RGB profile E_INVALIDARG.
  HRESULT CreateColorContextFromFilename(std::string_view utf8_path, std::shared_ptr<ColorContext>* context);
  HRESULT CreateSpriteBatch(std::shared_ptr<SpriteBatch>* batch);
  // Parses an SVG text of the icon subset (see svg.h) at a viewport size.
  HRESULT CreateSvgDocument(std::string_view svg_text, SizeF viewport, std::shared_ptr<SvgDocument>* document);

  // ---- target and state ----
  // The target must be a bitmap made with BITMAP_OPTIONS_TARGET (null clears
  // it; another bitmap gives D2DERR_INVALID_TARGET at EndDraw). The target may
  // change between BeginDraw and EndDraw when no clip or layer is pushed;
  // pushed ones are popped and the change reports D2DERR_WRONG_STATE.
  void SetTarget(std::shared_ptr<Bitmap> target);
  std::shared_ptr<Bitmap> GetTarget() const;
  void SetDpi(float dpi_x, float dpi_y);  // 0, 0 means 96
  void GetDpi(float* dpi_x, float* dpi_y) const;
  void SetUnitMode(UnitMode mode);
  UnitMode GetUnitMode() const;
  void SetTransform(const Matrix3x2F& transform);
  Matrix3x2F GetTransform() const;
  void SetAntialiasMode(AntialiasMode mode);
  AntialiasMode GetAntialiasMode() const;
  void SetTextAntialiasMode(TextAntialiasMode mode);
  TextAntialiasMode GetTextAntialiasMode() const;

  // ---- frame ----
  void BeginDraw();
  // S_OK, or the first error of the batch: D2DERR_WRONG_STATE (not drawing,
  // or a target change over pushed clips), D2DERR_PUSH_POP_UNBALANCED (clips
  // or layers left pushed; they are popped), D2DERR_POP_CALL_DID_NOT_MATCH_PUSH,
  // D2DERR_INVALID_TARGET (no usable target), D2DERR_BITMAP_CANNOT_DRAW,
  // E_OUTOFMEMORY or E_FAIL (the renderer failed), or a result forced by the
  // test fault hook (such as D2DERR_RECREATE_TARGET: a processor target is
  // never lost on its own).
  HRESULT EndDraw();
  HRESULT Flush();
  // Between BeginDraw and EndDraw.
  bool IsDrawing() const;

  // ---- clips and layers ----
  void PushAxisAlignedClip(const RectF& rect, AntialiasMode mode);
  void PopAxisAlignedClip();
  void PushLayer(const LayerParameters1& params);
  void PopLayer();

  // ---- drawing ----
  void Clear(const ColorF* color);  // null clears to transparent black
  void Clear(const ColorF& color) { Clear(&color); }
  void FillRectangle(const RectF& rect, Brush* brush);
  void DrawRectangle(const RectF& rect, Brush* brush, float width = 1, StrokeStyle* style = nullptr);
  void FillRoundedRectangle(const RoundedRect& rect, Brush* brush);
  void DrawRoundedRectangle(const RoundedRect& rect, Brush* brush, float width = 1, StrokeStyle* style = nullptr);
  void FillEllipse(const Ellipse& ellipse, Brush* brush);
  void DrawEllipse(const Ellipse& ellipse, Brush* brush, float width = 1, StrokeStyle* style = nullptr);
  void DrawLine(Point2F a, Point2F b, Brush* brush, float width = 1, StrokeStyle* style = nullptr);
  void FillGeometry(PathGeometry* geometry, Brush* brush);
  void DrawGeometry(PathGeometry* geometry, Brush* brush, float width = 1, StrokeStyle* style = nullptr);
  // Null destination: the bitmap's DIP size at the origin. Null source: the
  // whole bitmap. Only pixels inside the source rectangle are sampled.
  void DrawBitmap(Bitmap* bitmap, const RectF* destination, float opacity, InterpolationMode mode,
                  const RectF* source = nullptr);
  // Draws a bitmap or an effect's output with its origin at the offset (null:
  // 0, 0), limited to image_rect in the image's space (null: all of it).
  void DrawImage(Image* image, const Point2F* target_offset, const RectF* image_rect, InterpolationMode mode,
                 CompositeMode composite);
  // Draws `count` sprites from `start` with nearest or linear filtering. With
  // CLAMP_TO_SOURCE_RECTANGLE sampling never reads outside a sprite's source.
  void DrawSpriteBatch(SpriteBatch* batch, std::uint32_t start, std::uint32_t count, Bitmap* bitmap,
                       BitmapInterpolationMode mode, SpriteOptions options);
  void DrawSpriteBatch(SpriteBatch* batch, Bitmap* bitmap, BitmapInterpolationMode mode, SpriteOptions options);
  void DrawSvgDocument(SvgDocument* document);

  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace d2d
