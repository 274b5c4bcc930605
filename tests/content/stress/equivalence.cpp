/*
 * Tries a fixed chain of rules on a base program and a mutant and names the first that shows the
 * two act alike. The swap rules look only at two neighbouring instructions, their effects and the
 * labels. The others share one view of control flow, in which the last instruction runs on into
 * the first: one rule walks it over pairs of places, one pushes sets of register values forwards
 * through it, and one carries the registers still to be read backwards. Each rule builds what it
 * needs afresh, so no state passes between them. A rule that fails says nothing about the pair, so
 * an answer of none means unproved, not different.
 */
#include "tests/content/stress/equivalence.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "card/isa/isa.h"
#include "tests/content/stress/mutants.h"

namespace tb::stress {
namespace {

// Operand values of these registers index arrays and shift bits directly, so the four must keep
// the values 0 to 3.
constexpr int kGeneral = 4;                // a, b, c, d
// The widest set a read makes is 0..255 plus $FFFF, 257 values, which has to stay below this limit
// to be of use to the branch rule.
constexpr std::size_t kMostValues = 300;   // a value set larger than this is "any value"
// Two full sets give 300 * 300 = 90000 pairs, which fits in this 131072; three full sets would
// give 27 million, which does not.
constexpr std::size_t kMostCombinations = 1 << 17;

// Brings a signed operand to the card's 16-bit form: -1 becomes 65535, so both spellings compare
// equal.
std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

bool IsGeneral(const Operand& operand) {
  return operand.kind == OperandKind::Register && operand.value >= kRegA && operand.value <= kRegD;
}

// Relies on the four conditional branches being consecutive in the opcode list; an opcode put
// between them would count as a branch here.
bool IsBranch(std::uint8_t opcode) { return opcode >= kOpJeq && opcode <= kOpJgt; }

// The same kind of range test: every opcode from add to shr must be two-operand arithmetic that
// writes its first operand.
bool IsArithmetic(std::uint8_t opcode) { return opcode >= kOpAdd && opcode <= kOpShr; }

// Plain data instructions: one tick, no jump, nothing sent, read or timed.
bool IsPlainData(std::uint8_t opcode) {
  return opcode == kOpNop || opcode == kOpMov || IsArithmetic(opcode) || opcode == kOpCrc;
}

// The operand a jump, call or timeout goes to; -1 when the instruction has none.
int TargetSlot(std::uint8_t opcode) {
  // Callers skip this slot when they compare or read operands, because a target is a place in the
  // program and not a value.
  switch (opcode) {
    case kOpJmp:
    case kOpCall:
      return 0;
    case kOpDjn:
    case kOpRx:
    case kOpHin:
      return 1;
    default:
      return IsBranch(opcode) ? 2 : -1;
  }
}

bool SameOperand(const Operand& a, const Operand& b) {
  if (a.kind != b.kind) return false;
  // Only numbers are cut to 16 bits; registers, cells and labels compare by their exact value.
  return a.kind == OperandKind::Number ? Low16(a.value) == Low16(b.value) : a.value == b.value;
}

// The control flow of one program. It keeps a reference, so the program must outlive it, and it
// gathers the return places once, when it is built.
class Flow {
 public:
  explicit Flow(const Program& program) : program_(program), size_(program.instructions.size()) {
    for (std::size_t p = 0; p < size_; ++p) {
      // There is no call stack in this view, so a ret is taken to lead to the place after any
      // call. That may add ways no run takes, but it leaves out none.
      if (program.instructions[p].opcode == kOpCall) returns_.push_back(Next(p));
    }
  }

  std::size_t Size() const { return size_; }
  const Instruction& At(std::size_t p) const { return program_.instructions[p]; }
  // The place after the last is the first: with 3 instructions, 2 goes to 0.
  std::size_t Next(std::size_t p) const { return p + 1 < size_ ? p + 1 : 0; }

  // Where a jump operand goes: a label inside the program, else the start.
  std::size_t Target(const Operand& operand) const {
    if (operand.kind != OperandKind::Label || operand.value < 0) return 0;
    const auto at = static_cast<std::size_t>(operand.value);
    // An index equal to the size, one past the last instruction, also lands on 0, which agrees
    // with the wrap in Next.
    return at < size_ ? at : 0;
  }

  // Whether the timeout operand of a read can be taken.
  static bool HasTimeout(const Instruction& instruction) {
    // Meaningful for rx and hin only, where operand 1 is the timeout target; without a label there
    // the read just waits.
    return instruction.operands[1].kind == OperandKind::Label;
  }

  // Every place the card can go after `p` (a return goes to every place
  // after a call).
  std::vector<std::size_t> Successors(std::size_t p) const {
    const Instruction& instruction = At(p);
    const std::uint8_t opcode = instruction.opcode;
    const int slot = TargetSlot(opcode);
    switch (opcode) {
      case kOpJmp:
      case kOpCall:
        return {Target(instruction.operands[0])};
      case kOpRet:
        return returns_;
      case kOpHalt:
        return {};
      case kOpRx:
      case kOpHin:
        if (!HasTimeout(instruction)) return {Next(p)};
        return {Next(p), Target(instruction.operands[1])};
      default:
        // Jumps and calls, whose slot is 0, were handled above, so a positive slot here means djn
        // or a conditional branch, and both ways are given whatever the condition.
        if (slot > 0) return {Next(p), Target(instruction.operands[slot])};
        return {Next(p)};
    }
  }

  // The instruction as it acts: a nop, a branch to the very next place and
  // an instruction that leaves everything as it was are all a jump to the
  // next place.
  Instruction Acting(std::size_t p) const {
    // Works on a copy, so the program itself is left alone and the result can be compared operand
    // by operand.
    Instruction instruction = At(p);
    const Operand* operands = instruction.operands;
    const std::uint8_t opcode = instruction.opcode;
    const auto is_number = [](const Operand& operand, std::uint16_t value) {
      return operand.kind == OperandKind::Number && Low16(operand.value) == value;
    };
    // Only a, b, c, d and crc keep what arithmetic or a mov puts in them; a write to another
    // register, or an arithmetic result aimed at RAM, leaves nothing behind.
    const bool writes_nothing = operands[0].kind != OperandKind::Register ||
                                (operands[0].value != kRegCrc && !IsGeneral(operands[0]));
    bool nop = false;
    // A djn to the next place is not included, since it still counts its register down.
    if ((IsBranch(opcode) || opcode == kOpJmp) && Target(operands[TargetSlot(opcode)]) == Next(p)) nop = true;
    if (IsArithmetic(opcode)) {
      // The neutral operand is $FFFF for and, which keeps all 16 bits, and 0 for add, sub, or, xor
      // and both shifts.
      nop = writes_nothing || (opcode == kOpAnd ? is_number(operands[1], 0xFFFF) : is_number(operands[1], 0));
    }
    if (opcode == kOpMov && operands[1].kind != OperandKind::RamByRegister &&
        operands[1].kind != OperandKind::RamFixed) {
      // A mov into a RAM cell has no register target either, so writes_nothing alone would call it
      // idle; the two kind tests keep it as a real write.
      nop = (operands[0].kind == OperandKind::Register && SameOperand(operands[0], operands[1])) ||
            (writes_nothing && operands[0].kind != OperandKind::RamByRegister &&
             operands[0].kind != OperandKind::RamFixed);
    }
    // A nop goes on to the next place in one tick, as a jump there does.
    if (nop || opcode == kOpNop) {
      // Every idle instruction takes this one form, so a nop in one program matches an add of 0 or
      // a branch to the next place in the other. The source position is carried over.
      instruction = Instruction{kOpJmp, {}, instruction.line, instruction.column};
      instruction.operands[0] = {OperandKind::Label, static_cast<std::int32_t>(Next(p))};
    }
    return instruction;
  }

 private:
  const Program& program_;
  std::size_t size_;
  std::vector<std::size_t> returns_;
};

// The places where two programs of the same length differ.
std::vector<std::size_t> Differences(const Program& base, const Program& mutant) {
  std::vector<std::size_t> places;
  // Indexes the mutant with the base's places, so callers must check first that the lengths are
  // equal.
  for (std::size_t p = 0; p < base.instructions.size(); ++p) {
    const Instruction& a = base.instructions[p];
    const Instruction& b = mutant.instructions[p];
    bool same = a.opcode == b.opcode;
    for (int k = 0; k < 3 && same; ++k) same = SameOperand(a.operands[k], b.operands[k]);
    if (!same) places.push_back(p);
  }
  return places;
}

// Whether two programs of the same length differ at one place only, `p`.
bool OnePlace(const Program& base, const Program& mutant, std::size_t& p) {
  if (base.instructions.size() != mutant.instructions.size()) return false;
  // Sets p only on success; a caller must not use it after false.
  const std::vector<std::size_t> places = Differences(base, mutant);
  if (places.size() != 1) return false;
  p = places[0];
  return true;
}

// Ignores the source line and column, which differ for a swapped instruction even when it acts the
// same.
bool SameInstruction(const Instruction& a, const Instruction& b) {
  if (a.opcode != b.opcode) return false;
  for (int k = 0; k < 3; ++k) {
    if (!SameOperand(a.operands[k], b.operands[k])) return false;
  }
  return true;
}

// ---- independent swap --------------------------------------------------

struct Effects {
  unsigned reads = 0;   // bits: a, b, c, d, crc
  unsigned writes = 0;
  bool timed = false;   // reads clk or rxn
  bool ram_read = false;
  bool ram_write = false;
  std::int32_t cell = -1;  // the fixed RAM cell it touches; -1 any
};

// Sits just above the four bits of a to d, so one mask can hold both kinds.
constexpr unsigned kCrcBit = 1u << 4;

// Besides returning the bit, it raises `timed` for clk and rxn and never clears it, so one flag
// can gather the answer over several operands. Registers without a bit give 0.
unsigned RegisterBit(const Operand& operand, bool& timed) {
  if (operand.kind != OperandKind::Register) return 0;
  if (operand.value == kRegClk || operand.value == kRegRxn) timed = true;
  if (operand.value == kRegCrc) return kCrcBit;
  return IsGeneral(operand) ? 1u << operand.value : 0;
}

Effects EffectsOf(const Instruction& instruction) {
  Effects e;
  const Operand* operands = instruction.operands;
  const auto touch_ram = [&e](const Operand& operand, bool write) {
    if (operand.kind == OperandKind::RamByRegister) {
      // The register that holds the address is read even when the cell is written, so an
      // instruction that changes this register cannot trade places with the access.
      e.reads |= 1u << operand.value;
      e.cell = -1;
    } else if (operand.kind == OperandKind::RamFixed) {
      e.cell = operand.value;
    } else {
      return;
    }
    (write ? e.ram_write : e.ram_read) = true;
  };
  switch (instruction.opcode) {
    case kOpMov:
      e.reads |= RegisterBit(operands[1], e.timed);
      e.writes |= RegisterBit(operands[0], e.timed);
      touch_ram(operands[1], false);
      touch_ram(operands[0], true);
      break;
    case kOpCrc:
      // The running crc is both input and output, so two crc instructions conflict and keep their
      // order.
      e.reads |= RegisterBit(operands[0], e.timed) | kCrcBit;
      e.writes |= kCrcBit;
      break;
    case kOpNop:
      break;
    case kOpHout:
    case kOpTx:
      e.reads |= RegisterBit(operands[0], e.timed);
      break;
    case kOpHin:
      e.writes |= RegisterBit(operands[0], e.timed);
      break;
    default:  // arithmetic: a RAM operand reads 0 and is not written
      e.reads |= RegisterBit(operands[0], e.timed) | RegisterBit(operands[1], e.timed);
      // The first operand is both read and written. Two adds to the same register therefore count
      // as dependent, although their order would not change the sum.
      e.writes |= RegisterBit(operands[0], e.timed);
      break;
  }
  return e;
}

// `host`: one of the two may be a hout (it reads its operand and hands the
// host a byte; nothing judges the tick a host byte comes at, only its value
// and its order, and no byte goes out on the line between the two).
// `untimed`: one of the two may be any one of hout, tx and hin (on a ticket
// where nothing judges a tick, the values read and sent keep their order).
bool IsPort(std::uint8_t opcode) { return opcode == kOpHout || opcode == kOpTx || opcode == kOpHin; }

bool Independent(const Instruction& x, const Instruction& y, bool host = false, bool untimed = false) {
  const auto plain = [&](const Instruction& i) {
    return IsPlainData(i.opcode) || (host && i.opcode == kOpHout) || (untimed && IsPort(i.opcode));
  };
  // Two port instructions are refused even with both flags set, because swapping them would change
  // the order in which bytes are read and sent.
  if (!plain(x) || !plain(y) || (IsPort(x.opcode) && IsPort(y.opcode))) return false;
  // A host read without a timeout only waits: it writes its register.
  for (const Instruction* i : {&x, &y}) {
    // With a timeout the read has a second way out, and the other instruction would run on one
    // side of that jump in one program and on the other side in the mutant.
    if (i->opcode == kOpHin && Flow::HasTimeout(*i)) return false;
  }
  const Effects a = EffectsOf(x);
  const Effects b = EffectsOf(y);
  if (a.timed || b.timed) return false;
  // Covers all three conflicts: x writes what y reads, both write the same register, or y writes
  // what x reads. Two instructions that only read the same register pass.
  if ((a.writes & (b.reads | b.writes)) != 0 || (b.writes & a.reads) != 0) return false;
  const bool a_ram = a.ram_read || a.ram_write;
  const bool b_ram = b.ram_read || b.ram_write;
  // Two RAM reads never conflict. Once one side writes, both cells must be fixed and different: a
  // write to cell 3 may pass a read of cell 4, but not an access through a register.
  if (a_ram && b_ram && (a.ram_write || b.ram_write)) {
    return a.cell >= 0 && b.cell >= 0 && a.cell != b.cell;
  }
  return true;
}

bool IndependentSwap(const Program& base, const Program& mutant, bool host, bool untimed = false) {
  if (base.instructions.size() != mutant.instructions.size()) return false;
  const std::vector<std::size_t> places = Differences(base, mutant);
  // The swapped instructions must differ from each other, or fewer than two places would show up
  // here, and they must be neighbours.
  if (places.size() != 2 || places[1] != places[0] + 1) return false;
  const std::size_t p = places[0];
  const Instruction& x = base.instructions[p];
  const Instruction& y = base.instructions[p + 1];
  if (!SameInstruction(x, mutant.instructions[p + 1]) || !SameInstruction(y, mutant.instructions[p])) return false;
  for (const Program* program : {&base, &mutant}) {
    for (const Label& label : program->labels) {
      // A jump to the second place would run only one of the two, and after the swap that would be
      // the other one. Both programs are checked because labels are not part of the instruction
      // comparison.
      if (label.index == static_cast<std::int32_t>(p + 1)) return false;
    }
  }
  // Keeps the rule's name honest: the host form is granted only when a hout is really one of the
  // pair, and the untimed form below only with a port instruction.
  if (host && x.opcode != kOpHout && y.opcode != kOpHout) return false;
  if (untimed && !IsPort(x.opcode) && !IsPort(y.opcode)) return false;
  return Independent(x, y, host, untimed);
}

// ---- unreachable change ------------------------------------------------

bool UnreachableChange(const Program& base, const Program& mutant) {
  const Flow a(base);
  const Flow b(mutant);
  // There is no place 0 to start from in an empty program; two empty ones match, and an empty one
  // never matches a filled one.
  if (a.Size() == 0 || b.Size() == 0) return a.Size() == b.Size();
  std::set<std::pair<std::size_t, std::size_t>> seen;
  // Each entry says that when the base stands at the first place, the mutant stands at the second.
  // The numbers may drift apart: if place 3 is never run and was dropped, place 4 of the base
  // pairs with place 3 of the mutant.
  std::deque<std::pair<std::size_t, std::size_t>> work{{0, 0}};
  const auto visit = [&](std::size_t p, std::size_t q) {
    // A pair is queued once only, so loops end after at most size times size pairs.
    if (seen.insert({p, q}).second) work.emplace_back(p, q);
  };
  seen.insert({0, 0});
  while (!work.empty()) {
    const auto [p, q] = work.front();
    work.pop_front();
    const Instruction x = a.Acting(p);
    const Instruction y = b.Acting(q);
    if (x.opcode != y.opcode) return false;
    const int slot = TargetSlot(x.opcode);
    for (int k = 0; k < 3; ++k) {
      // The target slot is left out because target numbers may shift between the programs; the
      // places they lead to are paired and compared below instead.
      if (k != slot && !SameOperand(x.operands[k], y.operands[k])) return false;
    }
    switch (x.opcode) {
      case kOpRet:
      case kOpHalt:
        break;  // a return goes where its call's pair of places said
      case kOpJmp:
        visit(a.Target(x.operands[0]), b.Target(y.operands[0]));
        break;
      case kOpCall:
        visit(a.Target(x.operands[0]), b.Target(y.operands[0]));
        // The place after the call is paired here, since the walk stops at a ret and would
        // otherwise never reach it.
        visit(a.Next(p), b.Next(q));
        break;
      case kOpRx:
      case kOpHin:
        // The comparison above skipped operand 1, so a read that can time out is told apart from
        // one that waits for ever only here.
        if (Flow::HasTimeout(x) != Flow::HasTimeout(y)) return false;
        if (Flow::HasTimeout(x)) visit(a.Target(x.operands[1]), b.Target(y.operands[1]));
        visit(a.Next(p), b.Next(q));
        break;
      default:
        if (slot > 0) visit(a.Target(x.operands[slot]), b.Target(y.operands[slot]));
        visit(a.Next(p), b.Next(q));
        break;
    }
  }
  return true;
}

// ---- value analysis ----------------------------------------------------

// The values a register may hold: a small set, or any value.
struct Values {
  bool any = false;
  // Empty while `any` holds. Empty without `any` means that no value was found, so no run gets to
  // such a state.
  std::vector<std::uint16_t> set;  // sorted, when not any

  static Values Any() { return {true, {}}; }
  static Values Of(std::vector<std::uint16_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // Duplicates go first, so the limit counts distinct values; beyond it the set is given up for
    // any value, which is wider but still true.
    if (values.size() > kMostValues) return Any();
    return {false, std::move(values)};
  }
  static Values Range(std::uint16_t low, std::uint16_t high) {
    std::vector<std::uint16_t> values;
    // The counter is wider than 16 bits, so a range up to 65535 ends instead of wrapping to 0.
    for (std::uint32_t v = low; v <= high; ++v) values.push_back(static_cast<std::uint16_t>(v));
    return Of(std::move(values));
  }
  bool operator==(const Values&) const = default;

  // Grows to hold `other` too; true when it changed.
  bool Join(const Values& other) {
    if (any) return false;
    if (other.any) {
      *this = Any();
      return true;
    }
    std::vector<std::uint16_t> merged;
    std::set_union(set.begin(), set.end(), other.set.begin(), other.set.end(), std::back_inserter(merged));
    // The union holds everything already here, so an equal size means nothing new came in. Sets
    // only grow and then turn into any value, which is what lets the analysis come to rest.
    if (merged.size() == set.size()) return false;
    *this = Of(std::move(merged));
    return true;
  }

  template <typename Keep>
  Values Filter(Keep keep) const {
    if (any) return *this;
    std::vector<std::uint16_t> kept;
    for (std::uint16_t v : set) {
      if (keep(v)) kept.push_back(v);
    }
    // Dropping items keeps the order and cannot pass the limit, so there is no need to go through
    // Of.
    return {false, std::move(kept)};
  }
};

struct State {
  // False until some way leads here; the first state to arrive is then copied whole, as there is
  // nothing to merge it with.
  bool reached = false;
  std::array<Values, kGeneral> registers;

  bool Join(const State& other) {
    if (!other.reached) return false;
    if (!reached) {
      *this = other;
      return true;
    }
    bool changed = false;
    // Join stands before the || on purpose: with `changed` first, the registers after the first
    // change would not be merged.
    for (int r = 0; r < kGeneral; ++r) changed = registers[static_cast<std::size_t>(r)].Join(other.registers[static_cast<std::size_t>(r)]) || changed;
    return changed;
  }
};

// What an operand reads as a value (a RAM cell outside mov reads 0).
Values OperandValues(const State& state, const Operand& operand, bool mov) {
  switch (operand.kind) {
    case OperandKind::Number:
    case OperandKind::Label:
      return Values::Of({Low16(operand.value)});
    case OperandKind::Register:
      // Values of crc, clk and rxn are not followed, so they may be anything.
      return IsGeneral(operand) ? state.registers[static_cast<std::size_t>(operand.value)] : Values::Any();
    case OperandKind::RamFixed:
    case OperandKind::RamByRegister:
      return mov ? Values::Any() : Values::Of({0});
    case OperandKind::None:
      break;
  }
  return Values::Of({0});
}

std::uint16_t Combine(std::uint8_t opcode, std::uint16_t r, std::uint16_t v) {
  switch (opcode) {
    // Results wrap at 16 bits: 65535 + 1 gives 0, and 0 - 1 below gives 65535.
    case kOpAdd: return static_cast<std::uint16_t>(r + v);
    case kOpSub: return static_cast<std::uint16_t>(r - v);
    case kOpAnd: return static_cast<std::uint16_t>(r & v);
    case kOpOr: return static_cast<std::uint16_t>(r | v);
    case kOpXor: return static_cast<std::uint16_t>(r ^ v);
    // A shift by 16 or more clears the value. Up to 15 the product still fits a 32-bit int, as
    // 65535 << 15 is 2147450880.
    case kOpShl: return static_cast<std::uint16_t>(v < 16 ? r << v : 0);
    default: return static_cast<std::uint16_t>(v < 16 ? r >> v : 0);
  }
}

Values Arithmetic(std::uint8_t opcode, const Values& r, const Values& v) {
  if (opcode == kOpAnd && r.any && !v.any && v.set.size() == 1) {
    // Anything masked with k: a sub-mask of k.
    const std::uint16_t k = v.set.front();
    std::vector<std::uint16_t> out;
    // Counts down through the sub-masks of k: for k = 5 it gives 5, 4, 1, 0. A mask of 8 bits
    // gives 256 values and is kept; one of 9 bits would give 512, so the loop stops at 301 and Of
    // turns that into any value.
    for (std::uint32_t s = k;; s = (s - 1) & k) {
      out.push_back(static_cast<std::uint16_t>(s));
      if (s == 0 || out.size() > kMostValues) break;
    }
    return Values::Of(std::move(out));
  }
  if (r.any || v.any || r.set.size() * v.set.size() > kMostCombinations) return Values::Any();
  std::vector<std::uint16_t> out;
  for (std::uint16_t x : r.set) {
    for (std::uint16_t y : v.set) out.push_back(Combine(opcode, x, y));
  }
  return Values::Of(std::move(out));
}

bool Decide(std::uint8_t opcode, std::uint16_t x, std::uint16_t y) {
  switch (opcode) {
    case kOpJeq: return x == y;
    case kOpJne: return x != y;
    // Order is signed, so $FFFF counts as -1 and is less than 0, while equality compares the plain
    // bits.
    case kOpJlt: return static_cast<std::int16_t>(x) < static_cast<std::int16_t>(y);
    default: return static_cast<std::int16_t>(x) > static_cast<std::int16_t>(y);
  }
}

// The states at every place of `program` before its instruction runs.
std::vector<State> Analyse(const Flow& flow) {
  std::vector<State> states(flow.Size());
  if (flow.Size() == 0) return states;
  states[0].reached = true;
  // A run begins with a to d at 0, so only place 0 has a state before the work starts.
  for (Values& values : states[0].registers) values = Values::Of({0});
  std::deque<std::size_t> work{0};
  std::vector<bool> queued(flow.Size(), false);
  queued[0] = true;
  const auto flow_to = [&](std::size_t to, const State& state) {
    // Join has to run first, since it does the merging. A place goes back to work only when its
    // state grew and it is not waiting already.
    if (states[to].Join(state) && !queued[to]) queued[to] = true, work.push_back(to);
  };
  while (!work.empty()) {
    const std::size_t p = work.front();
    work.pop_front();
    queued[p] = false;
    // A copy, because an instruction that jumps to itself changes states[p] while its outcome is
    // still being passed on.
    const State in = states[p];
    const Instruction& instruction = flow.At(p);
    const Operand* operands = instruction.operands;
    const std::uint8_t opcode = instruction.opcode;
    State out = in;
    const auto set = [&out](const Operand& operand, Values values) {
      if (IsGeneral(operand)) out.registers[static_cast<std::size_t>(operand.value)] = std::move(values);
    };
    if (opcode == kOpMov) {
      set(operands[0], OperandValues(in, operands[1], true));
    } else if (IsArithmetic(opcode)) {
      set(operands[0], Arithmetic(opcode, OperandValues(in, operands[0], false), OperandValues(in, operands[1], false)));
    } else if (opcode == kOpRx || opcode == kOpHin) {
      // The timeout way carries the state from before the read, with the register unchanged; only
      // the way to the next place sees the new byte.
      if (Flow::HasTimeout(instruction)) flow_to(flow.Target(operands[1]), in);
      Values read = Values::Range(0, 255);
      if (opcode == kOpHin) read.Join(Values::Of({0xFFFF}));
      set(operands[0], read);
      flow_to(flow.Next(p), out);
      continue;
    } else if (opcode == kOpDjn) {
      const Values v = OperandValues(in, operands[0], false);
      State taken = in;
      State on = in;
      const auto dec = [](const Values& values) {
        if (values.any) return values;
        std::vector<std::uint16_t> out;
        for (std::uint16_t x : values.set) out.push_back(static_cast<std::uint16_t>(x - 1));
        return Values::Of(std::move(out));
      };
      if (IsGeneral(operands[0])) {
        // The jump is taken unless the count was 1, and 0 wraps to 65535. For `djn a` jumping to
        // itself with a = 3, the state grows from {3} to {2, 3} to {1, 2, 3}, and only then does
        // the way on open, with a = 0.
        taken.registers[static_cast<std::size_t>(operands[0].value)] = dec(v.Filter([](std::uint16_t x) { return x != 1; }));
        on.registers[static_cast<std::size_t>(operands[0].value)] = Values::Of({0});
      }
      flow_to(flow.Target(operands[1]), taken);
      if (v.any || std::find(v.set.begin(), v.set.end(), 1) != v.set.end()) flow_to(flow.Next(p), on);
      continue;
    } else if (IsBranch(opcode)) {
      // A branch narrows the register it tests against a known value.
      State taken = in;
      State on = in;
      const Values x = OperandValues(in, operands[0], false);
      const Values y = OperandValues(in, operands[1], false);
      for (int side = 0; side < 2; ++side) {
        const Operand& tested = operands[side];
        const Values& other = side == 0 ? y : x;
        // Narrowing needs one known value on the other side; two registers with several values
        // each are passed on as they were, both ways.
        if (!IsGeneral(tested) || other.any || other.set.size() != 1) continue;
        const std::uint16_t k = other.set.front();
        const Values& mine = side == 0 ? x : y;
        // Keeps the operands in their written order, as jlt and jgt are not symmetric: for `jlt 5,
        // a` the register is the second operand, so the test is 5 < v.
        const auto holds = [&](std::uint16_t v) { return side == 0 ? Decide(opcode, v, k) : Decide(opcode, k, v); };
        auto& t = taken.registers[static_cast<std::size_t>(tested.value)];
        auto& f = on.registers[static_cast<std::size_t>(tested.value)];
        if (mine.any) {
          // Out of any value, only equality pins one down: on the taken way of a jeq or the other
          // way of a jne. The rest would be too many to list.
          if (opcode == kOpJeq) t = Values::Of({k});
          if (opcode == kOpJne) f = Values::Of({k});
        } else {
          t = mine.Filter(holds);
          f = mine.Filter([&](std::uint16_t v) { return !holds(v); });
        }
      }
      const auto empty = [](const State& s) {
        return std::any_of(s.registers.begin(), s.registers.end(),
                           [](const Values& v) { return !v.any && v.set.empty(); });
      };
      // A register left without values means no run goes this way, so nothing is passed on. With a
      // = 3, `jeq a, 3` feeds its target only.
      if (!empty(taken)) flow_to(flow.Target(operands[2]), taken);
      if (!empty(on)) flow_to(flow.Next(p), on);
      continue;
    }
    // A call feeds only its target here; the place after it gets a state once a ret is reached,
    // merged from all the callers.
    for (std::size_t to : flow.Successors(p)) flow_to(to, out);
  }
  return states;
}

bool BranchDecidedAlike(const Program& base, const Program& mutant) {
  std::size_t p = 0;
  if (!OnePlace(base, mutant, p)) return false;
  const Instruction& x = base.instructions[p];
  const Instruction& y = mutant.instructions[p];
  if (!IsBranch(x.opcode) || !IsBranch(y.opcode)) return false;
  const Flow flow(base);
  // Equal lengths let the base's flow resolve both targets. They must agree, since the proof is
  // only about the condition.
  if (flow.Target(x.operands[2]) != flow.Target(y.operands[2])) return false;
  // The base's states serve for the mutant too: the programs are the same elsewhere, so until the
  // two branches first part, both runs hold the same values here.
  const State state = Analyse(flow)[p];
  if (!state.reached) return true;
  // Every register either branch reads takes each of its values in turn.
  std::vector<std::int32_t> registers;
  for (const Instruction* instruction : {&x, &y}) {
    for (int k = 0; k < 2; ++k) {
      const Operand& operand = instruction->operands[k];
      if (operand.kind == OperandKind::Register && !IsGeneral(operand)) return false;
      if (IsGeneral(operand) &&
          std::find(registers.begin(), registers.end(), operand.value) == registers.end()) {
        registers.push_back(operand.value);
      }
    }
  }
  std::size_t combinations = 1;
  for (std::int32_t r : registers) {
    const Values& values = state.registers[static_cast<std::size_t>(r)];
    if (values.any) return false;
    // An empty set counts as 1, so the loop below still runs once and finds it instead of passing
    // over zero combinations.
    combinations *= std::max<std::size_t>(values.set.size(), 1);
    if (combinations > kMostCombinations) return false;
  }
  for (std::size_t n = 0; n < combinations; ++n) {
    State one = state;
    std::size_t rest = n;
    for (std::int32_t r : registers) {
      const Values& values = state.registers[static_cast<std::size_t>(r)];
      if (values.set.empty()) return true;  // no run gets here
      // Reads n as a number with one digit per register. With sets {1, 2} and {5, 6, 7}, n = 3
      // picks 3 % 2 = 1, so 2, then 3 / 2 = 1, so 6. Some combinations may never occur together in
      // a run; they can only make the rule refuse.
      one.registers[static_cast<std::size_t>(r)] = Values::Of({values.set[rest % values.set.size()]});
      rest /= values.set.size();
    }
    const auto decide = [&one](const Instruction& branch) {
      // Each operand has exactly one value by now: registers were just fixed, and numbers and RAM
      // operands give a single one, so front() is valid.
      return Decide(branch.opcode, OperandValues(one, branch.operands[0], false).set.front(),
                    OperandValues(one, branch.operands[1], false).set.front());
    };
    if (decide(x) != decide(y)) return false;
  }
  return true;
}

// ---- dead write --------------------------------------------------------

// The general registers an instruction reads.
unsigned Uses(const Instruction& instruction) {
  unsigned used = 0;
  bool timed = false;
  for (int k = 0; k < 3; ++k) {
    const Operand& operand = instruction.operands[k];
    // Stands before the written-only test because a mov to a cell addressed by a register still
    // reads that register.
    if (operand.kind == OperandKind::RamByRegister) used |= 1u << operand.value;
    if (k == TargetSlot(instruction.opcode)) continue;
    const bool written_only = k == 0 && (instruction.opcode == kOpMov || instruction.opcode == kOpRx ||
                                         instruction.opcode == kOpHin);
    if (!written_only) used |= RegisterBit(operand, timed) & ~kCrcBit;
  }
  return used;
}

// The general registers an instruction surely writes (a read that may time
// out does not surely write).
unsigned Kills(const Instruction& instruction) {
  bool timed = false;
  if (instruction.opcode == kOpMov || IsArithmetic(instruction.opcode)) {
    // Arithmetic also reads this register, and the caller adds the reads after removing the kills,
    // so it still counts as needed before the instruction.
    return RegisterBit(instruction.operands[0], timed) & ~kCrcBit;
  }
  return 0;
}

bool DeadWrite(const Program& base, const Program& mutant) {
  std::size_t p = 0;
  if (!OnePlace(base, mutant, p)) return false;
  const Instruction& x = base.instructions[p];
  const Instruction& y = mutant.instructions[p];
  const auto plain = [](const Instruction& instruction) {
    if (instruction.opcode != kOpMov && !IsArithmetic(instruction.opcode)) return false;
    for (const Operand& operand : instruction.operands) {
      if (operand.kind == OperandKind::RamFixed || operand.kind == OperandKind::RamByRegister) return false;
    }
    // The target must be one of a to d, as crc is masked out of the sets this rule works with.
    return IsGeneral(instruction.operands[0]);
  };
  if (!plain(x) || !plain(y) || x.operands[0].value != y.operands[0].value) return false;
  const Flow flow(base);
  std::vector<unsigned> live_in(flow.Size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    // Goes from the end to the start because needs travel backwards, which settles straight code
    // in few passes. The sets only gain bits, so the outer loop ends.
    for (std::size_t i = flow.Size(); i-- > 0;) {
      unsigned out = 0;
      for (std::size_t to : flow.Successors(i)) out |= live_in[to];
      const unsigned in = Uses(flow.At(i)) | (out & ~Kills(flow.At(i)));
      if (in != live_in[i]) live_in[i] = in, changed = true;
    }
  }
  unsigned live_out = 0;
  for (std::size_t to : flow.Successors(p)) live_out |= live_in[to];
  // Looks at what is needed after p, not before it: the operands the two instructions read do not
  // matter, only whether the differing result is read. After a halt nothing is needed.
  return (live_out & (1u << x.operands[0].value)) == 0;
}

}  // namespace

std::string_view ProofName(Proof proof) {
  switch (proof) {
    case Proof::SameCode: return "same code";
    case Proof::IndependentSwap: return "independent swap";
    case Proof::UnreachableChange: return "unreachable change";
    case Proof::BranchDecidedAlike: return "branch decided alike";
    case Proof::DeadWrite: return "dead write";
    case Proof::HostByteMoved: return "host byte a tick apart";
    case Proof::UntimedSwap: return "untimed swap";
    case Proof::None: break;
  }
  return "none";
}

// Rules that compare place by place refuse programs of different lengths; the text comparison and
// the walk over pairs need no such check, so a dropped instruction can be proved only by the walk.
Proof ProveEquivalent(const Program& base, const Program& mutant, bool untimed) {
  if (ProgramText(base) == ProgramText(mutant)) return Proof::SameCode;
  if (IndependentSwap(base, mutant, false)) return Proof::IndependentSwap;
  // Tried after the strict swap, so this answer means that a hout was needed to accept the pair.
  if (IndependentSwap(base, mutant, true)) return Proof::HostByteMoved;
  if (untimed && IndependentSwap(base, mutant, false, true)) return Proof::UntimedSwap;
  if (UnreachableChange(base, mutant)) return Proof::UnreachableChange;
  if (BranchDecidedAlike(base, mutant)) return Proof::BranchDecidedAlike;
  if (DeadWrite(base, mutant)) return Proof::DeadWrite;
  return Proof::None;
}

}  // namespace tb::stress
