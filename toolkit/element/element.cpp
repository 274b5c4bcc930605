// The element's construction and destruction, default virtual operations,
// tree operations, invalidation and field setters.
#include "toolkit/element/element.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vx::ui {

Element::Element() = default;

// The window is told to forget this element before the members go, so it keeps no pointer to it.
Element::~Element() {
  ForgetWindowReferences();
  // Children are shared and may outlive their parent, so their link back to it is cleared.
  for (auto& child : children_) {
    if (!child) continue;
    child->parent_ = nullptr;
    child->window_ = nullptr;
  }
}

// Default virtual operations.
std::uint32_t Element::AccessibleItemCount() { return 0; }
std::wstring Element::AccessibleItemName(std::uint32_t) { return {}; }
bool Element::IsAccessibleItemSelectable(std::uint32_t) { return false; }
Rect Element::AccessibleItemBounds(std::uint32_t) { return {}; }
bool Element::SelectAccessibleItem(std::uint32_t) { return false; }
bool Element::IsAccessibleItemSelected(std::uint32_t) { return false; }
bool Element::IsAccessibleItemInvokable(std::uint32_t) { return false; }
void Element::InvokeAccessibleItem(std::uint32_t) {}
bool Element::IsAccessibleItemNameLiteral(std::uint32_t) { return false; }
bool Element::IsAccessibleItemOffscreen(std::uint32_t) { return false; }
std::uint8_t Element::AccessibleItemKind(std::uint32_t) { return 0; }

// Prefers the middle of the visible part of the first selected item that has a size, and otherwise
// takes the middle of the element. For bounds of 100 by 100 at the origin and an item at y 90 with
// height 40, only 10 units are visible, so the point's y is 95 and not 110.
Point Element::ClickablePoint() {
  std::uint32_t count = AccessibleItemCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!IsAccessibleItemSelected(i)) continue;
    Rect item = AccessibleItemBounds(i);
    if (item.width <= 0 || item.height <= 0) continue;
    Rect inside = Rect::Intersect(item, bounds_);
    if (inside.width > 0 && inside.height > 0) return {inside.x + inside.width / 2, inside.y + inside.height / 2};
    // A selected item that has a size but lies outside the bounds ends the search; later selected
    // items are not tried.
    break;
  }
  return {bounds_.x + bounds_.width / 2, bounds_.y + bounds_.height / 2};
}

bool Element::IsWindowDragRegion(Point) { return false; }
bool Element::BlocksWindowDrag(Point) { return false; }
bool Element::OnPointerEnter(const PointerEvent&) { return false; }
bool Element::OnPointerLeave(const PointerEvent&) { return false; }
bool Element::OnPointerMove(const PointerEvent&) { return false; }
bool Element::OnPointerDown(const PointerEvent&) { return false; }
bool Element::OnPointerUp(const PointerEvent&) { return false; }
bool Element::OnPointerWheel(const PointerEvent&) { return false; }
bool Element::OnPointerCancel(const PointerEvent&) { return false; }
bool Element::IsTouchHandleAt(Point) { return false; }
bool Element::ReservedQueryA() { return false; }
bool Element::ReservedQueryB() { return false; }
bool Element::HasContextMenu() { return false; }
bool Element::HasTouchHandles() { return false; }
bool Element::OnCapturedPointerTick(Point, std::uint32_t) { return false; }
bool Element::OnPointerDoubleClick(const PointerEvent&) { return false; }
bool Element::OnKeyDown(const KeyEvent&) { return false; }
bool Element::OnKeyUp(const KeyEvent&) { return false; }
bool Element::OnChar(const KeyEvent&) { return false; }
bool Element::AcceptsTextInput() { return false; }
bool Element::AcceptsTypeAhead() { return false; }
void Element::OnGotFocus() {}
void Element::OnLostFocus() {}
void Element::OnEnabledChanged() {}
void Element::OnHoverChanged() {}
bool Element::CanAcceptDrop(const DragEvent&) { return false; }
void Element::OnDragLeave() {}
std::uint32_t Element::OnDragOver(const DragEvent&) { return 0; }
bool Element::OnDrop(const DragEvent&) { return false; }
bool Element::OnContextMenu(Point) { return false; }
// By default the modifiers and the point go straight to CursorAt, so a subclass can override
// either one.
std::uint32_t Element::QueryCursor(Point point, std::uint32_t modifiers) { return CursorAt(point, modifiers); }
std::uint32_t Element::CursorAt(Point, std::uint32_t) { return 0; }
// The view refers to the element's own string and is invalid once SetHelpText replaces the text.
std::wstring_view Element::HelpText(Point) { return help_text_; }
std::uint32_t Element::HelpTextOptions(Point) { return help_text_options_; }
Size Element::MinimumSize() { return {min_width_, min_height_}; }
Size Element::AnchoredMinimumSize() { return {}; }
void Element::OnArrange(const Rect& content) { ArrangeChildren(content); }
void Element::OnPaint(Renderer&) {}
void Element::OnPaintOverlay(Renderer&) {}

// Tree.

bool Element::IsAncestorOrSelf(const Element* other) const {
  // Climbs from the other element, so that one must be alive. Null gives false, and an element
  // counts as its own ancestor.
  for (const Element* e = other; e; e = e->parent_)
    if (e == this) return true;
  return false;
}

// The size passed as index may be one too large if the child already belongs here; InsertChild
// clamps it after taking the child out.
bool Element::AddChild(std::shared_ptr<Element> child) { return InsertChild(children_.size(), std::move(child)); }

// Takes the child from its old parent, links it to this element and window, and then inserts it. A
// null child or one that would close a cycle is refused before anything changes.
bool Element::InsertChild(std::size_t index, std::shared_ptr<Element> child) {
  // A child that is this element or one of its ancestors would close a cycle.
  if (!child || child->IsAncestorOrSelf(this)) return false;
  // The parameter holds a reference, so the child survives leaving its old parent.
  if (child->parent_) child->parent_->RemoveChild(child.get());
  child->parent_ = this;
  child->AttachToWindow(window_);
  // Clamped only now, because removing the child from this same element shortens the list. Moving
  // A in A, B, C to index 3 leaves B, C, and the index becomes 2, the end. The index thus counts
  // positions after the removal.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  MarkTreeChanged();
  return true;
}

// Cuts the links of a child but leaves its entry in children_ to the caller, which must remove it.
void Element::Detach(Element& child) {
  // Comes before the links are cut, so the window drops its references while the subtree is still
  // attached.
  if (window_) window_->ForgetElementReferences(child);
  child.parent_ = nullptr;
  // The removed subtree must never reach the window again.
  child.AttachToWindow(nullptr);
}

void Element::RemoveChild(Element* child) {
  if (!child) return;
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::shared_ptr<Element>& c) { return c.get() == child; });
  // An element that is not a direct child is ignored, and nothing is marked dirty.
  if (it == children_.end()) return;
  // Until the erase below, the entry in children_ is an empty pointer; that is one reason why the
  // walks over children_ test each entry.
  std::shared_ptr<Element> keep = std::move(*it);  // released after the entry is gone
  Detach(*keep);
  children_.erase(it);
  // If this was the last reference, the child is destroyed here, when the list no longer has a
  // place for it.
  keep.reset();
  MarkTreeChanged();
}

void Element::ClearChildren() {
  for (auto& child : children_)
    if (child) Detach(*child);
  std::vector<std::shared_ptr<Element>> released;
  // The list is emptied by the swap before any child is released, so a destructor that looks at
  // this element finds no children.
  released.swap(children_);
  released.clear();
  MarkTreeChanged();
}

// Used where the set or visibility of children changes. The parent gets the full set of flags,
// because its own layout depends on this element.
void Element::MarkTreeChanged() {
  dirty_ |= kDirtyAll;
  if (parent_) parent_->InvalidateFrom(kDirtyAll, this);
  if (window_) window_->RequestRedraw(this);
}

void Element::ForgetWindowReferences() {
  if (window_) window_->ForgetElementReferences(*this);
}

Element* Element::Root() {
  Element* e = this;
  while (e->parent_) e = e->parent_;
  return e;
}

// Walks the subtree with its own stack instead of recursion, so depth costs no call stack, and
// overwrites every window link with the same value, null included.
void Element::AttachToWindow(ElementWindowLink* window) {
  std::vector<Element*> stack{this};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    e->window_ = window;
    for (auto& c : e->children_)
      if (c) stack.push_back(c.get());
  }
}

// Searches down from the root and compares addresses only, so the other element is never read and
// may already be gone. The price is a walk over the whole tree; IsAncestorOrSelf is cheaper but
// reads its argument.
bool Element::IsInSameTree(const Element* other) {
  if (!other) return false;
  std::vector<Element*> stack{Root()};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e == other) return true;
    for (auto& c : e->children_)
      if (c) stack.push_back(c.get());
  }
  return false;
}

// Looks depth first and takes the first match, this element before its children and earlier
// children before later ones.
std::shared_ptr<Element> Element::FindByName(std::wstring_view name) {
  // shared_from_this needs an element that a shared_ptr already owns.
  if (name_ == name) return shared_from_this();
  for (auto& c : children_) {
    if (!c) continue;
    if (auto found = c->FindByName(name)) return found;
  }
  return nullptr;
}

// Invalidation.

void Element::Invalidate(std::uint32_t flags) { InvalidateFrom(flags, this); }

// Marks this element and passes a possibly different set of flags to the parent, level by level up
// to the root. The source stays the element where the change began.
void Element::InvalidateFrom(std::uint32_t flags, Element* source) {
  dirty_ |= flags;
  if (parent_) {
    // A measure request becomes a full one for the parent, except at a layout boundary that did
    // not start it: a change inside leaves the boundary's own size alone, so its parent only
    // arranges and paints. If the boundary itself is the source, its size may change and the
    // parent gets everything.
    std::uint32_t up;
    if (flags & kDirtyMeasure)
      up = (layout_boundary_ && source != this) ? (kDirtyArrange | kDirtyPaint) : kDirtyAll;
    else if (flags & kDirtyArrange)
      up = kDirtyArrange | kDirtyPaint;
    else
      up = kDirtyPaint;
    parent_->InvalidateFrom(up, source);
  }
  // Reached after the parents have been marked, so the flags are in place up to the root when this
  // element's window is asked.
  if (window_) window_->RequestRedraw(source);
}

// The result tells whether there is a window or a substitute host at all. Only a window is asked
// to redraw here; RequestRepaint also asks the substitute host.
bool Element::RequestRedraw() {
  if (window_) {
    window_->RequestRedraw(nullptr);
    return true;
  }
  return SubstituteHost() != nullptr;
}

bool Element::RequestRepaint() {
  if (window_) {
    window_->RequestRedraw(nullptr);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->RequestRepaint();
    return true;
  }
  return false;
}

// Visibility, flex and safe area.

void Element::SetVisible(bool visible) {
  // An unchanged value must not cause a new layout, which MarkTreeChanged would request.
  if (visible_ == visible) return;
  visible_ = visible;
  MarkTreeChanged();
}

// One hidden ancestor is enough to hide the element, whatever its own flag says;
// IsEffectivelyEnabled applies the same rule to enabling.
bool Element::IsEffectivelyVisible() const {
  for (const Element* e = this; e; e = e->parent_)
    if (!e->visible_) return false;
  return true;
}

bool Element::IsEffectivelyEnabled() const {
  for (const Element* e = this; e; e = e->parent_)
    if (!e->enabled_) return false;
  return true;
}

void Element::SetFlex(float grow, float shrink, float basis) {
  grow_ = grow;
  shrink_ = shrink;
  basis_ = basis;
  Invalidate(kDirtyMeasure);
}

void Element::SetUsesRootInsets(bool uses) {
  uses_root_insets_ = uses;
  Invalidate(kDirtyArrange);
}

// The insets belong to the whole tree, so they are stored on the root whichever element is called.
// Equal insets return early and cause no layout.
void Element::SetRootInsets(const Insets& insets) {
  Element* root = Root();
  if (root->root_insets_ == insets) return;
  root->root_insets_ = insets;
  // The root has no parent, so setting its flags directly is enough and no walk upward is needed.
  root->dirty_ |= kDirtyMeasure | kDirtyArrange;
  if (root->window_) root->window_->RequestRedraw(root);
}

Insets Element::RootInsets() { return Root()->root_insets_; }

// The root has the insets in full; any other element gets the share worked out from its own bounds
// and the root's size.
Insets Element::EffectiveRootInsets() {
  Element* root = Root();
  if (root == this) return root_insets_;
  return ElementSafeAreaInsets(bounds_, {root->bounds_.width, root->bounds_.height}, root->root_insets_);
}

// Setters.

void Element::SetExplicitSize(float width, float height) {
  explicit_width_ = width;
  explicit_height_ = height;
  // Setters that affect size or spacing ask for a new measure, those that only affect looks for a
  // repaint. Most of them do so even when the value is the same, so calling them every frame costs
  // a pass each time.
  Invalidate(kDirtyMeasure);
}
void Element::SetMinimumSize(float width, float height) {
  min_width_ = width;
  min_height_ = height;
  Invalidate(kDirtyMeasure);
}
void Element::SetMaximumSize(float width, float height) {
  max_width_ = width;
  max_height_ = height;
  Invalidate(kDirtyMeasure);
}
void Element::SetPadding(const Insets& padding) {
  style_.padding = padding;
  Invalidate(kDirtyMeasure);
}
void Element::SetPaddingSelectors(ThemeFloatSelector h1, ThemeFloatSelector h2, ThemeFloatSelector v1,
                                  ThemeFloatSelector v2) {
  style_.padding_selectors[0] = h1;
  style_.padding_selectors[1] = h2;
  style_.padding_selectors[2] = v1;
  style_.padding_selectors[3] = v2;
  Invalidate(kDirtyMeasure);
}
void Element::SetMargins(const Insets& margins) {
  style_.margins = margins;
  Invalidate(kDirtyMeasure);
}
void Element::SetTextSize(float size) {
  style_.text_size = size;
  Invalidate(kDirtyMeasure);
}
void Element::SetTextSizeSelector(ThemeFloatSelector selector) {
  style_.text_size_selector = selector;
  Invalidate(kDirtyMeasure);
}
// The colour shows only while no background selector is set, since ResolvedBackground prefers the
// selector; the other pairs of value and selector work alike.
void Element::SetBackground(const Color& color) {
  style_.background = color;
  Invalidate(kDirtyPaint);
}
// The selector is a pointer to a Theme member and is read anew at each resolve, so the colour
// follows a change of theme. Null brings the fixed colour back.
void Element::SetBackgroundSelector(ThemeColorSelector selector) {
  style_.background_selector = selector;
  Invalidate(kDirtyPaint);
}
void Element::SetForeground(const Color& color) {
  style_.foreground = color;
  Invalidate(kDirtyPaint);
}
void Element::SetForegroundSelector(ThemeColorSelector selector) {
  style_.foreground_selector = selector;
  Invalidate(kDirtyPaint);
}
void Element::SetContrastSelector(ThemeColorSelector selector) {
  style_.contrast_selector = selector;
  Invalidate(kDirtyPaint);
}
void Element::SetBorder(const Color& color, float thickness) {
  style_.border = color;
  style_.border_thickness = thickness;
  Invalidate(kDirtyPaint);
}
void Element::SetBorderSelectors(ThemeColorSelector color, ThemeFloatSelector thickness) {
  style_.border_selector = color;
  style_.border_thickness_selector = thickness;
  Invalidate(kDirtyPaint);
}
void Element::SetCornerRadius(float radius) {
  style_.corner_radius = radius;
  Invalidate(kDirtyPaint);
}
void Element::SetCornerRadiusSelector(ThemeFloatSelector selector) {
  style_.corner_radius_selector = selector;
  Invalidate(kDirtyPaint);
}
void Element::SetElevation(std::uint8_t level) {
  style_.elevation = level;
  Invalidate(kDirtyPaint);
}
void Element::SetOpacity(float opacity) {
  style_.opacity = opacity;
  Invalidate(kDirtyPaint);
}
void Element::SetClipsChildren(bool clips) {
  clips_children_ = clips;
  Invalidate(kDirtyPaint);
}
void Element::SetPressed(bool pressed) {
  pressed_ = pressed;
  Invalidate(kDirtyPaint);
}
void Element::SetPlacement(const ElementPlacement& placement) {
  const ElementPlacement& p = placement_;
  // Compared with ==, so a NaN always counts as a change.
  const bool same = p.anchor_min_x == placement.anchor_min_x && p.anchor_min_y == placement.anchor_min_y &&
                    p.anchor_max_x == placement.anchor_max_x && p.anchor_max_y == placement.anchor_max_y &&
                    p.offset_left == placement.offset_left && p.offset_top == placement.offset_top &&
                    p.offset_right == placement.offset_right && p.offset_bottom == placement.offset_bottom &&
                    p.pivot_x == placement.pivot_x && p.pivot_y == placement.pivot_y &&
                    p.anchored == placement.anchored && p.width == placement.width && p.height == placement.height;
  // An equal placement stops here, which spares the measure pass below.
  if (same) return;
  placement_ = placement;
  Invalidate(kDirtyMeasure);
}
void Element::SetHelpText(std::wstring text) {
  // Nothing is invalidated, because the text is fetched through HelpText when wanted and takes no
  // part in layout.
  if (help_text_ != text) help_text_ = std::move(text);
}

// Resolved themed properties.

Color Element::ResolvedBackground() const {
  return style_.background_selector ? CurrentTheme().*style_.background_selector : style_.background;
}
Color Element::ResolvedForeground() const {
  if (style_.foreground_selector) return CurrentTheme().*style_.foreground_selector;
  // A negative alpha marks a foreground that was not chosen, and the theme's text colour stands in
  // for it. An alpha of 0 is a real, fully transparent colour.
  return style_.foreground.a < 0 ? CurrentTheme().Text : style_.foreground;
}
Color Element::ResolvedBorderColor() const {
  return style_.border_selector ? CurrentTheme().*style_.border_selector : style_.border;
}
float Element::ResolvedBorderThickness() const {
  return style_.border_thickness_selector ? CurrentTheme().*style_.border_thickness_selector
                                          : style_.border_thickness;
}
float Element::ResolvedCornerRadius() const {
  return style_.corner_radius_selector ? CurrentTheme().*style_.corner_radius_selector : style_.corner_radius;
}

// Without a contrast selector the foreground is returned unchecked. The selector names the theme
// colour it has to stand out from.
Color Element::ContrastedForeground() const {
  Color fg = ResolvedForeground();
  if (!style_.contrast_selector) return fg;
  // A ratio of 3 switches to the theme's text colour, while exactly 4.5 keeps the foreground. The
  // replacement is not measured itself.
  return ContrastRatio(fg, CurrentTheme().*style_.contrast_selector) < 4.5f ? CurrentTheme().Text : fg;
}

}  // namespace vx::ui
