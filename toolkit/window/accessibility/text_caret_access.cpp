// The caret reader of the toolkit's text elements.
#include "toolkit/window/accessibility/text_caret_access.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/window/accessibility/code_editor_access.h"
#include "toolkit/window/accessibility/provider_object.h"

namespace vx::ui::automation {

uia::HRESULT ReadTextCaret(uia::IRawElementProviderSimple* provider, uia::ULONG* caret, uia::ULONG* anchor) {
  auto* own = dynamic_cast<AccessibilityProvider*>(provider);
  if (!own) return uia::E_NOINTERFACE;
  // A property read checks that the element is still in its window's tree;
  // nothing can take it away on this thread before the read below.
  uia::VARIANT probe;
  uia::HRESULT hr = provider->GetPropertyValue(uia::UIA_IsEnabledPropertyId, &probe);
  uia::VariantClear(&probe);
  if (hr != uia::S_OK) return hr;
  if (own->Item() >= 0) return uia::E_NOINTERFACE;
  Element* element = own->GetElement();
  std::uint64_t at = 0, from = 0;
  if (auto* box = dynamic_cast<TextBox*>(element)) {
    at = box->Caret();
    from = box->Anchor();
  } else if (auto* area = dynamic_cast<TextArea*>(element)) {
    at = area->Caret();
    from = area->Anchor();
  } else if (!CodeEditorCaret(element, &at, &from)) {
    return uia::E_NOINTERFACE;
  }
  constexpr std::uint64_t kMost = 0xFFFFFFFFu;
  *caret = static_cast<uia::ULONG>(std::min(at, kMost));
  *anchor = static_cast<uia::ULONG>(std::min(from, kMost));
  return uia::S_OK;
}

}  // namespace vx::ui::automation
