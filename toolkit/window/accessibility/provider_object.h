// The provider object behind every automation element of a window (private
// to this folder): one element of one window, or one virtual item of it.
// Providers are made per answer and never cached; whether their window and
// element still exist is decided at every call from the window's lifetime
// record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/uia/uia.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace automation {

// How much a guarded call checks before its body runs.
enum class Check {
  Alive,   // the window exists and has not rebuilt its root since
  InTree,  // and the element is in its tree (an item's index is the body's to test)
  Target,  // and the item is below the item count
  Acting,  // and the element and its ancestors are enabled
};

// An item's automation id: a prefix by the element's class and the index.
std::wstring AutomationIdFor(const Element* element, std::int32_t item);
// Posts an item invoke to the window, run later by its get-object handler
// after the same checks again; false when it could not be posted.
bool PostDeferredInvoke(Window& window, std::uint64_t generation, Element* element, std::int32_t item);

class AccessibilityProvider final : public uia::IRawElementProviderSimple,
                                    public uia::IRawElementProviderFragment,
                                    public uia::IRawElementProviderFragmentRoot,
                                    public uia::IInvokeProvider,
                                    public uia::IValueProvider,
                                    public uia::IRangeValueProvider,
                                    public uia::ISelectionProvider,
                                    public uia::ISelectionItemProvider,
                                    public uia::IToggleProvider,
                                    public uia::IExpandCollapseProvider,
                                    public uia::IGridProvider,
                                    public uia::IGridItemProvider,
                                    public uia::IScrollItemProvider {
 public:
  AccessibilityProvider(Window* window, Element* element, std::int32_t item);

  // A new provider (count 1, owned by the caller) for the window of `from`;
  // E_OUTOFMEMORY when it cannot be made.
  static uia::HRESULT MakeFragment(const AccessibilityProvider& from, Element* element, std::int32_t item,
                                   uia::IRawElementProviderFragment** out);
  static uia::HRESULT MakeSimple(const AccessibilityProvider& from, Element* element, std::int32_t item,
                                 uia::IRawElementProviderSimple** out);
  // The root provider, or null without a root element or memory.
  static AccessibilityProvider* CreateRoot(Window& window);
  static AccessibilityProvider* Create(Window& window, Element* element, std::int32_t item);

  // ---- IUnknown ----
  uia::HRESULT QueryInterface(uia::REFIID iid, void** out) override;
  uia::ULONG AddRef() override;
  uia::ULONG Release() override;

  // ---- IRawElementProviderSimple ----
  uia::HRESULT get_ProviderOptions(uia::ProviderOptions* out) override;
  uia::HRESULT GetPatternProvider(uia::PATTERNID pattern, uia::IUnknown** out) override;
  uia::HRESULT GetPropertyValue(uia::PROPERTYID property, uia::VARIANT* out) override;
  uia::HRESULT get_HostRawElementProvider(uia::IRawElementProviderSimple** out) override;

  // ---- IRawElementProviderFragment ----
  uia::HRESULT Navigate(uia::NavigateDirection direction, uia::IRawElementProviderFragment** out) override;
  uia::HRESULT GetRuntimeId(uia::SAFEARRAY** out) override;
  uia::HRESULT get_BoundingRectangle(uia::UiaRect* out) override;
  uia::HRESULT GetEmbeddedFragmentRoots(uia::SAFEARRAY** out) override;
  uia::HRESULT SetFocus() override;
  uia::HRESULT get_FragmentRoot(uia::IRawElementProviderFragmentRoot** out) override;

  // ---- IRawElementProviderFragmentRoot ----
  uia::HRESULT ElementProviderFromPoint(double x, double y, uia::IRawElementProviderFragment** out) override;
  uia::HRESULT GetFocus(uia::IRawElementProviderFragment** out) override;

  // ---- Patterns (accessibility_patterns.cpp) ----
  uia::HRESULT Invoke() override;
  uia::HRESULT SetValue(const wchar_t* text) override;
  uia::HRESULT get_Value(uia::BSTR* out) override;
  // Answers for both the value and the range-value pattern.
  uia::HRESULT get_IsReadOnly(uia::BOOL* out) override;
  uia::HRESULT SetValue(double value) override;
  uia::HRESULT get_Value(double* out) override;
  uia::HRESULT get_Maximum(double* out) override;
  uia::HRESULT get_Minimum(double* out) override;
  uia::HRESULT get_LargeChange(double* out) override;
  uia::HRESULT get_SmallChange(double* out) override;
  uia::HRESULT GetSelection(uia::SAFEARRAY** out) override;
  uia::HRESULT get_CanSelectMultiple(uia::BOOL* out) override;
  uia::HRESULT get_IsSelectionRequired(uia::BOOL* out) override;
  uia::HRESULT Select() override;
  uia::HRESULT AddToSelection() override;
  uia::HRESULT RemoveFromSelection() override;
  uia::HRESULT get_IsSelected(uia::BOOL* out) override;
  uia::HRESULT get_SelectionContainer(uia::IRawElementProviderSimple** out) override;
  uia::HRESULT Toggle() override;
  uia::HRESULT get_ToggleState(uia::ToggleState* out) override;
  uia::HRESULT Expand() override;
  uia::HRESULT Collapse() override;
  uia::HRESULT get_ExpandCollapseState(uia::ExpandCollapseState* out) override;
  uia::HRESULT GetItem(int row, int column, uia::IRawElementProviderSimple** out) override;
  uia::HRESULT get_RowCount(int* out) override;
  uia::HRESULT get_ColumnCount(int* out) override;
  uia::HRESULT get_Row(int* out) override;
  uia::HRESULT get_Column(int* out) override;
  uia::HRESULT get_RowSpan(int* out) override;
  uia::HRESULT get_ColumnSpan(int* out) override;
  uia::HRESULT get_ContainingGrid(uia::IRawElementProviderSimple** out) override;
  uia::HRESULT ScrollIntoView() override;

  // Hands one item of the element to its class's selection operation.
  void SelectItem(std::int32_t item, bool add, bool remove);
  // The selected items of the element, ascending, all below the item count.
  std::vector<std::int32_t> SelectedIndices() const;
  // The common body of Select, AddToSelection and RemoveFromSelection.
  uia::HRESULT ApplySelection(bool add, bool remove);

  Element* GetElement() const { return element_; }
  Window* GetWindow() const { return window_; }
  std::int32_t Item() const { return item_; }

 private:
  ~AccessibilityProvider();

  bool IsItem() const { return item_ >= 0; }
  bool IsRootProvider() const;
  bool Alive() const;
  bool InTree() const;
  bool ItemInRange() const;
  // Provider calls run on the window's thread (clients send them there).
  void AssertOnWindowThread() const;
  // Locks the lifetime mutex, makes the checks and runs the body.
  template <class Body>
  uia::HRESULT Guarded(Check check, const Body& body);
  // The Invoke procedure after its checks.
  uia::HRESULT InvokeChecked();
  uia::HRESULT ReadRange(double* out, double AutomationRange::*field);
  uia::HRESULT ReadOnlyAnswer(uia::BOOL* out);

  std::atomic<std::uint32_t> refs_{1};
  Window* window_;
  std::shared_ptr<AccessibilityLifetime> lifetime_;
  std::uint64_t generation_ = 0;
  Element* element_;
  std::int32_t item_;
};

template <class Body>
uia::HRESULT AccessibilityProvider::Guarded(Check check, const Body& body) {
  std::lock_guard lock(lifetime_->mutex);
  if (!Alive()) return uia::UIA_E_ELEMENTNOTAVAILABLE;
  AssertOnWindowThread();
  if (check != Check::Alive && !InTree()) return uia::UIA_E_ELEMENTNOTAVAILABLE;
  if ((check == Check::Target || check == Check::Acting) && !ItemInRange()) return uia::UIA_E_ELEMENTNOTAVAILABLE;
  if (check == Check::Acting && !element_->IsEffectivelyEnabled()) return uia::UIA_E_ELEMENTNOTENABLED;
  return body();
}

}  // namespace automation
}  // namespace vx::ui
