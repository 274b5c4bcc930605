// The waveform view's setters, selection and playhead rules, pointer, key
// and context-menu input, loading animation and painting.
#include "toolkit/controls/waveform_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/spectrogram.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Setters and input handlers store the playhead and the selected range as fractions of the content
// width and request a repaint, and OnPaint turns those fractions back into coordinates. A press
// runs from OnPointerDown through OnPointerMove to OnPointerUp or OnPointerCancel, with shared
// flags deciding whether it becomes a click, a new range or a drag-out. Changes to samples,
// display mode or loading state pass through UpdateAnimation, which decides whether Tick should
// advance the placeholder. User gestures report through the callbacks, while SetPlayhead and
// SetSelection stay silent so an owner can call them without hearing an echo.
constexpr std::uint32_t kModShiftBit = 2;
// The selection must span this much of the width to count.
constexpr float kMinimumSelection = 0.0001f;
// Pixels the pointer must travel before a press becomes a drag.
constexpr float kDragThreshold = 4;
// Seconds after which Tick starts again from zero. Near this value neighbouring floats lie about
// 0.008 apart, so a much larger time would swallow the small steps of single frames.
constexpr float kAnimationWrap = 100000;
constexpr std::uint64_t kMaxLoadingLanes = 32;

// NaN is tested first because std::clamp would hand it back unchanged, and a NaN position never
// compares equal or inside a range.
float ClampFraction(float value) { return std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f); }

// Linear blend of the four channels, alpha included: 0 gives the first colour, 1 the second. The
// factor is not clamped, so callers keep it within 0..1.
Color Mix(const Color& from, const Color& to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

struct GridLine {
  float frequency;
  const wchar_t* label;
};
// Candidate lines for the spectrogram; OnPaint skips those outside the image's own frequency
// range.
constexpr GridLine kGridLines[] = {{100, L"100 Hz"}, {1000, L"1 kHz"}, {10000, L"10 kHz"}};

}  // namespace

void PaintLoadingAnimation(Renderer& renderer, const Rect& rect, std::uint64_t lanes, float time,
                           const Color& colour) {
  // Written as negated comparisons so that a NaN size returns here too, as zero and negative sizes
  // do.
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const std::uint64_t lane_count = std::clamp<std::uint64_t>(lanes, 1, kMaxLoadingLanes);
  const float s = UiScale();
  // Half the width of one highlight: 24% of the view, at least 72 scaled units, but at most 46% of
  // the view. At scale 1 a width of 200 gives 72 / 2 = 36, while a width of 100 is held to 46 / 2
  // = 23.
  const float hw = std::min(std::max(0.24f * rect.width, 72 * s), 0.46f * rect.width) / 2;
  float t = 0;
  // The fixed pose used with motion off: the highlights stand 68% of the way in.
  float e = 0.68f;
  if (MotionEnabled()) {
    t = std::max(time, 0.0f);
    // Squaring the sine gives a smooth 0 to 1 to 0 sweep every 2.6 seconds, with no jump where
    // fmod wraps because both ends are 0. The 0.65 offset starts time 0 halfway, as sin(pi / 4)
    // squared is 0.5.
    const double sweep = std::sin(std::numbers::pi * std::fmod(static_cast<double>(t) + 0.65, 2.6) / 2.6);
    e = static_cast<float>(sweep * sweep);
  }
  const float cx = rect.x + rect.width / 2;
  const float a_from = rect.x - 0.72f * hw;
  const float b_from = rect.x + rect.width + 0.72f * hw;
  // At sweep 0 the highlights are centred outside the left and right edges; at 1 they stop 0.28 of
  // a half width on either side of the middle, so they overlap without merging into one.
  const float centres[2] = {a_from + e * ((cx - 0.28f * hw) - a_from), b_from + e * ((cx + 0.28f * hw) - b_from)};
  const float step = std::max(6 * s, 3.0f);
  const float bar_width = std::max(2 * s, 1.0f);
  const float lane_height = rect.height / static_cast<float>(lane_count);
  const float phase = 1.7f * t;
  const float right = rect.x + rect.width;

  renderer.PushClip(rect);
  for (std::uint64_t k = 0; k < lane_count; ++k) {
    const float centre_y = rect.y + (static_cast<float>(k) + 0.5f) * lane_height;
    for (std::uint64_t i = 0;; ++i) {
      // Computed from the index instead of adding the step repeatedly, so rounding errors do not
      // build up across a wide view.
      const float bx = rect.x + static_cast<float>(i) * step;
      if (!(bx < right)) break;
      const float m = bx + bar_width / 2;
      float f = 0;
      for (const float p : centres) {
        const float d = std::abs(m - p) / std::max(hw, 1.0f);
        // A raised cosine: 1 at the highlight's centre, 0.5 halfway out and 0 at its edge, so bars
        // fade in without a visible border.
        if (d < 1) f += 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * d);
      }
      // Overlapping highlights add up. Fully converged, the middle would reach about 1.64, so the
      // sum is capped before it drives height and opacity.
      f = std::min(f, 1.0f);
      const float wave = 0.82f + 0.18f * std::sin((bx - rect.x) / std::max(step, 1.0f) * 1.15f + phase +
                                                  0.65f * static_cast<float>(k));
      // This is half the bar's height, measured from the lane's centre line. At full highlight and
      // full ripple it is 0.34 of the lane, so the bar covers at most 68% of it, and the 0.08
      // floor keeps a thin bar where no highlight falls.
      const float h = wave * (0.08f + 0.92f * f) * 0.34f * lane_height;
      renderer.FillRect({bx, centre_y - h, std::min(bar_width, right - bx), 2 * h},
                        WithAlpha(colour, 0.1f + 0.42f * f));
    }
  }
  renderer.PopClip();
}

WaveformView::WaveformView() {
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusMedium));
  SetFocusable(true);
}

WaveformView::~WaveformView() {
  // Emptying the callbacks releases whatever they captured while the view's fields and base
  // classes still exist.
  ContextMenuCallback = nullptr;
  DragOutEndCallback = nullptr;
  DragOutCallback = nullptr;
  SelectionCallback = nullptr;
  PositionCallback = nullptr;
}

void WaveformView::SetSamples(std::vector<float> samples) {
  Samples = std::move(samples);
  // The stereo lanes must go, since PaintWaveforms prefers them over the mono series whenever both
  // are filled.
  LeftSamples.clear();
  RightSamples.clear();
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

// Both lanes need samples to be shown. If either is empty, painting falls back to the mono series
// kept from SetSamples.
void WaveformView::SetStereoSamples(std::vector<float> left, std::vector<float> right) {
  LeftSamples = std::move(left);
  RightSamples = std::move(right);
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetSpectrogramSamples(const std::vector<float>& samples, std::uint16_t channels,
                                         std::uint32_t rate) {
  SetSpectrogramSamples(samples.data(), samples.size(), channels, rate);
}

void WaveformView::SetSpectrogramSamples(const float* samples, std::size_t count, std::uint16_t channels,
                                         std::uint32_t rate) {
  SpectrogramImage image;
  // The old buffer goes into the image so its storage is available for the new values; Spectrogram
  // has no dependable content until it is moved back below.
  image.values = std::move(Spectrogram);
  // A new revision is taken even if no image results, so the renderer is never given changed
  // values under an old number.
  SpectrogramRevision = NextImageRevision();
  // The frequency bounds change only on success, whereas values, width and height are taken over
  // either way.
  if (ComputeSpectrogram(samples, count, channels, rate, image)) {
    MinimumFrequency = image.min_frequency;
    MaximumFrequency = image.max_frequency;
  }
  Spectrogram = std::move(image.values);
  SpectrogramWidth = image.width;
  SpectrogramHeight = image.height;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetShowSpectrogram(bool show) {
  if (show == ShowSpectrogram) return;
  ShowSpectrogram = show;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetLoading(bool loading) {
  // Returning on an equal flag keeps repeated calls during one load from restarting the animation.
  if (loading == Loading) return;
  Loading = loading;
  AnimationTime = 0;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetPlayhead(float fraction) {
  const float p = ClampFraction(fraction);
  if (p == Position) return;
  Position = p;
  Invalidate(kDirtyPaint);
}

void WaveformView::Seek(Point point) {
  Position = FractionAtX(point.x);
  Invalidate(kDirtyPaint);
  // Called after the position is stored, so an owner reading the view from the callback sees the
  // new value.
  if (PositionCallback) PositionCallback(Position);
}

void WaveformView::SetSelection(float a, float b) {
  const float x = ClampFraction(a);
  const float y = ClampFraction(b);
  const float lo = std::min(x, y);
  const float hi = std::max(x, y);
  // Passing (-1, -1) also lands here, because both ends clamp to 0 and the span is empty. Likewise
  // 0.5 and 0.50005 span 0.00005 and clear the selection.
  if (hi - lo < kMinimumSelection) {
    if (SelectionStart < 0 && SelectionEnd < 0) return;
    SelectionStart = SelectionEnd = -1;
    Invalidate(kDirtyPaint);
    return;
  }
  if (lo == SelectionStart && hi == SelectionEnd) return;
  SelectionStart = lo;
  SelectionEnd = hi;
  Invalidate(kDirtyPaint);
}

void WaveformView::ClearSelectedRange() {
  if (SelectionStart < 0 && SelectionEnd < 0) return;
  SelectionStart = SelectionEnd = -1;
  Invalidate(kDirtyPaint);
}

bool WaveformView::ShowsPlaceholder() const { return Loading && !HasContent(); }

// Must run again whenever loading, content or display mode changes, as the setters here do.
// Visibility and the motion setting are read afresh at each call.
void WaveformView::UpdateAnimation() {
  if (ShowsPlaceholder() && IsEffectivelyVisible() && MotionEnabled()) {
    Register();
  } else {
    Unregister();
  }
}

// Resets the gesture only; the selected range keeps the ends it last had.
void WaveformView::ClearPointerFlags() {
  Pressed = Selecting = PressedInSelection = DraggingOut = false;
  SetPressed(false);
}

bool WaveformView::EndDragOut() {
  if (!DraggingOut) return false;
  ClearPointerFlags();
  return true;
}

float WaveformView::FractionAtX(float x) const {
  const Rect content = ContentBounds();
  // With content starting at 10 and 200 wide, x = 60 gives 50 / 200 = 0.25, and x = 5 clamps to 0.
  // The lower bound of 1 on the divisor covers a view that has no width yet.
  return std::clamp((x - content.x) / std::max(1.0f, content.width), 0.0f, 1.0f);
}

bool WaveformView::HasContent() const {
  // One stereo lane alone is not content, and a spectrogram counts only while it is shown. That is
  // why SetShowSpectrogram has to re-evaluate the animation.
  return !Samples.empty() || (!LeftSamples.empty() && !RightSamples.empty()) ||
         (ShowSpectrogram && !Spectrogram.empty());
}

bool WaveformView::Tick(double seconds) {
  // Repeats UpdateAnimation's conditions because visibility or the motion setting may have changed
  // since the view registered.
  if (!ShowsPlaceholder() || !IsEffectivelyVisible() || !MotionEnabled()) return false;
  AnimationTime += static_cast<float>(seconds);
  if (AnimationTime > kAnimationWrap) AnimationTime = 0;
  Invalidate(kDirtyPaint);
  return true;
}

bool WaveformView::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || DraggingOut || !IsEffectivelyEnabled()) return false;
  Pressed = true;
  Selecting = false;
  SetPressed(true);
  Anchor = FractionAtX(event.position.x);
  // A press inside the range is a possible drag-out only if an owner can handle one; otherwise it
  // starts a new selection like any other press. The range itself stays untouched until the
  // pointer moves far enough or is released.
  PressedInSelection = DragOutCallback && HasSelection() && Anchor >= SelectionStart && Anchor <= SelectionEnd;
  return true;
}

bool WaveformView::OnPointerMove(const PointerEvent& event) {
  if (!Pressed) return false;
  const float f = FractionAtX(event.position.x);
  // Converts the pixel threshold to a fraction, the unit of the anchor: 4 pixels in a 400 wide
  // view is 0.01.
  const float threshold = kDragThreshold / std::max(1.0f, ContentBounds().width);
  const bool beyond = std::abs(f - Anchor) > threshold;
  if (PressedInSelection && beyond) {
    // Cleared before the callback runs, so a pointer move arriving during it stops at the first
    // test and cannot start a second drag-out.
    Pressed = PressedInSelection = false;
    if (DragOutCallback && DragOutCallback(SelectionStart, SelectionEnd)) {
      DraggingOut = true;
    } else {
      SetPressed(false);
    }
    return true;
  }
  // The threshold only guards the start. Once selecting, the range follows the pointer even back
  // towards the anchor.
  if (!Selecting) {
    if (!beyond) return true;
    Selecting = true;
  }
  // The anchor stays fixed and the other end follows, so dragging left from 0.6 to 0.2 stores 0.2
  // to 0.6.
  SelectionStart = std::min(Anchor, f);
  SelectionEnd = std::max(Anchor, f);
  Invalidate(kDirtyPaint);
  return true;
}

bool WaveformView::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1) return false;
  // Tested before Pressed, which OnPointerMove already cleared when the drag-out began.
  if (DraggingOut) {
    DraggingOut = false;
    SetPressed(false);
    if (DragOutEndCallback) DragOutEndCallback();
    return true;
  }
  if (!Pressed) return false;
  if (!Selecting) {
    Pressed = PressedInSelection = false;
    SetPressed(false);
    // A click drops the selection first and then moves the playhead, so an owner hears the two
    // callbacks in that order.
    if (HasSelection()) {
      ClearSelectedRange();
      if (SelectionCallback) SelectionCallback(-1, -1);
    }
    Position = FractionAtX(event.position.x);
    Invalidate(kDirtyPaint);
    if (PositionCallback) PositionCallback(Position);
    return true;
  }
  Pressed = PressedInSelection = Selecting = false;
  SetPressed(false);
  // OnPointerMove has kept both ends current, so the release only reports them and does not use
  // its own position.
  if (SelectionCallback) SelectionCallback(SelectionStart, SelectionEnd);
  return true;
}

bool WaveformView::OnPointerCancel(const PointerEvent&) {
  if (DraggingOut) {
    ClearPointerFlags();
    if (DragOutEndCallback) DragOutEndCallback();
    return true;
  }
  if (!Pressed) return false;
  ClearPointerFlags();
  return true;
}

// The callback runs even if clamping leaves the playhead where it was, for example Left pressed at
// 0.
void WaveformView::MovePlayhead(float fraction) {
  Position = std::clamp(fraction, 0.0f, 1.0f);
  if (PositionCallback) PositionCallback(Position);
  Invalidate(kDirtyPaint);
}

bool WaveformView::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  if (event.virtual_key == kKeyEscape) {
    // Escape is claimed only during a drag-out, leaving it unhandled at other times. Going through
    // OnPointerCancel makes sure DragOutEndCallback is called.
    if (!DraggingOut) return false;
    PointerEvent cancel;
    cancel.button = 1;
    return OnPointerCancel(cancel);
  }
  const bool fine = (event.modifiers & kModShiftBit) != 0;
  // Turns seconds into a fraction: with a duration of 200, an arrow moves 5 / 200 = 0.025, or
  // 0.005 with Shift. Without a positive duration the steps are 5% and 1% of the width.
  const double step = Duration > 0 ? (fine ? 1.0 : 5.0) / Duration : (fine ? 0.01 : 0.05);
  switch (event.virtual_key) {
    case kKeyLeft:
      MovePlayhead(static_cast<float>(Position - step));
      return true;
    case kKeyRight:
      MovePlayhead(static_cast<float>(Position + step));
      return true;
    case kKeyHome:
      MovePlayhead(0);
      return true;
    case kKeyEnd:
      MovePlayhead(1);
      return true;
    case kKeyDelete:
      if (!HasSelection()) return false;
      ClearSelectedRange();
      if (SelectionCallback) SelectionCallback(-1, -1);
      return true;
    default:
      return false;
  }
}

bool WaveformView::OnContextMenu(Point point) {
  if (!ContextMenuCallback) return false;
  const float f = FractionAtX(point.x);
  // Done before the callback, so a menu opened outside the range finds no selection, while one
  // opened inside it can act on the range.
  if (HasSelection() && (f < SelectionStart || f > SelectionEnd)) ClearSelectedRange();
  Focus();
  ContextMenuCallback(point, f);
  return true;
}

std::uint32_t WaveformView::CursorAt(Point point, std::uint32_t) {
  // Uses the same conditions as OnPointerDown, so the hand appears where a press could start a
  // drag-out.
  if (!DragOutCallback || !HasSelection()) return 0;
  const float f = FractionAtX(point.x);
  return f >= SelectionStart && f <= SelectionEnd ? kCursorHand : 0;
}

Size WaveformView::OnMeasure(const SizeConstraints& constraints) {
  const float explicit_height = ExplicitSize().height;
  const float height = explicit_height > 0 ? explicit_height : 64 * UiScale();
  // A limit of 1e8 or more counts as unbounded, where filling the available width would make no
  // sense, so 200 is used.
  const float width = constraints.max_width >= 1e8f ? 200.0f : constraints.max_width;
  return constraints.Clamp({width, height});
}

void WaveformView::PaintWaveforms(Renderer& renderer, const Rect& area, const Color& wave,
                                  const Color& background) {
  // A position outside 0..1 keeps the renderer from drawing a playhead; OnPaint draws its own
  // afterwards, once, over both lanes.
  constexpr float kNoPlayhead = -1;
  if (LeftSamples.empty() || RightSamples.empty()) {
    renderer.DrawWaveform(area, Samples.data(), Samples.size(), wave, background, kNoPlayhead);
    return;
  }
  // Leaves a gap of 2 between the lanes: a height of 102 gives two lanes of 50, the second
  // starting at 52. OnPaint repeats this sum to place the channel letters.
  const float lane = (area.height - 2) / 2;
  renderer.DrawWaveform({area.x, area.y, area.width, lane}, LeftSamples.data(), LeftSamples.size(), wave, background,
                        kNoPlayhead);
  renderer.DrawWaveform({area.x, area.y + lane + 2, area.width, lane}, RightSamples.data(), RightSamples.size(), wave,
                        background, kNoPlayhead);
}

void WaveformView::OnPaint(Renderer& renderer) {
  const Rect a = ContentBounds();
  const Color selection_colour = ThemeColorNumber(theme_number::kWarning);
  const Rect selection = HasSelection()
                             ? Rect{a.x + SelectionStart * a.width, a.y, (SelectionEnd - SelectionStart) * a.width, a.height}
                             : Rect{};
  const auto selection_edges = [&] {
    renderer.DrawLine({selection.x, a.y}, {selection.x, a.y + a.height}, selection_colour, 1);
    renderer.DrawLine({selection.x + selection.width, a.y}, {selection.x + selection.width, a.y + a.height},
                      selection_colour, 1);
  };
  const bool placeholder = ShowsPlaceholder();
  if (placeholder) {
    renderer.FillRoundedRect(a, 4, ThemeColorNumber(theme_number::kPlotBackground));
    PaintLoadingAnimation(renderer, a, 1, AnimationTime, ThemeColorNumber(theme_number::kInfo));
  } else if (!ShowSpectrogram) {
    const Color wave = ThemeColorNumber(theme_number::kInfo);
    const Color background = ThemeColorNumber(theme_number::kPlotBackground);
    PaintWaveforms(renderer, a, wave, background);
    if (!LeftSamples.empty() && !RightSamples.empty()) {
      const float lane = (a.height - 2) / 2;
      const Renderer::TextStyle letter{.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                                       .halign = kTextAlignStart,
                                       .valign = kTextAlignCentre};
      renderer.DrawText(L"L", {a.x + 5, a.y, 16, lane}, ThemeColorNumber(theme_number::kTextMuted), letter);
      renderer.DrawText(L"R", {a.x + 5, a.y + lane + 2, 16, lane}, ThemeColorNumber(theme_number::kTextMuted), letter);
    }
    if (HasSelection()) {
      renderer.PushClip(selection);
      // Paints the whole waveform again in the selection colours, clipped to the range. Keeping
      // the full area makes the shapes line up with the unselected part.
      PaintWaveforms(renderer, a, selection_colour, Mix(background, selection_colour, 0.3f));
      renderer.PopClip();
      selection_edges();
    }
  } else {
    renderer.DrawSpectrogram(a, Spectrogram.data(), SpectrogramWidth, SpectrogramHeight, SpectrogramRevision,
                             reinterpret_cast<std::uintptr_t>(this));
    if (Spectrogram.empty()) {
      renderer.DrawText(L"No sound loaded", a, ThemeColorNumber(theme_number::kTextMuted),
                        {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                         .halign = kTextAlignCentre,
                         .valign = kTextAlignCentre,
                         .ellipsis = true});
    } else {
      // The vertical axis is logarithmic. From 20 to 20000 Hz the span is 3, so 1 kHz lies
      // log10(50) / 3, about 57%, of the way up from the bottom.
      const float span = std::log10(MaximumFrequency / MinimumFrequency);
      for (const GridLine& line : kGridLines) {
        if (!(line.frequency > MinimumFrequency && line.frequency < MaximumFrequency)) continue;
        const float y = a.y + a.height - std::log10(line.frequency / MinimumFrequency) / span * a.height;
        renderer.DrawLine({a.x, y}, {a.x + a.width, y}, WithAlpha(ThemeColorNumber(theme_number::kTextMuted), 0.22f),
                          1);
        renderer.DrawText(line.label, {a.x + 6, y - 9, 52, 18}, ThemeColorNumber(theme_number::kTextSecondary),
                          {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                           .halign = kTextAlignStart,
                           .valign = kTextAlignCentre});
      }
    }
  }
  // Drawn after the waveform or spectrogram so neither covers it, and left out while the
  // placeholder shows.
  if (!placeholder && Position >= 0 && Position <= 1) {
    const float x = a.x + Position * a.width;
    renderer.DrawLine({x, a.y}, {x, a.y + a.height}, ThemeColorNumber(theme_number::kPlotHighlight), 1.5f);
  }
  // The waveform branch has already recoloured its range, so the tint is laid only over the
  // spectrogram or placeholder.
  if (HasSelection() && (ShowSpectrogram || placeholder)) {
    renderer.FillRect(selection, WithAlpha(selection_colour, 0.22f));
    selection_edges();
  }
  if (IsFocusVisible()) {
    // The ring follows the outer bounds, not the content, and is inset by half a unit on each side
    // so its stroke stays nearer the inside of the view.
    const Rect& b = Bounds();
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1},
                                  .State = kChromeFocused,
                                  .Fill = {},
                                  .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = ResolvedCornerRadius()});
  }
}

}  // namespace vx::ui
