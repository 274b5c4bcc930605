// For tests that need an X server of their own: a case run in a child
// process (the backend is installed once per process), a private Xvfb of a
// given screen size, and a window manager (openbox) on it.
#pragma once

#include <gtest/gtest.h>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace win32::testing {

// Runs body in a child process and expects it to pass there (a skip there
// skips here); a child that hangs is killed after the time-out, once it has
// written where its main thread was waiting.
constexpr int kChildSkipped = 77;

inline void WriteWhereTheChildHung(int) {
  constexpr char kHeader[] = "the child's main thread, where it hung:\n";
  if (write(STDERR_FILENO, kHeader, sizeof kHeader - 1) < 0) return;
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  _exit(3);
}

inline void InChild(const std::function<void()>& body, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  std::fflush(nullptr);
  {
    // Loaded once here, so that the handler never loads it.
    void* warm[1];
    backtrace(warm, 1);
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGUSR2, &WriteWhereTheChildHung);
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : ::testing::Test::IsSkipped() ? kChildSkipped : 0);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // To the child's main thread (its thread id is its process id).
      syscall(SYS_tgkill, pid, pid, SIGUSR2);
      bool gone = false;
      for (int i = 0; i < 100 && !gone; ++i) {
        gone = waitpid(pid, &status, WNOHANG) == pid;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      FAIL() << "the child hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) == kChildSkipped) GTEST_SKIP() << "skipped in the child (see its output above)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see its output above)";
}

// Spawns a program with its output thrown away (and, with fd3, the write end
// of a pipe as its descriptor 3); -1 when it cannot be started.
inline pid_t SpawnQuiet(const char* const* argv, int fd3 = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Starts a private Xvfb with one screen of the size ("640x480") and points
// DISPLAY at it; its process id, or -1 when it could not be started. The
// server ends with the child process's session (or when killed).
inline pid_t StartPrivateServer(const char* size = "640x480") {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string screen = std::string(size) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
  pid_t pid = SpawnQuiet(argv, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (pid <= 0 || number.empty()) {
    if (pid > 0) kill(pid, SIGKILL);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

// Whether a window manager runs on the display: it names its check window on
// the root window, and the check window names itself.
inline bool WindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  auto read = [&](::Window on) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
      named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return named;
  };
  const ::Window first = read(DefaultRootWindow(display));
  return first != 0 && read(first) == first;
}

// Whether the window manager has put a window in a frame of its own.
inline bool Framed(Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return parent != root;
}

// Starts openbox on DISPLAY and waits (up to 10 s) until it manages windows;
// its process id, or -1 when it could not be started. Openbox names its check
// window before it is ready, and a window mapped in between is never framed:
// a probe window is mapped (again each half second) until it is.
inline pid_t StartWindowManager() {
  const char* argv[] = {"openbox", "--sm-disable", nullptr};
  pid_t pid = SpawnQuiet(argv);
  if (pid <= 0) return -1;
  Display* display = XOpenDisplay(nullptr);
  bool ready = false;
  if (display) {
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    for (int i = 0; i < 500 && !ready; ++i) {
      if (i % 25 == 0 && WindowManagerRuns(display)) {
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
      }
      XSync(display, False);
      ready = Framed(display, probe);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
  }
  if (ready) return pid;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A private X server of its own size with (or without) a window manager,
// for one child process; both end with it.
class PrivateDesktop {
 public:
  explicit PrivateDesktop(const char* size, bool window_manager) {
    server_ = StartPrivateServer(size);
    if (server_ > 0 && window_manager) manager_ = StartWindowManager();
  }
  ~PrivateDesktop() {
    for (pid_t pid : {manager_, server_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;
  bool ServerRuns() const { return server_ > 0; }
  bool ManagerRuns() const { return manager_ > 0; }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

}  // namespace win32::testing
