// The in-process client of the providers: connects to a window through its
// get-object message and drives its providers the way an assistive
// technology does. The desktop bridge (atspi/) and the tests use it.
//
// Every provider call runs on the thread of the provider's window: a client
// on another thread sends the call there (the window's thread must be taking
// messages) and waits for the answer; a window whose thread no longer serves
// calls, or that has gone, answers UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uia/internal.h"
#include "platform/uia/uia.h"

namespace uia {

// One automation element as the client holds it: a provider with a reference
// of its own and the thread of the window it belongs to.
class Node {
 public:
  Node() = default;
  // Takes over the caller's reference.
  Node(IRawElementProviderSimple* provider, win32::DWORD thread) : provider_(provider), thread_(thread) {}
  Node(const Node& other);
  Node(Node&& other) noexcept;
  Node& operator=(Node other) noexcept;
  ~Node();

  explicit operator bool() const { return provider_ != nullptr; }
  IRawElementProviderSimple* Provider() const { return provider_; }
  win32::DWORD Thread() const { return thread_; }

 private:
  IRawElementProviderSimple* provider_ = nullptr;
  win32::DWORD thread_ = 0;
};

// What a subtree snapshot holds of one element.
struct NodeFacts {
  Node node;
  int depth = 0;  // 0 for the snapshot's root
  std::wstring name;
  std::wstring automation_id;
  int control_type = 0;
  UiaRect bounds;
};

// An event a subscribed client received.
struct ClientEvent {
  EVENTID id = 0;
  Node element;
  NotificationKind kind = NotificationKind_Other;
  NotificationProcessing processing = NotificationProcessing_ImportantAll;
  std::wstring text;
  std::wstring activity_id;
};

class Client final : private internal::EventSink {
 public:
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

  // Runs a call on a window's thread (directly when the caller is that
  // thread); UIA_E_ELEMENTNOTAVAILABLE when nobody serves it there.
  static HRESULT Run(win32::DWORD thread, const std::function<HRESULT()>& call);

  // The window's root element: sends the get-object message with the root
  // object id and redeems the answer. E_FAIL when the window answered none.
  HRESULT Connect(HWND window, Node* root);

  // ---- Tree and properties ----
  HRESULT Navigate(const Node& from, NavigateDirection direction, Node* out);
  HRESULT Children(const Node& parent, std::vector<Node>* out);
  HRESULT Property(const Node& node, PROPERTYID property, VARIANT* out);
  // Typed reads of string, i4 and boolean properties; E_FAIL for a property
  // of another type.
  HRESULT StringProperty(const Node& node, PROPERTYID property, std::wstring* out);
  HRESULT IntProperty(const Node& node, PROPERTYID property, int* out);
  HRESULT BoolProperty(const Node& node, PROPERTYID property, bool* out);
  HRESULT Name(const Node& node, std::wstring* out) { return StringProperty(node, UIA_NamePropertyId, out); }
  HRESULT ControlType(const Node& node, int* out) { return IntProperty(node, UIA_ControlTypePropertyId, out); }
  HRESULT AutomationId(const Node& node, std::wstring* out) {
    return StringProperty(node, UIA_AutomationIdPropertyId, out);
  }
  HRESULT Bounds(const Node& node, UiaRect* out);
  HRESULT RuntimeId(const Node& node, std::vector<int>* out);
  HRESULT SetFocus(const Node& node);
  // The element at a screen point, and the focused element, asked of the
  // fragment root of `root`.
  HRESULT ElementFromPoint(const Node& root, double x, double y, Node* out);
  HRESULT FocusedElement(const Node& root, Node* out);
  // The name, automation id, control type and bounds of every element of the
  // subtree, depth first, read in one trip to the window's thread (as a
  // cached request reads them); stops at the first failing call.
  HRESULT Snapshot(const Node& root, std::vector<NodeFacts>* out);
  // Depth first from `root` (itself included); E_FAIL when none has the id.
  HRESULT FindByAutomationId(const Node& root, std::wstring_view id, Node* out);

  // ---- Patterns ----
  // Asks the node for a pattern and runs `call` with its interface on the
  // window's thread; UIA_E_NOTSUPPORTED when the node answers none.
  HRESULT WithPattern(const Node& node, PATTERNID pattern, const std::function<HRESULT(IUnknown*)>& call);
  template <class Interface>
  HRESULT With(const Node& node, PATTERNID pattern, const std::function<HRESULT(Interface*)>& call) {
    return WithPattern(node, pattern, [&](IUnknown* unknown) { return call(static_cast<Interface*>(unknown)); });
  }
  HRESULT Invoke(const Node& node);
  HRESULT Value(const Node& node, std::wstring* out);
  HRESULT SetValue(const Node& node, std::wstring_view text);
  HRESULT RangeValue(const Node& node, double* out);
  HRESULT SetRangeValue(const Node& node, double value);
  HRESULT Select(const Node& node);
  HRESULT Toggle(const Node& node);
  HRESULT Expand(const Node& node);
  HRESULT ScrollIntoView(const Node& node);
  HRESULT Selection(const Node& node, std::vector<Node>* out);

  // ---- Events ----
  // While subscribed the client receives every event and notification raised
  // in the process; UiaClientsAreListening answers true.
  void Subscribe();
  void Unsubscribe();
  // The events received since the last call, oldest first.
  std::vector<ClientEvent> TakeEvents();

 private:
  void OnAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) override;
  void OnNotification(IRawElementProviderSimple* provider, NotificationKind kind, NotificationProcessing processing,
                      const std::wstring& text, const std::wstring& activity_id) override;
  HRESULT Fragment(const Node& node, const std::function<HRESULT(IRawElementProviderFragment*)>& call);

  std::mutex events_mutex_;
  std::vector<ClientEvent> events_;
  bool subscribed_ = false;
};

}  // namespace uia
