// The accessible objects: their GTypes (one per set of interfaces), the
// AtkObject, component, action, value, text, selection and window answers,
// each read through the element's provider on its window's thread, and what
// the bridge tells the bus when the windows, the active window or the focus
// change.
#include "platform/uia/atspi/tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/utf.h"
#include "platform/uia/held.h"
#include "platform/win32/window.h"

namespace uia::atspi {

namespace {

// A tree walk never takes more children of one element than this.
constexpr std::size_t kMaxChildren = 100000;
// Nor more ancestors.
constexpr std::size_t kMaxDepth = 10000;

enum class Kind { Application, Element, Announcer };

// What readers may keep of one answer of an element: the first value the
// bridge told since all readers last heard it unasked (through an event),
// and whether it told another one since.
template <class T>
struct Told {
  T first{};
  bool known = false;
  bool mixed = false;

  void Tell(const T& value) {
    if (!known) {
      first = value;
      known = true;
    } else if (value != first) {
      mixed = true;
    }
  }
  // Whether a reader may keep a value other than `now`.
  bool Differs(const T& now) const { return known && (mixed || first != now); }
  // Every reader heard `now`.
  void Heard(const T& now) {
    first = now;
    known = true;
    mixed = false;
  }
};

// The same for a state set, one bit per ATK state: the states in which the
// sets told may differ from one another.
struct ToldStates {
  std::uint64_t first = 0;
  std::uint64_t differing = 0;
  bool known = false;

  void Tell(std::uint64_t states) {
    if (!known) {
      first = states;
      known = true;
    } else {
      differing |= first ^ states;
    }
  }
  // The states a reader may keep otherwise than in `now`.
  std::uint64_t Stale(std::uint64_t now) const { return known ? (first ^ now) | differing : 0; }
  void Heard(AtkStateType state, bool on) {
    if (!known) return;
    const std::uint64_t bit = std::uint64_t{1} << state;
    first = on ? first | bit : first & ~bit;
    differing &= ~bit;
  }
};

struct Entry {
  Tree* tree = nullptr;
  Kind kind = Kind::Element;
  Node node;
  std::vector<int> runtime_id;
  HWND hwnd = nullptr;  // of a window root
  bool tooltip = false;  // a tooltip's window
  // The last read and the frame it was made in.
  Snapshot snap;
  std::uint64_t snap_stamp = 0;
  bool snap_known = false;
  TextReading text;
  std::uint64_t text_stamp = 0;
  bool text_known = false;
  // What the bus was last told of the element (its changes are reported
  // against this).
  Reading reported;
  bool reported_known = false;
  // The name of the menu holding the element when the element took the
  // focus (empty outside a menu).
  std::string menu_name;
  // A value of numbered parts as readers say it after its last change:
  // the part that changed with it (empty: the value text alone).
  std::string spoken_value;
  std::string fixed_name;  // of the application and the announcer
  std::string name;        // the answers handed out, kept alive here
  std::string description;
  // The interfaces of its type, fixed when it was made.
  unsigned interfaces = 0;
  // Followed at every frame (the focus and the elements above it, see
  // Tree::Follow): its answers carry no transient state, so that readers
  // keep them, and each change of them is told.
  bool followed = false;
  // The answers readers keep of an element that is not transient.
  Told<std::string> told_name;
  Told<std::string> told_description;
  Told<AtkObject*> told_parent;
  Told<int> told_role;
  ToldStates told_states;  // while followed
  // Its checked, selected and expanded states as readers may keep them,
  // followed or not: a reader keeps what it was told of an element it met
  // once, and these change without the focus (the other buttons of a radio
  // group, the rows of a list).
  ToldStates told_choice;
  bool defunct = false;
  // Left behind by the element it stood for (see Tree::Detach): answers its
  // last readings and reads nothing more until it is retired.
  bool detached = false;
  bool children_known = false;
  std::uint64_t children_stamp = 0;
  bool children_followed = false;  // read with the element at every frame (while followed)
  std::vector<AtkObject*> children;  // the tree owns them
  // Held: an object the bus still holds (a reader's lease) answers its
  // parent however long it lives after the tree let it go.
  AtkObject* parent = nullptr;
  gint index = -1;  // among the parent's children
  std::uint64_t detached_at = 0;  // the frame it was detached in
};

struct VxAccessible {
  AtkObject parent;
  Entry* entry;
};

gpointer g_base_parent_class = nullptr;

Entry* EntryOf(gpointer object) { return reinterpret_cast<VxAccessible*>(object)->entry; }

void SetParent(AtkObject* object, AtkObject* parent) {
  Entry* entry = EntryOf(object);
  if (entry->parent == parent) return;
  if (parent) g_object_ref(parent);
  if (AtkObject* old = std::exchange(entry->parent, parent)) g_object_unref(old);
}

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
  return Client::Run(node.Thread(), [&]() -> HRESULT {
    IUnknown* unknown = nullptr;
    HRESULT hr = node.Provider()->GetPatternProvider(pattern, &unknown);
    if (hr != S_OK) return hr;
    if (!unknown) return UIA_E_NOTSUPPORTED;
    hr = call(static_cast<Interface*>(unknown));
    unknown->Release();
    return hr;
  });
}

// The simple provider of a fragment, with the thread's runtime id read in
// place; false when it has none.
bool ReadChild(IRawElementProviderFragment* child, win32::DWORD thread, ChildRead* out) {
  IRawElementProviderSimple* simple = nullptr;
  if (child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple)) != S_OK) return false;
  out->node = Node(simple, thread);
  // On the window's thread already: the client's read runs in place.
  return Client().RuntimeId(out->node, &out->runtime_id) == S_OK;
}

// What a child's parent reads of it beside its runtime id, in place on its
// window's thread: whether it is listed (a dialog, a window-role element
// inside a window or one that says it is a dialog, only while it shows)
// and, with `choices`, the states a reader may keep that change without
// its focus. Its control type and details are read once for both.
void ReadChildFacts(IRawElementProviderSimple* child, bool choices, ChildRead* out) {
  auto read = [child](PROPERTYID id, auto use) {
    VARIANT v;
    if (child->GetPropertyValue(id, &v) == S_OK) use(v);
    VariantClear(&v);
  };
  ElementDetails details;
  const bool has_details = UiaReadElementDetails(child, &details) == S_OK;
  Snapshot snap;
  snap.offscreen = true;
  read(UIA_ControlTypePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) snap.control_type = v.lVal; });
  out->listed = true;
  if ((has_details && details.dialog) || snap.control_type == UIA_WindowControlTypeId)
    read(UIA_IsOffscreenPropertyId, [&](VARIANT& v) { out->listed = !(v.vt == VT_BOOL && v.boolVal); });
  if (!choices) return;
  read(UIA_SelectionItemIsSelectedPropertyId, [&](VARIANT& v) {
    if (v.vt == VT_BOOL) snap.selected = v.boolVal ? 1 : 0;
  });
  read(UIA_ToggleToggleStatePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) snap.toggle = v.lVal; });
  if (has_details) snap.item_expand = details.expand;
  out->choice = ChoiceStates(snap);
}

}  // namespace

std::uint64_t ChoiceStates(const Snapshot& snap) {
  AtkStateSet* set = atk_state_set_new();
  AddStates(set, snap);
  std::uint64_t bits = 0;
  for (AtkStateType state : {ATK_STATE_CHECKED, ATK_STATE_SELECTED, ATK_STATE_EXPANDED})
    if (atk_state_set_contains_state(set, state)) bits |= std::uint64_t{1} << state;
  g_object_unref(set);
  return bits;
}

HRESULT ReadChildren(const Node& node, std::vector<ChildRead>* out, std::size_t limit, bool choices) {
  out->clear();
  if (!node) return E_INVALIDARG;
  limit = std::min(limit, kMaxChildren);
  bool more = false;
  const HRESULT read = Client::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT hr = FragmentOf(node.Provider(), &fragment);
    if (hr != S_OK) return hr;
    IRawElementProviderFragment* child = nullptr;
    hr = fragment.pointer->Navigate(NavigateDirection_FirstChild, &child);
    while (hr == S_OK && child && !(more = out->size() >= limit)) {
      ChildRead read;
      if (ReadChild(child, node.Thread(), &read)) {
        ReadChildFacts(read.node.Provider(), choices, &read);
        out->push_back(std::move(read));
      }
      IRawElementProviderFragment* next = nullptr;
      hr = child->Navigate(NavigateDirection_NextSibling, &next);
      child->Release();
      child = next;
    }
    if (child) child->Release();
    return hr == UIA_E_ELEMENTNOTAVAILABLE ? hr : S_OK;
  });
  return read == S_OK && more ? win32::S_FALSE : read;
}

namespace {

std::u32string CodePointsOf(std::wstring_view wide) {
  std::u32string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char32_t>(wide[i]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
      char32_t low = static_cast<char32_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(unit);
  }
  return out;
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

// Characters before a UTF-16 offset (a low surrogate ends a character begun
// before it).
gint CharactersBefore(std::wstring_view text, std::size_t units) {
  gint count = 0;
  units = std::min(units, text.size());
  for (std::size_t i = 0; i < units; ++i)
    if (text[i] < 0xDC00 || text[i] > 0xDFFF) ++count;
  return count;
}

// The UTF-16 offset of a character offset (clamped to the text).
std::size_t UnitsBefore(std::wstring_view text, gint characters) {
  std::size_t units = 0;
  for (gint seen = 0; units < text.size() && seen < characters; ++seen) {
    const wchar_t unit = text[units++];
    if (unit >= 0xD800 && unit < 0xDC00 && units < text.size() && text[units] >= 0xDC00 && text[units] <= 0xDFFF)
      ++units;
  }
  return units;
}

// ---- Object state ----

void Retire(AtkObject* object);

// A provider answer: UIA_E_ELEMENTNOTAVAILABLE makes the object defunct.
bool Answered(AtkObject* object, HRESULT hr) {
  if (hr == UIA_E_ELEMENTNOTAVAILABLE && !EntryOf(object)->detached) Retire(object);
  return hr == S_OK;
}

bool Usable(AtkObject* object) {
  Entry* entry = EntryOf(object);
  return entry->kind == Kind::Element && !entry->defunct;
}

// The element's snapshot as of this frame: read again when a frame passed
// since the last read. False when the element is gone.
bool Fresh(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (!Usable(object)) return false;
  if (entry->detached) return entry->snap_known;
  // A followed element is read at every frame on its window's thread, and
  // the reading reaches it whenever it changed.
  if (entry->snap_known && (entry->followed || entry->tree->Current(entry->snap_stamp))) return true;
  const std::uint64_t stamp = entry->tree->Stamp();
  Snapshot snap;
  if (!Answered(object, ReadSnapshot(entry->node, &snap))) return entry->snap_known && !entry->defunct;
  // The interfaces of an object are those of its type. One whose element
  // answers others now would offer a reader calls it then refuses: it
  // leaves the tree, and its parent lists a new object in its place.
  if (InterfacesOf(snap) != entry->interfaces) {
    Retire(object);
    return false;
  }
  entry->snap = std::move(snap);
  entry->snap_stamp = stamp;
  entry->snap_known = true;
  return true;
}

// The text of a text element as of this frame.
bool FreshText(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (!Usable(object)) return false;
  if (entry->detached) return entry->text_known;
  // The focus's text is read with it at every frame.
  const bool followed = entry->followed && entry->tree->Focused() == object;
  if (entry->text_known && (followed || entry->tree->Current(entry->text_stamp))) return true;
  const std::uint64_t stamp = entry->tree->Stamp();
  TextReading text;
  if (!Answered(object, ReadTextReading(entry->node, &text))) return false;
  entry->text = std::move(text);
  entry->text_stamp = stamp;
  entry->text_known = true;
  return true;
}

void EnsureChildren(AtkObject* object);

// Which snapshot an answer comes from: one read anew when a frame passed
// since the last read (Fresh), or the last read.
enum class Snap { Fresh, AsRead };

// The states an object answers.
AtkStateSet* StatesOf(AtkObject* object, Snap from = Snap::Fresh) {
  Entry* entry = EntryOf(object);
  AtkStateSet* set = atk_state_set_new();
  if (entry->kind == Kind::Element && from == Snap::Fresh) Fresh(object);
  if (entry->defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // While the bus adaptor starts, it keeps every object it finds that is not
  // transient, from the application's down, and hands them to readers with
  // their children, which the bridge does not follow: it finds none.
  if (entry->kind == Kind::Application) {
    if (!entry->tree->AdaptorStarted()) atk_state_set_add_state(set, ATK_STATE_TRANSIENT);
    return set;
  }
  if (entry->kind == Kind::Announcer) {
    if (!entry->fixed_name.empty()) {
      atk_state_set_add_state(set, ATK_STATE_VISIBLE);
      atk_state_set_add_state(set, ATK_STATE_SHOWING);
    }
    return set;
  }
  AddStates(set, entry->snap);
  // Answers are read from the provider when asked, and the changes of an
  // element are told only while it is followed: readers must not keep the
  // answers of any other.
  if (!entry->followed) atk_state_set_add_state(set, ATK_STATE_TRANSIENT);
  if (entry->tree->Focused() == object) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (entry->tree->ActiveWindow() == object || entry->tree->IsOpenDialog(object))
    atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  return set;
}

std::uint64_t StateBits(AtkStateSet* set) {
  std::uint64_t bits = 0;
  for (int state = ATK_STATE_INVALID + 1; state < ATK_STATE_LAST_DEFINED && state < 64; ++state)
    if (atk_state_set_contains_state(set, static_cast<AtkStateType>(state))) bits |= std::uint64_t{1} << state;
  return bits;
}

// The states of ChoiceStates.
constexpr std::uint64_t kChoiceStates = (std::uint64_t{1} << ATK_STATE_CHECKED) |
                                        (std::uint64_t{1} << ATK_STATE_SELECTED) |
                                        (std::uint64_t{1} << ATK_STATE_EXPANDED);

// Tells the bus of a state change (readers that keep the element's states
// keep the new one).
void NotifyState(AtkObject* object, AtkStateType state, bool on) {
  EntryOf(object)->told_states.Heard(state, on);
  EntryOf(object)->told_choice.Heard(state, on);
  atk_object_notify_state_change(object, state, on ? TRUE : FALSE);
}

// ---- AtkObject ----

// The dialog an object sits in (its nearest dialog ancestor), or null.
AtkObject* DialogAbove(AtkObject* object, Snap from = Snap::Fresh) {
  for (AtkObject* at = EntryOf(object)->parent; at; at = EntryOf(at)->parent) {
    if (EntryOf(at)->kind != Kind::Element) return nullptr;
    if ((from == Snap::Fresh ? Fresh(at) : EntryOf(at)->snap_known) && IsDialog(EntryOf(at)->snap)) return at;
  }
  return nullptr;
}

// Inside a dialog, a panel that carries the dialog's own title (the card the
// dialog draws) says nothing a reader has not said with the dialog: it
// answers no name, so that readers pass over it.
bool RepeatsItsDialogsTitle(AtkObject* object, Snap from = Snap::Fresh) {
  const Snapshot& snap = EntryOf(object)->snap;
  if (RoleOf(snap) != ATK_ROLE_PANEL || IsDialog(snap)) return false;
  const std::string name = NameOf(snap);
  if (name.empty()) return false;
  AtkObject* dialog = DialogAbove(object, from);
  return dialog && NameOf(EntryOf(dialog)->snap) == name;
}

// The name and role an element answers, from its snapshot as last read.
std::string NameAsRead(AtkObject* object) {
  return RepeatsItsDialogsTitle(object, Snap::AsRead) ? std::string() : NameOf(EntryOf(object)->snap);
}

int RoleAsRead(AtkObject* object) {
  const Entry* entry = EntryOf(object);
  return entry->tooltip ? ATK_ROLE_TOOL_TIP : RoleOf(entry->snap);
}

const gchar* GetName(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->kind != Kind::Element) return entry->fixed_name.c_str();
  if (!Fresh(object)) return "";
  entry->name = RepeatsItsDialogsTitle(object) ? std::string() : NameOf(entry->snap);
  entry->told_name.Tell(entry->name);
  return entry->name.c_str();
}

const gchar* GetDescription(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->kind != Kind::Element || !Fresh(object)) return "";
  entry->description = entry->snap.description;
  entry->told_description.Tell(entry->description);
  return entry->description.c_str();
}

AtkObject* GetParent(AtkObject* object) {
  Entry* entry = EntryOf(object);
  entry->told_parent.Tell(entry->parent);
  return entry->parent;
}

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
  return entry->index;
}

AtkRole GetRole(AtkObject* object) {
  Entry* entry = EntryOf(object);
  switch (entry->kind) {
    case Kind::Application: return ATK_ROLE_APPLICATION;
    case Kind::Announcer: return ATK_ROLE_NOTIFICATION;
    case Kind::Element: break;
  }
  Fresh(object);
  const int role = RoleAsRead(object);
  entry->told_role.Tell(role);
  return static_cast<AtkRole>(role);
}

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = StatesOf(object);
  Entry* entry = EntryOf(object);
  if (entry->followed) entry->told_states.Tell(StateBits(set));
  if (entry->kind == Kind::Element && !entry->defunct) entry->told_choice.Tell(StateBits(set) & kChoiceStates);
  return set;
}

// A tree item names the row it belongs under, a root item its tree (the way
// readers count an item's level along the chain).
AtkRelationSet* RefRelationSet(AtkObject* object) {
  AtkRelationSet* set = atk_relation_set_new();
  Entry* entry = EntryOf(object);
  if (!Fresh(object) || !entry->parent) return set;
  // The label showing its dialog's message is what describes the dialog (a
  // reader then speaks the message once, as the dialog's description, not
  // again as a loose label).
  if (RoleOf(entry->snap) == ATK_ROLE_LABEL) {
    AtkObject* dialog = DialogAbove(object);
    if (dialog && !EntryOf(dialog)->snap.description.empty() &&
        EntryOf(dialog)->snap.description == NameOf(entry->snap)) {
      AtkObject* targets[] = {dialog};
      AtkRelation* relation = atk_relation_new(targets, 1, ATK_RELATION_DESCRIPTION_FOR);
      atk_relation_set_add(set, relation);
      g_object_unref(relation);
    }
    return set;
  }
  if (entry->snap.level < 0) return set;
  AtkObject* target = entry->snap.level == 0 ? entry->parent : nullptr;
  const auto& siblings = EntryOf(entry->parent)->children;
  for (gint i = std::min<gint>(entry->index, static_cast<gint>(siblings.size())) - 1; !target && i >= 0; --i) {
    AtkObject* sibling = siblings[static_cast<std::size_t>(i)];
    if (!Fresh(sibling) || EntryOf(sibling)->snap.level < 0) break;
    if (EntryOf(sibling)->snap.level == entry->snap.level - 1) target = sibling;
  }
  if (target) {
    AtkObject* targets[] = {target};
    AtkRelation* relation = atk_relation_new(targets, 1, ATK_RELATION_NODE_CHILD_OF);
    atk_relation_set_add(set, relation);
    g_object_unref(relation);
  }
  return set;
}

// The kind of set member an object is for counting its place among its
// siblings (menu items of every kind and submenu openers count together);
// ATK_ROLE_INVALID for an object that is no member of a set.
AtkRole SetMemberRole(AtkObject* object) {
  switch (AtkRole role = atk_object_get_role(object)) {
    case ATK_ROLE_LIST_ITEM:
    case ATK_ROLE_PAGE_TAB:
    case ATK_ROLE_TREE_ITEM: return role;
    case ATK_ROLE_MENU_ITEM:
    case ATK_ROLE_CHECK_MENU_ITEM:
    case ATK_ROLE_RADIO_MENU_ITEM:
    case ATK_ROLE_MENU: return ATK_ROLE_MENU_ITEM;
    default: return ATK_ROLE_INVALID;
  }
}

// The 1-based place of an item among its parent's children of its kind (and,
// for tree items, of its level) and their number; false for no set member.
bool PlaceInSet(AtkObject* object, int* place, int* count) {
  Entry* entry = EntryOf(object);
  const AtkRole kind = SetMemberRole(object);
  if (kind == ATK_ROLE_INVALID || !entry->parent || entry->defunct) return false;
  EnsureChildren(entry->parent);
  *place = 0;
  *count = 0;
  for (AtkObject* sibling : EntryOf(entry->parent)->children) {
    if (SetMemberRole(sibling) != kind || EntryOf(sibling)->snap.level != entry->snap.level) continue;
    ++*count;
    if (sibling == object) *place = *count;
  }
  return *place > 0;
}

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

// A scroll bar's position as readers say it: the share of the way from the
// start to the end, as a whole percentage ("40%"); its value is a length.
std::string ScrollPosition(const Range& range) {
  const double span = range.maximum - range.minimum;
  const double share = span > 0 ? std::clamp((range.value - range.minimum) / span, 0.0, 1.0) : 0.0;
  return std::to_string(std::lround(share * 100)) + "%";
}

bool IsScrollBar(AtkObject* object) {
  return Fresh(object) && EntryOf(object)->snap.control_type == UIA_ScrollBarControlTypeId;
}

AtkAttributeSet* GetAttributes(AtkObject* object) {
  Entry* entry = EntryOf(object);
  AtkAttributeSet* attributes = nullptr;
  if (!Fresh(object)) return attributes;
  auto add = [&](const char* name, const std::string& value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value.c_str());
    attributes = g_slist_append(attributes, attribute);
  };
  if (entry->snap.level >= 0) add("level", std::to_string(entry->snap.level + 1));
  // Readers say a value by this text when there is one.
  if (Range range; IsScrollBar(object) && ReadRange(object, &range)) add("valuetext", ScrollPosition(range));
  // A value of numbered parts is said by its text (not the number of its
  // range), after a change with the part that changed.
  if (!entry->snap.value_parts.empty() && !entry->snap.value_text.empty())
    add("valuetext", entry->spoken_value.empty() ? entry->snap.value_text : entry->spoken_value);
  if (!entry->snap.shortcut.empty()) add("keyshortcuts", entry->snap.shortcut);
  int place = 0, count = 0;
  if (entry->kind == Kind::Element && !entry->snap.is_root && PlaceInSet(object, &place, &count)) {
    add("posinset", std::to_string(place));
    add("setsize", std::to_string(count));
  }
  return attributes;
}

void Finalize(GObject* object) {
  Entry* entry = EntryOf(object);
  if (entry->parent) g_object_unref(entry->parent);
  delete entry;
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
  atk->ref_relation_set = RefRelationSet;
  atk->get_attributes = GetAttributes;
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
  HRESULT hr = Client::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT h = FragmentOf(node.Provider(), &fragment);
    return h == S_OK ? fragment.pointer->get_BoundingRectangle(out) : h;
  });
  if (!Answered(object, hr)) return false;
  EntryOf(object)->snap.bounds = *out;
  return true;
}

// The origin the coordinates of a request are taken from: the screen, the
// object's window or its parent.
void OriginOf(AtkObject* object, AtkCoordType coords, double* x, double* y) {
  *x = 0;
  *y = 0;
  if (coords == ATK_XY_SCREEN) return;
  AtkObject* origin = coords == ATK_XY_PARENT ? EntryOf(object)->parent : WindowObjectOf(object);
  UiaRect rect;
  if (origin && EntryOf(origin)->kind == Kind::Element && ReadBounds(origin, &rect)) {
    *x = rect.left;
    *y = rect.top;
  }
}

gint WholePixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<gint>(std::clamp(std::lround(v), static_cast<long>(G_MININT), static_cast<long>(G_MAXINT)));
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  UiaRect rect;
  bool known = ReadBounds(object, &rect);
  double left = rect.left, top = rect.top;
  if (known && coords != ATK_XY_SCREEN) {
    double ox = 0, oy = 0;
    OriginOf(object, coords, &ox, &oy);
    left -= ox;
    top -= oy;
  }
  if (x) *x = known ? WholePixels(left) : -1;
  if (y) *y = known ? WholePixels(top) : -1;
  if (width) *width = known ? WholePixels(rect.width) : -1;
  if (height) *height = known ? WholePixels(rect.height) : -1;
}

void Changed(AtkObject* object);

gboolean GrabFocus(AtkComponent* component) {
  AtkObject* object = ATK_OBJECT(component);
  if (!Usable(object)) return FALSE;
  const Node& node = EntryOf(object)->node;
  HRESULT hr = Client::Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT h = FragmentOf(node.Provider(), &fragment);
    return h == S_OK ? fragment.pointer->SetFocus() : h;
  });
  Changed(object);
  return Answered(object, hr);
}

// The child of `object` on the way to the element at the point (elements
// only: the providers hit-test no items); null when the point is not inside
// a child.
AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  AtkObject* window = WindowObjectOf(object);
  if (!Usable(object) || !Usable(window)) return nullptr;
  double ox = 0, oy = 0;
  OriginOf(object, coords, &ox, &oy);
  Node found;
  Client client;
  if (!Answered(window, client.ElementFromPoint(EntryOf(window)->node, x + ox, y + oy, &found)) || !found)
    return nullptr;
  std::vector<int> id;
  if (ReadRuntimeId(found, &id) != S_OK) return nullptr;
  AtkObject* at = EntryOf(object)->tree->ObjectWithAncestors(found, id);
  for (std::size_t depth = 0; at && depth < kMaxDepth; ++depth) {
    AtkObject* parent = EntryOf(at)->parent;
    if (parent == object) return ATK_OBJECT(g_object_ref(at));
    at = parent;
  }
  return nullptr;
}

void ComponentInit(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = GetExtents;
  component->grab_focus = GrabFocus;
  component->ref_accessible_at_point = RefAccessibleAtPoint;
}

// ---- Action ----

unsigned ActionPattern(AtkObject* object, gint index) {
  unsigned patterns[3] = {};
  if (!Fresh(object)) return 0;
  int count = ActionsOf(EntryOf(object)->snap.patterns, patterns);
  if (index < 0 || index >= count) return 0;
  return patterns[index];
}

gint GetNActions(AtkAction* action) {
  AtkObject* object = ATK_OBJECT(action);
  if (!Fresh(object)) return 0;
  unsigned patterns[3] = {};
  return ActionsOf(EntryOf(object)->snap.patterns, patterns);
}

const gchar* GetActionName(AtkAction* action, gint index) {
  unsigned pattern = ActionPattern(ATK_OBJECT(action), index);
  return pattern ? ActionName(pattern) : nullptr;
}

// A menu row's shortcut, the way a reader shows it beside the row's name.
const gchar* GetKeybinding(AtkAction* action, gint index) {
  AtkObject* object = ATK_OBJECT(action);
  if (index != 0 || !Fresh(object) || EntryOf(object)->snap.shortcut.empty()) return nullptr;
  // Mnemonic, sequence and shortcut, separated by semicolons.
  Entry* entry = EntryOf(object);
  entry->description = ";;" + entry->snap.shortcut;
  return entry->description.c_str();
}

gboolean DoAction(AtkAction* action, gint index) {
  AtkObject* object = ATK_OBJECT(action);
  unsigned pattern = ActionPattern(object, index);
  if (!pattern || !Usable(object)) return FALSE;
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
  action->get_keybinding = GetKeybinding;
  action->do_action = DoAction;
}

// ---- Value ----

void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  Range range;
  bool known = ReadRange(ATK_OBJECT(value), &range);
  if (current) *current = known ? range.value : 0;
  if (!text) return;
  *text = nullptr;
  if (known && IsScrollBar(ATK_OBJECT(value))) {
    *text = g_strdup(ScrollPosition(range).c_str());
    return;
  }
  // A range that also answers a value text (a colour picker's colour) is
  // read by that text, which follows every change the number may not.
  std::string said;
  if (known && Usable(ATK_OBJECT(value)) &&
      WithPattern<IValueProvider>(EntryOf(value)->node, UIA_ValuePatternId, [&](IValueProvider* p) -> HRESULT {
        BSTR read = nullptr;
        HRESULT h = p->get_Value(&read);
        if (h == S_OK) said = Utf8Of(read);
        SysFreeString(read);
        return h;
      }) == S_OK &&
      !said.empty())
    *text = g_strdup(said.c_str());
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

// The old value interface, which some readers still ask.
void GetCurrentValue(AtkValue* value, GValue* out) {
  Range range;
  ReadRange(ATK_OBJECT(value), &range);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, range.value);
}

void GetMinimumValue(AtkValue* value, GValue* out) {
  Range range;
  ReadRange(ATK_OBJECT(value), &range);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, range.minimum);
}

void GetMaximumValue(AtkValue* value, GValue* out) {
  Range range;
  ReadRange(ATK_OBJECT(value), &range);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, range.maximum);
}

void ValueInit(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
  value->get_increment = GetIncrement;
  value->set_value = SetValue;
  value->get_current_value = GetCurrentValue;
  value->get_minimum_value = GetMinimumValue;
  value->get_maximum_value = GetMaximumValue;
}

// ---- Text ----

// The text in code points, as of this frame.
bool TextOf(AtkObject* object, std::u32string* out) {
  out->clear();
  if (!FreshText(object)) return false;
  *out = CodePointsOf(EntryOf(object)->text.text);
  return true;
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

// The unit at an offset as text with its range; an empty text and -1, -1
// for a unit or offset the bridge does not answer (a null answer would send
// the bus adaptor down a path that ends the program on units it does not
// know).
template <class Find>
gchar* UnitAt(AtkText* text, gint offset, gint* start, gint* end, const Find& find) {
  if (start) *start = -1;
  if (end) *end = -1;
  std::u32string content;
  int from = 0, to = 0;
  if (!TextOf(ATK_OBJECT(text), &content) || !find(content, offset, &from, &to)) return g_strdup("");
  if (start) *start = from;
  if (end) *end = to;
  return g_strdup(Utf8OfCodePoints(std::u32string_view(content).substr(static_cast<std::size_t>(from),
                                                                        static_cast<std::size_t>(to - from)))
                      .c_str());
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  return UnitAt(text, offset, start, end, [&](const std::u32string& content, int at, int* from, int* to) {
    return TextUnitAt(content, at, granularity, from, to);
  });
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return UnitAt(text, offset, start, end, [&](const std::u32string& content, int at, int* from, int* to) {
    return TextBoundaryAt(content, at, boundary, from, to);
  });
}

// The caret and the selection's anchor, in characters.
bool ReadCaret(AtkObject* object, gint* caret, gint* anchor) {
  if (!FreshText(object)) return false;
  const TextReading& reading = EntryOf(object)->text;
  *caret = CharactersBefore(reading.text, reading.caret);
  *anchor = CharactersBefore(reading.text, reading.anchor);
  return true;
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

// The screen rectangle of characters [start, end), clamped to the text, in
// one call; false when the element has no text rectangles.
bool ReadTextRect(AtkObject* object, gint start, gint end, UiaRect* out) {
  if (!FreshText(object)) return false;
  const std::wstring& text = EntryOf(object)->text.text;
  const std::size_t from = UnitsBefore(text, std::max(start, 0));
  const std::size_t to = std::max(from, UnitsBefore(text, std::max(end, 0)));
  const Node& node = EntryOf(object)->node;
  HRESULT hr = Client::Run(node.Thread(), [&] {
    return UiaReadTextBounds(node.Provider(), static_cast<ULONG>(from), static_cast<ULONG>(to), out);
  });
  return Answered(object, hr);
}

void GetCharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(text);
  UiaRect rect;
  // The character at the offset; at or past the end, the caret's place there.
  const gint clamped = std::max(offset, 0);
  const bool known = ReadTextRect(object, clamped, clamped < G_MAXINT ? clamped + 1 : clamped, &rect);
  double ox = 0, oy = 0;
  if (known) OriginOf(object, coords, &ox, &oy);
  if (x) *x = known ? WholePixels(rect.left - ox) : -1;
  if (y) *y = known ? WholePixels(rect.top - oy) : -1;
  if (width) *width = known ? WholePixels(rect.width) : -1;
  if (height) *height = known ? WholePixels(rect.height) : -1;
}

void GetRangeExtents(AtkText* text, gint start, gint end, AtkCoordType coords, AtkTextRectangle* out) {
  AtkObject* object = ATK_OBJECT(text);
  UiaRect rect;
  const bool known = start <= end && ReadTextRect(object, start, end, &rect);
  double ox = 0, oy = 0;
  if (known) OriginOf(object, coords, &ox, &oy);
  out->x = known ? WholePixels(rect.left - ox) : -1;
  out->y = known ? WholePixels(rect.top - oy) : -1;
  out->width = known ? WholePixels(rect.width) : -1;
  out->height = known ? WholePixels(rect.height) : -1;
}

// The text carries no attributes: one run over the whole text (readers
// split what they speak by the runs).
AtkAttributeSet* GetRunAttributes(AtkText* text, gint offset, gint* start, gint* end) {
  std::u32string content;
  TextOf(ATK_OBJECT(text), &content);
  const auto length = static_cast<gint>(std::min<std::size_t>(content.size(), G_MAXINT));
  const bool inside = offset >= 0 && offset <= length;
  if (start) *start = inside ? 0 : -1;
  if (end) *end = inside ? length : -1;
  return nullptr;
}

void TextInit(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = GetText;
  text->get_character_count = GetCharacterCount;
  text->get_character_at_offset = GetCharacterAtOffset;
  text->get_string_at_offset = GetStringAtOffset;
  text->get_text_at_offset = GetTextAtOffset;
  text->get_caret_offset = GetCaretOffset;
  text->get_n_selections = GetNSelections;
  text->get_selection = GetSelection;
  text->get_character_extents = GetCharacterExtents;
  text->get_range_extents = GetRangeExtents;
  text->get_run_attributes = GetRunAttributes;
}

// ---- Selection ----

// The selected elements of a selection container, as nodes with ids; a
// combo box answers its selected item.
bool ReadSelection(AtkObject* object, std::vector<ChildRead>* out) {
  out->clear();
  if (!Fresh(object)) return false;
  const Node& node = EntryOf(object)->node;
  if (!(EntryOf(object)->snap.patterns & kPatternSelection) ||
      EntryOf(object)->snap.control_type == UIA_ComboBoxControlTypeId) {
    EnsureChildren(object);
    for (AtkObject* child : EntryOf(object)->children) {
      if (!Fresh(child) || EntryOf(child)->snap.selected != 1) continue;
      out->push_back({EntryOf(child)->node, EntryOf(child)->runtime_id, true});
    }
    return true;
  }
  HRESULT hr = WithPattern<ISelectionProvider>(node, UIA_SelectionPatternId, [&](ISelectionProvider* p) -> HRESULT {
    SAFEARRAY* array = nullptr;
    HRESULT h = p->GetSelection(&array);
    if (h != S_OK || !array) return h;
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      IUnknown* unknown = nullptr;
      if (SafeArrayGetElement(array, &i, &unknown) != S_OK || !unknown) continue;
      Held<IRawElementProviderFragment> fragment;
      if (unknown->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment.pointer)) ==
          S_OK) {
        ChildRead read;
        if (ReadChild(fragment.pointer, node.Thread(), &read)) out->push_back(std::move(read));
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
  return child && Fresh(child) && EntryOf(child)->snap.selected == 1;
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

// ---- Window ----

// A window root carries the window interface, whose activate and deactivate
// signals readers follow; it has no operations.
void WindowInit(gpointer, gpointer) {}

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
                      {kInterfaceSelection, atk_selection_get_type, SelectionInit},
                      {kInterfaceWindow, atk_window_get_type, WindowInit}};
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
  entry->interfaces = interfaces;
  reinterpret_cast<VxAccessible*>(object)->entry = entry;
  return object;
}

// ---- Text units ----

bool IsLineBreak(char32_t c) { return c == U'\n'; }

// [start, end) of the line holding the offset, its line break included.
void LineAt(const std::u32string& text, std::size_t at, std::size_t* start, std::size_t* end) {
  std::size_t from = at, to = at;
  while (from > 0 && !IsLineBreak(text[from - 1])) --from;
  while (to < text.size() && !IsLineBreak(text[to])) ++to;
  if (to < text.size()) ++to;
  *start = from;
  *end = to;
}

// A sentence ends after a full stop, question or exclamation mark with the
// blanks after it, and at a line break (which belongs to it).
bool EndsSentence(const std::u32string& text, std::size_t i) {
  const char32_t c = text[i];
  if (IsLineBreak(c)) return true;
  if (c != U'.' && c != U'?' && c != U'!') return false;
  return i + 1 >= text.size() || text[i + 1] == U' ' || text[i + 1] == U'\t' || IsLineBreak(text[i + 1]);
}

// The index where the sentence that starts at `from` ends: after its full
// stop, question or exclamation mark with the blanks (or the line break)
// after it, or after its line break; the text's end when it has none.
std::size_t SentenceEnd(const std::u32string& text, std::size_t from) {
  std::size_t to = from;
  while (to < text.size() && !EndsSentence(text, to)) ++to;
  if (to >= text.size()) return text.size();
  const bool line_break = IsLineBreak(text[to]);
  ++to;
  if (line_break) return to;
  while (to < text.size() && (text[to] == U' ' || text[to] == U'\t')) ++to;
  if (to < text.size() && IsLineBreak(text[to])) ++to;
  return to;
}

void SentenceAt(const std::u32string& text, std::size_t at, std::size_t* start, std::size_t* end) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = SentenceEnd(text, from);
    if (at < to || to >= text.size()) {
      *start = from;
      *end = to;
      return;
    }
    from = to;
  }
}

// The word at the offset from the provider side's word reader (the
// toolkit's own word moves), in code points.
bool WordAt(const std::u32string& text, std::size_t at, std::size_t* start, std::size_t* end) {
  std::wstring wide;
  std::vector<std::size_t> point_of_unit;  // code point index of each unit
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      point_of_unit.push_back(i);
      point_of_unit.push_back(i);
    } else {
      wide.push_back(static_cast<wchar_t>(c));
      point_of_unit.push_back(i);
    }
  }
  point_of_unit.push_back(text.size());
  const std::size_t unit = UnitsBefore(wide, static_cast<gint>(at));
  ULONG from = 0, to = 0;
  if (UiaReadTextWord(wide.data(), static_cast<ULONG>(wide.size()), static_cast<ULONG>(unit), &from, &to) != S_OK)
    return false;
  *start = point_of_unit[std::min<std::size_t>(from, wide.size())];
  *end = point_of_unit[std::min<std::size_t>(to, wide.size())];
  return true;
}

}  // namespace

// ---- Text units ----

bool TextUnitAt(const std::u32string& text, int offset, AtkTextGranularity granularity, int* start, int* end) {
  if (offset < 0 || static_cast<std::size_t>(offset) > text.size() || text.size() > G_MAXINT) return false;
  const auto at = static_cast<std::size_t>(offset);
  std::size_t from = at, to = at;
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: to = std::min(at + 1, text.size()); break;
    case ATK_TEXT_GRANULARITY_WORD:
      if (!WordAt(text, at, &from, &to)) return false;
      break;
    case ATK_TEXT_GRANULARITY_SENTENCE: SentenceAt(text, at, &from, &to); break;
    case ATK_TEXT_GRANULARITY_LINE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH: LineAt(text, at, &from, &to); break;
    default: return false;
  }
  *start = static_cast<int>(from);
  *end = static_cast<int>(to);
  return true;
}

bool TextBoundaryAt(const std::u32string& text, int offset, AtkTextBoundary boundary, int* start, int* end) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return TextUnitAt(text, offset, ATK_TEXT_GRANULARITY_CHAR, start, end);
    case ATK_TEXT_BOUNDARY_WORD_START: return TextUnitAt(text, offset, ATK_TEXT_GRANULARITY_WORD, start, end);
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
      return TextUnitAt(text, offset, ATK_TEXT_GRANULARITY_SENTENCE, start, end);
    case ATK_TEXT_BOUNDARY_LINE_START: return TextUnitAt(text, offset, ATK_TEXT_GRANULARITY_LINE, start, end);
    case ATK_TEXT_BOUNDARY_WORD_END:
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
    case ATK_TEXT_BOUNDARY_LINE_END: {
      // The same units, each from the end of the one before it to its own
      // end (before the blanks or the line break that follow it).
      const AtkTextGranularity granularity = boundary == ATK_TEXT_BOUNDARY_WORD_END       ? ATK_TEXT_GRANULARITY_WORD
                                             : boundary == ATK_TEXT_BOUNDARY_SENTENCE_END ? ATK_TEXT_GRANULARITY_SENTENCE
                                                                                          : ATK_TEXT_GRANULARITY_LINE;
      int from = 0, to = 0;
      if (!TextUnitAt(text, offset, granularity, &from, &to)) return false;
      auto trimmed_end = [&](int unit_start, int unit_end) {
        while (unit_end > unit_start) {
          const char32_t c = text[static_cast<std::size_t>(unit_end - 1)];
          if (c != U' ' && c != U'\t' && !IsLineBreak(c)) break;
          --unit_end;
        }
        return unit_end;
      };
      int own_end = trimmed_end(from, to);
      if (offset >= own_end && to < static_cast<int>(text.size())) {
        // Past this unit's own end: the range runs to the next one's end.
        int next_from = 0, next_to = 0;
        if (TextUnitAt(text, to, granularity, &next_from, &next_to)) {
          *start = own_end;
          *end = trimmed_end(next_from, next_to);
          return true;
        }
      }
      int previous_end = 0;
      if (from > 0) {
        int before_from = 0, before_to = 0;
        if (TextUnitAt(text, from - 1, granularity, &before_from, &before_to))
          previous_end = trimmed_end(before_from, before_to);
      }
      *start = previous_end;
      *end = std::max(own_end, previous_end);
      return true;
    }
    default: return false;
  }
}

namespace {

// The numbers of a value text in order (its runs of digits).
std::vector<std::string> NumbersOf(const std::string& text) {
  std::vector<std::string> numbers;
  bool in_number = false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !in_number) numbers.emplace_back();
    if (digit) numbers.back().push_back(c);
    in_number = digit;
  }
  return numbers;
}

}  // namespace

std::string SpokenValueChange(const Snapshot& was, const Snapshot& now) {
  const std::vector<std::string> before = NumbersOf(was.value_text);
  const std::vector<std::string> after = NumbersOf(now.value_text);
  if (now.value_parts.empty() || after.size() != now.value_parts.size() || before.size() != after.size()) return {};
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const std::size_t first = std::min(after[i].find_first_not_of('0'), after[i].size() - 1);
    return now.value_parts[i] + " " + after[i].substr(first) + ", " + now.value_text;
  }
  return {};
}

// ---- Reads shared with the bridge ----

HRESULT ReadRuntimeId(const Node& node, std::vector<int>* out) { return Client().RuntimeId(node, out); }

HRESULT ReadSnapshot(const Node& node, Snapshot* out) {
  if (!node || !out) return E_INVALIDARG;
  Snapshot s;
  HRESULT hr = Client::Run(node.Thread(), [&]() -> HRESULT {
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
    read(UIA_AcceleratorKeyPropertyId, [&](VARIANT& v) { if (v.vt == VT_BSTR) s.accelerator = Utf8Of(v.bstrVal); });
    read(UIA_ControlTypePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) s.control_type = v.lVal; });
    read(UIA_IsEnabledPropertyId, [&](VARIANT& v) { s.enabled = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_IsKeyboardFocusablePropertyId, [&](VARIANT& v) { s.focusable = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_HasKeyboardFocusPropertyId, [&](VARIANT& v) { s.has_focus = v.vt == VT_BOOL && v.boolVal; });
    read(UIA_IsOffscreenPropertyId, [&](VARIANT& v) { s.offscreen = v.vt != VT_BOOL || v.boolVal; });
    read(UIA_SelectionItemIsSelectedPropertyId, [&](VARIANT& v) {
      if (v.vt == VT_BOOL) s.selected = v.boolVal ? 1 : 0;
    });
    read(UIA_ToggleToggleStatePropertyId, [&](VARIANT& v) { if (v.vt == VT_I4) s.toggle = v.lVal; });
    // An element that is no control element (a layout container, a layer
    // of decoration) is named by its automation id at best: a name for
    // programs, not for people. It shows none.
    bool control = true;
    read(UIA_IsControlElementPropertyId, [&](VARIANT& v) { control = v.vt != VT_BOOL || v.boolVal; });
    if (!control)
      read(UIA_AutomationIdPropertyId, [&](VARIANT& v) {
        if (v.vt == VT_BSTR && s.name == Utf8Of(v.bstrVal)) s.name.clear();
      });
    s.layout_only = !control && !s.focusable;
    if (failed != S_OK) return failed;
    // A window root answers a host provider named by the window's title.
    IRawElementProviderSimple* host = nullptr;
    if (p->get_HostRawElementProvider(&host) == S_OK && host) {
      s.is_root = true;
      VARIANT title;
      if (host->GetPropertyValue(UIA_NamePropertyId, &title) == S_OK && title.vt == VT_BSTR)
        s.window_title = Utf8Of(title.bstrVal);
      VariantClear(&title);
      host->Release();
    }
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
        if (s.patterns & kPatternRangeValue) {
          BSTR text = nullptr;
          if (static_cast<IValueProvider*>(unknown)->get_Value(&text) == S_OK)
            s.value_text = Utf8Of(text);
          SysFreeString(text);
        }
      }
      unknown->Release();
    }
    ElementDetails details;
    h = UiaReadElementDetails(p, &details);
    if (h == UIA_E_ELEMENTNOTAVAILABLE) return h;
    if (h == S_OK) {
      s.multi_line = details.multi_line;
      s.modal = details.modal;
      s.dialog = details.dialog;
      // A dialog's message is its description.
      if (details.dialog && !details.message.empty()) s.description = vx::Utf16ToUtf8(details.message);
      s.level = details.level;
      s.item_expand = details.expand;
      s.title = vx::Utf16ToUtf8(details.title);
      s.shortcut = vx::Utf16ToUtf8(details.shortcut);
      s.menu_bar = details.menu_bar;
      for (const std::wstring& part : details.value_parts) s.value_parts.push_back(vx::Utf16ToUtf8(part));
    }
    return S_OK;
  });
  if (hr == S_OK) *out = std::move(s);
  return hr;
}

HRESULT ReadTextReading(const Node& node, TextReading* out) {
  if (!node || !out) return E_INVALIDARG;
  TextReading reading;
  HRESULT hr = WithPattern<IValueProvider>(node, UIA_ValuePatternId, [&](IValueProvider* value) -> HRESULT {
    BSTR text = nullptr;
    HRESULT h = value->get_Value(&text);
    if (h != S_OK) return h;
    reading.text.assign(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    ULONG caret = 0, anchor = 0;
    h = UiaReadTextCaret(node.Provider(), &caret, &anchor);
    if (h == UIA_E_ELEMENTNOTAVAILABLE) return h;
    if (h == S_OK) {
      const auto length = static_cast<ULONG>(std::min<std::size_t>(reading.text.size(), 0xFFFFFFFFu));
      reading.caret = std::min(caret, length);
      reading.anchor = std::min(anchor, length);
    }
    return S_OK;
  });
  if (hr == S_OK) *out = std::move(reading);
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
  if (entry->defunct || entry->detached || entry->kind == Kind::Announcer) return;
  if (entry->children_known &&
      ((entry->followed && entry->children_followed) || entry->tree->Current(entry->children_stamp)))
    return;
  entry->tree->ReadChildrenOf(object);
}

void Changed(AtkObject* object) { EntryOf(object)->tree->ActionDone(); }

bool ListsChild(AtkObject* parent, AtkObject* child) {
  const std::vector<AtkObject*>& children = EntryOf(parent)->children;
  return std::find(children.begin(), children.end(), child) != children.end();
}

// Frames an object left behind serves a reader's look back when no focus
// report retires it first (about a second at 60 frames a second).
constexpr std::uint64_t kLookBackFrames = 60;

// The name of the menu holding an object; empty when its parent is no menu.
std::string MenuNameAbove(AtkObject* object) {
  AtkObject* parent = EntryOf(object)->parent;
  if (!parent || !Fresh(parent) || EntryOf(parent)->snap.control_type != UIA_MenuControlTypeId) return {};
  return NameOf(EntryOf(parent)->snap);
}

// The states whose changes are told: those the snapshot gives.
constexpr AtkStateType kFollowedStates[] = {
    ATK_STATE_ENABLED,  ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_SELECTED,      ATK_STATE_CHECKED,
    ATK_STATE_EXPANDED, ATK_STATE_EXPANDABLE, ATK_STATE_VISIBLE,  ATK_STATE_SHOWING,       ATK_STATE_EDITABLE,
    ATK_STATE_INDETERMINATE, ATK_STATE_MODAL};

}  // namespace

Tree::Tree(std::string application_name, std::function<std::vector<WindowRoot>()> list_windows,
           const std::atomic<std::uint64_t>* frame_counter)
    : list_windows_(std::move(list_windows)), counter_(frame_counter) {
  application_ = MakeObject(this, Kind::Application, 0);
  EntryOf(application_)->fixed_name = std::move(application_name);
  announcer_ = MakeObject(this, Kind::Announcer, kInterfaceComponent);
  SetParent(announcer_, application_);
}

Tree::~Tree() {
  for (auto& [id, object] : objects_) g_object_unref(object);
  for (AtkObject* object : detached_) g_object_unref(object);
  for (AtkObject* object : detached_earlier_) g_object_unref(object);
  for (AtkObject* object : retired_) g_object_unref(object);
  g_object_unref(announcer_);
  g_object_unref(application_);
}

AtkObject* Tree::Find(const std::vector<int>& runtime_id) const {
  auto it = objects_.find(runtime_id);
  return it == objects_.end() ? nullptr : it->second;
}

AtkObject* Tree::WindowObject(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second;
}

AtkObject* Tree::ObjectFor(const Node& node, const std::vector<int>& runtime_id, AtkObject* parent) {
  if (AtkObject* known = Find(runtime_id)) {
    Entry* entry = EntryOf(known);
    // The newest provider of the element answers from now on.
    entry->node = node;
    if (parent) SetParent(known, parent);
    return known;
  }
  const std::uint64_t stamp = Stamp();
  Snapshot snap;
  if (ReadSnapshot(node, &snap) != S_OK) return nullptr;
  AtkObject* object = MakeObject(this, Kind::Element, InterfacesOf(snap));
  Entry* entry = EntryOf(object);
  entry->node = node;
  entry->runtime_id = runtime_id;
  entry->snap = std::move(snap);
  entry->snap_stamp = stamp;
  entry->snap_known = true;
  SetParent(object, parent);
  objects_[runtime_id] = object;
  return object;
}

AtkObject* Tree::ObjectWithAncestors(const Node& node, const std::vector<int>& runtime_id,
                                     const std::vector<int>* parent_id) {
  Client client;
  if (AtkObject* known = Find(runtime_id); known && EntryOf(known)->parent) {
    // An element moved under another parent (a dock panel floated into a
    // window of its own) is a new object there; the old one is left behind.
    // The parent read with the element is taken as it was read: the window's
    // thread may be busy drawing, and the bus would wait for it.
    AtkObject* above = EntryOf(known)->parent;
    if (EntryOf(above)->kind != Kind::Element) return known;
    if (parent_id) {
      if (*parent_id == EntryOf(above)->runtime_id) return known;
    } else {
      Node parent;
      std::vector<int> read_id;
      if (client.Navigate(node, NavigateDirection_Parent, &parent) != S_OK || !parent ||
          ReadRuntimeId(parent, &read_id) != S_OK || read_id == EntryOf(above)->runtime_id)
        return known;
    }
    Detach(known);
  }
  std::vector<std::pair<Node, std::vector<int>>> chain{{node, runtime_id}};
  for (;;) {
    Node parent;
    if (client.Navigate(chain.back().first, NavigateDirection_Parent, &parent) != S_OK || !parent) break;
    std::vector<int> id;
    if (ReadRuntimeId(parent, &id) != S_OK) return nullptr;
    chain.emplace_back(std::move(parent), std::move(id));
    if (chain.size() > kMaxDepth) return nullptr;
  }
  // The top of the chain is a window root the application lists; each
  // parent's children are read (telling the bus of those it was not given).
  EnsureChildren(application_);
  AtkObject* parent = Find(chain.back().second);
  if (!parent) {
    // A window whose object was retired within this frame: listed anew.
    ReadChildrenOf(application_);
    parent = Find(chain.back().second);
  }
  if (!parent || EntryOf(parent)->parent != application_) return nullptr;
  for (std::size_t i = chain.size() - 1; i-- > 0;) {
    EnsureChildren(parent);
    AtkObject* child = Find(chain[i].second);
    if (!child || EntryOf(child)->parent != parent) {
      // An element its parent does not list (a dialog that just opened and
      // is not yet read as shown): made all the same.
      child = ObjectFor(chain[i].first, chain[i].second, parent);
    }
    if (!child) return nullptr;
    parent = child;
  }
  return parent;
}

void Tree::Retire(AtkObject* object, bool gone_window) {
  Entry* entry = EntryOf(object);
  if (IsOpenDialog(object)) EndDialog(object);
  entry->defunct = true;
  // What was reached through the object leaves the tree with it (an object
  // under a defunct parent could never be found through its ancestors
  // again), defunct from the next focus report on; in a window that is gone
  // there is nothing to look back at, and it is defunct at once.
  const bool window_gone = gone_window || (entry->hwnd && !win32::IsWindow(entry->hwnd));
  for (AtkObject* child : std::exchange(entry->children, {})) {
    Entry* below = EntryOf(child);
    if (below->parent != object || below->defunct || below->detached || below->kind != Kind::Element) continue;
    if (window_gone)
      Retire(child, window_gone);
    else
      Detach(child);
  }
  auto it = objects_.find(entry->runtime_id);
  if (it != objects_.end() && it->second == object) {
    objects_.erase(it);
    retired_.push_back(object);
  }
  // A window given a new root keeps its handle for the new object.
  if (auto window = windows_.find(entry->hwnd); entry->hwnd && window != windows_.end() && window->second == object)
    windows_.erase(window);
  if (focused_ == object) focused_ = nullptr;
  if (active_ == object) active_ = nullptr;
  std::erase(followed_, object);
  entry->followed = false;
  NotifyState(object, ATK_STATE_DEFUNCT, true);
}

bool Tree::ReadChildList(AtkObject* object, std::vector<AtkObject*>* out) {
  Entry* entry = EntryOf(object);
  out->clear();
  if (entry->kind == Kind::Application) {
    std::map<HWND, AtkObject*> windows;
    for (WindowRoot& window : list_windows_()) {
      AtkObject* child = ObjectFor(window.node, window.runtime_id, object);
      if (!child) continue;
      EntryOf(child)->hwnd = window.hwnd;
      EntryOf(child)->tooltip = window.tooltip;
      windows[window.hwnd] = child;
      out->push_back(child);
    }
    windows_ = std::move(windows);
    out->push_back(announcer_);
    return true;
  }
  std::vector<ChildRead> reads;
  HRESULT hr = ReadChildren(entry->node, &reads, kMaxChildren);
  if (hr == UIA_E_ELEMENTNOTAVAILABLE) {
    atspi::Retire(object);
    return false;
  }
  for (ChildRead& read : reads) {
    if (!read.listed) continue;
    if (AtkObject* child = ObjectFor(read.node, read.runtime_id, object)) out->push_back(child);
  }
  return true;
}

void Tree::SetChildren(AtkObject* object, std::vector<AtkObject*> now) {
  Entry* entry = EntryOf(object);
  const bool known = entry->children_known;
  std::vector<AtkObject*> before = std::exchange(entry->children, std::move(now));
  entry->children_known = true;
  const std::vector<AtkObject*>& after = entry->children;
  for (std::size_t i = 0; i < after.size(); ++i) {
    EntryOf(after[i])->index = static_cast<gint>(i);
    SetParent(after[i], object);
  }
  if (!known || before == after) return;
  // What the bus was told before is diffed by object: removals from the
  // old list (last first, at their old places), then additions at their new
  // places.
  std::unordered_map<AtkObject*, std::size_t> was;
  was.reserve(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) was.emplace(before[i], i);
  std::unordered_map<AtkObject*, std::size_t> is;
  is.reserve(after.size());
  for (std::size_t i = 0; i < after.size(); ++i) is.emplace(after[i], i);
  for (AtkObject* child : before) g_object_ref(child);
  for (std::size_t i = before.size(); i-- > 0;)
    if (!is.count(before[i])) {
      if (EntryOf(before[i])->parent == object) EntryOf(before[i])->index = -1;
      g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(i), before[i]);
    }
  for (std::size_t i = 0; i < after.size(); ++i)
    if (!was.count(after[i])) g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(i), after[i]);
  // A child no longer listed stands for nothing a reader can reach again (a
  // closed dialog or window, an element taken away): it turns defunct, and
  // an element listed again later gets a new object, whatever it is by then.
  for (AtkObject* child : before) {
    Entry* gone = EntryOf(child);
    if (is.count(child) || gone->parent != object || gone->kind != Kind::Element || gone->defunct || gone->detached)
      continue;
    if (child == active_) SetActiveWindow(nullptr);
    Retire(child);
  }
  for (AtkObject* child : before) g_object_unref(child);
}

void Tree::ReadChildrenOf(AtkObject* object) {
  Entry* entry = EntryOf(object);
  const std::uint64_t stamp = Stamp();
  std::vector<AtkObject*> list;
  if (!ReadChildList(object, &list) || entry->defunct) return;
  entry->children_stamp = stamp;
  SetChildren(object, std::move(list));
}

void Tree::ActionDone() {
  if (on_change_) on_change_();
}

void Tree::WindowsChanged() {
  ReadChildrenOf(application_);
  if (active_ && EntryOf(active_)->index < 0) SetActiveWindow(nullptr);
}

void Tree::SetActiveWindow(HWND hwnd) {
  AtkObject* window = hwnd ? WindowObject(hwnd) : nullptr;
  if (hwnd && !window) {
    ReadChildrenOf(application_);
    window = WindowObject(hwnd);
  }
  if (window == active_) return;
  if (AtkObject* old = std::exchange(active_, nullptr)) {
    NotifyState(old, ATK_STATE_ACTIVE, false);
    if (ATK_IS_WINDOW(old)) g_signal_emit_by_name(old, "deactivate");
  }
  active_ = window;
  if (window) {
    NotifyState(window, ATK_STATE_ACTIVE, true);
    if (ATK_IS_WINDOW(window)) g_signal_emit_by_name(window, "activate");
  }
}

// The focus's object is reused only under a parent that still stands for
// the element above the focus. A parent whose provider answers no more (a
// window given its content again) would leave the focus under a dead
// object; a menu that now shows another menu (the next title of a menu bar,
// in the same level, whose rows keep their ids) would make the new menu's
// first row the old first row renamed, and a reader would never hear that
// the menu changed. The menu's name is compared with the one it had when
// the row took the focus: the bus may have read the new name in between.
void Tree::DetachStaleParent(const std::vector<int>& runtime_id) {
  AtkObject* known = Find(runtime_id);
  AtkObject* parent = known ? EntryOf(known)->parent : nullptr;
  if (!parent || EntryOf(parent)->kind != Kind::Element || EntryOf(parent)->defunct) return;
  const Entry* above = EntryOf(parent);
  if (!above->snap_known || above->snap.control_type != UIA_MenuControlTypeId) return;
  Snapshot now;
  const HRESULT hr = ReadSnapshot(above->node, &now);
  const bool renamed = hr == S_OK && known == focused_ && !EntryOf(known)->menu_name.empty() &&
                       NameOf(now) != EntryOf(known)->menu_name;
  if (hr != UIA_E_ELEMENTNOTAVAILABLE && !renamed) return;
  AtkObject* grandparent = above->parent;
  const HWND window = above->hwnd;
  const bool was_active = active_ == parent;
  Detach(parent);
  if (grandparent && !EntryOf(grandparent)->defunct) ReadChildrenOf(grandparent);
  if (was_active) SetActiveWindow(window);
}

void Tree::Detach(AtkObject* object) {
  Entry* entry = EntryOf(object);
  for (AtkObject* child : entry->children)
    if (EntryOf(child)->parent == object && EntryOf(child)->kind == Kind::Element && !EntryOf(child)->defunct &&
        !EntryOf(child)->detached)
      Detach(child);
  entry->detached = true;
  entry->detached_at = Stamp();
  auto it = objects_.find(entry->runtime_id);
  if (it != objects_.end() && it->second == object) {
    objects_.erase(it);
    detached_.push_back(object);  // the reference the map held
  }
  if (entry->hwnd) {
    auto window = windows_.find(entry->hwnd);
    if (window != windows_.end() && window->second == object) windows_.erase(window);
    entry->hwnd = nullptr;  // the window's new object answers for it now
  }
}

void Tree::RetireDetached() {
  // Those detached since the last report stay for this one.
  for (AtkObject* object : std::exchange(detached_earlier_, std::exchange(detached_, {}))) EndDetached(object);
}

void Tree::EndDetached(AtkObject* object) {
  Entry* entry = EntryOf(object);
  if (!entry->defunct) {
    entry->defunct = true;
    entry->children.clear();
    if (focused_ == object) focused_ = nullptr;
    if (active_ == object) active_ = nullptr;
    std::erase(open_dialogs_, object);
    std::erase(followed_, object);
    entry->followed = false;
    NotifyState(object, ATK_STATE_DEFUNCT, true);
  }
  retired_.push_back(object);
}

void Tree::Sweep() {
  // Objects left behind that no focus report retired (the focus stayed
  // where it went) serve a look back for a while, then end.
  if (counter_) {
    for (std::vector<AtkObject*>* list : {&detached_earlier_, &detached_}) {
      std::vector<AtkObject*> keep;
      for (AtkObject* object : std::exchange(*list, {})) {
        if (Stamp() - EntryOf(object)->detached_at >= kLookBackFrames)
          EndDetached(object);
        else
          keep.push_back(object);
      }
      *list = std::move(keep);
    }
  }
  // A retired object that its parent still lists is taken out of the list
  // first, which tells the bus of its removal.
  std::vector<AtkObject*> parents;
  for (AtkObject* object : retired_) {
    AtkObject* parent = EntryOf(object)->parent;
    if (parent && !EntryOf(parent)->defunct && !EntryOf(parent)->detached &&
        std::find(parents.begin(), parents.end(), parent) == parents.end() && ListsChild(parent, object))
      parents.push_back(parent);
  }
  for (AtkObject* parent : parents) {
    g_object_ref(parent);
    if (!EntryOf(parent)->defunct) ReadChildrenOf(parent);
    g_object_unref(parent);
  }
  // The rest are let go: the bus forgets each one as soon as no reader's
  // request holds it, and its path answers as unknown.
  std::vector<AtkObject*> keep;
  for (AtkObject* object : std::exchange(retired_, {})) {
    AtkObject* parent = EntryOf(object)->parent;
    if (parent && ListsChild(parent, object))
      keep.push_back(object);
    else
      g_object_unref(object);
  }
  retired_.insert(retired_.begin(), keep.begin(), keep.end());
}

void Tree::Focus(const Reading& reading, const std::vector<Reading>& above) {
  // Objects left behind before the last report have served the reader's
  // look back at where the focus was.
  RetireDetached();
  if (reading.node) DetachStaleParent(reading.runtime_id);
  // The elements above the focus come read with it (nearest first).
  const std::vector<int>* parent_id = above.empty() ? nullptr : &above.front().runtime_id;
  AtkObject* object = reading.node ? ObjectWithAncestors(reading.node, reading.runtime_id, parent_id) : nullptr;
  // An object's interfaces are those of its type, chosen from what the
  // element answered when the object was made. One whose element answers
  // others now (a menu row whose window took another element's place) would
  // offer a reader interfaces that it then refuses: a new object takes over.
  if (object && EntryOf(object)->interfaces != InterfacesOf(reading.snap)) {
    Detach(object);
    object = ObjectWithAncestors(reading.node, reading.runtime_id, parent_id);
  }
  if (object) {
    Entry* entry = EntryOf(object);
    entry->node = reading.node;
    entry->snap = reading.snap;
    entry->snap_stamp = Stamp();
    entry->snap_known = true;
    if (reading.has_text) {
      entry->text = reading.text;
      entry->text_stamp = Stamp();
      entry->text_known = true;
    }
  }
  Follow(object, above);
  if (object == focused_) {
    if (object) ReportChanges(object, reading);
    Settle();
    return;
  }
  AtkObject* old = std::exchange(focused_, object);
  if (old) g_object_ref(old);
  // The part a value changed last is said only while it has the focus.
  if (old) EntryOf(old)->spoken_value.clear();
  if (old && !EntryOf(old)->defunct) NotifyState(old, ATK_STATE_FOCUSED, false);
  if (object) {
    Entry* entry = EntryOf(object);
    entry->reported = reading;
    entry->reported_known = true;
    entry->menu_name = MenuNameAbove(object);
    // Moving among the items of one container changes its selection.
    AtkObject* parent = entry->parent;
    if (old && parent && EntryOf(old)->parent == parent && ATK_IS_SELECTION(parent) &&
        EntryOf(old)->snap.selected >= 0 && reading.snap.selected >= 0)
      g_signal_emit_by_name(parent, "selection-changed");
    NotifyState(object, ATK_STATE_FOCUSED, true);
  }
  if (old) g_object_unref(old);
  Settle();
}

// The objects followed are the focus's and those above it up to its
// window's (never the application's). One that leaves them turns transient
// (readers drop what they kept of it); one that joins them first tells the
// name, description and parent a reader may have kept otherwise than they
// are now (before the focus moves there, so that readers do not speak them
// as changes), and its states are asked anew (those kept carry the
// transient state). An element whose role changed after a reader asked for
// it is never followed: a role cannot be told again.
void Tree::Follow(AtkObject* focus, const std::vector<Reading>& above) {
  std::vector<AtkObject*> path;
  for (AtkObject* at = focus; at && path.size() < kMaxDepth; at = EntryOf(at)->parent) {
    const Entry* entry = EntryOf(at);
    if (entry->kind != Kind::Element || entry->defunct || entry->detached) break;
    path.push_back(at);
  }
  // This frame's readings of the elements above the focus (with their
  // children when not too many); only those read are followed.
  std::vector<AtkObject*> read{focus};
  for (const Reading& reading : above) {
    AtkObject* object = Find(reading.runtime_id);
    if (!object || std::find(path.begin(), path.end(), object) == path.end()) continue;
    Entry* entry = EntryOf(object);
    entry->node = reading.node;
    entry->snap = reading.snap;
    entry->snap_stamp = Stamp();
    entry->snap_known = true;
    entry->children_followed = reading.has_children;
    if (reading.has_children) {
      std::vector<AtkObject*> list;
      for (const ChildRead& child : reading.children)
        if (child.listed)
          if (AtkObject* made = ObjectFor(child.node, child.runtime_id, object)) list.push_back(made);
      entry->children_stamp = Stamp();
      SetChildren(object, std::move(list));
      // The focus's siblings are read with their choice states.
      if (&reading == &above.front())
        for (const ChildRead& child : reading.children)
          if (AtkObject* made = child.listed ? Find(child.runtime_id) : nullptr; made && made != focus)
            TellChoices(made, child.choice);
    }
    read.push_back(object);
  }
  std::erase_if(path, [&](AtkObject* object) { return std::find(read.begin(), read.end(), object) == read.end(); });
  // Reading the children may have retired an element of the path (a dialog
  // its parent lists no more).
  std::erase_if(path, [](AtkObject* object) { return EntryOf(object)->defunct || EntryOf(object)->detached; });
  for (AtkObject* object : std::exchange(followed_, {})) {
    if (std::find(path.begin(), path.end(), object) == path.end()) Unfollow(object);
    else followed_.push_back(object);
  }
  for (AtkObject* object : path) {
    Entry* entry = EntryOf(object);
    if (entry->followed) continue;
    if (entry->told_role.Differs(RoleAsRead(object))) continue;
    g_object_ref(object);
    if (entry->told_name.Differs(NameAsRead(object))) TellName(object);
    if (entry->told_description.Differs(entry->snap.description)) TellDescription(object);
    if (entry->told_parent.Differs(entry->parent)) TellParent(object);
    g_object_unref(object);
    entry->followed = true;
    entry->told_states = {};
    followed_.push_back(object);
  }
  // The new focus's own, before the reader hears of the focus (those of a
  // focus that stays are told as its changes).
  if (focus && focus != focused_ && EntryOf(focus)->snap_known) TellChoices(focus, ChoiceStates(EntryOf(focus)->snap));
}

void Tree::TellChoices(AtkObject* object, std::uint64_t now) {
  Entry* entry = EntryOf(object);
  if (entry->kind != Kind::Element || entry->defunct) return;
  const std::uint64_t stale = entry->told_choice.Stale(now) & kChoiceStates;
  if (!stale) return;
  g_object_ref(object);
  for (int state = 0; state < 64; ++state)
    if (stale & (std::uint64_t{1} << state)) NotifyState(object, static_cast<AtkStateType>(state), (now >> state) & 1);
  g_object_unref(object);
}

void Tree::Unfollow(AtkObject* object) {
  Entry* entry = EntryOf(object);
  entry->followed = false;
  entry->children_followed = false;
  entry->told_states = {};
  if (!entry->defunct) NotifyState(object, ATK_STATE_TRANSIENT, true);
}

// Tells what differs between the answers of the followed objects as read
// this frame and those readers may keep.
void Tree::Settle() {
  for (AtkObject* object : std::vector<AtkObject*>(followed_)) {
    Entry* entry = EntryOf(object);
    if (!entry->followed) continue;
    g_object_ref(object);
    if (entry->told_role.Differs(RoleAsRead(object))) {
      std::erase(followed_, object);
      Unfollow(object);
    } else {
      if (entry->told_name.Differs(NameAsRead(object))) TellName(object);
      if (entry->told_description.Differs(entry->snap.description)) TellDescription(object);
      if (entry->told_parent.Differs(entry->parent)) TellParent(object);
      AtkStateSet* set = StatesOf(object, Snap::AsRead);
      const std::uint64_t now = StateBits(set);
      g_object_unref(set);
      const std::uint64_t stale = entry->told_states.Stale(now);
      for (int state = 0; state < 64; ++state)
        if (stale & (std::uint64_t{1} << state))
          NotifyState(object, static_cast<AtkStateType>(state), (now >> state) & 1);
    }
    g_object_unref(object);
  }
}

void Tree::TellName(AtkObject* object) {
  g_object_notify(G_OBJECT(object), "accessible-name");
  EntryOf(object)->told_name.Heard(GetName(object));
}

void Tree::TellDescription(AtkObject* object) {
  g_object_notify(G_OBJECT(object), "accessible-description");
  EntryOf(object)->told_description.Heard(GetDescription(object));
}

void Tree::TellParent(AtkObject* object) {
  g_object_notify(G_OBJECT(object), "accessible-parent");
  EntryOf(object)->told_parent.Heard(GetParent(object));
}

void Tree::ReportChanges(AtkObject* object, const Reading& now) {
  Entry* entry = EntryOf(object);
  if (!entry->reported_known) {
    entry->reported = now;
    entry->reported_known = true;
    return;
  }
  const Reading was = std::exchange(entry->reported, now);
  g_object_ref(object);
  if (NameOf(was.snap) != NameOf(now.snap)) {
    TellName(object);
    // A combo box is named by its selected item: a new name is a new
    // selection.
    if (now.snap.control_type == UIA_ComboBoxControlTypeId) g_signal_emit_by_name(object, "selection-changed");
  }
  if (was.snap.description != now.snap.description) TellDescription(object);
  if ((was.snap.value != now.snap.value || was.snap.value_text != now.snap.value_text) &&
      (now.snap.patterns & kPatternRangeValue)) {
    entry->spoken_value = SpokenValueChange(was.snap, now.snap);
    g_object_notify(G_OBJECT(object), "accessible-value");
    g_signal_emit_by_name(object, "value-changed", now.snap.value, nullptr);
  }
  AtkStateSet* before = atk_state_set_new();
  AtkStateSet* after = atk_state_set_new();
  AddStates(before, was.snap);
  AddStates(after, now.snap);
  for (AtkStateType state : kFollowedStates) {
    gboolean on = atk_state_set_contains_state(after, state);
    if (on != atk_state_set_contains_state(before, state)) NotifyState(object, state, on != FALSE);
  }
  g_object_unref(before);
  g_object_unref(after);
  if (now.has_text && was.has_text && ATK_IS_TEXT(object)) {
    const std::u32string old_text = CodePointsOf(was.text.text);
    const std::u32string new_text = CodePointsOf(now.text.text);
    if (old_text != new_text) {
      std::size_t prefix = 0;
      const std::size_t shorter = std::min(old_text.size(), new_text.size());
      while (prefix < shorter && old_text[prefix] == new_text[prefix]) ++prefix;
      std::size_t suffix = 0;
      while (suffix < shorter - prefix &&
             old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix])
        ++suffix;
      const std::size_t removed = old_text.size() - prefix - suffix;
      const std::size_t added = new_text.size() - prefix - suffix;
      if (removed > 0) {
        const std::string gone = Utf8OfCodePoints(std::u32string_view(old_text).substr(prefix, removed));
        g_signal_emit_by_name(object, "text-remove", static_cast<gint>(prefix), static_cast<gint>(removed),
                              gone.c_str());
      }
      if (added > 0) {
        const std::string come = Utf8OfCodePoints(std::u32string_view(new_text).substr(prefix, added));
        g_signal_emit_by_name(object, "text-insert", static_cast<gint>(prefix), static_cast<gint>(added),
                              come.c_str());
      }
    }
    const gint was_caret = CharactersBefore(was.text.text, was.text.caret);
    const gint now_caret = CharactersBefore(now.text.text, now.text.caret);
    if (was_caret != now_caret || old_text != new_text) g_signal_emit_by_name(object, "text-caret-moved", now_caret);
    const bool had_selection = was.text.caret != was.text.anchor;
    const bool has_selection = now.text.caret != now.text.anchor;
    if ((had_selection || has_selection) && (was.text.caret != now.text.caret || was.text.anchor != now.text.anchor))
      g_signal_emit_by_name(object, "text-selection-changed");
  }
  g_object_unref(object);
}

void Tree::ChildrenChanged(const std::vector<int>& runtime_id) {
  AtkObject* object = Find(runtime_id);
  if (object && EntryOf(object)->children_known) ReadChildrenOf(object);
}

bool Tree::IsOpenDialog(AtkObject* object) const {
  return std::find(open_dialogs_.begin(), open_dialogs_.end(), object) != open_dialogs_.end();
}

void Tree::DialogOpened(const Node& node, const std::vector<int>& runtime_id) {
  AtkObject* dialog = ObjectWithAncestors(node, runtime_id);
  if (!dialog || IsOpenDialog(dialog)) return;
  open_dialogs_.push_back(dialog);
  NotifyState(dialog, ATK_STATE_ACTIVE, true);
  if (ATK_IS_WINDOW(dialog)) g_signal_emit_by_name(dialog, "activate");
}

void Tree::DialogClosed(const std::vector<int>& runtime_id) {
  AtkObject* dialog = Find(runtime_id);
  if (dialog && IsOpenDialog(dialog)) EndDialog(dialog);
}

void Tree::EndDialog(AtkObject* dialog) {
  std::erase(open_dialogs_, dialog);
  if (!EntryOf(dialog)->defunct) {
    NotifyState(dialog, ATK_STATE_ACTIVE, false);
    if (ATK_IS_WINDOW(dialog)) g_signal_emit_by_name(dialog, "deactivate");
  }
  // The window it covered has the keyboard again.
  if (active_ && ATK_IS_WINDOW(active_)) g_signal_emit_by_name(active_, "activate");
}

void Tree::Announce(const std::string& text) {
  Entry* entry = EntryOf(announcer_);
  entry->fixed_name = text;
  g_object_notify(G_OBJECT(announcer_), "accessible-name");
  NotifyState(announcer_, ATK_STATE_SHOWING, true);
  // Newer ATK versions carry announcements as a signal of their own.
  if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
    g_signal_emit_by_name(application_, "announcement", text.c_str());
}

bool Tree::IsDefunct(AtkObject* object) { return EntryOf(object)->defunct; }

bool Tree::IsFollowed(AtkObject* object) { return EntryOf(object)->followed; }

}  // namespace uia::atspi
