// The waveform view: a sound shown whole across the view as a mono or stereo
// waveform or as a spectrogram, with a playhead, a range selected by
// dragging, dragging that range out, key stepping, a context-menu request
// and an animated placeholder while the sound loads. Positions and ranges
// are fractions of the content width (0 left, 1 right).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class Renderer;

// Animated loading bars over `rect`: `lanes` rows (clamped to 1..32) of thin
// bars whose height and opacity swell where two highlights, converging
// towards the middle with `time`, pass. With motion off the pose is still.
// Clipped to the rectangle; nothing for a rectangle without area.
void PaintLoadingAnimation(Renderer& renderer, const Rect& rect, std::uint64_t lanes, float time,
                           const Color& colour);
inline void PaintLoadingBars(Renderer& renderer, const Rect& rect, std::uint64_t lanes, float time,
                             const Color& colour) {
  PaintLoadingAnimation(renderer, rect, lanes, time, colour);
}

class WaveformView : public Element, public MotionTarget {
 public:
  // Focusable, with the control corner radius; not animating.
  WaveformView();
  ~WaveformView() override;

  // Mono samples; the stereo lanes are emptied.
  void SetSamples(std::vector<float> samples);
  // Both stereo lanes (the mono series is kept).
  void SetStereoSamples(std::vector<float> left, std::vector<float> right);
  // Rebuilds the spectrogram from interleaved samples under a new revision;
  // input without channels, rate or frames leaves a 0 x 0 image.
  void SetSpectrogramSamples(const std::vector<float>& samples, std::uint16_t channels, std::uint32_t rate);
  void SetSpectrogramSamples(const float* samples, std::size_t count, std::uint16_t channels, std::uint32_t rate);
  void SetShowSpectrogram(bool show);
  void SetSpectrogramMode(bool show) { SetShowSpectrogram(show); }
  // Restarts the loading time when the flag changes.
  void SetLoading(bool loading);
  // Clamped to 0..1 (NaN gives 1); no callback.
  void SetPlayhead(float fraction);
  // The playhead moves to the fraction under the point and the position
  // callback hears of it.
  void Seek(Point point);
  void SeekToX(float x) { Seek({x, 0}); }
  // Both ends clamped to 0..1 (NaN gives 1) and ordered; a range narrower
  // than 0.0001 clears the selection. No callback.
  void SetSelection(float a, float b);
  // Forgets the selection without telling the owner.
  void ClearSelectedRange();
  // Joins the motion registry while the placeholder shows (loading, no
  // content, visible, motion on); leaves it otherwise.
  void UpdateAnimation();
  // Ends a drag-out in progress (no callback); false when none ran.
  bool EndDragOut();

  // (x - content x) / max(1, content width), clamped to 0..1.
  float FractionAtX(float x) const;
  bool HasContent() const;
  bool HasSelection() const { return SelectionStart >= 0 && SelectionEnd > SelectionStart; }

  bool Tick(double seconds) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnContextMenu(Point point) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  // Told the new playhead after a click, a key or a seek.
  std::function<void(float)> PositionCallback;
  // Told (start, end) after a drag, or (-1, -1) when a click or Delete
  // clears the selection.
  std::function<void(float, float)> SelectionCallback;
  // Asked to drag the selection out; answers whether a drag began.
  std::function<bool(float, float)> DragOutCallback;
  std::function<void()> DragOutEndCallback;
  // A context-menu request: its point and the fraction under it.
  std::function<void(Point, float)> ContextMenuCallback;

  std::vector<float> Samples;
  std::vector<float> LeftSamples;
  std::vector<float> RightSamples;
  // SpectrogramWidth x SpectrogramHeight intensities 0..1, row 0 on top.
  std::vector<float> Spectrogram;
  std::uint64_t SpectrogramWidth = 0;
  std::uint64_t SpectrogramHeight = 0;
  std::uint64_t SpectrogramRevision = 1;
  float MinimumFrequency = 20;
  float MaximumFrequency = 20000;
  bool ShowSpectrogram = false;
  float Position = 0;
  // Seconds; arrow keys step five seconds (one with Shift) when positive.
  double Duration = 0;
  bool Pressed = false;
  bool Selecting = false;
  bool PressedInSelection = false;
  bool DraggingOut = false;
  bool Loading = false;
  float AnimationTime = 0;
  float Anchor = 0;
  float SelectionStart = -1;
  float SelectionEnd = -1;

 private:
  bool ShowsPlaceholder() const;
  void ClearPointerFlags();
  void MovePlayhead(float fraction);
  void PaintWaveforms(Renderer& renderer, const Rect& area, const Color& wave, const Color& background);
};

}  // namespace vx::ui
