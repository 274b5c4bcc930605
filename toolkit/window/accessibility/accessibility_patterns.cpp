// The ten control patterns of the provider object: invoke, value, range
// value, selection, selection item, toggle, expand and collapse, grid, grid
// item and scroll item. Every operation tests the element's class itself, so
// a pattern reached on an element without it answers UIA_E_NOTSUPPORTED.
#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/format/checked_math.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/window/accessibility/code_editor_access.h"
#include "toolkit/window/accessibility/provider_object.h"

namespace vx::ui::automation {

namespace {

// Answers UI Automation pattern calls for a provider that stands either for an element or, when
// IsItem() holds, for one item inside it. The entry points run their work inside Guarded at a
// named check level, then find the control by dynamic_cast and forward to it; where several casts
// are chained, the first match wins, so their order matters. Shared helpers keep related patterns
// in step: InvokeChecked serves both Invoke and Toggle, SelectItem serves invoking and selecting
// items, and ReadRange serves the range getters. Getters clear their result before the guard, so a
// refused call still leaves a defined value.
constexpr std::int64_t kTimeUnitsPerSecond = 254016000000;

// Gives null when the element is null or of another class, and also matches classes derived from
// T.
template <class T>
T* As(Element* element) {
  return dynamic_cast<T*>(element);
}

// Besides answering get_CanSelectMultiple, this decides whether a single item may be removed from
// the selection.
bool IsMultiSelectCollection(Element* element) {
  return As<ListView>(element) || As<GridView>(element) || As<CanvasView>(element);
}

// Items of these classes are selected by Invoke; others are handed to their
// element's own invoke later.
bool IsSelectionCollection(Element* element) {
  return IsMultiSelectCollection(element) || As<TreeView>(element) || As<TabBar>(element) ||
         As<DocumentStrip>(element) || As<SegmentedControl>(element);
}

// Calls the element's key handler directly and synchronously, so the control reacts as it does to
// the keyboard without needing the focus. Fields of the event other than the key keep their
// defaults.
void SendKey(Element* element, std::uint32_t virtual_key) {
  KeyEvent event;
  event.virtual_key = virtual_key;
  element->OnKeyDown(event);
}

}  // namespace

// ---- Selecting items ----

void AccessibilityProvider::SelectItem(std::int32_t item, bool add, bool remove) {
  // The flags reach only the grid, canvas and list. For the other classes add has no effect, so
  // AddToSelection on a tab bar does the same as Select, and ApplySelection turns remove away
  // before it gets here. The item must not be negative, because several branches cast it to an
  // unsigned type.
  Element* e = element_;
  if (auto* grid = As<GridView>(e)) return grid->SetItemSelection(item, add, remove);
  if (auto* canvas = As<CanvasView>(e)) return canvas->SetItemSelection(item, add, remove);
  if (auto* list = As<ListView>(e)) return list->AutomationSelect(static_cast<std::uint32_t>(item), add, remove);
  if (auto* tree = As<TreeView>(e)) return tree->SelectVisibleRow(static_cast<std::size_t>(item));
  if (auto* tabs = As<TabBar>(e)) return tabs->SetSelectedIndex(static_cast<std::size_t>(item));
  if (auto* strip = As<DocumentStrip>(e)) return strip->AutomationSelect(static_cast<std::size_t>(item));
  if (auto* segments = As<SegmentedControl>(e)) return segments->SelectItem(item);
  // Any other element selects through its own item slot (a combo box's list).
  e->SelectAccessibleItem(static_cast<std::uint32_t>(item));
}

// Collects the selection as signed indexes whatever type the control uses, so that one filter
// below can drop a negative index from a control. An element of none of these classes gives an
// empty list.
std::vector<std::int32_t> AccessibilityProvider::SelectedIndices() const {
  Element* e = element_;
  std::vector<std::int32_t> indices;
  if (auto* grid = As<GridView>(e)) {
    for (std::uint32_t i : grid->SelectedIndices()) indices.push_back(static_cast<std::int32_t>(i));
  } else if (auto* canvas = As<CanvasView>(e)) {
    for (std::uint32_t i : canvas->SelectedIndices()) indices.push_back(static_cast<std::int32_t>(i));
  } else if (auto* list = As<ListView>(e)) {
    indices = list->SelectedRows();
  } else if (auto* tree = As<TreeView>(e)) {
    indices.push_back(tree->SelectedRowIndex());
  } else if (auto* tabs = As<TabBar>(e)) {
    indices.push_back(tabs->selectedIndex);
  } else if (auto* strip = As<DocumentStrip>(e)) {
    indices.push_back(strip->ActiveDocumentIndex());
  } else if (auto* segments = As<SegmentedControl>(e)) {
    indices.push_back(segments->Selected);
  }
  // Only items that exist: a tab bar without tabs still reports index 0.
  std::size_t count = AutomationItemCount(e);
  std::erase_if(indices, [&](std::int32_t i) { return i < 0 || static_cast<std::size_t>(i) >= count; });
  // Sorting makes the result follow item order, however the control stores its selection.
  std::sort(indices.begin(), indices.end());
  return indices;
}

// ---- Invoke ----

uia::HRESULT AccessibilityProvider::InvokeChecked() {
  // Expects to run inside a Guarded call already, which is why Toggle can call it directly instead
  // of going through Invoke. For items the answer is S_OK once the request has been passed on; the
  // outcome of the action is not reported.
  Element* e = element_;
  if (IsItem()) {
    // These three are tested before IsSelectionCollection, which is also true for them: invoking
    // their items activates or invokes the item instead of merely selecting it.
    if (auto* grid = As<GridView>(e)) grid->ActivateItem(item_);
    else if (auto* canvas = As<CanvasView>(e)) canvas->ActivateItem(item_);
    else if (auto* list = As<ListView>(e)) list->InvokeItem(static_cast<std::uint32_t>(item_));
    else if (IsSelectionCollection(e)) SelectItem(item_, false, false);
    // Menu titles open a modal menu loop, which must not run inside a
    // provider call: the window runs the invoke after the call returned.
    else PostDeferredInvoke(*window_, generation_, e, item_);
    return uia::S_OK;
  }
  // A control with its own automation interface comes before the class tests, so its invoke is
  // used even if it is also a button or a checkable control.
  if (auto* control = dynamic_cast<AccessibleControl*>(e))
    return control->AutomationInvoke() ? uia::S_OK : uia::UIA_E_INVALIDOPERATION;
  if (As<Button>(e)) {
    // 13 is the virtual-key code of Enter, so invoking takes the same path as pressing the button
    // from the keyboard.
    SendKey(e, 13);
    return uia::S_OK;
  }
  if (As<CheckableControl>(e)) {
    // 32 is the virtual-key code of Space.
    SendKey(e, 32);
    return uia::S_OK;
  }
  return uia::UIA_E_NOTSUPPORTED;
}

uia::HRESULT AccessibilityProvider::Invoke() {
  return Guarded(Check::Acting, [&] { return InvokeChecked(); });
}

// ---- Value ----

uia::HRESULT AccessibilityProvider::get_Value(uia::BSTR* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return Guarded(Check::InTree, [&]() -> uia::HRESULT {
    // No text means that the element has no value pattern, whereas an empty text is a valid value
    // and gives an empty BSTR. The string is allocated with its length, so embedded nulls survive,
    // and by COM convention the caller frees it.
    std::optional<std::wstring> text = AutomationValueText(element_);
    if (!text) return uia::UIA_E_NOTSUPPORTED;
    *out = uia::SysAllocStringLen(text->data(), static_cast<uia::UINT>(text->size()));
    return *out ? uia::S_OK : uia::E_OUTOFMEMORY;
  });
}

// Expects a non-null result that the caller has already cleared. Text controls report their own
// flag, while elements with an automation interface are read-only exactly when
// AutomationCanSetValue refuses them.
uia::HRESULT AccessibilityProvider::ReadOnlyAnswer(uia::BOOL* out) {
  Element* e = element_;
  if (auto* box = As<TextBox>(e)) *out = box->IsReadOnly();
  else if (auto* area = As<TextArea>(e)) *out = area->IsReadOnly();
  else if (IsCodeEditor(e)) *out = IsCodeEditorReadOnly(e);
  else if (dynamic_cast<AccessibleControl*>(e) || dynamic_cast<AccessibleRangeProvider*>(e))
    *out = !AutomationCanSetValue(e);
  else if (As<Slider>(e) || As<NumericField>(e) || As<TimecodeField>(e) || As<ComboBox>(e) || As<ColorPicker>(e))
    *out = 0;
  else
    return uia::UIA_E_NOTSUPPORTED;
  return uia::S_OK;
}

uia::HRESULT AccessibilityProvider::get_IsReadOnly(uia::BOOL* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::InTree, [&] { return ReadOnlyAnswer(out); });
}

uia::HRESULT AccessibilityProvider::SetValue(const wchar_t* text) {
  // A null pointer counts as empty text; building a view from it directly would be undefined
  // behaviour.
  std::wstring_view value = text ? std::wstring_view(text) : std::wstring_view();
  return Guarded(Check::Acting, [&]() -> uia::HRESULT {
    Element* e = element_;
    // The range interface is asked first, so an element that has it parses the text itself, even
    // if it also matches a class below.
    if (dynamic_cast<AccessibleRangeProvider*>(e))
      return AutomationSetValue(e, value) ? uia::S_OK : uia::E_INVALIDARG;
    if (auto* box = As<TextBox>(e)) {
      // A read-only control refuses the call before its text is touched, so the client gets an
      // error and not a silent no-op.
      if (box->IsReadOnly()) return uia::UIA_E_NOTSUPPORTED;
      box->SetText(std::wstring(value));
      return uia::S_OK;
    }
    if (auto* area = As<TextArea>(e)) {
      if (area->IsReadOnly()) return uia::UIA_E_NOTSUPPORTED;
      area->SetText(std::wstring(value), true);
      return uia::S_OK;
    }
    if (auto* field = As<NumericField>(e)) {
      // A leading number is taken; what follows it is ignored.
      std::size_t used = 0;
      std::optional<double> number = ParseLeadingNumber(value, &used);
      if (!number) return uia::E_INVALIDARG;
      field->SetValue(*number, true);
      // The callback receives the value read back from the field, not the parsed number, so
      // listeners see what the field actually holds. It is tested first because it may be unset.
      if (field->ValueCommittedCallback) field->ValueCommittedCallback(field->Value());
      return uia::S_OK;
    }
    if (auto* field = As<TimecodeField>(e)) return field->SetValueFromText(value, true) ? uia::S_OK : uia::E_INVALIDARG;
    if (auto* picker = As<ColorPicker>(e)) {
      Color colour{0, 0, 0, 1};
      // The picker is touched only after the text has parsed, so bad input leaves its colour as it
      // was.
      if (!ParseHexColor(value, colour)) return uia::E_INVALIDARG;
      picker->SetColor(colour, true);
      return uia::S_OK;
    }
    if (auto* combo = As<ComboBox>(e)) {
      const auto& items = combo->Items();
      // The match is exact, including case, and the first of equal entries wins: with the items
      // "A", "B", "B" the text "B" selects index 1.
      auto it = std::find(items.begin(), items.end(), value);
      if (it == items.end()) return uia::E_INVALIDARG;
      combo->SetSelectedIndex(static_cast<int>(it - items.begin()), true);
      return uia::S_OK;
    }
    return uia::UIA_E_NOTSUPPORTED;
  });
}

// ---- Range value ----

uia::HRESULT AccessibilityProvider::ReadRange(double* out, double AutomationRange::*field) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::InTree, [&]() -> uia::HRESULT {
    std::optional<AutomationRange> range = AutomationRangeInfo(element_);
    if (!range) return uia::UIA_E_NOTSUPPORTED;
    *out = (*range).*field;
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_Value(double* out) { return ReadRange(out, &AutomationRange::value); }
uia::HRESULT AccessibilityProvider::get_Maximum(double* out) { return ReadRange(out, &AutomationRange::maximum); }
uia::HRESULT AccessibilityProvider::get_Minimum(double* out) { return ReadRange(out, &AutomationRange::minimum); }
uia::HRESULT AccessibilityProvider::get_LargeChange(double* out) {
  return ReadRange(out, &AutomationRange::large_change);
}
uia::HRESULT AccessibilityProvider::get_SmallChange(double* out) {
  return ReadRange(out, &AutomationRange::small_change);
}

uia::HRESULT AccessibilityProvider::SetValue(double value) {
  return Guarded(Check::Acting, [&]() -> uia::HRESULT {
    Element* e = element_;
    // An element with its own range interface judges the number itself, so it is asked before the
    // class tests and the finite check below.
    if (dynamic_cast<AccessibleRangeProvider*>(e))
      return AutomationSetRangeValue(e, value) ? uia::S_OK : uia::UIA_E_INVALIDOPERATION;
    // Support is settled before the number is examined, so an unsuitable element answers
    // UIA_E_NOTSUPPORTED even when given NaN.
    bool ranged = As<Slider>(e) || As<NumericField>(e) || As<TimecodeField>(e) || As<ScrollBar>(e) ||
                  As<ColorPicker>(e);
    if (!ranged) return uia::UIA_E_NOTSUPPORTED;
    // Nothing changes for a value that is not a number or out of the 64-bit frame range.
    if (!std::isfinite(value)) return uia::E_INVALIDARG;
    if (auto* slider = As<Slider>(e)) {
      slider->SetValue(static_cast<float>(value), true);
      if (slider->ValueCommittedCallback) slider->ValueCommittedCallback(slider->Value);
    } else if (auto* field = As<NumericField>(e)) {
      field->SetValue(value, true);
      if (field->ValueCommittedCallback) field->ValueCommittedCallback(field->Value());
    } else if (auto* timecode = As<TimecodeField>(e)) {
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      // 2^63 is exact as a double but one more than the largest 64-bit integer, hence the
      // exclusive upper bound; -2^63 itself still fits. Without this test the rounding below could
      // leave the integer's range.
      if (value < -kLimit || value >= kLimit) return uia::E_INVALIDARG;
      // A fractional frame goes to the nearest whole one, with halves away from zero: 2.5 becomes
      // 3.
      std::int64_t frame = std::llround(value);
      FrameRate rate = timecode->Rate();
      std::int64_t time = 0;
      // The client's number is a frame, but the field stores time units, so it is converted
      // through the rate. At 25/1, frame 50 becomes 50 * 1 * 254016000000 / 25 = 508032000000,
      // which is two seconds; at 30000/1001 one frame is 8475667200 units. A zero in the rate
      // skips the division and leaves the time at 0.
      if (rate.numerator != 0 && rate.denominator != 0)
        time = MulMulDivRound(frame, rate.denominator, kTimeUnitsPerSecond, rate.numerator);
      timecode->SetValue(time, true);
      if (timecode->ValueCommittedCallback) timecode->ValueCommittedCallback(timecode->Value());
    } else if (auto* bar = As<ScrollBar>(e)) {
      bar->SetValue(static_cast<float>(value), ScrollNotify::kNotify);
    } else if (auto* picker = As<ColorPicker>(e)) {
      // The picker's range value is the brightness of its colour. Hue and saturation are taken
      // from the present colour, and a number outside 0 to 1 is clamped, so 1.7 sets full
      // brightness.
      Hsva hsva = RgbToHsv(picker->Colour());
      hsva.v = static_cast<float>(std::clamp(value, 0.0, 1.0));
      picker->SetColor(HsvToRgb(hsva), true);
    }
    return uia::S_OK;
  });
}

// ---- Selection ----

uia::HRESULT AccessibilityProvider::GetSelection(uia::SAFEARRAY** out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // Only the collection itself has a selection to report; a provider for one of its items is
    // refused even though it shares the same element.
    if (IsItem() || !AutomationSupportsSelection(element_)) return uia::UIA_E_NOTSUPPORTED;
    std::vector<std::int32_t> indices = SelectedIndices();
    // With nothing selected this makes an array of length zero, so the client receives an empty
    // array and not a null pointer.
    uia::SAFEARRAY* array = uia::SafeArrayCreateVector(uia::VT_UNKNOWN, 0, static_cast<uia::ULONG>(indices.size()));
    if (!array) return uia::E_OUTOFMEMORY;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      uia::IRawElementProviderSimple* item = nullptr;
      if (MakeSimple(*this, element_, indices[i], &item) != uia::S_OK) {
        // Destroying the array also releases the providers already stored in it, so nothing leaks
        // when a later one cannot be made.
        uia::SafeArrayDestroy(array);
        return uia::E_OUTOFMEMORY;
      }
      auto index = static_cast<uia::LONG>(i);
      uia::SafeArrayPutElement(array, &index, static_cast<uia::IUnknown*>(item));
      // The array takes its own reference when the element is put, so the one from MakeSimple must
      // be given up here.
      item->Release();
    }
    *out = array;
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_CanSelectMultiple(uia::BOOL* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    if (IsItem() || !AutomationSupportsSelection(element_)) return uia::UIA_E_NOTSUPPORTED;
    *out = IsMultiSelectCollection(element_);
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_IsSelectionRequired(uia::BOOL* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // The answer is true for tab bars, document strips and segmented controls; a tree or a
    // multi-select collection answers false.
    if (IsItem() || !AutomationSupportsSelection(element_)) return uia::UIA_E_NOTSUPPORTED;
    *out = As<TabBar>(element_) || As<DocumentStrip>(element_) || As<SegmentedControl>(element_);
    return uia::S_OK;
  });
}

// ---- Selection items ----

uia::HRESULT AccessibilityProvider::ApplySelection(bool add, bool remove) {
  // The guard level here is InTree, and the body tests the enabled state itself, after the range.
  // An item that no longer exists therefore answers UIA_E_NOTSUPPORTED even when its collection is
  // disabled.
  return Guarded(Check::InTree, [&]() -> uia::HRESULT {
    Element* e = element_;
    if (IsItem()) {
      if (!ItemInRange()) return uia::UIA_E_NOTSUPPORTED;
      if (!e->IsEffectivelyEnabled()) return uia::UIA_E_ELEMENTNOTENABLED;
      // Single-selection collections have no way to drop one item, so the request is refused
      // before SelectItem, which would select the item instead.
      if (remove && !IsMultiSelectCollection(e)) return uia::UIA_E_INVALIDOPERATION;
      SelectItem(item_, add, remove);
      // The focus goes to the collection, since an item is not an element of its own, and this
      // happens for removal too.
      window_->SetFocusedElement(e);
      return uia::S_OK;
    }
    auto* control = dynamic_cast<AccessibleControl*>(e);
    // Without a value the control has no selected state at all, which differs from being
    // unselected: the first is unsupported, the second can be selected.
    std::optional<bool> selected = control ? control->AutomationIsSelected() : std::nullopt;
    if (!selected) return uia::UIA_E_NOTSUPPORTED;
    if (!e->IsEffectivelyEnabled()) return uia::UIA_E_ELEMENTNOTENABLED;
    // A selected control cannot be cleared by itself, while removing one that is not selected is
    // already done and succeeds.
    if (remove) return *selected ? uia::UIA_E_INVALIDOPERATION : uia::S_OK;
    // Returning early keeps a repeated Select from invoking the control again. Otherwise selecting
    // is the same as invoking it, and add makes no difference for a single control.
    if (*selected) return uia::S_OK;
    return control->AutomationInvoke() ? uia::S_OK : uia::UIA_E_INVALIDOPERATION;
  });
}

uia::HRESULT AccessibilityProvider::Select() { return ApplySelection(false, false); }
uia::HRESULT AccessibilityProvider::AddToSelection() { return ApplySelection(true, false); }
uia::HRESULT AccessibilityProvider::RemoveFromSelection() { return ApplySelection(false, true); }

uia::HRESULT AccessibilityProvider::get_IsSelected(uia::BOOL* out) {
  if (!out) return uia::UIA_E_NOTSUPPORTED;
  *out = 0;
  return Guarded(Check::InTree, [&]() -> uia::HRESULT {
    // An item's state comes from its collection, after a range test because the item count may
    // have shrunk since the provider was made; a control answers for itself.
    if (IsItem()) {
      if (!ItemInRange()) return uia::UIA_E_NOTSUPPORTED;
      *out = AutomationIsItemSelected(element_, static_cast<std::size_t>(item_));
      return uia::S_OK;
    }
    auto* control = dynamic_cast<AccessibleControl*>(element_);
    std::optional<bool> selected = control ? control->AutomationIsSelected() : std::nullopt;
    if (!selected) return uia::UIA_E_NOTSUPPORTED;
    *out = *selected;
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_SelectionContainer(uia::IRawElementProviderSimple** out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    if (IsItem()) {
      if (!AutomationSupportsSelection(element_)) return uia::UIA_E_NOTSUPPORTED;
      // An index of -1 asks for a provider of the element itself, here the collection that holds
      // the item.
      return MakeSimple(*this, element_, -1, out);
    }
    // A selectable control names its parent element as the container, so one without a parent has
    // no answer.
    if (!dynamic_cast<AccessibleControl*>(element_) || !element_->Parent()) return uia::UIA_E_NOTSUPPORTED;
    return MakeSimple(*this, element_->Parent(), -1, out);
  });
}

// ---- Toggle ----

uia::HRESULT AccessibilityProvider::Toggle() {
  return Guarded(Check::Acting, [&]() -> uia::HRESULT {
    Element* e = element_;
    if (IsItem()) return uia::UIA_E_NOTSUPPORTED;
    if (auto* control = dynamic_cast<AccessibleControl*>(e)) {
      // This branch settles the matter for controls with the automation interface: without a
      // toggle state they are refused, even if they also match a class below.
      if (!control->AutomationToggleState()) return uia::UIA_E_NOTSUPPORTED;
      return InvokeChecked();
    }
    auto* button = As<Button>(e);
    // A button outside toggle mode is refused, because toggling it would press it and run its
    // action. InvokeChecked then sends the key that suits the class.
    if (As<CheckableControl>(e) || (button && button->ToggleMode)) return InvokeChecked();
    return uia::UIA_E_NOTSUPPORTED;
  });
}

uia::HRESULT AccessibilityProvider::get_ToggleState(uia::ToggleState* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = uia::ToggleState_Off;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    Element* e = element_;
    if (IsItem()) return uia::UIA_E_NOTSUPPORTED;
    std::optional<bool> on;
    // The tests match those in Toggle, so an element that reports a state is also one that can be
    // toggled. Only on and off are ever returned; there is no indeterminate answer.
    if (auto* control = dynamic_cast<AccessibleControl*>(e)) on = control->AutomationToggleState();
    else if (auto* box = As<CheckableControl>(e)) on = box->Checked;
    else if (auto* button = As<Button>(e); button && button->ToggleMode) on = button->Toggled;
    if (!on) return uia::UIA_E_NOTSUPPORTED;
    *out = *on ? uia::ToggleState_On : uia::ToggleState_Off;
    return uia::S_OK;
  });
}

// ---- Expand and collapse ----

uia::HRESULT AccessibilityProvider::Expand() {
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // An item provider yields null here, so the entries of a combo box's list do not pass for the
    // combo box itself.
    auto* combo = IsItem() ? nullptr : As<ComboBox>(element_);
    if (!combo) return uia::UIA_E_NOTSUPPORTED;
    if (!combo->IsEffectivelyEnabled()) return uia::UIA_E_ELEMENTNOTENABLED;
    combo->OpenList(false);
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::Collapse() {
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    return !IsItem() && As<ComboBox>(element_) ? uia::S_OK : uia::UIA_E_NOTSUPPORTED;
  });
}

uia::HRESULT AccessibilityProvider::get_ExpandCollapseState(uia::ExpandCollapseState* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = uia::ExpandCollapseState_Collapsed;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    return !IsItem() && As<ComboBox>(element_) ? uia::S_OK : uia::UIA_E_NOTSUPPORTED;
  });
}

// ---- Grid ----

uia::HRESULT AccessibilityProvider::GetItem(int row, int column, uia::IRawElementProviderSimple** out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    auto* grid = IsItem() ? nullptr : As<GridView>(element_);
    if (!grid) return uia::UIA_E_NOTSUPPORTED;
    std::int64_t columns = std::max(1, grid->ColumnCount());
    // Items are numbered row by row: with 4 columns, row 2 and column 1 give 1 + 4 * 2 = 9, valid
    // only if the grid has at least 10 items. The 64-bit arithmetic keeps a huge row from
    // overflowing before the test.
    std::int64_t index = column + columns * static_cast<std::int64_t>(row);
    // The column is tested on its own because column 5 of 4 would otherwise land on an item of the
    // next row. Empty cells at the end of a partly filled last row fail the item count test.
    if (row < 0 || column < 0 || column >= columns || index < 0 ||
        static_cast<std::uint64_t>(index) >= grid->ItemCount())
      return uia::E_INVALIDARG;
    return MakeSimple(*this, element_, static_cast<std::int32_t>(index), out);
  });
}

uia::HRESULT AccessibilityProvider::get_RowCount(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    auto* grid = IsItem() ? nullptr : As<GridView>(element_);
    if (!grid) return uia::UIA_E_NOTSUPPORTED;
    *out = grid->RowCount();
    return uia::S_OK;
  });
}

uia::HRESULT AccessibilityProvider::get_ColumnCount(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // The count below has the same minimum of 1 as in GetItem, so the columns a client sees are
    // those GetItem accepts.
    auto* grid = IsItem() ? nullptr : As<GridView>(element_);
    if (!grid) return uia::UIA_E_NOTSUPPORTED;
    *out = std::max(1, grid->ColumnCount());
    return uia::S_OK;
  });
}

// ---- Grid items ----

namespace {

// Runs the body only for an item of a grid. A negative index means the grid element itself, which
// has no row or column, and then the result keeps the 0 set by the caller.
template <class Body>
uia::HRESULT GridItemAnswer(Element* element, std::int32_t item, int* out, const Body& body) {
  auto* grid = item >= 0 ? dynamic_cast<GridView*>(element) : nullptr;
  if (!grid) return uia::UIA_E_NOTSUPPORTED;
  *out = body(*grid);
  return uia::S_OK;
}

}  // namespace

uia::HRESULT AccessibilityProvider::get_Row(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&] {
    return GridItemAnswer(element_, item_, out, [&](GridView& grid) { return grid.RowOfItem(item_); });
  });
}

uia::HRESULT AccessibilityProvider::get_Column(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&] {
    return GridItemAnswer(element_, item_, out, [&](GridView& grid) { return grid.ColumnOfItem(item_); });
  });
}

uia::HRESULT AccessibilityProvider::get_RowSpan(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  // Each item fills exactly one cell, so the span needs nothing from the grid; the helper still
  // refuses providers that are not grid items.
  return Guarded(Check::Target, [&] { return GridItemAnswer(element_, item_, out, [](GridView&) { return 1; }); });
}

uia::HRESULT AccessibilityProvider::get_ColumnSpan(int* out) {
  if (!out) return uia::E_INVALIDARG;
  *out = 0;
  return Guarded(Check::Target, [&] { return GridItemAnswer(element_, item_, out, [](GridView&) { return 1; }); });
}

uia::HRESULT AccessibilityProvider::get_ContainingGrid(uia::IRawElementProviderSimple** out) {
  if (!out) return uia::E_INVALIDARG;
  *out = nullptr;
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    // The item and its grid share one element, so the containing grid is the same element without
    // an item index.
    if (!IsItem() || !As<GridView>(element_)) return uia::UIA_E_NOTSUPPORTED;
    return MakeSimple(*this, element_, -1, out);
  });
}

// ---- Scroll items ----

uia::HRESULT AccessibilityProvider::ScrollIntoView() {
  return Guarded(Check::Target, [&]() -> uia::HRESULT {
    if (!IsItem()) return uia::UIA_E_NOTSUPPORTED;
    // Only these three collections can scroll to an item here; items of trees, tab bars and other
    // elements answer UIA_E_NOTSUPPORTED.
    if (auto* grid = As<GridView>(element_)) grid->ScrollItemIntoView(static_cast<std::uint64_t>(item_));
    else if (auto* canvas = As<CanvasView>(element_)) canvas->ScrollItemIntoView(static_cast<std::uint64_t>(item_));
    else if (auto* list = As<ListView>(element_)) list->ScrollRowIntoView(static_cast<std::size_t>(item_), 0);
    else return uia::UIA_E_NOTSUPPORTED;
    return uia::S_OK;
  });
}

}  // namespace vx::ui::automation
