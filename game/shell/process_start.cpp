// The process's first steps: closed standard streams opened on /dev/null and
// the signals of failed writes ignored.
#include "game/shell/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace Vesk {
namespace {

constexpr int kStandardStreams = 3;  // standard input, output and error

bool IsClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void OpenClosedStandardStreams() {
  for (int fd = 0; fd < kStandardStreams; ++fd) {
    if (!IsClosed(fd)) continue;
    // The lowest free number: this one, as the lower ones are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void IgnoreWriteFailureSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : {SIGPIPE, SIGXFSZ}) ::sigaction(signal, &ignore, nullptr);
}

void PrepareProcess() {
  OpenClosedStandardStreams();
  IgnoreWriteFailureSignals();
}

}  // namespace Vesk
