// The UI Automation core subset: result codes, strings, variants and
// one-dimensional arrays, the raw element provider interfaces with the ten
// control patterns, the ids, and the entry points a window uses to hand its
// root provider to a client and to raise events.
//
// Providers live in the process that draws the window; a client reaches one
// through the window's get-object message (see client.h). Interface slots are
// in the order the provider code implements them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/ole.h"
#include "platform/win32/types.h"

namespace uia {

using win32::BOOL;
using win32::GUID;
using win32::HRESULT;
using win32::HWND;
using win32::IID;
using win32::IUnknown;
using win32::LONG;
using win32::LPARAM;
using win32::LRESULT;
using win32::REFIID;
using win32::UINT;
using win32::ULONG;
using win32::WPARAM;

// ---- Result codes ----
using win32::E_INVALIDARG;
using win32::E_NOINTERFACE;
using win32::E_OUTOFMEMORY;
using win32::S_OK;
constexpr HRESULT UIA_E_ELEMENTNOTENABLED = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT UIA_E_NOCLICKABLEPOINT = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT UIA_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT UIA_E_INVALIDOPERATION = static_cast<HRESULT>(0x80131509u);
constexpr HRESULT UIA_E_TIMEOUT = static_cast<HRESULT>(0x80131505u);

// ---- Strings: UTF-16 units with their length kept before the first ----
using BSTR = wchar_t*;
// Null when the allocation fails; a null text gives an empty string.
BSTR SysAllocString(const wchar_t* text);
BSTR SysAllocStringLen(const wchar_t* text, UINT length);
void SysFreeString(BSTR text);
// Units, without the terminator; 0 for null.
UINT SysStringLen(BSTR text);

// ---- Variants ----
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    LONG lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
  };
  VARIANT() : lVal(0) {}
};
void VariantInit(VARIANT* value);
// Frees a string and empties the variant.
HRESULT VariantClear(VARIANT* value);

// ---- One-dimensional arrays of VT_I4 or VT_UNKNOWN, lower bound 0 ----
struct SAFEARRAY;
// Null for another type, a non-zero lower bound or a failed allocation.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count);
// Copies an i4 from `value` (a LONG*) or stores an IUnknown* with a reference
// added (the previous one released); E_INVALIDARG outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, void* value);
// Copies out an i4, or an IUnknown* with a reference added.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
// Releases the stored interfaces and frees the array; null is ignored.
HRESULT SafeArrayDestroy(SAFEARRAY* array);

// ---- Records and enumerations ----
struct UiaRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

using PROPERTYID = int;
using PATTERNID = int;
using EVENTID = int;
using CONTROLTYPEID = int;

enum ProviderOptions : int { ProviderOptions_ClientSideProvider = 1, ProviderOptions_ServerSideProvider = 2 };
enum NavigateDirection : int {
  NavigateDirection_Parent = 0,
  NavigateDirection_NextSibling = 1,
  NavigateDirection_PreviousSibling = 2,
  NavigateDirection_FirstChild = 3,
  NavigateDirection_LastChild = 4,
};
enum ToggleState : int { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };
enum ExpandCollapseState : int {
  ExpandCollapseState_Collapsed = 0,
  ExpandCollapseState_Expanded = 1,
  ExpandCollapseState_PartiallyExpanded = 2,
  ExpandCollapseState_LeafNode = 3,
};
enum NotificationKind : int {
  NotificationKind_ItemAdded = 0,
  NotificationKind_ItemRemoved = 1,
  NotificationKind_ActionCompleted = 2,
  NotificationKind_ActionAborted = 3,
  NotificationKind_Other = 4,
};
enum NotificationProcessing : int {
  NotificationProcessing_ImportantAll = 0,
  NotificationProcessing_ImportantMostRecent = 1,
  NotificationProcessing_All = 2,
  NotificationProcessing_MostRecent = 3,
  NotificationProcessing_CurrentThenMostRecent = 4,
};

// ---- Ids ----
constexpr LONG UiaRootObjectId = -25;
constexpr int UiaAppendRuntimeId = 3;

constexpr EVENTID UIA_AutomationFocusChangedEventId = 20005;
constexpr EVENTID UIA_NotificationEventId = 20035;

constexpr PATTERNID UIA_InvokePatternId = 10000;
constexpr PATTERNID UIA_SelectionPatternId = 10001;
constexpr PATTERNID UIA_ValuePatternId = 10002;
constexpr PATTERNID UIA_RangeValuePatternId = 10003;
constexpr PATTERNID UIA_ExpandCollapsePatternId = 10005;
constexpr PATTERNID UIA_GridPatternId = 10006;
constexpr PATTERNID UIA_GridItemPatternId = 10007;
constexpr PATTERNID UIA_SelectionItemPatternId = 10010;
constexpr PATTERNID UIA_TogglePatternId = 10015;
constexpr PATTERNID UIA_ScrollItemPatternId = 10017;

constexpr PROPERTYID UIA_ControlTypePropertyId = 30003;
constexpr PROPERTYID UIA_NamePropertyId = 30005;
constexpr PROPERTYID UIA_AcceleratorKeyPropertyId = 30006;
constexpr PROPERTYID UIA_HasKeyboardFocusPropertyId = 30008;
constexpr PROPERTYID UIA_IsKeyboardFocusablePropertyId = 30009;
constexpr PROPERTYID UIA_IsEnabledPropertyId = 30010;
constexpr PROPERTYID UIA_AutomationIdPropertyId = 30011;
constexpr PROPERTYID UIA_HelpTextPropertyId = 30013;
constexpr PROPERTYID UIA_IsControlElementPropertyId = 30016;
constexpr PROPERTYID UIA_IsContentElementPropertyId = 30017;
constexpr PROPERTYID UIA_IsOffscreenPropertyId = 30022;
constexpr PROPERTYID UIA_SelectionItemIsSelectedPropertyId = 30079;
constexpr PROPERTYID UIA_ToggleToggleStatePropertyId = 30086;

constexpr CONTROLTYPEID UIA_ButtonControlTypeId = 50000;
constexpr CONTROLTYPEID UIA_CheckBoxControlTypeId = 50002;
constexpr CONTROLTYPEID UIA_ComboBoxControlTypeId = 50003;
constexpr CONTROLTYPEID UIA_EditControlTypeId = 50004;
constexpr CONTROLTYPEID UIA_ListItemControlTypeId = 50007;
constexpr CONTROLTYPEID UIA_ListControlTypeId = 50008;
constexpr CONTROLTYPEID UIA_MenuControlTypeId = 50009;
constexpr CONTROLTYPEID UIA_MenuItemControlTypeId = 50011;
constexpr CONTROLTYPEID UIA_ProgressBarControlTypeId = 50012;
constexpr CONTROLTYPEID UIA_RadioButtonControlTypeId = 50013;
constexpr CONTROLTYPEID UIA_ScrollBarControlTypeId = 50014;
constexpr CONTROLTYPEID UIA_SliderControlTypeId = 50015;
constexpr CONTROLTYPEID UIA_SpinnerControlTypeId = 50016;
constexpr CONTROLTYPEID UIA_TabControlTypeId = 50018;
constexpr CONTROLTYPEID UIA_TabItemControlTypeId = 50019;
constexpr CONTROLTYPEID UIA_TextControlTypeId = 50020;
constexpr CONTROLTYPEID UIA_TreeControlTypeId = 50023;
constexpr CONTROLTYPEID UIA_TreeItemControlTypeId = 50024;
constexpr CONTROLTYPEID UIA_GroupControlTypeId = 50026;
constexpr CONTROLTYPEID UIA_DataGridControlTypeId = 50028;
constexpr CONTROLTYPEID UIA_DataItemControlTypeId = 50029;
constexpr CONTROLTYPEID UIA_DocumentControlTypeId = 50030;
constexpr CONTROLTYPEID UIA_WindowControlTypeId = 50032;

// ---- Interfaces ----
extern const IID IID_IRawElementProviderSimple;
extern const IID IID_IRawElementProviderFragment;
extern const IID IID_IRawElementProviderFragmentRoot;
extern const IID IID_IInvokeProvider;
extern const IID IID_IValueProvider;
extern const IID IID_IRangeValueProvider;
extern const IID IID_ISelectionProvider;
extern const IID IID_ISelectionItemProvider;
extern const IID IID_IToggleProvider;
extern const IID IID_IExpandCollapseProvider;
extern const IID IID_IGridProvider;
extern const IID IID_IGridItemProvider;
extern const IID IID_IScrollItemProvider;

class IRawElementProviderSimple : public IUnknown {
 public:
  virtual HRESULT get_ProviderOptions(ProviderOptions* out) = 0;
  virtual HRESULT GetPatternProvider(PATTERNID pattern, IUnknown** out) = 0;
  virtual HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) = 0;
  virtual HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;
};

class IRawElementProviderFragmentRoot;
class IRawElementProviderFragment : public IUnknown {
 public:
  virtual HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetRuntimeId(SAFEARRAY** out) = 0;
  virtual HRESULT get_BoundingRectangle(UiaRect* out) = 0;
  virtual HRESULT GetEmbeddedFragmentRoots(SAFEARRAY** out) = 0;
  virtual HRESULT SetFocus() = 0;
  virtual HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) = 0;
};

class IRawElementProviderFragmentRoot : public IUnknown {
 public:
  virtual HRESULT ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetFocus(IRawElementProviderFragment** out) = 0;
};

class IInvokeProvider : public IUnknown {
 public:
  virtual HRESULT Invoke() = 0;
};

class IValueProvider : public IUnknown {
 public:
  virtual HRESULT SetValue(const wchar_t* text) = 0;
  virtual HRESULT get_Value(BSTR* out) = 0;
  virtual HRESULT get_IsReadOnly(BOOL* out) = 0;
};

class IRangeValueProvider : public IUnknown {
 public:
  virtual HRESULT SetValue(double value) = 0;
  virtual HRESULT get_Value(double* out) = 0;
  virtual HRESULT get_IsReadOnly(BOOL* out) = 0;
  virtual HRESULT get_Maximum(double* out) = 0;
  virtual HRESULT get_Minimum(double* out) = 0;
  virtual HRESULT get_LargeChange(double* out) = 0;
  virtual HRESULT get_SmallChange(double* out) = 0;
};

class ISelectionProvider : public IUnknown {
 public:
  virtual HRESULT GetSelection(SAFEARRAY** out) = 0;
  virtual HRESULT get_CanSelectMultiple(BOOL* out) = 0;
  virtual HRESULT get_IsSelectionRequired(BOOL* out) = 0;
};

class ISelectionItemProvider : public IUnknown {
 public:
  virtual HRESULT Select() = 0;
  virtual HRESULT AddToSelection() = 0;
  virtual HRESULT RemoveFromSelection() = 0;
  virtual HRESULT get_IsSelected(BOOL* out) = 0;
  virtual HRESULT get_SelectionContainer(IRawElementProviderSimple** out) = 0;
};

class IToggleProvider : public IUnknown {
 public:
  virtual HRESULT Toggle() = 0;
  virtual HRESULT get_ToggleState(ToggleState* out) = 0;
};

class IExpandCollapseProvider : public IUnknown {
 public:
  virtual HRESULT Expand() = 0;
  virtual HRESULT Collapse() = 0;
  virtual HRESULT get_ExpandCollapseState(ExpandCollapseState* out) = 0;
};

class IGridProvider : public IUnknown {
 public:
  virtual HRESULT GetItem(int row, int column, IRawElementProviderSimple** out) = 0;
  virtual HRESULT get_RowCount(int* out) = 0;
  virtual HRESULT get_ColumnCount(int* out) = 0;
};

class IGridItemProvider : public IUnknown {
 public:
  virtual HRESULT get_Row(int* out) = 0;
  virtual HRESULT get_Column(int* out) = 0;
  virtual HRESULT get_RowSpan(int* out) = 0;
  virtual HRESULT get_ColumnSpan(int* out) = 0;
  virtual HRESULT get_ContainingGrid(IRawElementProviderSimple** out) = 0;
};

class IScrollItemProvider : public IUnknown {
 public:
  virtual HRESULT ScrollIntoView() = 0;
};

// ---- Entry points for providers ----
// The answer to a get-object message: a token that the client which sent the
// message redeems once (client.h); the provider is kept with a reference of
// its own until then. 0 for a null provider. Must be called on the thread of
// the window, which then serves the calls clients of other threads send.
LRESULT UiaReturnRawElementProvider(HWND hwnd, WPARAM wparam, LPARAM lparam, IRawElementProviderSimple* provider);
// A host provider for the window (its name is the window text); E_INVALIDARG
// for a null out-pointer or a window that does not exist.
HRESULT UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** out);
// Hands the event to every subscribed client, synchronously, on the calling
// thread; each subscriber keeps a reference of its own.
HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID event);
HRESULT UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind kind,
                                  NotificationProcessing processing, BSTR text, BSTR activity_id);
// Whether a client subscribes to events now.
BOOL UiaClientsAreListening();

}  // namespace uia

namespace uia {

// ---- What the patterns do not carry ----
// The provider side installs readers that answer, for one of its own
// providers, what a desktop bridge needs beyond the properties and patterns.
// Each answers E_NOINTERFACE for a provider it does not know or an element
// the question does not apply to, UIA_E_ELEMENTNOTAVAILABLE for one that is
// gone. They are called on the provider's window thread.

// The caret and the selection's anchor of a text element, in UTF-16 units of
// its value text (both the caret when nothing is selected).
using TextCaretReader = HRESULT (*)(IRawElementProviderSimple* provider, ULONG* caret, ULONG* anchor);
// The screen rectangle (pixels) of the units [start, end) of a text
// element's value text, both clamped to the text: the union of the lines the
// range touches; for an empty range, the caret's rectangle at `start`.
using TextBoundsReader = HRESULT (*)(IRawElementProviderSimple* provider, ULONG start, ULONG end, UiaRect* out);

// What an element is beyond its control type.
struct ElementDetails {
  bool multi_line = false;  // a text element that holds lines
  bool modal = false;       // a dialog open over its window, taking its input
  // A dialog over its window's content, whatever its control type.
  bool dialog = false;
  int level = -1;           // a tree item's depth, 0 for a root; -1 for other elements
  // A tree item's or a submenu opener's ExpandCollapseState; -1 for none.
  int expand = -1;
  // A dialog's title (its name may join more); the title of the menu-bar
  // entry or the row that opened a popup menu.
  std::wstring title;
  std::wstring message;   // a dialog's message, empty when it has none
  std::wstring shortcut;  // a menu row's shortcut text
  bool menu_bar = false;  // the bar of a window's menu titles
  // A value of numbered parts (a timecode: hours, minutes, seconds and
  // frames): the name of each part, in the order the value text shows
  // its numbers; empty for other values.
  std::vector<std::wstring> value_parts;
};
using ElementDetailsReader = HRESULT (*)(IRawElementProviderSimple* provider, ElementDetails* out);
// The word at a UTF-16 offset of a text as the provider side's word moves
// see it: from the start of the word (or of the run of other characters) at
// the offset to the start of the next one. Pure; any thread.
using TextWordReader = void (*)(const wchar_t* text, ULONG length, ULONG offset, ULONG* start, ULONG* end);

struct ProviderReaders {
  TextCaretReader caret = nullptr;
  TextBoundsReader text_bounds = nullptr;
  ElementDetailsReader details = nullptr;
  TextWordReader words = nullptr;
};
// Replaces the readers (null members remove them); any thread.
void UiaSetProviderReaders(const ProviderReaders& readers);
// E_NOINTERFACE when no reader of the kind is installed.
HRESULT UiaReadTextCaret(IRawElementProviderSimple* provider, ULONG* caret, ULONG* anchor);
HRESULT UiaReadTextBounds(IRawElementProviderSimple* provider, ULONG start, ULONG end, UiaRect* out);
HRESULT UiaReadElementDetails(IRawElementProviderSimple* provider, ElementDetails* out);
HRESULT UiaReadTextWord(const wchar_t* text, ULONG length, ULONG offset, ULONG* start, ULONG* end);

// ---- Frames ----
// The provider side calls this on a window thread once per frame, after the
// frame's changes are made and painted: subscribed clients that follow
// changes read that thread's providers then, in place. Nearly free while no
// client is subscribed.
void UiaFrameDone();

}  // namespace uia
