// The stack panel: lines its visible children up along an orientation with a
// gap, hands free space out by grow factors and takes missing space back by
// shrink factors, and places children across the axis by an alignment.
// Also the content-inset helper every layout panel shares.
#pragma once

#include <cstdint>

#include "toolkit/element/element.h"
#include "toolkit/element/orientation.h"

namespace vx::ui {

// Cross-axis alignment of the stack panel.
enum StackAlignment : std::int32_t {
  kAlignStart = 0,
  kAlignCentre = 1,
  kAlignEnd = 2,
  kAlignStretch = 3,
};

// An available length at or above this counts as unbounded for every panel.
inline constexpr float kUnboundedLength = 1e8f;

// Horizontal inset (left + right padding + twice the border) and vertical
// inset of a panel.
Size PanelInsets(const Element& panel);

class StackPanel : public Element {
 public:
  explicit StackPanel(Orientation orientation);
  ~StackPanel() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;

  // Stores the gap (DIPs before UI scaling) and clears the metric.
  void SetSpacing(float spacing);
  // A theme field that replaces the spacing while set; null for none.
  void SetSpacingMetric(ThemeFloatSelector metric);
  // The gap in DIPs: the theme field when a metric is set, else the
  // spacing times the UI scale.
  float ResolvedSpacing() const;
  Orientation GetOrientation() const { return orientation_; }

  // Cross-axis alignment (StackAlignment; other values stretch). Owners write
  // it and then invalidate with kDirtyArrange.
  std::int32_t alignment = kAlignStretch;

 private:
  Orientation orientation_;
  float spacing_ = 0;
  ThemeFloatSelector spacing_metric_ = nullptr;
};

}  // namespace vx::ui
