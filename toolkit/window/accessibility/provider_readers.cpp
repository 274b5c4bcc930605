// The readers of the toolkit's providers: text carets and rectangles, and
// the details of dialogs, menus, menu rows and tree items.
#include "toolkit/window/accessibility/provider_readers.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/text_input_client.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/accessibility/code_editor_access.h"
#include "toolkit/window/accessibility/provider_object.h"
#include "toolkit/window/menu_session.h"

namespace vx::ui::automation {

namespace {

// The provider when it is one of ours and its element is still in its
// window's tree (a property read makes the target check); null otherwise,
// with the answer in `hr`.
AccessibilityProvider* LiveProvider(uia::IRawElementProviderSimple* provider, uia::HRESULT* hr) {
  auto* own = dynamic_cast<AccessibilityProvider*>(provider);
  if (!own) {
    *hr = uia::E_NOINTERFACE;
    return nullptr;
  }
  // Nothing can take the element away on this thread after the read.
  uia::VARIANT probe;
  *hr = provider->GetPropertyValue(uia::UIA_IsEnabledPropertyId, &probe);
  uia::VariantClear(&probe);
  return *hr == uia::S_OK ? own : nullptr;
}

// The text editing interface of a text element; null for another element.
TextInputClient* TextOf(Element* element) {
  if (!dynamic_cast<TextBox*>(element) && !dynamic_cast<TextArea*>(element) && !IsCodeEditor(element)) return nullptr;
  return dynamic_cast<TextInputClient*>(element);
}

// The row of a popup menu's item (items skip separators); -1 past the end.
int MenuRowOf(const PopupMenu& menu, std::int32_t item) {
  std::int32_t seen = 0;
  const std::vector<MenuItem>& items = menu.Items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    if (PopupMenu::IsSeparator(items[row])) continue;
    if (seen++ == item) return static_cast<int>(row);
  }
  return -1;
}

}  // namespace

uia::HRESULT ReadTextCaret(uia::IRawElementProviderSimple* provider, uia::ULONG* caret, uia::ULONG* anchor) {
  uia::HRESULT hr = uia::S_OK;
  AccessibilityProvider* own = LiveProvider(provider, &hr);
  if (!own) return hr;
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

uia::HRESULT ReadTextBounds(uia::IRawElementProviderSimple* provider, uia::ULONG start, uia::ULONG end,
                            uia::UiaRect* out) {
  uia::HRESULT hr = uia::S_OK;
  AccessibilityProvider* own = LiveProvider(provider, &hr);
  if (!own) return hr;
  TextInputClient* text = own->Item() < 0 ? TextOf(own->GetElement()) : nullptr;
  if (!text) return uia::E_NOINTERFACE;
  const std::uint64_t length = text->Text().size();
  const std::uint64_t from = std::min<std::uint64_t>(start, length);
  const std::uint64_t to = std::clamp<std::uint64_t>(end, from, length);
  // The rectangles come in the element's view coordinates, which are the
  // window's.
  Rect box = text->CharacterRect(from);
  if (to > from) {
    std::vector<Rect> lines = text->RangeRects(from, to - from);
    if (!lines.empty()) {
      float left = lines.front().x, top = lines.front().y;
      float right = left + lines.front().width, bottom = top + lines.front().height;
      for (const Rect& line : lines) {
        left = std::min(left, line.x);
        top = std::min(top, line.y);
        right = std::max(right, line.x + line.width);
        bottom = std::max(bottom, line.y + line.height);
      }
      box = {left, top, right - left, bottom - top};
    }
  }
  Rect screen = own->GetWindow()->ClientToScreenRect(box);
  *out = {screen.x, screen.y, screen.width, screen.height};
  return uia::S_OK;
}

uia::HRESULT ReadElementDetails(uia::IRawElementProviderSimple* provider, uia::ElementDetails* out) {
  uia::HRESULT hr = uia::S_OK;
  AccessibilityProvider* own = LiveProvider(provider, &hr);
  if (!own) return hr;
  *out = {};
  Element* element = own->GetElement();
  const std::int32_t item = own->Item();
  if (item >= 0) {
    if (auto* tree = dynamic_cast<TreeView*>(element)) {
      const TreeRow& row = tree->rows[static_cast<std::size_t>(item)];
      out->level = static_cast<int>(row.depth);
      out->expand = !TreeView::IsExpandable(row.node.get()) ? uia::ExpandCollapseState_LeafNode
                    : row.node->expanded                     ? uia::ExpandCollapseState_Expanded
                                                             : uia::ExpandCollapseState_Collapsed;
    } else if (auto* menu = dynamic_cast<PopupMenu*>(element)) {
      const int row = MenuRowOf(*menu, item);
      if (row >= 0) {
        const MenuItem& entry = menu->Items()[static_cast<std::size_t>(row)];
        out->shortcut = PopupMenu::ItemShortcut(entry);
        if (!entry.children.empty())
          out->expand = IsSubmenuOpen(*menu, row) ? uia::ExpandCollapseState_Expanded
                                                  : uia::ExpandCollapseState_Collapsed;
      }
    }
    return uia::S_OK;
  }
  if (dynamic_cast<TextArea*>(element) || IsCodeEditor(element)) out->multi_line = true;
  if (auto* dialog = dynamic_cast<AccessibleDialog*>(element)) {
    out->dialog = true;
    out->modal = dialog->DialogShowing();
    out->title = Translate(dialog->DialogTitle());
    out->message =
        dialog->DialogMessageTranslated() ? dialog->DialogMessage() : Translate(dialog->DialogMessage());
    return uia::S_OK;
  }
  if (auto* menu = dynamic_cast<PopupMenu*>(element)) OpenMenuOpener(*menu, &out->title);
  // A timecode shows its hours, minutes, seconds and frames (a frame count
  // says its own unit).
  if (auto* timecode = dynamic_cast<TimecodeField*>(element); timecode && timecode->HasValue() &&
                                                              !timecode->ShowsFrames())
    out->value_parts = {Translate(L"hours"), Translate(L"minutes"), Translate(L"seconds"), Translate(L"frames")};
  out->menu_bar = dynamic_cast<MenuBar*>(element) != nullptr;
  return uia::S_OK;
}

void ReadTextWord(const wchar_t* text, uia::ULONG length, uia::ULONG offset, uia::ULONG* start, uia::ULONG* end) {
  const std::wstring_view view(text, length);
  const std::size_t at = std::min<std::size_t>(offset, length);
  // The caret's word stops: a forward move from inside a word ends at the
  // next word's start, and a backward move from there at this word's start.
  std::size_t to = NextWordStop(view, at);
  // A line break is never stepped over; it is a unit of its own.
  if (to == at && at < length) to = at + 1;
  std::size_t from = to > at ? PreviousWordStop(view, to) : at;
  if (from > at) from = at;
  *start = static_cast<uia::ULONG>(from);
  *end = static_cast<uia::ULONG>(to);
}

}  // namespace vx::ui::automation
