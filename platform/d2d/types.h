// Value types, enumerations and result codes of the 2-D drawing layer: the
// subset of the Direct2D and DXGI vocabulary that the painter speaks, with the
// same member order, numeric values and result codes where callers branch on
// them.
#pragma once

#include <cstdint>

namespace d2d {

// ---- Result codes ----------------------------------------------------------
using HRESULT = std::int32_t;

inline constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_FILE_NOT_FOUND = MakeResult(0x80070002u);  // from ERROR_FILE_NOT_FOUND
inline constexpr HRESULT D2DERR_WRONG_STATE = MakeResult(0x88990001u);
inline constexpr HRESULT D2DERR_NOT_INITIALIZED = MakeResult(0x88990002u);
inline constexpr HRESULT D2DERR_RECREATE_TARGET = MakeResult(0x8899000Cu);
inline constexpr HRESULT D2DERR_MAX_TEXTURE_SIZE_EXCEEDED = MakeResult(0x8899000Fu);
inline constexpr HRESULT D2DERR_POP_CALL_DID_NOT_MATCH_PUSH = MakeResult(0x88990019u);
inline constexpr HRESULT D2DERR_PUSH_POP_UNBALANCED = MakeResult(0x8899001Du);
inline constexpr HRESULT D2DERR_BITMAP_CANNOT_DRAW = MakeResult(0x88990021u);
inline constexpr HRESULT D2DERR_INVALID_TARGET = MakeResult(0x88990028u);
inline constexpr HRESULT DXGI_ERROR_INVALID_CALL = MakeResult(0x887A0001u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = MakeResult(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_RESET = MakeResult(0x887A0007u);
inline constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = MakeResult(0x887A000Au);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---- Geometry values (DIPs unless stated) -----------------------------------
struct Point2F {
  float x = 0;
  float y = 0;
};

struct Point2U {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct SizeF {
  float width = 0;
  float height = 0;
};

struct SizeU {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Edges, not origin and size: left and top inside, right and bottom outside.
struct RectF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

struct RectU {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
};

struct RoundedRect {
  RectF rect;
  float radiusX = 0;
  float radiusY = 0;
};

struct Ellipse {
  Point2F point;
  float radiusX = 0;
  float radiusY = 0;
};

// Straight-alpha colour, components nominally in 0..1 (scRGB values may exceed 1).
struct ColorF {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// A 2-D affine transform in the row-vector convention: (x, y) maps to
// (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
struct Matrix3x2F {
  float m11 = 1;
  float m12 = 0;
  float m21 = 0;
  float m22 = 1;
  float dx = 0;
  float dy = 0;

  static Matrix3x2F Identity() { return {}; }
  static Matrix3x2F Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Matrix3x2F Scale(float sx, float sy, Point2F center = {});
  static Matrix3x2F Rotation(float degrees, Point2F center = {});
  Point2F TransformPoint(Point2F p) const;
  bool IsInvertible() const;
  bool Invert();  // false (and unchanged) when singular
};
// a * b applies a first, then b.
Matrix3x2F operator*(const Matrix3x2F& a, const Matrix3x2F& b);

// Colour matrix: the row vector (r, g, b, a, 1) times this 5 x 4 matrix.
struct Matrix5x4F {
  float m[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
};

// ---- Pixel formats and bitmaps ----------------------------------------------
enum class DxgiFormat : std::uint32_t {
  UNKNOWN = 0,
  R16G16B16A16_FLOAT = 10,
  R10G10B10A2_UNORM = 24,  // textures only; no bitmap takes it
  B8G8R8A8_UNORM = 87,
};

enum class AlphaMode : std::uint32_t { UNKNOWN = 0, PREMULTIPLIED = 1, STRAIGHT = 2, IGNORE = 3 };

struct PixelFormat {
  DxgiFormat format = DxgiFormat::UNKNOWN;
  AlphaMode alphaMode = AlphaMode::UNKNOWN;
};

// Bit flags of D2D1_BITMAP_OPTIONS.
enum BitmapOptions : std::uint32_t {
  BITMAP_OPTIONS_NONE = 0,
  BITMAP_OPTIONS_TARGET = 1,
  BITMAP_OPTIONS_CANNOT_DRAW = 2,
  BITMAP_OPTIONS_CPU_READ = 4,
};

class ColorContext;

struct BitmapProperties1 {
  PixelFormat pixelFormat = {};
  float dpiX = 96;
  float dpiY = 96;
  std::uint32_t bitmapOptions = BITMAP_OPTIONS_NONE;
  ColorContext* colorContext = nullptr;
};

enum MapOptions : std::uint32_t { MAP_OPTIONS_NONE = 0, MAP_OPTIONS_READ = 1 };

struct MappedRect {
  std::uint32_t pitch = 0;
  std::uint8_t* bits = nullptr;
};

// The largest bitmap side a device accepts.
inline constexpr std::uint32_t kMaximumBitmapSize = 16384;

// ---- Drawing state ---------------------------------------------------------
enum class AntialiasMode : std::uint32_t { PER_PRIMITIVE = 0, ALIASED = 1 };
enum class TextAntialiasMode : std::uint32_t { DEFAULT = 0, CLEARTYPE = 1, GRAYSCALE = 2, ALIASED = 3 };
enum class UnitMode : std::uint32_t { DIPS = 0, PIXELS = 1 };
enum class FactoryType : std::uint32_t { SINGLE_THREADED = 0, MULTI_THREADED = 1 };
enum class DeviceContextOptions : std::uint32_t { NONE = 0 };

enum class InterpolationMode : std::uint32_t {
  NEAREST_NEIGHBOR = 0,
  LINEAR = 1,
  CUBIC = 2,
  MULTI_SAMPLE_LINEAR = 3,
  ANISOTROPIC = 4,
  HIGH_QUALITY_CUBIC = 5,
};

// Interpolation of the plain bitmap and bitmap-brush calls (D2D1_BITMAP_INTERPOLATION_MODE).
enum class BitmapInterpolationMode : std::uint32_t { NEAREST_NEIGHBOR = 0, LINEAR = 1 };

enum class CompositeMode : std::uint32_t { SOURCE_OVER = 0, DESTINATION_OVER = 1, SOURCE_COPY = 8 };

enum class ExtendMode : std::uint32_t { CLAMP = 0, WRAP = 1, MIRROR = 2 };
enum class Gamma : std::uint32_t { GAMMA_2_2 = 0, GAMMA_1_0 = 1 };

struct GradientStop {
  float position = 0;
  ColorF color;
};

struct BrushProperties {
  float opacity = 1;
  Matrix3x2F transform = {};
};

struct BitmapBrushProperties1 {
  ExtendMode extendModeX = ExtendMode::CLAMP;
  ExtendMode extendModeY = ExtendMode::CLAMP;
  InterpolationMode interpolationMode = InterpolationMode::LINEAR;
};

struct LinearGradientBrushProperties {
  Point2F startPoint;
  Point2F endPoint;
};

// ---- Strokes and geometry ---------------------------------------------------
enum class CapStyle : std::uint32_t { FLAT = 0, SQUARE = 1, ROUND = 2 };
enum class LineJoin : std::uint32_t { MITER = 0, BEVEL = 1, ROUND = 2, MITER_OR_BEVEL = 3 };
enum class DashStyle : std::uint32_t { SOLID = 0, DASH = 1, DOT = 2, DASH_DOT = 3, DASH_DOT_DOT = 4, CUSTOM = 5 };

struct StrokeStyleProperties {
  CapStyle startCap = CapStyle::FLAT;
  CapStyle endCap = CapStyle::FLAT;
  CapStyle dashCap = CapStyle::FLAT;
  LineJoin lineJoin = LineJoin::MITER;
  float miterLimit = 10;
  DashStyle dashStyle = DashStyle::SOLID;
  float dashOffset = 0;  // in stroke widths
};

enum class FillMode : std::uint32_t { ALTERNATE = 0, WINDING = 1 };
enum class FigureBegin : std::uint32_t { FILLED = 0, HOLLOW = 1 };
enum class FigureEnd : std::uint32_t { OPEN = 0, CLOSED = 1 };
enum class SweepDirection : std::uint32_t { COUNTER_CLOCKWISE = 0, CLOCKWISE = 1 };
enum class ArcSize : std::uint32_t { SMALL = 0, LARGE = 1 };

struct BezierSegment {
  Point2F point1;
  Point2F point2;
  Point2F point3;
};

struct QuadraticBezierSegment {
  Point2F point1;
  Point2F point2;
};

struct ArcSegment {
  Point2F point;
  SizeF size;
  float rotationAngle = 0;  // degrees
  SweepDirection sweepDirection = SweepDirection::CLOCKWISE;
  ArcSize arcSize = ArcSize::SMALL;
};

// ---- Layers -----------------------------------------------------------------
// A layer composes what is drawn inside it with one opacity, clipped to its
// content bounds (given in the coordinates current at the push).
struct LayerParameters1 {
  RectF contentBounds = {-3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f};
  float opacity = 1;
};

// ---- Sprites ----------------------------------------------------------------
enum class SpriteOptions : std::uint32_t { NONE = 0, CLAMP_TO_SOURCE_RECTANGLE = 1 };

// ---- Colour management ------------------------------------------------------
enum class ColorSpace : std::uint32_t { CUSTOM = 0, SRGB = 1, SCRGB = 2 };

}  // namespace d2d
