// Proofs that a mutant behaves as the program it came from on every input,
// each a rule a reviewer can check against the card's instruction semantics:
// every instruction takes one tick, only tx, hout, rx, hin, wait, tmr, the
// clk and rxn registers and the jumps touch the world or the timing, and a
// run is decided by what the card sends, delivers and when.
//
//   same code       the mutant assembles to the instructions of its base
//                   (a label renamed to one at the same place, a comment);
//   independent swap  two adjacent instructions swapped that are both plain
//                   data instructions (mov, add, sub, and, or, xor, shl,
//                   shr, crc, nop), neither writes a register or RAM cell the
//                   other reads or writes, neither reads clk or rxn, and no
//                   label names the second place: whichever runs first, the
//                   two ticks leave the same state;
//   unreachable change  walking both programs from the first instruction,
//                   along every way the card can go (fall through, jump,
//                   branch both ways, djn, call and its return, a read's
//                   timeout, the wrap from the end), each pair of places
//                   holds the same instruction: what differs never runs.
//                   A branch to the very next place and an instruction that
//                   leaves its register as it was count as a nop (one tick,
//                   no effect);
//   branch decided alike  the mutant differs in one conditional branch (its
//                   condition or a number it compares), and for every value
//                   its operands can hold there, by a value analysis of the
//                   base (a byte read is 0..255, a host read 0..255 or $FFFF,
//                   a branch narrows what it tested), the two branch alike;
//   host byte a tick apart  as an independent swap, but one of the two is
//                   a hout that the other does not feed: the host gets the
//                   same byte a tick sooner or later, in the same order
//                   among everything the card sends (a run judges a host
//                   byte by its value and its place, never by its tick);
//   untimed swap    on a ticket where nothing judges a tick (no line input,
//                   far end, timer or clock: the card only reads the host,
//                   whose reads wait and never time out, and sends), an
//                   independent swap where one of the two is a tx, hout or
//                   hin: every value is read and sent in the same order, at
//                   most a tick apart (the tick limit of such a ticket is
//                   far above its runs);
//   dead write      the mutant differs in one plain data instruction that
//                   writes the same register as its base's, touches no RAM,
//                   and that register is read nowhere before it is written
//                   again on every way on (the value it leaves is never used).
#pragma once

#include <string_view>

namespace tb {
struct Program;
}

namespace tb::stress {

enum class Proof {
  None,
  SameCode,
  IndependentSwap,
  UnreachableChange,
  BranchDecidedAlike,
  DeadWrite,
  HostByteMoved,
  UntimedSwap,
};
inline constexpr int kProofCount = 8;

// The words a report uses for a rule ("independent swap").
std::string_view ProofName(Proof proof);

// The first rule, in the order above, that proves `mutant` behaves as
// `base` on every input; None when none does. Both must assemble.
// `untimed`: the ticket judges no tick (see UntimedTicket).
Proof ProveEquivalent(const Program& base, const Program& mutant, bool untimed = false);

}  // namespace tb::stress
