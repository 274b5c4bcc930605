// The per-window painter: its defaults, DPI and size, its back-end switches,
// its clip, transform and opacity stacks (mirrored to the recorder of the GPU
// frame in progress and to the Direct2D target), its binding to a window or an
// offscreen bitmap, its frames, captures and snapshots, and its statistics.
// Drawing operations build on it.
//
// Sections:
//   Frame results, counters and timings
//   Binding; Devices and target; Frames; Snapshots; Statistics
//   Direct2D objects, for drawing operations
//   DPI, size, clips, transforms and opacity
//   Shapes, patterns, dashes, gradients, polylines, shadows; Animated accent strokes
//   Fonts, text formats, measurement, trimming and text drawing
//   Images, bitmaps, effects and icons; Waveforms and spectrograms; Icons
//   Private: binding, frames, counters and stacks
//     Text: format caches
//     Shape, pattern, dash, gradient, polyline and shadow state
//     Images, waveforms, spectrograms and icons
//   Free functions: waveforms, icons, accents and numeric text
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "base/transform.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/frame_damage.h"
#include "toolkit/painter/image_types.h"

namespace win32 {
struct HWND__;
using HWND = HWND__*;
}  // namespace win32
namespace d2d {
class DeviceContext;
class SolidColorBrush;
class BitmapBrush;
class StrokeStyle;
class PathGeometry;
class SwapChain;
class DxgiDevice;
class Bitmap;
class SpriteBatch;
class ColorContext;
class SvgElement;
class LinearGradientBrush;
}  // namespace d2d
namespace d3d11 {
class Device;
class Texture2D;
class DeviceContext;
class RenderTargetView;
}  // namespace d3d11
namespace dwrite {
class TextFormat;
}  // namespace dwrite
namespace dwrite {
class TextLayout;
}  // namespace dwrite
namespace vx::ui {
struct TrimInfo;
struct DecodedImage;
class TextLayoutCache;
}  // namespace vx::ui

namespace vx::ui {

class GraphicsDeviceProvider;
struct Direct2DObjects;
namespace render {
class PrimitiveRecorder;
class GpuUiRenderer;
}

// ---- Frame results, counters and timings ----

// Result codes of capture and file operations (HRESULT values).
using FrameResult = std::int32_t;

// The pixels of a finished frame, filled by EndFrame: rows top to bottom,
// width * 4 bytes each, blue, green, red, alpha.
struct FrameCapture {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool premultiplied = false;  // true for an offscreen target; a window ignores alpha
  bool valid = false;          // a size and at least width * height * 4 bytes
};

// Cumulative text statistics; times in nanoseconds of the steady clock.
struct TextCounters {
  std::uint64_t draws = 0;
  std::uint64_t characters = 0;
  std::uint64_t draw_ns = 0;
  std::uint64_t submit_ns = 0;
  std::uint64_t layout_hits = 0;
  std::uint64_t layout_misses = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t paragraph_ns = 0;
  std::uint64_t measures = 0;
  std::uint64_t measure_hits = 0;
  std::uint64_t trims = 0;
  std::uint64_t trim_hits = 0;
};

// Durations of the device-creation steps and of binding, in milliseconds.
struct DeviceTimings {
  double d2d_factory_ms = 0;
  double dwrite_factory_ms = 0;
  double font_collection_ms = 0;
  double d3d11_device_ms = 0;
  double d2d_device_ms = 0;
  double target_ms = 0;
  double attach_ms = 0;
};

struct VideoMemoryUsage {
  bool valid = false;
  std::uint64_t current_usage = 0;  // bytes
  std::uint64_t budget = 0;         // bytes
};

// What a Direct3D 11 drawing callback gets (DrawWithDirect3D11).
struct Direct3D11DrawContext {
  d3d11::Device* device = nullptr;
  d3d11::DeviceContext* context = nullptr;
  d3d11::RenderTargetView* view = nullptr;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  std::uint64_t device_generation = 0;
};

// Whether AttachWindow may choose the GPU back end.
enum class GpuUse { Deny, Allow };

// True when the rectangles share an area (all comparisons strict).
bool RectsOverlap(const Rect& a, const Rect& b);

enum class DrawCounting { Off, On };

// Per-kind draw counters, cumulative from the painter's construction; they
// move only while draw counting is on.
struct DrawCounters {
  std::uint32_t rects = 0;
  std::uint32_t patterns = 0;
  std::uint32_t rounded_rects = 0;
  std::uint32_t lines = 0;
  std::uint32_t dashed_lines = 0;
  std::uint32_t horizontal_dashed_lines = 0;
  double horizontal_dash_length = 0;
  std::uint32_t circles = 0;
  std::uint32_t polygons = 0;
  std::uint32_t text = 0;
  std::uint32_t images = 0;
  std::uint32_t icons = 0;
  std::uint32_t clips = 0;
  std::uint32_t transforms = 0;
  std::uint32_t full_surface_fills = 0;

  // rects, patterns, rounded rects, lines, dashed lines, circles, polygons,
  // text, images, icons, clips and transforms, in wrapping 32-bit arithmetic.
  std::uint32_t Total() const;
};

// The values of a text's horizontal and vertical alignment (TextStyle::halign
// and valign, and the alignment arguments of the text calls): start (left or
// top), centre, end (right or bottom).
inline constexpr std::int32_t kTextAlignStart = 0;
inline constexpr std::int32_t kTextAlignCentre = 1;
inline constexpr std::int32_t kTextAlignEnd = 2;

// A plain class, neither copied nor moved; used only on its window's thread.
class Renderer {
 public:
  // An unbound painter: DPI 96, scale 1, a 1 x 1 pixel size, sync interval 1,
  // the base transform and opacity; reads the once-per-process switches and
  // makes sure the chrome-painter registry exists.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // ---- Binding ----
  // Binds to a native window: releases everything, makes the devices, reads
  // the client size and creates the swap chain and its target. False only
  // when the devices cannot be made; a missing target shows as !IsReady().
  bool AttachWindow(win32::HWND window, GpuUse gpu);
  // Binds to an offscreen bitmap of the size (0 becomes 1) at the DPI (0,
  // negative or NaN become 96). True when the devices and bitmap exist.
  bool AttachOffscreen(std::uint32_t width, std::uint32_t height, float dpi);
  // A Direct2D context exists and, for a window, its swap chain and target
  // bitmap; offscreen, the target bitmap.
  bool IsReady() const;
  bool IsOffscreen() const { return offscreen_; }
  // Moves an offscreen painter to a GPU offscreen target of its pixel size;
  // its Direct2D objects are kept, parked, for a fallback. True when a GPU
  // renderer exists afterwards.
  bool CreateOffscreenTarget();
  // With a GPU renderer that is no longer usable: destroys it, counts a
  // recovery and draws with Direct2D from now on. True when the painter is
  // then ready (or nothing had to change).
  bool FallBackToDirect2D();
  // Reports the GPU device lost; the next BeginFrame falls back. False
  // without a GPU renderer.
  bool MarkGpuDeviceLost();
  // The GPU renderer, or null on the Direct2D back end.
  render::GpuUiRenderer* GpuRenderer() const { return gpu_renderer_.get(); }
  win32::HWND Window() const { return window_; }

  // ---- Devices and target ----
  // Makes the factories (once), the Direct3D 11 device (the provider's, or
  // hardware then WARP) and the Direct2D device, context and sprite batch.
  bool CreateDeviceResources();
  // Unlocks a held device lock, then releases everything device-bound; the
  // factories stay.
  void ReleaseDeviceResources();
  // (Re)creates the target: a new bitmap offscreen, a new swap chain and
  // back-buffer bitmap for a window.
  void CreateWindowTarget();
  bool CreateOffscreenBitmapTarget();
  const DeviceTimings& Timings() const { return timings_; }
  std::uint64_t DeviceGeneration() const { return device_generation_; }
  // False without a device, or when the adapter is a software one.
  bool UsesHardwareAdapter() const;
  VideoMemoryUsage QueryVideoMemoryUsage() const;
  // Flushes the 2-D drawing and hands the window's back buffer to the
  // callback; false (counting an unsupported command) where that is not
  // possible, else the callback's result.
  bool DrawWithDirect3D11(const std::function<bool(const Direct3D11DrawContext&)>& callback);
  // Adds 1 to the current recorder's unsupported commands; always false.
  bool CountUnsupportedCommand();

  // ---- Frames ----
  // Starts a frame; false means it must not be painted (no context, or the
  // shared device is busy).
  bool BeginFrame();
  // Ends the frame: presents (window) or finishes the bitmap (offscreen),
  // filling the capture and writing the PNG (UTF-16 path) when asked. True
  // only when the frame and every asked-for capture were produced.
  bool EndFrame(const wchar_t* png_path, FrameCapture* capture);
  void Clear(const Color& color);
  // Reads the target's pixels (rows of width * 4 bytes); false on any failure.
  bool ReadbackPixels(std::vector<std::uint8_t>* pixels, std::uint32_t* width, std::uint32_t* height);
  // Saves the target as a PNG file (UTF-16 path): 0 (S_OK) or E_FAIL.
  FrameResult SaveFrameToPng(const wchar_t* path);
  // Writes the target's pixels, bare BGRA rows top first, to a file
  // descriptor; 0 when all were written, else the failing call's result.
  FrameResult WriteFramePixels(int fd);
  // On a window painter with a swap chain: the next frame is drawn but not
  // presented. False elsewhere.
  bool SkipNextPresent();

  // ---- Damage between frames ----
  // Starts the probe of a frame, after BeginFrame: until EndDamageProbe the
  // drawing calls only record, into the painter's own recorder, and change
  // no pixel. clear is the colour the frame starts from.
  void BeginDamageProbe(const Color& clear);
  // Ends the probe and compares its recording with the last presented
  // frame's, on either back end. None: the frame would look the same, and
  // EndUnchangedFrame ends it. Region (Direct2D only; a GPU frame that
  // changes is Whole): the frame's drawing is clipped to the region (device
  // pixels) and a window's present copies only the region. Whole: drawn and presented
  // whole; so also when the presented frame is not known (the first frame,
  // after a resize, a lost target, a frame drawn without a probe) or when a
  // draw of this frame or an image change since left no record.
  FrameDamage EndDamageProbe();
  // Ends a frame whose probe found no change: nothing drawn, nothing
  // presented (a GPU frame's recorder goes back to its pool).
  void EndUnchangedFrame();
  // True between BeginDamageProbe and EndDamageProbe.
  bool Probing() const { return probing_; }
  // During a probe: rect (DIPs under the current transform) changed since
  // the presented frame, for drawing that compares itself with what it drew
  // last and records nothing. EndDamageProbe unites it with the records'
  // damage. Outside a probe nothing happens.
  void AddProbeDamage(const Rect& rect);
  // Whether drawing inside rect (DIPs under the current transform) can
  // change this frame's pixels: false only while the frame is drawn in a
  // damaged region (EndDamageProbe's Region) that the rectangle misses. Such
  // drawing is clipped away, so a caller may leave it out.
  bool ReachesFrameRegion(const Rect& rect) const;
  // Frames begun so far; a caller that draws in several passes a frame can
  // tell the frames apart by it.
  std::uint64_t FramesBegun() const { return frames_begun_; }
  // Forgets the presented frame: the next probe reports Whole.
  void ForgetPresentedFrame() { presented_known_ = false; }
  // Counts a draw or an image change that a recording does not describe.
  void NoteUnrecordedDraw() { ++unrecorded_draws_; }

  // ---- Snapshots ----
  // During a frame: copies the target into the snapshot bitmap.
  bool SnapshotFrame();
  // The same outside a frame.
  bool CopySnapshot();
  // Draws the snapshot over the whole surface when its size is the pixel size.
  bool DrawSnapshot();
  bool HasSnapshot() const;
  void ReleaseSnapshot();

  // ---- Statistics ----
  // Counts a fill covering at least 90% of the surface both ways.
  void CountFullSurfaceFill(const Rect& rect);
  std::uint64_t ClipImbalanceCount() const { return clip_imbalance_; }
  std::uint64_t ClipDepth() const { return clip_depth_; }
  bool HasGpuRenderer() const { return gpu_renderer_ != nullptr; }
  std::uint64_t GpuRecoveries() const { return gpu_recoveries_; }
  std::uint64_t DeviceBusyFrames() const { return device_busy_frames_; }
  std::uint64_t SubmissionWaits() const { return lock_attempts_; }
  std::uint64_t SubmissionWaitMicros() const { return lock_wait_micros_; }
  std::int32_t TryLockFrames() const { return try_lock_frames_; }
  bool IsDeviceLockHeld() const { return device_lock_held_; }
  double LastPresentMs() const { return last_present_ms_; }
  const vx::ui::TextCounters& TextCounters() const { return text_counters_; }
  const vx::ui::DrawCounters& DrawCounters() const { return counters_; }
  void ResetTextCounters() { text_counters_ = {}; }
  void ResetDrawCounters() { counters_ = {}; }
  // The GPU back end's figures; 0 (an empty text) while the painter draws
  // with Direct2D.
  double GpuSubmitP50Ms() const;
  double GpuSubmitP99Ms() const;
  double GpuBatchP99Ms() const;
  double GpuUploadP99Ms() const;
  double GpuPresentP99Ms() const;
  std::uint64_t GpuAtlasUploads() const;
  std::uint64_t GpuFramesPresented() const;
  std::uint64_t GpuFramesDropped() const;
  std::uint64_t GpuFramesPacedOut() const;
  std::uint64_t GpuFramesRefused() const;
  std::uint64_t GpuCommandsDeferred() const;
  std::uint64_t GpuCommandsUnsupported() const;
  std::wstring GpuDiagnosticsReport() const;

  // ---- Direct2D objects, for drawing operations ----
  d2d::DeviceContext* Direct2DContext() const;
  d2d::SwapChain* SwapChain() const;
  d2d::DxgiDevice* DxgiDevice() const;
  d2d::Bitmap* TargetBitmap() const;
  d2d::SpriteBatch* SpriteBatch() const;
  d2d::Bitmap* WhitePixel() const;
  // The shared solid brush coloured with color, its alpha times the current
  // opacity (unclamped); null without a target. Use it before the next call.
  d2d::SolidColorBrush* BrushFor(const Color& color);
  // Sets the Direct2D target's transform to the current transform.
  void ApplyTransform();

  // ---- DPI, size, clips, transforms and opacity ----
  // DPI becomes the larger of dpi and 96 (NaN gives 96); scale = DPI / 96.
  // The Direct2D context, when there is one, takes the DPI.
  void SetDpi(float dpi);
  float Dpi() const { return dpi_; }
  float DpiScale() const { return dpi_scale_; }
  // Pixel size divided by the DPI scale (a scale of 0 or less counts as 1).
  Size SizeInDips() const;
  // A 0 becomes 1. Resizes the Direct2D target: a new offscreen bitmap, or
  // the swap chain's buffers (the whole window target again when that fails).
  void Resize(std::uint32_t width, std::uint32_t height);
  std::uint32_t PixelWidth() const { return pixel_width_; }
  std::uint32_t PixelHeight() const { return pixel_height_; }
  // A negative interval stores 1.
  void SetSyncInterval(std::int32_t interval);
  std::int32_t SyncInterval() const { return sync_interval_; }
  // To be called before binding; null means the painter makes its own device.
  void SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) { device_provider_ = provider; }
  GraphicsDeviceProvider* DeviceProvider() const { return device_provider_; }

  void SetDrawCounting(DrawCounting counting) { draw_counting_ = counting == DrawCounting::On; }
  bool IsDrawCounting() const { return draw_counting_; }
  std::uint32_t PaintSuppression() const { return paint_suppression_; }
  bool TextCostTiming() const { return text_cost_timing_; }
  std::int32_t LockTimeout() const { return lock_timeout_; }

  // Restricts drawing to the rectangle (in current coordinates) intersected
  // with the current clip, until the matching PopClip. On Direct2D an extra
  // pop is counted as a clip imbalance and ignored.
  void PushClip(const Rect& rect);
  void PopClip();
  // Makes transform-then-current the current transform.
  void PushTransform(const Transform& transform);
  void PushTranslation(float dx, float dy);
  void PopTransform();
  Transform CurrentTransform() const { return transforms_.back(); }
  // Multiplies the current opacity by the factor. The painter keeps the
  // product unclamped; the recorder stores it clamped to 0..1.
  void PushOpacity(float opacity);
  void PopOpacity();
  float CurrentOpacity() const { return opacities_.back(); }

  // ---- Shapes, patterns, dashes, gradients, polylines, shadows ----
  // (drawing operations on both back ends; see the shape sources)
  // Each call: counts its kind while draw counting is on, appends its record
  // to the current recorder and draws on the Direct2D target unless the
  // paint-suppression mask names its kind. Sizes are not checked unless said.
  void FillRect(const Rect& rect, const Color& color);
  void StrokeRect(const Rect& rect, const Color& color, float width);
  void FillRoundedRect(const Rect& rect, float radius, const Color& color);
  void StrokeRoundedRect(const Rect& rect, float radius, const Color& color, float width);
  // Ignores the suppression mask.
  void FillCircle(Point centre, float radius, const Color& color);
  // Counted, then nothing for a radius or width of 0 or less; the "shape"
  // bit skips both back ends.
  void StrokeCircle(Point centre, float radius, const Color& color, float width);
  void DrawLine(Point a, Point b, const Color& color, float width);
  // Two-colour 8 x 8 cell pattern anchored at the user-space origin, one cell
  // pixel per cell_scale DIPs (at least 1 on Direct2D). Patterns 0..5 are
  // defined; 6 and above give the background only. Nothing for an empty rect.
  void FillPattern(const Rect& rect, std::uint32_t pattern, const Color& foreground, const Color& background,
                   float cell_scale);
  // The rectangle minus the polygon (alternate fill) on Direct2D; the whole
  // rectangle on the recorder. Nothing for an empty rect or alpha <= 0; a
  // hole of fewer than 3 points is a plain FillRect.
  void FillRectWithHole(const Rect& rect, const Point* hole, std::size_t count, const Color& color);
  // Direct2D only: a 1.2-DIP dot every spacing DIPs from the origin. False
  // (nothing drawn) while recording, without a target, for a spacing outside
  // 2..512 or when the brush cannot be made.
  bool FillDotGrid(const Rect& rect, std::int32_t spacing, const Color& color);
  // Entries of the pattern-brush cache (emptied with the device resources).
  std::size_t PatternBrushCount() const;

  // Dashed strokes; the gap equals the dash, and a positive offset starts the
  // pattern before the start point. Recorded dash by dash (dash and offset in
  // stroke widths, at most 512 dashes per line or edge; cap style 1 gives
  // round caps); drawn on Direct2D with a cached dashed style (dash and
  // offset in DIPs). Neither consults the suppression mask.
  void DrawDashedLine(Point a, Point b, const Color& color, float width, float dash, float offset,
                      std::int32_t cap_style);
  // Flat caps; nothing for an empty rectangle; the dash phase runs on around
  // the corners; no counter moves.
  void StrokeDashedRect(const Rect& rect, const Color& color, float width, float dash, float offset);
  // Entries of the dashed-style cache (at most 65).
  std::size_t DashStyleCount() const;
  // A dashed stroke style from the cache (dash and offset in DIPs); null
  // without a factory or when it cannot be made.
  d2d::StrokeStyle* DashStrokeStyle(float dash, float width, float offset, std::int32_t cap_style);

  // A two-colour gradient, top to bottom or left to right, over the
  // rectangle snapped to device pixels; on Direct2D through a 16-slot brush
  // cache (least recently used replaced) and overlaid with a faint
  // checkerboard dither. A radius of 0.5 or less fills a plain rectangle.
  enum class GradientAxis { Vertical, Horizontal };
  void FillRoundedRectGradient(const Rect& rect, float radius, const Color& from, const Color& to,
                               GradientAxis axis);
  // A soft band of one colour graded along start -> end (a flat tint on the
  // recorder); strength scales the opacity and counts at most 1. High
  // contrast fills the rectangle flat instead.
  void FillColorBand(const Rect& rect, Point start, Point end, const Color& color, float strength);
  // The same through the colour tags (the theme's accent in high contrast).
  void FillSpectrumBand(const Rect& rect, Point start, Point end, float strength);
  // Whether the gradient cache holds a brush for this gradient at the
  // current opacity (the rectangle snapped as the fill snaps it).
  bool HasCachedGradient(const Rect& rect, const Color& from, const Color& to, GradientAxis axis) const;

  // Point lists. The stroked ones record lines (plus a dot of half the
  // width at each point for round joins and caps) and draw a Direct2D path
  // geometry, cached while caching is on and the points stay bit-for-bit
  // equal (at most 1024 lists, 65536 points, 2048 points per list). They
  // return false when they drew nothing because of their input or a missing
  // or failing back end; true also when the "line" bit skipped them.
  enum class GeometryCaching { Off, On };
  enum class LineCaps { Flat, Round };
  // One open polyline with round joins and caps; false for fewer than 2
  // points or a width of 0 or less.
  bool DrawPolyline(const Point* points, std::size_t count, const Color& color, float width,
                    GeometryCaching caching);
  // Separate segments (points 0-1, 2-3, ...); false also for an odd count.
  bool DrawLineSegments(const Point* points, std::size_t count, const Color& color, float width, LineCaps caps,
                        GeometryCaching caching);
  // A filled polygon (alternate fill) on Direct2D; a triangle fan on the
  // recorder when convex, else an unsupported command. Nothing for fewer
  // than 3 points. Ignores the suppression mask.
  void FillPolygon(const Point* points, std::size_t count, const Color& color);
  struct PathCacheStats {
    std::size_t entries = 0;
    std::uint64_t points = 0;
    std::uint64_t builds = 0;  // geometries built for stroked lists, cached or not
  };
  PathCacheStats PathCache() const;

  // The blurred shadow (blur: the Gaussian's standard deviation in DIPs) of
  // the rounded rectangle moved by (dx, dy). Direct2D draws a bitmap made on
  // the processor, at the frame's device pixels when the transform is a
  // positive uniform scale and translation (then drawn pixel for pixel);
  // a bitmap of at least kShadowKeptPixels pixels is kept for its rectangle,
  // radius, colour, blur, scale and space in one of kShadowSlots slots (the
  // least recently used replaced first); smaller ones are made on every draw.
  // Nothing for an empty rect, blur <= 0 or alpha <= 0, nor when there is
  // not the memory for the bitmap (standard error says so once per run).
  void DrawShadow(const Rect& rect, float radius, const Color& color, float blur, float dx, float dy);
  // The rectangle filled with the colour fading inward over width DIPs; the
  // last bitmap is kept. Nothing for an empty rect, width <= 0 or alpha <= 0,
  // nor without the memory for the bitmap (said once per run).
  void FillInnerGlow(const Rect& rect, const Color& color, float width);
  // Shadow bitmaps kept.
  std::size_t CachedShadowCount() const;

  // ---- Animated accent strokes ----
  // Outlines that move with the caller's time (seconds). Each falls back to
  // a plain stroke with motion off (the spectrum outline keeps moving only
  // with motion on), in high contrast or without a Direct2D target; the
  // recorder always gets the plain outline. The glows ignore the
  // suppression mask; the spectrum and rainbow outlines obey the "shape"
  // bit and the shimmer and rainbow lines the "line" bit on Direct2D.
  //
  // A soft wide band (2.75 x width at 24 % opacity) under marching dashes,
  // coloured by the theme's two accents rotating about the centre, inside
  // the rectangle.
  void StrokeRoundedRectGlow(const Rect& rect, float radius, float time, float width);
  void StrokeRoundedRectGlowEffect(const Rect& rect, float radius, const Color& accent, const Color& accent2,
                                   float time, float width);
  // The same around a polygon inset by half the glow width, convex corners
  // rounded; an axis-aligned rectangle goes to StrokeRoundedRectGlow.
  void StrokePolygonGlow(const Point* points, std::size_t count, float corner_radius, float time, float width);
  // An outline in a rotating spectrum of the colour tags, inside the shape.
  void StrokeRoundedRectSpectrum(const Rect& rect, float radius, float time, float width);
  void StrokePolygonSpectrum(const Point* points, std::size_t count, float corner_radius, float time, float width);
  // A line with a highlight travelling from a to b.
  void DrawLineShimmer(Point a, Point b, const Color& c1, const Color& c2, float time, float width);
  // An outline and a line swept by a rainbow travelling right (or towards b).
  void StrokeRoundedRectRainbow(const Rect& rect, float radius, float time, float width);
  void DrawLineRainbow(Point a, Point b, float time, float width);
  // The fixed spectrum and rainbow gradients (made once per device); null
  // without a context or when they cannot be made.
  d2d::LinearGradientBrush* SpectrumBrush();
  d2d::LinearGradientBrush* RainbowBrush();
  // The accent gradient for two colours (rebuilt when they change).
  d2d::LinearGradientBrush* AccentBrush(const Color& accent, const Color& accent2);

  // ---- Fonts, text formats, measurement, trimming and text drawing ----
  // The cached non-wrapping format of the font at the size (0 or below: the
  // theme's size for the font), bold and italic as asked; null without a
  // text factory or when no format can be made. The pointer stays valid
  // until the cache is emptied (device release, offscreen binding, SetDpi).
  // The outputs, when given, receive the height of "Mg" and, for font 1, the
  // advance of one digit (0 for other fonts).
  dwrite::TextFormat* GetTextFormat(float size, FontBold bold, float* line_height, FontId font,
                                    float* digit_advance, FontItalic italic);
  // Line height and digit advance of the regular upright monospace font at
  // the size (0 or below: the theme's monospace size); 0 without a format.
  float MonoLineHeight(float size);
  float MonoCharWidth(float size);

  // While off, no text is translated (on at construction).
  enum class TextTranslationSwitch { Off, On };
  void SetTextTranslation(TextTranslationSwitch state) { translate_text_ = state == TextTranslationSwitch::On; }
  bool TranslatesText() const { return translate_text_; }
  void SetTranslateText(bool translate) { translate_text_ = translate; }
  // Width (trailing whitespace included) and height of the text laid out at
  // most max_width wide (wrapping below 100000), translated unless literal or
  // translation is off. (0, 0) for empty text, without a text factory or
  // when no format or layout can be made. Cached per text, width, size,
  // style, font and theme revision.
  enum class Literal { No, Yes };
  Size MeasureText(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
                   FontItalic italic, Literal literal);
  // True when the (already translated) single-line text does not fit
  // max_width: out then holds its start followed by an ellipsis. False, out
  // untouched, when it fits, holds a line feed or cannot be measured.
  bool TrimText(const std::wstring& text, float max_width, float size, FontBold bold, FontId font,
                FontItalic italic, std::wstring* out);
  // The cluster stops, width and ellipsis width of a text; false when they
  // cannot be made.
  bool TrimTextUncached(const std::wstring& text, float size, FontBold bold, FontId font, FontItalic italic,
                        TrimInfo* out);
  // The display form of one line for a width: translated unless literal, then
  // trimmed when it does not fit.
  std::wstring TrimmedText(std::wstring_view text, float max_width, float size, FontBold bold, FontId font,
                           FontItalic italic, Literal literal);
  std::size_t TextMeasureEntries() const;
  std::size_t TextTrimEntries() const;
  std::uint64_t LifetimeMeasureHits() const { return measure_hits_lifetime_; }

  // Alignments of a text in its box: 0 start, 1 centre, 2 end (horizontal);
  // 0 top, 1 centre, 2 bottom (vertical), named by kTextAlignStart,
  // kTextAlignCentre and kTextAlignEnd. Other values pass through.
  struct TextStyle {
    float size = 0;  // 0 or below: the theme's size for the font
    FontBold bold = FontBold::No;
    std::int32_t halign = 0;
    std::int32_t valign = 0;
    bool ellipsis = false;  // trim with an ellipsis when the width is short
    FontId font = 0;
    FontItalic italic = FontItalic::No;
    Literal literal = Literal::No;
  };
  // Draws a string in its box: recorded as a glyph run on the GPU path;
  // laid out (cached), aligned, trimmed and clipped to the box or to its
  // overflow rectangle on the Direct2D path. Nothing for empty text or box.
  void DrawText(std::wstring_view text, const Rect& rect, const Color& color, const TextStyle& style);
  // Draws word-wrapped, top-aligned text (no italic, no ellipsis); the GPU
  // path records one glyph run per visible line of the layout.
  void DrawParagraph(std::wstring_view text, const Rect& rect, const Color& color, float size, FontBold bold,
                     std::int32_t halign, FontId font, Literal literal);
  std::size_t TextLayoutEntries() const;

  // The text-fit audit: while on, DrawText notes texts wider than their box
  // (whose centre lies in the audit rectangle, when it has a width).
  void SetTextFitAudit(bool on) { text_fit_audit_ = on; }
  bool TextFitAudit() const { return text_fit_audit_; }
  void SetTextFitRect(const Rect& rect) { text_fit_rect_ = rect; }
  const Rect& TextFitRect() const { return text_fit_rect_; }
  const std::vector<std::wstring>& TextFitMessages() const { return text_fit_messages_; }
  // The text checks of a host: switches the text-fit audit; switching it off
  // also empties the collected messages.
  void SetTextChecks(bool on) {
    text_fit_audit_ = on;
    if (!on) text_fit_messages_.clear();
  }
  // Moves the collected text-fit messages out; none are left behind.
  std::vector<std::wstring> TakeTextWarnings() {
    std::vector<std::wstring> taken;
    taken.swap(text_fit_messages_);
    return taken;
  }
  void AuditTextFit(std::wstring_view text, const Rect& rect, float size, FontBold bold, FontId font,
                    FontItalic italic, Literal literal);
  // Test seam: replaces the paint-suppression mask read at construction.
  void SetPaintSuppressionForTesting(std::uint32_t mask) { paint_suppression_ = mask; }

  // ---- Images, bitmaps, effects and icons ----
  // (see the image sources) Images are bitmaps of the Direct2D context. The
  // "image" suppression bit skips the Direct2D drawing of DrawImage,
  // DrawImageRegion and DrawBitmap; their records and counts still happen.
  //
  // A new image from BGRA pixels (pitch width * 4); 0 for null pixels, a
  // side below 1, no context or a failed bitmap (which issues no id).
  ImageId CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, ImageAlpha alpha);
  // The same from half-float RGBA pixels (8 bytes each), alpha ignored;
  // fewer than 2^29 pixels.
  ImageId CreateImageHalfFloat(const std::uint16_t* pixels, std::int32_t width, std::int32_t height);
  // From 16-bit RGB pixels (6 bytes each): each channel c / 65535, alpha 1.
  ImageId CreateImageFromRgb16(const std::uint16_t* pixels, std::int32_t width, std::int32_t height);
  // An image drawn by the callback on a transparent 96-DPI bitmap with an
  // identity transform and opacity 1; the painter's target, DPI, transforms
  // and opacities are restored afterwards, also when the callback throws.
  // 0 without a context, inside a pushed clip or for a side below 1.
  ImageId CreateImageFromDrawing(std::int32_t width, std::int32_t height,
                                 const std::function<void(Renderer&)>& draw);
  // Replaces the pixels of an image of the same size made from BGRA pixels;
  // ignored for half-float images and other sizes.
  void UpdateImage(ImageId id, const std::uint8_t* pixels, std::int32_t width, std::int32_t height);
  void DestroyImage(ImageId id);
  d2d::Bitmap* ImageBitmap(ImageId id) const;
  // Width and height in pixels; 0 x 0 for an unknown id.
  Size ImagePixelSize(ImageId id) const;
  // Whether the image holds premultiplied alpha (false for opaque, half-float
  // and unknown images).
  bool ImageIsPremultiplied(ImageId id) const;
  // Draws the image (or the source rectangle of it, in pixels, when its
  // sides are above 0) into rect at opacity. Counted before any test.
  void DrawImageRegion(ImageId id, const Rect& rect, const Rect* source, float opacity,
                       ImageInterpolation interpolation);
  // Draws the source rectangle of the image through a 5 x 4 colour matrix
  // (20 floats: the red, green, blue and alpha rows, then the offsets) on
  // straight alpha, scaled to rect. Nothing for an empty source.
  void DrawImageWithColorMatrix(ImageId id, const Rect& rect, const Rect& source, const float* matrix);
  // The same for extended-range images: the matrix works in linear light
  // (scRGB) and the result is converted to the display.
  void DrawWideImageWithColorMatrix(ImageId id, const Rect& rect, const Rect& source, const float* matrix);
  // Draws the image blurred (standard deviation in DIPs, hard border) at the
  // user-space origin; false without a context or the image's bitmap.
  bool DrawImageBlurred(ImageId id, float deviation);
  // Draws sprites of the image; those with an empty destination are skipped.
  void DrawSprites(ImageId id, const ImageSprite* sprites, std::size_t count, ImageInterpolation interpolation);
  // Draws a caller's bitmap through the per-key cache (above 512 keys it is
  // cut back to the 384 most recently drawn), or tiles it over rect.
  void DrawBitmap(const BitmapView& view, const Rect& rect);
  // Keys in the bitmap-view cache, and bitmaps created or refreshed for it.
  std::size_t BitmapViewCount() const;
  bool HasBitmapView(std::uint64_t key) const;
  std::uint64_t BitmapViewUploads() const;

  // Textures of the shared Direct3D 11 device, drawn through bitmaps over
  // the texture's memory (no copy). A half-float texture of exactly
  // width x height becomes an image; 0 otherwise or without a context.
  ImageId CreateImageFromTexture(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height);
  // Draws a B8G8R8A8 texture of width x height into rect, turned about the
  // rect's centre as orientation says (a quarter turn swaps the drawn
  // rectangle's sides). Nothing for a null texture, a side below 1 or an
  // empty rect; every other call counts as an external draw, and one that
  // cannot be made as a failure: on Direct2D one without a context; with a
  // GPU renderer one that finds no shared fence of the graphics device, a
  // texture of another size or format, or a failed opening or fence wait.
  // The GPU renderer opens the texture once (through the graphics device's
  // registry when the texture is filed there) and draws it after the
  // device's last signalled fence value.
  void DrawExternalTexture(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height, const Rect& rect,
                           float opacity, TextureOrientation orientation);
  // The same for the source rectangle (pixels) of the texture, clipped to rect.
  void DrawExternalTextureRegion(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                 const Rect& rect, const Rect& source, float opacity, TextureOrientation orientation);
  // With a GPU renderer and more than 12 external textures opened, lets go
  // of those not drawn in the last 240 presents.
  void PruneGpuTextures();
  std::uint64_t ExternalDraws() const { return external_draws_; }
  std::uint64_t ExternalDrawFailures() const { return external_failures_; }

  // Images built into the program (RCDATA resources, decoded once). A
  // resource that is missing or cannot be decoded gives null (or 0 x 0) and
  // is looked up again on the next call.
  const DecodedImage* ResourceImage(std::int32_t resource);
  d2d::Bitmap* ResourceBitmap(std::int32_t resource);
  Size ImageSize(std::int32_t resource);
  void DrawImage(std::int32_t resource, const Rect& rect, float opacity);

  // The display's colour context; null means the display is treated as sRGB
  // (always so here: no display profile can be read). Probed once until
  // ResetColorProfile or a release of the device resources.
  d2d::ColorContext* DisplayColorContext();
  void ResetColorProfile();
  // Build the colour-management effects of the two colour-matrix paths on
  // first use; false when an effect or colour context cannot be made.
  bool EnsureImageColorEffects();
  bool EnsureImageOutputEffects();

  // ---- Waveforms and spectrograms ----
  // An amplitude waveform, one bar per DIP column, over a rounded background;
  // a playhead (fraction 0..1 of the width) as a 1.5-DIP line.
  void DrawWaveform(const Rect& rect, const float* samples, std::uint64_t count, const Color& color,
                    const Color& background, float playhead);
  // A waveform of min / max / RMS peaks, one column per DIP.
  void DrawPeakWaveform(const Rect& rect, const WaveformPeak* peaks, std::uint64_t count, const Color& color);
  // Draws prepared columns: one sprite batch, else two cached geometries
  // (8 slots), else one rectangle fill per bar.
  void DrawWaveformColumns(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                           const Color& color);
  void FillWaveformColumns(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                           const Color& outer, const Color& inner);
  // Intensities (width x height, rows top first, clamped to 0..1) through
  // the spectrogram colour map over a rounded background with an outline;
  // cached per key and recomputed when the version or size changes. Key 0
  // draws the background only.
  void DrawSpectrogram(const Rect& rect, const float* values, std::uint64_t width, std::uint64_t height,
                       std::uint64_t version, std::uint64_t key);
  // Colour-map computations of the spectrogram cache since construction.
  std::uint64_t SpectrogramBuilds() const { return spectrogram_builds_; }
  // Valid slots of the waveform geometry cache.
  std::size_t WaveformGeometryCount() const;
  // Geometry pairs built for that cache since construction.
  std::uint64_t WaveformGeometryBuilds() const { return waveform_geometry_builds_; }

  // ---- Icons ----
  // Draws a static SVG text (UTF-8, null-terminated) scaled to fit rect and
  // centred, every plain colour tinted with color (alpha 1) at the current
  // opacity times color's alpha. Documents are cached by the text's address.
  void DrawIcon(const char* svg, const Rect& rect, const Color& color);
  std::size_t IconDocumentCount() const;

  // The recorder of the GPU frame in progress, or null.
  render::PrimitiveRecorder* CurrentRecorder() const { return current_recorder_; }
  // Test seam: makes the recorder current (null ends it) and resets the
  // transform and opacity stacks to their base entries, as a frame start
  // does, so that an element tree paints into an inspectable recording.
  void SetCurrentRecorderForTesting(render::PrimitiveRecorder* recorder);

 protected:
  // Text-fit audit: switch, rectangle and messages (filled by text drawing).
  bool text_fit_audit_ = false;
  Rect text_fit_rect_{};
  std::vector<std::wstring> text_fit_messages_;

 private:
  // ---- Private: binding, frames, counters and stacks ----
  void ResetStacks();
  void StoreDpi(float dpi);
  void ApplyContextSettings();
  void ReleaseTarget();
  bool AttachBackBuffer();
  void PopLeftOverClips();
  void UnlockDevice();
  bool LockDevice();
  bool FillCapture(FrameCapture* capture, std::vector<std::uint8_t>&& pixels, std::uint32_t width,
                   std::uint32_t height) const;
  bool TargetIsPremultiplied() const;
  bool CopyTargetToSnapshot();
  bool EndOffscreenFrame(const wchar_t* png_path, FrameCapture* capture);
  bool EndWindowFrame(const wchar_t* png_path, FrameCapture* capture);
  // The GPU sides of binding and frames.
  bool AttachGpuWindow();
  void InstallGpuRenderer(std::unique_ptr<render::GpuUiRenderer> renderer);
  void ParkContext();
  // A fresh sprite batch and its white pixel on the context; binding goes on
  // without them.
  void CreateSpriteBatch();
  bool BeginGpuFrame();
  bool EndGpuFrame(const wchar_t* png_path, FrameCapture* capture);
  FrameResult SaveGpuFrameToPng(const wchar_t* path);
  // GPU images: the texture of 4-byte pixels under key (opaque pixels go up
  // with alpha 255, as Direct2D ignores their alpha bytes), the texture
  // index or all bits on failure; an image record with its texture.
  std::uint32_t UploadGpuImage(std::uint64_t key, const std::uint8_t* pixels, std::int32_t width,
                               std::int32_t height, std::uint64_t version, bool premultiplied);
  ImageId CreateGpuImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, bool wide,
                         bool premultiplied);
  // After a frame ends: a presented probed frame becomes the known one; any
  // other frame leaves nothing known.
  void SettleDamageProbe(bool presented);
  // The device pixels that rect (DIPs under the current transform) covers.
  PixelRect DevicePixels(const Rect& rect) const;

  std::unique_ptr<Direct2DObjects> d2d_;
  // The GPU back end: its renderer and the recorder of the frame in progress.
  std::unique_ptr<render::GpuUiRenderer> gpu_renderer_;
  render::PrimitiveRecorder* frame_recorder_ = nullptr;
  win32::HWND window_ = nullptr;
  bool offscreen_ = false;
  bool device_lock_held_ = false;
  std::uint64_t external_draws_ = 0;
  std::uint64_t external_failures_ = 0;
  bool skip_next_present_ = false;
  std::int32_t try_lock_frames_ = 0;
  std::uint64_t device_busy_frames_ = 0;
  std::uint64_t lock_attempts_ = 0;
  std::uint64_t lock_wait_micros_ = 0;
  std::uint64_t gpu_recoveries_ = 0;
  std::uint64_t clip_depth_ = 0;
  std::uint64_t clip_imbalance_ = 0;
  std::uint64_t device_generation_ = 0;
  // Damage probes: the probe's recorder and digests, the presented frame's
  // digests, and the state a probe suspends.
  std::unique_ptr<render::PrimitiveRecorder> probe_recorder_;
  std::vector<RecordDigest> probe_digests_;
  std::vector<RecordDigest> presented_digests_;
  std::uint64_t unrecorded_draws_ = 0;
  std::uint64_t presented_unrecorded_draws_ = 0;
  render::PrimitiveRecorder* probe_saved_recorder_ = nullptr;
  std::uint32_t probe_saved_suppression_ = 0;
  std::uint32_t probe_clear_ = 0;
  PixelRect frame_region_{};
  PixelRect probe_added_damage_{};  // what AddProbeDamage reported this probe
  std::uint64_t frames_begun_ = 0;
  bool probing_ = false;
  bool probed_ = false;          // this frame had a probe whose digests stand
  bool frame_clipped_ = false;   // this frame draws inside frame_region_ only
  bool presented_known_ = false;
  double last_present_ms_ = 0;
  DeviceTimings timings_;
  vx::ui::TextCounters text_counters_;

  // Read once per process at construction.
  std::uint32_t paint_suppression_ = 0;
  bool text_cost_timing_ = false;
  bool draw_counting_ = false;
  render::PrimitiveRecorder* current_recorder_ = nullptr;
  // Copied from DefaultDeviceLockTimeout at construction (microseconds).
  std::int32_t lock_timeout_ = 2000;
  vx::ui::DrawCounters counters_;
  // Each entry is the complete opacity; the base entry 1.0 is never popped.
  std::vector<float> opacities_;
  float dpi_ = 96;
  float dpi_scale_ = 1;
  std::uint32_t pixel_width_ = 1;   // never 0
  std::uint32_t pixel_height_ = 1;  // never 0
  std::int32_t sync_interval_ = 1;
  GraphicsDeviceProvider* device_provider_ = nullptr;
  // Each entry is the complete transform to target DIPs; the base identity
  // is never popped.
  std::vector<Transform> transforms_;

  // ---- Text: format caches (see the text sources) ----
  struct TextCaches;
  // Empties every text cache; called where device resources are released
  // and when the DPI changes.
  void ClearTextCaches();
  TextCaches& Text();
  std::shared_ptr<TextCaches> text_caches_;
  bool translate_text_ = true;
  std::uint64_t measure_hits_lifetime_ = 0;
  std::wstring trimmed_text_;
  TextLayoutCache& Layouts();
  std::shared_ptr<TextLayoutCache> text_layouts_;
  // Draws a laid-out text at the box's corner: clipped to the box when the
  // clip is no taller, else inside the clip pushed as a painter clip.
  void DrawLayoutClipped(const dwrite::TextLayout& layout, const Rect& rect, const Rect& clip,
                         d2d::SolidColorBrush* brush);
  void RecordParagraphLines(const dwrite::TextLayout& layout, const std::wstring& text, const Rect& rect,
                            const Rect& clip, const Color& color, float size, FontBold bold, std::int32_t halign,
                            FontId font);

  // ---- Shape, pattern, dash, gradient, polyline and shadow state ----
  struct ShapeResources;
  // Made on first use; dropped with the device resources.
  ShapeResources& Shapes();
  bool ShapeSuppressed(std::uint32_t bit) const { return (paint_suppression_ & bit) != 0; }
  d2d::BitmapBrush* PatternBrush(std::uint32_t pattern, const Color& foreground, const Color& background,
                                 float cell_scale);
  void RecordDashedLine(Point a, Point b, const Color& color, float width, float dash, float offset,
                        std::int32_t cap_style);
  void RecordDashedRect(const Rect& rect, const Color& color, float width, float dash, float offset);
  // The dither overlay of gradient fills, its scale and opacity updated; null
  // without a target or when it cannot be made.
  d2d::BitmapBrush* GradientDitherBrush();
  enum class BandKind { Color, Spectrum };
  void FillBand(const Rect& rect, Point start, Point end, const Color& color, float strength, BandKind kind);
  enum class PointList { Strip, Segments };
  // A stroked point list's geometry, from the cache when it may be; null on
  // failure.
  std::shared_ptr<d2d::PathGeometry> CachedPathGeometry(const Point* points, std::size_t count, PointList list,
                                                        GeometryCaching caching);
  d2d::StrokeStyle* RoundStrokeStyle();
  bool StrokePointList(const Point* points, std::size_t count, const Color& color, float width, PointList list,
                       LineCaps caps, GeometryCaching caching);
  void RecordConvexPolygon(const Point* points, std::size_t count, const Color& color);
  std::shared_ptr<ShapeResources> shape_resources_;
  // The accent strokes' fallbacks and gradients.
  void StrokeClosedEdges(const Point* points, std::size_t count, const Color& color, float width);
  void RecordClosedEdges(const Point* points, std::size_t count, const Color& color, float width);
  d2d::LinearGradientBrush* ShimmerBrush(const Color& c1, const Color& c2);
  void DrawGlowPasses(const Rect* rect, float radius, d2d::PathGeometry* path, float width, float time);
  d2d::LinearGradientBrush* BeginGradientOutline(const Rect& rect, float radius, float width, std::uint32_t tag,
                                                 d2d::LinearGradientBrush* (Renderer::*brush)());
  void FinishGradientOutline(const Rect& rect, float radius, float width, d2d::LinearGradientBrush* brush);

  // ---- Images, waveforms, spectrograms and icons ----
  struct PictureResources;
  PictureResources& Pictures();
  const PictureResources* PicturesIfAny() const { return picture_resources_.get(); }
  // Drops every device object of the pictures (image bitmaps, caches,
  // effects); image records and the waveform geometries stay.
  void ReleasePictureDeviceObjects();
  bool ImagesSuppressed() const;
  void DrawBitmapTiled(const BitmapView& view, const Rect& rect);
  void DrawExternalTextureOn(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height, const Rect& rect,
                             const Rect* source, float opacity, TextureOrientation orientation);
  // The GPU side of the above: false when the draw cannot be made.
  bool DrawExternalTextureOnGpu(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                const Rect& rect, const Rect* source, float opacity, TextureOrientation orientation);
  // Forgets the GPU renderer's external textures (the renderer goes).
  void ForgetGpuExternalTextures();
  void DrawColorMatrixChain(ImageId id, const Rect& rect, const Rect& source, const float* matrix, bool wide);
  bool DrawColumnSprites(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                         const Color& outer, const Color& inner);
  bool DrawColumnGeometries(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                            const Color& outer, const Color& inner);
  ImageId FileImage(std::shared_ptr<d2d::Bitmap> bitmap, std::int32_t width, std::int32_t height, bool wide,
                    bool premultiplied);
  std::shared_ptr<PictureResources> picture_resources_;
  std::uint64_t spectrogram_builds_ = 0;
  std::uint64_t waveform_geometry_builds_ = 0;
};

// ---- Free functions: waveforms, icons, accents and numeric text ----

// The peak range of the fractional block range start..end: the extremes
// over whole blocks, or an interpolation at the midpoint when the range is
// shorter than one block. All zeros for no peaks.
WaveformPeak ReducePeakRange(const WaveformPeak* peaks, std::uint64_t count, float start, float end);
// The bars of one column; bars are at least one device pixel high.
WaveformBars WaveformColumnBars(const Rect& rect, const WaveformColumn& column, float dpi_scale,
                                BarWidening widen);
// The spectrogram colour of an intensity (clamped to 0..1) as 0xFFRRGGBB.
std::uint32_t SpectrogramColorMap(float value);
// The width and height of an SVG text's viewBox; 24 x 24 without one, when
// it cannot be read or when a side is not above 0.
Size ParseSvgViewBoxSize(const char* svg);
// Prepares an icon element and its descendants for tinting: plain fill and
// stroke colours become the current colour. A size above 0 marks the root,
// which also gets its width and height and, without a fill of its own, the
// current colour as its fill.
void PrepareSvgElement(d2d::SvgElement* element, Size size);

// Colour helpers of the accent strokes, on all four components:
// a + (b - a) * t, and c + (1 - c) * t.
Color LerpColor(const Color& a, const Color& b, float t);
Color LightenColor(const Color& c, float t);
// Turns the brush's axis about the box's centre: angle = fmod(time x rate,
// 2 pi), the axis as long as the box's diagonal.
void SetRotatingAxis(d2d::LinearGradientBrush* brush, const Rect& box, float time, float rate);
// The spectrum's axis (rate 0.55 per second), at time 0 with motion off.
void SetSpectrumAxis(d2d::LinearGradientBrush* brush, const Rect& box, float time);
// The corner radii of a polygon glow: min(corner_radius, 0.49 x the shorter
// edge) at clockwise (convex) turns between edges longer than 1; 0 (sharp)
// elsewhere.
std::vector<float> GlowCornerRadii(const Point* points, std::size_t count, float corner_radius);
// The shimmer's band: 0.55 x the line, at most 160 and at least 72 DIPs at
// the UI scale.
float ShimmerBandLength(float line_length, float ui_scale);

// Draws a short numeric string (space, + - . / : and digits, at most 64
// units) cell by cell inside one clip, so that any such string reuses the
// layouts of single characters; other text goes to DrawText with an ellipsis.
void DrawNumericText(Renderer& renderer, std::wstring_view text, const Rect& rect, const Color& color,
                     float size, FontBold bold, std::int32_t halign, std::int32_t valign, FontId font,
                     FontItalic italic);
// Whether text is drawn aliased: pixel-text themes at a whole effective scale.
bool UsesAliasedText(float dpi_scale);

}  // namespace vx::ui
