// The achievement table and the evaluation order on a small campaign.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "game/shell/achievements.h"
#include "tests/game/shell/campaign_fixture.h"

namespace Vesk {
namespace {

using testing::Close;
using Ids = std::vector<std::string>;

// Two required tickets in shift 1, shift 3 with its optional CRC ticket,
// both XMODEM tickets in shift 7 and a shift of optional tickets only.
tb::Campaign AchievementCampaign() {
  // After the id come the shift, whether the ticket is optional, and its reference line count.
  // Where the count is left out, the cases below rely on references of 10 lines and 100 ticks;
  // loopback has 3 lines instead.
  return testing::MakeCampaign({
      {"1-01-carrier-check", 1},
      {"1-02-loopback", 1, false, 3},
      {"3-05-party-line", 3},
      {"3-06-crc-by-hand", 3, true},
      {"7-04-xmodem-send", 7},
      {"7-05-xmodem-receive", 7},
      {"8-01-bonus", 8, true},
  });
}

TEST(Achievements, TableLookups) {
  EXPECT_EQ(FindAchievementTitle("NO_HINTS"), "No Hints");
  EXPECT_EQ(FindAchievementTitle("BOTH_PAR"), "Both Scores");
  // An id that is not in the table comes back as its own title, and the match is case-sensitive,
  // so no_hints is unknown too.
  EXPECT_EQ(FindAchievementTitle("MAIL_ALL"), "MAIL_ALL");
  EXPECT_EQ(FindAchievementTitle("no_hints"), "no_hints");
  EXPECT_TRUE(IsKnownAchievement("XMODEM"));
  EXPECT_FALSE(IsKnownAchievement("MAIL_ALL"));
  std::set<std::string_view> ids;
  for (const Achievement& row : kAchievements) ids.insert(row.id);
  // The set drops duplicates, so equal sizes prove that no id occurs twice.
  EXPECT_EQ(ids.size(), kAchievements.size());
  EXPECT_EQ(kAchievements.front().id, "FIRST_SHIP");
  EXPECT_EQ(kAchievements.back().id, "XMODEM");
}

// The rows in table order, each id with the title its toast shows.
TEST(Achievements, EveryRowWithItsTitle) {
  const std::pair<const char*, const char*> rows[] = {
      {"FIRST_SHIP", "First Ticket"},
      {"SHIFT_1", "Shift 1 Complete"},
      {"SHIFT_2", "Shift 2 Complete"},
      {"SHIFT_3", "Shift 3 Complete"},
      {"SHIFT_4", "Shift 4 Complete"},
      {"SHIFT_5", "Shift 5 Complete"},
      {"SHIFT_6", "Shift 6 Complete"},
      {"SHIFT_7", "Shift 7 Complete"},
      {"ALL_TICKETS", "All 42 Tickets"},
      {"TWO_LINES", "Two Lines"},
      {"BY_HAND", "CRC by Hand"},
      {"PAR_LINES_5", "Five Short Programs"},
      {"PAR_LINES_20", "Twenty Short Programs"},
      {"PAR_TICKS_5", "Five Fast Programs"},
      {"PAR_TICKS_20", "Twenty Fast Programs"},
      {"UNDER_PAR", "Beat the Reference"},
      {"BOTH_PAR", "Both Scores"},
      {"BINDER_20", "Twenty Binder Pages"},
      {"NO_HINTS", "No Hints"},
      {"XMODEM", "XMODEM"},
  };
  // Must stop the test on a mismatch, because the loop indexes both tables with the same i.
  ASSERT_EQ(std::size(rows), kAchievements.size());
  for (std::size_t i = 0; i < kAchievements.size(); ++i) {
    EXPECT_EQ(kAchievements[i].id, rows[i].first) << i;
    EXPECT_EQ(FindAchievementTitle(rows[i].first), rows[i].second);
  }
  // Index 18 counts from 0 and is the NO_HINTS row.
  EXPECT_EQ(kAchievements[18].description, "Close 10 tickets without revealing a hint.");
}

// One progress state and the ids it must earn. prepare is a plain function pointer, so its lambdas
// cannot capture anything and have to build the state from the progress alone.
struct EvaluationCase {
  const char* name;
  void (*prepare)(tb::Progress&);
  // Compared as a list, in evaluation order. That is not table order: UNDER_PAR comes before
  // FIRST_SHIP here, and BY_HAND after the PAR rows.
  Ids expected;
};

// Close takes the ticket id, lines, ticks and hints, and leaving out the hints means none were
// revealed. Being under the reference on one score is enough for UNDER_PAR, whatever the other: 9
// lines with 5000 ticks earns it, and so does 12 lines with 99 ticks, while exactly 10 and 100
// does not.
const EvaluationCase kCases[] = {
    {"nothing closed", [](tb::Progress&) {}, {}},
    {"first ticket exactly at par", [](tb::Progress& p) { Close(p, "1-01-carrier-check", 10, 100); },
     {"FIRST_SHIP"}},
    {"one line under par, ticks far over",
     [](tb::Progress& p) { Close(p, "1-01-carrier-check", 9, 5000); }, {"UNDER_PAR", "FIRST_SHIP"}},
    {"one tick under par", [](tb::Progress& p) { Close(p, "1-01-carrier-check", 12, 99); },
     {"UNDER_PAR", "FIRST_SHIP"}},
    {"an unsolved entry counts for nothing",
     [](tb::Progress& p) { p.tickets["1-01-carrier-check"].lines = 1; }, {}},
    {"shift 3 without its optional ticket",
     [](tb::Progress& p) { Close(p, "3-05-party-line"); }, {"FIRST_SHIP", "SHIFT_3"}},
    {"the optional ticket alone completes no shift",
     [](tb::Progress& p) { Close(p, "3-06-crc-by-hand"); }, {"FIRST_SHIP", "BY_HAND"}},
    {"a shift of optional tickets only", [](tb::Progress& p) { Close(p, "8-01-bonus"); }, {"FIRST_SHIP"}},
    {"loopback in two lines",
     [](tb::Progress& p) {
       Close(p, "1-01-carrier-check");
       // Two lines against a reference of three earn UNDER_PAR as well as TWO_LINES. Shift 1 is
       // complete only because both of its tickets are closed.
       Close(p, "1-02-loopback", 2, 100);
     },
     {"UNDER_PAR", "FIRST_SHIP", "SHIFT_1", "TWO_LINES"}},
    {"loopback at its par of three lines is not two lines",
     [](tb::Progress& p) { Close(p, "1-02-loopback", 3, 100); }, {"FIRST_SHIP"}},
    {"both XMODEM tickets", [](tb::Progress& p) {
       // 11 lines is one over the reference and 100 ticks equals it, so nothing is under par.
       Close(p, "7-04-xmodem-send", 11, 100);
       Close(p, "7-05-xmodem-receive", 11, 100);
     },
     {"FIRST_SHIP", "SHIFT_7", "XMODEM"}},
    {"only the XMODEM sender", [](tb::Progress& p) { Close(p, "7-04-xmodem-send", 11, 100); }, {"FIRST_SHIP"}},
    {"only the XMODEM receiver", [](tb::Progress& p) { Close(p, "7-05-xmodem-receive", 11, 100); }, {"FIRST_SHIP"}},
    {"everything at par",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "3-05-party-line", "3-06-crc-by-hand", "7-04-xmodem-send",
                              "7-05-xmodem-receive", "8-01-bonus"}) {
         Close(p, id, 10, 100, 1);
       }
       // Closed apart from the others because its reference is 3 lines, and 10 would miss it. All
       // seven tickets then equal both references, which earns the two fives but neither UNDER_PAR
       // nor BOTH_PAR.
       Close(p, "1-02-loopback", 3, 100, 1);
     },
     {"FIRST_SHIP", "SHIFT_1", "SHIFT_3", "SHIFT_7", "ALL_TICKETS", "PAR_LINES_5", "PAR_TICKS_5", "BY_HAND",
      "XMODEM"}},
    {"five at par on ticks, not on lines",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "3-05-party-line", "7-04-xmodem-send", "7-05-xmodem-receive",
                              "8-01-bonus"}) {
         // One line over and the ticks equal, so the five tickets count for PAR_TICKS_5 only.
         // Shift 1 stays open without loopback, and the bonus shift has no achievement of its own.
         Close(p, id, 11, 100, 1);
       }
     },
     {"FIRST_SHIP", "SHIFT_3", "SHIFT_7", "PAR_TICKS_5", "XMODEM"}},
    {"ten hintless solves, most outside the campaign",
     [](tb::Progress& p) {
       // NO_HINTS counts solved entries in the progress even if the campaign lacks their tickets:
       // nine retired ones and one real one make ten. FIRST_SHIP comes from the real one.
       for (int i = 0; i < 9; ++i) Close(p, "retired-" + std::to_string(i), 50, 500);
       Close(p, "1-01-carrier-check", 50, 500);
     },
     {"FIRST_SHIP", "NO_HINTS"}},
    {"nine hintless solves and one with a hint",
     [](tb::Progress& p) {
       for (int i = 0; i < 9; ++i) Close(p, "retired-" + std::to_string(i));
       // The two hints take this ticket out of the count, which leaves nine, one short of ten.
       Close(p, "1-01-carrier-check", 50, 500, 2);
     },
     {"FIRST_SHIP"}},
    {"twenty binder pages",
     [](tb::Progress& p) {
       for (int i = 0; i < 20; ++i) p.binder_seen.insert("page-" + std::to_string(i));
     },
     {"BINDER_20"}},
    {"every ticket but the optional 3-06",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "1-02-loopback", "3-05-party-line", "7-04-xmodem-send",
                              "7-05-xmodem-receive", "8-01-bonus"}) {
         // Shift 3 is complete without its optional ticket, but ALL_TICKETS counts optional
         // tickets too and is therefore not earned.
         Close(p, id, 50, 500, 1);
       }
     },
     {"FIRST_SHIP", "SHIFT_1", "SHIFT_3", "SHIFT_7", "XMODEM"}},
    {"four at par on both scores",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "3-05-party-line", "7-04-xmodem-send", "7-05-xmodem-receive"}) {
         // Four is one short of the five that PAR_LINES_5 and PAR_TICKS_5 need.
         Close(p, id, 10, 100, 1);
       }
     },
     {"FIRST_SHIP", "SHIFT_3", "SHIFT_7", "XMODEM"}},
    {"five at par on lines, not on ticks",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "3-05-party-line", "7-04-xmodem-send", "7-05-xmodem-receive",
                              "8-01-bonus"}) {
         // 101 ticks is one over the reference, so only the line counts qualify.
         Close(p, id, 10, 101, 1);
       }
     },
     {"FIRST_SHIP", "SHIFT_3", "SHIFT_7", "PAR_LINES_5", "XMODEM"}},
    // Line counts compare as signed numbers: a negative count read from a
    // file is below every reference.
    {"five negative line counts",
     [](tb::Progress& p) {
       for (const char* id : {"1-01-carrier-check", "3-05-party-line", "7-04-xmodem-send", "7-05-xmodem-receive",
                              "8-01-bonus"}) {
         // Compared as unsigned, -1 would become a huge number and both UNDER_PAR and PAR_LINES_5
         // would be lost. The 101 ticks make sure that the lines alone earn them.
         Close(p, id, -1, 101, 1);
       }
     },
     {"UNDER_PAR", "FIRST_SHIP", "SHIFT_3", "SHIFT_7", "PAR_LINES_5", "XMODEM"}},
    {"nine hintless solves and an unsolved entry without hints",
     [](tb::Progress& p) {
       for (int i = 0; i < 9; ++i) Close(p, "retired-" + std::to_string(i));
       // Indexing creates an entry that is not solved; its zero hints must not make it the tenth
       // hintless solve. None of the nine closed tickets is in the campaign, so even FIRST_SHIP is
       // missing.
       p.tickets["retired-9"].hints = 0;
     },
     {}},
    {"nineteen binder pages",
     [](tb::Progress& p) {
       for (int i = 0; i < 19; ++i) p.binder_seen.insert("page-" + std::to_string(i));
     },
     {}},
    {"held achievements are skipped",
     [](tb::Progress& p) {
       // Nine lines would earn exactly the two achievements that are already held, so nothing new
       // is left to report.
       Close(p, "1-01-carrier-check", 9, 100);
       p.achievements = {"UNDER_PAR", "FIRST_SHIP"};
     },
     {}},
};

TEST(Achievements, EvaluationOrder) {
  const tb::Campaign campaign = AchievementCampaign();
  for (const EvaluationCase& c : kCases) {
    // A new progress for each case, so nothing earned or closed carries over.
    tb::Progress progress;
    c.prepare(progress);
    EXPECT_EQ(EarnedAchievements(campaign, progress), c.expected) << c.name;
  }
}

TEST(Achievements, TwoLinesComesAfterFirstShip) {
  const tb::Campaign campaign = AchievementCampaign();
  tb::Progress progress;
  Close(progress, "1-02-loopback", 2, 100);
  // Loopback alone leaves shift 1 open, so no shift achievement stands between FIRST_SHIP and
  // TWO_LINES.
  EXPECT_EQ(EarnedAchievements(campaign, progress), (Ids{"UNDER_PAR", "FIRST_SHIP", "TWO_LINES"}));
}

TEST(Achievements, AnEmptyCampaignEarnsNothing) {
  // Having no open tickets is not enough for ALL_TICKETS: a campaign without tickets does not
  // count as finished.
  EXPECT_EQ(EarnedAchievements(tb::Campaign(), tb::Progress()), Ids{});
}

TEST(Achievements, NineteenAtParOnBothEarnOnlyTheFives) {
  std::vector<testing::TicketSpec> specs;
  std::vector<std::string> ids;
  for (int i = 0; i < 19; ++i) ids.push_back("t-" + std::to_string(i));
  // The ids are complete before any pointer to their characters is taken, because growing the
  // vector could move the strings and leave earlier pointers dangling. Keep the two loops
  // separate.
  for (const std::string& id : ids) specs.push_back({id.c_str(), 2});
  const tb::Campaign campaign = testing::MakeCampaign(specs);
  tb::Progress progress;
  // One hint on each ticket keeps NO_HINTS out of the result, which 19 solves without hints would
  // earn.
  for (const std::string& id : ids) Close(progress, id, 10, 100, 1);
  // 19 is one short of the twenties. ALL_TICKETS is measured against the tickets of this campaign,
  // not against the 42 in its title.
  EXPECT_EQ(EarnedAchievements(campaign, progress),
            (Ids{"FIRST_SHIP", "SHIFT_2", "ALL_TICKETS", "PAR_LINES_5", "PAR_TICKS_5"}));
}

TEST(Achievements, TwentyAtParOnBoth) {
  std::vector<testing::TicketSpec> specs;
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.push_back("t-" + std::to_string(i));
  for (const std::string& id : ids) specs.push_back({id.c_str(), 2});
  const tb::Campaign campaign = testing::MakeCampaign(specs);
  tb::Progress progress;
  for (const std::string& id : ids) Close(progress, id, 10, 100, 1);
  // The twentieth ticket adds both twenties without replacing the fives, and the line achievements
  // come before those for ticks.
  EXPECT_EQ(EarnedAchievements(campaign, progress),
            (Ids{"FIRST_SHIP", "SHIFT_2", "ALL_TICKETS", "PAR_LINES_5", "PAR_LINES_20", "PAR_TICKS_5",
                 "PAR_TICKS_20"}));
}

}  // namespace
}  // namespace Vesk
