/*
 * Checks the values that default-built ticket records start with, and that moving a ticket keeps
 * its contents. The first two tests build records without arguments and compare their fields with
 * fixed values. The last one fills a ticket with values unlike those defaults, so that a dropped
 * field would show, then sends it through a vector and a move assignment. JSON parts are compared
 * by their dumped text, saved before the first move.
 */
#include "card/tickets/mission.h"

#include <utility>

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(Mission, DefaultTicket) {
  const Mission m;
  EXPECT_TRUE(m.id.empty() && m.title.empty() && m.client.empty() && m.brief.empty());
  EXPECT_TRUE(m.note.empty() && m.starter.empty());
  EXPECT_TRUE(m.ticket.empty() && m.hints.empty() && m.binder.empty());
  EXPECT_EQ(m.shift, 1);
  EXPECT_EQ(m.order, 1);
  EXPECT_EQ(m.difficulty, 1);
  EXPECT_FALSE(m.optional);
  EXPECT_EQ(m.peer_type, "script");
  EXPECT_TRUE(m.peer.IsNull());
  EXPECT_EQ(m.settle, 30);
  EXPECT_EQ(m.max_ticks, 6000);
  EXPECT_TRUE(m.tests.empty());
  EXPECT_FALSE(m.frame.present);
  EXPECT_TRUE(m.frame.length);
  EXPECT_EQ(m.frame.check_scope, 1);
  EXPECT_TRUE(m.reference_source.empty());
  EXPECT_TRUE(m.reference_program.instructions.empty());
  EXPECT_TRUE(m.reference_runs.empty());
  EXPECT_EQ(m.reference_ticks, 0u);
  EXPECT_EQ(m.reference_lines, 0u);

  const Machine& card = m.machine;
  EXPECT_EQ(card.rom, 24);
  EXPECT_EQ(card.ram, 16);
  // 0x0F has the four lowest bits set.
  EXPECT_EQ(card.registers, 0x0F);
  EXPECT_FALSE(card.crc);
  EXPECT_FALSE(card.timer);
  EXPECT_TRUE(card.host);
  EXPECT_FALSE(card.clock);
  EXPECT_EQ(card.rx_buffer, 16);
  EXPECT_EQ(card.tx_gap, 1);
  EXPECT_EQ(card.stack, 8);
}

TEST(Mission, DefaultTestRecords) {
  const MissionTest test;
  EXPECT_TRUE(test.name.empty());
  EXPECT_TRUE(test.host.empty() && test.rx.empty() && test.frames.empty() && test.replies.empty());
  EXPECT_TRUE(test.peer.IsNull());
  const HostMessage host;
  EXPECT_EQ(host.at, 0);
  const ScriptStep step;
  EXPECT_EQ(step.at, 0);
  EXPECT_EQ(step.gap, 1);
  EXPECT_EQ(step.reply_within, 0);
  EXPECT_TRUE(step.label.empty());
  const ScriptReply reply;
  EXPECT_EQ(reply.delay, 2);
  EXPECT_TRUE(reply.after.empty() && reply.send.empty() && reply.label.empty());
}

TEST(Mission, MovingKeepsEveryPartIncludingJsonOptions) {
  Mission m;
  m.id = "1-01-carrier-check";
  m.hints = {"first", "second"};
  m.machine.crc = true;
  m.frame.present = true;
  m.frame.sync = {0xC1, 0x67};
  m.peer_type = "acker";
  JsonError error;
  // The options are parsed straight into the ticket, and a failed parse has to end the test, since
  // the later text comparison would then prove nothing.
  ASSERT_TRUE(JsonValue::Parse(R"({"type": "acker", "plan": [1, 2], "nak": "$15"})", m.peer, &error));
  MissionTest test;
  test.name = "Burst";
  test.rx.push_back({5, 2, {0x41, 0x42}, "hello", 40});
  // The delay of 3 differs from the default of 2, so a reply rebuilt from defaults would be
  // noticed.
  test.replies.push_back({{0x01}, {0x06}, 3, "ack"});
  ASSERT_TRUE(JsonValue::Parse(R"({"plan": ["drop"]})", test.peer, &error));
  m.tests.push_back(test);
  m.reference_runs.resize(1);
  m.reference_runs[0].output_end = 77;
  m.reference_lines = 9;

  // These texts must be taken before the move, because m cannot be relied on to hold its JSON
  // afterwards.
  const std::string peer_before = m.peer.Dump(2);
  const std::string test_peer_before = m.tests[0].peer.Dump(2);
  std::vector<Mission> campaign;
  campaign.push_back(std::move(m));
  campaign.emplace_back();  // growing the vector moves the first ticket again
  // The reference is bound after the vector has grown, as a reallocation would have left an
  // earlier one dangling.
  const Mission& moved = campaign[0];
  EXPECT_EQ(moved.id, "1-01-carrier-check");
  EXPECT_EQ(moved.hints, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(moved.machine.crc);
  EXPECT_EQ(moved.frame.sync, (Bytes{0xC1, 0x67}));
  EXPECT_EQ(moved.peer_type, "acker");
  EXPECT_EQ(moved.peer.Dump(2), peer_before);
  ASSERT_EQ(moved.tests.size(), 1u);
  EXPECT_EQ(moved.tests[0].name, "Burst");
  EXPECT_EQ(moved.tests[0].rx[0].bytes, (Bytes{0x41, 0x42}));
  EXPECT_EQ(moved.tests[0].rx[0].reply_within, 40);
  EXPECT_EQ(moved.tests[0].replies[0].delay, 3);
  EXPECT_EQ(moved.tests[0].peer.Dump(2), test_peer_before);
  EXPECT_EQ(moved.reference_runs[0].output_end, 77u);
  EXPECT_EQ(moved.reference_lines, 9u);

  // Move assignment (the reader resets a ticket that way) keeps every part too.
  Mission assigned;
  // From here on campaign[0], and with it the reference above, is a moved-from ticket, so the
  // checks below use literals and the saved texts.
  assigned = std::move(campaign[0]);
  EXPECT_EQ(assigned.id, "1-01-carrier-check");
  EXPECT_EQ(assigned.peer.Dump(2), peer_before);
  ASSERT_EQ(assigned.tests.size(), 1u);
  EXPECT_EQ(assigned.tests[0].peer.Dump(2), test_peer_before);
  EXPECT_EQ(assigned.reference_runs.size(), 1u);
}

}  // namespace
}  // namespace tb
