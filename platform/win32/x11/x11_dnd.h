// XDND with other X clients: drags of theirs played to the drop targets of
// the program's windows (target side), and the program's file drags offered
// to their windows (source side). Files travel as text/uri-list through the
// XdndSelection; every message and conversion goes through the selection
// client's connection.
//
// Internal to the x11 folder: the backend's event loop and drag loop call
// these.
#pragma once

#include <memory>

#include "platform/win32/types.h"

namespace win32 {
class IDataObject;
}

namespace win32::x11 {

class SelectionClient;

// The drag another client runs over the program's windows (one at a time).
class XdndTarget {
 public:
  explicit XdndTarget(SelectionClient* selection);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;

  // The atoms of XdndAware and of the protocol's version, for the backend
  // to mark its top-level windows as targets.
  unsigned long AwareAtom() const { return aware_; }
  static constexpr long kVersion = 5;
  // Whether message_type is one of the target's messages.
  bool Handles(unsigned long message_type) const;
  // One XDND message sent to the program's X window `window`: runs the drop
  // targets (on the calling thread) and answers the source.
  void Handle(unsigned long window, unsigned long message_type, const long (&data)[5]);

  struct Drag;

 private:
  SelectionClient* selection_;
  unsigned long aware_, enter_, position_, leave_, drop_, status_, finished_, type_list_, uri_list_;
  unsigned long actions_[3];  // XdndActionCopy, Move and Link
  std::unique_ptr<Drag> drag_;
};

// The program's drag of a file list, offered to other clients' windows.
class XdndSource {
 public:
  XdndSource(SelectionClient* selection, IDataObject* data, DWORD allowed);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // The data holds a file list (nothing else is offered to other clients).
  bool offers() const { return offers_; }
  bool over_target() const { return target_ != 0; }
  // The pointer is at pt over another client's XDND window of the given
  // version: enters it (leaving the one before), tells it the position and
  // answers the effect it accepts.
  DWORD Move(unsigned long window, int version, POINT pt);
  // The pointer left the target (or the drag was cancelled).
  void Leave();
  // Drops on the target: true with the effect when it took the data.
  bool Drop(DWORD* effect);

 private:
  SelectionClient* selection_;
  DWORD allowed_;
  bool offers_ = false;
  unsigned long target_ = 0;
  int version_ = 0;
  bool accepted_ = false;
  unsigned long action_ = 0;
  unsigned long enter_, position_, leave_, drop_, uri_list_;
  unsigned long actions_[3];  // XdndActionCopy, Move and Link
};

}  // namespace win32::x11
