// The X11 backend's selection client: its own X connection, an unmapped
// window and a thread that serve the program's CLIPBOARD and drag data to
// other clients (INCR for large data), read theirs (bounded, with time-outs),
// count the CLIPBOARD's owner changes (XFixes), and carry the source side of
// XDND drags (XdndSelection, XdndStatus and XdndFinished come back here).
//
// Internal to the x11 folder: the backend owns one and forwards to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {
struct ClipboardContents;
}

namespace win32::x11 {

// file:// lines of a text/uri-list (comments and other schemes skipped,
// other hosts than localhost refused, %-escapes decoded; a %00 drops the
// line), at most max_paths paths. True when any path came out.
bool ParseUriList(std::string_view list, std::vector<std::wstring>* out, std::size_t max_paths = 4096);
// The text/uri-list of paths: file:// URIs, percent-encoded, CRLF after each.
std::string UriListOf(const std::vector<std::wstring>& files);

// The bytes Xlib stores for `items` items of a property of `format`: one
// per format-8 item, a short per format-16 item and a long per format-32 item
// (8 bytes on 64-bit systems, twice what the protocol carries). SIZE_MAX,
// which fits nothing, for any other format or when the product overflows.
std::size_t StoredPropertyBytes(int format, unsigned long items);
// Whether one more piece of another client's data may be kept: its stored
// bytes added to the `stored` bytes already kept stay within `limit`. A
// `stored` at or past the limit leaves room for an empty piece only.
bool PieceFits(std::size_t stored, std::size_t limit, int format, unsigned long items);

// What a drop target answered an XDND source (XdndStatus and XdndFinished).
struct DndReply {
  unsigned long target = 0;  // the window that answered
  bool status = false;       // an XdndStatus arrived
  bool accepted = false;     // ... and it accepts the drop
  unsigned long action = 0;  // the action it accepts (an atom)
  bool finished = false;     // an XdndFinished arrived
  bool succeeded = false;    // ... and it took the data
};

class SelectionClient {
 public:
  // Connects to the display named display_name; null when that fails.
  static std::unique_ptr<SelectionClient> Open(const char* display_name);
  ~SelectionClient();
  SelectionClient(const SelectionClient&) = delete;
  SelectionClient& operator=(const SelectionClient&) = delete;

  // The program put something on the clipboard: take CLIPBOARD and answer
  // other clients from the core's contents.
  void TakeClipboard();
  // The contents of another client's CLIPBOARD (text and file list read
  // now, the list of its other targets kept for ForeignFormat); false when
  // the program owns it. Nobody owning it gives true with empty contents.
  // The whole read ends within 3 s (each answer within 2 s); an owner that
  // does not finish by then, or reads abandoned, give true with empty
  // contents and the last error ERROR_TIMEOUT.
  bool ReadForeign(ClipboardContents* out);
  // A bitmap (image/bmp less its file header) or registered format (the
  // target of its name) of the owner last read by ReadForeign; with bytes
  // null, only whether it is offered. The fetch ends with the 3 s of that
  // read (false and ERROR_TIMEOUT when it gave up on the owner).
  bool ForeignFormat(UINT format, std::vector<std::uint8_t>* bytes);
  // Owner changes of CLIPBOARD made by other clients, after a round trip.
  DWORD OwnerChanges();

  // ---- XDND source ----
  // The window that speaks for the program's drags (the XDND source window).
  unsigned long DragWindow() const;
  // Owns XdndSelection with the uri-list to serve for the drag; an empty
  // list gives the selection up.
  void OfferDrag(std::string uri_list);
  // Clears the recorded replies, then sends one XDND message from the drag
  // window to target (data.l[0] is filled with the drag window).
  void SendDnd(unsigned long target, unsigned long message_type, const long (&data)[5]);
  // The replies recorded since the last SendDnd of an XdndEnter.
  DndReply Reply();
  // Waits until pred holds for the replies or timeout_ms passes.
  DndReply WaitReply(bool (*pred)(const DndReply&), int timeout_ms);

  // ---- XDND target and shared pieces ----
  // Sends a client message of format 32 to window `to` as it is.
  void SendMessage(unsigned long to, unsigned long message_type, const long (&data)[5]);
  // The atom of a name (made when missing).
  unsigned long Intern(const char* name);
  // Up to max atoms of a window's ATOM property (another client's: bounded).
  std::vector<unsigned long> AtomList(unsigned long window, unsigned long property, std::size_t max);
  // The XDND-aware window under a screen point, searched from the top-level
  // window there down (0 when none), with the protocol version it states.
  unsigned long AwareWindowAt(POINT screen, int* version);

  // Reads selection as target from its owner for requestor time `time`
  // (at most limit bytes, INCR accepted, 2 s without progress or 3 s in all
  // end it).
  bool Convert(unsigned long selection, unsigned long target, unsigned long time, std::size_t limit,
               std::string* bytes);

  struct State;

 private:
  explicit SelectionClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace win32::x11
