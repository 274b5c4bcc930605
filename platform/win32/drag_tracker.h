// The drop targets a drag moves over, shared by the backends' drag loops:
// enters, moves and leaves as the window under the pointer changes; and the
// data object of a file list dragged in from another program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ole.h"

namespace win32::detail {

// A data object offering another program's file list (CF_HDROP in global
// memory, for every drop target that asks). fetch runs once, when a target
// first asks for the list; an empty list then offers nothing. The caller
// gets one reference.
IDataObject* NewFileListData(std::function<std::vector<std::wstring>()> fetch);

// Runs on the calling thread; the targets are the registered targets of the
// top-level windows under the points given.
class DragTracker {
 public:
  DragTracker(IDataObject* data, DWORD allowed) : data_(data), allowed_(allowed) {}
  ~DragTracker();
  DragTracker(const DragTracker&) = delete;
  DragTracker& operator=(const DragTracker&) = delete;
  // The effect the target under pt answers (within the allowed ones).
  DWORD Move(POINT pt, DWORD keys);
  void Leave();
  // Drops at pt when the target accepted the last move (true, with the
  // effect); else leaves (false).
  bool Drop(POINT pt, DWORD keys, DWORD* effect);
  bool took_part() const { return took_part_; }
  DWORD last() const { return last_; }

 private:
  IDataObject* data_;
  DWORD allowed_;
  IDropTarget* target_ = nullptr;
  DWORD last_ = DROPEFFECT_NONE;
  bool took_part_ = false;
};

}  // namespace win32::detail
