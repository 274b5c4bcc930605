// The per-window painter: its defaults, DPI and size, its back-end switches
// and its clip, transform and opacity stacks, which it mirrors to the
// recorder of the GPU frame in progress. Drawing operations build on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/foundation/base/geometry.h"
#include "toolkit/foundation/base/transform.h"

namespace vx::ui {

class GraphicsDeviceProvider;
namespace render {
class PrimitiveRecorder;
}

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
};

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

  // DPI becomes the larger of dpi and 96 (NaN gives 96); scale = DPI / 96.
  void SetDpi(float dpi);
  float Dpi() const { return dpi_; }
  float DpiScale() const { return dpi_scale_; }
  // Pixel size divided by the DPI scale (a scale of 0 or less counts as 1).
  Size SizeInDips() const;
  // A 0 becomes 1.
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
  const DrawCounters& Counters() const { return counters_; }
  std::uint32_t PaintSuppression() const { return paint_suppression_; }
  bool TextCostTiming() const { return text_cost_timing_; }
  std::int32_t LockTimeout() const { return lock_timeout_; }

  // Restricts drawing to the rectangle (in current coordinates) intersected
  // with the current clip, until the matching PopClip.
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
  void ResetStacks();

  // Read once per process at construction.
  std::uint32_t paint_suppression_ = 0;
  bool text_cost_timing_ = false;
  bool draw_counting_ = false;
  render::PrimitiveRecorder* current_recorder_ = nullptr;
  // Copied from DefaultDeviceLockTimeout at construction (microseconds).
  std::int32_t lock_timeout_ = 2000;
  DrawCounters counters_;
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
};

}  // namespace vx::ui
