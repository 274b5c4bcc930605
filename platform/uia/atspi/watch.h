// What the bridge follows on a window's thread, read there once per frame: the thread's windows, the window with the
// keyboard, the element with the keyboard (the highlighted row while a menu
// is open) with the elements above it, and the dialogs open over a window. Only these are read, never the
// whole tree; a frame in which none of them changed reports nothing.
#pragma once

#include <map>
#include <vector>

#include "platform/uia/atspi/tree.h"

namespace uia::atspi {

class FrameWatch {
 public:
  struct Changes {
    bool windows = false;  // a window opened or closed
    bool active_changed = false;
    HWND active = nullptr;
    bool focus_changed = false;  // the focus moved, or the element with it changed
    // One of the elements above the focus (up to its window's root) changed,
    // or the chain of them did.
    bool above_changed = false;
    Reading focus;  // when the focus or an element above it changed
    std::vector<Reading> above;  // nearest first
    // Elements whose listed children changed: a dialog under them opened or
    // closed.
    std::vector<std::vector<int>> parents;
    // Dialogs that opened (with the node to reach them) and closed.
    std::vector<WindowRoot> dialogs_opened;
    std::vector<std::vector<int>> dialogs_closed;

    bool Any() const {
      return windows || active_changed || focus_changed || above_changed || !parents.empty() ||
             !dialogs_opened.empty() || !dialogs_closed.empty();
    }
  };

  // Reads the calling thread's windows and what the bridge follows in them;
  // returns what differs from the last step.
  Changes Step();
  // The windows of the calling thread that answer a root, as last read.
  std::vector<WindowRoot> Windows() const;

 private:
  struct Root {
    Node node;
    std::vector<int> runtime_id;
    int control_type = 0;
  };
  struct Dialog {
    Node node;
    std::vector<int> runtime_id;
    std::vector<int> parent_id;
  };

  // A dialog (IsDialog) above the focus, below its window's root.
  struct DialogAbove {
    Node node;
    std::vector<int> runtime_id;
    std::vector<int> parent_id;
    bool shown = false;  // it does not read offscreen
  };

  void ReadWindows(Changes* changes);
  // The element or item with the keyboard; empty when no window of ours has it.
  Node FocusNode();
  // The dialogs above an element, nearest first.
  static std::vector<DialogAbove> DialogsAbove(const Node& focus);
  bool Followed(const std::vector<int>& dialog) const;
  // Follows the dialogs the focus entered (those above it when it moved)
  // and tells those that closed.
  void FollowDialogs(std::vector<DialogAbove> entered, Changes* changes);
  // The elements above an element up to its window's root, nearest first.
  static std::vector<Reading> ReadAbove(const Node& node);

  std::map<HWND, Root> roots_;
  std::vector<HWND> order_;  // visible windows with a root, in the thread's order
  HWND active_ = nullptr;
  Reading focus_;
  bool focus_known_ = false;
  std::vector<Reading> above_;
  std::vector<Dialog> dialogs_;
};

// Tells the tree what a step of the watch found, in the order readers need
// it: windows, children, the active window, dialogs, then the focus.
void Tell(Tree& tree, const FrameWatch::Changes& changes);

}  // namespace uia::atspi
