// The unlock rules on a small campaign: an optional ticket first, one right
// after the first required ticket, and one in a later shift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/settings.h"
#include "game/shell/unlock_rules.h"
#include "tests/game/shell/campaign_fixture.h"

namespace Vesk {
namespace {

using testing::Close;

tb::Campaign RulesCampaign() {
  return testing::MakeCampaign({
      {"opt-first", 1, true},
      {"t1", 1},
      {"opt-after-1", 1, true},
      {"t2", 1},
      {"t3", 2},
      {"opt-late", 2, true},
      {"t4", 2},
  });
}

tb::Progress Closed(const std::vector<std::string>& ids) {
  tb::Progress progress;
  for (const std::string& id : ids) Close(progress, id);
  return progress;
}

struct OpenCase {
  std::vector<std::string> closed;
  bool open_all;
  const char* open;  // one character per ticket in campaign order, '1' open
  std::int32_t stage;
};

TEST(UnlockRules, OpenTicketsAndStage) {
  const tb::Campaign campaign = RulesCampaign();
  const OpenCase cases[] = {
      {{}, false, "1101000", 0},
      {{"t1"}, false, "1111100", 1},
      {{"t1", "t2"}, false, "1111101", 2},
      {{"t1", "t2", "t3"}, false, "1111111", 3},
      {{"t1", "t2", "t3", "t4"}, false, "1111111", 3},
      // Closed out of order: a closed ticket stays open whatever the rule says.
      {{"t3"}, false, "1101100", 1},
      // Optional tickets never count toward the stage.
      {{"opt-first", "opt-after-1"}, false, "1111000", 0},
      {{}, true, "1111111", 3},
  };
  for (const OpenCase& c : cases) {
    const tb::Progress progress = Closed(c.closed);
    Settings settings;
    settings.open_all = c.open_all;
    std::string open;
    for (const tb::Mission& ticket : campaign.tickets) {
      open += IsTicketOpen(campaign, progress, settings, ticket.id) ? '1' : '0';
    }
    SCOPED_TRACE(::testing::PrintToString(c.closed) + (c.open_all ? " open all" : ""));
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(UnlockStage(campaign, progress, settings), c.stage);
    EXPECT_FALSE(IsTicketOpen(campaign, progress, settings, "unknown"));
  }
}

TEST(UnlockRules, ShiftsCountRequiredTicketsOnly) {
  const tb::Campaign campaign = RulesCampaign();
  const tb::Progress progress = Closed({"opt-first", "t1", "t3", "opt-late"});
  EXPECT_EQ(CountShiftTickets(campaign, 1), 2);
  EXPECT_EQ(CountShiftTickets(campaign, 2), 2);
  EXPECT_EQ(CountShiftTickets(campaign, 3), 0);
  EXPECT_EQ(CountClosedInShift(campaign, progress, 1), 1);
  EXPECT_EQ(CountClosedInShift(campaign, progress, 2), 1);

  ASSERT_NE(FindShiftOfTicket(campaign, "opt-late"), nullptr);
  EXPECT_EQ(FindShiftOfTicket(campaign, "opt-late")->number, 2);
  EXPECT_EQ(FindShiftOfTicket(campaign, "t"), nullptr);

  const Settings settings;
  EXPECT_FALSE(IsShiftOpen(campaign, Closed({}), settings, 2));
  EXPECT_TRUE(IsShiftOpen(campaign, Closed({"t1"}), settings, 2));
  EXPECT_FALSE(IsShiftOpen(campaign, Closed({}), settings, 9));
  // The shift's first tickets are locked; its last one, closed, is open.
  EXPECT_TRUE(IsShiftOpen(campaign, Closed({"t4"}), settings, 2));
}

// A ticket that two shift records list belongs to the first of them.
TEST(UnlockRules, ATicketListedTwiceBelongsToItsFirstShift) {
  tb::Campaign campaign = RulesCampaign();
  campaign.shifts.back().missions.push_back("t1");
  ASSERT_NE(FindShiftOfTicket(campaign, "t1"), nullptr);
  EXPECT_EQ(FindShiftOfTicket(campaign, "t1")->number, 1);
}

struct NextCase {
  std::vector<std::string> closed;
  const char* after;
  const char* next;
};

TEST(UnlockRules, NextOpenTicketWrapsAround) {
  const tb::Campaign campaign = RulesCampaign();
  const NextCase cases[] = {
      {{}, "t1", "t2"},               // the optional ticket after t1 is still locked
      {{}, "t2", "opt-first"},        // nothing open after t2: from the start
      {{}, "", "opt-first"},          // empty id: from the start
      {{}, "unknown", "opt-first"},   // unknown id: from the start
      {{"opt-first", "t1"}, "t1", "opt-after-1"},
      {{"opt-first", "t1", "opt-after-1", "t2", "t3", "opt-late", "t4"}, "t1", ""},
      {{"opt-first", "t1", "opt-after-1", "t2"}, "t3", "t4"},
  };
  const Settings settings;
  for (const NextCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed) + " after " + c.after);
    EXPECT_EQ(NextOpenTicket(campaign, Closed(c.closed), settings, c.after), c.next);
  }
}

struct ContinueCase {
  std::vector<std::string> closed;
  const char* current;
  const char* ticket;
};

TEST(UnlockRules, ContinueTicket) {
  const tb::Campaign campaign = RulesCampaign();
  const ContinueCase cases[] = {
      {{}, "", "opt-first"},
      {{}, "t2", "t2"},                           // the current ticket, open
      {{"opt-first", "t1"}, "t1", "t1"},          // also when it is closed
      {{"opt-first"}, "t3", "t1"},                // locked: the first open, unclosed one
      {{"opt-first"}, "gone", "t1"},              // not in the campaign
      {{"opt-first", "t1", "opt-after-1", "t2", "t3", "opt-late", "t4"}, "", "opt-first"},
  };
  const Settings settings;
  for (const ContinueCase& c : cases) {
    SCOPED_TRACE(std::string("current ") + c.current);
    tb::Progress progress = Closed(c.closed);
    progress.current = c.current;
    EXPECT_EQ(ContinueTicket(campaign, progress, settings), c.ticket);
  }
  EXPECT_EQ(ContinueTicket(tb::Campaign(), tb::Progress(), settings), "");
}

struct CoachingCase {
  Coaching coaching;
  bool open_all;
  const char* ticket;
  bool closed;
  bool coached;
};

TEST(UnlockRules, IsCoaching) {
  const tb::Campaign campaign = RulesCampaign();
  CoachMap coaching;
  coaching["t1"].ghost = "rx a";
  coaching["not-in-campaign"].ghost = "rx a";
  const CoachingCase cases[] = {
      {Coaching::Automatic, false, "t1", false, true},
      {Coaching::Automatic, true, "t1", false, false},
      {Coaching::On, true, "t1", false, true},
      {Coaching::Off, false, "t1", false, false},
      {Coaching::On, false, "t1", true, false},
      {Coaching::On, false, "t2", false, false},
      {Coaching::On, false, "not-in-campaign", false, false},
  };
  for (const CoachingCase& c : cases) {
    Settings settings;
    settings.coaching = c.coaching;
    settings.open_all = c.open_all;
    const tb::Progress progress = c.closed ? Closed({c.ticket}) : tb::Progress();
    EXPECT_EQ(IsCoaching(campaign, progress, settings, coaching, c.ticket), c.coached)
        << static_cast<int>(c.coaching) << " " << c.open_all << " " << c.ticket << " " << c.closed;
  }
}

}  // namespace
}  // namespace Vesk
