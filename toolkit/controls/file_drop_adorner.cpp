// The file-drop adorner's target, measuring and painting.
#include "toolkit/controls/file_drop_adorner.h"

#include <algorithm>
#include <utility>

#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// Turns a drop target into a highlight with a message on it. SetTarget takes the rectangle, kind
// and label and doubles as the on and off switch, since an empty rectangle or label hides the
// element. OnPaint keeps no state of its own: it works out the geometry from the stored target and
// the theme at each paint. The highlight comes first, then the pill inside it, then the icon and
// text inside the pill.
const char kFolderPlusIcon[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2Z\"/>"
    "<path d=\"M12 10v6\"/><path d=\"M9 13h6\"/></svg>";

const char kDropRefusedIcon[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M15 9 9 15\"/><path d=\"M9 9l6 6\"/></svg>";

namespace {

}  // namespace

FileDropAdorner::FileDropAdorner() {
  SetHitTestable(false);
  SetVisible(false);
  SetAccessibleName(L"File drop target", false);
}

FileDropAdorner::~FileDropAdorner() = default;

void FileDropAdorner::SetTarget(const Rect& target, std::uint32_t kind, std::wstring label) {
  if (target.width > 0 && target.height > 0 && !label.empty()) {
    // A drag can report the same target again and again, so an unchanged one that is already
    // showing costs no repaint.
    const bool same = target.x == Target.x && target.y == Target.y && target.width == Target.width &&
                      target.height == Target.height && kind == Kind && label == TargetLabel;
    if (same && IsVisible()) return;
    Target = target;
    Kind = kind;
    TargetLabel = std::move(label);
    SetVisible(true);
    Invalidate(kDirtyPaint);
    return;
  }
  // Already hidden with nothing stored, so there is nothing to forget.
  if (!IsVisible() && TargetLabel.empty()) return;
  Target = {};
  Kind = 0;
  TargetLabel.clear();
  SetVisible(false);
}

Size FileDropAdorner::OnMeasure(const SizeConstraints& constraints) {
  // A maximum of 1e8 or more counts as unbounded and asks for 0 on that axis, so the element never
  // reports a huge size.
  return constraints.Clamp({constraints.max_width < 1e8f ? constraints.max_width : 0.0f,
                            constraints.max_height < 1e8f ? constraints.max_height : 0.0f});
}

void FileDropAdorner::OnPaint(Renderer& renderer) {
  // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
  if (!(Target.width > 0) || !(Target.height > 0) || TargetLabel.empty()) return;
  const float s = UiScale();
  const bool accepted = Kind != 0;
  const Color tone = ThemeColorNumber(accepted ? theme_number::kAccent : theme_number::kError);
  const float radius = ThemeMetricNumber(theme_number::kRadiusMedium);
  const float inset = ThemeMetricNumber(theme_number::kSpacing1) + ThemeMetricNumber(theme_number::kBorderWidth);
  const Rect highlight{Target.x + inset, Target.y + inset, Target.width - 2 * inset, Target.height - 2 * inset};
  renderer.FillRoundedRect(highlight, radius, WithAlpha(tone, 0.14f));
  renderer.StrokeRoundedRect(highlight, radius, tone, 2 * s);

  // From 52 scaled units the 46 high pill fits with at least 3 to spare above and below. A lower
  // highlight gets a pill that follows its height: at scale 1, a height of 30 gives 26.
  const bool tall = highlight.height >= 52 * s;
  Rect pill;
  if (tall) {
    const float w = std::min(highlight.width - ThemeMetricNumber(theme_number::kSpacing8), 360 * s);
    const float h = 46 * s;
    pill = {highlight.x + (highlight.width - w) / 2, highlight.y + (highlight.height - h) / 2, w, h};
  } else {
    pill = {highlight.x + 8 * s, highlight.y + 2 * s, highlight.width - 16 * s, highlight.height - 4 * s};
  }
  // A low highlight 16 scaled units wide or less leaves no room for a pill, so the highlight
  // stands alone.
  if (!(pill.width > 0) || !(pill.height > 0)) return;
  renderer.FillRoundedRect(pill, radius, WithAlpha(ThemeColorNumber(theme_number::kSurface), 0.96f));
  if (tall) renderer.StrokeRoundedRect(pill, radius, tone, ThemeMetricNumber(theme_number::kBorderWidth));

  // The icon shrinks with a low pill instead of sticking out of it.
  const float side =
      std::min(pill.height - ThemeMetricNumber(theme_number::kSpacing3), ThemeMetricNumber(theme_number::kSpacing7));
  const Rect icon{pill.x + 10 * s, pill.y + (pill.height - side) / 2, side, side};
  renderer.DrawIcon(accepted ? kFolderPlusIcon : kDropRefusedIcon, icon, tone);
  const float text_x = icon.x + side + 8 * s;
  // Clamped to zero because the icon and margins can use up a narrow pill.
  const Rect text{text_x, pill.y, std::max(0.0f, pill.x + pill.width - 18 * s - text_x), pill.height};
  renderer.DrawText(TargetLabel, text, ThemeColorNumber(tall ? theme_number::kTextSecondary : theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = kTextAlignStart,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

}  // namespace vx::ui
