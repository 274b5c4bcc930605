// The accessible objects the bridge hands to the accessibility bus: one ATK
// object per automation element or item, each wrapping a uia::Node, found
// again by the element's runtime id.
//
// Everything here runs on one thread, the bridge's (or a test's): every
// provider call goes to the window's thread through TestClient::Run. An
// element whose provider answers UIA_E_ELEMENTNOTAVAILABLE becomes defunct:
// its object answers ATK_STATE_DEFUNCT and empty results from then on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Before GLib's headers, which define TRUE and FALSE as macros.
#include "platform/uia/client.h"

#include <atk/atk.h>

namespace uia::atspi {

// What the bridge last read of an element.
struct Snapshot {
  std::string name;
  std::string description;
  int control_type = 0;
  unsigned patterns = 0;  // PatternBit
  bool enabled = false;
  bool focusable = false;
  bool focused = false;
  bool offscreen = true;
  int selected = -1;  // -1: not selectable
  int toggle = -1;    // a ToggleState, or -1
  int expand = -1;    // an ExpandCollapseState, or -1
  bool read_only = true;
  UiaRect bounds;
  double value = 0;  // of a range provider
};

// A top-level window's root element as the application lists it.
struct WindowRoot {
  Node node;
  std::vector<int> runtime_id;
};

class Tree {
 public:
  // `list_windows` answers the application's windows; `application_name`
  // names the application root.
  Tree(std::string application_name, std::function<std::vector<WindowRoot>()> list_windows);
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();

  AtkObject* Application() const { return application_; }
  // The object of an element (made and read on first use; the tree keeps
  // it); null when the element is not available. `parent` may be null.
  AtkObject* ObjectFor(const Node& node, const std::vector<int>& runtime_id, AtkObject* parent);
  // The object handed out for a runtime id, or null.
  AtkObject* Find(const std::vector<int>& runtime_id) const;

  // Reads every handed-out object again and tells the bus what changed:
  // names, values, states, children added and removed, defunct elements.
  void Refresh();
  // Moves the focused state to the object of the element (null: none).
  void FocusMoved(AtkObject* object);
  // Speaks a text through the application's notification object.
  void Announce(const std::string& text);

  // Whether the object answers as defunct.
  static bool IsDefunct(AtkObject* object);

  // Runs after every action, value or focus change asked through the bus,
  // so that the caller can schedule a Refresh.
  void SetChangeHandler(std::function<void()> handler) { on_change_ = std::move(handler); }

  // For the objects' own answers.
  void Retire(AtkObject* object);
  void ReadChildrenOf(AtkObject* object);
  void ActionDone();

 private:
  std::vector<AtkObject*> ReadChildList(AtkObject* object);

  std::function<void()> on_change_;
  std::function<std::vector<WindowRoot>()> list_windows_;
  AtkObject* application_ = nullptr;
  AtkObject* announcer_ = nullptr;
  AtkObject* focused_ = nullptr;
  std::map<std::vector<int>, AtkObject*> objects_;
  // Objects that became defunct: kept until the tree ends, since the bus may
  // still hold them.
  std::vector<AtkObject*> retired_;
};

// Reads a snapshot of an element in one call on its window's thread.
HRESULT ReadSnapshot(const Node& node, Snapshot* out);
// The runtime id of an element, read on its window's thread.
HRESULT ReadRuntimeId(const Node& node, std::vector<int>* out);

}  // namespace uia::atspi
