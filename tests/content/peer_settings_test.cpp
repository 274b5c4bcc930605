// The content check holds every ticket's peer settings to what its peer reads:
// an option key or plan step the peer does not know (a misspelling, most
// likely) fails the check, since the peer would quietly run with its default
// and the reference run, using the same peer, could not notice. The game's
// loader stays lenient and loads such a ticket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

using Texts = std::vector<std::string>;

JsonValue Parse(const std::string& text) {
  JsonValue value;
  JsonError error;
  EXPECT_TRUE(JsonValue::Parse(text, value, &error)) << text << ": " << error.message;
  return value;
}

TEST(PeerSettings, EveryTicketUsesOnlyWhatItsPeerReads) {
  const Campaign& campaign = LoadedCampaign();
  ASSERT_FALSE(campaign.tickets.empty());
  for (const Mission& ticket : campaign.tickets) {
    EXPECT_EQ(UnknownPeerSettings(ticket), Texts{}) << ticket.id;
  }
}

TEST(PeerSettings, UnknownOptionsAndStepsAreNamed) {
  struct Case {
    const char* peer;       // the ticket's "peer" object
    const char* overrides;  // the first test's "peer" object
    Texts problems;
  };
  const Case cases[] = {
      {R"({"type": "acker", "delay": 3, "frames": 2, "plan": ["ack", "", "ack_late", "busy", "ignore"]})", "null",
       {}},
      {R"({"type": "acker", "dealy": 3})", "null", {R"("dealy" is not an option of the acker peer)"}},
      {R"({"type": "acker", "plan": ["ack", "nack"]})", "null",
       {R"(plan step "nack" is not one the acker peer knows)"}},
      {R"({"type": "acker", "answer_plan": ["ok", "lost", "", "ack"]})", R"({"answer_plan": ["lose"]})",
       {R"(answer_plan step "ack" is not one the acker peer knows)",
        R"(test 1: answer_plan step "lose" is not one the acker peer knows)"}},
      {R"({"type": "acker"})", R"({"plan": ["ack", 2]})",
       {"test 1: plan step a value that is not a string is not one the acker peer knows"}},
      {R"({"type": "sender", "plan": ["garble", "garble:3", "lose_reply", "garble:", "garble:x", "garbel"]})",
       "null",
       {R"(plan step "garble:" is not one the sender peer knows)",
        R"(plan step "garble:x" is not one the sender peer knows)",
        R"(plan step "garbel" is not one the sender peer knows)"}},
      {R"({"type": "sender"})", R"({"timeout": 9, "type": "acker"})",
       {R"(test 1: "type" is not an option of the sender peer)"}},
      {R"({"type": "flow", "burst": 4, "plan": ["drop"]})", "null", {R"("plan" is not an option of the flow peer)"}},
      {R"({"type": "xmodem-rx", "plan": ["lost_ack", "lose_reply"]})", "null",
       {R"(plan step "lose_reply" is not one the xmodem-rx peer knows)"}},
      {R"({"type": "xmodem-tx", "block": 8, "plan": ["lose_reply", "lost_ack"]})", "null",
       {R"(plan step "lost_ack" is not one the xmodem-tx peer knows)"}},
      {R"({"type": "responder", "gap": 2, "reply_within": 40})", R"({"reply_witin": 20})",
       {R"(test 1: "reply_witin" is not an option of the responder peer)"}},
      {R"({"type": "script", "gap": 2})", "null", {R"("gap" is not an option of the script peer)"}},
  };
  for (const Case& c : cases) {
    Mission ticket;
    ticket.peer = Parse(c.peer);
    ticket.peer_type = ticket.peer.GetString("type", "script");
    ticket.tests.resize(2);
    ticket.tests[0].peer = Parse(c.overrides);
    EXPECT_EQ(UnknownPeerSettings(ticket), c.problems) << c.peer << " / " << c.overrides;
  }
}

TEST(PeerSettings, TheGameLoaderStaysLenient) {
  // A shipped ticket given an acker with a misspelt option still loads; only
  // the content check objects.
  const Campaign& campaign = LoadedCampaign();
  ASSERT_FALSE(campaign.tickets.empty());
  const Mission& shipped = campaign.tickets.front();
  JsonValue document;
  std::string error;
  ASSERT_TRUE(ReadContentJson(Files(), "missions/" + shipped.id + ".json", document, error)) << error;
  document.Set("peer", Parse(R"({"type": "acker", "dealy": 3})"));
  Mission loaded;
  ASSERT_TRUE(LoadMission(document, shipped.reference_source, loaded, error)) << error;
  EXPECT_EQ(loaded.peer_type, "acker");
  EXPECT_EQ(UnknownPeerSettings(loaded), Texts{R"("dealy" is not an option of the acker peer)"});
}

}  // namespace
}  // namespace tb::content_check
