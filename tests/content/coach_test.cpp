// The coaching file and the tickets it coaches. The Bench walks a coached
// ticket through fixed stages (the player's first line, one step, the whole
// solution), and the game's self-test checks the prompt of each stage. Those
// prompts follow from the content: a ghost line that matches the reference,
// a first line that runs and fails in the expected way, a reference that
// passes. These tests hold the content to that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "card/assembler/assembler.h"
#include "card/json/json.h"
#include "card/run/session.h"
#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

// What the coaching of a ticket teaches, which decides how its stages go.
enum class Lesson {
  Bytes,     // one tx per expected byte, then halt
  Register,  // a ghost first line, then the card pane shows a register
  Ghost,     // a ghost first line, then the player is on their own
  Step,      // no ghost; after a failing first line the coach teaches stepping
  HostIn,    // as Step, and a first line that never reads the host is pointed at hin
};

struct CoachedTicket {
  const char* id;
  Lesson lesson;
};

constexpr CoachedTicket kCoached[] = {
    {"1-01-carrier-check", Lesson::Bytes}, {"1-02-loopback", Lesson::Register}, {"1-03-uplink", Lesson::Ghost},
    {"1-04-downlink", Lesson::Step},       {"1-05-fixed-width", Lesson::Step},  {"2-01-length-prefix", Lesson::HostIn},
    {"2-04-checksum", Lesson::HostIn},     {"3-02-crc-engine", Lesson::Ghost},
    {"4-01-stop-and-wait", Lesson::Step},  {"5-01-timeout", Lesson::Step},
};

const JsonValue& Coach() {
  static const JsonValue kCoach = [] {
    JsonValue coach;
    std::string error;
    EXPECT_TRUE(ReadContentJson(Files(), "missions/coach.json", coach, error)) << error;
    return coach;
  }();
  return kCoach;
}

// The text the Bench opens a coached ticket with: the coach lines, each
// ended by a line feed, then the starter.
std::string LoadedText(const JsonValue& entry, const Mission& ticket) {
  std::string text;
  const JsonValue& lines = entry.Get("lines");
  for (std::size_t i = 0; i < lines.Size(); ++i) text += lines.At(i).AsString() + "\n";
  return text + ticket.starter;
}

struct RunResult {
  RunOutcome outcome = RunOutcome::Undecided;
  FailReason reason = FailReason::None;
  std::size_t produced = 0;
  bool read_host = false;
  std::size_t first_wrong = 0;  // the failure's byte index
};

RunResult RunTest(const Mission& ticket, const Program& program, std::size_t test) {
  Session session(ticket, static_cast<std::int32_t>(test), &program, &ticket.reference_runs[test]);
  session.RunToEnd();
  RunResult run;
  run.outcome = session.Outcome();
  run.reason = session.Failure().reason;
  run.produced = session.TxLog().size() + session.HostLog().size();
  for (const TraceEvent& event : session.Trace()) run.read_host = run.read_host || event.kind == TraceKind::HostIn;
  run.first_wrong = static_cast<std::size_t>(std::max(session.Failure().index, 0));
  return run;
}

// One F6 step on a fresh run of test 1: the run must still be going.
bool FirstStepKeepsRunning(const Mission& ticket, const Program& program) {
  Session session(ticket, 0, &program, &ticket.reference_runs[0]);
  session.StepInstruction();
  return !session.Ended() && session.Tick() > 0;
}

TEST(ContentCoach, CoachesTheFirstTicketsWithShortComments) {
  const JsonValue& coach = Coach();
  ASSERT_TRUE(coach.IsObject());
  std::set<std::string> expected;
  for (const CoachedTicket& coached : kCoached) expected.insert(coached.id);
  std::set<std::string> present;
  for (const JsonMember& member : coach.members) {
    present.insert(member.key);
    SCOPED_TRACE(member.key);
    EXPECT_NE(LoadedCampaign().FindMission(member.key), nullptr) << "coaching for a ticket the campaign lacks";
    const JsonValue& lines = member.value.Get("lines");
    ASSERT_TRUE(lines.IsArray());
    for (std::size_t i = 0; i < lines.Size(); ++i) {
      const std::string& line = lines.At(i).AsString();
      EXPECT_TRUE(lines.At(i).IsString());
      EXPECT_GE(line.size(), 2u);
      EXPECT_LE(line.size(), 36u) << line;
      EXPECT_EQ(line.rfind("; ", 0), 0u) << line;
    }
    for (const char* key : {"ghost", "mark", "register", "limit"}) {
      if (member.value.Has(key)) {
        EXPECT_TRUE(member.value.Get(key).IsString()) << key;
      }
    }
    for (const char* key : {"bytes", "chips", "step"}) {
      if (member.value.Has(key)) {
        EXPECT_TRUE(member.value.Get(key).IsBool()) << key;
      }
    }
  }
  EXPECT_EQ(present, expected);
}

TEST(ContentCoach, CoachedTicketsFollowTheirLessons) {
  for (const CoachedTicket& coached : kCoached) {
    SCOPED_TRACE(coached.id);
    const Mission* found = LoadedCampaign().FindMission(coached.id);
    ASSERT_NE(found, nullptr);
    const Mission& ticket = *found;
    const JsonValue& entry = Coach().Get(coached.id);

    // The coach line stands alone above an empty starter; the player types
    // on the blank line below it.
    const JsonValue& lines = entry.Get("lines");
    ASSERT_EQ(lines.Size(), 1u);
    EXPECT_EQ(ticket.starter, "");
    const std::string loaded = LoadedText(entry, ticket);
    ASSERT_EQ(loaded, lines.At(0).AsString() + "\n");
    const std::size_t ghost_line = GhostLine(loaded);
    ASSERT_EQ(ghost_line, 2u);

    const std::string& reference = ticket.reference_source;
    const ReferenceRun& first_run = ticket.reference_runs[0];
    const bool step = entry.GetBool("step", false);
    const bool chips = entry.GetBool("chips", false);
    const std::string register_name = entry.GetString("register", "");
    const std::string limit = entry.GetString("limit", "");
    const bool bytes = entry.GetBool("bytes", false);

    // The ghost the Bench offers is the reference's first line.
    std::string ghost = entry.GetString("ghost", "");
    if (bytes && !first_run.tx.empty()) {
      char text[8];
      std::snprintf(text, sizeof text, "tx $%02X", first_run.tx[0].byte);
      ghost = text;
    }
    EXPECT_EQ(AsciiLower(ghost), AsciiLower(FirstLine(reference)));

    const auto assemble = [&](const std::string& insertion) {
      return Assemble(ComposeWithGhostLine(loaded, ghost_line, insertion), ticket.machine);
    };
    std::string whole = reference;
    if (whole.empty() || whole.back() != '\n') whole += '\n';
    const Program first = assemble(FirstNonBlankLine(reference) + "\n");
    ASSERT_TRUE(first.Ok());

    EXPECT_EQ(bytes, coached.lesson == Lesson::Bytes);
    EXPECT_EQ(step, coached.lesson == Lesson::Step || coached.lesson == Lesson::HostIn);
    EXPECT_EQ(chips, coached.lesson == Lesson::Register);
    EXPECT_EQ(register_name.empty(), coached.lesson != Lesson::Register);
    EXPECT_EQ(limit, coached.lesson == Lesson::HostIn ? "host-in" : "");
    EXPECT_EQ(ghost.empty(), coached.lesson == Lesson::Step || coached.lesson == Lesson::HostIn);

    switch (coached.lesson) {
      case Lesson::Bytes: {
        // At most five bytes, one tx each plus halt in the ROM; the second
        // byte differs from the first, so the first tx alone gets one byte.
        ASSERT_GE(first_run.tx.size(), 2u);
        EXPECT_LE(first_run.tx.size(), 5u);
        EXPECT_EQ(ticket.tests.size(), 1u);
        EXPECT_NE(first_run.tx[0].byte, first_run.tx[1].byte);
        EXPECT_GE(static_cast<std::size_t>(ticket.machine.rom), first_run.tx.size() + 1);
        std::string sends;
        for (const LineByte& sent : first_run.tx) {
          char line[16];
          std::snprintf(line, sizeof line, "tx $%02X\n", sent.byte);
          sends += line;
        }
        const RunResult one = RunTest(ticket, first, 0);
        EXPECT_EQ(one.reason, FailReason::WrongByte);
        EXPECT_EQ(one.first_wrong, 1u);
        EXPECT_EQ(RunTest(ticket, assemble(sends), 0).outcome, RunOutcome::Failed) << "no halt yet";
        const DeckResult coached_program =
            VerifySource(ticket, ComposeWithGhostLine(loaded, ghost_line, sends + "halt\n"));
        EXPECT_TRUE(coached_program.all_pass) << coached_program.summary;
        break;
      }
      case Lesson::Register:
      case Lesson::Ghost:
      case Lesson::Step:
      case Lesson::HostIn: {
        // The first line alone runs, fails test 1 and survives one step.
        if (coached.lesson != Lesson::Ghost) {
          ASSERT_FALSE(first.instructions.empty());
          EXPECT_TRUE(FirstStepKeepsRunning(ticket, first));
        }
        const RunResult run = RunTest(ticket, first, 0);
        EXPECT_EQ(run.outcome, RunOutcome::Failed);
        if (coached.lesson == Lesson::HostIn) {
          // It spins until the tick limit without reading the host, which
          // is when the Bench points at hin.
          EXPECT_EQ(run.reason, FailReason::Limit);
          EXPECT_FALSE(run.read_host);
          EXPECT_LT(run.produced * 2, first_run.tx.size() + first_run.host.size());
        }
        if (coached.lesson == Lesson::Register) {
          const std::string registers = "abcd";
          ASSERT_EQ(register_name.size(), 1u);
          const std::size_t index = registers.find(register_name);
          ASSERT_NE(index, std::string::npos);
          EXPECT_NE(ticket.machine.registers & (1u << index), 0u);
          EXPECT_GT(ticket.tests.size(), 1u);
        }
        const DeckResult solved = VerifySource(ticket, ComposeWithGhostLine(loaded, ghost_line, whole));
        EXPECT_TRUE(solved.all_pass) << solved.summary;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tb::content_check
