// The control automation adapters: each tests the element's class against the
// stock controls in a fixed order and answers from the first that matches;
// other elements answer through their accessibility slots.
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/accessibility/code_editor_access.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>

#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/modal_dialog.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {

namespace {

// Casts down and drops const, so a const adapter can call the controls' non-const methods. A null
// element or one of another class gives null. A derived class matches its base too, so where two
// tested classes are related, the order of the tests decides which one answers.
template <class T>
T* As(const Element* element) {
  return const_cast<T*>(dynamic_cast<const T*>(element));
}

// The element's own help text, not a subclass's help at a point.
std::wstring_view OwnHelpText(const Element* element) {
  // The qualified call bypasses virtual dispatch, so an override that answers for a point is not
  // run and the empty point does not pick a part. The result is a view, so callers translate or
  // copy it at once.
  return const_cast<Element*>(element)->Element::HelpText(Point{});
}

Element* Mutable(const Element* element) { return const_cast<Element*>(element); }

// Seven classes that support selection even while they hold no items. AutomationControlType also
// uses this test to keep their invokable items from being reported as buttons. Menus and dock
// hosts are not among them.
bool IsSelectionCollection(const Element* element) {
  return As<GridView>(element) || As<CanvasView>(element) || As<ListView>(element) || As<TreeView>(element) ||
         As<TabBar>(element) || As<DocumentStrip>(element) || As<SegmentedControl>(element);
}

// The frame index of a time, widened.
double FrameOf(const TimecodeField& field, std::int64_t time) { return static_cast<double>(field.FrameIndexAt(time)); }

}  // namespace

// ---- Virtual items ----

std::size_t AutomationItemCount(const Element* element) {
  // Zero for null also serves the callers that test an index against this count: with no items,
  // every index is out of range.
  if (!element) return 0;
  if (auto* grid = As<GridView>(element)) return grid->ItemCount();
  if (auto* canvas = As<CanvasView>(element)) return canvas->Items().size();
  if (auto* list = As<ListView>(element)) return list->rowCount;
  if (auto* tree = As<TreeView>(element)) return tree->rows.size();
  if (auto* tabs = As<TabBar>(element)) return tabs->labels.size();
  if (auto* strip = As<DocumentStrip>(element)) return strip->documents.size();
  if (auto* segments = As<SegmentedControl>(element)) return segments->Segments.size();
  return Mutable(element)->AccessibleItemCount();
}

// The index is tested against the count before it is narrowed or handed to a control. With 3 rows,
// index 3 gives an empty name and the list is never asked. The text is untranslated here;
// AutomationName decides on translation.
std::wstring AutomationItemName(const Element* element, std::size_t index) {
  if (!element || index >= AutomationItemCount(element)) return {};
  // Some controls and the element slots take a 32-bit index, others the full width or an int, so
  // both forms are kept.
  auto i = static_cast<std::uint32_t>(index);
  if (auto* list = As<ListView>(element)) return list->AutomationItemName(i);
  if (auto* tree = As<TreeView>(element)) return tree->AutomationItemName(index);
  if (auto* tabs = As<TabBar>(element)) return tabs->AutomationItemName(index);
  if (auto* strip = As<DocumentStrip>(element)) return strip->AutomationItemName(index);
  if (auto* segments = As<SegmentedControl>(element)) return segments->ItemName(static_cast<int>(index));
  // Grids and canvases name their items through the same slot.
  return Mutable(element)->AccessibleItemName(i);
}

// Uses the same range test and order as AutomationItemName; grids and canvases again have no
// branch and answer through the slot at the end. A bad index gives an empty rectangle.
Rect AutomationItemBounds(const Element* element, std::size_t index) {
  if (!element || index >= AutomationItemCount(element)) return {};
  auto i = static_cast<std::uint32_t>(index);
  if (auto* list = As<ListView>(element)) return list->AutomationItemBounds(i);
  if (auto* tree = As<TreeView>(element)) return tree->AutomationItemBounds(index);
  if (auto* tabs = As<TabBar>(element)) return tabs->AutomationItemBounds(index);
  if (auto* strip = As<DocumentStrip>(element)) return strip->AutomationItemBounds(index);
  if (auto* segments = As<SegmentedControl>(element)) return segments->ItemBounds(static_cast<int>(index));
  return Mutable(element)->AccessibleItemBounds(i);
}

// Only a popup menu can answer false here; any other element, null included, answers true, because
// the cast then yields null.
bool AutomationIsItemEnabled(const Element* element, std::size_t index) {
  if (auto* menu = As<PopupMenu>(element)) return menu->IsAccessibleItemEnabled(static_cast<std::uint32_t>(index));
  return true;
}

// Unlike names and bounds, selection in grids and canvases is asked of the control itself, not of
// the slot.
bool AutomationIsItemSelected(const Element* element, std::size_t index) {
  if (!element || index >= AutomationItemCount(element)) return false;
  auto i = static_cast<std::uint32_t>(index);
  if (auto* grid = As<GridView>(element)) return grid->IsItemSelected(index);
  if (auto* canvas = As<CanvasView>(element)) return canvas->IsItemSelected(index);
  if (auto* list = As<ListView>(element)) return list->AutomationIsItemSelected(i);
  if (auto* tree = As<TreeView>(element)) return tree->AutomationIsItemSelected(index);
  if (auto* tabs = As<TabBar>(element)) return tabs->AutomationIsItemSelected(index);
  if (auto* strip = As<DocumentStrip>(element)) return strip->AutomationIsItemSelected(index);
  if (auto* segments = As<SegmentedControl>(element)) return segments->IsItemSelected(static_cast<int>(index));
  return Mutable(element)->IsAccessibleItemSelected(i);
}

// For a collection this moves the selection and does not open the item; AutomationInvokeItem does
// that for grids, canvases and lists. Menu titles and dock tabs have no selection step, so both
// functions treat them alike.
void AutomationActivateItem(Element* element, std::size_t index) {
  if (!element) return;
  auto i = static_cast<std::uint32_t>(index);
  if (auto* grid = As<GridView>(element)) return grid->SetItemSelection(static_cast<std::int64_t>(index), false, false);
  if (auto* canvas = As<CanvasView>(element))
    return canvas->SetItemSelection(static_cast<std::int64_t>(index), false, false);
  if (auto* list = As<ListView>(element)) return list->AutomationSelect(i, false, false);
  if (auto* tree = As<TreeView>(element)) return tree->SelectVisibleRow(index);
  if (auto* tabs = As<TabBar>(element)) return tabs->SetSelectedIndex(index);
  if (auto* strip = As<DocumentStrip>(element)) return strip->AutomationSelect(index);
  if (auto* segments = As<SegmentedControl>(element)) return segments->SelectItem(static_cast<int>(index));
  if (auto* bar = As<MenuBar>(element)) return bar->OpenMenu(static_cast<int>(index));
  if (auto* host = As<dock::DockHost>(element)) return host->ActivateTabAt(i);
  // An element with no branch above has just one action per item, so activating and invoking it
  // end in the same slot.
  element->InvokeAccessibleItem(i);
}

// Trees, tab bars, document strips and segmented controls have no branch here and go to their
// InvokeAccessibleItem slot, whereas AutomationActivateItem calls their selection methods.
void AutomationInvokeItem(Element* element, std::size_t index) {
  if (!element) return;
  auto i = static_cast<std::uint32_t>(index);
  if (auto* grid = As<GridView>(element)) return grid->ActivateItem(static_cast<std::int64_t>(index));
  if (auto* canvas = As<CanvasView>(element)) return canvas->ActivateItem(static_cast<std::int64_t>(index));
  if (auto* list = As<ListView>(element)) return list->InvokeItem(i);
  if (auto* bar = As<MenuBar>(element)) return bar->OpenMenu(static_cast<int>(index));
  if (auto* host = As<dock::DockHost>(element)) return host->ActivateTabAt(i);
  element->InvokeAccessibleItem(i);
}

// A stock collection supports selection even when empty, so the answer does not change as rows
// come and go. Any other element does so while its slot reports at least one item.
bool AutomationSupportsSelection(const Element* element) {
  if (!element) return false;
  if (IsSelectionCollection(element)) return true;
  return Mutable(element)->AccessibleItemCount() >= 1;
}

// ---- Role, name, help, focus ----

bool IsStockDialog(const Element* element) {
  return As<ModalDialog>(element) || As<ConfirmationDialog>(element) || As<TagDialog>(element) ||
         As<ShortcutsDialog>(element) || As<AboutDialog>(element);
}

// An item index of 0 or more asks for an item's role, a negative one for the element's own. The
// two paths share no result: an item's role comes from its kind and its owner's class, and is_root
// plays no part in it.
int AutomationControlType(const Element* element, std::int32_t item, bool is_root) {
  if (!element) return kRoleGroup;
  if (item >= 0) {
    auto i = static_cast<std::uint32_t>(item);
    // The kind the element gives an item outranks the element's class: an item of kind 1 in a
    // popup menu is a button, not a menu item. Kinds other than 1 and 2 leave the choice to the
    // class tests below.
    std::uint8_t kind = Mutable(element)->AccessibleItemKind(i);
    if (kind == 1) return kRoleButton;
    if (kind == 2) return kRoleTabItem;
    if (As<PopupMenu>(element)) return kRoleMenuItem;
    if (As<TreeView>(element)) return kRoleTreeItem;
    if (As<TabBar>(element) || As<DocumentStrip>(element)) return kRoleTabItem;
    if (As<SegmentedControl>(element)) return kRoleRadioButton;
    if (As<GridView>(element) || As<CanvasView>(element)) return kRoleDataItem;
    // Items the element marks invokable (caption parts) are buttons.
    if (!IsSelectionCollection(element) && !As<ComboBox>(element) && Mutable(element)->IsAccessibleItemInvokable(i))
      return kRoleButton;
    // Left for the rows of list views and combo boxes, and for items of other elements that cannot
    // be invoked.
    return kRoleListItem;
  }
  // Roles supplied by an element's own class are held to the named constants, 1 to 25; a 26 or a
  // -3 becomes kRoleGroup. A role added after kRoleMenuItem needs this upper bound raised, or it
  // is reported as a group.
  auto clamp_role = [](int role) { return role >= 1 && role <= 25 ? role : kRoleGroup; };
  // An element's own interface is asked before any stock class, so a class built on a stock
  // control can replace its role. If it implements both interfaces, AccessibleControl wins.
  if (auto* control = dynamic_cast<const AccessibleControl*>(element)) return clamp_role(control->AutomationRole());
  if (auto* range = dynamic_cast<const AccessibleRangeProvider*>(element)) return clamp_role(range->AutomationRole());
  // The first match ends the search. A class that derives from another one in this list has to be
  // tested before its base, or it takes the base's role.
  if (As<Button>(element)) return kRoleButton;
  if (As<PopupMenu>(element)) return kRoleMenu;
  if (As<RadioButton>(element)) return kRoleRadioButton;
  if (As<CheckBox>(element)) return kRoleCheckBox;
  if (As<Slider>(element)) return kRoleSlider;
  if (As<ProgressBar>(element)) return kRoleProgressBar;
  if (As<AudioMeter>(element)) return kRoleMeter;
  if (As<NumericField>(element) || As<TimecodeField>(element)) return kRoleSpinner;
  if (As<ComboBox>(element)) return kRoleComboBox;
  if (As<ScrollBar>(element)) return kRoleScrollBar;
  if (As<ColorPicker>(element)) return kRoleColorPicker;
  if (As<GridView>(element)) return kRoleDataGrid;
  if (As<CanvasView>(element)) return kRoleList;
  if (automation::IsCodeEditor(element)) return kRoleDocument;
  if (As<TextArea>(element)) return kRoleTextArea;
  if (As<TextBox>(element)) return kRoleEdit;
  if (As<ListView>(element)) return kRoleList;
  if (As<TreeView>(element)) return kRoleTree;
  if (As<TabBar>(element) || As<DocumentStrip>(element)) return kRoleTab;
  if (As<SegmentedControl>(element)) return kRoleGroup;
  if (IsStockDialog(element)) return kRoleWindow;
  if (As<Label>(element)) return kRoleText;
  // Being the root counts only when no test above matched; a root that is a list keeps the list
  // role.
  return is_root ? kRoleWindow : kRoleGroup;
}

// Tries sources from the most specific to the most general and stops at the first that applies.
// Buttons, labels and checkable controls end the search even when their text is empty; a combo box
// with no selected text goes on to the help text, the element's name and, for a root, the
// application's display name.
std::wstring AutomationName(const Element* element, std::int32_t item, bool is_root) {
  if (!element) return {};
  if (item >= 0) {
    auto i = static_cast<std::uint32_t>(item);
    std::wstring name = AutomationItemName(element, static_cast<std::size_t>(item));
    Element* e = Mutable(element);
    // The names of selectable items are content, so they skip translation; otherwise a row whose
    // text happens to equal a translatable string would be announced as something else. Other
    // items can ask for the same by marking their name literal.
    if (e->IsAccessibleItemSelectable(i) || e->IsAccessibleItemNameLiteral(i)) return name;
    return Translate(name);
  }
  // An explicit accessible name wins over the visible label, and is translated unless marked
  // literal.
  if (!element->AccessibleName().empty())
    return element->IsAccessibleNameLiteral() ? element->AccessibleName() : Translate(element->AccessibleName());
  if (auto* button = As<Button>(element)) {
    // A button without a label, such as one that shows just an icon, is named by its help text.
    // With neither, the name is empty and the later sources are not tried.
    if (!button->Label.empty()) return Translate(button->Label);
    std::wstring_view help = OwnHelpText(element);
    return help.empty() ? std::wstring() : Translate(help);
  }
  if (auto* label = As<Label>(element)) return label->Literal ? label->Text : Translate(label->Text);
  if (auto* box = As<CheckableControl>(element)) return Translate(box->Label);
  // The selected text stands in for a missing name. AutomationValueText returns the same text, but
  // untranslated.
  if (auto* combo = As<ComboBox>(element)) {
    std::wstring selected = combo->SelectedItemText();
    if (!selected.empty()) return Translate(selected);
  }
  if (std::wstring_view help = OwnHelpText(element); !help.empty()) return Translate(help);
  // Returned untranslated, unlike the label and help sources above.
  if (!element->Name().empty()) return element->Name();
  if (is_root) return ApplicationOptions::Current().displayName;
  return {};
}

std::wstring AutomationHelpText(const Element* element) {
  if (!element) return {};
  // For a disabled element the reason replaces the help text, and it is returned even if it equals
  // the name.
  if (!element->IsEffectivelyEnabled() && !element->DisabledReason().empty())
    return Translate(element->DisabledReason());
  std::wstring_view help = OwnHelpText(element);
  if (help.empty()) return {};
  std::wstring translated = Translate(help);
  // Help that repeats the name is dropped so that it is not announced twice. A button with no
  // label and the help "Save" is already named "Save", so its help comes back empty. Passing false
  // for is_root changes nothing: with help present, AutomationName returns before it looks at the
  // root.
  if (translated == AutomationName(element, -1, false)) return {};
  return translated;
}

// Lets a composite element report one of its descendants as focused. Every doubtful case falls
// back to the element itself: no delegate, no candidate, or a candidate that is hidden or not
// below it. Null comes back as null.
Element* AutomationFocusTarget(Element* element) {
  auto* delegate = dynamic_cast<AccessibleFocusDelegate*>(element);
  if (!delegate) return element;
  Element* candidate = delegate->AutomationFocusElement();
  if (!candidate || candidate == element || !candidate->IsEffectivelyVisible()) return element;
  // Walks up from the candidate until it meets the element. A candidate in another branch or
  // detached from the tree runs out of parents and is refused, so focus is not reported outside
  // the element.
  for (Element* up = candidate->Parent(); up; up = up->Parent())
    if (up == element) return candidate;
  return element;
}

// ---- Values ----

std::optional<std::wstring> AutomationValueText(const Element* element) {
  if (!element) return std::nullopt;
  // The interface's answer is final even when absent; an element that implements it does not fall
  // through to the stock controls.
  if (auto* control = dynamic_cast<const AccessibleControl*>(element)) return control->AutomationValue();
  if (auto* box = As<TextBox>(element)) return box->CommittedText();
  if (auto* area = As<TextArea>(element)) return area->CommittedText();
  if (automation::IsCodeEditor(element)) return automation::CodeEditorText(element);
  if (auto* combo = As<ComboBox>(element)) return combo->SelectedItemText();
  // Given as hex text, the notation AutomationSetValue reads back through ParseHexColor.
  if (auto* picker = As<ColorPicker>(element)) return FormatHexColor(picker->Colour());
  if (auto* field = As<NumericField>(element)) return field->AccessibleValueText();
  if (auto* field = As<TimecodeField>(element)) return field->AccessibleValueText();
  if (auto* meter = As<AudioMeter>(element)) return meter->AccessibleLevelText();
  // Sliders, scroll bars and progress bars end here: they have no value text, and their number
  // comes from AutomationRangeInfo.
  return std::nullopt;
}

std::optional<AutomationRange> AutomationRangeInfo(const Element* element) {
  // An absent range means the element has no numeric value. The units chosen below must match
  // those AutomationSetRangeValue accepts, since a client reads a range and writes a value back
  // into it.
  if (!element) return std::nullopt;
  if (auto* range = dynamic_cast<const AccessibleRangeProvider*>(element)) return range->GetAutomationRange();
  if (auto* slider = As<Slider>(element)) {
    // Sliders define no step of their own here, so steps are shares of the span: a slider from 0
    // to 100 gets 5 and 20.
    double span = static_cast<double>(slider->Maximum) - static_cast<double>(slider->Minimum);
    return AutomationRange{.value = slider->Value,
                           .minimum = slider->Minimum,
                           .maximum = slider->Maximum,
                           .small_change = span / 20,
                           .large_change = span / 5};
  }
  // The large step is ten of the field's own: a step of 0.5 gives 5.
  if (auto* field = As<NumericField>(element))
    return AutomationRange{.value = field->Value(),
                           .minimum = field->Minimum(),
                           .maximum = field->Maximum(),
                           .small_change = field->Step(),
                           .large_change = field->Step() * 10};
  // The range is in frame indexes, not in the field's time units, so a step of 1 is one frame.
  if (auto* field = As<TimecodeField>(element))
    return AutomationRange{.value = FrameOf(*field, field->Value()),
                           .minimum = FrameOf(*field, field->Minimum()),
                           .maximum = FrameOf(*field, field->Maximum()),
                           .small_change = 1,
                           .large_change = 10};
  // The furthest scroll position is the extent less the viewport: 1000 with a viewport of 300
  // gives 700. Content shorter than the viewport would give a negative maximum, so it is held at
  // 0. A large step is one viewport.
  if (auto* bar = As<ScrollBar>(element))
    return AutomationRange{.value = bar->Value(),
                           .minimum = 0,
                           .maximum = std::max(0.0, static_cast<double>(bar->Extent()) - bar->Viewport()),
                           .small_change = bar->LineStep(),
                           .large_change = bar->Viewport()};
  // A colour has no single number, so the range covers its HSV value component alone, from 0 to 1;
  // the full colour travels as text.
  if (auto* picker = As<ColorPicker>(element))
    return AutomationRange{.value = RgbToHsv(picker->Colour()).v,
                           .minimum = 0,
                           .maximum = 1,
                           .small_change = 0.01,
                           .large_change = 0.1};
  // Marked read-only to agree with AutomationCanSetValue, which does not accept progress bars.
  if (auto* bar = As<ProgressBar>(element))
    return AutomationRange{.value = bar->Value, .minimum = 0, .maximum = 1, .read_only = true};
  return std::nullopt;
}

// The gate both setters pass first. True means that at least one of them may take a value, not
// both: a text box takes text but no number, a slider a number but no text.
bool AutomationCanSetValue(const Element* element) {
  if (!element || !element->IsEffectivelyEnabled()) return false;
  // A range provider must agree twice, in the range it reports and in its own permission, and its
  // answer is final.
  if (auto* range = dynamic_cast<const AccessibleRangeProvider*>(element))
    return !range->GetAutomationRange().read_only && range->CanSetAutomationRange();
  if (auto* box = As<TextBox>(element)) return !box->IsReadOnly();
  if (auto* area = As<TextArea>(element)) return !area->IsReadOnly();
  if (automation::IsCodeEditor(element)) return !automation::IsCodeEditorReadOnly(element);
  return As<Slider>(element) || As<NumericField>(element) || As<TimecodeField>(element) || As<ScrollBar>(element) ||
         As<ColorPicker>(element) || As<ComboBox>(element);
}

bool AutomationSetRangeValue(Element* element, double value) {
  // The finite test has to come before the clamping: NaN compares false with both bounds, so
  // std::clamp would hand it through unchanged.
  if (!AutomationCanSetValue(element) || !std::isfinite(value)) return false;
  if (auto* range = dynamic_cast<AccessibleRangeProvider*>(element)) {
    AutomationRange limits = range->GetAutomationRange();
    // std::clamp is undefined when the upper bound is below the lower, so the upper one is raised
    // if needed. With a minimum of 10 and a maximum of 4, both bounds become 10 and any value
    // gives 10.
    return range->SetAutomationRangeValue(std::clamp(value, limits.minimum, std::max(limits.minimum, limits.maximum)));
  }
  if (auto* slider = As<Slider>(element)) {
    slider->SetValue(static_cast<float>(value), true);
    // An automation change counts as a finished edit, so the commit callback runs after the
    // change. It gets the value read back from the slider, not the one asked for, in case the two
    // differ.
    if (slider->ValueCommittedCallback) slider->ValueCommittedCallback(slider->Value);
    return true;
  }
  if (auto* field = As<NumericField>(element)) {
    field->SetValue(value, true);
    if (field->ValueCommittedCallback) field->ValueCommittedCallback(field->Value());
    return true;
  }
  if (auto* field = As<TimecodeField>(element)) {
    // Clamping is done in frames, before the conversion to time, and std::max keeps the bounds in
    // order. Halves round away from zero: in a range of 0 to 100, 12.5 becomes frame 13 and 250
    // becomes frame 100.
    double first = FrameOf(*field, field->Minimum());
    double last = std::max(first, FrameOf(*field, field->Maximum()));
    auto frame = static_cast<std::int64_t>(std::llround(std::clamp(value, first, last)));
    field->SetValue(field->FrameToTime(frame), true);
    if (field->ValueCommittedCallback) field->ValueCommittedCallback(field->Value());
    return true;
  }
  if (auto* bar = As<ScrollBar>(element)) {
    // Scroll bars have no commit step here; the notification is all their owner gets.
    bar->SetValue(static_cast<float>(value), ScrollNotify::kNotify);
    return true;
  }
  if (auto* picker = As<ColorPicker>(element)) {
    // Just the value component is replaced; hue, saturation and alpha are carried over. Pure red
    // set to 0.5 has hue 0 and saturation 1, and becomes (0.5, 0, 0).
    Hsva hsva = RgbToHsv(picker->Colour());
    hsva.v = static_cast<float>(std::clamp(value, 0.0, 1.0));
    picker->SetColor(HsvToRgb(hsva), true);
    if (picker->onColorCommitted) picker->onColorCommitted(picker->Colour());
    return true;
  }
  // Reached by elements that pass the gate but hold no number, such as text boxes and combo boxes.
  return false;
}

// The order settles what a text means: text editors take it as it is, and numeric fields and range
// providers parse it as a number. Sliders and scroll bars match no branch, so text is refused for
// them.
bool AutomationSetValue(Element* element, std::wstring_view text) {
  if (!AutomationCanSetValue(element)) return false;
  if (auto* box = As<TextBox>(element)) {
    box->SetText(std::wstring(text));
    return true;
  }
  if (auto* area = As<TextArea>(element)) {
    area->SetText(std::wstring(text), true);
    return true;
  }
  if (automation::IsCodeEditor(element)) {
    automation::SetCodeEditorText(element, std::wstring(text));
    return true;
  }
  // The whole text must be a number, so "12 px" is refused and the field stays unchanged. The
  // number then goes through AutomationSetRangeValue, which gives text and numeric input the same
  // limits and commit callback.
  if (As<NumericField>(element) || dynamic_cast<AccessibleRangeProvider*>(element)) {
    std::optional<double> number = ParseAutomationNumber(text);
    return number && AutomationSetRangeValue(element, *number);
  }
  if (auto* field = As<TimecodeField>(element)) return field->SetValueFromText(text, true);
  if (auto* picker = As<ColorPicker>(element)) {
    // Parsed into a local first, so that a malformed text leaves the picker's colour untouched and
    // no callback runs.
    Color colour{0, 0, 0, 1};
    if (!ParseHexColor(text, colour)) return false;
    picker->SetColor(colour, true);
    if (picker->onColorCommitted) picker->onColorCommitted(picker->Colour());
    return true;
  }
  if (auto* combo = As<ComboBox>(element)) {
    const auto& items = combo->Items();
    // The text must equal an item exactly, case included, and in its untranslated form. The first
    // of equal items is chosen: with "A", "B", "B", the text "B" selects index 1.
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end()) return false;
    combo->SetSelectedIndex(static_cast<int>(it - items.begin()), true);
    return true;
  }
  return false;
}

// A hidden element never qualifies, nor do its items. Labels and progress bars qualify without
// focus or an accessible name, because they carry information of their own.
bool IsAutomationControlElement(const Element* element, std::int32_t item) {
  if (!element || !element->IsVisible()) return false;
  if (item >= 0 || element->IsFocusable() || !element->AccessibleName().empty()) return true;
  return As<Label>(element) || As<ProgressBar>(element);
}

bool IsListedInAutomationTree(const Element* element) {
  if (!element) return false;
  // Other elements are listed even while hidden; IsAutomationControlElement is the test that
  // rejects those.
  if (!As<ScrollBar>(element)) return true;
  // The scroll bar of an element whose items are its children (a list, a
  // tree) would be counted among them; the keys of its owner scroll, so it
  // is listed only when the keyboard reaches it on its own.
  if (element->Parent() && AutomationItemCount(element->Parent()) > 0 && !element->IsTabStop()) return false;
  const Rect& bounds = element->Bounds();
  return element->IsVisible() && bounds.width > 0 && bounds.height > 0;
}

// ---- Audit ----

namespace {

// The roles the audit measures. Sliders, edit fields, menu items and list rows are not among them,
// so they are neither counted nor reported.
bool IsTargetRole(int role) {
  return role == kRoleButton || role == kRoleCheckBox || role == kRoleRadioButton || role == kRoleComboBox ||
         role == kRoleColorPicker || role == kRoleTabItem;
}

// Names a finding with raw, untranslated text, unlike AutomationName. The last resort is a fixed
// marker, so the label is never empty.
std::wstring DisplayLabel(const Element& element) {
  if (!element.AccessibleName().empty()) return element.AccessibleName();
  if (!element.Name().empty()) return element.Name();
  if (std::wstring_view help = OwnHelpText(&element); !help.empty()) return std::wstring(help);
  return L"(unnamed)";
}

// Visits the element, then its virtual items, then its children, appending to the shared results.
// A hidden element ends the visit for its whole subtree. The count includes targets that are large
// enough, not just the findings.
void AuditTargets(Element& element, float limit, std::vector<SmallTarget>& found, std::size_t& count) {
  if (!element.IsVisible()) return;
  const Rect& bounds = element.Bounds();
  // An element with no area, or one the pointer cannot hit, is not measured itself, but its items
  // and children still are.
  if (bounds.width > 0 && bounds.height > 0 && element.IsHitTestable() &&
      IsTargetRole(AutomationControlType(&element, -1, false))) {
    ++count;
    if (bounds.width < limit || bounds.height < limit) found.push_back({DisplayLabel(element), bounds.width, bounds.height});
  }
  // Items are not elements, so the walk over children would miss them; they are read from the
  // element's slots. Items without area or scrolled out of view are passed over.
  std::uint32_t items = element.AccessibleItemCount();
  for (std::uint32_t i = 0; i < items; ++i) {
    Rect item = element.AccessibleItemBounds(i);
    if (item.width <= 0 || item.height <= 0 || element.IsAccessibleItemOffscreen(i)) continue;
    if (!IsTargetRole(AutomationControlType(&element, static_cast<std::int32_t>(i), false))) continue;
    ++count;
    if (item.width < limit || item.height < limit) found.push_back({element.AccessibleItemName(i), item.width, item.height});
  }
  for (const auto& child : element.Children())
    if (child) AuditTargets(*child, limit, found, count);
}

}  // namespace

std::vector<SmallTarget> FindSmallTargets(Element* root, float minimum_size, std::size_t* target_count) {
  std::vector<SmallTarget> found;
  std::size_t count = 0;
  // Half a unit of tolerance keeps fractional layout sizes from being reported: for a minimum of
  // 24 the limit is 23.5, so 23.6 passes and 23.4 is a finding. A null root gives no findings and
  // a count of 0.
  if (root) AuditTargets(*root, minimum_size - 0.5f, found, count);
  if (target_count) *target_count = count;
  return found;
}

// ---- Colours ----

Color HsvToRgb(const Hsva& hsva) {
  // Wraps any finite hue into one turn. std::fmod keeps the sign, so 360 is added before the
  // second pass: -30 becomes 330, and 750 becomes 30, then 390, then 30.
  float h = std::fmod(std::fmod(hsva.h, 360.0f) + 360.0f, 360.0f);
  float s = std::clamp(hsva.s, 0.0f, 1.0f);
  float v = std::clamp(hsva.v, 0.0f, 1.0f);
  // c is the spread between the largest and smallest channel, x the middle channel and m the
  // amount added to all three. For hue 90, saturation 0.5 and value 0.8: c is 0.4, x is 0.2 and m
  // is 0.4, which gives (0.6, 0.8, 0.4).
  float c = v * s;
  float x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1));
  float m = v - c;
  float r = 0, g = 0, b = 0;
  // Each sixth of the turn has its own largest and middle channel; the channel not assigned stays
  // 0 until m is added.
  if (h < 60) r = c, g = x;
  else if (h < 120) r = x, g = c;
  else if (h < 180) g = c, b = x;
  else if (h < 240) g = x, b = c;
  else if (h < 300) r = x, b = c;
  else r = c, b = x;
  return Color{r + m, g + m, b + m, hsva.a};
}

// The inverse of HsvToRgb: (0.6, 0.8, 0.4) has value 0.8 and spread 0.4, so saturation 0.5; green
// is largest, so the hue is 60 * (-0.5 + 2) = 90. Black gets saturation 0 instead of a division by
// zero.
Hsva RgbToHsv(const Color& color) {
  float v = std::max({color.r, color.g, color.b});
  float d = v - std::min({color.r, color.g, color.b});
  Hsva out{.h = 0, .s = v > 0 ? d / v : 0, .v = v, .a = color.a};
  // A grey has no hue; below this spread the division would only magnify rounding noise, so the
  // hue stays 0.
  if (d > 1e-6f) {
    // The exact comparison works because v is a copy of one of the channels. On a tie red is
    // tested first, then green: yellow (1, 1, 0) gives 60. Magenta (1, 0, 1) gives -60 here, which
    // the correction below turns into 300.
    if (v == color.r) out.h = 60 * std::fmod((color.g - color.b) / d, 6.0f);
    else if (v == color.g) out.h = 60 * ((color.b - color.r) / d + 2);
    else out.h = 60 * ((color.r - color.g) / d + 4);
    if (out.h < 0) out.h += 360;
  }
  return out;
}

// ---- Numbers ----

// number = blank* ["+" | "-"] digits ["." digits] [("e" | "E") ["+" | "-"] digits]
//        (at least one digit before or after the point)
std::optional<double> ParseLeadingNumber(std::wstring_view text, std::size_t* used) {
  std::size_t start = 0;
  // std::from_chars skips no blanks, so they are passed over here and counted into the units used.
  while (start < text.size() && (text[start] == L' ' || text[start] == L'\t' || text[start] == L'\n' ||
                                 text[start] == L'\r' || text[start] == L'\f' || text[start] == L'\v'))
    ++start;
  // std::from_chars reads char, so the text is narrowed one unit to one char, which keeps
  // positions comparable. Copying stops at the first non-ASCII unit or at 512 chars, and what lies
  // beyond is not counted as used.
  std::string ascii;
  for (std::size_t i = start; i < text.size() && text[i] < 0x80 && ascii.size() < 512; ++i)
    ascii.push_back(static_cast<char>(text[i]));
  // std::from_chars accepts a leading minus but not a plus, so a plus is stepped over and a minus
  // left for it to read.
  std::size_t skip = !ascii.empty() && ascii[0] == '+' ? 1 : 0;
  // from_chars also reads "inf" and "nan"; only plain decimals are numbers here.
  std::size_t first = skip == 0 && !ascii.empty() && ascii[0] == '-' ? 1 : skip;
  // Looks at the character after the sign. This also refuses "+-5", which would otherwise be read
  // as -5 once the plus is skipped. A lone "." passes here and fails in the conversion.
  if (first >= ascii.size() || !(std::isdigit(static_cast<unsigned char>(ascii[first])) || ascii[first] == '.'))
    return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(ascii.data() + skip, ascii.data() + ascii.size(), value,
                                      std::chars_format::general);
  // A number too large for a double, such as 1e999, is reported as out of range and so counts as
  // absent.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  // The end is measured from the start of the narrowed text, so a skipped plus is included. For "
  // +2.5px" the start is 2 and the end 4 further on, so 6 units are used.
  if (used) *used = start + static_cast<std::size_t>(end - ascii.data());
  return value;
}

// Leading blanks are allowed but trailing ones are not: " 12" is accepted, while "12 " uses 2 of
// its 3 units and is refused. An empty text is absent too.
std::optional<double> ParseAutomationNumber(std::wstring_view text) {
  std::size_t used = 0;
  std::optional<double> value = ParseLeadingNumber(text, &used);
  if (!value || used != text.size()) return std::nullopt;
  return value;
}

}  // namespace vx::ui
