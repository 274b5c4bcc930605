// What automation knows of the stock controls: roles, names, help texts,
// virtual items, values and ranges, and how to set them; the optional
// interfaces an element class of any kind may implement to answer for
// itself; the small-target audit and the HSV colour conversions.
//
// Every adapter takes a possibly null element and then gives the neutral
// answer (0, empty, false, absent). They take no lock: the provider calls
// them on the window's thread while it holds the window's lifetime mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

class Element;

// Automation roles: the provider maps each to a control type.
enum : int {
  kRoleGroup = 0,
  kRoleWindow = 1,
  kRoleButton = 2,
  kRoleCheckBox = 3,
  kRoleRadioButton = 4,
  kRoleSlider = 5,
  kRoleProgressBar = 6,
  kRoleMeter = 7,
  kRoleEdit = 8,
  kRoleTextArea = 9,
  kRoleDocument = 10,
  kRoleSpinner = 11,
  kRoleComboBox = 12,
  kRoleScrollBar = 13,
  kRoleColorPicker = 14,
  kRoleDataGrid = 15,
  kRoleList = 16,
  kRoleTree = 17,
  kRoleTab = 18,
  kRoleMenu = 19,
  kRoleText = 20,
  kRoleListItem = 21,
  kRoleTreeItem = 22,
  kRoleTabItem = 23,
  kRoleDataItem = 24,
  kRoleMenuItem = 25,
};

struct AutomationRange {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  double small_change = 0;
  double large_change = 0;
  bool read_only = false;
};

// One finding of the small-target audit (sizes in DIPs).
struct SmallTarget {
  std::wstring name;
  float width = 0;
  float height = 0;
};

// Hue in degrees, saturation, value and alpha.
struct Hsva {
  float h = 0;
  float s = 0;
  float v = 0;
  float a = 1;
};

// Optional interfaces: an element class derives from one beside Element and
// the adapters find it with a cross cast, before the stock classes.
class AccessibleControl {
 public:
  virtual ~AccessibleControl() = default;
  virtual int AutomationRole() const = 0;
  // The value text; absent when the element has none.
  virtual std::optional<std::wstring> AutomationValue() const = 0;
  // On or off; absent when the element does not toggle.
  virtual std::optional<bool> AutomationToggleState() const = 0;
  // Selected or not; absent when the element is not selectable.
  virtual std::optional<bool> AutomationIsSelected() const = 0;
  // Empty for none.
  virtual std::wstring AutomationAcceleratorKey() const = 0;
  // Performs the element's action; false when it was not performed.
  virtual bool AutomationInvoke() = 0;
};

class AccessibleRangeProvider {
 public:
  virtual ~AccessibleRangeProvider() = default;
  virtual int AutomationRole() const = 0;
  virtual AutomationRange GetAutomationRange() const = 0;
  virtual bool CanSetAutomationRange() const = 0;
  // The value comes clamped to the range; false when refused.
  virtual bool SetAutomationRangeValue(double value) = 0;
};

class AccessibleFocusDelegate {
 public:
  virtual ~AccessibleFocusDelegate() = default;
  // The descendant reported as focused in place of this element, or null.
  virtual Element* AutomationFocusElement() const = 0;
};

// ---- Virtual items ----
std::size_t AutomationItemCount(const Element* element);
std::wstring AutomationItemName(const Element* element, std::size_t index);
// Window DIPs; empty for a bad index.
Rect AutomationItemBounds(const Element* element, std::size_t index);
bool AutomationIsItemSelected(const Element* element, std::size_t index);
// Whether an item can be used: a menu's disabled row cannot (the element's
// own state applies as well).
bool AutomationIsItemEnabled(const Element* element, std::size_t index);
// Selects (collections, segments) or opens (menu titles, dock tabs) an item.
void AutomationActivateItem(Element* element, std::size_t index);
// Activates an item as a double click or Return would.
void AutomationInvokeItem(Element* element, std::size_t index);
bool AutomationSupportsSelection(const Element* element);

// ---- Role, name, help, focus ----
// `item` is -1 for the element itself.
int AutomationControlType(const Element* element, std::int32_t item, bool is_root);
std::wstring AutomationName(const Element* element, std::int32_t item, bool is_root);
std::wstring AutomationHelpText(const Element* element);
Element* AutomationFocusTarget(Element* element);
// Whether the element is one of the stock dialogs (role Window).
bool IsStockDialog(const Element* element);

// ---- Values ----
std::optional<std::wstring> AutomationValueText(const Element* element);
std::optional<AutomationRange> AutomationRangeInfo(const Element* element);
bool AutomationCanSetValue(const Element* element);
// False when the value cannot be set or is not finite.
bool AutomationSetRangeValue(Element* element, double value);
// False when the value cannot be set or the text is not one the element
// takes (a number must be the whole text, finite).
bool AutomationSetValue(Element* element, std::wstring_view text);
bool IsAutomationControlElement(const Element* element, std::int32_t item);
// Whether navigation lists the element among its parent's children: every
// element does but a scroll bar that is hidden or arranged with no area (an
// editor hides a bar it keeps no room for that way), which a reader would
// otherwise announce as a control that is not there. Null is not listed.
bool IsListedInAutomationTree(const Element* element);

// ---- Audit and colours ----
// Interactive targets below `minimum_size` (less 0.5) in width or height,
// depth first; `target_count`, when given, receives the number examined.
std::vector<SmallTarget> FindSmallTargets(Element* root, float minimum_size, std::size_t* target_count);
Color HsvToRgb(const Hsva& hsva);
Hsva RgbToHsv(const Color& color);

// The finite number at the start of a text, read locale-free after leading
// blanks (an optional sign, digits, a fraction, an exponent); `used` receives
// the units taken. Absent when no number starts there or it is not finite.
std::optional<double> ParseLeadingNumber(std::wstring_view text, std::size_t* used);
// The same, but the number must be the whole text.
std::optional<double> ParseAutomationNumber(std::wstring_view text);

}  // namespace vx::ui
