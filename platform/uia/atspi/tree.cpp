// The accessible objects: their GTypes (one per set of interfaces), the
// AtkObject, component, action, value, text and selection answers, each read
// through the element's provider on its window's thread, and the re-read
// that turns differences into the bus's change events.
#include "platform/uia/atspi/tree.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/utf.h"
#include "platform/uia/atspi/mapping.h"
#include "platform/uia/held.h"

namespace uia::atspi {

namespace {

// A tree walk never takes more children of one element than this.
constexpr std::size_t kMaxChildren = 100000;

enum class Kind { Application, Element, Announcer };

struct Entry {
  Tree* tree = nullptr;
  Kind kind = Kind::Element;
  Node node;
  std::vector<int> runtime_id;
  Snapshot snap;
  std::string fixed_name;  // of the application and the announcer
  bool defunct = false;
  bool children_known = false;
  std::vector<AtkObject*> children;  // the tree owns them
  AtkObject* parent = nullptr;
};

struct VxAccessible {
  AtkObject parent;
  Entry* entry;
};

gpointer g_base_parent_class = nullptr;

Entry* EntryOf(gpointer object) { return reinterpret_cast<VxAccessible*>(object)->entry; }

// ---- Provider reads ----

std::string Utf8Of(BSTR text) {
  if (!text) return {};
  return vx::Utf16ToUtf8(std::wstring_view(text, SysStringLen(text)));
}

HRESULT FragmentOf(IRawElementProviderSimple* provider, Held<IRawElementProviderFragment>* out) {
  return provider->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&out->pointer));
}

// Runs `call` with the node's pattern interface on its window's thread;
// UIA_E_NOTSUPPORTED when the element answers none.
template <class Interface, class Call>
HRESULT WithPattern(const Node& node, PATTERNID pattern, Call call) {
  if (!node) return E_INVALIDARG;
  return TestClient::Run(node.Thread(), [&]() -> HRESULT {
    IUnknown* unknown = nullptr;
    HRESULT hr = node.Provider()->GetPatternProvider(pattern, &unknown);
    if (hr != S_OK) return hr;
    if (!unknown) return UIA_E_NOTSUPPORTED;
    hr = call(static_cast<Interface*>(unknown));
    unknown->Release();
    return hr;
  });
}

struct ChildRead {
  Node node;
  std::vector<int> runtime_id;
};

HRESULT ReadChildren(const Node& node, std::vector<ChildRead>* out) {
  out->clear();
  if (!node) return E_INVALIDARG;
  return TestClient::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT hr = FragmentOf(node.Provider(), &fragment);
    if (hr != S_OK) return hr;
    IRawElementProviderFragment* child = nullptr;
    hr = fragment.pointer->Navigate(NavigateDirection_FirstChild, &child);
    while (hr == S_OK && child && out->size() < kMaxChildren) {
      ChildRead read;
      IRawElementProviderSimple* simple = nullptr;
      if (child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple)) == S_OK) {
        read.node = Node(simple, node.Thread());
        // On the window's thread already: the client's read runs in place.
        if (TestClient().RuntimeId(read.node, &read.runtime_id) == S_OK) out->push_back(std::move(read));
      }
      IRawElementProviderFragment* next = nullptr;
      hr = child->Navigate(NavigateDirection_NextSibling, &next);
      child->Release();
      child = next;
    }
    if (child) child->Release();
    return hr == UIA_E_ELEMENTNOTAVAILABLE ? hr : S_OK;
  });
}

HRESULT ReadText(const Node& node, std::u32string* out) {
  out->clear();
  return WithPattern<IValueProvider>(node, UIA_ValuePatternId, [&](IValueProvider* value) -> HRESULT {
    BSTR text = nullptr;
    HRESULT hr = value->get_Value(&text);
    if (hr != S_OK) return hr;
    std::string utf8 = Utf8Of(text);
    SysFreeString(text);
    // UTF-8 to code points: ATK counts text in characters.
    std::wstring wide = vx::Utf8ToUtf16(utf8);
    for (std::size_t i = 0; i < wide.size(); ++i) {
      char32_t unit = static_cast<char32_t>(wide[i]);
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
        char32_t low = static_cast<char32_t>(wide[i + 1]);
        if (low >= 0xDC00 && low < 0xE000) {
          out->push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
      }
      out->push_back(unit);
    }
    return S_OK;
  });
}

std::string Utf8OfCodePoints(std::u32string_view text) {
  std::wstring wide;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(c));
    }
  }
  return vx::Utf16ToUtf8(wide);
}

// ---- Object state ----

void Retire(AtkObject* object);

// A provider answer: UIA_E_ELEMENTNOTAVAILABLE makes the object defunct.
bool Answered(AtkObject* object, HRESULT hr) {
  if (hr == UIA_E_ELEMENTNOTAVAILABLE) Retire(object);
  return hr == S_OK;
}

bool Usable(AtkObject* object) {
  Entry* entry = EntryOf(object);
  return entry->kind == Kind::Element && !entry->defunct;
}

void EnsureChildren(AtkObject* object);
void AddElementStates(AtkStateSet* set, const Snapshot& s);

AtkStateSet* StatesOf(const Entry& entry) {
  AtkStateSet* set = atk_state_set_new();
  if (entry.defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  if (entry.kind == Kind::Application) return set;
  if (entry.kind == Kind::Announcer) {
    if (!entry.fixed_name.empty()) {
      atk_state_set_add_state(set, ATK_STATE_VISIBLE);
      atk_state_set_add_state(set, ATK_STATE_SHOWING);
    }
    return set;
  }
  AddElementStates(set, entry.snap);
  return set;
}

void AddElementStates(AtkStateSet* set, const Snapshot& s) {
  if (s.enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (s.focusable) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (s.focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (s.selected >= 0) atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
  if (s.selected == 1) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  if (s.toggle >= 0) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  if (s.toggle == ToggleState_On) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  if (s.toggle == ToggleState_Indeterminate) atk_state_set_add_state(set, ATK_STATE_INDETERMINATE);
  if (s.expand >= 0 && s.expand != ExpandCollapseState_LeafNode) {
    atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    if (s.expand != ExpandCollapseState_Collapsed) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
  }
  if (!s.offscreen) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (InterfacesOf(s.control_type, s.patterns) & kInterfaceText) {
    if (!s.read_only) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, s.control_type == UIA_DocumentControlTypeId ? ATK_STATE_MULTI_LINE
                                                                             : ATK_STATE_SINGLE_LINE);
  }
}

// ---- AtkObject ----

const gchar* GetName(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->defunct) return "";
  return entry->kind == Kind::Element ? entry->snap.name.c_str() : entry->fixed_name.c_str();
}

const gchar* GetDescription(AtkObject* object) {
  Entry* entry = EntryOf(object);
  return entry->defunct ? "" : entry->snap.description.c_str();
}

AtkObject* GetParent(AtkObject* object) { return EntryOf(object)->parent; }

gint GetNChildren(AtkObject* object) {
  EnsureChildren(object);
  return static_cast<gint>(EntryOf(object)->children.size());
}

AtkObject* RefChild(AtkObject* object, gint index) {
  EnsureChildren(object);
  Entry* entry = EntryOf(object);
  if (index < 0 || static_cast<std::size_t>(index) >= entry->children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(entry->children[static_cast<std::size_t>(index)]));
}

gint GetIndexInParent(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (!entry->parent || entry->defunct) return -1;
  EnsureChildren(entry->parent);
  const auto& siblings = EntryOf(entry->parent)->children;
  auto it = std::find(siblings.begin(), siblings.end(), object);
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

AtkRole GetRole(AtkObject* object) {
  Entry* entry = EntryOf(object);
  switch (entry->kind) {
    case Kind::Application: return ATK_ROLE_APPLICATION;
    case Kind::Announcer: return ATK_ROLE_NOTIFICATION;
    case Kind::Element: break;
  }
  return RoleOfControlType(entry->snap.control_type);
}

AtkStateSet* RefStateSet(AtkObject* object) { return StatesOf(*EntryOf(object)); }

void Finalize(GObject* object) {
  delete EntryOf(object);
  G_OBJECT_CLASS(g_base_parent_class)->finalize(object);
}

void BaseClassInit(gpointer klass, gpointer) {
  g_base_parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = GetName;
  atk->get_description = GetDescription;
  atk->get_parent = GetParent;
  atk->get_n_children = GetNChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->get_role = GetRole;
  atk->ref_state_set = RefStateSet;
}

// ---- Component ----

// The top-level window object above an element (itself for a window).
AtkObject* WindowObjectOf(AtkObject* object) {
  AtkObject* at = object;
  while (at) {
    Entry* entry = EntryOf(at);
    if (!entry->parent || EntryOf(entry->parent)->kind == Kind::Application) return at;
    at = entry->parent;
  }
  return object;
}

bool ReadBounds(AtkObject* object, UiaRect* out) {
  if (!Usable(object)) return false;
  const Node& node = EntryOf(object)->node;
  HRESULT hr = TestClient::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT h = FragmentOf(node.Provider(), &fragment);
    return h == S_OK ? fragment.pointer->get_BoundingRectangle(out) : h;
  });
  if (!Answered(object, hr)) return false;
  EntryOf(object)->snap.bounds = *out;
  return true;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  UiaRect rect;
  bool known = ReadBounds(object, &rect);
  double left = rect.left, top = rect.top;
  if (known && coords != ATK_XY_SCREEN) {
    AtkObject* origin = coords == ATK_XY_PARENT ? EntryOf(object)->parent : WindowObjectOf(object);
    if (origin && origin != object && EntryOf(origin)->kind == Kind::Element) {
      left -= EntryOf(origin)->snap.bounds.left;
      top -= EntryOf(origin)->snap.bounds.top;
    }
  }
  auto whole = [](double v) { return std::isfinite(v) ? static_cast<gint>(std::lround(v)) : 0; };
  if (x) *x = known ? whole(left) : -1;
  if (y) *y = known ? whole(top) : -1;
  if (width) *width = known ? whole(rect.width) : -1;
  if (height) *height = known ? whole(rect.height) : -1;
}

void Changed(AtkObject* object);

gboolean GrabFocus(AtkComponent* component) {
  AtkObject* object = ATK_OBJECT(component);
  if (!Usable(object)) return FALSE;
  const Node& node = EntryOf(object)->node;
  HRESULT hr = TestClient::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT h = FragmentOf(node.Provider(), &fragment);
    return h == S_OK ? fragment.pointer->SetFocus() : h;
  });
  Changed(object);
  return Answered(object, hr);
}

void ComponentInit(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = GetExtents;
  component->grab_focus = GrabFocus;
}

// ---- Action ----

unsigned ActionPattern(AtkObject* object, gint index) {
  unsigned patterns[3] = {};
  int count = ActionsOf(EntryOf(object)->snap.patterns, patterns);
  if (index < 0 || index >= count) return 0;
  return patterns[index];
}

gint GetNActions(AtkAction* action) {
  AtkObject* object = ATK_OBJECT(action);
  if (!Usable(object)) return 0;
  unsigned patterns[3] = {};
  return ActionsOf(EntryOf(object)->snap.patterns, patterns);
}

const gchar* GetActionName(AtkAction* action, gint index) {
  AtkObject* object = ATK_OBJECT(action);
  if (!Usable(object)) return nullptr;
  unsigned pattern = ActionPattern(object, index);
  return pattern ? ActionName(pattern) : nullptr;
}

gboolean DoAction(AtkAction* action, gint index) {
  AtkObject* object = ATK_OBJECT(action);
  if (!Usable(object)) return FALSE;
  unsigned pattern = ActionPattern(object, index);
  const Node& node = EntryOf(object)->node;
  HRESULT hr = E_INVALIDARG;
  switch (pattern) {
    case kPatternInvoke:
      hr = WithPattern<IInvokeProvider>(node, UIA_InvokePatternId, [](IInvokeProvider* p) { return p->Invoke(); });
      break;
    case kPatternToggle:
      hr = WithPattern<IToggleProvider>(node, UIA_TogglePatternId, [](IToggleProvider* p) { return p->Toggle(); });
      break;
    case kPatternExpandCollapse:
      hr = WithPattern<IExpandCollapseProvider>(node, UIA_ExpandCollapsePatternId,
                                                [](IExpandCollapseProvider* p) -> HRESULT {
                                                  ExpandCollapseState state = ExpandCollapseState_LeafNode;
                                                  HRESULT h = p->get_ExpandCollapseState(&state);
                                                  if (h != S_OK) return h;
                                                  return state == ExpandCollapseState_Collapsed ? p->Expand()
                                                                                                : p->Collapse();
                                                });
      break;
    default: return FALSE;
  }
  Changed(object);
  return Answered(object, hr);
}

void ActionInit(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->get_n_actions = GetNActions;
  action->get_name = GetActionName;
  action->get_localized_name = GetActionName;
  action->do_action = DoAction;
}

// ---- Value ----

struct Range {
  double value = 0, minimum = 0, maximum = 0, small_change = 0;
};

bool ReadRange(AtkObject* object, Range* out) {
  if (!Usable(object)) return false;
  HRESULT hr = WithPattern<IRangeValueProvider>(EntryOf(object)->node, UIA_RangeValuePatternId,
                                                [&](IRangeValueProvider* p) -> HRESULT {
                                                  HRESULT h = p->get_Value(&out->value);
                                                  if (h == S_OK) h = p->get_Minimum(&out->minimum);
                                                  if (h == S_OK) h = p->get_Maximum(&out->maximum);
                                                  if (h == S_OK) h = p->get_SmallChange(&out->small_change);
                                                  return h;
                                                });
  return Answered(object, hr);
}

void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  Range range;
  bool known = ReadRange(ATK_OBJECT(value), &range);
  if (current) *current = known ? range.value : 0;
  if (text) *text = nullptr;
}

AtkRange* GetRange(AtkValue* value) {
  Range range;
  if (!ReadRange(ATK_OBJECT(value), &range)) return nullptr;
  return atk_range_new(range.minimum, range.maximum, nullptr);
}

gdouble GetIncrement(AtkValue* value) {
  Range range;
  return ReadRange(ATK_OBJECT(value), &range) ? range.small_change : 0;
}

void SetValue(AtkValue* value, gdouble target) {
  AtkObject* object = ATK_OBJECT(value);
  if (!Usable(object) || !std::isfinite(target)) return;
  HRESULT hr = WithPattern<IRangeValueProvider>(EntryOf(object)->node, UIA_RangeValuePatternId,
                                                [&](IRangeValueProvider* p) { return p->SetValue(target); });
  Answered(object, hr);
  Changed(object);
}

void ValueInit(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
  value->get_increment = GetIncrement;
  value->set_value = SetValue;
}

// ---- Text ----

bool TextOf(AtkObject* object, std::u32string* out) {
  out->clear();
  if (!Usable(object)) return false;
  return Answered(object, ReadText(EntryOf(object)->node, out));
}

// Clamps [start, end) of a request to the text; end -1 means the end. False
// for a request outside the text.
bool TextSpan(std::size_t length, gint start, gint end, std::size_t* from, std::size_t* to) {
  if (end == -1) end = static_cast<gint>(std::min<std::size_t>(length, G_MAXINT));
  if (start < 0 || end < start || static_cast<std::size_t>(start) > length) return false;
  *from = static_cast<std::size_t>(start);
  *to = std::min(static_cast<std::size_t>(end), length);
  return true;
}

gchar* GetText(AtkText* text, gint start, gint end) {
  std::u32string content;
  std::size_t from = 0, to = 0;
  if (!TextOf(ATK_OBJECT(text), &content) || !TextSpan(content.size(), start, end, &from, &to))
    return g_strdup("");
  return g_strdup(Utf8OfCodePoints(std::u32string_view(content).substr(from, to - from)).c_str());
}

gint GetCharacterCount(AtkText* text) {
  std::u32string content;
  TextOf(ATK_OBJECT(text), &content);
  return static_cast<gint>(std::min<std::size_t>(content.size(), G_MAXINT));
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  std::u32string content;
  TextOf(ATK_OBJECT(text), &content);
  if (offset < 0 || static_cast<std::size_t>(offset) >= content.size()) return 0;
  return content[static_cast<std::size_t>(offset)];
}

// The line holding the offset, with its line end.
gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  if (start) *start = -1;
  if (end) *end = -1;
  std::u32string content;
  TextOf(ATK_OBJECT(text), &content);
  if (offset < 0 || static_cast<std::size_t>(offset) > content.size()) return nullptr;
  auto at = static_cast<std::size_t>(offset);
  std::size_t from = at, to = at;
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    to = std::min(at + 1, content.size());
  } else if (granularity == ATK_TEXT_GRANULARITY_LINE || granularity == ATK_TEXT_GRANULARITY_PARAGRAPH) {
    while (from > 0 && content[from - 1] != U'\n') --from;
    while (to < content.size() && content[to] != U'\n') ++to;
    if (to < content.size()) ++to;
  } else {
    return nullptr;
  }
  if (start) *start = static_cast<gint>(from);
  if (end) *end = static_cast<gint>(to);
  return g_strdup(Utf8OfCodePoints(std::u32string_view(content).substr(from, to - from)).c_str());
}

// Characters before a UTF-16 offset (a low surrogate ends a character begun
// before it).
gint CharactersBefore(BSTR text, ULONG units) {
  gint count = 0;
  for (ULONG i = 0; i < units; ++i)
    if (text[i] < 0xDC00 || text[i] > 0xDFFF) ++count;
  return count;
}

// The caret and the selection's anchor, in characters.
bool ReadCaret(AtkObject* object, gint* caret, gint* anchor) {
  if (!Usable(object)) return false;
  const Node& node = EntryOf(object)->node;
  HRESULT hr = WithPattern<IValueProvider>(node, UIA_ValuePatternId, [&](IValueProvider* value) -> HRESULT {
    BSTR text = nullptr;
    HRESULT h = value->get_Value(&text);
    if (h != S_OK) return h;
    ULONG at = 0, from = 0;
    h = UiaReadTextCaret(node.Provider(), &at, &from);
    if (h == S_OK) {
      ULONG length = SysStringLen(text);
      *caret = CharactersBefore(text, std::min(at, length));
      *anchor = CharactersBefore(text, std::min(from, length));
    }
    SysFreeString(text);
    return h;
  });
  return Answered(object, hr);
}

gint GetCaretOffset(AtkText* text) {
  gint caret = -1, anchor = -1;
  return ReadCaret(ATK_OBJECT(text), &caret, &anchor) ? caret : -1;
}

gint GetNSelections(AtkText* text) {
  gint caret = 0, anchor = 0;
  return ReadCaret(ATK_OBJECT(text), &caret, &anchor) && caret != anchor ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end) {
  if (start) *start = 0;
  if (end) *end = 0;
  gint caret = 0, anchor = 0;
  if (index != 0 || !ReadCaret(ATK_OBJECT(text), &caret, &anchor) || caret == anchor) return nullptr;
  gint from = std::min(caret, anchor), to = std::max(caret, anchor);
  if (start) *start = from;
  if (end) *end = to;
  return GetText(text, from, to);
}

void TextInit(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = GetText;
  text->get_character_count = GetCharacterCount;
  text->get_character_at_offset = GetCharacterAtOffset;
  text->get_string_at_offset = GetStringAtOffset;
  text->get_caret_offset = GetCaretOffset;
  text->get_n_selections = GetNSelections;
  text->get_selection = GetSelection;
}

// ---- Selection ----

// The selected elements of a selection container, as nodes with ids.
bool ReadSelection(AtkObject* object, std::vector<ChildRead>* out) {
  out->clear();
  if (!Usable(object)) return false;
  const Node& node = EntryOf(object)->node;
  HRESULT hr = WithPattern<ISelectionProvider>(node, UIA_SelectionPatternId, [&](ISelectionProvider* p) -> HRESULT {
    SAFEARRAY* array = nullptr;
    HRESULT h = p->GetSelection(&array);
    if (h != S_OK || !array) return h;
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      IUnknown* unknown = nullptr;
      if (SafeArrayGetElement(array, &i, &unknown) != S_OK || !unknown) continue;
      IRawElementProviderSimple* simple = nullptr;
      if (unknown->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple)) == S_OK) {
        ChildRead read;
        read.node = Node(simple, node.Thread());
        if (TestClient().RuntimeId(read.node, &read.runtime_id) == S_OK) out->push_back(std::move(read));
      }
      unknown->Release();
    }
    SafeArrayDestroy(array);
    return S_OK;
  });
  return Answered(object, hr);
}

gint GetSelectionCount(AtkSelection* selection) {
  std::vector<ChildRead> selected;
  ReadSelection(ATK_OBJECT(selection), &selected);
  return static_cast<gint>(selected.size());
}

AtkObject* RefSelection(AtkSelection* selection, gint index) {
  AtkObject* object = ATK_OBJECT(selection);
  std::vector<ChildRead> selected;
  if (!ReadSelection(object, &selected) || index < 0 || static_cast<std::size_t>(index) >= selected.size())
    return nullptr;
  const ChildRead& read = selected[static_cast<std::size_t>(index)];
  AtkObject* found = EntryOf(object)->tree->ObjectFor(read.node, read.runtime_id, object);
  return found ? ATK_OBJECT(g_object_ref(found)) : nullptr;
}

AtkObject* ChildAt(AtkObject* object, gint index) {
  EnsureChildren(object);
  const auto& children = EntryOf(object)->children;
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  return children[static_cast<std::size_t>(index)];
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
  AtkObject* child = ChildAt(ATK_OBJECT(selection), index);
  if (!child || !Usable(child)) return FALSE;
  Snapshot snap;
  if (!Answered(child, ReadSnapshot(EntryOf(child)->node, &snap))) return FALSE;
  return snap.selected == 1;
}

gboolean AddSelection(AtkSelection* selection, gint index) {
  AtkObject* object = ATK_OBJECT(selection);
  AtkObject* child = ChildAt(object, index);
  if (!child || !Usable(child)) return FALSE;
  HRESULT hr = WithPattern<ISelectionItemProvider>(EntryOf(child)->node, UIA_SelectionItemPatternId,
                                                   [](ISelectionItemProvider* p) { return p->Select(); });
  Changed(object);
  return Answered(child, hr);
}

void SelectionInit(gpointer iface, gpointer) {
  auto* selection = static_cast<AtkSelectionIface*>(iface);
  selection->get_selection_count = GetSelectionCount;
  selection->ref_selection = RefSelection;
  selection->is_child_selected = IsChildSelected;
  selection->add_selection = AddSelection;
}

// ---- Types ----

GType BaseType() {
  static GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(AtkObjectClass);
    info.class_init = BaseClassInit;
    info.instance_size = sizeof(VxAccessible);
    return g_type_register_static(ATK_TYPE_OBJECT, "VxAccessible", &info, GTypeFlags(0));
  }();
  return type;
}

// The type of an object with the interfaces, made once per set.
GType TypeFor(unsigned interfaces) {
  static std::mutex mutex;
  static std::map<unsigned, GType> types;
  std::lock_guard lock(mutex);
  auto it = types.find(interfaces);
  if (it != types.end()) return it->second;
  GTypeInfo info{};
  info.class_size = sizeof(AtkObjectClass);
  info.instance_size = sizeof(VxAccessible);
  std::string name = "VxAccessible" + std::to_string(interfaces);
  GType type = g_type_register_static(BaseType(), name.c_str(), &info, GTypeFlags(0));
  struct Row {
    unsigned bit;
    GType (*iface)();
    GInterfaceInitFunc init;
  };
  const Row rows[] = {{kInterfaceComponent, atk_component_get_type, ComponentInit},
                      {kInterfaceAction, atk_action_get_type, ActionInit},
                      {kInterfaceValue, atk_value_get_type, ValueInit},
                      {kInterfaceText, atk_text_get_type, TextInit},
                      {kInterfaceSelection, atk_selection_get_type, SelectionInit}};
  for (const Row& row : rows) {
    if (!(interfaces & row.bit)) continue;
    GInterfaceInfo iface{row.init, nullptr, nullptr};
    g_type_add_interface_static(type, row.iface(), &iface);
  }
  types[interfaces] = type;
  return type;
}

AtkObject* MakeObject(Tree* tree, Kind kind, unsigned interfaces) {
  auto* object = ATK_OBJECT(g_object_new(TypeFor(interfaces), nullptr));
  auto* entry = new Entry;
  entry->tree = tree;
  entry->kind = kind;
  reinterpret_cast<VxAccessible*>(object)->entry = entry;
  return object;
}

}  // namespace

// ---- Reads shared with the bridge ----

HRESULT ReadRuntimeId(const Node& node, std::vector<int>* out) { return TestClient().RuntimeId(node, out); }

HRESULT ReadSnapshot(const Node& node, Snapshot* out) {
  if (!node || !out) return E_INVALIDARG;
  Snapshot s;
  HRESULT hr = TestClient::Run(node.Thread(), [&]() -> HRESULT {
    IRawElementProviderSimple* p = node.Provider();
    HRESULT failed = S_OK;
    // Reads one property; an element that is gone ends the read.
    auto read = [&](PROPERTYID id, auto use) {
      if (failed != S_OK) return;
      VARIANT v;
      HRESULT h = p->GetPropertyValue(id, &v);
      if (h == UIA_E_ELEMENTNOTAVAILABLE) failed = h;
      if (h == S_OK) use(v);
      VariantClear(&v);
    };
    read(UIA_NamePropertyId, [&](VARIANT& v) { if (v.vt == VT_BSTR) s.name = Utf8Of(v.bstrVal); });
    read(UIA_HelpTextPropertyId, [&](VARIANT& v) { if (v.vt == VT_BSTR) s.description = Utf8Of(v.bstrVal); });
    read(UIA_ControlTypePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) s.control_type = v.lVal; });
    read(UIA_IsEnabledPropertyId, [&](VARIANT& v) { s.enabled = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_IsKeyboardFocusablePropertyId, [&](VARIANT& v) { s.focusable = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_HasKeyboardFocusPropertyId, [&](VARIANT& v) { s.focused = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_IsOffscreenPropertyId, [&](VARIANT& v) { s.offscreen = v.vt != VT_BOOL || v.boolVal; });
    read(UIA_SelectionItemIsSelectedPropertyId, [&](VARIANT& v) {
      if (v.vt == VT_BOOL) s.selected = v.boolVal ? 1 : 0;
    });
    read(UIA_ToggleToggleStatePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) s.toggle = v.lVal; });
    if (failed != S_OK) return failed;
    Held<IRawElementProviderFragment> fragment;
    HRESULT h = FragmentOf(p, &fragment);
    if (h == S_OK) h = fragment.pointer->get_BoundingRectangle(&s.bounds);
    if (h == UIA_E_ELEMENTNOTAVAILABLE) return h;
    struct PatternRow {
      PATTERNID id;
      unsigned bit;
    };
    static constexpr PatternRow kPatterns[] = {
        {UIA_InvokePatternId, kPatternInvoke},
        {UIA_TogglePatternId, kPatternToggle},
        {UIA_ExpandCollapsePatternId, kPatternExpandCollapse},
        {UIA_RangeValuePatternId, kPatternRangeValue},
        {UIA_ValuePatternId, kPatternValue},
        {UIA_SelectionPatternId, kPatternSelection},
        {UIA_SelectionItemPatternId, kPatternSelectionItem},
    };
    for (const PatternRow& row : kPatterns) {
      IUnknown* unknown = nullptr;
      h = p->GetPatternProvider(row.id, &unknown);
      if (h == UIA_E_ELEMENTNOTAVAILABLE) return h;
      if (h != S_OK || !unknown) continue;
      s.patterns |= row.bit;
      if (row.bit == kPatternExpandCollapse) {
        ExpandCollapseState state = ExpandCollapseState_LeafNode;
        if (static_cast<IExpandCollapseProvider*>(unknown)->get_ExpandCollapseState(&state) == S_OK)
          s.expand = state;
      } else if (row.bit == kPatternRangeValue) {
        static_cast<IRangeValueProvider*>(unknown)->get_Value(&s.value);
        BOOL read_only = TRUE;
        if (static_cast<IRangeValueProvider*>(unknown)->get_IsReadOnly(&read_only) == S_OK)
          s.read_only = read_only != 0;
      } else if (row.bit == kPatternValue) {
        BOOL read_only = TRUE;
        if (static_cast<IValueProvider*>(unknown)->get_IsReadOnly(&read_only) == S_OK) s.read_only = read_only != 0;
      }
      unknown->Release();
    }
    return S_OK;
  });
  if (hr == S_OK) *out = std::move(s);
  return hr;
}

// ---- Tree ----

namespace {

void Retire(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->defunct || entry->kind != Kind::Element) return;
  entry->tree->Retire(object);
}

void EnsureChildren(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->children_known || entry->defunct || entry->kind == Kind::Announcer) return;
  entry->tree->ReadChildrenOf(object);
}

void Changed(AtkObject* object) { EntryOf(object)->tree->ActionDone(); }

}  // namespace

Tree::Tree(std::string application_name, std::function<std::vector<WindowRoot>()> list_windows)
    : list_windows_(std::move(list_windows)) {
  application_ = MakeObject(this, Kind::Application, 0);
  EntryOf(application_)->fixed_name = std::move(application_name);
  announcer_ = MakeObject(this, Kind::Announcer, kInterfaceComponent);
  EntryOf(announcer_)->parent = application_;
}

Tree::~Tree() {
  for (auto& [id, object] : objects_) g_object_unref(object);
  for (AtkObject* object : retired_) g_object_unref(object);
  g_object_unref(announcer_);
  g_object_unref(application_);
}

AtkObject* Tree::Find(const std::vector<int>& runtime_id) const {
  auto it = objects_.find(runtime_id);
  return it == objects_.end() ? nullptr : it->second;
}

AtkObject* Tree::ObjectFor(const Node& node, const std::vector<int>& runtime_id, AtkObject* parent) {
  if (AtkObject* known = Find(runtime_id)) {
    Entry* entry = EntryOf(known);
    // The newest provider of the element answers from now on.
    entry->node = node;
    if (parent) entry->parent = parent;
    return known;
  }
  Snapshot snap;
  if (ReadSnapshot(node, &snap) != S_OK) return nullptr;
  AtkObject* object = MakeObject(this, Kind::Element, InterfacesOf(snap.control_type, snap.patterns));
  Entry* entry = EntryOf(object);
  entry->node = node;
  entry->runtime_id = runtime_id;
  entry->snap = std::move(snap);
  entry->parent = parent;
  objects_[runtime_id] = object;
  return object;
}

void Tree::Retire(AtkObject* object) {
  Entry* entry = EntryOf(object);
  entry->defunct = true;
  entry->children.clear();
  auto it = objects_.find(entry->runtime_id);
  if (it != objects_.end() && it->second == object) {
    objects_.erase(it);
    retired_.push_back(object);
  }
  if (focused_ == object) focused_ = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

std::vector<AtkObject*> Tree::ReadChildList(AtkObject* object) {
  Entry* entry = EntryOf(object);
  std::vector<AtkObject*> list;
  if (entry->kind == Kind::Application) {
    for (WindowRoot& window : list_windows_())
      if (AtkObject* child = ObjectFor(window.node, window.runtime_id, object)) list.push_back(child);
    list.push_back(announcer_);
    return list;
  }
  std::vector<ChildRead> reads;
  HRESULT hr = ReadChildren(entry->node, &reads);
  if (hr == UIA_E_ELEMENTNOTAVAILABLE) {
    atspi::Retire(object);
    return list;
  }
  for (ChildRead& read : reads)
    if (AtkObject* child = ObjectFor(read.node, read.runtime_id, object)) list.push_back(child);
  return list;
}

void Tree::ReadChildrenOf(AtkObject* object) {
  std::vector<AtkObject*> list = ReadChildList(object);
  Entry* entry = EntryOf(object);
  if (entry->defunct) return;
  entry->children = std::move(list);
  entry->children_known = true;
}

void Tree::ActionDone() {
  if (on_change_) on_change_();
}

void Tree::Refresh() {
  // The application first, so that windows that went are seen as such.
  std::vector<AtkObject*> order{application_};
  for (auto& [id, object] : objects_) order.push_back(object);
  for (AtkObject* object : order) g_object_ref(object);
  for (AtkObject* object : order) {
    Entry* entry = EntryOf(object);
    if (entry->defunct) continue;
    if (entry->kind == Kind::Element) {
      Snapshot now;
      HRESULT hr = ReadSnapshot(entry->node, &now);
      if (hr == UIA_E_ELEMENTNOTAVAILABLE) {
        atspi::Retire(object);
        continue;
      }
      if (hr != S_OK) continue;
      Snapshot before = std::exchange(entry->snap, now);
      if (before.name != now.name) g_object_notify(G_OBJECT(object), "accessible-name");
      if (before.description != now.description) g_object_notify(G_OBJECT(object), "accessible-description");
      if (before.value != now.value && (now.patterns & kPatternRangeValue)) {
        g_object_notify(G_OBJECT(object), "accessible-value");
        g_signal_emit_by_name(object, "value-changed", now.value, nullptr);
      }
      AtkStateSet* was = atk_state_set_new();
      AtkStateSet* is = atk_state_set_new();
      AddElementStates(was, before);
      AddElementStates(is, now);
      static constexpr AtkStateType kWatched[] = {
          ATK_STATE_ENABLED,  ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED,  ATK_STATE_SELECTED, ATK_STATE_CHECKED,
          ATK_STATE_EXPANDED, ATK_STATE_VISIBLE,   ATK_STATE_SHOWING,  ATK_STATE_EDITABLE, ATK_STATE_INDETERMINATE};
      for (AtkStateType state : kWatched) {
        gboolean on = atk_state_set_contains_state(is, state);
        if (on != atk_state_set_contains_state(was, state)) atk_object_notify_state_change(object, state, on);
      }
      g_object_unref(was);
      g_object_unref(is);
      if (now.focused && focused_ != object) focused_ = object;
    }
    if (!entry->children_known) continue;
    std::vector<AtkObject*> now = ReadChildList(object);
    if (entry->defunct) continue;
    std::vector<AtkObject*> before = std::exchange(entry->children, now);
    for (std::size_t i = before.size(); i-- > 0;)
      if (std::find(now.begin(), now.end(), before[i]) == now.end())
        g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(i), before[i]);
    for (std::size_t i = 0; i < now.size(); ++i)
      if (std::find(before.begin(), before.end(), now[i]) == before.end())
        g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(i), now[i]);
  }
  for (AtkObject* object : order) g_object_unref(object);
}

void Tree::FocusMoved(AtkObject* object) {
  if (focused_ == object) return;
  if (focused_ && !EntryOf(focused_)->defunct) {
    EntryOf(focused_)->snap.focused = false;
    atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, FALSE);
  }
  focused_ = object;
  if (!object) return;
  EntryOf(object)->snap.focused = true;
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
}

void Tree::Announce(const std::string& text) {
  Entry* entry = EntryOf(announcer_);
  entry->fixed_name = text;
  g_object_notify(G_OBJECT(announcer_), "accessible-name");
  atk_object_notify_state_change(announcer_, ATK_STATE_SHOWING, TRUE);
  // Newer ATK versions carry announcements as a signal of their own.
  if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
    g_signal_emit_by_name(application_, "announcement", text.c_str());
}

bool Tree::IsDefunct(AtkObject* object) { return EntryOf(object)->defunct; }

}  // namespace uia::atspi
