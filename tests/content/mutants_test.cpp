// The mutant maker of tests/content/stress/: one change per mutant, of
// every kind a player makes, with labels and comments left where they were;
// and the deck runner the mutant tool judges them with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/inspection/deck_run.h"
#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"
#include "tests/content/stress/mutants.h"

namespace tb::content_check {
namespace {

TEST(ContentMutants, MakesEveryChangeOnce) {
  const std::string source =
      "def N 3\n"
      "loop:   rx a, done   ; a byte\n"
      "        jeq a, N, loop\n"
      "done:   tx 'A'\n";
  const std::vector<std::string> expected = {
      "line 1: 3 plus 1",
      "line 1: 3 minus 1",
      "line 2: drop `rx a, done`",
      "line 2: move `rx a, done` below `jeq a, N, loop`",
      "line 2: done becomes loop",
      "line 2: no timeout to done",
      "line 3: drop `jeq a, N, loop`",
      "line 3: move `jeq a, N, loop` below `tx 'A'`",
      "line 3: jeq becomes jne",
      "line 3: jeq becomes jlt",
      "line 3: jeq becomes jgt",
      "line 3: N plus 1",
      "line 3: N minus 1",
      "line 3: loop becomes done",
      "line 4: drop `tx 'A'`",
      "line 4: 'A' plus 1",
      "line 4: 'A' minus 1",
  };
  std::vector<std::string> changes;
  std::vector<std::string> sources;
  for (const stress::Mutant& mutant : stress::MakeMutants(source)) {
    changes.push_back(mutant.change);
    sources.push_back(mutant.source);
  }
  EXPECT_EQ(changes, expected);
  ASSERT_EQ(sources.size(), expected.size());
  EXPECT_EQ(sources[0], "def N 4\nloop:   rx a, done   ; a byte\n        jeq a, N, loop\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[2], "def N 3\nloop:      ; a byte\n        jeq a, N, loop\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[3], "def N 3\nloop:   jeq a, N, loop   ; a byte\n        rx a, done\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[5], "def N 3\nloop:   rx a   ; a byte\n        jeq a, N, loop\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[10], "def N 3\nloop:   rx a, done   ; a byte\n        jgt a, N, loop\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[12], "def N 3\nloop:   rx a, done   ; a byte\n        jeq a, 2, loop\ndone:   tx 'A'\n");
  EXPECT_EQ(sources[16], "def N 3\nloop:   rx a, done   ; a byte\n        jeq a, N, loop\ndone:   tx 64\n");
}

TEST(ContentMutants, FixedCellsAreChangedInsideTheirBrackets) {
  const std::vector<stress::Mutant> mutants = stress::MakeMutants("mov a, [5]");
  ASSERT_EQ(mutants.size(), 3u);
  EXPECT_EQ(mutants[1].source, "mov a, [6]");
  EXPECT_EQ(mutants[2].source, "mov a, [4]");
}

// The mistakes of a receiver, made from its structure: where the hunt
// resumes after a dropped frame, a counter reset on another event, a timer
// started after another byte. Each still assembles.
TEST(ContentMutants, MakesTheReceiversMistakes) {
  const std::string source =
      "hunt:   rx a\n"
      "        jne a, $C1, hunt\n"
      "        rx b\n"
      "        jgt b, 16, hunt\n"
      "        mov c, 0\n"
      "        tmr 20\n"
      "read:   rx a, hunt\n"
      "        add c, 1\n"
      "        jne c, b, read\n"
      "        jmp hunt";
  // The source with each text replaced in turn at its first place, and `tail`.
  const auto with = [&source](std::vector<std::pair<std::string, std::string>> rewrites, std::string tail = "") {
    std::string out = source;
    for (const auto& [from, to] : rewrites) out.replace(out.find(from), from.size(), to);
    return out + tail;
  };
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"line 4: resume the hunt at its test",
       with({{"jne a, $C1, hunt", "retest_2: jne a, $C1, hunt"}, {"jgt b, 16, hunt", "jgt b, 16, retest_2"}})},
      {"line 4: resume the hunt at its test with the byte in b",
       with({{"jne a, $C1, hunt", "retest_2: jne a, $C1, hunt"}, {"jgt b, 16, hunt", "jgt b, 16, resume_4"}},
            "\nresume_4: mov a, b\n        jmp retest_2")},
      {"line 10: resume the hunt at its test",
       with({{"jne a, $C1, hunt", "retest_2: jne a, $C1, hunt"}, {"jmp hunt", "jmp retest_2"}})},
      {"line 10: resume the hunt at its test with the byte in b",
       with({{"jne a, $C1, hunt", "retest_2: jne a, $C1, hunt"}, {"jmp hunt", "mov a, b\n        jmp retest_2"}})},
      {"line 5: reset `mov c, 0` moved to hunt",
       with({{"hunt:   rx a", "hunt:   mov c, 0\n        rx a"}, {"        mov c, 0\n", "        \n"}})},
      {"line 5: reset `mov c, 0` moved to read",
       with({{"        mov c, 0\n", "        \n"}, {"read:   rx a, hunt", "read:   mov c, 0\n        rx a, hunt"}})},
      {"line 6: timer `tmr 20` started after `rx a`",
       with({{"        tmr 20\n", "        \n"}, {"hunt:   rx a", "hunt:   rx a\n        tmr 20"}})},
      {"line 6: timer `tmr 20` started after `rx b`",
       with({{"        tmr 20\n", "        \n"}, {"rx b", "rx b\n        tmr 20"}})},
      {"line 6: timer `tmr 20` started after `rx a, hunt`",
       with({{"        tmr 20\n", "        \n"}, {"rx a, hunt", "rx a, hunt\n        tmr 20"}})},
  };
  std::vector<std::pair<std::string, std::string>> made;
  for (const stress::Mutant& mutant : stress::MakeMutants(source)) {
    for (const char* kind : {"resume the hunt", "reset `", "timer `"}) {
      if (mutant.change.find(kind) != std::string::npos) made.emplace_back(mutant.change, mutant.source);
    }
  }
  EXPECT_EQ(made, expected);
  const Machine& card = LoadedTicket("5-01-timeout").machine;  // with a timer
  for (const auto& [change, mutant] : made) {
    SCOPED_TRACE(change);
    const Program program = Assemble(mutant, card);
    EXPECT_TRUE(program.Ok()) << (program.Ok() ? "" : program.diagnostics.front().text);
  }
}

// A hunt the maker cannot see (the read is not tested against the byte it
// read, or the test does not jump back to it) gets no resume mutant.
TEST(ContentMutants, ResumesOnlyRealHunts) {
  for (const char* source : {"hunt: rx a\n jne b, $C1, hunt\n jmp hunt", "hunt: rx a\n jne a, $C1, done\n jmp hunt\ndone: halt",
                             "hunt: rx a\n jmp hunt"}) {
    SCOPED_TRACE(source);
    for (const stress::Mutant& mutant : stress::MakeMutants(source)) {
      EXPECT_EQ(mutant.change.find("resume the hunt"), std::string::npos) << mutant.change;
    }
  }
}

// Programs that differ only in spelling, label names or comments run alike.
TEST(ContentMutants, ProgramTextIgnoresSpelling) {
  const Machine& card = LoadedTicket("1-03-uplink").machine;
  const std::string a = stress::ProgramText(Assemble("loop: hin a\n jeq a, -1, loop\n tx a", card));
  EXPECT_EQ(a, stress::ProgramText(Assemble("top:   HIN a ; read\n JEQ a,$FFFF,top\n tx a", card)));
  EXPECT_NE(a, stress::ProgramText(Assemble("loop: hin a\n jne a, -1, loop\n tx a", card)));
}

// The deck runner stops at the first failing test with the Bench's words.
TEST(ContentMutants, RunDeckGivesTheVerifiersVerdict) {
  for (const auto& [id, source] : std::vector<std::pair<const char*, const char*>>{
           {"1-01-carrier-check", "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D"},
           {"1-03-uplink", "loop: hin a\n tx a"},
           {"1-03-uplink", "loop: hin a\n jeq a, -1, loop\n tx a"},
           // Right, but one line longer than the card's ROM.
           {"1-01-carrier-check", "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\nhalt\nnop"}}) {
    SCOPED_TRACE(source);
    const Mission& ticket = LoadedTicket(id);
    const Program program = Assemble(source, ticket.machine);
    const DeckResult verified = VerifyDeck(ticket, program);
    const stress::DeckOutcome outcome = stress::RunDeck(ticket, program);
    EXPECT_EQ(outcome.passed, verified.all_pass);
    EXPECT_EQ(outcome.failing_test, verified.first_failing);
    if (!verified.all_pass) {
      EXPECT_EQ(outcome.verdict, verified.summary);
    }
  }
}

}  // namespace
}  // namespace tb::content_check
