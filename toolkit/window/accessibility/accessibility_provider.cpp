// The provider object's core: reference counting and interfaces, the guarded
// call, patterns and properties, navigation, runtime ids, bounds, focus, hit
// testing, and the window's entry points (get-object, focus events,
// notifications, deferred item invokes).
#include "toolkit/window/accessibility/accessibility_provider.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <map>
#include <new>
#include <string>

#include "base/steady_clock.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/color_tag_row.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/window/accessibility/code_editor_access.h"
#include "toolkit/window/accessibility/provider_object.h"
#include "toolkit/window/accessibility/provider_readers.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace automation {

namespace {

// The time of the last root request (steady milliseconds, at least 1); 0 for none.
std::atomic<std::int64_t> g_last_request_ms{0};
// The clock of the requests: the steady clock unless a test set another.
std::atomic<AutomationClock> g_clock{nullptr};

// The clock pointer is read once into a local, so a test that puts null back on another thread
// cannot clear it between the check and the call.
std::int64_t NowMilliseconds() {
  if (AutomationClock clock = g_clock.load()) return clock();
  return SteadyClockMilliseconds();
}

// Maps a role number to a control type by position, so the table's order must follow the role
// numbers: role 2 gives Button and role 25 gives MenuItem. Slot 0 only keeps the numbering
// aligned. Numbers outside 1 to 25, such as -1 or 26, answer Group instead of reading past the
// table.
int ControlTypeOfRole(int role) {
  static constexpr int kTypes[26] = {
      uia::UIA_GroupControlTypeId,       uia::UIA_WindowControlTypeId,      uia::UIA_ButtonControlTypeId,
      uia::UIA_CheckBoxControlTypeId,    uia::UIA_RadioButtonControlTypeId, uia::UIA_SliderControlTypeId,
      uia::UIA_ProgressBarControlTypeId, uia::UIA_ProgressBarControlTypeId, uia::UIA_EditControlTypeId,
      uia::UIA_EditControlTypeId,        uia::UIA_DocumentControlTypeId,    uia::UIA_SpinnerControlTypeId,
      uia::UIA_ComboBoxControlTypeId,    uia::UIA_ScrollBarControlTypeId,   uia::UIA_SliderControlTypeId,
      uia::UIA_DataGridControlTypeId,    uia::UIA_ListControlTypeId,        uia::UIA_TreeControlTypeId,
      uia::UIA_TabControlTypeId,         uia::UIA_MenuControlTypeId,        uia::UIA_TextControlTypeId,
      uia::UIA_ListItemControlTypeId,    uia::UIA_TreeItemControlTypeId,    uia::UIA_TabItemControlTypeId,
      uia::UIA_DataItemControlTypeId,    uia::UIA_MenuItemControlTypeId};
  return role >= 1 && role <= 25 ? kTypes[role] : uia::UIA_GroupControlTypeId;
}

// Allocates by length, so an empty text becomes an empty BSTR and not null; null here means only
// that memory ran out. The type tag is written after the allocation succeeded, so a failure leaves
// the variant as the caller initialized it. The receiver of the variant owns the string.
uia::HRESULT SetString(uia::VARIANT* out, const std::wstring& text) {
  uia::BSTR value = uia::SysAllocStringLen(text.data(), static_cast<uia::UINT>(text.size()));
  if (!value) return uia::E_OUTOFMEMORY;
  out->vt = uia::VT_BSTR;
  out->bstrVal = value;
  return uia::S_OK;
}

// VARIANT_TRUE is -1 and not 1, so a plain bool must not be assigned to boolVal.
void SetBool(uia::VARIANT* out, bool value) {
  out->vt = uia::VT_BOOL;
  out->boolVal = value ? uia::VARIANT_TRUE : uia::VARIANT_FALSE;
}

void SetInt(uia::VARIANT* out, int value) {
  out->vt = uia::VT_I4;
  out->lVal = value;
}

// The first matching type wins, so a type derived from one in this chain would have to be tested
// ahead of its base. List views and types without a line of their own end at the last prefix.
std::wstring ItemIdPrefix(const Element* element) {
  if (dynamic_cast<const TreeView*>(element)) return L"library-tree-item-";
  if (dynamic_cast<const DocumentStrip*>(element)) return L"document-tab-";
  if (dynamic_cast<const TabBar*>(element)) return L"library-tab-";
  if (dynamic_cast<const SegmentedControl*>(element)) return L"segment-";
  if (dynamic_cast<const GridView*>(element)) return L"grid-cell-";
  if (dynamic_cast<const CanvasView*>(element)) return L"canvas-item-";
  return L"library-row-";
}

// The keyboard-cursor item of a focus target, or -1.
std::int32_t FocusItemOf(Element* target) {
  // Stays -1 for a target of any other type. GetFocus passes the result on as an item number,
  // where -1 means the element itself. An index left over from a longer collection, such as 5 when
  // 5 items remain (0 to 4), is also turned into -1 at the end.
  std::int32_t index = -1;
  if (auto* grid = dynamic_cast<GridView*>(target)) index = grid->CurrentIndex();
  else if (auto* canvas = dynamic_cast<CanvasView*>(target)) index = canvas->CurrentIndex();
  else if (auto* list = dynamic_cast<ListView*>(target)) index = list->focusRow;
  else if (auto* tree = dynamic_cast<TreeView*>(target)) index = tree->SelectedRowIndex();
  else if (auto* tabs = dynamic_cast<TabBar*>(target)) index = tabs->selectedIndex;
  else if (auto* strip = dynamic_cast<DocumentStrip*>(target)) index = strip->ActiveDocumentIndex();
  else if (auto* shortcuts = dynamic_cast<ShortcutsDialog*>(target)) index = shortcuts->CurrentRow();
  else if (auto* tags = dynamic_cast<TagDialog*>(target)) index = tags->CurrentChip();
  else if (auto* row = dynamic_cast<ColorTagRow*>(target)) index = row->Current();
  // Only items that exist are answered.
  if (index >= 0 && static_cast<std::size_t>(index) >= AutomationItemCount(target)) index = -1;
  return index;
}

// The first or last child element navigation lists (children the tree does
// not list, such as a scroll bar with no area, are passed over), or null.
Element* ListedChild(Element* element, bool first) {
  const auto& children = element->Children();
  std::size_t n = children.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Counts from either end with one loop: with 3 children, the search for the last one looks at
    // 2, 1, 0.
    Element* child = children[first ? k : n - 1 - k].get();
    if (IsListedInAutomationTree(child)) return child;
  }
  return nullptr;
}

// Nulls the out pointer before the guarded body runs, so a call that is refused or fails never
// leaves the client a stale pointer.
template <class T>
void ClearOut(T** out) {
  *out = nullptr;
}

}  // namespace

// The id is built from the item's index, for example "library-tree-item-3" for item 3 of a tree
// view, so it names a position and moves to another item when the collection is reordered.
std::wstring AutomationIdFor(const Element* element, std::int32_t item) {
  return ItemIdPrefix(element) + std::to_wstring(item);
}

// ---- Construction ----

AccessibilityProvider::AccessibilityProvider(Window* window, Element* element, std::int32_t item)
    : window_(window), lifetime_(window->Lifetime()), element_(element), item_(item) {
  // Notes which generation of the window this provider belongs to. Alive compares it later, so the
  // provider goes dead once the lifetime's generation moves on, even if a window is still there.
  std::lock_guard lock(lifetime_->mutex);
  generation_ = lifetime_->generation;
}

AccessibilityProvider::~AccessibilityProvider() = default;

// Returns null when memory runs out, because an exception must not cross a COM call; callers turn
// the null into E_OUTOFMEMORY or give up quietly. The new object already carries one reference,
// which the caller must release or hand on.
AccessibilityProvider* AccessibilityProvider::Create(Window& window, Element* element, std::int32_t item) {
  return new (std::nothrow) AccessibilityProvider(&window, element, item);
}

// Item -1 together with the root element is what IsRootProvider tests for. A window without a root
// element gets null.
AccessibilityProvider* AccessibilityProvider::CreateRoot(Window& window) {
  if (!window.Root()) return nullptr;
  return Create(window, window.Root(), -1);
}

// Writes the out pointer only on success and passes the new object's single reference to the
// client, so no AddRef follows. The new provider shares the window of the one it was made from.
uia::HRESULT AccessibilityProvider::MakeFragment(const AccessibilityProvider& from, Element* element,
                                                 std::int32_t item, uia::IRawElementProviderFragment** out) {
  AccessibilityProvider* made = Create(*from.window_, element, item);
  if (!made) return uia::E_OUTOFMEMORY;
  *out = made;
  return uia::S_OK;
}

// Works as MakeFragment does, but the assignment converts to another base class. With several COM
// bases these pointers differ in address, so the two functions cannot share one untyped out
// pointer.
uia::HRESULT AccessibilityProvider::MakeSimple(const AccessibilityProvider& from, Element* element, std::int32_t item,
                                               uia::IRawElementProviderSimple** out) {
  AccessibilityProvider* made = Create(*from.window_, element, item);
  if (!made) return uia::E_OUTOFMEMORY;
  *out = made;
  return uia::S_OK;
}

// ---- IUnknown ----

uia::HRESULT AccessibilityProvider::QueryInterface(uia::REFIID iid, void** out) {
  // The pattern interfaces below are answered for every provider, whatever its element supports;
  // GetPatternProvider is the place that decides whether a pattern applies.
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  using win32::IsEqualGUID;
  // COM compares objects by their IUnknown pointer, so the same base has to answer that request
  // every time. The cast also picks one of the several IUnknown bases this class inherits.
  if (IsEqualGUID(iid, win32::IID_IUnknown) || IsEqualGUID(iid, uia::IID_IRawElementProviderSimple))
    *out = static_cast<uia::IRawElementProviderSimple*>(this);
  else if (IsEqualGUID(iid, uia::IID_IRawElementProviderFragment))
    *out = static_cast<uia::IRawElementProviderFragment*>(this);
  else if (IsEqualGUID(iid, uia::IID_IRawElementProviderFragmentRoot)) {
    // Only this interface depends on the window's state, so only this branch takes the lock. Alive
    // comes first because IsRootProvider follows the window pointer, which is of no use once the
    // window has gone. A provider whose element is no longer the root gets E_NOINTERFACE.
    std::lock_guard lock(lifetime_->mutex);
    if (Alive() && IsRootProvider()) *out = static_cast<uia::IRawElementProviderFragmentRoot*>(this);
  } else if (IsEqualGUID(iid, uia::IID_IInvokeProvider))
    *out = static_cast<uia::IInvokeProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IValueProvider))
    *out = static_cast<uia::IValueProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IRangeValueProvider))
    *out = static_cast<uia::IRangeValueProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_ISelectionProvider))
    *out = static_cast<uia::ISelectionProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_ISelectionItemProvider))
    *out = static_cast<uia::ISelectionItemProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IToggleProvider))
    *out = static_cast<uia::IToggleProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IExpandCollapseProvider))
    *out = static_cast<uia::IExpandCollapseProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IGridProvider))
    *out = static_cast<uia::IGridProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IGridItemProvider))
    *out = static_cast<uia::IGridItemProvider*>(this);
  else if (IsEqualGUID(iid, uia::IID_IScrollItemProvider))
    *out = static_cast<uia::IScrollItemProvider*>(this);
  if (!*out) return uia::E_NOINTERFACE;
  // The client receives a reference of its own, counted only after an interface was found.
  AddRef();
  return uia::S_OK;
}

// Relaxed order is enough for counting up, since the caller already holds a reference and the
// object cannot go away meanwhile.
uia::ULONG AccessibilityProvider::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The acquire-release order makes the writes of other threads visible to the one that deletes. The
// count is kept in a local because no member may be touched after the delete: from 1, fetch_sub
// answers 1, left is 0 and the object is gone.
uia::ULONG AccessibilityProvider::Release() {
  uia::ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- Checks ----

bool AccessibilityProvider::Alive() const {
  // Reads the shared lifetime and takes no lock itself; QueryInterface holds the lifetime's mutex
  // around it.
  return lifetime_->window != nullptr && lifetime_->generation == generation_;
}

// Compares with the window's present root, so a provider made for an earlier root stops counting
// as root once it is replaced. An item provider never counts, even when its element is the root.
// Call it only after Alive, since it follows the window pointer.
bool AccessibilityProvider::IsRootProvider() const {
  return item_ < 0 && element_ != nullptr && element_ == window_->Root();
}

// Hands the pointer to the window for a lookup and does not follow it here, because the element
// may have left the tree since the provider was made.
bool AccessibilityProvider::InTree() const { return element_ && window_->ContainsElement(element_); }

// The count is asked for anew each time because collections shrink under a provider a client still
// holds: item 4 is out of range once only 4 items are left. The element is used for the count, so
// it has to be known to be in the tree first.
bool AccessibilityProvider::ItemInRange() const {
  return item_ < 0 || static_cast<std::size_t>(item_) < AutomationItemCount(element_);
}

void AccessibilityProvider::AssertOnWindowThread() const {
#ifndef NDEBUG
  // Without a native handle there is no thread to compare with, so the check is passed over.
  if (win32::HWND hwnd = window_->NativeHandle())
    assert(win32::GetWindowThreadProcessId(hwnd, nullptr) == win32::GetCurrentThreadId());
#endif
}

// ---- IRawElementProviderSimple ----

uia::HRESULT AccessibilityProvider::get_ProviderOptions(uia::ProviderOptions* out) {
  // The answer is a constant and needs no guard, so it is given even after the window has gone.
  if (!out) return uia::E_INVALIDARG;
  *out = uia::ProviderOptions_ServerSideProvider;
  return uia::S_OK;
}

uia::HRESULT AccessibilityProvider::GetPatternProvider(uia::PATTERNID pattern, uia::IUnknown** out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  // An unsupported pattern is not an error in UI Automation: the call succeeds with a null
  // pointer. Support is worked out on each request, so it follows changes such as a button
  // entering toggle mode.
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    auto supported = [&]() -> bool {
      Element* e = element_;
      // Items are settled before the element's type is looked at, so a grid's cell offers GridItem
      // but not the Selection or Grid pattern of the grid itself.
      if (IsItem()) {
        if (pattern == uia::UIA_InvokePatternId || pattern == uia::UIA_SelectionItemPatternId ||
            pattern == uia::UIA_ScrollItemPatternId)
          return true;
        return pattern == uia::UIA_GridItemPatternId && dynamic_cast<GridView*>(e);
      }
      // A control that describes itself is settled entirely here: each case returns, so the type
      // tests further down are not reached for it.
      if (auto* control = dynamic_cast<AccessibleControl*>(e)) {
        bool toggles = control->AutomationToggleState().has_value();
        bool selects = control->AutomationIsSelected().has_value();
        switch (pattern) {
          case uia::UIA_ValuePatternId: return control->AutomationValue().has_value();
          case uia::UIA_TogglePatternId: return toggles;
          case uia::UIA_SelectionItemPatternId: return selects;
          case uia::UIA_InvokePatternId: {
            // A button that toggles or is selectable offers that pattern in place of Invoke, so a
            // client meets one way to operate it. Plain buttons in the chain below differ: in
            // toggle mode they offer both.
            int role = control->AutomationRole();
            return (role == kRoleButton || role == kRoleMenuItem) && !toggles && !selects;
          }
          case uia::UIA_RangeValuePatternId: return dynamic_cast<AccessibleRangeProvider*>(e) != nullptr;
          default: return false;
        }
      }
      // Reached only by range providers that are not an AccessibleControl; those that are both
      // were answered in the switch above, where they can offer Value as well.
      if (dynamic_cast<AccessibleRangeProvider*>(e)) return pattern == uia::UIA_RangeValuePatternId;
      if (auto* button = dynamic_cast<Button*>(e))
        return pattern == uia::UIA_InvokePatternId || (pattern == uia::UIA_TogglePatternId && button->ToggleMode);
      if (dynamic_cast<CheckableControl*>(e))
        return pattern == uia::UIA_TogglePatternId || pattern == uia::UIA_InvokePatternId;
      if (dynamic_cast<Slider*>(e) || dynamic_cast<ScrollBar*>(e)) return pattern == uia::UIA_RangeValuePatternId;
      if (dynamic_cast<NumericField*>(e) || dynamic_cast<TimecodeField*>(e) || dynamic_cast<ColorPicker*>(e))
        return pattern == uia::UIA_ValuePatternId || pattern == uia::UIA_RangeValuePatternId;
      if (dynamic_cast<ComboBox*>(e))
        return pattern == uia::UIA_SelectionPatternId || pattern == uia::UIA_ValuePatternId ||
               pattern == uia::UIA_ExpandCollapsePatternId;
      if (dynamic_cast<SegmentedControl*>(e)) return pattern == uia::UIA_SelectionPatternId;
      if (dynamic_cast<TextBox*>(e) || dynamic_cast<TextArea*>(e) || IsCodeEditor(e))
        return pattern == uia::UIA_ValuePatternId;
      if (dynamic_cast<GridView*>(e)) return pattern == uia::UIA_SelectionPatternId || pattern == uia::UIA_GridPatternId;
      if (dynamic_cast<CanvasView*>(e) || dynamic_cast<ListView*>(e) || dynamic_cast<TreeView*>(e) ||
          dynamic_cast<TabBar*>(e) || dynamic_cast<DocumentStrip*>(e))
        return pattern == uia::UIA_SelectionPatternId;
      return false;
    };
    if (!supported()) return uia::S_OK;
    // Each interface is a separate base with its own IUnknown, so the cast must go through the one
    // asked for; converting `this` directly would be ambiguous.
    uia::IUnknown* answer = nullptr;
    switch (pattern) {
      case uia::UIA_InvokePatternId: answer = static_cast<uia::IInvokeProvider*>(this); break;
      case uia::UIA_SelectionPatternId: answer = static_cast<uia::ISelectionProvider*>(this); break;
      case uia::UIA_ValuePatternId: answer = static_cast<uia::IValueProvider*>(this); break;
      case uia::UIA_RangeValuePatternId: answer = static_cast<uia::IRangeValueProvider*>(this); break;
      case uia::UIA_ExpandCollapsePatternId: answer = static_cast<uia::IExpandCollapseProvider*>(this); break;
      case uia::UIA_GridPatternId: answer = static_cast<uia::IGridProvider*>(this); break;
      case uia::UIA_GridItemPatternId: answer = static_cast<uia::IGridItemProvider*>(this); break;
      case uia::UIA_SelectionItemPatternId: answer = static_cast<uia::ISelectionItemProvider*>(this); break;
      case uia::UIA_TogglePatternId: answer = static_cast<uia::IToggleProvider*>(this); break;
      case uia::UIA_ScrollItemPatternId: answer = static_cast<uia::IScrollItemProvider*>(this); break;
      default: return uia::S_OK;
    }
    // Counted only after the switch, so the default branch can return without leaving a reference
    // behind.
    AddRef();
    *out = answer;
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::GetPropertyValue(uia::PROPERTYID property, uia::VARIANT* out) {
  if (!out) return uia::E_INVALIDARG;
  // Done ahead of the guard, so the variant is VT_EMPTY whenever the guard refuses the call. With
  // S_OK an empty variant tells UI Automation that the provider has no value of its own for the
  // property.
  uia::VariantInit(out);
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    Element* e = element_;
    bool is_root = IsRootProvider();
    switch (property) {
      case uia::UIA_NamePropertyId: return SetString(out, AutomationName(e, item_, is_root));
      case uia::UIA_AutomationIdPropertyId: return SetString(out, IsItem() ? AutomationIdFor(e, item_) : e->Name());
      case uia::UIA_HelpTextPropertyId: return SetString(out, AutomationHelpText(e));
      case uia::UIA_ControlTypePropertyId:
        SetInt(out, ControlTypeOfRole(AutomationControlType(e, item_, is_root)));
        return uia::S_OK;
      case uia::UIA_IsEnabledPropertyId:
        // An item counts as enabled only if its element is too. The element is asked first, so the
        // item test is skipped for a disabled one.
        SetBool(out, e->IsEffectivelyEnabled() &&
                         (!IsItem() || AutomationIsItemEnabled(e, static_cast<std::size_t>(item_))));
        return uia::S_OK;
      case uia::UIA_IsKeyboardFocusablePropertyId:
        // For an item, being enabled stands in for being focusable; the element's own IsFocusable
        // is asked only when the provider stands for the element.
        SetBool(out, e->IsEffectivelyEnabled() &&
                         (IsItem() ? AutomationIsItemEnabled(e, static_cast<std::size_t>(item_)) : e->IsFocusable()));
        return uia::S_OK;
      case uia::UIA_HasKeyboardFocusPropertyId: {
        // The focused element is mapped to its focus target before the comparison, as GetFocus
        // does, so the two agree when the keyboard sits in an inner part of a control.
        Element* focused = window_->FocusedElement();
        // An item has it when selected, or when it is the keyboard item of
        // an element whose items are not selected by moving (a dialog's
        // chips).
        bool has = focused && AutomationFocusTarget(focused) == e &&
                   (!IsItem() || AutomationIsItemSelected(e, static_cast<std::size_t>(item_)) ||
                    (dynamic_cast<TagDialog*>(e) && FocusItemOf(e) == item_));
        SetBool(out, has);
        return uia::S_OK;
      }
      case uia::UIA_AcceleratorKeyPropertyId:
        // Items do not repeat their control's accelerator. A control without a key leaves the
        // variant empty instead of answering an empty string.
        if (auto* control = dynamic_cast<AccessibleControl*>(e); control && !IsItem()) {
          std::wstring key = control->AutomationAcceleratorKey();
          if (!key.empty()) return SetString(out, key);
        }
        return uia::S_OK;
      case uia::UIA_IsOffscreenPropertyId: {
        // A rectangle without area counts as off screen, so an item with a width of 0 is reported
        // so even while its element is visible.
        Rect screen = IsItem() ? window_->ClientToScreenRect(AutomationItemBounds(e, static_cast<std::size_t>(item_)))
                               : window_->ElementBoundsToScreen(e);
        SetBool(out, !e->IsVisible() || screen.width <= 0 || screen.height <= 0);
        return uia::S_OK;
      }
      // Both properties share one answer. An unnamed panel that takes no focus is left out of the
      // control and content views, while an unnamed label or progress bar stays, and items always
      // stay.
      case uia::UIA_IsControlElementPropertyId:
      case uia::UIA_IsContentElementPropertyId: {
        // The accessible name given, not the name answered: an element named
        // only by its automation id is a container for programs.
        bool hidden = !IsItem() && !e->IsFocusable() && e->AccessibleName().empty() && !dynamic_cast<Label*>(e) &&
                      !dynamic_cast<ProgressBar*>(e);
        SetBool(out, !hidden);
        return uia::S_OK;
      }
      case uia::UIA_SelectionItemIsSelectedPropertyId:
        if (IsItem()) {
          SetBool(out, AutomationIsItemSelected(e, static_cast<std::size_t>(item_)));
        } else if (auto* control = dynamic_cast<AccessibleControl*>(e)) {
          // A control with no notion of selection leaves the variant empty, which differs from
          // answering false.
          if (auto selected = control->AutomationIsSelected()) SetBool(out, *selected);
        }
        return uia::S_OK;
      case uia::UIA_ToggleToggleStatePropertyId:
        // Items have no toggle state. For elements, 1 and 0 are the UI Automation values for on
        // and off; the indeterminate value 2 is not produced here.
        if (IsItem()) return uia::S_OK;
        if (auto* control = dynamic_cast<AccessibleControl*>(e)) {
          if (auto on = control->AutomationToggleState()) SetInt(out, *on ? 1 : 0);
        } else if (auto* box = dynamic_cast<CheckableControl*>(e)) {
          SetInt(out, box->Checked ? 1 : 0);
        } else if (auto* button = dynamic_cast<Button*>(e); button && button->ToggleMode) {
          SetInt(out, button->Toggled ? 1 : 0);
        }
        return uia::S_OK;
      default: return uia::S_OK;
    }
  });
}

uia::HRESULT AccessibilityProvider::get_HostRawElementProvider(uia::IRawElementProviderSimple** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Alive, [&]() -> uia::HRESULT {
    // Only the root stands for the window handle, so only it is joined to the provider the system
    // supplies for that handle. The rest answer null with success.
    if (!IsRootProvider()) return uia::S_OK;
    return uia::UiaHostProviderFromHwnd(window_->NativeHandle(), out);
  });
}

// ---- IRawElementProviderFragment ----

uia::HRESULT AccessibilityProvider::Navigate(uia::NavigateDirection direction, uia::IRawElementProviderFragment** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // An element's children are its items, then its listed child elements
    // (a list's scroll bar, a dock host's panels, a dialog's field): the
    // elements stay reachable, since any of them may take the keyboard.
    std::size_t count = AutomationItemCount(element_);
    // Items are leaves: they have a parent and siblings but no children. Their parent is the same
    // element with item -1.
    if (IsItem()) {
      switch (direction) {
        case uia::NavigateDirection_Parent: return MakeFragment(*this, element_, -1, out);
        case uia::NavigateDirection_NextSibling:
          // With 3 items, item 1 leads to item 2, and item 2 leads on to the first listed child
          // element, which makes items and child elements one run of siblings.
          if (static_cast<std::size_t>(item_) + 1 < count) return MakeFragment(*this, element_, item_ + 1, out);
          if (static_cast<std::size_t>(item_) + 1 == count)
            if (Element* child = ListedChild(element_, true)) return MakeFragment(*this, child, -1, out);
          return uia::S_OK;
        case uia::NavigateDirection_PreviousSibling:
          // Item 0 begins the run, so nothing comes before it.
          if (item_ >= 1) return MakeFragment(*this, element_, item_ - 1, out);
          return uia::S_OK;
        default: return uia::S_OK;
      }
    }
    Element* parent = element_->Parent();
    switch (direction) {
      case uia::NavigateDirection_Parent:
        // The root's parent links (if any) lead outside the window's tree.
        if (!parent || IsRootProvider()) return uia::S_OK;
        return MakeFragment(*this, parent, -1, out);
      case uia::NavigateDirection_FirstChild:
      case uia::NavigateDirection_LastChild: {
        bool first = direction == uia::NavigateDirection_FirstChild;
        // With 3 items and a listed scroll bar, the first child is item 0 and the last is the
        // scroll bar. If no child element is listed, the last child is item 2. A request for the
        // first child has returned here whenever there are items, so the item fallback below
        // serves only the last.
        if (count > 0 && first) return MakeFragment(*this, element_, 0, out);
        if (Element* child = ListedChild(element_, first)) return MakeFragment(*this, child, -1, out);
        if (count > 0) return MakeFragment(*this, element_, static_cast<std::int32_t>(count - 1), out);
        return uia::S_OK;
      }
      case uia::NavigateDirection_NextSibling:
      case uia::NavigateDirection_PreviousSibling: {
        // The root has no siblings inside the window, even if its element has a parent.
        if (!parent || IsRootProvider()) return uia::S_OK;
        const auto& siblings = parent->Children();
        std::size_t n = siblings.size();
        std::size_t at = 0;
        while (at < n && siblings[at].get() != element_) ++at;
        if (at == n) return uia::S_OK;
        bool next = direction == uia::NavigateDirection_NextSibling;
        // With 4 siblings and this one at 2, next tries 3, and previous tries 1 and then 0. The
        // bound k <= at keeps the unsigned subtraction from wrapping below zero.
        for (std::size_t k = 1; next ? at + k < n : k <= at; ++k) {
          Element* sibling = siblings[next ? at + k : at - k].get();
          if (IsListedInAutomationTree(sibling)) return MakeFragment(*this, sibling, -1, out);
        }
        // Before the first listed child element come the parent's items.
        std::size_t items = next ? 0 : AutomationItemCount(parent);
        // Mirrors the step from the last item to the first child element. The two must agree, or a
        // client walking forward and back would see different trees.
        if (items > 0) return MakeFragment(*this, parent, static_cast<std::int32_t>(items - 1), out);
        return uia::S_OK;
      }
    }
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::GetRuntimeId(uia::SAFEARRAY** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Alive, [&]() -> uia::HRESULT {
    // The address is used only as a number and never followed, so Check::Alive is enough and an
    // element outside the tree can still be identified. Providers are made afresh for each answer;
    // equal ids are how a client recognizes that two of them stand for the same thing.
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(element_));
    // The address is split into 32-bit halves: 0x000001F2A0B0C0D0 gives 0xA0B0C0D0 and then 0x1F2.
    // The last part is 0 for the element itself and 1 for item 0, so the two never share an id.
    // The leading constant has UI Automation put the window's own part in front.
    uia::LONG parts[4] = {uia::UiaAppendRuntimeId, static_cast<uia::LONG>(address & 0xffffffffu),
                          static_cast<uia::LONG>(address >> 32), item_ + 1};
    uia::SAFEARRAY* array = uia::SafeArrayCreateVector(uia::VT_I4, 0, 4);
    if (!array) return uia::E_OUTOFMEMORY;
    for (uia::LONG i = 0; i < 4; ++i) uia::SafeArrayPutElement(array, &i, &parts[i]);
    *out = array;
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_BoundingRectangle(uia::UiaRect* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = {};
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // Item bounds come in client coordinates and go through the window to reach the screen
    // coordinates UI Automation expects. A refused call leaves the zero rectangle set above.
    Rect screen = IsItem() ? window_->ClientToScreenRect(AutomationItemBounds(element_, static_cast<std::size_t>(item_)))
                           : window_->ElementBoundsToScreen(element_);
    *out = {screen.x, screen.y, screen.width, screen.height};
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::GetEmbeddedFragmentRoots(uia::SAFEARRAY** out) {
  // Null with success says that no other fragment roots are nested here. This needs nothing from
  // the window, so there is no guard.
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return uia::S_OK;
}

uia::HRESULT AccessibilityProvider::SetFocus() {
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    if (!element_->IsEffectivelyEnabled()) return uia::UIA_E_ELEMENTNOTENABLED;
    // Applies to whole elements only; an item goes on to be selected and its element given the
    // focus.
    if (!IsItem() && !element_->IsFocusable()) return uia::UIA_E_INVALIDOPERATION;
    // Selected before the focus moves: GetFocus derives the item from the element's current one,
    // so a client that reacts to the focus change finds this item and not the previous one.
    if (IsItem()) SelectItem(item_, false, false);
    window_->SetFocusedElement(element_);
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_FragmentRoot(uia::IRawElementProviderFragmentRoot** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Alive, [&]() -> uia::HRESULT {
    // A new provider is made for the window's present root on each request, with its reference
    // passed to the client. The window being alive is enough, since this provider's own element
    // plays no part.
    AccessibilityProvider* root = CreateRoot(*window_);
    if (!root) return uia::E_OUTOFMEMORY;
    *out = root;
    return uia::S_OK;
  });
}

// ---- IRawElementProviderFragmentRoot ----

uia::HRESULT AccessibilityProvider::ElementProviderFromPoint(double x, double y,
                                                             uia::IRawElementProviderFragment** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Alive, [&]() -> uia::HRESULT {
    // Refuses values that rounding and the narrowing to a 32-bit LONG could not hold: NaN,
    // infinities and anything beyond a billion, which is below the limit of 2147483647. The client
    // gets null with success.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return uia::S_OK;
    win32::POINT point{static_cast<win32::LONG>(std::lround(x)), static_cast<win32::LONG>(std::lround(y))};
    win32::ScreenToClient(window_->NativeHandle(), &point);
    // Hit testing works in units independent of the DPI: client pixel 300 at a scale of 1.5
    // becomes 200. A scale of zero or less falls back to 1, which keeps the division valid.
    float scale = window_->DpiScale() > 0 ? window_->DpiScale() : 1.0f;
    Element* root = window_->Root();
    Element* found = root ? root->HitTest({point.x / scale, point.y / scale}) : nullptr;
    if (!found) return uia::S_OK;
    // Answers the element under the point with item -1, even where the point lies on one of its
    // items.
    return MakeFragment(*this, found, -1, out);
  });
}

uia::HRESULT AccessibilityProvider::GetFocus(uia::IRawElementProviderFragment** out) {
  if (!out) return uia::E_INVALIDARG;
  ClearOut(out);
  return Guarded(Check::Alive, [&]() -> uia::HRESULT {
    Element* focused = window_->FocusedElement();
    Element* target = focused ? AutomationFocusTarget(focused) : nullptr;
    if (!target) return uia::S_OK;
    // When the target is a list whose focus row is 2 of 10, the client gets item 2; when no item
    // is current, FocusItemOf gives -1 and the client gets the element.
    return MakeFragment(*this, target, FocusItemOf(target), out);
  });
}

}  // namespace automation

// ---- Entry points ----

namespace {

using automation::AccessibilityProvider;

// The object id of a deferred item invoke posted to the window itself.
constexpr std::int32_t kDeferredInvokeObjectId = 0x55410001;

// An item invoke waiting for its message. The shared lifetime keeps the mutex and generation
// usable even if the window goes first. The element is a bare pointer that may have gone stale, so
// it must be looked up in the window before it is followed.
struct PendingInvoke {
  std::shared_ptr<AccessibilityLifetime> lifetime;
  std::uint64_t generation = 0;
  Element* element = nullptr;
  std::int32_t item = -1;
};

// Guards both the map and the counter, since invokes may be recorded on one thread and taken out
// on another.
std::mutex g_pending_mutex;
// A window message carries just two integers, so the details wait here under the id that travels
// in wparam.
std::map<std::uintptr_t, PendingInvoke> g_pending;
std::uintptr_t g_next_pending = 1;

void RunDeferredInvoke(Window& window, std::uintptr_t id) {
  PendingInvoke pending;
  {
    // The entry is moved out and erased in one locked step, so an id runs at most once, and an
    // unknown id, which any sender of the message could supply, does nothing. This lock is
    // released before the lifetime's mutex is taken, so the two are never nested here.
    std::lock_guard lock(g_pending_mutex);
    auto it = g_pending.find(id);
    if (it == g_pending.end()) return;
    pending = std::move(it->second);
    g_pending.erase(it);
  }
  {
    // Checked again: the element may have left the tree since the call.
    std::lock_guard lock(pending.lifetime->mutex);
    if (pending.lifetime->window != &window || pending.lifetime->generation != pending.generation) return;
    // The tree lookup must come first, because the tests after it use the element. A negative item
    // becomes a huge number in the cast and fails the range test.
    if (!window.ContainsElement(pending.element) ||
        static_cast<std::size_t>(pending.item) >= AutomationItemCount(pending.element) ||
        !pending.element->IsEffectivelyEnabled())
      return;
  }
  // Outside the lock: a menu bar runs its modal menu loop here.
  AutomationInvokeItem(pending.element, static_cast<std::size_t>(pending.item));
}

}  // namespace

namespace automation {

// Queues an item invoke and returns at once, so the client's call does not wait while a menu runs
// its modal loop. True means only that the message was posted: RunDeferredInvoke may still drop it
// if the window, element or item has changed by then.
bool PostDeferredInvoke(Window& window, std::uint64_t generation, Element* element, std::int32_t item) {
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_pending_mutex);
    id = g_next_pending++;
    // Stored before the message is posted, because the window's thread may handle it before
    // PostMessageW has even returned here.
    g_pending[id] = PendingInvoke{window.Lifetime(), generation, element, item};
  }
  if (win32::PostMessageW(window.NativeHandle(), win32::WM_GETOBJECT, id, kDeferredInvokeObjectId)) return true;
  // No message will come to collect the entry, so it is taken out again; otherwise it would stay
  // in the map for good.
  std::lock_guard lock(g_pending_mutex);
  g_pending.erase(id);
  return false;
}

}  // namespace automation

std::intptr_t HandleAutomationGetObject(Window& window, std::uintptr_t wparam, std::intptr_t lparam) {
  // Only the low 32 bits hold the object id, and the sender may or may not have extended the sign.
  // Cutting to 32 bits first makes both 0xFFFFFFE7 and its sign-extended form come out as -25, the
  // root object id.
  auto object_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam & 0xffffffff));
  // Deferred invokes come back through this same message under an id of their own, and are dealt
  // with before they could be taken for a client's request or reach the default handler.
  if (object_id == kDeferredInvokeObjectId) {
    RunDeferredInvoke(window, wparam);
    return 0;
  }
  if (object_id == uia::UiaRootObjectId && window.Root()) {
    // Raised to at least 1 because 0 stands for no request yet; a test clock that reads 0 is
    // stored as 1.
    automation::g_last_request_ms.store(std::max<std::int64_t>(automation::NowMilliseconds(), 1));
    AccessibilityProvider* root = AccessibilityProvider::CreateRoot(window);
    if (!root) return 0;
    std::intptr_t answer = uia::UiaReturnRawElementProvider(window.NativeHandle(), wparam, lparam, root);
    // Gives up the reference from CreateRoot; UI Automation holds its own for as long as it needs
    // the provider.
    root->Release();
    return answer;
  }
  // Other object ids, and root requests while the window has no root element, get the system's
  // default answer.
  return win32::DefWindowProcW(window.NativeHandle(), win32::WM_GETOBJECT, wparam, lparam);
}

void RaiseAutomationFocusChanged(Window& window, Element* element) {
  Element* target = AutomationFocusTarget(element);
  if (!target || !window.ContainsElement(target)) return;
  // The event is raised on the target as a whole, with item -1; it is GetFocus that narrows it
  // down to the current item.
  AccessibilityProvider* provider = AccessibilityProvider::Create(window, target, -1);
  if (!provider) return;
  uia::UiaRaiseAutomationEvent(provider, uia::UIA_AutomationFocusChangedEventId);
  provider->Release();
}

void RaiseAccessibilityNotification(Window& window, const std::wstring& text) {
  if (text.empty() || !window.Root()) return;
  AccessibilityProvider* provider = AccessibilityProvider::CreateRoot(window);
  if (!provider) return;
  uia::BSTR words = uia::SysAllocStringLen(text.data(), static_cast<uia::UINT>(text.size()));
  uia::BSTR activity = uia::SysAllocString(L"lvo-status");
  // The event is skipped if either string could not be allocated. Both are then freed without a
  // test, since SysFreeString accepts null.
  if (words && activity)
    uia::UiaRaiseNotificationEvent(provider, uia::NotificationKind_Other, uia::NotificationProcessing_ImportantMostRecent,
                                   words, activity);
  uia::SysFreeString(words);
  uia::SysFreeString(activity);
  provider->Release();
}

bool AutomationClientsActive(double seconds) {
  if (uia::UiaClientsAreListening()) return true;
  std::int64_t last = automation::g_last_request_ms.load();
  // Tested apart from the age, because with a clock that starts near zero the marker 0 would
  // otherwise look like a recent request.
  if (last == 0) return false;
  // The limit is inclusive: for 5 seconds and a request at 1000, a clock of 6000 still answers
  // true and 6001 answers false.
  return static_cast<double>(automation::NowMilliseconds() - last) <= seconds * 1000.0;
}

void SetAutomationClockForTesting(AutomationClock clock) { automation::g_clock.store(clock); }

// Puts back the marker for no request, after which AutomationClientsActive depends only on whether
// clients listen.
void ForgetAutomationRequestForTesting() { automation::g_last_request_ms.store(0); }

void InstallAutomationProvider() {
  // Deferred invokes rely on this as well: the message PostDeferredInvoke sends has to come back
  // through get_object to reach RunDeferredInvoke.
  InstallAccessibilityHooks({.get_object = &HandleAutomationGetObject,
                             .focus_changed = &RaiseAutomationFocusChanged,
                             .notification = &RaiseAccessibilityNotification,
                             .frame_done = &uia::UiaFrameDone});
  uia::UiaSetProviderReaders({.caret = &automation::ReadTextCaret,
                              .text_bounds = &automation::ReadTextBounds,
                              .details = &automation::ReadElementDetails,
                              .words = &automation::ReadTextWord});
}

}  // namespace vx::ui
