// The start-up view's setters, accessible text, sweep, measuring and
// painting.
#include "toolkit/controls/startup_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Lays out a start-up screen as one vertically centred block: picture or title, status, detail,
// then a bar. The setters drop unchanged values, rebuild the accessible text and ask for a
// repaint; no layout is cached, so OnPaint derives the sizes from the theme, the scale and the
// current fields. The presence of Progress picks the bar's form: a fill with a percentage, or a
// segment placed by SweepPhase. Nothing here keeps time, so the sweep moves just when Advance is
// called.
constexpr float kBarMaxWidth = 420;
// A fraction of the bar's width, so the segment shrinks with the bar in a narrow window.
constexpr float kSweepSegment = 0.26f;

}  // namespace

StartupView::StartupView(std::wstring title, std::uint32_t image) : Title(std::move(title)), Image(image) {
  SetBackgroundSelector(ThemeColorNumberField(theme_number::kWindowBackground));
  Invalidate(kDirtyPaint);
  // Gives the view its title as accessible text before a setter has run.
  UpdateAccessibleText();
}

StartupView::~StartupView() = default;

void StartupView::SetStatus(std::wstring status) {
  if (status == Status) return;
  Status = std::move(status);
  UpdateAccessibleText();
  Invalidate(kDirtyPaint);
}

void StartupView::SetDetail(std::wstring detail) {
  if (detail == Detail) return;
  Detail = std::move(detail);
  UpdateAccessibleText();
  Invalidate(kDirtyPaint);
}

void StartupView::SetProgress(std::optional<float> progress) {
  // A NaN would reach the percentage and its rounding; it counts as done, as
  // the other progress setters have it.
  if (progress) *progress = std::isnan(*progress) ? 1.0f : std::clamp(*progress, 0.0f, 1.0f);
  // The values are compared only once both are known to be present. Clamping has come first, so
  // 1.4 followed by 2 is no change.
  if (progress.has_value() == Progress.has_value() && (!progress || *progress == *Progress)) return;
  Progress = progress;
  UpdateAccessibleText();
  Invalidate(kDirtyPaint);
}

void StartupView::Advance(double dt) {
  if (!std::isfinite(dt) || dt <= 0) return;
  const double phase = SweepPhase + kSweepsPerSecond * dt;
  // Keeps only the fraction, so a long dt wraps over several sweeps: 0.9 plus half a second (0.36)
  // gives 0.26. One sweep takes about 1.39 seconds.
  SweepPhase = phase - std::floor(phase);
  // The phase runs on behind a shown percentage, but nothing visible depends on it then.
  if (!Progress) Invalidate(kDirtyPaint);
}

void StartupView::UpdateAccessibleText() {
  std::wstring text = Title;
  const auto append = [&text](const std::wstring& part) {
    // Skipped while the text is empty, so a view without a title does not begin with a separator.
    if (!text.empty()) text += L". ";
    text += part;
  };
  if (!Status.empty()) append(Status);
  if (!Detail.empty()) append(Detail);
  if (Progress) append(std::to_wstring(std::lround(static_cast<double>(*Progress) * 100)) + L" percent complete");
  SetAccessibleName(std::move(text), false);
}

Size StartupView::OnMeasure(const SizeConstraints& constraints) {
  const float s = UiScale();
  // A limit of 1e8 or more counts as unbounded and is replaced by the scaled 960 x 640; otherwise
  // the view takes all the room offered.
  return constraints.Clamp({constraints.max_width < 1e8f ? constraints.max_width : 960 * s,
                            constraints.max_height < 1e8f ? constraints.max_height : 640 * s});
}

void StartupView::OnPaint(Renderer& renderer) {
  const Rect& b = Bounds();
  const float s = UiScale();
  const float p = 2 * ThemeMetricNumber(theme_number::kSpacing5);
  const float g = ThemeMetricNumber(theme_number::kSpacing4);
  const float body = ThemeMetricNumber(theme_number::kFontSize);
  const float small = ThemeMetricNumber(theme_number::kFontSizeSmall);
  const float status_h = 1.8f * body;
  const float detail_h = Detail.empty() ? 0 : 2.2f * small;
  const float bar_h = ThemeMetricNumber(theme_number::kSpacing2);
  const float percent_h = Progress ? 1.6f * small : 0;
  const float percent_block = percent_h > 0 ? percent_h + ThemeMetricNumber(theme_number::kSpacing1) : 0;
  // Summed before the picture is sized, since the picture gets the height left over. An empty
  // detail and an absent progress add no height, while the status line keeps its place even when
  // empty.
  const float text_block = detail_h + status_h + g + bar_h + percent_block;
  const float inner_w = std::max(0.0f, b.width - 2 * p);

  Size image{};
  if (Image != 0) {
    const Size natural = renderer.ImageSize(static_cast<std::int32_t>(Image));
    if (natural.width > 0 && natural.height > 0) {
      // Fits both directions and never enlarges: with 600 of width and enough height, an 800 x 400
      // picture is scaled by 0.75 to 600 x 300. The lower limits of 1 keep the scale positive in a
      // window too small for the margins.
      const float scale = std::min({1.0f, std::max(1.0f, b.width - 2 * p) / natural.width,
                                    std::max(1.0f, b.height - 2 * p - text_block - g) / natural.height});
      image = {natural.width * scale, natural.height * scale};
    }
  }
  // A picture without a usable size counts as none, so the title's height is reserved instead.
  const bool has_image = image.width > 0 && image.height > 0;
  const float top_h = has_image ? image.height : 2.4f * ThemeMetricNumber(theme_number::kFontSizeTitle);
  // Centres the whole block; one taller than the view overhangs equally above and below.
  float y = b.y + (b.height - (top_h + g + text_block)) / 2;
  if (has_image) {
    renderer.DrawImage(static_cast<std::int32_t>(Image), {b.x + (b.width - image.width) / 2, y, image.width, image.height},
                       1);
    y += image.height + g;
  } else if (!Title.empty()) {
    renderer.DrawText(Title, {b.x + p, y, inner_w, top_h}, ThemeColorNumber(theme_number::kText),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeTitle),
                       .bold = FontBold::Yes,
                       .halign = kTextAlignCentre,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
    y += top_h + g;
  }
  renderer.DrawText(
      Status, {b.x + p, y, inner_w, status_h}, ThemeColorNumber(theme_number::kText),
      {.size = body, .bold = FontBold::Yes, .halign = kTextAlignCentre, .valign = kTextAlignCentre, .ellipsis = true});
  y += status_h;
  if (!Detail.empty()) {
    renderer.DrawText(Detail, {b.x + p, y, inner_w, detail_h}, ThemeColorNumber(theme_number::kTextSecondary),
                      {.size = small, .halign = kTextAlignCentre, .valign = kTextAlignCentre, .ellipsis = true});
    y += detail_h;
  }
  const float bar_w = std::min(inner_w, kBarMaxWidth * s);
  const Rect bar{b.x + (b.width - bar_w) / 2, y + g, bar_w, bar_h};
  // Capped at half the bar's height, where the ends become full half circles.
  const float r = std::min(ThemeMetricNumber(theme_number::kRadiusSmall), bar_h / 2);
  const Color fill = ThemeColorNumber(theme_number::kAccent);
  renderer.FillRoundedRect(bar, r, ThemeColorNumber(theme_number::kBorderSubtle));
  if (Progress) {
    const float value = *Progress;
    renderer.FillRoundedRect({bar.x, bar.y, bar.width * value, bar.height}, r, fill);
    renderer.DrawText(std::to_wstring(std::lround(100 * value)) + L"%",
                      {bar.x, bar.y + bar.height + ThemeMetricNumber(theme_number::kSpacing1), bar.width, 1.6f * small},
                      ThemeColorNumber(theme_number::kTextSecondary),
                      {.size = small, .halign = kTextAlignCentre, .valign = kTextAlignCentre, .ellipsis = true});
    return;
  }
  // For a bar 420 wide the segment is 109.2 wide, and at phase 0.25 its left edge stands 23.1
  // inside the bar.
  const float segment = kSweepSegment * bar.width;
  // It enters at the left end at phase 0, stands centred at 0.5 and has just
  // left at the right end at 1, so the next sweep follows without a pause.
  const float x = bar.x - segment + (1 + kSweepSegment) * bar.width * static_cast<float>(SweepPhase);
  // Near both ends of the sweep the segment lies partly outside the bar, so it is clipped. The pop
  // must follow, or later drawing would be clipped too.
  renderer.PushClip(bar);
  renderer.FillRoundedRect({x, bar.y, segment, bar.height}, r, fill);
  renderer.PopClip();
}

}  // namespace vx::ui
