// Other X clients for the x11 suites: xclip with pipes to its input and
// output, a tiny raw-Xlib CLIPBOARD owner on a thread of its own that offers
// fixed targets (or never answers), and one that sends its targets in INCR
// pieces, and one that trickles its text in tiny pieces.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32::testing {

struct Xclip {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

// Starts xclip on the CLIPBOARD selection with the arguments given.
inline Xclip StartXclip(std::vector<std::string> args) {
  args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Xclip child;
  if (posix_spawnp(&child.pid, "xclip", &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  child.to_child = in[1];
  child.from_child = out[0];
  return child;
}

inline std::string ReadAll(int fd) {
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

inline void WriteAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Ends a child (if it still runs) and closes its pipes.
inline void Stop(Xclip& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGTERM);
    int status;
    waitpid(child.pid, &status, 0);
  }
  if (child.to_child >= 0) close(child.to_child);
  if (child.from_child >= 0) close(child.from_child);
  child = Xclip{};
}

// Waits (bounded) until CLIPBOARD's owner is no longer `before`.
inline bool WaitOwnerChange(Display* peer, ::Window before) {
  Atom clipboard = XInternAtom(peer, "CLIPBOARD", False);
  for (int i = 0; i < 300; ++i) {
    if (XGetSelectionOwner(peer, clipboard) != before) return true;
    usleep(10000);
  }
  return false;
}

// Runs xclip -o for a target and answers what it printed.
inline std::string XclipOut(const char* target) {
  Xclip child = StartXclip({"-o", "-t", target});
  close(child.to_child);
  child.to_child = -1;
  std::string out = ReadAll(child.from_child);
  Stop(child);
  return out;
}

// Runs xclip -o for a target while `pump` (called until it answers false or
// xclip has printed everything) lets this process serve its own selection;
// the bytes printed, or nothing when xclip could not start or the pump gave
// up first (xclip is then stopped).
template <typename Pump>
std::optional<std::string> XclipOutWhilePumping(const char* target, Pump pump) {
  Xclip child = StartXclip({"-o", "-t", target});
  if (child.pid <= 0) return std::nullopt;
  close(child.to_child);
  child.to_child = -1;
  std::atomic<bool> done{false};
  std::string out;
  std::thread reader([&, fd = child.from_child] {
    out = ReadAll(fd);
    done = true;
  });
  const bool answered = pump([&] { return done.load(); });
  if (!answered) kill(child.pid, SIGTERM);  // ends the reader's wait
  reader.join();
  Stop(child);
  if (!answered) return std::nullopt;
  return out;
}

// Tells the requestor of a conversion that its property holds the answer,
// or (not served) that there is none.
inline void NotifyRequestor(Display* dpy, const XSelectionRequestEvent& req, bool served) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = req.requestor;
  reply.xselection.selection = req.selection;
  reply.xselection.target = req.target;
  reply.xselection.property = served ? req.property : None;
  reply.xselection.time = req.time;
  XSendEvent(dpy, req.requestor, False, NoEventMask, &reply);
  XFlush(dpy);
}

// Answers a conversion request with bytes (8-bit items of its target), or
// refuses it when bytes is null.
inline void AnswerSelection(Display* dpy, const XSelectionRequestEvent& req, const std::string* bytes) {
  if (bytes)
    XChangeProperty(dpy, req.requestor, req.property, req.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
  NotifyRequestor(dpy, req, bytes != nullptr);
}

// A CLIPBOARD owner on its own connection, answering on its own thread:
// a derived owner calls Start at the end of its constructor and Stop first
// in its destructor, so that OnEvent never runs past the derived members.
class OwnerThread {
 public:
  OwnerThread(const OwnerThread&) = delete;
  OwnerThread& operator=(const OwnerThread&) = delete;
  bool ok() const { return dpy_ != nullptr; }

 protected:
  OwnerThread() = default;
  virtual ~OwnerThread() {
    Stop();
    if (dpy_) XCloseDisplay(dpy_);
  }
  // Opens the connection, takes CLIPBOARD and starts Run.
  void Start() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), window_, CurrentTime);
    XSync(dpy_, False);
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Answers one event of the connection, on the owner's thread.
  virtual void OnEvent(const XEvent& ev) = 0;
  Atom Intern(const char* name) const { return XInternAtom(dpy_, name, False); }

  Display* dpy_ = nullptr;
  ::Window window_ = 0;

 private:
  // Hands every event to OnEvent until Stop.
  void Run() {
    while (!stop_) {
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 20);
      while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        OnEvent(ev);
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A CLIPBOARD owner on its own connection and thread. It answers TARGETS
// and each target of `offers` in one piece, or (Answer::Never) nothing.
class PeerOwner : public OwnerThread {
 public:
  enum class Answer { Serve, Never };
  using Offers = std::map<std::string, std::string>;  // target name -> bytes
  explicit PeerOwner(Offers offers, Answer answer = Answer::Serve)
      : offers_(std::move(offers)), answer_(answer) {
    Start();
  }
  ~PeerOwner() override { Stop(); }
  int requests() const { return requests_.load(); }

 private:
  void OnEvent(const XEvent& ev) override {
    if (ev.type != SelectionRequest) return;
    ++requests_;
    if (answer_ == Answer::Never) return;
    const XSelectionRequestEvent& req = ev.xselectionrequest;
    const Atom targets = Intern("TARGETS");
    if (req.target == targets) {
      std::vector<Atom> list{targets};
      for (const auto& [name, bytes] : offers_) list.push_back(Intern(name.c_str()));
      XChangeProperty(dpy_, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
      NotifyRequestor(dpy_, req, true);
      return;
    }
    char* name = XGetAtomName(dpy_, req.target);
    auto it = name ? offers_.find(name) : offers_.end();
    if (name) XFree(name);
    AnswerSelection(dpy_, req, it != offers_.end() ? &it->second : nullptr);
  }

  std::map<std::string, std::string> offers_;
  Answer answer_;
  std::atomic<int> requests_{0};
};

// A CLIPBOARD owner that hands an answer over in INCR pieces, each after the
// requestor deleted the last; a derived owner says what a piece holds. It
// counts the pieces it handed over. A new request ends the transfer.
class IncrOwner : public OwnerThread {
 public:
  int pieces() const { return pieces_.load(); }

 protected:
  // Announces `size` bytes to the requestor, to come in piece_count pieces.
  void BeginIncr(const XSelectionRequestEvent& req, long size, int piece_count) {
    XSelectInput(dpy_, req.requestor, PropertyChangeMask);
    XChangeProperty(dpy_, req.requestor, req.property, Intern("INCR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    NotifyRequestor(dpy_, req, true);
    requestor_ = req.requestor;
    property_ = req.property;
    left_ = piece_count + 1;  // the pieces, then the empty one that ends them
  }
  void EndIncr() { left_ = 0; }
  // Sends the next piece when ev is the requestor's deletion of the
  // transfer's property.
  void OnDeletion(const XEvent& ev) {
    if (ev.type != PropertyNotify || left_ == 0 || ev.xproperty.window != requestor_ ||
        ev.xproperty.atom != property_ || ev.xproperty.state != PropertyDelete)
      return;
    --left_;
    SendPiece(requestor_, property_, left_ > 0);
    XFlush(dpy_);
    if (left_ > 0) ++pieces_;
  }
  // Puts one piece (more) or the empty one that ends the transfer on the
  // requestor's property.
  virtual void SendPiece(::Window requestor, Atom property, bool more) = 0;

 private:
  // The running transfer, on the owner's thread.
  ::Window requestor_ = 0;
  Atom property_ = 0;
  int left_ = 0;  // pieces still to send
  std::atomic<int> pieces_{0};
};

// A CLIPBOARD owner that answers TARGETS with an INCR transfer of atoms
// (format 32) in `piece_count` pieces of `piece_items` items each, and
// UTF8_STRING with `text` in one piece.
class IncrTargetsOwner : public IncrOwner {
 public:
  IncrTargetsOwner(unsigned long piece_items, int piece_count, std::string text)
      : piece_items_(piece_items), piece_count_(piece_count), text_(std::move(text)) {
    Start();
  }
  ~IncrTargetsOwner() override { Stop(); }

 private:
  void OnEvent(const XEvent& ev) override {
    if (ev.type != SelectionRequest) return OnDeletion(ev);
    const XSelectionRequestEvent& req = ev.xselectionrequest;
    EndIncr();
    if (req.target == Intern("TARGETS")) {
      BeginIncr(req, static_cast<long>(piece_items_) * 4 * piece_count_, piece_count_);
    } else {
      AnswerSelection(dpy_, req, req.target == Intern("UTF8_STRING") ? &text_ : nullptr);
    }
  }
  void SendPiece(::Window requestor, Atom property, bool more) override {
    std::vector<Atom> piece(piece_items_, Intern("UTF8_STRING"));
    XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(piece.data()), more ? static_cast<int>(piece_items_) : 0);
  }

  unsigned long piece_items_;
  int piece_count_;
  std::string text_;
};

// A CLIPBOARD owner that offers the target `trickled` (UTF8_STRING unless
// told) and hands it over in INCR pieces of one byte, each `interval_ms`
// after the requestor took the last, `piece_count` pieces in all: an owner
// that never stops answering and never gets done. With a `quick_text`, it
// also offers that as UTF8_STRING in one piece.
class TricklingOwner : public IncrOwner {
 public:
  TricklingOwner(int interval_ms, int piece_count, std::string trickled = "UTF8_STRING", std::string quick_text = {})
      : interval_ms_(interval_ms), piece_count_(piece_count), trickled_(std::move(trickled)),
        quick_text_(std::move(quick_text)) {
    Start();
  }
  ~TricklingOwner() override { Stop(); }

 private:
  void OnEvent(const XEvent& ev) override {
    if (ev.type != SelectionRequest) return OnDeletion(ev);
    const XSelectionRequestEvent& req = ev.xselectionrequest;
    EndIncr();
    if (req.target == Intern("TARGETS")) {
      Atom list[] = {Intern("TARGETS"), Intern(trickled_.c_str()), Intern("UTF8_STRING")};
      XChangeProperty(dpy_, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), quick_text_.empty() ? 2 : 3);
      NotifyRequestor(dpy_, req, true);
    } else if (req.target == Intern(trickled_.c_str())) {
      BeginIncr(req, piece_count_, piece_count_);
    } else {
      AnswerSelection(dpy_, req, req.target == Intern("UTF8_STRING") && !quick_text_.empty() ? &quick_text_ : nullptr);
    }
  }
  void SendPiece(::Window requestor, Atom property, bool more) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms_));
    XChangeProperty(dpy_, requestor, property, Intern(trickled_.c_str()), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x"), more ? 1 : 0);
  }

  int interval_ms_;
  int piece_count_;
  std::string trickled_;
  std::string quick_text_;
};

}  // namespace win32::testing
