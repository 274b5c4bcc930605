// The loss of the X connection: recorded by Xlib's handlers, reported to the
// program's windows and their threads.
#include "platform/win32/x11/x11_connection.h"

#include <unistd.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/x11/x11.h"

#include <X11/Xlib.h>

namespace win32::x11 {

namespace {

// Xlib's default handler prints and ends the process; this one lets the
// failing call return (the display's exit handler records the loss).
int OnIoError(Display*) { return 0; }

}  // namespace

ConnectionWatch::ConnectionWatch(Display* dpy, int wake_fd) : wake_fd_(wake_fd) {
  XSetIOErrorHandler(OnIoError);
  XSetIOErrorExitHandler(dpy, &ConnectionWatch::OnExit, this);
}

// Runs inside the failing Xlib call, possibly under the backend's lock: it
// only records and wakes.
void ConnectionWatch::OnExit(Display*, void* self) {
  auto* watch = static_cast<ConnectionWatch*>(self);
  watch->lost_.store(true);
  std::uint64_t one = 1;
  if (write(watch->wake_fd_, &one, sizeof one) < 0) {
    // The counter is full: a wake-up is already pending.
  }
}

void ReportDisplayLost() {
  std::vector<HWND> windows;
  std::set<DWORD> threads;
  {
    detail::Lock lock(detail::Sys().mu);
    for (HWND hwnd : detail::Sys().top_level) {
      if (detail::Window* w = detail::Find(hwnd)) {
        windows.push_back(hwnd);
        threads.insert(w->thread);
      }
    }
  }
  for (HWND hwnd : windows) input::CloseRequest(hwnd);
  for (DWORD thread : threads) PostThreadMessageW(thread, WM_QUIT, static_cast<WPARAM>(kExitDisplayLost), 0);
}

}  // namespace win32::x11
