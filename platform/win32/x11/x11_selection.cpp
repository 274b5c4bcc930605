// The selection client: a second X connection with an unmapped window and a
// thread of its own, so that other clients get the program's clipboard and
// drag data whether or not its UI thread is pumping.
//
// Every use of the connection holds the state's lock. The thread waits on the
// connection without it and then handles what arrived; a caller waiting for a
// reply (a conversion, an XDND answer) handles the other events itself while
// it waits, so requests from other clients are served meanwhile.
//
// Sections:
//   Limits, Latin-1 and URI lists
//   The connection's state and its events
//   Serving other clients
//   Reading from other clients
//   Opening and closing
//   The clipboard
//   Drag and drop
#include "platform/win32/x11/x11_selection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "base/utf.h"
#include "platform/win32/backend.h"
#include "platform/win32/clipboard_formats.h"
#include "platform/win32/ole.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11_connection.h"

// The X headers come last: their macros (None, Bool, Status ...) would
// otherwise rename words in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace win32::x11 {
namespace {

// ---- Limits, Latin-1 and URI lists ----

using Clock = std::chrono::steady_clock;

// Bounds on what other clients hand us.
constexpr std::size_t kTextLimit = 16u << 20;             // text and file lists (UTF-8 bytes)
constexpr std::size_t kMediaLimit = 512u << 20;           // any other format
constexpr std::size_t kBmpHeader = 14;                    // image/bmp's file header, not in a DIB
constexpr std::size_t kMaxTargets = 256;                  // targets looked at per owner
constexpr auto kNoProgress = std::chrono::seconds(2);     // an owner that stops answering
// One whole read, whatever the owner does: an owner that keeps handing over
// small pieces slowly must not hold the reading thread for long.
constexpr auto kWholeRead = std::chrono::seconds(3);
constexpr auto kStaleTransfer = std::chrono::seconds(5);  // a requestor that stops reading
// Data larger than this goes out in INCR pieces of this size.
constexpr std::size_t kChunk = 256u << 10;
// INCR transfers kept open at once, per requestor window and in all: each
// holds its own converted copy of the data, so a client asking again and
// again without reading is refused instead of filling our memory.
constexpr std::size_t kTransfersPerRequestor = 4;
constexpr std::size_t kTransfers = 16;

// Latin-1 bytes (the STRING target) to UTF-16 units, and back with '?' for
// what Latin-1 cannot hold.
std::wstring FromLatin1(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
  return out;
}
std::string ToLatin1(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t u : text) {
    if (u >= 0xDC00 && u <= 0xDFFF) continue;  // the second half of a pair: one '?' for both
    out.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
  }
  return out;
}

std::string AsciiLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool ParseUriList(std::string_view list, std::vector<std::wstring>* out, std::size_t max_paths) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::size_t before = out->size();
  while (!list.empty() && out->size() - before < max_paths) {
    std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    constexpr std::string_view kScheme = "file://";
    if (line.substr(0, kScheme.size()) != kScheme) continue;
    line.remove_prefix(kScheme.size());
    std::size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    std::string_view host = line.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;  // another machine's file
    line.remove_prefix(slash);
    std::string path;
    bool bad = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '%') {
        path.push_back(line[i]);
        continue;
      }
      int h = i + 2 < line.size() ? hex(line[i + 1]) : -1, l = i + 2 < line.size() ? hex(line[i + 2]) : -1;
      if (h < 0 || l < 0 || (h == 0 && l == 0)) {
        bad = true;
        break;
      }
      path.push_back(static_cast<char>(h * 16 + l));
      i += 2;
    }
    if (!bad) out->push_back(vx::Utf8ToUtf16(path));
  }
  return out->size() > before;
}

std::string UriListOf(const std::vector<std::wstring>& files) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::wstring& f : files) {
    out += "file://";
    for (unsigned char c : vx::Utf16ToUtf8(f)) {
      if (std::isalnum(c) || std::strchr("/-_.~", c)) {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
    out += "\r\n";
  }
  return out;
}

std::size_t StoredPropertyBytes(int format, unsigned long items) {
  std::size_t unit;
  switch (format) {
    case 8: unit = 1; break;
    case 16: unit = sizeof(short); break;
    case 32: unit = sizeof(long); break;
    default: return SIZE_MAX;
  }
  if (items > SIZE_MAX / unit) return SIZE_MAX;
  return static_cast<std::size_t>(items) * unit;
}

bool PieceFits(std::size_t stored, std::size_t limit, int format, unsigned long items) {
  if (items == 0) return true;
  const std::size_t room = stored < limit ? limit - stored : 0;
  const std::size_t bytes = StoredPropertyBytes(format, items);
  return bytes != SIZE_MAX && bytes <= room;
}

// ---- The connection's state and its events ----

struct SelectionClient::State {
  // An INCR transfer to another client, one piece per deletion of its
  // property (a member type, so that no field of the state has a type of
  // the anonymous namespace).
  struct Outgoing {
    ::Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::string bytes;
    std::size_t offset = 0;
    Clock::time_point last;
  };

  Display* dpy = nullptr;
  ::Window window = 0;
  int wake_fd = -1;
  // The server going away is recorded here rather than ending the process.
  std::unique_ptr<ConnectionWatch> connection;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::mutex mu;
  bool xfixes = false;
  int xfixes_event = 0;
  // The bits of a resource id that its client chooses (the rest tell the
  // client); 0, each window a client of its own, when it cannot be told.
  unsigned long id_mask = 0;
  Atom clipboard, targets, incr, utf8_string, text_utf8, uri_list, gnome_files, transfer, xdnd_selection,
      xdnd_status, xdnd_finished, xdnd_enter, xdnd_position, xdnd_drop;
  // Guarded by mu:
  bool owned = false;                        // CLIPBOARD is ours
  DWORD owner_changes = 0;                   // by other clients
  std::vector<std::string> foreign_targets;  // of the owner last read
  std::string drag_list;                     // the uri-list of a running drag
  DndReply reply;
  std::vector<Outgoing> outgoing;
  // The end of the read of another client's clipboard that began when the
  // clipboard was last opened (ReadForeign); formats fetched later share it.
  Clock::time_point read_deadline{};
  // A read of that clipboard gave up on its owner: later fetches from the
  // same owner give up at once.
  bool read_gave_up = false;

  // Once the server has gone nothing touches the connection again: Xlib's
  // state after the loss is fit for nothing (another thread's next call on it
  // can wait for ever). Every caller checks this under mu.
  bool Lost() const { return connection && connection->Lost(); }

  // The descriptor a wait polls: the connection, or none once it is lost
  // (a closed connection would be readable for ever).
  int PollFd() const { return Lost() ? -1 : ConnectionNumber(dpy); }

  // Wakes the thread when Xlib has read events into its queue while a
  // caller waited for a reply: a poll on the connection would miss them.
  void NoteQueued() {
    if (XQLength(dpy) > 0) {
      std::uint64_t one = 1;
      if (write(wake_fd, &one, sizeof one) < 0) {
        // The counter is full: a wake-up is already pending.
      }
    }
  }

  // A client message of format 32 to window `to`.
  void Send(::Window to, Atom message_type, const long (&data)[5]) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = message_type;
    ev.xclient.format = 32;
    for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = data[i];
    XSendEvent(dpy, to, False, NoEventMask, &ev);
    XFlush(dpy);
  }

  void Drain() {
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      Handle(ev);
    }
  }

  // Waits (handling every other event) for an event that pred accepts,
  // until deadline.
  template <class Pred>
  bool WaitFor(Pred pred, XEvent* out, Clock::time_point deadline) {
    for (;;) {
      while (XPending(dpy) > 0) {
        XNextEvent(dpy, out);
        if (pred(*out)) return true;
        Handle(*out);
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || Lost() || ClipboardReadsAbandoned()) return false;
      pollfd p{PollFd(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  }

  void Handle(XEvent& ev) {
    if (xfixes && ev.type == xfixes_event + XFixesSelectionNotify) {
      const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
      if (n.selection == clipboard && n.owner != window) ++owner_changes;
      return;
    }
    switch (ev.type) {
      case SelectionRequest:
        Serve(ev.xselectionrequest);
        break;
      case SelectionClear:
        if (ev.xselectionclear.selection == clipboard) owned = false;
        if (ev.xselectionclear.selection == xdnd_selection) drag_list.clear();
        break;
      case PropertyNotify:
        if (ev.xproperty.state == PropertyDelete) Continue(ev.xproperty.window, ev.xproperty.atom);
        break;
      case DestroyNotify: {
        // A requestor window that went away frees its transfers at once.
        const ::Window gone = ev.xdestroywindow.window;
        outgoing.erase(std::remove_if(outgoing.begin(), outgoing.end(),
                                      [gone](const Outgoing& o) { return o.requestor == gone; }),
                       outgoing.end());
        break;
      }
      case ClientMessage:
        if (ev.xclient.window != window || ev.xclient.format != 32) break;
        if (ev.xclient.message_type == xdnd_status) {
          reply.target = static_cast<unsigned long>(ev.xclient.data.l[0]);
          reply.status = true;
          reply.accepted = (ev.xclient.data.l[1] & 1) != 0;
          reply.action = static_cast<unsigned long>(ev.xclient.data.l[4]);
        } else if (ev.xclient.message_type == xdnd_finished) {
          reply.target = static_cast<unsigned long>(ev.xclient.data.l[0]);
          reply.finished = true;
          reply.succeeded = (ev.xclient.data.l[1] & 1) != 0;
          if (ev.xclient.data.l[2]) reply.action = static_cast<unsigned long>(ev.xclient.data.l[2]);
        }
        break;
      default:
        break;
    }
  }

  // ---- Serving other clients ----
  // Answers another client's conversion from the core's clipboard or the
  // running drag's file list. Only a conversion that will be served copies
  // the clipboard: the targets and the refusals are answered from its outline.
  void Serve(const XSelectionRequestEvent& req) {
    Atom property = req.property == None ? req.target : req.property;
    // A new request on the property of a running transfer ends that one.
    const std::size_t running = outgoing.size();
    outgoing.erase(std::remove_if(outgoing.begin(), outgoing.end(),
                                  [&](const Outgoing& o) { return o.requestor == req.requestor && o.property == property; }),
                   outgoing.end());
    if (outgoing.size() != running) Unwatch(req.requestor);
    // Requests that keep the thread busy do not keep stale transfers.
    DropStaleTransfers();
    const Room room = RoomFor(req.requestor);
    const bool transfer_fits = room.fits;
    std::vector<Atom> offered;
    std::string bytes;
    bool have = false;
    if (req.selection == clipboard && owned) {
      // When no transfer may start, a form that cannot fit in one piece is
      // refused without converting it: each takes at least a byte for every
      // two UTF-16 units of its text or paths.
      const ClipboardOutline outline = OutlineClipboard(2 * kChunk + 2);
      offered.push_back(targets);
      if (outline.has_text) offered.insert(offered.end(), {utf8_string, text_utf8, XA_STRING});
      if (outline.has_files) offered.insert(offered.end(), {uri_list, gnome_files});
      const bool text_may = outline.has_text && (transfer_fits || outline.text_units / 2 <= kChunk) &&
                            (req.target == utf8_string || req.target == text_utf8 || req.target == XA_STRING);
      const bool files_may = outline.has_files && (transfer_fits || outline.path_units / 2 <= kChunk) &&
                             (req.target == uri_list || req.target == gnome_files);
      ClipboardContents mine;
      if (text_may || files_may) mine = ClipboardSnapshot(text_may, files_may);
      if (text_may && mine.has_text && (req.target == utf8_string || req.target == text_utf8)) {
        bytes = vx::Utf16ToUtf8(mine.text);
        have = true;
      } else if (text_may && mine.has_text && req.target == XA_STRING) {
        bytes = ToLatin1(mine.text);
        have = true;
      } else if (files_may && mine.has_files && req.target == uri_list) {
        bytes = UriListOf(mine.files);
        have = true;
      } else if (files_may && mine.has_files && req.target == gnome_files) {
        // "copy", then one URI a line.
        bytes = "copy";
        std::string list = UriListOf(mine.files);
        for (std::size_t at = 0; at < list.size();) {
          std::size_t end = list.find("\r\n", at);
          bytes += '\n';
          bytes.append(list, at, end - at);
          at = end + 2;
        }
        have = true;
      }
    } else if (req.selection == xdnd_selection && !drag_list.empty()) {
      offered = {targets, uri_list};
      if (req.target == uri_list) {
        bytes = drag_list;
        have = true;
      }
    }
    bool served = false;
    if (req.target == targets && !offered.empty()) {
      XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      served = true;
    } else if (have && bytes.size() <= kChunk) {
      served = true;
      XChangeProperty(dpy, req.requestor, property, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    } else if (have && transfer_fits) {
      // INCR: the size now, then a piece each time the requestor deletes
      // the property; its deletions (and its window's end) must reach us
      // before the notify does.
      served = true;
      if (room.gives_way < outgoing.size()) {
        const ::Window ended = outgoing[room.gives_way].requestor;
        outgoing.erase(outgoing.begin() + static_cast<std::ptrdiff_t>(room.gives_way));
        Unwatch(ended);
      }
      XSelectInput(dpy, req.requestor, PropertyChangeMask | StructureNotifyMask);
      long size = static_cast<long>(bytes.size());
      XChangeProperty(dpy, req.requestor, property, incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&size), 1);
      outgoing.push_back(Outgoing{req.requestor, property, req.target, std::move(bytes), 0, Clock::now()});
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = req.requestor;
    notify.xselection.selection = req.selection;
    notify.xselection.target = req.target;
    notify.xselection.property = served ? property : None;
    notify.xselection.time = req.time;
    XSendEvent(dpy, req.requestor, False, NoEventMask, &notify);
    XFlush(dpy);
  }

  // The requestor of an INCR transfer deleted its property: the next piece,
  // or the empty one that ends the transfer.
  void Continue(::Window requestor, Atom property) {
    auto it = std::find_if(outgoing.begin(), outgoing.end(), [&](const Outgoing& o) {
      return o.requestor == requestor && o.property == property;
    });
    if (it == outgoing.end()) return;
    std::size_t n = std::min(kChunk, it->bytes.size() - it->offset);
    XChangeProperty(dpy, requestor, property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes.data() + it->offset), static_cast<int>(n));
    it->offset += n;
    it->last = Clock::now();
    if (n == 0) {
      outgoing.erase(it);
      Unwatch(requestor);
    }
    XFlush(dpy);
  }

  // Whether one more INCR transfer to requestor may start, and which running
  // one gives way to it (an index of outgoing; none when it is past the end).
  struct Room {
    bool fits = false;
    std::size_t gives_way = SIZE_MAX;
  };
  // The open transfers stay within their bounds, per requestor window and in
  // all. When all are taken, requestors are served fairly: a client whose
  // windows hold fewer transfers than another client's by two or more takes
  // the place of that client's transfer that has waited longest, so a client
  // asking again and again without reading cannot keep every other from
  // being served. No client gives way to one that would then hold more.
  Room RoomFor(::Window requestor) const {
    const auto to_requestor = std::count_if(outgoing.begin(), outgoing.end(),
                                            [requestor](const Outgoing& o) { return o.requestor == requestor; });
    if (static_cast<std::size_t>(to_requestor) >= kTransfersPerRequestor) return {};
    if (outgoing.size() < kTransfers) return {true};
    const unsigned long asking = ClientOf(requestor);
    std::map<unsigned long, std::size_t> held;  // transfers by client
    for (const Outgoing& o : outgoing) ++held[ClientOf(o.requestor)];
    const std::size_t mine = held.count(asking) ? held[asking] : 0;
    auto most = std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most->first == asking || most->second < mine + 2) return {};
    Room room{true};
    for (std::size_t i = 0; i < outgoing.size(); ++i)
      if (ClientOf(outgoing[i].requestor) == most->first &&
          (room.gives_way == SIZE_MAX || outgoing[i].last < outgoing[room.gives_way].last))
        room.gives_way = i;
    return room;
  }

  // The client a window belongs to: the server gives each client a base for
  // the ids it makes, the bits outside the id mask it announced at setup.
  unsigned long ClientOf(::Window window) const { return window & ~id_mask; }

  // Stops following a requestor's properties once no transfer to it is left.
  void Unwatch(::Window requestor) {
    bool more = std::any_of(outgoing.begin(), outgoing.end(),
                            [requestor](const Outgoing& o) { return o.requestor == requestor; });
    if (!more) XSelectInput(dpy, requestor, NoEventMask);
  }

  void DropStaleTransfers() {
    auto now = Clock::now();
    for (auto it = outgoing.begin(); it != outgoing.end();) {
      if (now - it->last > kStaleTransfer) {
        ::Window requestor = it->requestor;
        it = outgoing.erase(it);
        Unwatch(requestor);
      } else {
        ++it;
      }
    }
  }

  // ---- Reading from other clients ----
  // One property read off our window, deleting it, as one more piece after
  // `stored` bytes already kept. Items of format 32 come as longs. False when
  // it is missing or its bytes as stored would pass limit.
  bool TakeProperty(std::size_t stored, std::size_t limit, std::string* bytes, Atom* type, int* format) {
    bytes->clear();
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The request counts 32-bit units; a piece that fits asks for no more.
    const std::size_t room = stored < limit ? limit - stored : 0;
    const long units = static_cast<long>(std::min<std::size_t>(room / 4 + 1, LONG_MAX));
    bool ok = XGetWindowProperty(dpy, window, transfer, 0, units, True, AnyPropertyType, type, format, &items, &after,
                                 &data) == Success &&
              *type != None;
    if (ok && after == 0 && data && items > 0 && PieceFits(stored, limit, *format, items))
      bytes->assign(reinterpret_cast<const char*>(data), StoredPropertyBytes(*format, items));
    else
      ok = ok && after == 0 && items == 0;
    if (data) XFree(data);
    if (!ok) XDeleteProperty(dpy, window, transfer);
    return ok;
  }

  // The end of the wait for an owner's next answer: 2 s, and never past the
  // whole read's end.
  static Clock::time_point NextAnswerBy(Clock::time_point whole_end) {
    return std::min(Clock::now() + kNoProgress, whole_end);
  }

  // Reads selection as target into bytes (items of want_format), all of it
  // by whole_end. gave_up, when given, tells an owner that refused from one
  // that did not answer in time (or a read abandoned on the way).
  bool Convert(Atom selection, Atom target, Time time, std::size_t limit, std::string* bytes, int want_format,
               Clock::time_point whole_end, bool* gave_up = nullptr) {
    bytes->clear();
    if (gave_up) *gave_up = true;
    if (ClipboardReadsAbandoned() || Clock::now() >= whole_end) return false;
    XDeleteProperty(dpy, window, transfer);
    XConvertSelection(dpy, selection, target, transfer, window, time);
    XFlush(dpy);
    XEvent ev;
    bool answered = WaitFor(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == selection &&
                 e.xselection.target == target;
        },
        &ev, NextAnswerBy(whole_end));
    if (!answered) return false;
    if (gave_up) *gave_up = false;
    if (ev.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    if (!TakeProperty(0, limit, bytes, &type, &format)) return false;
    if (type != incr) return format == want_format;
    // INCR: each new value of the property is a piece; an empty one ends it.
    bytes->clear();
    std::string piece;
    for (;;) {
      bool arrived = WaitFor(
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == transfer &&
                   e.xproperty.state == PropertyNewValue;
          },
          &ev, NextAnswerBy(whole_end));
      if (!arrived) {
        if (gave_up) *gave_up = true;
        bytes->clear();
        return false;
      }
      if (!TakeProperty(bytes->size(), limit, &piece, &type, &format)) {
        bytes->clear();
        return false;
      }
      if (piece.empty()) return true;
      if (format != want_format) {
        bytes->clear();
        return false;
      }
      bytes->append(piece);
    }
  }
};

// ---- Opening and closing ----

std::unique_ptr<SelectionClient> SelectionClient::Open(const char* display_name) {
  Display* dpy = XOpenDisplay(display_name);
  if (!dpy) return nullptr;
  auto s = std::make_unique<State>();
  s->dpy = dpy;
  // Xlib's public display record keeps the resource-id mask of the
  // connection setup unnamed (the fourth private field, as its macros lay it
  // out); the mask is the same for every client of the server.
  const unsigned long mask = reinterpret_cast<_XPrivDisplay>(dpy)->private4;
  // A mask is the low bits of an id up to some bit; anything else is not trusted.
  if (mask != 0 && (mask & (mask + 1)) == 0) s->id_mask = mask;
  auto atom = [dpy](const char* name) { return XInternAtom(dpy, name, False); };
  s->clipboard = atom("CLIPBOARD");
  s->targets = atom("TARGETS");
  s->incr = atom("INCR");
  s->utf8_string = atom("UTF8_STRING");
  s->text_utf8 = atom("text/plain;charset=utf-8");
  s->uri_list = atom("text/uri-list");
  s->gnome_files = atom("x-special/gnome-copied-files");
  s->transfer = atom("VESK_SELECTION");
  s->xdnd_selection = atom("XdndSelection");
  s->xdnd_status = atom("XdndStatus");
  s->xdnd_finished = atom("XdndFinished");
  s->xdnd_enter = atom("XdndEnter");
  s->xdnd_position = atom("XdndPosition");
  s->xdnd_drop = atom("XdndDrop");
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  a.override_redirect = True;
  s->window = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask | CWOverrideRedirect, &a);
  int error_base = 0;
  s->xfixes = XFixesQueryExtension(dpy, &s->xfixes_event, &error_base) == True;
  if (s->xfixes) {
    int major = 5, minor = 0;
    XFixesQueryVersion(dpy, &major, &minor);
    XFixesSelectSelectionInput(dpy, s->window, s->clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  XSync(dpy, False);
  s->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s->connection = std::make_unique<ConnectionWatch>(dpy, s->wake_fd);
  State* raw = s.get();
  s->thread = std::thread([raw] {
    while (!raw->stop.load()) {
      pollfd fds[2] = {{raw->PollFd(), POLLIN, 0}, {raw->wake_fd, POLLIN, 0}};
      poll(fds, 2, 500);
      std::lock_guard lock(raw->mu);
      std::uint64_t drained;
      while (read(raw->wake_fd, &drained, sizeof drained) > 0) {
      }
      if (raw->Lost()) continue;
      raw->Drain();
      raw->DropStaleTransfers();
    }
  });
  return std::unique_ptr<SelectionClient>(new SelectionClient(std::move(s)));
}

SelectionClient::SelectionClient(std::unique_ptr<State> state) : state_(std::move(state)) {}

SelectionClient::~SelectionClient() {
  state_->stop.store(true);
  std::uint64_t one = 1;
  if (write(state_->wake_fd, &one, sizeof one) < 0) {
    // A wake-up is already pending.
  }
  state_->thread.join();
  // A lost connection is left as it is (see State::Lost).
  if (!state_->Lost()) {
    XDestroyWindow(state_->dpy, state_->window);
    XCloseDisplay(state_->dpy);
  }
  close(state_->wake_fd);
}

// ---- The clipboard ----

void SelectionClient::TakeClipboard() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return;
  XSetSelectionOwner(s.dpy, s.clipboard, s.window, CurrentTime);
  s.owned = XGetSelectionOwner(s.dpy, s.clipboard) == s.window;
  s.NoteQueued();
}

bool SelectionClient::ReadForeign(ClipboardContents* out) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return false;
  ::Window owner = XGetSelectionOwner(s.dpy, s.clipboard);
  if (owner == s.window && s.owned) {
    s.NoteQueued();
    return false;
  }
  s.foreign_targets.clear();
  *out = ClipboardContents{};
  s.read_deadline = Clock::now() + kWholeRead;
  s.read_gave_up = false;
  if (owner == None) {
    s.NoteQueued();
    return true;
  }
  // An owner that does not answer in time gives nothing at all, whatever it
  // answered before: the caller learns it from the last error.
  bool gave_up = false;
  auto give_up = [&] {
    s.foreign_targets.clear();
    *out = ClipboardContents{};
    s.read_gave_up = true;
    SetLastError(ERROR_TIMEOUT);
    s.NoteQueued();
    return true;
  };
  // What the owner offers; an owner that does not say is asked for text and
  // files anyway.
  std::string raw;
  std::vector<Atom> offered;
  if (s.Convert(s.clipboard, s.targets, CurrentTime, kMaxTargets * sizeof(long) * 4, &raw, 32, s.read_deadline,
                &gave_up)) {
    const auto* atoms = reinterpret_cast<const long*>(raw.data());
    for (std::size_t i = 0; i < raw.size() / sizeof(long) && offered.size() < kMaxTargets; ++i)
      if (atoms[i] != None) offered.push_back(static_cast<Atom>(atoms[i]));
  } else if (gave_up) {
    return give_up();
  } else {
    offered = {s.utf8_string, s.uri_list};
  }
  std::vector<char*> names(offered.size(), nullptr);
  if (!offered.empty() && XGetAtomNames(s.dpy, offered.data(), static_cast<int>(offered.size()), names.data())) {
    for (char* name : names) {
      if (name) s.foreign_targets.emplace_back(name);
      if (name) XFree(name);
    }
  }
  auto offers = [&](Atom a) { return std::find(offered.begin(), offered.end(), a) != offered.end(); };
  // Each target the owner offers, read in full by the whole read's end.
  std::string bytes;
  auto read = [&](Atom target) {
    return !gave_up && offers(target) &&
           s.Convert(s.clipboard, target, CurrentTime, kTextLimit, &bytes, 8, s.read_deadline, &gave_up);
  };
  if (read(s.utf8_string) || read(s.text_utf8)) {
    out->has_text = true;
    out->text = vx::Utf8ToUtf16(bytes);
  } else if (read(XA_STRING)) {
    out->has_text = true;
    out->text = FromLatin1(bytes);
  }
  if (read(s.uri_list)) out->has_files = ParseUriList(bytes, &out->files);
  if (gave_up) return give_up();
  s.NoteQueued();
  return true;
}

bool SelectionClient::ForeignFormat(UINT format, std::vector<std::uint8_t>* bytes) {
  std::string name;
  bool bitmap = format == CF_DIB || format == CF_DIBV5;
  if (bitmap) {
    name = "image/bmp";
  } else {
    wchar_t units[256];
    int n = GetClipboardFormatNameW(format, units, 256);
    if (n <= 0) return false;
    name = vx::Utf16ToUtf8(std::wstring_view(units, static_cast<std::size_t>(n)));
    // Virtual files are an OLE clipboard's; no X client offers them.
    std::string lower = AsciiLower(name);
    if (lower == "filegroupdescriptorw" || lower == "filecontents") return false;
  }
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost() || std::find(s.foreign_targets.begin(), s.foreign_targets.end(), name) == s.foreign_targets.end())
    return false;
  if (!bytes) return true;
  Atom target = XInternAtom(s.dpy, name.c_str(), True);
  std::string data;
  // The format is fetched within the read that began when the clipboard was
  // opened; once a fetch from this owner gave up, the others do too.
  bool gave_up = s.read_gave_up;
  bool ok = target != None && !gave_up &&
            s.Convert(s.clipboard, target, CurrentTime, kMediaLimit + (bitmap ? kBmpHeader : 0), &data, 8,
                      s.read_deadline, &gave_up);
  if (gave_up) {
    s.read_gave_up = true;
    SetLastError(ERROR_TIMEOUT);
  }
  s.NoteQueued();
  if (!ok) return false;
  std::size_t skip = 0;
  if (bitmap) {
    // A BMP file: "BM" and the file header before the bitmap itself.
    if (data.size() <= kBmpHeader || data[0] != 'B' || data[1] != 'M') return false;
    skip = kBmpHeader;
  }
  bytes->assign(data.begin() + static_cast<std::ptrdiff_t>(skip), data.end());
  return true;
}

DWORD SelectionClient::OwnerChanges() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return s.owner_changes;
  XSync(s.dpy, False);
  s.Drain();
  return s.owner_changes;
}

// ---- Drag and drop ----

unsigned long SelectionClient::DragWindow() const { return state_->window; }

void SelectionClient::OfferDrag(std::string uri_list) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return;
  s.drag_list = std::move(uri_list);
  XSetSelectionOwner(s.dpy, s.xdnd_selection, s.drag_list.empty() ? None : s.window, CurrentTime);
  XFlush(s.dpy);
  s.NoteQueued();
}

void SelectionClient::SendDnd(unsigned long target, unsigned long message_type, const long (&data)[5]) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return;
  s.Drain();
  if (message_type == s.xdnd_enter) s.reply = DndReply{};
  if (message_type == s.xdnd_position) s.reply.status = false;
  if (message_type == s.xdnd_drop) s.reply.finished = false;
  long from_us[5] = {static_cast<long>(s.window), data[1], data[2], data[3], data[4]};
  s.Send(target, message_type, from_us);
  s.NoteQueued();
}

DndReply SelectionClient::Reply() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return s.reply;
  s.Drain();
  return s.reply;
}

DndReply SelectionClient::WaitReply(bool (*pred)(const DndReply&), int timeout_ms) {
  State& s = *state_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard lock(s.mu);
      if (s.Lost()) return s.reply;
      s.Drain();
      if (pred(s.reply) || Clock::now() >= deadline) {
        s.NoteQueued();
        return s.reply;
      }
    }
    pollfd p{s.PollFd(), POLLIN, 0};
    poll(&p, 1, 10);
  }
}

void SelectionClient::SendMessage(unsigned long to, unsigned long message_type, const long (&data)[5]) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return;
  s.Send(to, message_type, data);
  s.NoteQueued();
}

unsigned long SelectionClient::Intern(const char* name) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return None;
  Atom a = XInternAtom(s.dpy, name, False);
  s.NoteQueued();
  return a;
}

std::vector<unsigned long> SelectionClient::AtomList(unsigned long window, unsigned long property, std::size_t max) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  std::vector<unsigned long> out;
  if (s.Lost()) return out;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(s.dpy, window, property, 0, static_cast<long>(max), False, XA_ATOM, &type, &format, &items,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32 && data) {
    const auto* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < items && i < max; ++i) out.push_back(static_cast<unsigned long>(atoms[i]));
  }
  if (data) XFree(data);
  s.NoteQueued();
  return out;
}

unsigned long SelectionClient::AwareWindowAt(POINT screen, int* version) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return 0;
  Atom aware = XInternAtom(s.dpy, "XdndAware", False);
  ::Window root = DefaultRootWindow(s.dpy);
  ::Window at = root;
  unsigned long found = 0;
  // Down from the root through the windows under the point; a window
  // manager's frame holds the aware client window inside it.
  for (int depth = 0; depth < 16 && !found; ++depth) {
    int x = 0, y = 0;
    ::Window child = None;
    if (!XTranslateCoordinates(s.dpy, root, at, screen.x, screen.y, &x, &y, &child) || child == None) break;
    at = child;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(s.dpy, at, aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32 && items == 1 && data) {
      found = at;
      *version = static_cast<int>(reinterpret_cast<const long*>(data)[0]);
    }
    if (data) XFree(data);
  }
  s.NoteQueued();
  return found;
}

bool SelectionClient::Convert(unsigned long selection, unsigned long target, unsigned long time, std::size_t limit,
                              std::string* bytes) {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.Lost()) return false;
  bool ok = s.Convert(selection, target, time, limit, bytes, 8, Clock::now() + kWholeRead);
  s.NoteQueued();
  return ok;
}

}  // namespace win32::x11
