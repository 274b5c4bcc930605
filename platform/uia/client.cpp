// The client: calls sent to the window's thread, tree walks, typed
// property reads, pattern calls and event subscription.
#include "platform/uia/client.h"

#include <utility>

#include "platform/uia/held.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace uia {

// ---- Node ----

Node::Node(const Node& other) : provider_(other.provider_), thread_(other.thread_) {
  // Each copy owns a reference of its own, which its destructor gives back; an empty node has none
  // to add.
  if (provider_) provider_->AddRef();
}

// The source is left with a null provider and thread 0, so its destructor releases nothing and the
// reference changes hands without an AddRef.
Node::Node(Node&& other) noexcept
    : provider_(std::exchange(other.provider_, nullptr)), thread_(std::exchange(other.thread_, 0)) {}

// The argument arrives by value, already copied or moved. After the swap it holds this node's
// former provider and releases it when it goes out of scope, so assigning `Node()` drops a
// reference and assigning a node to itself is harmless.
Node& Node::operator=(Node other) noexcept {
  std::swap(provider_, other.provider_);
  std::swap(thread_, other.thread_);
  return *this;
}

Node::~Node() {
  if (provider_) provider_->Release();
}

// ---- Calls ----

Client::~Client() { Unsubscribe(); }

HRESULT Client::Run(win32::DWORD thread, const std::function<HRESULT()>& call) {
  // Thread 0 is what an empty or moved-from node carries.
  if (thread == 0) return UIA_E_ELEMENTNOTAVAILABLE;
  // A call made from inside another served call is already on the right thread and runs directly,
  // without a second message.
  if (thread == win32::GetCurrentThreadId()) return call();
  HWND server = internal::CallServerOf(thread);
  if (!server) return UIA_E_ELEMENTNOTAVAILABLE;
  // This lives on the caller's stack and points at the caller's `call`. That works because
  // SendMessageW returns only once the message has been dealt with; a posted message would leave
  // both pointers dangling. For the same reason the lambdas passed to Run may capture locals by
  // reference.
  internal::ServedCall served;
  served.call = &call;
  win32::SendMessageW(server, internal::kServeCallMessage, reinterpret_cast<WPARAM>(&served), 0);
  // The return value of SendMessageW is not used: `ran` separates a call that was carried out,
  // whatever its result, from a message that no one served.
  return served.ran ? served.result : UIA_E_ELEMENTNOTAVAILABLE;
}

HRESULT Client::Connect(HWND window, Node* root) {
  if (!root) return E_INVALIDARG;
  *root = Node();
  win32::DWORD thread = win32::GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return UIA_E_ELEMENTNOTAVAILABLE;
  LRESULT token = win32::SendMessageW(window, win32::WM_GETOBJECT, 0, UiaRootObjectId);
  // A zero answer means that the window offered no provider, so there is no token to redeem. The
  // redeemed pointer's reference passes to the node built below.
  IRawElementProviderSimple* provider = token ? internal::RedeemToken(token) : nullptr;
  if (!provider) return win32::E_FAIL;
  *root = Node(provider, thread);
  return S_OK;
}

// The interface handed to `call` is meant for the length of that call, on the window's thread. A
// callback that wants to keep an element must take a reference itself, as Navigate does through
// QueryInterface.
HRESULT Client::Fragment(const Node& node, const std::function<HRESULT(IRawElementProviderFragment*)>& call) {
  if (!node) return E_INVALIDARG;
  return Run(node.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT hr = node.Provider()->QueryInterface(IID_IRawElementProviderFragment,
                                                 reinterpret_cast<void**>(&fragment.pointer));
    if (hr != S_OK) return hr;
    return call(fragment.pointer);
  });
}

// S_OK with an empty `out` means that there is no element in that direction, so callers have to
// test both the result and the node. `from` and `*out` must be different objects, since `out` is
// emptied before `from` is read.
HRESULT Client::Navigate(const Node& from, NavigateDirection direction, Node* out) {
  if (!out) return E_INVALIDARG;
  *out = Node();
  IRawElementProviderSimple* found = nullptr;
  HRESULT hr = Fragment(from, [&](IRawElementProviderFragment* fragment) -> HRESULT {
    Held<IRawElementProviderFragment> next;
    HRESULT result = fragment->Navigate(direction, &next.pointer);
    if (result != S_OK || !next.pointer) return result;
    return next.pointer->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&found));
  });
  // The reference that QueryInterface added on the window's thread becomes the node's. A neighbour
  // belongs to the same window thread as `from`.
  if (found) *out = Node(found, from.Thread());
  return hr;
}

HRESULT Client::Children(const Node& parent, std::vector<Node>* out) {
  if (!out) return E_INVALIDARG;
  out->clear();
  Node child;
  HRESULT hr = Navigate(parent, NavigateDirection_FirstChild, &child);
  while (hr == S_OK && child) {
    Node next;
    // The sibling is asked for while `child` is still whole, because the next line moves it away.
    // The child is kept even if this step fails, so a failure returns its code along with the
    // children found up to there. Three children take four Navigate calls: one for the first child
    // and three for siblings, the last answering none.
    hr = Navigate(child, NavigateDirection_NextSibling, &next);
    out->push_back(std::move(child));
    child = std::move(next);
  }
  return hr;
}

// The answer belongs to the caller, who clears the variant after use.
HRESULT Client::Property(const Node& node, PROPERTYID property, VARIANT* out) {
  if (!node || !out) return E_INVALIDARG;
  // Set before the call goes out, so that the variant reads as empty when the window's thread
  // never runs the call.
  VariantInit(out);
  return Run(node.Thread(), [&] { return node.Provider()->GetPropertyValue(property, out); });
}

namespace {

// Reads a property of one variant type into `take`; E_FAIL for another type.
template <class Take>
HRESULT TypedProperty(Client& client, const Node& node, PROPERTYID property, VARTYPE type, const Take& take) {
  VARIANT value;
  HRESULT hr = client.Property(node, property, &value);
  // A provider may answer S_OK with an empty variant or one of another type. Turning that into a
  // failure keeps `take` from reading the wrong union member and leaves the caller's output
  // untouched.
  if (hr == S_OK && value.vt != type) hr = win32::E_FAIL;
  // `take` has to copy what it needs, since the variant's contents are freed right after it.
  if (hr == S_OK) take(value);
  VariantClear(&value);
  return hr;
}

}  // namespace

HRESULT Client::StringProperty(const Node& node, PROPERTYID property, std::wstring* out) {
  if (!out) return E_INVALIDARG;
  // The length comes from the BSTR itself and not from a terminator, so embedded null characters
  // survive and a null BSTR reads as an empty string.
  return TypedProperty(*this, node, property, VT_BSTR,
                       [&](const VARIANT& v) { out->assign(v.bstrVal, SysStringLen(v.bstrVal)); });
}

HRESULT Client::IntProperty(const Node& node, PROPERTYID property, int* out) {
  if (!out) return E_INVALIDARG;
  return TypedProperty(*this, node, property, VT_I4, [&](const VARIANT& v) { *out = v.lVal; });
}

HRESULT Client::BoolProperty(const Node& node, PROPERTYID property, bool* out) {
  if (!out) return E_INVALIDARG;
  // VARIANT_TRUE is -1, not 1; comparing with VARIANT_FALSE takes every nonzero value as true.
  return TypedProperty(*this, node, property, VT_BOOL, [&](const VARIANT& v) { *out = v.boolVal != VARIANT_FALSE; });
}

HRESULT Client::Bounds(const Node& node, UiaRect* out) {
  if (!out) return E_INVALIDARG;
  return Fragment(node, [&](IRawElementProviderFragment* fragment) { return fragment->get_BoundingRectangle(out); });
}

HRESULT Client::RuntimeId(const Node& node, std::vector<int>* out) {
  if (!out) return E_INVALIDARG;
  out->clear();
  return Fragment(node, [&](IRawElementProviderFragment* fragment) -> HRESULT {
    SAFEARRAY* array = nullptr;
    HRESULT hr = fragment->GetRuntimeId(&array);
    if (hr != S_OK) return hr;
    // The bound is inclusive: an id of three numbers has upper bound 2 and is read at 0, 1 and 2.
    // Starting from -1 makes the loop run zero times when the bound cannot be read, which gives an
    // empty id.
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      LONG value = 0;
      SafeArrayGetElement(array, &i, &value);
      out->push_back(value);
    }
    // GetRuntimeId hands the array over to its caller, so it is destroyed here once the numbers
    // are copied.
    SafeArrayDestroy(array);
    return S_OK;
  });
}

HRESULT Client::SetFocus(const Node& node) {
  return Fragment(node, [](IRawElementProviderFragment* fragment) { return fragment->SetFocus(); });
}

namespace {

// Runs a call with the fragment root of a node and turns its fragment answer
// into a node.
HRESULT AskRoot(const Node& root, Node* out,
                const std::function<HRESULT(IRawElementProviderFragmentRoot*, IRawElementProviderFragment**)>& ask) {
  if (!root || !out) return E_INVALIDARG;
  *out = Node();
  IRawElementProviderSimple* found = nullptr;
  HRESULT hr = Client::Run(root.Thread(), [&]() -> HRESULT {
    Held<IRawElementProviderFragment> fragment;
    HRESULT result = root.Provider()->QueryInterface(IID_IRawElementProviderFragment,
                                                     reinterpret_cast<void**>(&fragment.pointer));
    if (result != S_OK) return result;
    Held<IRawElementProviderFragmentRoot> top;
    // The question goes to the fragment root that this element reports, so `root` may be any
    // element of the window's tree and not just the topmost one.
    result = fragment.pointer->get_FragmentRoot(&top.pointer);
    if (result != S_OK) return result;
    Held<IRawElementProviderFragment> answer;
    result = ask(top.pointer, &answer.pointer);
    // S_OK without an answer, such as no focused element, is passed on as S_OK with `out` left
    // empty.
    if (result != S_OK || !answer.pointer) return result;
    return answer.pointer->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&found));
  });
  if (found) *out = Node(found, root.Thread());
  return hr;
}

}  // namespace

HRESULT Client::ElementFromPoint(const Node& root, double x, double y, Node* out) {
  return AskRoot(root, out, [&](IRawElementProviderFragmentRoot* top, IRawElementProviderFragment** answer) {
    return top->ElementProviderFromPoint(x, y, answer);
  });
}

HRESULT Client::FocusedElement(const Node& root, Node* out) {
  return AskRoot(root, out, [](IRawElementProviderFragmentRoot* top, IRawElementProviderFragment** answer) {
    return top->GetFocus(answer);
  });
}

namespace {

// Unlike TypedProperty, this keeps S_OK for a value that is not a string and leaves `out` as it
// was. An element without a name therefore does not end a snapshot; only a failing call does.
HRESULT ReadString(IRawElementProviderSimple* provider, PROPERTYID property, std::wstring* out) {
  VARIANT value;
  HRESULT hr = provider->GetPropertyValue(property, &value);
  if (hr == S_OK && value.vt == VT_BSTR) out->assign(value.bstrVal, SysStringLen(value.bstrVal));
  VariantClear(&value);
  return hr;
}

// Reads one element and its subtree on the window's thread.
HRESULT SnapshotOn(IRawElementProviderSimple* provider, win32::DWORD thread, int depth, std::vector<NodeFacts>* out) {
  Held<IRawElementProviderFragment> fragment;
  HRESULT hr =
      provider->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment.pointer));
  if (hr != S_OK) return hr;
  // The node built below takes over a reference, while the caller keeps and later releases its
  // own. Without this one, the recorded node would lose its provider as soon as the loop below
  // released `simple`.
  provider->AddRef();
  NodeFacts facts;
  facts.node = Node(provider, thread);
  facts.depth = depth;
  if ((hr = ReadString(provider, UIA_NamePropertyId, &facts.name)) != S_OK) return hr;
  if ((hr = ReadString(provider, UIA_AutomationIdPropertyId, &facts.automation_id)) != S_OK) return hr;
  VARIANT type;
  if ((hr = provider->GetPropertyValue(UIA_ControlTypePropertyId, &type)) != S_OK) return hr;
  // An element that answers no integer here is recorded with control type 0 and the walk goes on.
  facts.control_type = type.vt == VT_I4 ? type.lVal : 0;
  if ((hr = fragment.pointer->get_BoundingRectangle(&facts.bounds)) != S_OK) return hr;
  // An element is added only after all its own reads succeeded and before its children are
  // visited, so parents precede their descendants. A root with child A, whose child is A1, gives
  // depths 0, 1 and 2 in that order.
  out->push_back(std::move(facts));
  IRawElementProviderFragment* child = nullptr;
  hr = fragment.pointer->Navigate(NavigateDirection_FirstChild, &child);
  // The loop owns one reference to `child` and gives it back in each pass, after the next sibling
  // has been asked for.
  while (hr == S_OK && child) {
    IRawElementProviderSimple* simple = nullptr;
    hr = child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
    if (hr == S_OK) {
      hr = SnapshotOn(simple, thread, depth + 1, out);
      simple->Release();
    }
    IRawElementProviderFragment* next = nullptr;
    // After a failure in the subtree `next` stays null, so the loop ends and the failing code
    // travels up through every level.
    if (hr == S_OK) hr = child->Navigate(NavigateDirection_NextSibling, &next);
    child->Release();
    child = next;
  }
  // Only a Navigate that failed and still set a pointer gets here with a child.
  if (child) child->Release();
  return hr;
}

}  // namespace

// The whole recursion runs inside one Run, so the tree is read without a trip per element. After a
// failure `out` still holds the elements recorded before it.
HRESULT Client::Snapshot(const Node& root, std::vector<NodeFacts>* out) {
  if (!root || !out) return E_INVALIDARG;
  out->clear();
  return Run(root.Thread(), [&] { return SnapshotOn(root.Provider(), root.Thread(), 0, out); });
}

HRESULT Client::FindByAutomationId(const Node& root, std::wstring_view id, Node* out) {
  if (!out) return E_INVALIDARG;
  *out = Node();
  // A stack of elements still to visit takes the place of recursion. Each property read and each
  // navigation is a call of its own, so from another thread a large tree costs many trips.
  std::vector<Node> pending{root};
  while (!pending.empty()) {
    Node node = std::move(pending.back());
    pending.pop_back();
    std::wstring node_id;
    // An element whose id cannot be read counts as no match, and its children are searched all the
    // same.
    if (AutomationId(node, &node_id) == S_OK && node_id == id) {
      *out = std::move(node);
      return S_OK;
    }
    std::vector<Node> children;
    // The result is not looked at: children gathered before a failure are still searched.
    Children(node, &children);
    // Pushed last to first, so that the first child is on top of the stack. With children A and B,
    // and A1 under A, the visits go root, A, A1, B, and the first match in that order wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
  }
  return win32::E_FAIL;
}

// ---- Patterns ----

HRESULT Client::WithPattern(const Node& node, PATTERNID pattern, const std::function<HRESULT(IUnknown*)>& call) {
  if (!node) return E_INVALIDARG;
  return Run(node.Thread(), [&]() -> HRESULT {
    Held<IUnknown> object;
    HRESULT hr = node.Provider()->GetPatternProvider(pattern, &object.pointer);
    if (hr != S_OK) return hr;
    // A provider signals a missing pattern by S_OK with a null pointer. Making that an error lets
    // a caller test for support with a callback that just returns S_OK, as FrameWatch::FocusNode
    // does for the selection pattern.
    if (!object.pointer) return UIA_E_NOTSUPPORTED;
    return call(object.pointer);
  });
}

// With casts the pattern object straight to the named interface without a QueryInterface, so here
// and in the methods below the interface and the pattern id must belong together.
HRESULT Client::Invoke(const Node& node) {
  return With<IInvokeProvider>(node, UIA_InvokePatternId, [](IInvokeProvider* p) { return p->Invoke(); });
}

HRESULT Client::Value(const Node& node, std::wstring* out) {
  if (!out) return E_INVALIDARG;
  return With<IValueProvider>(node, UIA_ValuePatternId, [&](IValueProvider* p) -> HRESULT {
    BSTR text = nullptr;
    HRESULT hr = p->get_Value(&text);
    if (hr == S_OK) out->assign(text, SysStringLen(text));
    // Runs after a failure as well; SysFreeString accepts null.
    SysFreeString(text);
    return hr;
  });
}

HRESULT Client::SetValue(const Node& node, std::wstring_view text) {
  // A string_view need not end in a null character, but the provider's SetValue takes a terminated
  // string. A view of the first three characters of "abcdef" would otherwise be read to its end.
  // The copy outlives the call because Run waits for it.
  std::wstring copy(text);
  return With<IValueProvider>(node, UIA_ValuePatternId, [&](IValueProvider* p) { return p->SetValue(copy.c_str()); });
}

HRESULT Client::RangeValue(const Node& node, double* out) {
  return With<IRangeValueProvider>(node, UIA_RangeValuePatternId,
                                   [&](IRangeValueProvider* p) { return p->get_Value(out); });
}

// The value is sent as given, with no check against the element's range; whatever the provider
// decides comes back as the result.
HRESULT Client::SetRangeValue(const Node& node, double value) {
  return With<IRangeValueProvider>(node, UIA_RangeValuePatternId,
                                   [&](IRangeValueProvider* p) { return p->SetValue(value); });
}

HRESULT Client::Select(const Node& node) {
  return With<ISelectionItemProvider>(node, UIA_SelectionItemPatternId,
                                      [](ISelectionItemProvider* p) { return p->Select(); });
}

HRESULT Client::Toggle(const Node& node) {
  return With<IToggleProvider>(node, UIA_TogglePatternId, [](IToggleProvider* p) { return p->Toggle(); });
}

HRESULT Client::Expand(const Node& node) {
  return With<IExpandCollapseProvider>(node, UIA_ExpandCollapsePatternId,
                                       [](IExpandCollapseProvider* p) { return p->Expand(); });
}

HRESULT Client::ScrollIntoView(const Node& node) {
  return With<IScrollItemProvider>(node, UIA_ScrollItemPatternId,
                                   [](IScrollItemProvider* p) { return p->ScrollIntoView(); });
}

HRESULT Client::Selection(const Node& node, std::vector<Node>* out) {
  if (!out) return E_INVALIDARG;
  out->clear();
  return With<ISelectionProvider>(node, UIA_SelectionPatternId, [&](ISelectionProvider* p) -> HRESULT {
    SAFEARRAY* array = nullptr;
    HRESULT hr = p->GetSelection(&array);
    if (hr != S_OK) return hr;
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      IUnknown* object = nullptr;
      SafeArrayGetElement(array, &i, &object);
      IRawElementProviderSimple* simple = nullptr;
      // SafeArrayGetElement adds a reference to the object it copies out, which is given back once
      // the wanted interface has been asked for.
      if (object) {
        object->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
        object->Release();
      }
      // One node is added per array entry, taking over the reference from QueryInterface. An entry
      // without that interface becomes an empty node, so positions match the array and callers
      // should test each node.
      out->emplace_back(simple, node.Thread());
    }
    // This drops the array's own references; the nodes keep theirs.
    SafeArrayDestroy(array);
    return S_OK;
  });
}

// ---- Events ----

void Client::Subscribe() {
  // The flag keeps repeated calls from registering this client twice. It is not covered by
  // events_mutex_, which guards only the event list, so Subscribe and Unsubscribe on one client
  // must not run at the same time.
  if (subscribed_) return;
  subscribed_ = true;
  internal::Subscribe(this);
}

// The destructor calls this too, so that a client does not stay registered after it is gone; on a
// client that is not subscribed it does nothing.
void Client::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  internal::Unsubscribe(this);
}

std::vector<ClientEvent> Client::TakeEvents() {
  std::lock_guard lock(events_mutex_);
  // The list is swapped for an empty one under the lock, so an event arriving meanwhile lands
  // either in this batch or in the next, and none is handed out twice.
  return std::exchange(events_, {});
}

void Client::OnAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) {
  // The raiser keeps its own reference; this one is for the node in the record, which may outlive
  // the call.
  provider->AddRef();
  ClientEvent record;
  record.id = event;
  // The raising thread is stored as the element's thread, and later calls through this node are
  // sent there. Events therefore have to be raised on the thread of the provider's window.
  record.element = Node(provider, win32::GetCurrentThreadId());
  // Taken only once the record is complete, so the lock covers nothing but the append.
  std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(record));
}

void Client::OnNotification(IRawElementProviderSimple* provider, NotificationKind kind,
                                NotificationProcessing processing, const std::wstring& text,
                                const std::wstring& activity_id) {
  provider->AddRef();
  ClientEvent record;
  record.id = UIA_NotificationEventId;
  record.element = Node(provider, win32::GetCurrentThreadId());
  record.kind = kind;
  record.processing = processing;
  // The strings are copied, because the record stays queued until TakeEvents, after the raiser's
  // call has returned.
  record.text = text;
  record.activity_id = activity_id;
  std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(record));
}

}  // namespace uia
