// The mutant tool's proofs of equivalence: each rule proves what it says and
// nothing more (a table of a base, a mutant and the rule that proves them
// alike, or none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/tickets/machine.h"
#include "tests/content/stress/equivalence.h"

namespace tb::content_check {
namespace {

using stress::Proof;

struct Row {
  const char* base;
  const char* mutant;
  Proof proof;
};

void ExpectProof(const Row& row, bool untimed) {
  Machine card;  // every part fitted
  card.crc = card.timer = card.clock = true;
  SCOPED_TRACE(std::string(row.base) + "\n  vs\n" + row.mutant);
  const Program base = Assemble(row.base, card);
  const Program mutant = Assemble(row.mutant, card);
  ASSERT_TRUE(base.Ok()) << base.diagnostics.front().text;
  ASSERT_TRUE(mutant.Ok()) << mutant.diagnostics.front().text;
  EXPECT_EQ(stress::ProofName(stress::ProveEquivalent(base, mutant, untimed)), stress::ProofName(row.proof));
}

TEST(ContentEquivalence, EachRuleProvesWhatItSays) {
  const std::vector<Row> rows = {
      // Same code: a label renamed, a comment, spelling.
      {"top: rx a\n jmp top", "loop: RX a ; byte\n jmp loop", Proof::SameCode},
      // Independent swap of plain data instructions.
      {"rx a\n mov c, 0\n mov d, 1\n tx c", "rx a\n mov d, 1\n mov c, 0\n tx c", Proof::IndependentSwap},
      {"rx a\n mov [3], a\n mov [4], b\n tx a", "rx a\n mov [4], b\n mov [3], a\n tx a", Proof::IndependentSwap},
      {"rx a\n add b, a\n crc a\n tx b", "rx a\n crc a\n add b, a\n tx b", Proof::IndependentSwap},
      // Not independent: one writes what the other reads or writes.
      {"rx a\n mov b, a\n add a, 1\n tx b", "rx a\n add a, 1\n mov b, a\n tx b", Proof::None},
      {"rx a\n mov c, 1\n mov c, 2\n tx c", "rx a\n mov c, 2\n mov c, 1\n tx c", Proof::None},
      {"rx a\n crc a\n mov b, crc\n tx b", "rx a\n mov b, crc\n crc a\n tx b", Proof::None},
      {"rx a\n mov [a], b\n mov c, [3]\n tx c", "rx a\n mov c, [3]\n mov [a], b\n tx c", Proof::None},
      // Not independent: time, the line or a jump is involved.
      {"rx a\n mov b, clk\n mov c, 1\n tx b", "rx a\n mov c, 1\n mov b, clk\n tx b", Proof::None},
      {"rx a\n mov b, 1\n tx a\n tx b", "rx a\n tx a\n mov b, 1\n tx b", Proof::None},
      {"rx a\n mov b, 1\n tmr 5\n tx b", "rx a\n tmr 5\n mov b, 1\n tx b", Proof::None},
      // A label on the second place: a jump there skips a different one.
      {"rx a\n mov b, 1\nin: mov c, 2\n tx c\n jmp in", "rx a\n mov c, 2\nin: mov b, 1\n tx c\n jmp in", Proof::None},
      // A host byte a tick apart, unless the other instruction feeds it or is not plain.
      {"top: rx a\n hout a\n add c, 1\n jmp top", "top: rx a\n add c, 1\n hout a\n jmp top", Proof::HostByteMoved},
      {"top: rx a\n hout a\n add a, 1\n jmp top", "top: rx a\n add a, 1\n hout a\n jmp top", Proof::None},
      {"top: rx a\n hout a\n tx c\n jmp top", "top: rx a\n tx c\n hout a\n jmp top", Proof::None},
      // Unreachable change: dead code behind a jump, a branch to the next place.
      {"top: rx a\n tx a\n jmp top\n add a, 1\n tx a", "top: rx a\n tx a\n jmp top\n add a, 2\n tx a",
       Proof::UnreachableChange},
      {"top: rx a\n jeq a, 5, next\nnext: tx a\n jmp top", "top: rx a\n jne a, 5, next\nnext: tx a\n jmp top",
       Proof::UnreachableChange},
      {"top: rx a\n tx a\n jmp top\n halt", "top: rx a\n tx a\n jmp top\n", Proof::UnreachableChange},
      {"top: rx a\n tx a\n jmp top\nother: halt", "top: rx a\n tx a\n jmp other\nother: halt", Proof::None},
      // Branch decided alike: a byte is never $FFFF, never above 255.
      {"top: rx a\n jne a, -1, go\n halt\ngo: tx a\n jmp top", "top: rx a\n jgt a, -1, go\n halt\ngo: tx a\n jmp top",
       Proof::BranchDecidedAlike},
      {"top: rx a\n jgt a, 300, top\n tx a\n jmp top", "top: rx a\n jgt a, 299, top\n tx a\n jmp top",
       Proof::BranchDecidedAlike},
      // ... but a host read may be $FFFF, and a byte may be 255.
      {"top: rx a\n jeq a, -1, end\n tx a\n jmp top\nend: halt", "top: rx a\n jgt a, 255, end\n tx a\n jmp top\nend: halt",
       Proof::BranchDecidedAlike},
      {"top: hin a\n jeq a, -1, end\n tx a\n jmp top\nend: halt", "top: hin a\n jgt a, 255, end\n tx a\n jmp top\nend: halt",
       Proof::None},
      {"top: rx a\n jgt a, 255, top\n tx a\n jmp top", "top: rx a\n jgt a, 254, top\n tx a\n jmp top", Proof::None},
      // A branch narrows: past `jeq a, 0` the byte is never 0.
      {"top: rx a\n jeq a, 0, top\n jlt a, 1, top\n tx a\n jmp top",
       "top: rx a\n jeq a, 0, top\n jeq a, 0, top\n tx a\n jmp top", Proof::BranchDecidedAlike},
      // Dead write: the value is overwritten before any read.
      {"top: mov c, 0\n rx c\n rx a\n mov c, 5\n tx c\n jmp top",
       "top: mov c, 1\n rx c\n rx a\n mov c, 5\n tx c\n jmp top", Proof::DeadWrite},
      {"top: mov c, 0\n rx a\n mov c, a\n tx c\n jmp top", "top: mov c, 1\n rx a\n mov c, a\n tx c\n jmp top",
       Proof::DeadWrite},
      // ... not when a read on one way on uses it, nor through a timeout.
      {"top: mov c, 0\n rx a\n jeq a, 1, use\n mov c, a\nuse: tx c\n jmp top",
       "top: mov c, 1\n rx a\n jeq a, 1, use\n mov c, a\nuse: tx c\n jmp top", Proof::None},
      {"top: mov c, 0\n rx c, out\n tx c\n jmp top\nout: tx c\n halt",
       "top: mov c, 1\n rx c, out\n tx c\n jmp top\nout: tx c\n halt", Proof::None},
      // A dropped instruction takes a tick less: never proven.
      {"top: rx a\n mov b, 1\n tx a\n jmp top", "top: rx a\n tx a\n jmp top", Proof::None},
  };
  for (const Row& row : rows) ExpectProof(row, false);
}

// On a ticket that judges no tick, a port instruction may swap with a plain
// one that neither feeds it nor reads what it read; elsewhere it may not.
TEST(ContentEquivalence, UntimedSwapOnlyWhereNoTickIsJudged) {
  const std::vector<Row> untimed = {
      {"top: hin a\n tx a\n add c, 1\n jmp top", "top: hin a\n add c, 1\n tx a\n jmp top", Proof::UntimedSwap},
      {"top: mov b, 0\n hin a\n tx a\n jmp top", "top: hin a\n mov b, 0\n tx a\n jmp top", Proof::UntimedSwap},
      {"top: hin a\n tx a\n add a, 1\n jmp top", "top: hin a\n add a, 1\n tx a\n jmp top", Proof::None},
      {"top: mov a, 0\n hin a\n tx a\n jmp top", "top: hin a\n mov a, 0\n tx a\n jmp top", Proof::None},
      {"top: hin a\n tx a\n hout c\n jmp top", "top: hin a\n hout c\n tx a\n jmp top", Proof::None},
  };
  for (const Row& row : untimed) ExpectProof(row, true);
  for (const Row& row : untimed) ExpectProof({row.base, row.mutant, Proof::None}, false);
}

}  // namespace
}  // namespace tb::content_check
