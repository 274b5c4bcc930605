// Mutant programs: the mistakes a player makes, made mechanically from a
// program that works, one change each: an instruction dropped or moved one
// place (past a label too), a branch condition turned into another, a
// constant off by one, a jump, call or timeout sent to another label or a
// timeout left out. Dropping a reset or a check is the mistake "a register
// not reset" or "a check done on one path only"; moving it past a label puts
// it inside a loop or outside it. A deck that tells every mutant from the
// program it came from, unless the two behave alike, misses no such mistake.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {
struct Program;
}  // namespace tb

namespace tb::stress {

struct Mutant {
  std::string change;  // what was changed, as "line 7: drop `add b, 1`"
  std::string source;  // the whole program with the change
};

// Every single-change mutant of `source`, in line order. Some may not
// assemble or may equal the program itself; the caller assembles them.
std::vector<Mutant> MakeMutants(std::string_view source);

// The instructions of a program as the card runs them (opcodes, operand
// kinds and values, jump targets as positions), one line each: two programs
// with the same text behave alike.
std::string ProgramText(const Program& program);

}  // namespace tb::stress
