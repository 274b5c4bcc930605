// The dock host: construction, layout of the tree, keeping the panel
// children in step with it, the queries and closing and floating panels.
#include "toolkit/dock/dock_host.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {

namespace {

// Fixed lengths of the tab strip in DIPs at scale 1.
constexpr float kTabPaddingStart = 12;
constexpr float kTabPaddingEnd = 12;
constexpr float kTabCloseBox = 14;
// Added to measured widths only; EstimateTabWidth leaves it out.
constexpr float kTabMeasureSlack = 4;
constexpr float kTabMinimumWidth = 60;
constexpr float kEstimatedCharWidth = 7;
constexpr float kOverflowButtonWidth = 22;
// Used when the chrome style has no inset; otherwise LayoutNode takes the gap from the theme.
constexpr float kSplitGap = 5;

}  // namespace

// Visits all groups but keeps the first non-empty id, in the visiting order of ForEachTabsNode.
// The const_cast is there for that function's parameter; the callback only reads. A null node
// gives an empty id.
std::wstring FirstActivePanelId(const DockNode* node) {
  std::wstring found;
  if (node == nullptr) return found;
  ForEachTabsNode(const_cast<DockNode*>(node), [&](DockNode& tabs) {
    if (found.empty()) found = ActivePanelId(&tabs);
  });
  return found;
}

// The layer covers the whole host and is kept as the last child, so it opts out of hit testing to
// leave the pointer to the elements under it.
DockHost::ChromeLayer::ChromeLayer(DockHost* owner) : owner_(owner) {
  SetName(L"DockChrome");
  SetHitTestable(false);
  SetOverlay(true);
}

DockHost::ChromeLayer::~ChromeLayer() = default;

DockHost::DockHost(DockManager* manager) { Construct(manager, false); }

DockHost::DockHost() { Construct(nullptr, true); }

// Without a manager the host creates and owns one. A host given a manager becomes its main host
// only when there is none yet, while the default constructor always claims that place. The chrome
// layer is added here, so it is a child before the first panel is attached.
void DockHost::Construct(DockManager* manager, bool always_main) {
  if (manager == nullptr) {
    owned_manager_ = std::make_unique<DockManager>();
    manager = owned_manager_.get();
  }
  manager_ = manager;
  if (always_main || manager_->mainHost == nullptr) manager_->mainHost = this;
  SetName(L"DockHost");
  SetBackgroundSelector(ThemeColorField(0));
  SetPressed(true);
  chrome_layer_ = std::make_shared<ChromeLayer>(this);
  AddChild(chrome_layer_);
}

// The fields go in reverse declaration order: the focus history first, the
// chrome layer last. The manager must not keep a link to a host that is gone.
DockHost::~DockHost() {
  // An owned manager is destroyed together with this host, so only a shared one has to be told.
  if (!owned_manager_) manager_->ForgetHost(this);
}

// Null while the host is in no window, or when WindowOf() is not a Window; callers have to handle
// that.
Window* DockHost::HostWindow() const { return dynamic_cast<Window*>(WindowOf()); }

// Takes all the space offered. Each axis falls back on its own, to 800 or 600, when its maximum
// exceeds kUnbounded.
Size DockHost::OnMeasure(const SizeConstraints& constraints) {
  return {constraints.max_width > kUnbounded ? 800.0f : constraints.max_width,
          constraints.max_height > kUnbounded ? 600.0f : constraints.max_height};
}

// The order matters: stale tab widths are dropped before LayoutNode reads them, and the panels are
// arranged last because their rectangles are the `content` that LayoutTabs has just written.
// Without a tree only the chrome layer is placed.
void DockHost::OnArrange(const Rect& content) {
  if (chrome_layer_) {
    chrome_layer_->Measure({content.width, content.width, content.height, content.height});
    chrome_layer_->Arrange(content);
  }
  if (!root_) return;
  SyncTabMeasurementsToTheme();
  const float inset = ChromeStyleInset();
  Rect layout = content;
  if (inset > 0) layout = {content.x + inset, content.y + inset, content.width - 2 * inset, content.height - 2 * inset};
  LayoutNode(root_.get(), layout);
  if (Window* window = HostWindow()) {
    const bool split = root_->kind == DockNodeKind::Split;
    const Rect bar = split ? root_->splitBar : Rect{};
    // A ratio of -1 tells a reader of the probes that the root is no split; the bar values are
    // then all zero.
    window->SetTestProbe("dock_root_split_ratio", split ? root_->ratio : -1.0);
    window->SetTestProbe("dock_root_split_x", bar.x);
    window->SetTestProbe("dock_root_split_y", bar.y);
    window->SetTestProbe("dock_root_split_width", bar.width);
    window->SetTestProbe("dock_root_split_height", bar.height);
    window->SetTestProbe("dock_root_split_vertical",
                         split && root_->orientation == Orientation::Vertical ? 1.0 : 0.0);
  }
  // Only the active panel of each group gets a rectangle. A panel that is still hidden keeps its
  // old one until a layout after SyncPanels has shown it.
  ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
    const std::wstring& id = ActivePanelId(&tabs);
    if (id.empty()) return;
    const std::shared_ptr<DockablePanel> panel = manager_->FindPanel(id);
    if (!panel || !panel->IsVisible()) return;
    panel->Measure({tabs.content.width, tabs.content.width, tabs.content.height, tabs.content.height});
    panel->Arrange(tabs.content);
  });
}

// Divides the rectangle from the root down, storing bounds and split bars on the way and ending in
// LayoutTabs. The gap is taken off before the ratio applies: a width of 1005 with gap 5 and ratio
// 0.3 gives 300 for the first side, the bar from 300 to 305 and 700 for the second, which takes
// the remainder so that nothing is lost.
void DockHost::LayoutNode(DockNode* node, const Rect& rect) {
  if (node == nullptr) return;
  node->bounds = rect;
  if (node->kind == DockNodeKind::Tabs) {
    LayoutTabs(*node, rect);
    return;
  }
  const float inset = ChromeStyleInset();
  // With an inset the gap is the theme's PanelGap, but never narrower than the inset.
  const float gap = inset > 0 ? std::max(inset, CurrentTheme().PanelGap) : kSplitGap * UiScale();
  if (node->orientation == Orientation::Horizontal) {
    const float available = std::max(rect.width - gap, 0.0f);
    // Keeps the first side within 0..available, so a ratio outside 0..1 cannot give either side a
    // negative width.
    const float first = std::max(std::min(available * node->ratio, available), 0.0f);
    node->splitBar = {rect.x + first, rect.y, gap, rect.height};
    LayoutNode(node->first.get(), {rect.x, rect.y, first, rect.height});
    LayoutNode(node->second.get(), {rect.x + first + gap, rect.y, available - first, rect.height});
  } else {
    const float available = std::max(rect.height - gap, 0.0f);
    const float first = std::max(std::min(available * node->ratio, available), 0.0f);
    node->splitBar = {rect.x, rect.y + first, rect.width, gap};
    LayoutNode(node->first.get(), {rect.x, rect.y, rect.width, first});
    LayoutNode(node->second.get(), {rect.x, rect.y + first + gap, rect.width, available - first});
  }
}

// Computes everything the strip needs from the group's panels: widths, overflow button, scroll and
// one rectangle per tab. It also writes tabScroll and revealActive back, so a layout changes the
// node's state and not just its rectangles.
void DockHost::LayoutTabs(DockNode& node, const Rect& rect) {
  const Theme& theme = CurrentTheme();
  const float scale = UiScale();
  // A rectangle lower than the tab height is all strip, and the content height becomes 0.
  const float strip = std::min(theme.DockTabHeight, rect.height);
  node.tabStrip = {rect.x, rect.y, rect.width, strip};
  node.content = {rect.x, rect.y + strip, rect.width, std::max(rect.height - strip, 0.0f)};
  const float pad = ChromeStyleInForce() ? std::min(strip * 0.5f, theme.ChromeStyleRadius) : 0.0f;

  const std::size_t count = node.panels.size();
  // Cached widths go by index, so a list whose length no longer matches the panels cannot be used.
  if (!node.tabWidths.empty() && node.tabWidths.size() != count) node.tabWidths.clear();
  std::vector<float> widths(count);
  Window* window = HostWindow();
  for (std::size_t j = 0; j < count; ++j) {
    // With a window the titles are measured anew in each layout; the cached widths and the
    // estimate serve only a host without one.
    if (window != nullptr) {
      widths[j] = MeasureTabWidth(*window->WindowRenderer(), node.panels[j]);
    } else {
      widths[j] = node.tabWidths.size() == count ? node.tabWidths[j] : EstimateTabWidth(node.panels[j]);
    }
  }
  float total = 0;
  for (float w : widths) total += w;

  const float x0 = rect.x + pad;
  const float strip_width = std::max(rect.width - 2 * pad, 0.0f);
  const float overflow_width = kOverflowButtonWidth * scale;
  // The test reserves the overflow button's width, so a lone tab of 100 in a strip of 120 also
  // takes the full 120 (22 + 100 + 0.5 is over 120). The total then equals the strip and no
  // overflow button appears.
  if (count == 1 && overflow_width + total + 0.5f >= strip_width) {
    // A lone tab shrinks to the strip instead of overflowing.
    widths[0] = std::max(strip_width, 0.0f);
    total = widths[0];
    node.tabScroll = 0;
    node.revealActive = false;
  }
  node.tabsWidth = total;
  // The half unit absorbs float rounding. Five tabs of 100 in a strip of 400 at scale 1 overflow:
  // the button takes the last 22, which leaves 378 visible and a largest scroll of 122.
  node.overflowButton = total > strip_width + 0.5f
                            ? Rect{x0 + strip_width - overflow_width, rect.y, overflow_width, strip}
                            : Rect{};
  const bool overflows = node.overflowButton.width > 0;
  const float visible = overflows ? std::max(node.overflowButton.x - x0, 0.0f) : strip_width;
  const float largest = std::max(total - visible, 0.0f);
  float scroll = node.tabScroll;
  if (node.revealActive) {
    // The active index is clamped, as it may be out of range for the current panels; an empty
    // group gives 0 and a width of 0.
    const std::size_t k =
        count == 0 ? 0 : static_cast<std::size_t>(std::clamp<std::int32_t>(node.active, 0, static_cast<std::int32_t>(count) - 1));
    float start = 0;
    for (std::size_t j = 0; j < k && j < count; ++j) start += widths[j];
    const float w = k < count ? widths[k] : 0.0f;
    // Scrolls as little as needed to show the whole tab. With 378 visible, tab 3 from 300 to 400
    // and scroll 0, the result is max(400 - 378, min(300, 0)) = 22. A tab wider than the visible
    // part is aligned by its right edge.
    scroll = std::max(start + w - visible, std::min(start, scroll));
    // One request reveals once; if the flag stayed set, each layout would undo the user's own
    // scrolling.
    node.revealActive = false;
  }
  // Also pulls the scroll back after tabs were closed or the strip grew; when everything fits, it
  // becomes 0.
  node.tabScroll = std::clamp(scroll, 0.0f, largest);
  // The rectangles match `panels` index by index. Scrolled tabs may start left of the strip or
  // reach past its visible part, so users of the list have to clip.
  node.tabRects.clear();
  float x = x0 - node.tabScroll;
  for (float w : widths) {
    node.tabRects.push_back({x, rect.y, w, strip});
    x += w;
  }
}

// The limit of 1e6 lets the title be measured at its full length. At scale 1 a text of 70 gives 70
// + 42 = 112, and short titles are raised to 60.
float DockHost::MeasureTabWidth(Renderer& renderer, std::wstring_view id) const {
  const float scale = UiScale();
  const Size text = renderer.MeasureText(PanelTitle(id), CurrentTheme().FontSizeSmall, FontBold::Yes, 1e6f, FontId{},
                                         FontItalic::No,
                                         TitleIsLiteral(id) ? Renderer::Literal::Yes : Renderer::Literal::No);
  const float width = text.width + (kTabPaddingStart + kTabPaddingEnd + kTabCloseBox + kTabMeasureSlack) * scale;
  return std::max(width, kTabMinimumWidth * scale);
}

// Needs no renderer: 10 UTF-16 units at scale 1 give 70 + 38 = 108, and 2 units give 52, raised to
// 60.
float DockHost::EstimateTabWidth(std::wstring_view id) const {
  const float scale = UiScale();
  const float units = static_cast<float>(PanelTitle(id).size());
  const float width = kEstimatedCharWidth * scale * units + (kTabPaddingStart + kTabPaddingEnd + kTabCloseBox) * scale;
  return std::max(width, kTabMinimumWidth * scale);
}

// Brings the children in line with the tree in three steps: attach each panel of the tree, put the
// chrome layer last again, then show the active panel of each group and hide the others. Panels
// that are children but no longer in the tree are hidden too, not removed.
void DockHost::SyncPanels() {
  std::vector<std::wstring> ids;
  CollectPanelIds(root_.get(), ids);
  for (const auto& id : ids) EnsurePanelAttached(id);
  // Newly attached panels come after the chrome layer in the child list; removing and adding it
  // again restores its place at the end.
  if (chrome_layer_ && (Children().empty() || Children().back() != chrome_layer_)) {
    const std::shared_ptr<ChromeLayer> layer = chrome_layer_;
    RemoveChild(layer.get());
    AddChild(layer);
  }
  std::vector<std::wstring> active;
  if (root_) {
    ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
      const std::wstring& id = ActivePanelId(&tabs);
      if (!id.empty()) active.push_back(id);
    });
  }
  // A copy: OnHidden may change the children.
  const std::vector<std::shared_ptr<Element>> children = Children();
  for (const auto& child : children) {
    auto* panel = dynamic_cast<DockablePanel*>(child.get());
    if (panel == nullptr) continue;
    const bool show = std::find(active.begin(), active.end(), panel->Id()) != active.end();
    // OnHidden runs only on the change from shown to hidden, and before the flag changes, so the
    // panel still counts as visible during the call.
    if (panel->IsVisible() && !show) panel->OnHidden();
    panel->SetVisible(show);
  }
}

// Returns null when the manager supplies no panel for the id. The panel is told about its host
// window only when that differs, and after it is stored, so HostWindow() already gives the new
// value inside the callback.
std::shared_ptr<DockablePanel> DockHost::EnsurePanelAttached(std::wstring_view id) {
  std::shared_ptr<DockablePanel> panel = manager_->AcquirePanel(id);
  if (!panel) return nullptr;
  if (panel->Parent() != this) AddChild(panel);
  if (panel->HostWindow() != floating_host_) {
    panel->SetHostWindow(floating_host_);
    panel->OnHostWindowChanged(floating_host_);
  }
  return panel;
}

// Tab widths depend on the theme, the language of the titles and the text size. Only a change in
// one of the three clears the cached widths.
void DockHost::SyncTabMeasurementsToTheme() {
  const std::uint64_t theme_revision = ThemeRevision();
  const std::uint64_t language_revision = LanguageRevision();
  const float size = CurrentTheme().FontSizeSmall;
  if (theme_revision == theme_revision_seen_ && language_revision == language_revision_seen_ &&
      size == tab_text_size_seen_) {
    return;
  }
  theme_revision_seen_ = theme_revision;
  language_revision_seen_ = language_revision;
  tab_text_size_seen_ = size;
  if (root_) ForEachTabsNode(root_.get(), [](DockNode& tabs) { tabs.tabWidths.clear(); });
}

// To be called after each change of the tree. The hover pointers go first, as they may point to
// nodes that no longer exist; the manager's callbacks go last, so they see children that already
// match the tree.
void DockHost::NotifyLayoutChanged() {
  hover_tab_index_ = -1;
  hover_tab_node_ = nullptr;
  hover_overflow_node_ = nullptr;
  SyncPanels();
  Invalidate(kDirtyAll);
  if (manager_->onLayoutChanged) manager_->onLayoutChanged();
  if (manager_->onPanelsChanged) manager_->onPanelsChanged();
}

// The entries point into the tree, so the list is good only until the tree changes.
std::vector<DockHost::TabRef> DockHost::CollectTabs() const {
  std::vector<TabRef> tabs;
  if (!root_) return tabs;
  ForEachTabsNode(root_.get(), [&](DockNode& node) {
    for (std::uint64_t i = 0; i < node.panels.size(); ++i) tabs.push_back({&node, i});
  });
  return tabs;
}

// Compares addresses and never reads through `tabs`, so a pointer kept from before a tree change
// can be tested here.
bool DockHost::ContainsGroup(const DockNode* tabs) const {
  if (tabs == nullptr || !root_) return false;
  bool found = false;
  ForEachNode(root_.get(), [&](DockNode& node) { found |= &node == tabs; });
  return found;
}

bool DockHost::ContainsPanel(std::wstring_view id) const { return dock::ContainsPanel(root_.get(), id); }

// While a panel is maximized the full layout is in saved_tree_, and root_ alone would miss the
// panels that are out of view.
bool DockHost::ContainsPanelAnyLayout(std::wstring_view id) const {
  if (maximized_ && saved_tree_) return dock::ContainsPanel(saved_tree_.get(), id);
  return dock::ContainsPanel(root_.get(), id);
}

namespace {

// The first element of the subtree, depth first from the element itself,
// that has focus.
Element* FindFocusedIn(Element* element) {
  if (element->HasFocusFlag()) return element;
  for (const auto& child : element->Children()) {
    if (Element* found = FindFocusedIn(child.get())) return found;
  }
  return nullptr;
}

}  // namespace

// Walks up from the focused element to the nearest panel around it. Without a window the focus
// flags in the host's own subtree are searched instead; the result is empty when no panel encloses
// the focus.
std::wstring DockHost::FocusedPanelId() const {
  auto* self = const_cast<DockHost*>(this);
  Element* focused = WindowOf() != nullptr ? WindowOf()->FocusedElement() : FindFocusedIn(self);
  for (Element* e = focused; e != nullptr; e = e->Parent()) {
    if (const auto* panel = dynamic_cast<const DockablePanel*>(e)) return panel->Id();
  }
  return {};
}

// Uses at most the first 8 decoration colors and wraps the index both ways: with 8 colors, 9 gives
// color 1 and -1 gives color 7. Adding n handles the negative remainder of C++; without decoration
// colors the accent is used.
Color DockHost::TabAccentColor(const Theme& theme, std::int32_t index) {
  const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(theme.DecorationColorCount, 8));
  if (n > 0) return theme.DecorationColors[static_cast<std::size_t>(((n + index % n) % n))];
  return theme.Accent;
}

// The right and bottom edges do not count as inside, so a point on the border of two adjacent
// hosts belongs to one of them only.
bool DockHost::ContainsScreenPoint(Point screen) const {
  const Point p = ScreenToHost(screen);
  const Rect& b = Bounds();
  return p.x >= b.x && p.y >= b.y && p.x < b.x + b.width && p.y < b.y + b.height;
}

// A host without a window has nothing to be covered by, so it counts as topmost.
bool DockHost::IsTopmostAt(Point screen) const {
  const Window* window = HostWindow();
  if (window == nullptr) return true;
  return window->IsWindowAtScreenPoint({std::round(screen.x), std::round(screen.y)});
}

// Only the main host's copy takes in the floating panels; other hosts capture just their own tree.
std::unique_ptr<DockNode> DockHost::CaptureLayout() const {
  std::unique_ptr<DockNode> copy = DockManager::CaptureHostTree(*this);
  if (manager_->mainHost == this) manager_->MergeFloatingPanels(copy);
  return copy;
}

// The floating window is asked first, then the element's window. With neither, the point comes
// back unchanged, as in ScreenToHost.
Point DockHost::HostToScreen(Point point) const {
  if (floating_host_ != nullptr) return floating_host_->ClientToScreen(point);
  if (const Window* window = HostWindow()) {
    const Rect r = window->ClientToScreenRect({point.x, point.y, 0, 0});
    return {r.x, r.y};
  }
  return point;
}

Point DockHost::ScreenToHost(Point screen) const {
  if (floating_host_ != nullptr) return floating_host_->ScreenToClient(screen);
  if (const Window* window = HostWindow()) return window->ScreenToClient(screen);
  return screen;
}

void DockHost::ActivateWindow() {
  if (floating_host_ != nullptr) {
    floating_host_->Activate();
  } else if (Window* window = HostWindow()) {
    window->ShowAndActivate();
  }
}

// OnActivated runs even for a panel that cannot take the focus.
void DockHost::FocusPanel(std::wstring_view id) {
  const std::shared_ptr<DockablePanel> panel = manager_->FindPanel(id);
  if (!panel) return;
  panel->OnActivated();
  if (panel->IsFocusable()) panel->Focus();
}

bool DockHost::RedockPanel(std::wstring_view id) { return manager_->RedockPanel(id); }

// Closes in a fixed order: settle the pressed state and the maximized view, check that closing is
// allowed, remember the panel's place and pick a successor while the tree still holds it, then
// remove it and move the focus.
void DockHost::ClosePanel(std::wstring_view id) {
  if (close_pressed_ && close_pressed_panel_id_ == id) {
    close_pressed_ = 0;
    close_pressed_panel_id_.clear();
  }
  // The panel may exist only in the saved layout; the maximized view is toggled first, because
  // everything below works on root_.
  if (maximized_ && saved_tree_ && dock::ContainsPanel(saved_tree_.get(), id) && !ContainsPanel(id)) {
    ToggleMaximize(L"");
  }
  if (!ContainsPanel(id) || !manager_->PanelCapabilities(id).canClose) return;
  std::vector<std::wstring> ids;
  CollectPanelIds(root_.get(), ids);
  // The last panel is never removed from the tree here. In a floating window the window itself
  // closes, provided the manager agrees; elsewhere the call does nothing.
  if (ids.size() < 2) {
    if (floating_host_ != nullptr && manager_->CloseWindowPanels(*floating_host_)) floating_host_->Close();
    return;
  }
  // Read before the removal, which can take the focused element out of the host.
  const bool focused = FocusedPanelId() == id;
  std::wstring successor;
  DockNode* group = FindTabsNode(root_.get(), id);
  const auto& panels = group->panels;
  const auto at = static_cast<std::size_t>(std::find(panels.begin(), panels.end(), id) - panels.begin());
  if (panels.size() == 1) {
    // A group with one panel has no neighbour tab, so the place is remembered against the other
    // side of the split. For A left of B at ratio 0.3 that is B, the Left zone and 0.3.
    if (DockNode* parent = FindParentSplit(root_.get(), group)) {
      const bool first = parent->first.get() == group;
      const DockNode* other = first ? parent->second.get() : parent->first.get();
      std::wstring neighbour;
      if (other != nullptr && other->kind == DockNodeKind::Tabs) {
        neighbour = ActivePanelId(other);
      } else {
        std::vector<std::wstring> under;
        CollectPanelIds(other, under);
        if (!under.empty()) neighbour = under.front();
      }
      if (!neighbour.empty()) {
        const bool vertical = parent->orientation == Orientation::Vertical;
        const DockZone zone = first ? (vertical ? DockZone::Top : DockZone::Left)
                                    : (vertical ? DockZone::Bottom : DockZone::Right);
        manager_->RememberPlacement(id, neighbour, first, zone, parent->ratio);
      }
      successor = neighbour;
    }
  } else if (at + 1 == panels.size()) {
    successor = panels[at - 1];
    manager_->RememberPlacement(id, successor, false, DockZone::Center, 0.5f);
  } else {
    successor = panels[at + 1];
    manager_->RememberPlacement(id, successor, true, DockZone::Center, 0.5f);
  }
  // `successor` is a copy and outlives the removal, while `group` and `panels` must not be used
  // from here on.
  if (!RemovePanel(root_, id)) return;
  NotifyLayoutChanged();
  // Closing a panel that did not have the focus leaves the focus where it is.
  if (!focused) return;
  if (!successor.empty() && ContainsPanel(successor)) {
    // The focus goes to a shown panel, never to a hidden tab of the group.
    if (SetActivePanel(root_.get(), successor)) SyncPanels();
    FocusPanel(successor);
  } else if (const std::wstring first = FirstActivePanelId(root_.get()); !first.empty()) {
    FocusPanel(first);
  }
}

// Works out where the new window should go and leaves the move itself to the manager. Without a
// window or a panel, the default placement is passed on.
bool DockHost::FloatPanel(std::wstring_view id) {
  PanelWindowPlacement placement;
  Window* window = HostWindow();
  // The new window draws on this window's device.
  if (window != nullptr) manager_->deviceProvider = window->DeviceProvider();
  const std::shared_ptr<DockablePanel> panel = manager_->FindPanel(id);
  if (window != nullptr && panel) {
    // Must be read before the manager floats the panel, while it still has its docked place. A
    // panel of 300 by 1000 at (100, 50) gives a window at (128, 78) of 480 by 900, through the
    // limits below.
    const Rect b = window->ElementBoundsToScreen(panel.get());
    placement.x = static_cast<std::int32_t>(std::lround(b.x + 28));
    placement.y = static_cast<std::int32_t>(std::lround(b.y + 28));
    placement.width = static_cast<std::int32_t>(std::lround(std::clamp(b.width, 480.0f, 960.0f)));
    placement.height =
        static_cast<std::int32_t>(std::lround(std::clamp(b.height + CurrentTheme().DockTabHeight, 320.0f, 900.0f)));
  }
  return manager_->FloatPanel(*this, id, placement);
}

}  // namespace vx::ui::dock
