// The process's first steps, each run in a child process of its own: closed
// standard streams come back on /dev/null (open ones stay what they were) so
// that the next descriptor opened is above them, and a write to a pipe
// without a reader or past the file-size limit fails instead of ending the
// process.
#include "game/shell/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace Vesk {
namespace {

// Runs `body` in a forked child and describes how the child ended: "exit N"
// or "signal N".
std::string EndOfChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) std::_Exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

std::string TargetOf(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST(ProcessStart, ClosedStandardStreamsAreOpenedOnDevNull) {
  const std::initializer_list<int> cases[] = {{0, 1, 2}, {1}, {0, 2}, {2}, {}};
  for (const std::initializer_list<int>& closed : cases) {
    std::string names;
    for (const int fd : closed) names += std::to_string(fd) + " ";
    const std::string end = EndOfChild([&closed] {
      // Standard output is a pipe of the child's own, to tell an open
      // stream that was kept from one that was replaced.
      int pipe_fds[2];
      if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], 1) < 0) return 10;
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      const std::string output_before = TargetOf(1);
      for (const int fd : closed) ::close(fd);
      OpenClosedStandardStreams();
      for (int fd = 0; fd <= 2; ++fd) {
        const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        if (was_closed && TargetOf(fd) != "/dev/null") return 20 + fd;
        if (!was_closed && fd == 1 && TargetOf(fd) != output_before) return 30;
      }
      // A socket (a display connection) takes no standard stream.
      const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
      return socket > 2 ? 0 : 40;
    });
    EXPECT_EQ(end, "exit 0") << "closed: " << names;
  }
}

TEST(ProcessStart, FailedWritesFailWithoutEndingTheProcess) {
  const std::string end = EndOfChild([] {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreWriteFailureSignals();
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      struct sigaction action {};
      if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_IGN) return 10;
    }
    // A pipe whose reader has gone.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 20;
    ::close(pipe_fds[0]);
    if (::write(pipe_fds[1], "line\n", 5) != -1 || errno != EPIPE) return 21;
    // A file at the file-size limit.
    char name[] = "/tmp/process-start-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) return 30;
    ::unlink(name);
    const rlimit limit{.rlim_cur = 4, .rlim_max = RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 31;
    if (::write(file, "abcd", 4) != 4) return 32;
    if (::write(file, "e", 1) != -1 || errno != EFBIG) return 33;
    return 0;
  });
  EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace Vesk
