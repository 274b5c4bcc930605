// The capture scenes on a non-interactive Shell with the embedded content and
// probe screens: the pieces of a scene text, the progress, the base screen
// and request list each scene leaves, and the requests applied.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/diagnostics/diagnostics.h"
#include "game/screens/splash.h"
#include "tests/game/diagnostics/diagnostics_fixture.h"

namespace Vesk {
namespace {

using Strings = std::vector<std::string>;

// Turns scene texts into a base screen, a progress and a list of requests, and checks each of the
// three before the requests are applied. Setup runs SetupCaptureScene on the fixture's shell and
// keeps the returned list; the screen switch stays pending until an Update. HandleCaptureRequest
// then works on the screen in place, so tests that apply requests call Update between the two.
// Splitting comes first because scene texts are colon-separated: n separators give n + 1 pieces,
// and even an empty text gives one.
TEST(CaptureSplit, EmptyPiecesCount) {
  EXPECT_EQ(SplitAt("", ':'), Strings{""});
  EXPECT_EQ(SplitAt("a", ':'), Strings{"a"});
  EXPECT_EQ(SplitAt("a:", ':'), (Strings{"a", ""}));
  EXPECT_EQ(SplitAt(":a", ':'), (Strings{"", "a"}));
  EXPECT_EQ(SplitAt("a::b", ':'), (Strings{"a", "", "b"}));
}

// Adds to the shared shell fixture the inputs and results of a scene set-up. A test sets
// closedCount before calling Setup and reads requests, the shell's progress and the base screen's
// name afterwards.
class CaptureScene : public testing::DiagnosticsShellTest {
 protected:
  // Counts solved entries and not the size of the map, since an entry may exist for a ticket that
  // is not solved.
  std::int32_t ClosedCount() const {
    std::int32_t closed = 0;
    for (const auto& [id, entry] : shell->progress().tickets) closed += entry.solved ? 1 : 0;
    return closed;
  }
  // Only builds a path that is unique to this process; the test that creates the file removes it.
  std::filesystem::path Scratch(const std::string& name) const {
    return std::filesystem::temp_directory_path() /
           ("vesk-capture-" + std::to_string(::getpid()) + "-" + name);
  }
  // Sets up `scene` with the "--closed" count `closedCount`; the requests it
  // answers are kept in `requests`.
  void Setup(const std::string& scene) { requests = SetupCaptureScene(*shell, scene, closedCount); }

  // The value -1 asks for the scene's default progress, while 0 and above close that many tickets.
  // It stays set between Setup calls within one test.
  std::int32_t closedCount = -1;
  Strings requests;
};

TEST_F(CaptureScene, EachSceneQueuesItsBaseScreenAndRequests) {
  struct Case {
    std::string scene;
    std::string base;
    Strings requests;
  };
  // A bench id may be a prefix: "2-03" finds "2-03-sync-hunt", an unknown "9-99" is kept as it is,
  // an empty id means the first ticket, and no id at all means 1-02. After "text:" the rest
  // belongs to the message, colons included, with \n turned into a newline and a lone backslash
  // kept. "verify" moves behind the text, and a pause scene puts its overlay last. Splash times
  // that are not finite numbers become 0. Unknown or capitalised scene names fall back to the
  // title.
  const Case cases[] = {
      {"bench", "bench:1-02-loopback", {}},
      {"bench:2-03", "bench:2-03-sync-hunt", {}},
      {"bench:2-03:coach:4", "bench:2-03-sync-hunt", {"coach:4"}},
      {"bench:1-01:text:a\\nb:c\\", "bench:1-01-carrier-check", {"text:a\nb:c\\"}},
      {"bench:text:hello", "bench:text:hello", {}},
      {"bench:1-01:verify", "bench:1-01-carrier-check", {"verify"}},
      {"bench:1-01:verify:text:hi", "bench:1-01-carrier-check", {"text:hi", "verify"}},
      {"bench:9-99", "bench:9-99", {}},
      {"bench:", "bench:1-01-carrier-check", {}},
      {"bench:1-01:coach", "bench:1-01-carrier-check", {"coach"}},
      {"pause", "bench:2-03-sync-hunt", {"reference", "overlay-pause"}},
      {"pause:1-01:text:x:y", "bench:1-01-carrier-check", {"reference", "text:x:y", "overlay-pause"}},
      {"pause:1-01:coach:3", "bench:1-01-carrier-check", {"reference", "coach", "3", "overlay-pause"}},
      {"splash", "splash", {"time:1.200000"}},
      {"splash:2.5", "splash", {"time:2.500000"}},
      {"splash:soon", "splash", {"time:0.000000"}},
      {"splash:nan", "splash", {"time:0.000000"}},
      {"splash:inf", "splash", {"time:0.000000"}},
      {"binder", "board:", {"overlay-binder"}},
      {"binder:vi-keys", "board:", {"overlay-binder:vi-keys"}},
      {"textmode:toast:page3", "textmode", {"toast", "page3"}},
      {"textmode:text:\\n", "textmode", {"text:\n"}},
      {"textmode:text:\\", "textmode", {"text:\\"}},
      {"options", "title", {"overlay-options"}},
      {"credits", "title", {"overlay-credits"}},
      {"board", "board:", {}},
      {"board:2-01", "board:2-01", {}},
      {"board:intro", "board:", {"intro"}},
      {"coach", "title", {}},
      {"", "title", {}},
      {"Bench", "title", {}},
      {"Bench:1-01:verify", "title", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scene \"" + c.scene + "\"");
    requests = {"left over"};
    Setup(c.scene);
    // The set-up only queues the screen; no Update has run yet.
    EXPECT_TRUE(shell->SwitchPending());
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(BaseName(), c.base);
  }
}

TEST_F(CaptureScene, AKnownIdIsTakenEvenWhenALongerIdBeginsWithIt) {
  tb::Mission longer = shell->campaign().tickets.front();
  // Both the original id and the one with "-b" begin with the requested text, so a search by
  // prefix alone would find two candidates. The exact match has to win.
  longer.id += "-b";
  testing::Stage(*shell).campaign().tickets.push_back(longer);
  Setup("bench:" + shell->campaign().tickets.front().id);
  EXPECT_EQ(BaseName(), "bench:" + shell->campaign().tickets.front().id);
}

TEST_F(CaptureScene, TheDefaultProgressClosesThreeShiftsAndTwoTickets) {
  Setup("board");
  const tb::Progress& progress = shell->progress();
  EXPECT_EQ(progress.current, "4-03-retry-budget");
  EXPECT_EQ(progress.shifts_seen.size(), shell->campaign().shifts.size());
  for (const tb::Shift& shift : shell->campaign().shifts) {
    EXPECT_TRUE(progress.shifts_seen.count("shift-" + std::to_string(shift.number)));
  }
  std::int32_t expected_closed = 0;
  for (const tb::Mission& ticket : shell->campaign().tickets) {
    // Closed are all tickets of shifts 1 to 3 and the first two of shift 4, which leaves 4-03 as
    // the current one.
    const bool closed = ticket.shift <= 3 || ticket.id == "4-01-stop-and-wait" || ticket.id == "4-02-resend";
    // An open ticket has no entry at all, not an entry marked unsolved.
    ASSERT_EQ(progress.tickets.count(ticket.id), closed ? 1u : 0u) << ticket.id;
    if (!closed) continue;
    ++expected_closed;
    const tb::TicketProgress& entry = progress.tickets.at(ticket.id);
    EXPECT_TRUE(entry.solved);
    // The integer division adds about a ninth, so a reference of 100 ticks gives 111.
    EXPECT_EQ(entry.ticks, ticket.reference_ticks + ticket.reference_ticks / 9) << ticket.id;
    // The order adds 0, 1 or 2 lines: a ticket of order 5 comes out 2 above its reference.
    EXPECT_EQ(entry.lines, static_cast<std::int32_t>(ticket.reference_lines) + ticket.order % 3) << ticket.id;
  }
  EXPECT_EQ(ClosedCount(), expected_closed);
  // Keeps the loop from passing on a campaign with few or no matching tickets.
  EXPECT_GT(expected_closed, 18);
}

// "--closed" 5, and "--fresh" (0), which closes nothing.
TEST_F(CaptureScene, AClosedCountReplacesTheDefaultProgress) {
  // Running 0 after 5 on the same shell also shows that the earlier five closings are cleared.
  for (const std::int32_t count : {5, 0}) {
    closedCount = count;
    Setup("board");
    EXPECT_EQ(ClosedCount(), count);
    EXPECT_EQ(shell->progress().current, "");
    std::int32_t seen = 0;
    for (const tb::Mission& ticket : shell->campaign().tickets) {
      // Tickets are closed in campaign order and optional ones are passed over without being
      // counted. Once the count is reached, the rest must have no entry; with 0 that holds from
      // the first ticket on.
      if (ticket.optional || seen == count) {
        EXPECT_EQ(shell->progress().tickets.count(ticket.id), 0u) << ticket.id;
        continue;
      }
      ++seen;
      // Here the results equal the references, without the additions of the default progress.
      EXPECT_EQ(testing::Stage(*shell).progress().tickets[ticket.id].ticks, ticket.reference_ticks);
      EXPECT_EQ(testing::Stage(*shell).progress().tickets[ticket.id].lines,
                static_cast<std::int32_t>(ticket.reference_lines));
    }
  }
}

TEST_F(CaptureScene, BoardWordsChangeTheProgressAndTheSeenShifts) {
  const std::size_t shifts = shell->campaign().shifts.size();
  Setup("board:fresh");
  EXPECT_EQ(ClosedCount(), 0);
  EXPECT_EQ(shell->progress().current, "");
  EXPECT_EQ(shell->progress().shifts_seen.size(), shifts);

  // "intro" takes a shift out of the seen set. A fresh board has no current ticket, and shift 1 is
  // the one taken out.
  Setup("board:fresh:intro");
  EXPECT_EQ(shell->progress().shifts_seen.count("shift-1"), 0u);
  EXPECT_EQ(shell->progress().shifts_seen.size(), shifts - 1);
  EXPECT_EQ(requests, Strings{"intro"});
  EXPECT_EQ(BaseName(), "board:");

  Setup("board:intro");
  EXPECT_EQ(shell->progress().shifts_seen.count("shift-4"), 0u) << "the shift of the current ticket";
  EXPECT_EQ(shell->progress().shifts_seen.size(), shifts - 1);

  // An id on the board names the shift to take out, here shift 2, ahead of the current ticket's
  // shift 4. The partial "2-0" is passed on unexpanded.
  Setup("board:intro:2-0");
  EXPECT_EQ(shell->progress().shifts_seen.count("shift-2"), 0u);
  EXPECT_EQ(BaseName(), "board:2-0");

  // This case comes last because the count would also replace the default progress of the cases
  // above. Unlike the fresh board, it leaves no shift seen.
  closedCount = 3;
  Setup("board:intro");
  EXPECT_TRUE(shell->progress().shifts_seen.empty()) << "no current ticket: every shift";
  EXPECT_EQ(ClosedCount(), 3);
}

TEST_F(CaptureScene, AFileMessageIsASmallRegularFile) {
  const auto small = Scratch("small.txt");
  const auto large = Scratch("large.txt");
  const auto fifo = Scratch("fifo");
  { std::ofstream(small, std::ios::binary) << "line one\\n\nline: two"; }
  { std::ofstream(large, std::ios::binary) << std::string((std::size_t{1} << 20) + 1, 'x'); }
  // mkfifo fails if the path already exists, so a leftover is removed first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // The file holds a backslash followed by n, then a real newline and a colon. Unlike a "text:"
  // message, the backslash pair is not turned into a newline.
  Setup("textmode:file:" + small.string());
  EXPECT_EQ(requests, Strings{"text:line one\\n\nline: two"}) << "file bytes are kept as they are";
  // An absent file, one byte over 1 MiB, a pipe and a folder all give an empty message. The pipe
  // has no writer, so a plain blocking open for reading would hang the test.
  for (const auto& path : {Scratch("missing.txt"), large, fifo, std::filesystem::temp_directory_path()}) {
    Setup("bench:1-01:file:" + path.string());
    EXPECT_EQ(requests, Strings{"text:"}) << path;
  }
  { std::ofstream(large, std::ios::binary | std::ios::trunc) << std::string(std::size_t{1} << 20, 'x'); }
  Setup("textmode:file:" + large.string());
  ASSERT_EQ(requests.size(), 1u);
  // The 5 is the length of "text:", followed by 1048576 bytes of content.
  EXPECT_EQ(requests[0].size(), 5u + (std::size_t{1} << 20)) << "exactly 1 MiB is read";
  for (const auto& path : {small, large, fifo}) std::filesystem::remove(path);
}

TEST_F(CaptureScene, RequestsPushOverlaysAndReachTheBaseScreen) {
  shell->SetScreen(std::make_unique<testing::ProbeScreen>(shell.get(), "base"));
  // Makes the queued probe the base screen, so that the cast on the next line finds it.
  shell->Update(0.0);
  auto* base = static_cast<testing::ProbeScreen*>(shell->BaseScreen());
  requests = {"overlay-binder", "reference", "overlay-binder:vi-keys", "overlay-options",
                            "overlay-credits", "overlay-pause", "frob", "text:a:b", "overlay-pause-not"};
  ::testing::internal::CaptureStderr();
  // One refused request makes the result false but does not stop the list: the requests after
  // "frob" are still applied.
  EXPECT_FALSE(HandleCaptureRequest(*shell, requests)) << "frob was not applied";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "capture: unknown request frob\n");
  // Overlays stack in request order, and the binder without a page opens "crc".
  EXPECT_EQ(OverlayNames(), (Strings{"reader:crc", "reader:vi-keys", "options", "credits", "pause"}));
  // Only exact overlay names, or the binder with a page, are taken as overlays;
  // "overlay-pause-not" goes to the base screen like any other request.
  EXPECT_EQ(base->received, (Strings{"reference", "frob", "text:a:b", "overlay-pause-not"}))
      << "requests after an overlay still reach the base screen";
  EXPECT_EQ(requests.size(), 9u) << "the list is read, not consumed";
}

// The text-mode card reports a request it does not know; a scene whose
// every request is known is applied whole.
TEST_F(CaptureScene, ASceneIsAppliedOnlyWhenEveryRequestIsKnown) {
  const struct {
    const char* scene;
    bool applied;
    const char* errors;
  } cases[] = {
      {"textmode:frob:bare", false, "capture: unknown request frob\n"},
      {"pause:1-01:coach:3", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    Setup(c.scene);
    // The requests go to the current base screen, so the queued one has to be in place first.
    shell->Update(0.0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HandleCaptureRequest(*shell, requests), c.applied);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errors);
  }
}

// Frames a second long by the wall clock (a machine under load) while the
// run clock, clamped, moves a tenth: the Splash stays at the scene's time
// from the set-up on, so the request finds it and the picture is the same
// on any machine.
TEST_F(CaptureScene, TheSplashHoldsTheScenesTimeFromTheSetUp) {
  for (const char* scene : {"splash", "splash:4.4"}) {
    SCOPED_TRACE(scene);
    double wall = 0;
    ShellParts parts = testing::ProbeParts();
    // Each reading moves the wall clock a whole second, so a splash that followed it would run on
    // far past the scene's time.
    parts.wallClock = [&wall] { return wall += 1.0; };
    shell = std::make_shared<Shell>(nullptr, RunKind::Automation, std::move(parts));
    Setup(scene);
    // Ten frames pass between set-up and request, the stretch in which an unheld splash could move
    // on to the Title.
    for (int frame = 0; frame < 10; ++frame) shell->Update(0.1);
    // The casts below are valid only if the base screen is still the splash, so the test stops
    // here otherwise.
    ASSERT_EQ(BaseName(), "splash");
    EXPECT_FALSE(shell->SwitchPending()) << "the Title was asked for";
    const double held = static_cast<Splash*>(shell->BaseScreen())->Clock();
    EXPECT_TRUE(HandleCaptureRequest(*shell, requests));
    EXPECT_EQ(static_cast<Splash*>(shell->BaseScreen())->Clock(), held);
    // Dropping the 5 characters of "time:" leaves "1.200000" or "4.400000". Parsing it must give
    // exactly the held value, so the set-up and the request agree to the last bit.
    EXPECT_EQ(held, Splash::ParseSeconds(requests.front().substr(5)));
  }
}

}  // namespace
}  // namespace Vesk
