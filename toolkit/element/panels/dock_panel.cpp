// The dock panel's side-by-side arrange and the anchor panel's measure.
#include "toolkit/element/panels/dock_panel.h"

#include <algorithm>
#include <memory>

#include "toolkit/element/panels/stack_panel.h"

namespace vx::ui {

// Docks children one after another, each cutting a strip off the rectangle the earlier ones left,
// so child order decides who gets the corners. The fill child is kept back until the end and
// receives the remainder. DockPanel's own size never depends on its children. AnchorPanel
// overrides only the measure and leaves arranging to Element.
DockPanel::DockPanel() = default;
DockPanel::~DockPanel() = default;

void DockPanel::OnDockArranged(const Rect&) {}

void DockPanel::SetDock(const Element* child, Dock dock) {
  if (!child) return;
  // Upsert leaves an existing entry unchanged, so the assignment is what moves a child that was
  // docked before.
  docks_.Upsert(child, dock) = dock;
  Invalidate(kDirtyAll);
}

Dock DockPanel::GetDock(const Element* child) {
  const Dock* found = docks_.Find(child);
  return found ? *found : Dock::Fill;
}

Size DockPanel::OnMeasure(const SizeConstraints& c) {
  Size insets = PanelInsets(*this);
  return {c.max_width < kUnboundedLength ? c.max_width : insets.width,
          c.max_height < kUnboundedLength ? c.max_height : insets.height};
}

void DockPanel::OnArrange(const Rect& r) {
  Rect free = r;
  std::shared_ptr<Element> fill;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    Dock dock = GetDock(child.get());
    if (dock == Dock::None) continue;
    if (dock == Dock::Fill) {
      // The last visible Fill child wins; earlier ones are neither measured nor arranged in this
      // pass.
      fill = child;
      continue;
    }
    // Measured against what is left now, so this must stay in the same loop as the cuts. In 300 x
    // 200, a Left child wanting 80 leaves a following Top child x = 80 and a width of 220.
    Size d = child->Measure({0, free.width, 0, free.height});
    Rect slot = free;
    switch (dock) {
      case Dock::Left: {
        // Capping at the free width keeps the remainder from going negative when a child wants
        // more than is left.
        float w = std::min(d.width, free.width);
        slot = {free.x, free.y, w, free.height};
        free.x += w;
        free.width -= w;
        break;
      }
      case Dock::Top: {
        float h = std::min(d.height, free.height);
        slot = {free.x, free.y, free.width, h};
        free.y += h;
        free.height -= h;
        break;
      }
      case Dock::Right: {
        float w = std::min(d.width, free.width);
        slot = {free.x + free.width - w, free.y, w, free.height};
        free.width -= w;
        break;
      }
      case Dock::Bottom: {
        float h = std::min(d.height, free.height);
        slot = {free.x, free.y + free.height - h, free.width, h};
        free.height -= h;
        break;
      }
      default: break;
    }
    child->Arrange(slot);
  }
  if (fill) {
    fill->Measure({free.width, free.width, free.height, free.height});
    fill->Arrange(free);
  }
  OnDockArranged(r);
}

AnchorPanel::AnchorPanel() { SetName(L"AnchorPanel"); }
AnchorPanel::~AnchorPanel() = default;

Size AnchorPanel::OnMeasure(const SizeConstraints& c) {
  float aw = c.max_width <= kUnboundedLength ? c.max_width : 0;
  float ah = c.max_height <= kUnboundedLength ? c.max_height : 0;
  for (const auto& child : Children())
    if (child && child->IsVisible()) child->Measure({0, aw, 0, ah});
  // Used only for a limit above kUnboundedLength, and raised to at least 1.
  Size stored = Element::MinimumSize();
  return {c.max_width <= kUnboundedLength ? c.max_width : std::max(stored.width, 1.0f),
          c.max_height <= kUnboundedLength ? c.max_height : std::max(stored.height, 1.0f)};
}

}  // namespace vx::ui
