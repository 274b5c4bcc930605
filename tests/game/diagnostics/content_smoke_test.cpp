// The content and settings checks on a non-interactive Shell with the
// embedded content; broken content is made by changing the Shell's campaign
// and song sources in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/diagnostics/content_checks.h"
#include "game/diagnostics/diagnostics.h"
#include "game/diagnostics/self_test.h"
#include "game/shell/audio/soundtrack.h"
#include "tests/game/diagnostics/diagnostics_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"

namespace Vesk {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Line ends are dropped, blank lines stay as empty strings and a last line without a line end
// still counts. Empty text gives an empty list, which is why a silent stream compares equal to
// Strings{}.
Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Compares whole lines, so a result line with extra text at either end does not count as found.
bool Holds(const Strings& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ContentSmoke : public testing::DiagnosticsShellTest {
 protected:
  // The program registers the nine-dot face at start-up; this process does
  // not, so the main grid is told it is there.
  ContentSmoke() { testing::Stage(*shell).mainGrid().nineWideFontAvailable = true; }
  void TearDown() override {
    std::error_code ignored;
    // The error code keeps a folder that was never made from throwing here. The path is built from
    // the user folder as the test left it, so a staged folder has its own neighbour removed.
    fs::remove_all(shell->userFolder() + "-migration", ignored);
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Runs the checks; their standard output and error as lines.
  bool Run() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The result is kept in a variable because both captures must be ended before returning. Each
    // call replaces out and err, so a test that runs the checks twice sees the second run's lines
    // alone.
    const bool ok = RunContentSmoke(*shell);
    out = Lines(::testing::internal::GetCapturedStdout());
    err = Lines(::testing::internal::GetCapturedStderr());
    return ok;
  }
  // The standard library looks at TMPDIR first when asked for the temporary folder, so this moves
  // it for the whole process. Call it once in a test: a second call would save the first call's
  // folder as the value to put back.
  void PointTmpdirAt(const std::string& folder) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TMPDIR")) saved_tmpdir_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // Reads the counts from the Shell when called, so a test that removed a ticket expects "41
  // tickets" here. Call it after the content has been changed.
  std::string ContentLine(const char* verdict) const {
    return std::string("smoke: content ") + verdict + ": " + std::to_string(shell->campaign().tickets.size()) +
           " tickets, " + std::to_string(shell->campaign().pages.size()) + " binder pages";
  }

  Strings out;
  Strings err;

 private:
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(ContentSmoke, TheEmbeddedContentPassesWithItsResultLinesInOrder) {
  StartSelfTest(*shell).timer = 3;  // an earlier runner, replaced by a fresh one
  EXPECT_TRUE(Run());
  EXPECT_EQ(err, Strings{});
  // The whole output is compared, so a new, missing or reordered line fails. The counts are
  // written out instead of taken from ContentLine, so adding a ticket, page or song means changing
  // this list too.
  EXPECT_EQ(out, (Strings{"smoke: NO_HINTS rule ok", "smoke: settings migration ok", "smoke: 8 songs compile",
                          "smoke: grid ok: whole font pixels from 1280 by 800",
                          "smoke: large grid ok: one font pixel larger, at least 80 by 25",
                          "smoke: classic scale ok: cells at 0.8, Large at least 80 by 25",
                          "smoke: automation ok: temp profile, OS input ignored, no reset",
                          "smoke: settings ok: Large by default, an old file switches once",
                          "smoke: content ok: 42 tickets, 57 binder pages"}));
  EXPECT_TRUE(SelfTestOf(*shell).verdict);
  // Step 0 and timer 0 show that the 3 set above did not survive: after a pass the runner stands
  // at its first step. A failed run leaves step -1 instead.
  EXPECT_EQ(SelfTestOf(*shell).step, 0);
  EXPECT_EQ(SelfTestOf(*shell).timer, 0);
  // A pass leaves the Shell ready for the screen steps: all tickets open, none recorded in the
  // progress and every shift already seen.
  EXPECT_TRUE(shell->settings().open_all);
  EXPECT_TRUE(shell->progress().tickets.empty());
  EXPECT_EQ(shell->progress().shifts_seen.size(), shell->campaign().shifts.size());
  // Neither the user folder nor the migration folder beside it may be left on disk.
  EXPECT_FALSE(fs::exists(shell->userFolder() + "-migration"));
  EXPECT_FALSE(fs::exists(shell->userFolder()));
}

TEST_F(ContentSmoke, TheSettingsFileAndItsCopyAreRemovedFromTheTemporaryFolder) {
  // The path is built before TMPDIR is moved, so the folder lies in the usual temporary folder.
  // The process id keeps test processes running side by side apart.
  const fs::path temp = fs::temp_directory_path() / ("vesk-smoke-tmp-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  PointTmpdirAt(temp.string());
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Holds(out, "smoke: settings ok: Large by default, an old file switches once"));
  // The folder was new and empty, so anything found in it now was left by the checks.
  EXPECT_TRUE(fs::is_empty(temp));
  fs::remove_all(temp);
}

TEST_F(ContentSmoke, FortyOneTicketsFailTheContent) {
  // Takes 42 tickets to 41. The exact comparison of err also shows that losing the last ticket
  // sets off no other complaint.
  testing::Stage(*shell).campaign().tickets.pop_back();
  EXPECT_FALSE(Run());
  EXPECT_EQ(err, Strings{"smoke: 41 tickets embedded, expected 42"});
  EXPECT_EQ(out.back(), ContentLine("FAILED"));
  EXPECT_FALSE(Holds(out, "smoke: settings migration ok")) << "an earlier failure suppresses it";
  EXPECT_FALSE(SelfTestOf(*shell).verdict);
  EXPECT_EQ(SelfTestOf(*shell).step, -1);
}

// Both faults are staged for one run, which shows that the checks go on after the first one. The
// exact list fixes their order: loading problems before missing pages.
TEST_F(ContentSmoke, ContentFaultsEachPrintTheirLine) {
  testing::Stage(*shell).campaign().problems.push_back("missions/x.json: not JSON");
  testing::Stage(*shell).campaign().tickets[2].binder.push_back("no-such-page");
  EXPECT_FALSE(Run());
  EXPECT_EQ(err, (Strings{"smoke: content: missions/x.json: not JSON",
                          "smoke: " + shell->campaign().tickets[2].id + " names a missing binder page no-such-page"}));
  EXPECT_EQ(out.back(), ContentLine("FAILED"));
}

TEST_F(ContentSmoke, AFailingReferenceAndAShortBinder) {
  tb::Mission& ticket = testing::Stage(*shell).campaign().tickets[0];
  // An empty program cannot meet the ticket's tests. The wording after "reference: " is left open,
  // and only the ticket's id and the prefix are held.
  ticket.reference_program = tb::Program{};
  // Cuts the binder from 57 pages to 49. Tickets may now name pages that are gone, which can add
  // lines of their own, so the count below is a lower bound and the binder line is searched for
  // anywhere.
  testing::Stage(*shell).campaign().pages.resize(49);
  EXPECT_FALSE(Run());
  ASSERT_GE(err.size(), 2u);
  EXPECT_TRUE(err[0].starts_with("smoke: " + ticket.id + " reference: ")) << err[0];
  EXPECT_TRUE(Holds(err, "smoke: the binder is incomplete"));
}

// No binder at all gives one line, not one per page each ticket names; it
// names the binder file when the content has none.
TEST_F(ContentSmoke, NoBinderGivesOneLine) {
  const fs::path folder = fs::temp_directory_path() / ("vesk-smoke-content-" + std::to_string(::getpid()));
  fs::create_directories(folder / "missions");
  // The folder has a campaign file but no binder file, so the missing name in the second case can
  // only be the binder's.
  std::ofstream(folder / "missions" / "campaign.json") << "{}";
  const struct {
    const char* content;  // the content folder the checks see; null: the embedded content
    std::string line;
  } cases[] = {
      {nullptr, "smoke: the binder is incomplete"},
      {folder.c_str(), "smoke: content: missions/binder.json is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The variable is set for the second case alone and taken away after its run, so that later
    // tests see the embedded content again. The path's text stays valid because folder outlives
    // the loop.
    if (c.content != nullptr) ::setenv("TAVRINVESK_CONTENT", c.content, 1);
    // The pages are emptied in memory for both cases; the content folder changes which line
    // explains it, not whether the run fails.
    testing::Stage(*shell).campaign().pages.clear();
    EXPECT_FALSE(Run());
    ::unsetenv("TAVRINVESK_CONTENT");
    EXPECT_EQ(err, Strings{c.line});
    EXPECT_EQ(out.back(), ContentLine("FAILED"));
  }
  fs::remove_all(folder);
}

TEST_F(ContentSmoke, ASongThatDoesNotCompilePrintsItsLineThenTheCount) {
  // Index 3 is the song the failure line calls "finale"; reordering the sources would change the
  // name expected below.
  shell->soundtrack().sources[3] = "this is not a song";
  EXPECT_FALSE(Run());
  ASSERT_EQ(err.size(), 1u);
  EXPECT_TRUE(err[0].starts_with("smoke: song finale does not compile: ")) << err[0];
  // Some reason must follow the prefix, whatever its wording.
  EXPECT_GT(err[0].size(), std::string("smoke: song finale does not compile: ").size());
  // The count is of songs with a source, not of songs that compiled, so it still reads 8 beside
  // the failure.
  EXPECT_TRUE(Holds(out, "smoke: 8 songs compile"));

  // An empty source counts as a song that is not embedded, not as one that fails to compile: the
  // count drops to 7 and there is no compile line.
  shell->soundtrack().sources[3] = "";
  EXPECT_FALSE(Run());
  EXPECT_EQ(err, Strings{"smoke: 7 songs embedded, expected 8"});
  EXPECT_TRUE(Holds(out, "smoke: 7 songs compile"));
}

TEST_F(ContentSmoke, AMainGridWithoutUnsciiEighteenFailsTheGrid) {
  // Undoes what the fixture's constructor staged. Other lines may follow the first, so only err[0]
  // is compared, after making sure that there is one.
  testing::Stage(*shell).mainGrid().nineWideFontAvailable = false;
  EXPECT_FALSE(Run());
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err[0], "smoke: Unscii 18 is not registered");
  EXPECT_TRUE(Holds(out, "smoke: grid FAILED: whole font pixels from 1280 by 800"));
  EXPECT_EQ(out.back(), ContentLine("FAILED"));
}

TEST_F(ContentSmoke, AMainGridAtAnotherFactorFailsTheClassicScale) {
  testing::Stage(*shell).mainGrid().sizeFactor = 1.0f;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Holds(out, "smoke: classic scale FAILED: cells at 0.8, Large at least 80 by 25"));
  // This failure shows in the result line on standard output alone; nothing explains it on
  // standard error.
  EXPECT_EQ(err, Strings{});
}

TEST_F(ContentSmoke, AFolderWithoutThePrefixFailsAndItsMigrationFolderIsLeftAlone) {
  const fs::path root = fs::temp_directory_path() / ("vesk-smoke-user-" + std::to_string(::getpid()));
  // This is the very path the migration cases would use for the staged user folder. The file in it
  // shows whether they cleared or removed a folder that was not theirs.
  const fs::path migration = root.string() + "-migration";
  fs::create_directories(migration);
  { std::ofstream(migration / "sentinel") << "keep"; }
  testing::Stage(*shell).userFolder() = root.string();
  EXPECT_FALSE(Run());
  // One wrong folder is reported twice, once by the isolation group and once by the migration
  // group, which refuses to run beside it.
  EXPECT_TRUE(Holds(err, "smoke: automation data folder is " + root.string()));
  EXPECT_TRUE(Holds(err, "smoke: migration: not run beside the user folder " + root.string()));
  EXPECT_TRUE(Holds(out, "smoke: automation FAILED: temp profile, OS input ignored, no reset"));
  EXPECT_TRUE(fs::exists(migration / "sentinel"));
  fs::remove_all(migration);
}

TEST_F(ContentSmoke, ARelativeAutomationFolderRunsNoMigration) {
  // The name has the automation prefix but is not an absolute path, so the prefix alone is not
  // enough. Had the cases run, their folder would have appeared in the working directory, which
  // the last line rules out.
  testing::Stage(*shell).userFolder() = "tavrin-automation-1";
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Holds(err, "smoke: migration: not run beside the user folder tavrin-automation-1"));
  EXPECT_FALSE(fs::exists("tavrin-automation-1-migration"));
}

TEST_F(ContentSmoke, AnExistingAutomationFolderFailsIsolation) {
  // The folder has the right name and place, but isolation also demands that it does not exist
  // yet. The message is the same as for a wrong folder.
  fs::create_directories(shell->userFolder());
  EXPECT_FALSE(Run());
  EXPECT_EQ(err, Strings{"smoke: automation data folder is " + shell->userFolder()});
  // Removed by hand, since TearDown clears only the migration folder beside it.
  fs::remove_all(shell->userFolder());
}

TEST_F(ContentSmoke, WithoutATemporaryFolderTheSettingsGroupFailsAndWritesNothing) {
  // The path must be built before TMPDIR points at it: temp_directory_path throws when the folder
  // it is sent to does not exist.
  const fs::path nowhere = fs::temp_directory_path() / ("vesk-no-tmp-" + std::to_string(::getpid()));
  PointTmpdirAt(nowhere.string());
  EXPECT_FALSE(Run());
  // With nowhere to write, both files read -1 and the save reads 0. The other groups add no line,
  // so they do not depend on the temporary folder.
  EXPECT_EQ(err, Strings{"smoke: settings: old file -1, version 2 file -1, saved 0"});
  EXPECT_TRUE(Holds(out, "smoke: settings FAILED: Large by default, an old file switches once"));
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST(MigrationCases, EachCaseLoadsItsLookTextSizeAndViKeys) {
  const fs::path folder =
      fs::temp_directory_path() / ("tavrin-automation-" + std::to_string(::getpid()) + "-migration");
  // After the label come the look, whether the text is Large, and whether vi keys are on. Only a
  // version 3 file keeps Modern or vi keys here; the older or unreadable ones load as Classic with
  // vi keys off.
  const std::vector<MigrationOutcome> expected = {
      {"no settings file", Look::Modern, true, false},
      {"progress without settings", Look::Classic, true, false},
      {"a version 2 file", Look::Classic, false, false},
      {"a version 1 file", Look::Classic, true, false},
      {"an unreadable file", Look::Classic, true, false},
      {"a version 3 file", Look::Modern, false, true},
      {"a version 3 Classic file", Look::Classic, false, false},
  };
  // The loaded outcomes and the program's own table of expected ones are both held to this list,
  // so changing the two together still fails here.
  EXPECT_EQ(LoadMigrationCases(folder.string()), expected);
  EXPECT_EQ(ExpectedMigrationOutcomes(), expected);
  EXPECT_FALSE(fs::exists(folder));
}

// What the grid checks demand, on grids staged from the default record
// (160 by 50 cells of 9 pixels, font pixel 1, nine-dot cells) in a window of
// 1600 by 1000 that holds it with room to spare.
TEST(GridChecks, EachFitIsHeldToItsOwnRules) {
  // The default grid takes 160 * 9 = 1440 by 50 * 18 = 900 pixels, which leaves 100 pixels of
  // height for the row cases below.
  const WindowSize window{1600, 1000};
  const CellGrid normal;
  // At font pixel 2 a cell is 18 by 36 pixels, so 80 by 25 cells cover the same 1440 by 900 as the
  // normal grid.
  CellGrid large;
  large.cellPixelWidth = 18;
  large.fontPixelMultiple = 2;
  large.columns = 80;
  large.rows = 25;
  large.largeText = large.largeTextPossible = true;
  CellGrid classic;  // 9 * 0.8 rounds to 7, with no font pixel of its own
  classic.cellPixelWidth = 7;
  classic.fontPixelMultiple = 0;
  using Change = std::function<void(CellGrid&)>;
  struct Case {
    const char* what;
    Change change;
    bool holds;
  };
  // Each case changes a fresh copy of the base grid, so no change carries over to the next. The
  // rule under test is passed in as a callable, which lets one loop serve every fit.
  const auto check = [](const std::vector<Case>& cases, const CellGrid& base, const auto& holds) {
    for (const Case& c : cases) {
      CellGrid grid = base;
      c.change(grid);
      EXPECT_EQ(holds(grid), c.holds) << c.what;
    }
  };
  // Leaves the base grid alone. The cases that use it show that the base passes, so a failure
  // beside them comes from the one change made.
  const Change none = [](CellGrid&) {};
  // A cell must be nine font pixels wide: 10 is no multiple, and 9 at font pixel 2 would have to
  // be 18. Rows are 18 pixels tall, so 55 take 990 of the 1000 pixels and 56 would need 1008.
  check({{"the default grid", none, true},
         {"159 columns", [](CellGrid& g) { g.columns = 159; }, false},
         {"49 rows", [](CellGrid& g) { g.rows = 49; }, false},
         {"10 font pixels a cell", [](CellGrid& g) { g.cellPixelWidth = 10; }, false},
         {"9 pixels of font pixel 2", [](CellGrid& g) { g.fontPixelMultiple = 2; }, false},
         {"rows twice as tall overflow", [](CellGrid& g) { g.rows = 56; }, false},
         {"rows twice as tall fill it", [](CellGrid& g) { g.rows = 55; }, true}},
        normal, [&](const CellGrid& g) { return NormalGridHolds(g, window); });
  // Large needs both flags, a bigger font pixel than the normal grid and at least 80 by 25 cells.
  // Each case breaks one of these.
  check({{"one font pixel larger", none, true},
         {"not applied", [](CellGrid& g) { g.largeText = false; }, false},
         {"not available", [](CellGrid& g) { g.largeTextPossible = false; }, false},
         {"the same font pixel", [](CellGrid& g) { g.cellPixelWidth = 9; g.fontPixelMultiple = 1; }, false},
         {"79 columns", [](CellGrid& g) { g.columns = 79; }, false},
         {"24 rows", [](CellGrid& g) { g.rows = 24; }, false}},
        large, [&](const CellGrid& g) { return LargeGridHolds(normal, g, window); });
  // Where the window has no room for Large, the grid must equal the normal one and neither claim
  // nor offer large text.
  check({{"the normal grid", none, true},
         {"large applied", [](CellGrid& g) { g.largeText = true; }, false},
         {"large available", [](CellGrid& g) { g.largeTextPossible = true; }, false},
         {"other cells", [](CellGrid& g) { g.cellPixelWidth = 8; }, false},
         {"fewer rows", [](CellGrid& g) { g.rows = 49; }, false}},
        normal, [&](const CellGrid& g) { return SmallWindowLargeGridHolds(normal, g); });
  // Classic cells are 0.8 of the reference's width, rounded to the nearest pixel, and the grid may
  // have no fewer rows or columns than the reference. Its large-text flag must match the
  // reference's as well.
  check({{"cells of 7", none, true},
         {"cells of 8", [](CellGrid& g) { g.cellPixelWidth = 8; }, false},
         {"fewer rows", [](CellGrid& g) { g.rows = 49; }, false},
         {"fewer columns", [](CellGrid& g) { g.columns = 159; }, false},
         {"large unlike the reference", [](CellGrid& g) { g.largeText = true; }, false},
         {"a font pixel of 7-pixel cells", [](CellGrid& g) { g.fontPixelMultiple = 1; }, false}},
        classic, [&](const CellGrid& g) { return ClassicGridHolds(normal, g, window); });
  // 12 * 0.8 = 9.6: the nearest width is 10, not 9.
  CellGrid wide_ref = normal;
  // With 7.2 rounding to 7, the cases above cannot tell rounding from cutting off the fraction;
  // 9.6 can.
  wide_ref.cellPixelWidth = 12;
  check({{"cells of 10", [](CellGrid& g) { g.cellPixelWidth = 10; }, true},
         {"cells of 9", [](CellGrid& g) { g.cellPixelWidth = 9; }, false}},
        classic, [&](const CellGrid& g) { return ClassicGridHolds(wide_ref, g, window); });
  // At large text the classic grid needs 80 by 25 too.
  CellGrid large_ref = large;
  // The reference is made smaller than 80 by 25, so that this minimum is what decides: 79 columns
  // are more than the reference's 60 and still fail.
  large_ref.columns = 60;
  large_ref.rows = 20;
  CellGrid large_classic = classic;
  large_classic.cellPixelWidth = 14;  // 18 * 0.8 rounds to 14
  large_classic.largeText = true;
  check({{"80 by 25", [](CellGrid& g) { g.columns = 80; g.rows = 25; }, true},
         {"79 columns", [](CellGrid& g) { g.columns = 79; g.rows = 25; }, false},
         {"24 rows", [](CellGrid& g) { g.columns = 80; g.rows = 24; }, false}},
        large_classic, [&](const CellGrid& g) { return ClassicGridHolds(large_ref, g, window); });
}

// A player's Shell takes the input it is given: the isolation group sees it
// reach the screen and the progress reset, and the migration cases do not
// run beside the player's folder.
class ContentSmokeInteractive : public testing::UserFolderTest {
 protected:
  ContentSmokeInteractive() : UserFolderTest("vesk-smoke-player-") {}
};

// Answers one kind of input as a menu would: Options on the character "o",
// or the Title on Enter (a switch that leaves this screen on top until the
// next update). As the top of two overlays it may also close the one below
// and update the shell at once: on "o" alone (the same top, one overlay
// fewer), or on Enter after opening Options (another top, as many overlays).
enum class Answer : std::uint8_t { OptionsOnO = 0, TitleOnEnter = 1, ClosesBelowOnO = 2, ClosesBelowAndOpensOnEnter = 3 };

class AnswersInput : public testing::ProbeScreen {
 public:
  AnswersInput(Shell* shell, std::string name, Answer answer) : ProbeScreen(shell, std::move(name)), answer_(answer) {}
  // Returns true only when it acted on the character, so input meant for another kind of answer is
  // passed over as unhandled.
  bool OnText(const vx::ui::KeyEvent& event) override {
    if (event.character != L'o') return false;
    if (answer_ == Answer::ClosesBelowOnO) return CloseBelow();
    if (answer_ != Answer::OptionsOnO) return false;
    shell()->OpenOptions();
    return true;
  }
  bool OnKey(const vx::ui::KeyEvent& event) override {
    if (event.virtual_key != 13) return false;
    if (answer_ == Answer::ClosesBelowAndOpensOnEnter) {
      // Options goes on top before the lower overlay is closed: two overlays become three, then
      // two again, with a different one on top.
      shell()->OpenOptions();
      return CloseBelow();
    }
    if (answer_ != Answer::TitleOnEnter) return false;
    shell()->OpenTitle();
    return true;
  }

 private:
  // Needs at least one overlay, since front() on an empty list is undefined. Marking it done is
  // not enough by itself; the update makes the Shell drop it before the key handler returns, so
  // the caller already sees the changed stack.
  bool CloseBelow() {
    shell()->Overlays().front()->done = true;
    shell()->Update(0.0);
    return true;
  }

  Answer answer_;
};

TEST_F(ContentSmokeInteractive, InputAndResetReachAPlayersShell) {
  for (const Answer answer :
       {Answer::OptionsOnO, Answer::TitleOnEnter, Answer::ClosesBelowOnO, Answer::ClosesBelowAndOpensOnEnter}) {
    ShellParts parts = testing::ProbeParts();
    parts.makeSplash = [answer](Shell& s) -> std::unique_ptr<Screen> {
      return std::make_unique<AnswersInput>(&s, "start", answer);
    };
    // A new interactive Shell for each answer, so that no screen or progress carries over from the
    // one before.
    shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, parts);
    testing::Stage(*shell).mainGrid().nineWideFontAvailable = true;
    // These two answers need an overlay below to close. The other two come from the start screen
    // itself, with no overlay above it.
    if (answer == Answer::ClosesBelowOnO || answer == Answer::ClosesBelowAndOpensOnEnter) {
      shell->PushScreen(std::make_unique<testing::ProbeScreen>(shell.get(), "below"));
      shell->PushScreen(std::make_unique<AnswersInput>(shell.get(), "top", answer));
    }
    const fs::path sentinel = fs::path(shell->userFolder() + "-migration") / "sentinel";
    fs::create_directories(sentinel.parent_path());
    { std::ofstream(sentinel) << "keep"; }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RunContentSmoke(*shell));
    const Strings out = Lines(::testing::internal::GetCapturedStdout());
    const Strings err = Lines(::testing::internal::GetCapturedStderr());
    // The same four lines are expected for every answer. One answer keeps the top screen and
    // another keeps the number of overlays, so a check that watched just one of these would miss a
    // case.
    EXPECT_EQ(err, (Strings{"smoke: migration: not run beside the user folder " + shell->userFolder(),
                            "smoke: automation data folder is " + shell->userFolder(),
                            "smoke: OS input reached the screen in automation",
                            "smoke: Reset progress ran in automation"}))
        << static_cast<int>(answer);
    EXPECT_TRUE(Holds(out, "smoke: automation FAILED: temp profile, OS input ignored, no reset"));
    EXPECT_TRUE(fs::exists(sentinel));
    fs::remove_all(sentinel.parent_path());
  }
}

class ClosedTickets : public testing::DiagnosticsShellTest {};

TEST_F(ClosedTickets, TheFirstNonOptionalTicketsCloseWithTheirReferenceScores) {
  // 0 and -4 close nothing, 3 closes part of the campaign, and 1000, more than there are tickets,
  // closes every ticket that is not optional.
  for (const std::int32_t count : {0, 3, 1000, -4}) {
    SCOPED_TRACE(count);
    testing::Stage(*shell).progress().current = "1-02-loopback";
    // An entry for a ticket the campaign does not have. The size check at the end of the pass
    // fails if it, or an entry from the previous count, is still there.
    testing::Stage(*shell).progress().tickets["stale"].solved = true;
    SetClosedTickets(*shell, count);
    EXPECT_EQ(shell->progress().current, "");
    EXPECT_EQ(shell->progress().shifts_seen.size(), shell->campaign().shifts.size());
    std::int32_t expected = 0;
    for (const tb::Mission& ticket : shell->campaign().tickets) {
      // Works out the rule on its own: in campaign order, a ticket closes while fewer than count
      // have closed, and an optional one is skipped without using up a place.
      const bool closes = !ticket.optional && expected < count;
      // Must stop the test on a mismatch, because at() below throws for a missing entry.
      ASSERT_EQ(shell->progress().tickets.count(ticket.id), closes ? 1u : 0u) << ticket.id;
      if (!closes) continue;
      ++expected;
      const tb::TicketProgress& entry = shell->progress().tickets.at(ticket.id);
      EXPECT_TRUE(entry.solved);
      EXPECT_EQ(entry.ticks, ticket.reference_ticks);
      EXPECT_EQ(entry.lines, static_cast<std::int32_t>(ticket.reference_lines));
    }
    EXPECT_EQ(shell->progress().tickets.size(), static_cast<std::size_t>(expected));
  }
}

TEST_F(ClosedTickets, ThreeStepOverAnOptionalTicket) {
  std::vector<std::string> order;
  // A trailing "?" marks an optional ticket, which the search below looks for.
  for (const tb::Mission& ticket : shell->campaign().tickets) order.push_back(ticket.id + (ticket.optional ? "?" : ""));
  std::size_t first_optional = 0;
  while (first_optional < order.size() && order[first_optional].back() != '?') ++first_optional;
  // Without an optional ticket in the campaign there is nothing to step over, and the indexing
  // below would run past the end.
  ASSERT_LT(first_optional, order.size());
  // Asks for one more ticket than stand before the optional one. If that is at index 2, three are
  // asked for and 0, 1 and 3 close.
  SetClosedTickets(*shell, static_cast<std::int32_t>(first_optional) + 1);
  const std::string optional_id = order[first_optional].substr(0, order[first_optional].size() - 1);
  EXPECT_EQ(shell->progress().tickets.count(optional_id), 0u);
  // Relies on the ticket right after the first optional one existing and not being optional
  // itself.
  EXPECT_EQ(shell->progress().tickets.count(shell->campaign().tickets[first_optional + 1].id), 1u);
}

}  // namespace
}  // namespace Vesk
