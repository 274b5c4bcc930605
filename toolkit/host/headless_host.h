// The headless host: runs an element tree without a native window. It is a
// renderer bound to an offscreen target, keeps the hover, capture and focus
// state a window keeps, records the popup menus, announcements, menu states
// and drags the tree asks for, routes simulated pointer and key input with the
// window's rules, and audits the laid-out tree (overlaps, tight button rows,
// overflow, missing area, minimum heights, labels, a text dump).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/transform.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/element_links.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

class Element;
class GraphicsDeviceProvider;
struct PointerEvent;

// The first item (pre-order over the children) carrying the command id, or null.
const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, std::int32_t id);
// The first item whose text equals the query, or whose text before its first
// tab character (the shortcut text follows the tab) equals it; null if none.
const MenuItem* FindMenuItemByText(const std::vector<MenuItem>& items, std::wstring_view text);

class HeadlessHost : public Renderer, public ElementHostLink {
 public:
  // The last popup menu an element asked for.
  struct PopupMenuRequest {
    bool Open = false;
    Point Position;
    std::vector<MenuItem> Items;
    std::uint8_t Placement = 0;
    Rect Anchor;

    const MenuItem* FindItem(std::int32_t id) const { return FindMenuItem(Items, id); }
    const MenuItem* FindItemByText(std::wstring_view text) const { return FindMenuItemByText(Items, text); }
  };

  // One element reached by a collection of the tree (pre-order).
  struct NodeRecord {
    Element* Node = nullptr;  // not owning
    std::wstring Label;
    Rect Bounds;
    std::uint32_t Depth = 0;
    bool Visible = true;
    bool EffectivelyVisible = true;
  };

  struct OverlapReport {
    std::uint64_t PairsExamined = 0;
    std::vector<std::wstring> Overlaps;
    std::vector<std::wstring> TightGaps;
  };

  struct LabelReport {
    std::uint64_t HelpTextsExamined = 0;
    std::vector<std::wstring> RedundantHelpTexts;
    std::uint64_t IconButtonsExamined = 0;
    std::vector<std::wstring> IconButtonsWithoutHelp;
  };

  // Durations of the last frame's stages in milliseconds.
  struct FrameTiming {
    double Layout = 0;
    double BeginAndClear = 0;
    double Paint = 0;
    double EndFrame = 0;
  };

  // An empty host: no root, no target, nothing hovered, captured or focused,
  // checks and the painted cursor off, the identity view transform.
  HeadlessHost();
  // Clears the root's window and host links, then releases everything.
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // ---- Set-up and frames ----
  // Binds an offscreen target of at least 1 x 1 pixels at a DPI of at least
  // 96 (NaN counts as 96); the provider is only handed to the renderer.
  // Whether the target exists.
  bool Initialize(std::uint32_t pixel_width, std::uint32_t pixel_height, float dpi,
                  GraphicsDeviceProvider* provider);
  // Replaces the hosted tree; hover, capture and focus are dropped without
  // telling the elements. A new root is invalidated fully.
  void SetRoot(std::shared_ptr<Element> root);
  const std::shared_ptr<Element>& Root() const { return root_; }
  // Records the size (0 becomes 1) even without a target; false without one.
  bool Resize(std::uint32_t pixel_width, std::uint32_t pixel_height);
  // A DPI of 0 or less (or NaN) becomes 96.
  void SetDpi(float dpi);
  Size LogicalSize() const;
  // Measures and arranges the root to exactly the logical size.
  void Layout();
  // Lays out, paints the tree, the drag chip, the overlay and the cursor, and
  // ends the frame. False without target or root (nothing changes then) or
  // when the frame could not be started or finished.
  bool RenderFrame();
  // Renders a frame and writes it as a PNG file, creating missing folders
  // of the path first. Whether the file was written.
  bool SaveFramePng(const std::wstring& path);
  // Moves the frames onto a GPU offscreen texture of the target's pixel size.
  // False without a target or when the GPU renderer cannot be set up (the
  // Direct2D target then stays in use).
  bool UseGpuTarget();
  bool HasTarget() const { return has_target_; }
  std::uint32_t PixelWidth() const { return pixel_width_; }
  std::uint32_t PixelHeight() const { return pixel_height_; }
  float Dpi() const { return dpi_; }
  const FrameTiming& FrameTimes() const { return frame_times_; }

  void SetDrawCursor(bool on) { draw_cursor_ = on; }
  void SetViewTransform(const Transform& transform) { view_transform_ = transform; }
  void SetOverlayPainter(std::function<void(Renderer&)> painter) { overlay_painter_ = std::move(painter); }

  // ---- Checks ----
  // Switching off empties the collected minimum-height findings.
  void SetLayoutChecks(bool on);
  // Switching off empties both warning lists and resets the check rectangle.
  void SetTextChecks(bool on);
  void SetTextCheckRect(const Rect& rect);
  std::vector<std::wstring> TakeLayoutWarnings();
  std::vector<std::wstring> TakeTextWarnings();

  // ---- Tree queries ----
  bool ContainsElement(const Element* element) const;
  Element* FindElement(std::wstring_view name) const;
  // (0, 0, 0, 0) when no element has the name.
  Rect ElementBounds(std::wstring_view name) const;

  // ---- Focus ----
  // The focused element while it is in the tree, else null.
  Element* FocusedElement() const override;
  // Focuses the element; null, a foreign or disabled element clears focus.
  void Focus(Element* element);
  // Moves focus along the Tab order; false when nothing can take it.
  bool MoveFocus(bool backwards);
  // Forgets hovered, captured and focused elements that left the tree or
  // became unusable, telling those still in the tree.
  void DropStaleTargets();
  Element* Hovered() const { return hovered_; }
  Element* Captured() const { return captured_; }
  std::uint32_t CaptureButton() const { return capture_button_; }
  Point Pointer() const { return pointer_; }
  bool PointerKnown() const { return pointer_known_; }
  std::uint32_t Modifiers() const { return modifiers_; }

  // ---- Element requests ----
  void RequestRepaint() override { ++repaint_requests_; }
  void SetFocusedElement(Element* element) override { Focus(element); }
  void Announce(std::wstring text) override { announcements_.push_back(std::move(text)); }
  void SetMenuChecked(std::int32_t id, bool checked) override { menu_checked_[id] = checked; }
  void SetMenuEnabled(std::int32_t id, bool enabled) override { menu_enabled_[id] = enabled; }
  std::optional<bool> MenuChecked(std::int32_t id) const;
  std::optional<bool> MenuEnabled(std::int32_t id) const;
  void ShowPopupMenu(Point position, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t placement, const Rect& anchor) override;
  void ClosePopupMenu();
  // Answers the open popup menu with a command id; false when it is closed,
  // has no callback or the id's item is disabled. An id no item carries is
  // still passed on.
  bool InvokeMenuCommand(std::int32_t id);
  // Answers the open popup menu with the item of that text.
  bool InvokeMenuItem(std::wstring_view text);
  const PopupMenuRequest& PopupMenu() const { return popup_menu_; }
  const std::vector<std::wstring>& Announcements() const { return announcements_; }
  std::uint64_t RepaintRequests() const { return repaint_requests_; }
  Renderer* HostRenderer() override { return this; }

  // ---- Drag ----
  void BeginDrag(DragPayload payload, ChipPainter chip) override;
  void CancelDrag();
  // Starts a drag without chip, moves it over `from` and `to` and drops it
  // at `to`; whether the drop was taken.
  bool DragAndDrop(DragPayload payload, Point from, Point to, std::uint32_t modifiers);
  // Ends a pointer capture, telling its holder; the holder's answer, or false.
  bool ReleasePointer();
  const DragTracker& DragState() const { return drag_; }

  // ---- Simulated input (positions in host DIPs; true when handled) ----
  bool PointerMove(Point point, std::uint32_t modifiers);
  bool PointerDown(Point point, std::uint32_t button, std::uint32_t modifiers);
  bool PointerUp(Point point, std::uint32_t button, std::uint32_t modifiers);
  bool Click(Point point, std::uint32_t modifiers);
  bool SendDoubleClick(Point point, std::uint32_t button, std::uint32_t modifiers);
  bool DoubleClick(Point point, std::uint32_t button, std::uint32_t modifiers);
  bool DoubleClick(Point point, std::uint32_t modifiers) { return DoubleClick(point, 1, modifiers); }
  bool TripleClick(Point point, std::uint32_t modifiers);
  bool Drag(Point from, Point to, std::int32_t steps, std::uint32_t modifiers);
  bool Wheel(Point point, float notches, std::uint32_t modifiers);
  bool HorizontalWheel(Point point, float notches, std::uint32_t modifiers);
  bool HorizontalPixelScroll(Point point, float delta, std::uint32_t modifiers);
  bool PixelScroll(Point point, float horizontal_delta, float vertical_delta, std::uint32_t modifiers);
  bool VerticalPixelScroll(Point point, float delta, std::uint32_t modifiers);
  bool Zoom(Point point, float scale, std::uint32_t modifiers);
  enum class KeyRepeat { No, Yes };
  bool KeyDown(std::uint32_t virtual_key, std::uint32_t modifiers, KeyRepeat repeat);
  bool KeyUp(std::uint32_t virtual_key, std::uint32_t modifiers);
  bool Char(wchar_t character, std::uint32_t modifiers);
  bool ContextMenuAt(Point point);
  // The cursor kind; 1 (the arrow) when nothing answers.
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers);
  std::wstring TooltipTextAt(Point point);
  std::int32_t TooltipOptionsAt(Point point);

  // ---- Layout audit (reads the bounds of the last layout) ----
  // Appends the records of the element's subtree in pre-order.
  void CollectNodes(Element* element, std::uint32_t depth, bool parent_visible,
                    std::vector<NodeRecord>& out) const;
  // The name, else "<accessible name>", else "node" and the index.
  static std::wstring DescribeElement(const Element* element, std::int32_t index);
  // One decimal, locale-free, no length limit.
  static std::wstring FormatDip(float value);
  // "(x, y  width x height)" with one decimal each.
  static std::wstring FormatRect(const Rect& rect);
  // Drops trailing dots and blanks, then lower-cases each character.
  static std::wstring NormalizeLabelText(std::wstring text);
  // Overlapping siblings and button pairs in a row closer than the gap (0
  // or less: the theme's Spacing2). Null root: the hosted one.
  OverlapReport AuditOverlaps(Element* root, float minimum_gap) const;
  std::vector<std::wstring> AuditGeometry() const;
  LabelReport AuditLabels() const;
  // Appends a layout warning per visible element arranged below its minimum
  // height; nothing while the layout checks are off.
  void CheckMinimumHeights();
  std::wstring DumpTree() const;

 private:
  // A strong reference that keeps an element alive while a handler runs (a
  // handler may remove its own element or an ancestor); null for an element
  // not owned through a shared pointer.
  static std::shared_ptr<Element> Hold(Element* element);
  Element* HitTestRoot(Point point) const;
  Element* PointerTarget(Point point) const;
  void RecordPointer(Point point, std::uint32_t modifiers);
  bool Usable(const Element* element) const;
  void ChangeFocus(Element* next);
  bool RouteWheel(Point point, const PointerEvent& fields);
  void ModifierKey(std::uint32_t virtual_key, std::uint32_t modifiers);
  std::uint32_t CursorKindAt(Point point, std::uint32_t modifiers);
  void DetachRoot();
  // Cancels the drag, forgetting a drop target that left the tree first.
  void CancelDragRoute();

  bool text_checks_ = false;
  bool layout_checks_ = false;
  std::vector<std::wstring> text_warnings_;
  std::vector<std::wstring> layout_warnings_;
  std::shared_ptr<Element> root_;
  PopupMenuRequest popup_menu_;
  std::vector<std::wstring> announcements_;
  std::uint64_t repaint_requests_ = 0;
  std::map<std::int32_t, bool> menu_checked_;
  std::map<std::int32_t, bool> menu_enabled_;
  std::function<void(int)> popup_callback_;
  DragTracker drag_;
  std::function<void(Renderer&)> overlay_painter_;
  bool draw_cursor_ = false;
  std::uint32_t modifiers_ = 0;
  bool pointer_known_ = false;
  Transform view_transform_;
  Element* hovered_ = nullptr;
  Element* captured_ = nullptr;
  std::uint32_t capture_button_ = 0;
  Element* focused_ = nullptr;
  Point pointer_;
  std::uint32_t pixel_width_ = 1;
  std::uint32_t pixel_height_ = 1;
  float dpi_ = 96;
  bool has_target_ = false;
  FrameTiming frame_times_;
};

}  // namespace vx::ui
