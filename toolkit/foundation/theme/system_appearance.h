// The desktop's appearance settings that the theme follows: high contrast
// with its scheme name and system colours, and the client-area animation
// switch.
//
// QuerySystemAppearance is the one place that asks the desktop, through the
// window-system layer (its high-contrast and animation parameters and its
// system colours; users can override them through the environment there:
// VX_HIGH_CONTRAST=1, VX_HIGH_CONTRAST_SCHEME=white, VX_REDUCE_MOTION=1).
// Tests replace the whole answer with SetSystemAppearanceForTesting.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vx::ui {

// Indices of the system colours the theme reads (the desktop's own
// numbering, as its system-colour query takes them).
enum class SystemColorIndex : int {
  ScrollBar = 0,
  InactiveCaption = 3,
  Menu = 4,
  Window = 5,
  WindowText = 8,
  Highlight = 13,
  HighlightText = 14,
  GrayText = 17,
  InactiveCaptionText = 19,
  HotLight = 26,
};

// Number of system colour slots (indices 0..30).
inline constexpr int kSystemColorCount = 31;

}  // namespace vx::ui

namespace vx::ui::detail {

struct SystemAppearance {
  // High contrast is on: the query succeeded and reported it on.
  bool high_contrast = false;
  // The high-contrast scheme's name; empty when none is active.
  std::wstring scheme_name;
  // Whether the animation query succeeded; when false `animations` is
  // meaningless and the caller keeps its previous switch.
  bool animation_query_succeeded = true;
  bool animations = true;
  // System colours as 0x00BBGGRR (red in the low byte), by SystemColorIndex;
  // unused slots are 0.
  std::array<std::uint32_t, kSystemColorCount> colors{};
};

// The desktop's current settings (see the file comment for the sources).
SystemAppearance QuerySystemAppearance();

// Makes QuerySystemAppearance answer `appearance` until cleared.
void SetSystemAppearanceForTesting(const SystemAppearance& appearance);
void ClearSystemAppearanceForTesting();

}  // namespace vx::ui::detail
