// Every ticket of the content, one by one: the facts the campaign plan fixes,
// a reference that passes its whole deck with output on every test, texts that
// are complete and wrap cleanly on the Bench, binder pages that exist, and a
// starter that gives the player room to work without giving the answer away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "card/assembler/assembler.h"
#include "card/assembler/source_lines.h"
#include "card/json/json.h"
#include "card/run/session.h"
#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"
#include "tests/content/text_wrap.h"

namespace tb::content_check {
namespace {

std::uint8_t RegisterMask(const char* letters) {
  std::uint8_t mask = 0;
  for (const char* c = letters; *c != 0; ++c) mask = static_cast<std::uint8_t>(mask | (1u << (*c - 'a')));
  return mask;
}

const char* CheckName(CheckKind kind) {
  switch (kind) {
    case CheckKind::None: return "none";
    case CheckKind::Sum8: return "sum8";
    case CheckKind::Xor8: return "xor8";
    case CheckKind::Crc8: return "crc8";
    case CheckKind::Crc16: return "crc16";
    case CheckKind::Crc16Modbus: return "crc16-modbus";
  }
  return "?";
}

// The loaded tickets; the campaign test reports any that failed to load.
const std::vector<Mission>& Loaded() { return LoadedCampaign().tickets; }

TEST(ContentTickets, AllTicketsOfCompleteShiftsLoad) {
  std::size_t expected = 0;
  for (const ShiftPlan& shift : Shifts()) {
    for (const char* id : shift.tickets) expected += HasTicketFiles(id) ? 1 : 0;
  }
  EXPECT_EQ(Loaded().size(), expected);
  EXPECT_EQ(Loaded().size(), 42u);
}

TEST(ContentTickets, ReadBackToThePlan) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    const TicketFacts* facts = FindFacts(ticket.id);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(ticket.title, facts->title);
    EXPECT_EQ(ticket.peer_type, facts->peer);
    EXPECT_EQ(ticket.machine.rom, facts->rom);
    EXPECT_EQ(ticket.machine.ram, facts->ram);
    EXPECT_EQ(ticket.machine.registers, RegisterMask(facts->registers));
    EXPECT_EQ(ticket.machine.crc, facts->crc);
    EXPECT_EQ(ticket.machine.timer, facts->timer);
    EXPECT_EQ(ticket.machine.host, facts->host);
    EXPECT_FALSE(ticket.machine.clock);
    EXPECT_EQ(ticket.frame.present, facts->check != nullptr);
    if (facts->check != nullptr) {
      EXPECT_STREQ(CheckName(ticket.frame.check), facts->check);
    }
    EXPECT_EQ(ticket.tests.size(), facts->tests);
    EXPECT_EQ(ticket.difficulty, facts->difficulty);
    EXPECT_EQ(ticket.optional, facts->optional);
  }
}

// The reference is the par: it passes its own deck, keeping every timing
// window, fits the card, and every test gives it something to produce.
TEST(ContentTickets, ReferencePassesEveryTestWithOutput) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    const DeckResult result = VerifyDeck(ticket, ticket.reference_program);
    EXPECT_TRUE(result.all_pass) << result.summary;
    EXPECT_EQ(result.ticks, ticket.reference_ticks);
    EXPECT_EQ(result.lines, ticket.reference_lines);
    EXPECT_LE(ticket.reference_lines, static_cast<std::uint32_t>(ticket.machine.rom));
    ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
    for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
      const ReferenceRun& run = ticket.reference_runs[t];
      EXPECT_FALSE(run.tx.empty() && run.host.empty()) << ticket.tests[t].name;
      EXPECT_LT(run.ticks, static_cast<std::uint32_t>(ticket.max_ticks) / 2)
          << ticket.tests[t].name << ": the tick limit leaves a slower program too little room";
    }
  }
}

// Test copies made from one item with "count" must differ, or the copy adds
// nothing to the deck.
TEST(ContentTickets, GeneratedTestCopiesDiffer) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    for (std::size_t a = 0; a < ticket.tests.size(); ++a) {
      for (std::size_t b = a + 1; b < ticket.tests.size(); ++b) {
        const MissionTest& x = ticket.tests[a];
        const MissionTest& y = ticket.tests[b];
        bool same = x.host.size() == y.host.size() && x.rx.size() == y.rx.size() && x.frames == y.frames &&
                    x.replies.size() == y.replies.size() && x.peer.Dump(0) == y.peer.Dump(0);
        for (std::size_t i = 0; same && i < x.host.size(); ++i) {
          same = x.host[i].bytes == y.host[i].bytes && x.host[i].at == y.host[i].at;
        }
        for (std::size_t i = 0; same && i < x.rx.size(); ++i) {
          same = x.rx[i].bytes == y.rx[i].bytes && x.rx[i].at == y.rx[i].at;
        }
        for (std::size_t i = 0; same && i < x.replies.size(); ++i) {
          same = x.replies[i].after == y.replies[i].after && x.replies[i].send == y.replies[i].send;
        }
        EXPECT_FALSE(same) << x.name << " and " << y.name << " feed the card the same bytes";
      }
    }
  }
}

TEST(ContentTickets, NameOnlyBinderPagesThatExist) {
  const std::vector<BinderPage>& pages = LoadedCampaign().pages;
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    EXPECT_FALSE(ticket.binder.empty());
    for (const std::string& page : ticket.binder) {
      EXPECT_NE(std::find(BinderPageIds().begin(), BinderPageIds().end(), page), BinderPageIds().end())
          << page << " is not a binder page";
      const auto named = [&page](const BinderPage& p) { return p.id == page; };
      EXPECT_NE(std::find_if(pages.begin(), pages.end(), named), pages.end()) << page << " is missing from binder.json";
    }
  }
}

// An instruction line in one spelling: lower case, blanks run together and
// none beside commas, so "jeq a, -1, loop" and "JEQ a,-1,  loop" agree.
std::string Canonical(std::string_view text) {
  std::string out;
  for (char c : text) {
    c = (c == '\t') ? ' ' : c;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == ',')) continue;
    if (c == ',' && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The reference's instructions, in order, each without its labels and comment.
std::vector<std::string> InstructionLines(std::string_view source) {
  std::vector<std::string> lines;
  std::int32_t number = 0;
  for (std::string_view text : SplitSourceLines(source)) {
    const SourceLine line = ReadSourceLine(text, ++number);
    if (line.mnemonic.empty() || IsDefKeyword(line.mnemonic)) continue;
    std::string instruction(line.mnemonic);
    for (std::size_t i = 0; i < line.operands.size(); ++i) {
      instruction += i == 0 ? " " : ",";
      instruction += line.operands[i].text;
    }
    lines.push_back(Canonical(instruction));
  }
  return lines;
}

// Where `line` stands in `text` as a whole (not inside a longer word), from
// `from` on; npos when it does not. A period next to it ends a sentence.
std::size_t FindWhole(const std::string& text, const std::string& line, std::size_t from) {
  const auto word = [](char c) { return c != '.' && IsIdentifierChar(c); };
  for (std::size_t at = text.find(line, from); at != std::string::npos; at = text.find(line, at + 1)) {
    const bool clear_before = at == 0 || !word(text[at - 1]);
    const std::size_t end = at + line.size();
    const bool clear_after = end >= text.size() || !word(text[end]);
    if (clear_before && clear_after) return at;
  }
  return std::string::npos;
}

// Hints teach without solving: none holds three or more reference
// instructions one after another, in the reference's order.
TEST(ContentTickets, HintsDoNotListTheReference) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    const std::vector<std::string> lines = InstructionLines(ticket.reference_source);
    for (const std::string& hint : ticket.hints) {
      const std::string text = Canonical(hint);
      for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        std::size_t at = 0;
        std::size_t run = 0;
        while (run < 3) {
          at = FindWhole(text, lines[i + run], at);
          if (at == std::string::npos) break;
          at += lines[i + run].size();
          ++run;
        }
        EXPECT_LT(run, 3u) << "the hint lists reference lines " << i + 1 << " to " << i + 3 << ": " << hint;
      }
    }
  }
}

// Texts the player reads: all present, and every ticket paragraph wraps
// without a lone last word at any width the game uses for messages.
TEST(ContentTickets, TextsAreCompleteAndWrapCleanly) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    EXPECT_FALSE(ticket.client.empty());
    EXPECT_FALSE(ticket.brief.empty());
    EXPECT_FALSE(ticket.note.empty());
    EXPECT_GE(ticket.ticket.size(), 2u);
    EXPECT_EQ(ticket.hints.size(), 3u) << "three hints: the idea, the approach, an outline";
    for (const std::string& hint : ticket.hints) EXPECT_FALSE(hint.empty());
    for (const std::string& paragraph : ticket.ticket) {
      EXPECT_FALSE(paragraph.empty());
      for (int width = 12; width <= 100; ++width) {
        std::string message;
        if (!CheckWrapLayout(paragraph, width, &message)) {
          ADD_FAILURE() << "width " << width << ": " << message << "\n" << paragraph;
          break;
        }
      }
    }
  }
}

// A step whose reply has a deadline is named inside the verdict's sentence
// ("Tick 957: the reply to reading 4 close behind reading 3 was due by tick
// 956, ..."): its label must read as part of that sentence, so it holds no
// comma that would end the name early and starts in lower case.
TEST(ContentTickets, ReplyLabelsReadInsideTheVerdict) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    for (const MissionTest& test : ticket.tests) {
      for (const ScriptStep& step : test.rx) {
        if (step.reply_within <= 0 || step.label.empty()) continue;
        EXPECT_EQ(step.label.find(','), std::string::npos) << test.name << ": " << step.label;
        EXPECT_FALSE(step.label.front() >= 'A' && step.label.front() <= 'Z') << test.name << ": " << step.label;
      }
    }
  }
}

// What the player starts from when no coaching applies: a firmware that does
// not pass by itself, with a blank line to start on. The game's own self-test
// puts a spin loop and the reference on that line, so both must behave.
TEST(ContentTickets, StarterLeavesTheJobToThePlayer) {
  for (const Mission& ticket : Loaded()) {
    SCOPED_TRACE(ticket.id);
    const std::size_t ghost = GhostLine(ticket.starter);
    ASSERT_GE(ghost, 1u) << "the starter has no blank line to start on";

    EXPECT_FALSE(VerifySource(ticket, ticket.starter).all_pass) << "the starter is already an answer";

    std::string reference = ticket.reference_source;
    if (reference.empty() || reference.back() != '\n') reference += '\n';
    const DeckResult solved = VerifySource(ticket, ComposeWithGhostLine(ticket.starter, ghost, reference));
    EXPECT_TRUE(solved.all_pass) << "the reference typed into the starter: " << solved.summary;

    const Program spin = Assemble(ComposeWithGhostLine(ticket.starter, ghost, "spin:   jmp spin\n"), ticket.machine);
    ASSERT_TRUE(spin.Ok());
    Session session(ticket, 0, &spin, &ticket.reference_runs[0]);
    session.RunToEnd();
    EXPECT_EQ(session.Outcome(), RunOutcome::Failed);
    if (session.Failure().reason == FailReason::Limit) {
      EXPECT_TRUE(session.TxLog().empty() && session.HostLog().empty());
      EXPECT_EQ(session.CurrentLine(), static_cast<std::int32_t>(ghost));
    }
  }
}

}  // namespace
}  // namespace tb::content_check
