// The loss of the X connection (the server went away): Xlib would end the
// process from inside the failing call; instead the loss is recorded, the
// backend is woken, and the program's windows are told.
#pragma once

#include <atomic>

typedef struct _XDisplay Display;

namespace win32::x11 {

// Watches one display connection. Installs the process-wide I/O error
// handler (which records instead of ending the process) and the display's
// exit handler; after the loss every Xlib call on the display fails at once.
class ConnectionWatch {
 public:
  // wake_fd (an eventfd) is written when the connection goes, so that a
  // waiting message loop comes round to the backend.
  ConnectionWatch(Display* dpy, int wake_fd);
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  bool Lost() const { return lost_.load(); }
  // True exactly once after the loss: whoever sees it reports it.
  bool TakeLoss() { return lost_.load() && !reported_.exchange(true); }

 private:
  static void OnExit(Display* dpy, void* self);
  int wake_fd_;
  std::atomic<bool> lost_{false};
  std::atomic<bool> reported_{false};
};

// Tells the program the display is gone: WM_CLOSE to each top-level window,
// then WM_QUIT with kExitDisplayLost (x11.h) to each thread that has one, so
// that message loops end with that code.
void ReportDisplayLost();

}  // namespace win32::x11
