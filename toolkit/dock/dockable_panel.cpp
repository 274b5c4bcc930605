// Dockable panels: their setters, hooks, background and focus outline, and
// the panel registry's lookups.
#include "toolkit/dock/dockable_panel.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::dock {

namespace {

// Panel backgrounds with a theme radius of 0.5 or less are filled as plain rectangles.
constexpr float kMinCornerRadius = 0.5f;

}  // namespace

DockablePanel::DockablePanel(std::wstring id, std::wstring title) : id_(std::move(id)), title_(std::move(title)) {
  // Elements consult the test only once a dockable panel can exist.
  SetPanelChromeQuery(&PanelChromeShowsThrough);
  // Reads the members, because the parameters of the same meaning were moved from in the
  // initializer list.
  SetName(id_);
  SetAccessibleName(title_, literal_title_);
  SetClipsChildren(true);
  SetBackgroundSelector(&Theme::SurfaceSunken);
  Invalidate(kDirtyPaint);
}

DockablePanel::~DockablePanel() = default;

void DockablePanel::SetTitle(std::wstring title) {
  title_ = std::move(title);
  SetAccessibleName(title_, literal_title_);
  Invalidate(kDirtyPaint);
}

void DockablePanel::SetDetail(std::wstring detail) {
  if (detail == detail_) return;
  detail_ = std::move(detail);
  Invalidate(kDirtyPaint);
}

void DockablePanel::SetLiteralTitle(bool literal) {
  if (literal == literal_title_) return;
  literal_title_ = literal;
  // Passes the current accessible name back in, not title_, so a name set separately from the
  // title survives the change of flag.
  SetAccessibleName(AccessibleName(), literal);
  Invalidate(kDirtyPaint);
}

void DockablePanel::SetPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  Invalidate(kDirtyPaint);
}

void DockablePanel::OnPaintBackground(Renderer& renderer) {
  // Translucent panels leave the group backdrop the host painted visible.
  if (DockPanelsTranslucent()) return;
  const Color color = ResolvedBackground();
  const Rect& b = Bounds();
  const float radius = CurrentTheme().ChromeStyleRadius;
  // Rounding needs both an inset between the chrome surfaces and a radius worth drawing; otherwise
  // the plain fill at the end is used.
  if (ChromeStyleInset() > 0 && radius > kMinCornerRadius) {
    if (ChromeStyleInForce()) {
      renderer.FillRoundedRect(b, radius, color);
      return;
    }
    // Square top corners under the tab strip, rounded bottom corners: the
    // rounded shape reaches above the clip by its radius.
    renderer.PushClip(b);
    // With y 30, height 200 and radius 8 the shape runs from 22 to 230. Its upper curves lie
    // between 22 and 30, where the clip cuts them off, so the visible top edge is square.
    renderer.FillRoundedRect({b.x, b.y - radius, b.width, b.height + radius}, radius, color);
    renderer.PopClip();
    return;
  }
  renderer.FillRect(b, color);
}

void DockablePanel::OnPaintOverlay(Renderer& renderer) {
  if (!IsFocusVisible()) return;
  const Theme& theme = CurrentTheme();
  const float stroke = theme.FocusRingWidth;
  // The rectangle is moved in by half the stroke: for a stroke of 2 and a width of 100 it starts 1
  // further in and is 98 wide. A line centred on it then stays inside the bounds, to which the
  // panel clips.
  const float half = stroke * 0.5f;
  const Rect& b = Bounds();
  CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                               {.Bounds = {b.x + half, b.y + half, b.width - stroke, b.height - stroke},
                                .State = kChromeFocused,
                                .Fill = {0, 0, 0, 0},
                                .Stroke = theme.FocusBorder,
                                .StrokeWidth = stroke,
                                .Radius = theme.RadiusMedium});
}

JsonNode DockablePanel::SaveState() { return {}; }
void DockablePanel::RestoreState(const JsonNode&) {}
void DockablePanel::OnNotify() {}
void DockablePanel::OnActivated() {}
void DockablePanel::OnHidden() {}
void DockablePanel::OnHostWindowChanged(DockWindowHost*) {}
void DockablePanel::Tick(double) {}

// The result points into the panels vector, so it is good only until that vector is changed;
// callers here use it at once. Null means not listed.
const PanelDescriptor* PanelRegistry::Find(std::wstring_view id) const {
  const auto it = std::find_if(panels.begin(), panels.end(), [id](const PanelDescriptor& d) { return d.id == id; });
  return it == panels.end() ? nullptr : &*it;
}

bool PanelRegistry::Contains(std::wstring_view id) const { return Find(id) != nullptr; }

PanelCapabilities PanelRegistry::Capabilities(std::wstring_view id) const {
  const PanelDescriptor* d = Find(id);
  // The default capabilities are all true, so a panel missing from the registry is not restricted.
  if (!d) return {};
  return {.canMove = d->canMove, .canFloat = d->canFloat, .canClose = d->canClose, .opensAsTab = d->opensAsTab};
}

std::wstring PanelRegistry::Title(std::wstring_view id) const {
  const PanelDescriptor* d = Find(id);
  return d ? d->title : std::wstring(id);
}

std::shared_ptr<DockablePanel> PanelRegistry::CreatePanel(std::wstring_view id) const {
  const PanelDescriptor* d = Find(id);
  if (!d || !d->factory) return nullptr;
  std::shared_ptr<DockablePanel> panel = d->factory();
  // Only the flag is handed on. The title remains the one the factory gave the panel, even if the
  // descriptor's differs.
  if (panel) panel->SetLiteralTitle(d->literalTitle);
  return panel;
}

}  // namespace vx::ui::dock
