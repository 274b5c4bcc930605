// The headless host's set-up, frames, tree queries, focus, the element
// requests it records (menus, menu states, announcements, repaints) and the
// drag it runs.
#include "toolkit/host/headless_host.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/utf.h"
#include "toolkit/chrome/cursor_glyphs.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

// The search is depth first: an item is tested before its children, and its whole submenu before
// its next sibling, so the earliest match in that order wins when an id occurs twice. The result
// points into the given vector and goes stale as soon as that vector is changed or destroyed.
const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, std::int32_t id) {
  for (const MenuItem& item : items) {
    if (item.id == id) return &item;
    if (const MenuItem* found = FindMenuItem(item.children, id)) return found;
  }
  return nullptr;
}

const MenuItem* FindMenuItemByText(const std::vector<MenuItem>& items, std::wstring_view text) {
  for (const MenuItem& item : items) {
    std::wstring_view own = item.text;
    if (own == text) return &item;
    // For an item text of "Copy\tCtrl+C" the tab is at index 4, so both "Copy" and the full string
    // match. A text without a tab can only match as a whole.
    std::size_t tab = own.find(L'\t');
    if (tab != std::wstring_view::npos && own.substr(0, tab) == text) return &item;
    if (const MenuItem* found = FindMenuItemByText(item.children, text)) return found;
  }
  return nullptr;
}

HeadlessHost::HeadlessHost() = default;

HeadlessHost::~HeadlessHost() { DetachRoot(); }

// Clears the links but leaves root_ set; the destructor and SetRoot deal with the pointer
// afterwards. The tree is shared, so it can outlive this host and must not keep a link to it.
void HeadlessHost::DetachRoot() {
  if (!root_) return;
  root_->AttachToWindow(nullptr);
  root_->SetHeadlessHost(nullptr);
}

// ---- Set-up and frames ----

bool HeadlessHost::Initialize(std::uint32_t pixel_width, std::uint32_t pixel_height, float dpi,
                              GraphicsDeviceProvider* provider) {
  // max() keeps a NaN first argument; a NaN DPI is treated as 96.
  dpi_ = std::isnan(dpi) ? 96.0f : std::max(dpi, 96.0f);
  pixel_width_ = std::max<std::uint32_t>(pixel_width, 1);
  pixel_height_ = std::max<std::uint32_t>(pixel_height, 1);
  SetGraphicsDeviceProvider(provider);
  // This result gates Resize, RenderFrame, SaveFramePng and UseGpuTarget, which all return false
  // while it is false.
  has_target_ = AttachOffscreen(pixel_width_, pixel_height_, dpi_);
  return has_target_;
}

void HeadlessHost::SetRoot(std::shared_ptr<Element> root) {
  DetachRoot();
  // The old tree is kept alive until the end of the method, so its elements are destroyed only
  // after the raw pointers below are cleared and the new root is linked.
  std::shared_ptr<Element> old = std::exchange(root_, std::move(root));
  focused_ = nullptr;
  captured_ = nullptr;
  capture_button_ = 0;
  hovered_ = nullptr;
  if (root_) {
    root_->SetHeadlessHost(this);
    root_->Invalidate(kDirtyAll);
  }
  old.reset();
}

bool HeadlessHost::Resize(std::uint32_t pixel_width, std::uint32_t pixel_height) {
  pixel_width_ = std::max<std::uint32_t>(pixel_width, 1);
  pixel_height_ = std::max<std::uint32_t>(pixel_height, 1);
  if (!has_target_) return false;
  // The base name must be spelled out: an unqualified Resize would find this method again and
  // recurse without end.
  Renderer::Resize(pixel_width_, pixel_height_);
  if (root_) root_->Invalidate(kDirtyAll);
  return true;
}

void HeadlessHost::SetDpi(float dpi) {
  // A NaN fails the comparison and so also ends up as 96. Unlike in Initialize, a positive value
  // below 96 is kept: 48 stays 48.
  dpi_ = dpi > 0 ? dpi : 96.0f;
  Renderer::SetDpi(dpi_);
  if (root_) root_->Invalidate(kDirtyAll);
}

Size HeadlessHost::LogicalSize() const {
  // 1920 x 1080 pixels at 144 DPI give a scale of 1.5 and a logical size of 1280 x 720. Both
  // places that set dpi_ keep it above zero, so the division holds.
  const float scale = dpi_ / 96.0f;
  return {static_cast<float>(pixel_width_) / scale, static_cast<float>(pixel_height_) / scale};
}

void HeadlessHost::Layout() {
  if (!root_) return;
  const Size size = LogicalSize();
  root_->Measure({size.width, size.width, size.height, size.height});
  root_->Arrange({0, 0, size.width, size.height});
}

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point from, Clock::time_point to) {
  // Counting in nanoseconds keeps the fraction: 1,500,000 ns become 1.5 ms.
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1e6;
}

}  // namespace

bool HeadlessHost::RenderFrame() {
  if (!has_target_ || !root_) return false;
  const auto t0 = Clock::now();
  Layout();
  const auto t1 = Clock::now();
  if (!BeginFrame()) {
    // Only the layout stage took place, so the other durations are reset to 0 instead of keeping
    // those of the previous frame.
    frame_times_ = {.Layout = Millis(t0, t1)};
    return false;
  }
  Clear(CurrentTheme().WindowBackground);
  const auto t2 = Clock::now();
  // Decided once, so that the push and the pop stay balanced even if a paint handler changes the
  // view transform in between.
  const bool transformed = !view_transform_.IsIdentity();
  if (transformed) PushTransform(view_transform_);
  // The root is held: a paint handler may replace it.
  std::shared_ptr<Element> root = root_;
  root->PaintSubtree(*this);
  drag_.PaintChip(*this);
  if (overlay_painter_) overlay_painter_(*this);
  if (transformed) PopTransform();
  // Drawn after the pop, so the view transform moves the tree, the chip and the overlay but not
  // the cursor, which stands at the recorded pointer position.
  if (draw_cursor_ && pointer_known_) PaintCursor(*this, static_cast<CursorKind>(CursorKindAt(pointer_, modifiers_)), pointer_, 48.0f);
  const auto t3 = Clock::now();
  const bool ok = EndFrame(nullptr, nullptr);
  const auto t4 = Clock::now();
  frame_times_ = {Millis(t0, t1), Millis(t1, t2), Millis(t2, t3), Millis(t3, t4)};
  if (text_checks_) {
    std::vector<std::wstring> taken = Renderer::TakeTextWarnings();
    // Findings are appended, so they add up over several frames until TakeTextWarnings empties the
    // list.
    for (std::wstring& line : taken) text_warnings_.push_back(std::move(line));
  }
  // Runs after painting on the bounds this frame's layout produced, and also when EndFrame failed.
  CheckMinimumHeights();
  return ok;
}

bool HeadlessHost::SaveFramePng(const std::wstring& path) {
  if (!has_target_) return false;
  if (!RenderFrame()) return false;
  const std::filesystem::path parent = PathFromUtf16(path).parent_path();
  // A bare file name has no parent path, so there is no folder to create.
  if (!parent.empty()) {
    std::error_code ignored;
    // The error code overload reports failure without throwing. The result is ignored because a
    // folder that is really missing makes the write below fail.
    std::filesystem::create_directories(parent, ignored);
  }
  return SaveFrameToPng(path.c_str()) >= 0;
}

bool HeadlessHost::UseGpuTarget() {
  if (!has_target_) return false;
  // The painter moves onto a GPU offscreen texture of the same pixel size;
  // when that cannot be set up it stays on its Direct2D target.
  return CreateOffscreenTarget();
}

// ---- Checks ----

void HeadlessHost::SetLayoutChecks(bool on) {
  layout_checks_ = on;
  if (!on) layout_warnings_.clear();
}

void HeadlessHost::SetTextChecks(bool on) {
  text_checks_ = on;
  Renderer::SetTextChecks(on);
  if (!on) {
    text_warnings_.clear();
    SetTextFitRect({0, 0, 0, 0});
  }
}

void HeadlessHost::SetTextCheckRect(const Rect& rect) { SetTextFitRect(rect); }

std::vector<std::wstring> HeadlessHost::TakeLayoutWarnings() { return std::exchange(layout_warnings_, {}); }

std::vector<std::wstring> HeadlessHost::TakeTextWarnings() { return std::exchange(text_warnings_, {}); }

// ---- Tree queries ----

bool HeadlessHost::ContainsElement(const Element* element) const {
  // The element is only compared by address and never dereferenced. DropStaleTargets and
  // FocusedElement rely on this, since they ask about raw pointers whose element may already be
  // destroyed.
  if (!element || !root_) return false;
  std::vector<const Element*> stack{root_.get()};
  while (!stack.empty()) {
    const Element* e = stack.back();
    stack.pop_back();
    if (e == element) return true;
    for (const auto& child : e->Children())
      if (child) stack.push_back(child.get());
  }
  return false;
}

Element* HeadlessHost::FindElement(std::wstring_view name) const {
  if (!root_) return nullptr;
  return root_->FindByName(name).get();
}

Rect HeadlessHost::ElementBounds(std::wstring_view name) const {
  const Element* e = FindElement(name);
  return e ? e->Bounds() : Rect{};
}

// ---- Focus ----

Element* HeadlessHost::FocusedElement() const { return ContainsElement(focused_) ? focused_ : nullptr; }

bool HeadlessHost::Usable(const Element* e) const {
  // The membership test must come first: it rejects null and stops the evaluation before a pointer
  // that left the tree is dereferenced.
  return ContainsElement(e) && e->IsEnabled() && (!e->Parent() || e->Parent()->IsEffectivelyEnabled());
}

std::shared_ptr<Element> HeadlessHost::Hold(Element* element) {
  // For an element without a shared owner, lock() gives null, where shared_from_this() would
  // throw.
  return element ? element->weak_from_this().lock() : nullptr;
}

// An element that left the tree is merely forgotten, because its pointer may dangle; one that is
// still in the tree but unusable is also notified.
void HeadlessHost::DropStaleTargets() {
  if (hovered_) {
    if (!ContainsElement(hovered_)) {
      hovered_ = nullptr;
    } else if (!Usable(hovered_)) {
      // The field is cleared before the call, so a handler that comes back into the host no longer
      // finds this element hovered. Focus is handled the same way below.
      Element* gone = std::exchange(hovered_, nullptr);
      auto hold = Hold(gone);
      gone->SetHovered(false);
    }
  }
  if (captured_) {
    if (!ContainsElement(captured_)) {
      captured_ = nullptr;
      capture_button_ = 0;
    } else if (!Usable(captured_)) {
      auto hold = Hold(captured_);
      captured_->OnPointerCancel(PointerEvent{});
      captured_ = nullptr;
      capture_button_ = 0;
    }
  }
  if (focused_) {
    if (!ContainsElement(focused_)) {
      focused_ = nullptr;
    } else if (!Usable(focused_) || !focused_->IsEffectivelyVisible()) {
      Element* gone = std::exchange(focused_, nullptr);
      auto hold = Hold(gone);
      gone->SetFocused(false);
    }
  }
}

void HeadlessHost::ChangeFocus(Element* next) {
  // Focusing the same element again sends no notifications and does not scroll.
  if (next == focused_) return;
  // The field already names the new element when the old one is told, so a handler asking for the
  // focus sees the new state.
  Element* old = std::exchange(focused_, next);
  if (old) {
    auto hold = Hold(old);
    old->SetFocused(false);
  }
  if (next) {
    auto hold = Hold(next);
    next->SetFocused(true);
    ScrollViewer::BringIntoView(next);
  }
}

void HeadlessHost::Focus(Element* element) {
  // Must precede ChangeFocus, which calls the old focused element without checking that it still
  // exists.
  DropStaleTargets();
  if (!Usable(element)) element = nullptr;
  ChangeFocus(element);
}

bool HeadlessHost::MoveFocus(bool backwards) {
  DropStaleTargets();
  Layout();
  Element* next = Element::FindNextFocusable(root_.get(), focused_, backwards);
  if (!next) return false;
  // Layout has run since the first pass and may have altered the tree, so the old focus is checked
  // again before ChangeFocus calls it.
  DropStaleTargets();
  if (!Usable(next)) next = nullptr;
  ChangeFocus(next);
  return true;
}

// ---- Element requests ----

std::optional<bool> HeadlessHost::MenuChecked(std::int32_t id) const {
  auto it = menu_checked_.find(id);
  // An id that was never set gives no value, which callers can tell apart from one set to false.
  if (it == menu_checked_.end()) return std::nullopt;
  return it->second;
}

std::optional<bool> HeadlessHost::MenuEnabled(std::int32_t id) const {
  auto it = menu_enabled_.find(id);
  if (it == menu_enabled_.end()) return std::nullopt;
  return it->second;
}

// The menu is only recorded, not shown. A new request replaces the previous one, whose callback is
// dropped without being called.
void HeadlessHost::ShowPopupMenu(Point position, std::vector<MenuItem> items, std::function<void(int)> callback,
                                 std::uint8_t placement, const Rect& anchor) {
  popup_menu_ = {.Open = true, .Position = position, .Items = std::move(items), .Placement = placement,
                 .Anchor = anchor};
  popup_callback_ = std::move(callback);
}

void HeadlessHost::ClosePopupMenu() {
  popup_menu_ = PopupMenuRequest{};
  popup_callback_ = nullptr;
}

// The request stays open after the command, so it can be answered again until ClosePopupMenu or
// another ShowPopupMenu changes it.
bool HeadlessHost::InvokeMenuCommand(std::int32_t id) {
  if (!popup_menu_.Open || !popup_callback_) return false;
  const MenuItem* item = FindMenuItem(popup_menu_.Items, id);
  if (item && !item->enabled) return false;
  // A local copy: the command may open another popup, which replaces the
  // stored callback while this one runs.
  std::function<void(int)> callback = popup_callback_;
  callback(id);
  return true;
}

bool HeadlessHost::InvokeMenuItem(std::wstring_view text) {
  const MenuItem* item = popup_menu_.FindItemByText(text);
  if (!item || !popup_menu_.Open || !popup_callback_) return false;
  // Copied because the item lives in popup_menu_.Items, which the callback may replace.
  const std::int32_t id = item->id;
  // The first item carrying the id decides whether the command is enabled, as in
  // InvokeMenuCommand. If two items share id 7 and the earlier one is disabled, choosing the later
  // one by its text is refused too.
  const MenuItem* by_id = FindMenuItem(popup_menu_.Items, id);
  if (by_id && !by_id->enabled) return false;
  std::function<void(int)> callback = popup_callback_;
  callback(id);
  return true;
}

// ---- Drag ----

void HeadlessHost::CancelDragRoute() {
  // A target that left the tree is forgotten first, so it is never called.
  drag_.ForgetElement(root_.get());
  // Without a root there is no tree to check the target against, so it is dropped outright.
  if (!root_) drag_.Target = nullptr;
  drag_.Cancel();
}

void HeadlessHost::BeginDrag(DragPayload payload, ChipPainter chip) {
  if (drag_.Active) CancelDragRoute();
  payload.in_window = true;
  // The drag starts at the last recorded pointer position; DragAndDrop then moves it to its own
  // points.
  drag_.Begin(std::move(payload), std::move(chip), pointer_);
}

void HeadlessHost::CancelDrag() {
  CancelDragRoute();
  // The capture is dropped without telling its holder, unlike in ReleasePointer.
  captured_ = nullptr;
  capture_button_ = 0;
}

bool HeadlessHost::DragAndDrop(DragPayload payload, Point from, Point to, std::uint32_t modifiers) {
  BeginDrag(std::move(payload), nullptr);
  // Each step first forgets a target that an earlier handler removed.
  drag_.ForgetElement(root_.get());
  // The root is read afresh at each step, since a handler may have replaced it.
  drag_.Over(root_.get(), from, modifiers);
  drag_.ForgetElement(root_.get());
  drag_.Over(root_.get(), to, modifiers);
  drag_.ForgetElement(root_.get());
  return drag_.Drop(root_.get(), to, modifiers);
}

bool HeadlessHost::ReleasePointer() {
  // A holder that has become unusable gets its cancel in here, so the method then returns false.
  DropStaleTargets();
  if (!captured_) return false;
  // Cleared before the call, so a nested ReleasePointer finds nothing captured and the holder is
  // not cancelled twice.
  Element* holder = std::exchange(captured_, nullptr);
  capture_button_ = 0;
  auto hold = Hold(holder);
  return holder->OnPointerCancel(PointerEvent{});
}

}  // namespace vx::ui
