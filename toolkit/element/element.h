// The element: the base of every control, panel and view of the user interface. It owns its
// children, knows its parent and its window or host, carries a style block,
// an anchored-placement record and a size policy, and runs the measure,
// arrange and paint passes, hit testing, focus and the requests to its host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/element/element_links.h"
#include "toolkit/element/safe_area.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

class Renderer;

// Dirty flags.
inline constexpr std::uint32_t kDirtyMeasure = 1;
inline constexpr std::uint32_t kDirtyArrange = 2;
inline constexpr std::uint32_t kDirtyPaint = 4;
inline constexpr std::uint32_t kDirtyAll = 7;

// Pointer buttons as events name them.
inline constexpr std::uint32_t kButtonPrimary = 1;
inline constexpr std::uint32_t kButtonSecondary = 2;
inline constexpr std::uint32_t kButtonMiddle = 3;

// Modifier bits of pointer and key events.
inline constexpr std::uint32_t kModCtrl = 1;
inline constexpr std::uint32_t kModShift = 2;
inline constexpr std::uint32_t kModAlt = 4;

// A maximum size above this counts as unbounded.
inline constexpr float kUnbounded = 1e8f;

// Minimum width, maximum width, minimum height, maximum height.
struct SizeConstraints {
  float min_width = 0;
  float max_width = 0;
  float min_height = 0;
  float max_height = 0;
  // Each side limited to its maximum, then raised to its minimum.
  Size Clamp(Size size) const;
};

struct PointerEvent {
  Point local_position;  // in the receiving element's coordinates
  Point position;        // window DIPs
  std::uint32_t button = 0;     // kButtonPrimary, kButtonSecondary, kButtonMiddle, 0 none
  std::uint32_t modifiers = 0;  // kMod* bits
  float wheel_notches = 0;
  float horizontal_wheel_notches = 0;
  std::uint8_t precise = 0;
  float precise_delta = 0;
  float horizontal_precise_delta = 0;
  std::uint8_t zoom = 0;
  float zoom_scale = 1.0f;
  Point zoom_centre;
  std::uint32_t click_count = 1;
};

struct KeyEvent {
  std::uint32_t virtual_key = 0;  // 0 for a pure character
  wchar_t character = 0;          // a UTF-16 unit; 0 for a key press
  std::uint32_t modifiers = 0;    // kMod* bits
  std::uint8_t repeat = 0;
};

struct ElementStyle {
  Color background{0, 0, 0, 0};
  ThemeColorSelector background_selector = nullptr;
  Color foreground{0, 0, 0, -1};  // alpha below 0: the theme's Text colour
  ThemeColorSelector foreground_selector = nullptr;
  ThemeColorSelector contrast_selector = nullptr;
  Color border{0, 0, 0, 1};
  ThemeColorSelector border_selector = nullptr;
  float border_thickness = 0;
  ThemeFloatSelector border_thickness_selector = nullptr;
  float corner_radius = 0;
  ThemeFloatSelector corner_radius_selector = nullptr;
  Insets padding;  // unscaled DIPs
  // Two horizontal, then two vertical selectors.
  ThemeFloatSelector padding_selectors[4] = {nullptr, nullptr, nullptr, nullptr};
  Insets margins;
  std::uint8_t elevation = 0;
  float opacity = 1.0f;
  float text_size = 0;  // 0: the theme's FontSize
  ThemeFloatSelector text_size_selector = nullptr;
  std::uint8_t bold = 0;
  std::uint32_t horizontal_alignment = 0;  // 0 start, 1 centre, 2 end
  std::uint32_t vertical_alignment = 1;
};

struct ElementPlacement {
  float anchor_min_x = 0;
  float anchor_min_y = 0;
  float anchor_max_x = 1;
  float anchor_max_y = 1;
  float offset_left = 0;
  float offset_top = 0;
  float offset_right = 0;
  float offset_bottom = 0;
  float pivot_x = 0;
  float pivot_y = 0;
  std::uint8_t anchored = 0;
  float width = -1;  // on a point-anchored axis; negative: the measured size
  float height = -1;

  // One axis: origin and length of the placed element from the parent's
  // origin and length. size below 0 takes the measured length.
  struct Axis {
    float origin = 0;
    float length = 0;
  };
  static Axis ResolveAxis(float parent_origin, float parent_length, float anchor_min, float anchor_max,
                          float offset_start, float offset_end, float pivot, float size, float measured);
  // The rectangle in the parent rectangle for an element of the measured size,
  // with width and height used as they are.
  Rect Resolve(const Rect& parent, Size measured) const;
};

// The result of a tooltip query.
struct TooltipText {
  std::wstring text;
  std::uint32_t options = 0;
};

class Element;
// Whether an element lies where the decorative chrome style shows through
// (installed by the docking code; without it the answer is false).
using PanelChromeQuery = bool (*)(const Element&);
void SetPanelChromeQuery(PanelChromeQuery query);

class Element : public std::enable_shared_from_this<Element> {
 public:
  Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // Virtual operations, in slot order.
  virtual ~Element();
  virtual std::uint32_t AccessibleItemCount();
  virtual std::wstring AccessibleItemName(std::uint32_t index);
  virtual bool IsAccessibleItemSelectable(std::uint32_t index);
  virtual Rect AccessibleItemBounds(std::uint32_t index);
  virtual bool SelectAccessibleItem(std::uint32_t index);
  virtual bool IsAccessibleItemSelected(std::uint32_t index);
  virtual bool IsAccessibleItemInvokable(std::uint32_t index);
  virtual void InvokeAccessibleItem(std::uint32_t index);
  // Further item facts for automation (defaults false, false, 0): the item's
  // name is final text that must not be translated again; the item is not
  // wholly inside the visible area; its kind (0 left to the provider, 1
  // button-like, 2 a tab).
  virtual bool IsAccessibleItemNameLiteral(std::uint32_t index);
  virtual bool IsAccessibleItemOffscreen(std::uint32_t index);
  virtual std::uint8_t AccessibleItemKind(std::uint32_t index);
  virtual Point ClickablePoint();
  virtual bool IsWindowDragRegion(Point point);
  virtual bool BlocksWindowDrag(Point point);
  virtual Element* HitTest(Point point);
  virtual bool OnPointerEnter(const PointerEvent& event);
  virtual bool OnPointerLeave(const PointerEvent& event);
  virtual bool OnPointerMove(const PointerEvent& event);
  virtual bool OnPointerDown(const PointerEvent& event);
  virtual bool OnPointerUp(const PointerEvent& event);
  virtual bool OnPointerWheel(const PointerEvent& event);
  virtual bool OnPointerCancel(const PointerEvent& event);
  virtual bool IsTouchHandleAt(Point point);
  virtual bool ReservedQueryA();
  virtual bool ReservedQueryB();
  virtual bool HasContextMenu();
  virtual bool HasTouchHandles();
  virtual bool OnCapturedPointerTick(Point point, std::uint32_t modifiers);
  virtual bool OnPointerDoubleClick(const PointerEvent& event);
  virtual bool OnKeyDown(const KeyEvent& event);
  virtual bool OnKeyUp(const KeyEvent& event);
  virtual bool OnChar(const KeyEvent& event);
  virtual bool AcceptsTextInput();
  virtual bool AcceptsTypeAhead();
  virtual void OnGotFocus();
  virtual void OnLostFocus();
  virtual void OnEnabledChanged();
  virtual void OnHoverChanged();
  virtual bool CanAcceptDrop(const DragEvent& event);
  virtual void OnDragLeave();
  virtual std::uint32_t OnDragOver(const DragEvent& event);
  virtual bool OnDrop(const DragEvent& event);
  virtual bool OnContextMenu(Point point);
  virtual std::uint32_t QueryCursor(Point point, std::uint32_t modifiers);
  virtual std::uint32_t CursorAt(Point point, std::uint32_t modifiers);
  virtual std::wstring_view HelpText(Point point);
  virtual std::uint32_t HelpTextOptions(Point point);
  virtual Size MinimumSize();
  virtual Size AnchoredMinimumSize();
  virtual Size OnMeasure(const SizeConstraints& constraints);
  virtual void OnArrange(const Rect& content);
  virtual void OnPaint(Renderer& renderer);
  virtual void OnPaintBackground(Renderer& renderer);
  virtual void OnPaintOverlay(Renderer& renderer);
  virtual void PaintChildren(Renderer& renderer);
  virtual void ArrangeChildren(const Rect& content);

  // Tree. Adding a null child, the element itself or one of its ancestors is
  // refused (the last two would make a cycle); adding returns whether it did.
  bool AddChild(std::shared_ptr<Element> child);
  bool InsertChild(std::size_t index, std::shared_ptr<Element> child);
  void RemoveChild(Element* child);
  void ClearChildren();
  const std::vector<std::shared_ptr<Element>>& Children() const { return children_; }
  Element* Parent() const { return parent_; }
  void ForgetWindowReferences();
  Element* Root();
  // Sets the window link of the element and all its descendants.
  void AttachToWindow(ElementWindowLink* window);
  bool IsInSameTree(const Element* other);
  // True when this element is `other` or one of its ancestors.
  bool IsAncestorOrSelf(const Element* other) const;
  std::shared_ptr<Element> FindByName(std::wstring_view name);

  // Invalidation and redraw.
  void Invalidate(std::uint32_t flags);
  void InvalidateFrom(std::uint32_t flags, Element* source);
  bool RequestRedraw();
  bool RequestRepaint();
  std::uint32_t DirtyFlags() const { return dirty_; }
  void ClearDirtyFlags(std::uint32_t flags) { dirty_ &= ~flags; }

  // Layout.
  Size Measure(const SizeConstraints& constraints);
  Size DesiredSize() const { return desired_; }
  void Arrange(const Rect& slot);
  Insets ResolvedPadding() const;
  Rect ContentBounds() const;
  const Rect& Bounds() const { return bounds_; }
  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  bool IsEffectivelyVisible() const;
  bool IsEffectivelyEnabled() const;
  void SetFlex(float grow, float shrink, float basis);
  float Grow() const { return grow_; }
  float Shrink() const { return shrink_; }
  float Basis() const { return basis_; }
  void SetUsesRootInsets(bool uses);
  void SetRootInsets(const Insets& insets);
  Insets RootInsets();
  Insets EffectiveRootInsets();
  void SetLayoutBoundary(bool boundary) { layout_boundary_ = boundary; }
  // The same flag under the name applications use; no invalidation.
  void SetMeasureBoundary(bool boundary) { layout_boundary_ = boundary; }
  // Whether Arrange removes the root's insets from this element's content.
  bool AppliesRootInsets() const { return uses_root_insets_; }
  bool IsLayoutBoundary() const { return layout_boundary_; }

  // Size fields (mark measure).
  void SetExplicitSize(float width, float height);
  // The explicit width and height (0 or below: none).
  Size ExplicitSize() const { return {explicit_width_, explicit_height_}; }
  void SetMinimumSize(float width, float height);
  void SetMaximumSize(float width, float height);
  void SetPadding(const Insets& padding);
  void SetPaddingSelectors(ThemeFloatSelector h1, ThemeFloatSelector h2, ThemeFloatSelector v1,
                           ThemeFloatSelector v2);
  void SetMargins(const Insets& margins);
  void SetTextSize(float size);
  // The text size from a theme metric (null: the explicit size).
  void SetTextSizeSelector(ThemeFloatSelector selector);
  // Paint-only fields (mark paint).
  void SetBackground(const Color& color);
  void SetBackgroundSelector(ThemeColorSelector selector);
  void SetForeground(const Color& color);
  void SetForegroundSelector(ThemeColorSelector selector);
  void SetContrastSelector(ThemeColorSelector selector);
  void SetBorder(const Color& color, float thickness);
  void SetBorderSelectors(ThemeColorSelector color, ThemeFloatSelector thickness);
  void SetCornerRadius(float radius);
  void SetCornerRadiusSelector(ThemeFloatSelector selector);
  void SetElevation(std::uint8_t level);
  void SetOpacity(float opacity);
  void SetClipsChildren(bool clips);
  bool ClipsChildren() const { return clips_children_; }
  void SetPressed(bool pressed);
  bool IsPressed() const { return pressed_; }
  const ElementStyle& Style() const { return style_; }

  // Resolved themed properties.
  Color ResolvedBackground() const;
  Color ResolvedForeground() const;
  Color ResolvedBorderColor() const;
  float ResolvedBorderThickness() const;
  float ResolvedCornerRadius() const;
  // The foreground, or the theme's Text colour where it lacks contrast
  // (below 4.5:1) against the contrast selector's colour.
  Color ContrastedForeground() const;

  // Painting and hit testing.
  void PaintSubtree(Renderer& renderer);
  Element* FindElementAt(Point point);
  Point ToLocal(Point point) const { return {point.x - bounds_.x, point.y - bounds_.y}; }
  Point ToWindow(Point point) const { return {point.x + bounds_.x, point.y + bounds_.y}; }

  // Placement.
  ElementPlacement& Placement() { return placement_; }
  bool IsAnchored() const { return placement_.anchored != 0; }
  // Stores the placement and marks arrange.
  void SetPlacement(const ElementPlacement& placement);

  // Flags and texts.
  ElementWindowLink* WindowOf() const { return window_; }
  void SetHeadlessHost(ElementHostLink* host) { host_ = host; }
  bool IsEnabled() const { return enabled_; }
  bool IsFocusable() const { return focusable_; }
  void SetFocusable(bool focusable) { focusable_ = focusable; }
  bool IsTabStop() const { return focusable_ && tab_stop_; }
  void SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }
  bool IsFocusScope() const { return focus_scope_; }
  void SetFocusScope(bool scope) { focus_scope_ = scope; }
  bool IsHitTestable() const { return hit_testable_; }
  void SetHitTestable(bool testable) { hit_testable_ = testable; }
  void SetAcceptsPointer(bool accepts) { accepts_pointer_ = accepts; }
  bool IsHovered() const { return hovered_; }
  bool HasFocusFlag() const { return has_focus_; }
  void SetHiddenFromPainting(bool hidden) { hidden_from_painting_ = hidden; }
  void SetOverlay(bool overlay) { overlay_ = overlay; }
  bool IsOverlay() const { return overlay_; }
  // A modal element (a dialog) holds the window's input while it is shown:
  // the window's menu bar takes no keys or clicks meanwhile.
  void SetModal(bool modal) { modal_ = modal; }
  bool IsModal() const { return modal_; }
  const std::wstring& Name() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  const std::wstring& AccessibleName() const { return accessible_name_; }
  void SetAccessibleName(std::wstring name, bool literal) {
    accessible_name_ = std::move(name);
    accessible_name_literal_ = literal;
  }
  bool IsAccessibleNameLiteral() const { return accessible_name_literal_; }
  // Set: the accessible name is already in the UI language and is reported
  // as it is. No invalidation and no automation event.
  void SetAccessibleNameTranslated(bool translated) { accessible_name_literal_ = translated; }
  void SetHelpText(std::wstring text);
  void SetHelpTextOptions(std::uint32_t options) { help_text_options_ = options; }
  const std::wstring& DisabledReason() const { return disabled_reason_; }

  // Focus, hover and enabled state.
  void SetFocused(bool focused);
  void SetHovered(bool hovered);
  void SetEnabled(bool enabled);
  void SetEnabled(bool enabled, std::wstring reason);
  bool Focus();
  bool ReleaseFocus();
  bool HasFocus();
  Element* FocusedElement();
  bool IsFocusVisible();

  // Tab order.
  static void CollectFocusable(Element* root, std::vector<Element*>& list);
  static Element* FindFocusScope(Element* element);
  static Element* FindNextFocusable(Element* from, Element* current, bool backward);

  // Requests to the window or headless host.
  bool ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t option, const Rect& exclusion);
  bool ShowContextMenu(Point anchor, const std::vector<std::pair<std::int32_t, std::wstring>>& entries,
                       std::function<void(int)> callback);
  bool SetMenuChecked(std::int32_t id, bool checked);
  bool SetMenuEnabled(std::int32_t id, bool enabled);
  bool Announce(std::wstring text);
  bool BeginDrag(DragPayload payload, ChipPainter chip);
  Renderer* RendererOf();
  ElementHostLink* SubstituteHost();
  static TooltipText TooltipTextAt(Element* root, Element* fallback, Point point);
  static std::wstring TooltipStringAt(Element* root, Element* fallback, Point point);

 private:
  static void CollectFocusableFrom(Element* element, Element* root, std::vector<Element*>& list);
  void Detach(Element& child);
  void MarkTreeChanged();
  Element* FindElementAtImpl(Point point);

  ElementStyle style_;
  ElementPlacement placement_;
  Insets root_insets_;
  bool uses_root_insets_ = false;
  float explicit_width_ = 0;
  float explicit_height_ = 0;
  float min_width_ = 0;
  float min_height_ = 0;
  float max_width_ = 1e9f;
  float max_height_ = 1e9f;
  float grow_ = 0;
  float shrink_ = 1;
  float basis_ = -1;
  bool layout_boundary_ = false;
  Rect bounds_;
  Size desired_;
  std::uint32_t dirty_ = kDirtyAll;
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = false;
  bool hit_testable_ = true;
  bool accepts_pointer_ = true;
  bool has_focus_ = false;
  bool tab_stop_ = true;
  bool focus_scope_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
  bool clips_children_ = false;
  bool hidden_from_painting_ = false;
  bool overlay_ = false;
  bool modal_ = false;
  std::wstring name_;
  std::wstring accessible_name_;
  bool accessible_name_literal_ = false;
  std::wstring help_text_;
  std::uint32_t help_text_options_ = 0;
  std::wstring disabled_reason_;
  Element* parent_ = nullptr;
  ElementWindowLink* window_ = nullptr;
  ElementHostLink* host_ = nullptr;
  std::vector<std::shared_ptr<Element>> children_;
};

}  // namespace vx::ui
