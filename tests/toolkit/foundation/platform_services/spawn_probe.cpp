// A small program for the spawner test: writes its arguments, then its open
// descriptors with their targets, one per line, the signals of failed writes
// it ignores, and whether it leads a session, to the file named by its first
// argument (written under a temporary name, then renamed into place).
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string temporary = std::string(argv[1]) + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) return 1;
  for (int i = 0; i < argc; ++i) std::fprintf(out, "arg %s\n", argv[i]);
  DIR* fds = opendir("/proc/self/fd");
  const int own = fds ? dirfd(fds) : -1;
  const int file = fileno(out);
  while (dirent* entry = fds ? readdir(fds) : nullptr) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd == own || fd == file) continue;
    char target[512] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) target[0] = '\0';
    std::fprintf(out, "fd %d %s\n", fd, target);
  }
  if (fds) closedir(fds);
  for (const auto& [signal, name] : {std::pair{SIGPIPE, "SIGPIPE"}, std::pair{SIGXFSZ, "SIGXFSZ"}}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      std::fprintf(out, "ignores %s\n", name);
    }
  }
  std::fprintf(out, "session %d\n", getsid(0) == getpid() ? 1 : 0);
  std::fclose(out);
  return std::rename(temporary.c_str(), argv[1]) == 0 ? 0 : 1;
}
