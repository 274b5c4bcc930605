// The accessible objects the bridge hands to the accessibility bus: one ATK
// object per automation element or item, each wrapping a uia::Node, kept by
// the element's runtime id.
//
// Everything here runs on one thread, the bridge's (or a test's): every
// provider call goes to the window's thread through Client::Run. Answers are
// read from the providers when asked; a read is kept only while the frame
// counter (when one is given) stands where it stood at the read, so nothing
// older than the last frame is served. The focus and the elements above it
// are followed instead (see Focus): their window's thread reads them at every
// frame and hands the readings over when they change, and they answer from
// those. An element whose provider answers UIA_E_ELEMENTNOTAVAILABLE becomes
// defunct: its object answers ATK_STATE_DEFUNCT and empty results from then
// on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Before GLib's headers, which define TRUE and FALSE as macros.
#include "platform/uia/atspi/mapping.h"
#include "platform/uia/client.h"

#include <atk/atk.h>

namespace uia::atspi {

// The value text of a text element with its caret and selection anchor
// (UTF-16 units; both the caret when nothing is selected).
struct TextReading {
  std::wstring text;
  ULONG caret = 0;
  ULONG anchor = 0;

  bool operator==(const TextReading&) const = default;
};

// A top-level window's root element as the application lists it.
struct WindowRoot {
  Node node;
  std::vector<int> runtime_id;
  HWND hwnd = nullptr;
  bool tooltip = false;  // the window shows a tooltip
};

// One child as its parent lists it (a dialog only while it shows).
struct ChildRead {
  Node node;
  std::vector<int> runtime_id;
  bool listed = true;
  // Its checked, selected and expanded states (ATK state bits), when read
  // with it (the focus's siblings).
  std::uint64_t choice = 0;

  bool operator==(const ChildRead& other) const {
    return runtime_id == other.runtime_id && listed == other.listed && choice == other.choice;
  }
};

// One element as a window thread read it for the bridge: what the bridge
// follows of the focus and the elements above it.
struct Reading {
  Node node;
  std::vector<int> runtime_id;
  Snapshot snap;
  bool has_text = false;
  TextReading text;
  // Its children, when they were read with it (with their choice states
  // when it is the focus's parent).
  bool has_children = false;
  std::vector<ChildRead> children;
};

class Tree {
 public:
  // `list_windows` answers the application's windows; `application_name`
  // names the application root. `frame_counter`, when given, moves on once
  // per frame of the windows' threads: a read is served again only while it
  // stands still. Without one every answer is read anew.
  Tree(std::string application_name, std::function<std::vector<WindowRoot>()> list_windows,
       const std::atomic<std::uint64_t>* frame_counter = nullptr);
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();

  AtkObject* Application() const { return application_; }
  // The object of an element (made and read on first use; the tree keeps
  // it); null when the element is not available. `parent` may be null.
  AtkObject* ObjectFor(const Node& node, const std::vector<int>& runtime_id, AtkObject* parent);
  // The object of an element made with its ancestors up to its window when
  // the bus never asked for them; null when the element is not in a listed
  // window. `parent_id`, when given, is the runtime id of the element's
  // parent as its window's thread read it: a known object is then kept or
  // left behind without asking that thread again.
  AtkObject* ObjectWithAncestors(const Node& node, const std::vector<int>& runtime_id,
                                 const std::vector<int>* parent_id = nullptr);
  // The object handed out for a runtime id, or null.
  AtkObject* Find(const std::vector<int>& runtime_id) const;
  // The object of a window root by its native window, or null.
  AtkObject* WindowObject(HWND hwnd) const;

  // ---- What the bridge follows (each tells the bus what changed) ----
  // The application's windows were opened or closed.
  void WindowsChanged();
  // The window with the keyboard (null: none of ours): window:deactivate
  // for the old, window:activate for the new, and their active states.
  void SetActiveWindow(HWND hwnd);
  // The focus moved to the element read (an empty node: nowhere), or the
  // element with the focus changed: focused states, selection changes of a
  // shared parent, and the name, state, value, text and caret changes since
  // the element's last reading. `above` holds this frame's readings of the
  // elements above it (nearest first), which are followed with it: readers
  // may keep the answers of these objects (they carry no transient state),
  // and every change of a name, description, parent or state a reader may
  // keep is told.
  void Focus(const Reading& reading, const std::vector<Reading>& above = {});
  // The element's children may differ from those the bus was given.
  void ChildrenChanged(const std::vector<int>& runtime_id);
  // A dialog over a window opened (window:activate for it, which readers
  // answer by speaking it) or closed (window:deactivate for it, then
  // window:activate for its window again).
  void DialogOpened(const Node& node, const std::vector<int>& runtime_id);
  void DialogClosed(const std::vector<int>& runtime_id);
  // Speaks a text through the application's notification object.
  void Announce(const std::string& text);

  AtkObject* Focused() const { return focused_; }
  // Whether readers may keep the object's answers (see Focus).
  static bool IsFollowed(AtkObject* object);
  // The bus adaptor has started (see the application's states).
  void SetAdaptorStarted() { adaptor_started_ = true; }
  bool AdaptorStarted() const { return adaptor_started_; }
  AtkObject* ActiveWindow() const { return active_; }
  bool IsOpenDialog(AtkObject* object) const;

  // Whether the object answers as defunct.
  static bool IsDefunct(AtkObject* object);

  // Lets go of the objects that left the tree: each parent that still lists
  // one reads its children again (telling the bus of the removal), and the
  // bus forgets them once no request of a reader holds them. Objects left
  // behind (see Detach) end after a focus report or about a second of
  // frames. Never from inside an object's answer: the bridge calls it after
  // each batch of changes.
  void Sweep();

  // Runs after every action, value or focus change asked through the bus,
  // so that the caller can look for the changes it made.
  void SetChangeHandler(std::function<void()> handler) { on_change_ = std::move(handler); }

  // For the objects' own answers.
  // Makes the object defunct; those below it follow at the next focus
  // report but one (see Detach), or at once when their window is gone.
  void Retire(AtkObject* object, bool gone_window = false);
  void ReadChildrenOf(AtkObject* object);
  void ActionDone();
  // Whether a read made at the stamp is still current; the current stamp.
  bool Current(std::uint64_t stamp) const { return counter_ && stamp == Stamp(); }
  std::uint64_t Stamp() const { return counter_ ? counter_->load() : 0; }

 private:
  // Reads the children of an object; false when it turned defunct.
  bool ReadChildList(AtkObject* object, std::vector<AtkObject*>* out);
  void SetChildren(AtkObject* object, std::vector<AtkObject*> now);
  // Tells the bus what differs between the reported and the new reading.
  void ReportChanges(AtkObject* object, const Reading& now);
  // Takes the parent of the focus's object out of the tree (Detach) when it
  // no longer stands for the element above the focus (see the definition),
  // with the objects below it, and reads its own parent again.
  void DetachStaleParent(const std::vector<int>& runtime_id);
  // The open dialog is open no more: window:deactivate for it, then
  // window:activate for the window it covered.
  void EndDialog(AtkObject* dialog);
  // Takes an object and the objects below it out of the tree without making
  // them defunct yet: a reader that looks back from the new focus at the
  // old one (to tell which containers it entered) still finds it. Those
  // detached before a focus report turn defunct at the report after it.
  void Detach(AtkObject* object);
  void RetireDetached();
  void EndDetached(AtkObject* object);
  // The objects followed with the focus (see the definition), the change of
  // them, and what differs from what their readers may keep.
  void Follow(AtkObject* focus, const std::vector<Reading>& above);
  void Unfollow(AtkObject* object);
  void Settle();
  // Tells the checked, selected and expanded states a reader may keep
  // otherwise than `now` (ChoiceStates bits).
  void TellChoices(AtkObject* object, std::uint64_t now);
  // Tells the bus the answer anew (readers keep it).
  void TellName(AtkObject* object);
  void TellDescription(AtkObject* object);
  void TellParent(AtkObject* object);

  std::function<void()> on_change_;
  std::function<std::vector<WindowRoot>()> list_windows_;
  const std::atomic<std::uint64_t>* counter_;
  AtkObject* application_ = nullptr;
  AtkObject* announcer_ = nullptr;
  AtkObject* focused_ = nullptr;
  AtkObject* active_ = nullptr;
  std::vector<AtkObject*> open_dialogs_;
  std::vector<AtkObject*> followed_;
  bool adaptor_started_ = false;
  std::map<std::vector<int>, AtkObject*> objects_;
  std::map<HWND, AtkObject*> windows_;
  // Objects that became defunct, until the next Sweep lets them go.
  std::vector<AtkObject*> retired_;
  std::vector<AtkObject*> detached_;          // since the last focus report
  std::vector<AtkObject*> detached_earlier_;  // before it
};

// Reads the children of an element in one call on its window's thread, at
// most `limit` of them: S_FALSE when it has more. With `choices`, each
// child's checked, selected and expanded states come with it.
HRESULT ReadChildren(const Node& node, std::vector<ChildRead>* out, std::size_t limit, bool choices = false);
// What a reader says of a value of numbered parts that changed from `was`
// to `now`: the first part that changed, by its name and number, then the
// whole value text ("seconds 1, 00:00:01:00"); empty when the value has no
// parts or they cannot be told apart.
std::string SpokenValueChange(const Snapshot& was, const Snapshot& now);
// The checked, selected and expanded states of a state set (ATK state bits).
std::uint64_t ChoiceStates(const Snapshot& snap);
// Reads a snapshot of an element in one call on its window's thread.
HRESULT ReadSnapshot(const Node& node, Snapshot* out);
// Reads the value text, caret and anchor of a text element in one call.
HRESULT ReadTextReading(const Node& node, TextReading* out);
// The runtime id of an element, read on its window's thread.
HRESULT ReadRuntimeId(const Node& node, std::vector<int>* out);

// Text granularities and boundaries over code points ([start, end) of the
// unit at an offset); false for one the bridge does not know or an offset
// outside the text. Words come from the provider side's word reader.
bool TextUnitAt(const std::u32string& text, int offset, AtkTextGranularity granularity, int* start, int* end);
bool TextBoundaryAt(const std::u32string& text, int offset, AtkTextBoundary boundary, int* start, int* end);

}  // namespace uia::atspi
