// The frame watch: reads on a window's thread, in place.
#include "platform/uia/atspi/watch.h"

#include <algorithm>

#include "platform/uia/held.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace uia::atspi {

namespace {

constexpr std::size_t kMaxAncestors = 10000;
constexpr std::size_t kMaxMenuRows = 10000;
// A container's items are looked through for its selected one only this
// far, so that a long list without a focused row costs nothing per frame.
constexpr std::size_t kMaxSelectionItems = 64;
// The children of an element above the focus are read with it only up to
// this many (a longer list is read when the bus asks).
constexpr std::size_t kMaxFollowedChildren = 64;

bool SameElement(const Reading& a, const Reading& b) { return a.runtime_id == b.runtime_id; }

// The row of a menu (or the item of another container) whose selection-item
// state is set, or an empty node.
Node SelectedRow(const Node& menu, std::size_t limit = kMaxMenuRows) {
  Client client;
  Node row;
  if (client.Navigate(menu, NavigateDirection_FirstChild, &row) != S_OK) return {};
  for (std::size_t i = 0; row && i < limit; ++i) {
    bool selected = false;
    if (client.BoolProperty(row, UIA_SelectionItemIsSelectedPropertyId, &selected) == S_OK && selected) return row;
    Node next;
    if (client.Navigate(row, NavigateDirection_NextSibling, &next) != S_OK) return {};
    row = std::move(next);
  }
  return {};
}

}  // namespace

void FrameWatch::ReadWindows(Changes* changes) {
  std::vector<HWND> handles;
  win32::EnumThreadWindows(
      win32::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM list) -> win32::BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return 1;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<HWND> order;
  std::map<HWND, Root> roots;
  Client client;
  for (HWND hwnd : handles) {
    if (!win32::IsWindowVisible(hwnd)) continue;
    auto known = roots_.find(hwnd);
    Root root;
    // A root read before answers while its window keeps its tree; a window
    // that rebuilt it is asked again.
    if (known != roots_.end() && known->second.node &&
        client.IntProperty(known->second.node, UIA_ControlTypePropertyId, &root.control_type) == S_OK) {
      root.node = known->second.node;
      root.runtime_id = known->second.runtime_id;
    } else if (client.Connect(hwnd, &root.node) == S_OK && ReadRuntimeId(root.node, &root.runtime_id) == S_OK) {
      client.IntProperty(root.node, UIA_ControlTypePropertyId, &root.control_type);
    } else {
      continue;
    }
    order.push_back(hwnd);
    roots[hwnd] = std::move(root);
  }
  bool same = order == order_;
  for (std::size_t i = 0; same && i < order.size(); ++i)
    same = roots[order[i]].runtime_id == roots_[order[i]].runtime_id;
  if (!same) changes->windows = true;
  order_ = std::move(order);
  roots_ = std::move(roots);
  HWND active = win32::GetForegroundWindow();
  if (!roots_.count(active)) active = nullptr;
  if (active != active_) {
    active_ = active;
    changes->active_changed = true;
    changes->active = active;
  }
}

std::vector<WindowRoot> FrameWatch::Windows() const {
  std::vector<WindowRoot> out;
  for (HWND hwnd : order_) {
    const Root& root = roots_.at(hwnd);
    out.push_back({root.node, root.runtime_id, hwnd});
  }
  return out;
}

Node FrameWatch::FocusNode() {
  // An open menu takes the keys: its highlighted row, in the innermost
  // level that has one (a row whose submenu is open hands the keys on).
  // A menu opened with no row chosen yet (a context menu) has the keys
  // itself: a reader hears it open.
  Node held;
  Node unchosen;
  for (HWND hwnd : order_) {
    const Root& root = roots_[hwnd];
    if (root.control_type != UIA_MenuControlTypeId) continue;
    Node row = SelectedRow(root.node);
    if (!row) {
      unchosen = root.node;
      continue;
    }
    ElementDetails details;
    const bool opener = UiaReadElementDetails(row.Provider(), &details) == S_OK &&
                        details.expand == ExpandCollapseState_Expanded;
    if (!opener) return row;
    held = std::move(row);
  }
  if (held) return held;
  if (unchosen) return unchosen;
  if (!active_) return {};
  Client client;
  Node focus;
  if (client.FocusedElement(roots_[active_].node, &focus) != S_OK || !focus) return {};
  int type = 0;
  if (client.ControlType(focus, &type) != S_OK) return focus;
  if (type == UIA_MenuControlTypeId)
    if (Node row = SelectedRow(focus)) return row;
  // A container that answers no item of its own for the focus (a segmented
  // control) has it on its selected item; a combo box keeps it itself.
  if (type != UIA_ComboBoxControlTypeId &&
      client.WithPattern(focus, UIA_SelectionPatternId, [](IUnknown*) { return S_OK; }) == S_OK)
    if (Node item = SelectedRow(focus, kMaxSelectionItems)) return item;
  return focus;
}

std::vector<FrameWatch::DialogAbove> FrameWatch::DialogsAbove(const Node& focus) {
  std::vector<DialogAbove> dialogs;
  Client client;
  Node at = focus;
  for (std::size_t depth = 0; at && depth < kMaxAncestors; ++depth) {
    Node parent;
    if (client.Navigate(at, NavigateDirection_Parent, &parent) != S_OK || !parent) break;
    Snapshot snap;
    if (ReadSnapshot(at, &snap) == S_OK && IsDialog(snap)) {
      DialogAbove dialog{at, {}, {}, !snap.offscreen};
      if (ReadRuntimeId(at, &dialog.runtime_id) == S_OK && ReadRuntimeId(parent, &dialog.parent_id) == S_OK)
        dialogs.push_back(std::move(dialog));
    }
    at = std::move(parent);
  }
  return dialogs;
}

bool FrameWatch::Followed(const std::vector<int>& dialog) const {
  return std::any_of(dialogs_.begin(), dialogs_.end(), [&](const Dialog& d) { return d.runtime_id == dialog; });
}

void FrameWatch::FollowDialogs(std::vector<DialogAbove> entered, Changes* changes) {
  // Dialogs that closed leave their parent's children.
  Client client;
  for (auto it = dialogs_.begin(); it != dialogs_.end();) {
    bool offscreen = true;
    if (client.BoolProperty(it->node, UIA_IsOffscreenPropertyId, &offscreen) != S_OK || offscreen) {
      changes->parents.push_back(it->parent_id);
      changes->dialogs_closed.push_back(it->runtime_id);
      it = dialogs_.erase(it);
    } else {
      ++it;
    }
  }
  // Dialogs the focus entered join theirs.
  for (DialogAbove& dialog : entered) {
    if (Followed(dialog.runtime_id)) continue;
    changes->parents.push_back(dialog.parent_id);
    changes->dialogs_opened.push_back({dialog.node, dialog.runtime_id, nullptr, false});
    dialogs_.push_back({std::move(dialog.node), std::move(dialog.runtime_id), std::move(dialog.parent_id)});
  }
}

std::vector<Reading> FrameWatch::ReadAbove(const Node& node) {
  std::vector<Reading> above;
  Client client;
  Node at = node;
  while (at && above.size() < kMaxAncestors) {
    Reading parent;
    if (client.Navigate(at, NavigateDirection_Parent, &parent.node) != S_OK || !parent.node) break;
    if (ReadRuntimeId(parent.node, &parent.runtime_id) != S_OK || ReadSnapshot(parent.node, &parent.snap) != S_OK)
      break;
    // The focus's siblings come with their checked, selected and expanded
    // states, which change with it (a radio group, a list's rows).
    parent.has_children =
        ReadChildren(parent.node, &parent.children, kMaxFollowedChildren, /*choices=*/above.empty()) == S_OK;
    if (!parent.has_children) parent.children.clear();
    at = parent.node;
    above.push_back(std::move(parent));
  }
  return above;
}

FrameWatch::Changes FrameWatch::Step() {
  Changes changes;
  ReadWindows(&changes);
  Reading now;
  now.node = FocusNode();
  if (now.node && (ReadRuntimeId(now.node, &now.runtime_id) != S_OK || ReadSnapshot(now.node, &now.snap) != S_OK))
    now = Reading{};
  if (now.node && (InterfacesOf(now.snap) & kInterfaceText))
    now.has_text = ReadTextReading(now.node, &now.text) == S_OK;
  const bool moved = !focus_known_ || !SameElement(now, focus_);
  std::vector<DialogAbove> entered = moved && now.node ? DialogsAbove(now.node) : std::vector<DialogAbove>();
  // A dialog that has just opened reads offscreen until the frame that lays
  // it out, and its parent does not list it yet. The focus that moved into
  // it is taken at that frame, with the dialog shown: the bridge tells a
  // step after the window's thread has gone on, and would otherwise find the
  // dialog listed for its opening and then take it away with this step's
  // children, making a reader hear the dialog open as an object already
  // gone and then the window under it again.
  if (std::any_of(entered.begin(), entered.end(),
                  [&](const DialogAbove& dialog) { return !dialog.shown && !Followed(dialog.runtime_id); }))
    return changes;
  if (moved || !now.snap.SameAs(focus_.snap) || now.has_text != focus_.has_text || !(now.text == focus_.text))
    changes.focus_changed = true;
  std::vector<Reading> above = now.node ? ReadAbove(now.node) : std::vector<Reading>();
  changes.above_changed =
      !std::equal(above.begin(), above.end(), above_.begin(), above_.end(), [](const Reading& a, const Reading& b) {
        return SameElement(a, b) && a.snap.SameAs(b.snap) && a.has_children == b.has_children &&
               a.children == b.children;
      });
  if (changes.focus_changed || changes.above_changed) {
    changes.focus = now;
    changes.above = above;
  }
  above_ = std::move(above);
  FollowDialogs(std::move(entered), &changes);
  focus_ = std::move(now);
  focus_known_ = true;
  return changes;
}

void Tell(Tree& tree, const FrameWatch::Changes& changes) {
  if (changes.windows) tree.WindowsChanged();
  for (const std::vector<int>& parent : changes.parents) tree.ChildrenChanged(parent);
  if (changes.active_changed) tree.SetActiveWindow(changes.active);
  for (const std::vector<int>& dialog : changes.dialogs_closed) tree.DialogClosed(dialog);
  for (const WindowRoot& dialog : changes.dialogs_opened) tree.DialogOpened(dialog.node, dialog.runtime_id);
  if (changes.focus_changed || changes.above_changed) tree.Focus(changes.focus, changes.above);
}

}  // namespace uia::atspi
