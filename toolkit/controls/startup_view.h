// The start-up view: a full-window screen shown while an application starts,
// with a picture (or a title), a status line, a detail line and a progress
// bar that shows a percentage or, without a value, an endless sweep that the
// owner drives through Advance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/element/element.h"

namespace vx::ui {

class StartupView : public Element {
 public:
  static constexpr double kSweepsPerSecond = 0.72;

  // `image` names a picture built into the program (0 for none); a picture
  // that cannot be decoded is left out and the title shows instead.
  StartupView(std::wstring title, std::uint32_t image);
  ~StartupView() override;

  // Each stores a changed text, renames the view and repaints.
  void SetStatus(std::wstring status);
  void SetDetail(std::wstring detail);
  // A value is clamped to 0..1 (NaN gives 1); nothing when neither its
  // presence nor its value changes. Empty: the sweep.
  void SetProgress(std::optional<float> progress);
  // Moves the sweep on by dt seconds (finite and positive only); repaints
  // while the sweep shows.
  void Advance(double dt);
  // Title, status, detail and "NN percent complete", joined by ". ".
  void UpdateAccessibleText();

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::wstring Title;
  std::wstring Status;
  std::wstring Detail;
  std::uint32_t Image = 0;
  std::optional<float> Progress;
  // 0..1 across the bar.
  double SweepPhase = 0;
};

}  // namespace vx::ui
