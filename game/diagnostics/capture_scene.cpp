// The capture scenes: the progress a screenshot shows, the screens a scene
// name opens and the requests applied to them once they are up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "game/diagnostics/diagnostics.h"
#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "game/screens/splash.h"
#include "game/shell/shell.h"

namespace Vesk {
namespace {

// The largest message file a scene reads; anything larger gives no text.
constexpr std::size_t kMaxMessageFileBytes = std::size_t{1} << 20;
constexpr double kDefaultSplashSeconds = 1.2;
constexpr std::string_view kBinderRequest = "overlay-binder";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The whole content of a regular file of at most 1 MiB; empty for anything
// else (missing, a folder, a pipe or a device, or too large). The file is
// opened without blocking so that a pipe without a writer cannot stall.
std::string ReadMessageFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= kMaxMessageFileBytes) {
    text.resize(kMaxMessageFileBytes + 1);
    std::size_t used = 0;
    while (used < text.size()) {
      const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) used = text.size();  // a read error gives no text
        break;
      }
      used += static_cast<std::size_t>(got);
    }
    text.resize(used <= kMaxMessageFileBytes ? used : 0);
  }
  ::close(fd);
  return text;
}

// Every backslash followed by "n" becomes one line break.
std::string UnescapeLineBreaks(std::string text) {
  if (text.size() < 2) return text;
  std::size_t at = 0;
  while ((at = text.find("\\n", at)) != std::string::npos) {
    text.replace(at, 2, 1, '\n');
    at += 1;
  }
  return text;
}

std::string JoinFrom(const std::vector<std::string>& pieces, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < pieces.size(); ++i) {
    if (i > first) joined += ':';
    joined += pieces[i];
  }
  return joined;
}

// Folds a "text" or "file" word and everything after it into one "text:"
// piece after the scene name and the ticket.
void FoldMessage(std::vector<std::string>& pieces) {
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i] != "text" && pieces[i] != "file") continue;
    std::string message = JoinFrom(pieces, i + 1);
    message = pieces[i] == "file" ? ReadMessageFile(message) : UnescapeLineBreaks(std::move(message));
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i), pieces.end());
    const std::size_t at = pieces.size() < 2 ? pieces.size() : 2;
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), "text:" + message);
    return;
  }
}

std::vector<std::string> RequestsFrom(const std::vector<std::string>& pieces) {
  std::vector<std::string> requests;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i] == "coach" && i + 1 < pieces.size()) {
      requests.push_back("coach:" + pieces[i + 1]);
      ++i;
    } else {
      requests.push_back(pieces[i]);
    }
  }
  return requests;
}

// A ticket id, or the first ticket whose id begins with `text`; the text
// itself when none does.
std::string ResolveTicket(const tb::Campaign& campaign, const std::string& text) {
  if (campaign.FindMission(text) != nullptr) return text;
  std::string resolved = text;
  for (const tb::Mission& ticket : campaign.tickets) {
    if (StartsWith(ticket.id, resolved)) resolved = ticket.id;
  }
  return resolved;
}

// "%f" of `seconds`, without regard to the locale.
std::string SixDecimals(double seconds) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// Shifts 1 to 3 and the first two tickets of shift 4 closed with slightly
// worse scores than the reference, the third of shift 4 current.
void SetDefaultProgress(Shell& shell) {
  SetClosedTickets(shell, 0);
  const tb::Campaign& campaign = shell.campaign();
  shell.ChangeProgress(
      [&campaign](tb::Progress& progress) {
        for (const tb::Mission& ticket : campaign.tickets) {
          if (ticket.shift > 3 && ticket.id != "4-01-stop-and-wait" && ticket.id != "4-02-resend") continue;
          tb::TicketProgress& entry = progress.tickets[ticket.id];
          entry.solved = true;
          entry.ticks = ticket.reference_ticks + ticket.reference_ticks / 9;
          entry.lines = static_cast<std::int32_t>(ticket.reference_lines) + ticket.order % 3;
        }
        progress.current = "4-03-retry-budget";
      },
      Persist::Later);
}

void SetUpBoard(Shell& shell, const std::vector<std::string>& pieces, std::vector<std::string>& requests) {
  bool fresh = false;
  bool intro = false;
  std::string ticket;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i] == "fresh") {
      fresh = true;
    } else if (pieces[i] == "intro") {
      intro = true;
    } else {
      ticket = pieces[i];
    }
  }
  requests.clear();
  const tb::Campaign& campaign = shell.campaign();
  shell.ChangeProgress(
      [&](tb::Progress& progress) {
        if (fresh) {
          progress.tickets.clear();
          progress.current.clear();
        }
        if (!intro) return;
        const std::string target = !ticket.empty() ? ticket : fresh ? std::string("1-01") : progress.current;
        for (const tb::Mission& each : campaign.tickets) {
          if (StartsWith(each.id, target)) progress.shifts_seen.erase("shift-" + std::to_string(each.shift));
        }
      },
      Persist::Later);
  if (intro) requests.push_back("intro");
  shell.OpenBoard(ticket);
}

}  // namespace

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) break;
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void SetClosedTickets(Shell& shell, std::int32_t count) {
  const tb::Campaign& campaign = shell.campaign();
  shell.ChangeProgress(
      [&campaign, count](tb::Progress& progress) {
        progress = tb::Progress{};
        for (const tb::Shift& shift : campaign.shifts) {
          progress.shifts_seen.insert("shift-" + std::to_string(shift.number));
        }
        std::int32_t closed = 0;
        for (const tb::Mission& ticket : campaign.tickets) {
          if (ticket.optional) continue;
          if (closed >= count) break;
          tb::TicketProgress& entry = progress.tickets[ticket.id];
          entry.solved = true;
          entry.ticks = ticket.reference_ticks;
          entry.lines = static_cast<std::int32_t>(ticket.reference_lines);
          ++closed;
        }
      },
      Persist::Later);
}

std::vector<std::string> SetupCaptureScene(Shell& shell, const std::string& scene, std::int32_t closed_count) {
  SetDefaultProgress(shell);
  if (closed_count >= 0) SetClosedTickets(shell, closed_count);

  std::vector<std::string> pieces = SplitAt(scene, ':');
  FoldMessage(pieces);
  std::vector<std::string> requests = RequestsFrom(pieces);

  const std::string& name = pieces[0];
  const bool has_argument = pieces.size() > 1;
  if (name == "splash") {
    const double seconds = has_argument ? Splash::ParseSeconds(pieces[1]) : kDefaultSplashSeconds;
    requests = {"time:" + SixDecimals(seconds)};
    // Held at its time from the start: its timeline follows the wall clock,
    // and on a busy machine the frames until the requests come can take
    // longer than the whole Splash, which would hand over to the Title.
    std::unique_ptr<Screen> splash = MakeSplash(shell);
    splash->Automate(requests.front());
    shell.SetScreen(std::move(splash));
  } else if (name == "board") {
    SetUpBoard(shell, pieces, requests);
  } else if (name == "bench") {
    shell.OpenBench(ResolveTicket(shell.campaign(), has_argument ? pieces[1] : "1-02-loopback"));
    if (!requests.empty()) requests.erase(requests.begin());
  } else if (name == "binder") {
    shell.OpenBoard("");
    requests = {std::string(kBinderRequest) + (has_argument ? ":" + pieces[1] : "")};
  } else if (name == "textmode") {
    shell.SetScreen(MakeTextModeCard(shell));
  } else if (name == "options") {
    shell.OpenTitle();
    requests = {"overlay-options"};
  } else if (name == "credits") {
    shell.OpenTitle();
    requests = {"overlay-credits"};
  } else if (name == "pause") {
    shell.OpenBench(ResolveTicket(shell.campaign(), has_argument ? pieces[1] : "2-03-sync-hunt"));
    requests = {"reference"};
    for (std::size_t i = 2; i < pieces.size(); ++i) requests.push_back(pieces[i]);
    requests.push_back("overlay-pause");
  } else {
    shell.OpenTitle();
    requests.clear();
  }
  return requests;
}

bool HandleCaptureRequest(Shell& shell, const std::vector<std::string>& requests) {
  bool applied = true;
  for (const std::string& request : requests) {
    if (StartsWith(request, kBinderRequest)) {
      shell.OpenBinder(request.size() > kBinderRequest.size() + 1
                           ? std::string_view(request).substr(kBinderRequest.size() + 1)
                           : std::string_view("crc"));
    } else if (request == "overlay-options") {
      shell.OpenOptions();
    } else if (request == "overlay-credits") {
      shell.OpenCredits();
    } else if (request == "overlay-pause") {
      shell.OpenPause();
    } else {
      Screen* base = shell.BaseScreen();
      if (base == nullptr || !base->Automate(request)) {
        std::fprintf(stderr, "capture: unknown request %s\n", request.c_str());
        std::fflush(stderr);
        applied = false;
      }
    }
  }
  return applied;
}

}  // namespace Vesk
