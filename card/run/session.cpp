// The card session: construction, the order of work inside one tick, the
// line toward the card as the far end uses it, and the LC-1 instructions.
// The judging half (verdicts, windows, end of test) is in session_verdicts.cpp.
#include "card/run/session.h"

#include <algorithm>
#include <cassert>

#include "card/isa/isa.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

// Register-addressed RAM reaches cells 0 to 65535 and fixed addresses never
// exceed 16 bits, so a larger RAM could never be used; the size is held to
// this so a damaged card model cannot make a run allocate gigabytes.
constexpr std::int32_t kMaxRamCells = 65536;
// The call stack storage reserved up front (deeper stacks grow on demand).
constexpr std::size_t kReservedCallDepth = 64;

// One shared object, so that Test() can return a reference even when the test index was rejected.
const MissionTest& EmptyTest() {
  static const MissionTest empty;
  return empty;
}

// Negative values keep their two's complement bits: -1 becomes 0xFFFF.
std::uint16_t Low16(std::int64_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
std::uint8_t LowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// An operand that is not a label leads to instruction 0.
std::int32_t LabelTarget(const Operand& operand) { return operand.kind == OperandKind::Label ? operand.value : 0; }

}  // namespace

const char* CardStateName(CardState state) {
  switch (state) {
    case CardState::WaitingForByte:
      return "waiting for a byte";
    case CardState::WaitingForHost:
      return "waiting for the host";
    case CardState::WaitingForTransmitter:
      return "waiting for the transmitter";
    case CardState::InWait:
      return "waiting";
    case CardState::Halted:
      return "halted";
    case CardState::Faulted:
      return "stopped by a fault";
    case CardState::Running:
      break;
  }
  return "running";
}

// Keeps pointers to the mission, program and reference, and test_ points into the mission's tests,
// so these must outlive the session. A bad index or a missing program is recorded through Fail
// rather than thrown, and the peer is then never built.
Session::Session(const tb::Mission& mission, std::int32_t test_index, const tb::Program* program,
                 const ReferenceRun* reference)
    : mission_(&mission), program_(program), reference_(reference), test_index_(test_index) {
  const Machine& machine = mission.machine;
  // A negative size becomes 0 cells, and then any RAM access faults.
  ram_.assign(static_cast<std::size_t>(std::clamp(machine.ram, 0, kMaxRamCells)), 0);
  rx_capacity_ = static_cast<std::size_t>(std::max(machine.rx_buffer, 0));
  tx_gap_ = std::max(machine.tx_gap, 1);
  // The unclamped number is kept for the fault text of call; stack_limit_ is the one that is
  // compared.
  stack_count_ = machine.stack;
  stack_limit_ = static_cast<std::size_t>(std::max(machine.stack, 0));
  max_ticks_ = mission.max_ticks;
  settle_ = std::max(mission.settle, 1);
  if (program_ != nullptr) instruction_count_ = program_->instructions.size();

  const std::size_t test_count = mission.tests.size();
  if (test_index < 0 || static_cast<std::size_t>(test_index) >= test_count) {
    Fail(FailReason::Fault,
         Format("Test %d is not part of this ticket, which has %zu tests.", test_index + 1, test_count), 0, -1, -1, -1);
    return;
  }
  test_ = &mission.tests[static_cast<std::size_t>(test_index)];
  if (program_ == nullptr) {
    Fail(FailReason::Fault, "There is no program to run.", 0, -1, -1, -1);
    return;
  }
  call_stack_.reserve(std::min(stack_limit_, kReservedCallDepth));
  peer_ = MakePeer(mission, *test_, nullptr);
}

Session::~Session() = default;

const MissionTest& Session::Test() const { return test_ != nullptr ? *test_ : EmptyTest(); }

// Runs one tick in a fixed order: deliveries to the far end, the far end's own turn, arrivals at
// the card, the timer, one instruction, then the judging. What the peer sends for this tick can
// therefore be read by the card in the same tick. Returns false once the run has ended.
bool Session::Step() {
  if (ended_) return false;
  if (!started_) Begin();
  // Cleared here as well as in RunInstruction, which is skipped when an arrival ends the run;
  // StepInstruction reads the flag afterwards.
  instruction_ran_ = false;
  const std::uint32_t t = tick_;

  // Bytes the card sent earlier reach the far end; then the far end acts.
  while (!to_far_end_.empty() && to_far_end_.front().tick <= t) {
    const std::uint8_t byte = to_far_end_.pop_front().byte;
    if (peer_) peer_->OnByte(t, byte, *this);
  }
  // Comes after the deliveries, so an answer arriving on the very tick of a peer's timeout is
  // handled first and can move the deadline on before the peer decides to repeat.
  if (peer_) peer_->OnTick(t, *this);

  // Arrivals enter the receive buffer, or overflow it.
  while (!ended_ && !to_card_.empty() && to_card_.front().tick <= t) {
    const std::uint8_t byte = to_card_.pop_front().byte;
    // Recorded before the capacity test, so the overflow event also has a valid position in
    // arrivals_.
    arrivals_.push_back({t, byte});
    const long long position = static_cast<long long>(arrivals_.size()) - 1;
    // Arrivals come before the instruction, so a full buffer overflows even if the card would have
    // read a byte in this tick.
    if (rx_buffer_.size() >= rx_capacity_) {
      AddTraceEvent(TraceKind::Overflow, byte, position, 0);
      Fail(FailReason::Overflow,
           Format("Tick %u: byte %s arrived while the receive buffer was full (%zu bytes). The card has to read "
                  "bytes about as fast as they arrive.",
                  t, ByteText(byte).c_str(), rx_capacity_),
           current_line_, -1, -1, -1);
      break;
    }
    rx_buffer_.push_back(byte);
    AddTraceEvent(TraceKind::Arrive, byte, position, 0);
  }

  if (!ended_) {
    // Expiry is settled before the instruction runs, so an rx or hin on the deadline tick can
    // already take its timeout.
    if (timer_running_ && t >= timer_deadline_) {
      timer_running_ = false;
      timer_expired_ = true;
      AddTraceEvent(TraceKind::TimerExpired, 0, 0, 0);
    }
    RunInstruction();
  }
  if (!ended_) {
    CheckDeadlines();
    // A missed deadline may just have ended the run, and CheckEnd must not judge it again.
    if (!ended_) CheckEnd();
  }
  tick_ = TickPlus(tick_, 1);
  return !ended_;
}

void Session::RunToEnd() {
  while (Step()) {
  }
}

// Ticks through waits and blocked instructions until one completes. After a halt no instruction
// completes any more, so this runs on to the end of the test.
bool Session::StepInstruction() {
  if (ended_) return false;
  do {
    Step();
  } while (!ended_ && !instruction_ran_);
  return !ended_;
}

void Session::Begin() {
  if (started_ || ended_) return;
  started_ = true;
  // The peer starts before the first delivery and before its first OnTick.
  if (peer_) peer_->Start(*this);
  // An empty program counts as halted at once, while the far end still gets its ticks.
  if (instruction_count_ == 0) {
    state_ = CardState::Halted;
    AddTraceEvent(TraceKind::Halt, 0, 0, 0);
  }
}

void Session::RunInstruction() {
  instruction_ran_ = false;
  if (ended_ || instruction_count_ == 0) return;
  if (state_ == CardState::Halted || state_ == CardState::Faulted) return;
  if (state_ == CardState::InWait) {
    // A wait of 3 begun at tick 10 sets wait_until_ to 13, and the next instruction runs in tick
    // 13.
    if (wait_until_ > tick_) return;
    state_ = CardState::Running;
  }
  // JumpTo and AdvancePc keep pc_ inside the program.
  assert(pc_ >= 0 && static_cast<std::size_t>(pc_) < instruction_count_ && "pc left the program");
  const Instruction& instruction = program_->instructions[static_cast<std::size_t>(pc_)];
  current_line_ = instruction.line;
  // A blocked tx, rx or hin returns false with pc_ unchanged, so it is tried again next tick and
  // counted once, when it completes.
  if (Execute(instruction)) {
    ++instructions_run_;
    instruction_ran_ = true;
  }
}

// The line of the instruction at pc_, or 0 for an empty program. current_line_ instead holds the
// line of the instruction last attempted.
std::int32_t Session::CurrentLine() const {
  const Instruction* instruction = InstructionAtPc();
  return instruction != nullptr ? instruction->line : 0;
}

const Instruction* Session::InstructionAtPc() const {
  if (instruction_count_ == 0) return nullptr;
  // JumpTo and AdvancePc keep pc_ inside the program.
  assert(pc_ >= 0 && static_cast<std::size_t>(pc_) < instruction_count_ && "pc left the program");
  return &program_->instructions[static_cast<std::size_t>(pc_)];
}

bool Session::HostMessagesPending() const { return test_ != nullptr && host_message_ < test_->host.size(); }

bool Session::HostMessageReady() const {
  return HostMessagesPending() && static_cast<std::int64_t>(test_->host[host_message_].at) <= tick_;
}

// Queues the bytes at least one tick apart and returns the tick at which the last one arrives.
// With at 10, the line free at 12 and a gap of 3, two bytes sent at tick 9 arrive at 12 and 15;
// the result is 15 and the line is free again at 18.
std::uint32_t Session::SendToCard(std::uint32_t at, const std::vector<std::uint8_t>& bytes, std::int32_t gap) {
  const std::int64_t step = std::max(gap, 1);
  // Never earlier than line_free_, which keeps to_card_ in tick order; Step looks at the front
  // entry alone and relies on that.
  std::uint32_t arrival = std::max({at, tick_, line_free_});
  if (bytes.empty()) {
    // Sending nothing still reserves the line up to the requested tick.
    line_free_ = arrival;
    return arrival;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) arrival = TickPlus(arrival, step);
    to_card_.push_back({arrival, bytes[i]});
  }
  line_free_ = TickPlus(arrival, step);
  return arrival;
}

void Session::Expect(WindowKind kind, std::uint32_t bound, const std::string& label, std::uint32_t from) {
  // A window cannot open in the past, so a from of 0 means from now on.
  windows_.push_back({kind, std::max(from, tick_), bound, label, false});
}

void Session::Narrate(std::uint32_t tick, const std::string& text, std::uint8_t incident) {
  // Notes are stored in call order. Their ticks may lie ahead, as a peer can announce a block
  // before it goes out.
  notes_.push_back({tick, text, incident});
}

// ---- CPU stage -------------------------------------------------------------

std::uint16_t Session::ReadRegister(std::int32_t index) const {
  // The general registers and the checksum are stored; the clock and the receive count are worked
  // out at the moment of reading. An unknown index reads 0.
  switch (index) {
    case kRegA:
    case kRegB:
    case kRegC:
    case kRegD:
      return registers_[static_cast<std::size_t>(index)];
    case kRegCrc:
      return crc_;
    case kRegClk:
      // Wraps every 65536 ticks: tick 65537 reads as 1.
      return Low16(tick_);
    case kRegRxn:
      return Low16(static_cast<std::int64_t>(rx_buffer_.size()));
    default:
      return 0;
  }
}

// Finds the cell an operand names. Outside the RAM it raises the fault itself and returns false
// with cell untouched, so callers just have to stop.
bool Session::RamAddress(const Operand& operand, std::int32_t line, std::size_t& cell) {
  const std::int64_t address = operand.kind == OperandKind::RamFixed ? operand.value : ReadRegister(operand.value);
  if (address < 0 || address >= static_cast<std::int64_t>(ram_.size())) {
    CardFault(Low16(address), line,
              Format("Line %d: RAM address %lld is outside this card's RAM (0 to %lld).", line,
                     static_cast<long long>(address), static_cast<long long>(ram_.size()) - 1));
    return false;
  }
  cell = static_cast<std::size_t>(address);
  return true;
}

std::uint16_t Session::ReadOperand(const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::Register:
      return ReadRegister(operand.value);
    case OperandKind::Number:
    case OperandKind::Label:
      return Low16(operand.value);
    case OperandKind::RamFixed:
    case OperandKind::RamByRegister: {
      std::size_t cell = 0;
      // A failed address reads as 0 after the fault is raised, so the caller has to look at ended_
      // before using the value.
      return RamAddress(operand, current_line_, cell) ? ram_[cell] : 0;
    }
    case OperandKind::None:
      break;
  }
  return 0;
}

// A value operand of any instruction but mov: RAM cells are mov's alone, so
// such an operand is of a kind the instruction does not expect and reads 0.
std::uint16_t Session::ReadValue(const Operand& operand) {
  if (operand.kind == OperandKind::RamFixed || operand.kind == OperandKind::RamByRegister) return 0;
  return ReadOperand(operand);
}

// False means a RAM fault. Writes to the clock, the receive count or a non-writable operand are
// dropped and still return true, so the program carries on.
bool Session::WriteOperand(const Operand& operand, std::uint16_t value, std::int32_t line) {
  switch (operand.kind) {
    case OperandKind::Register:
      if (operand.value >= kRegA && operand.value <= kRegD) {
        registers_[static_cast<std::size_t>(operand.value)] = value;
      } else if (operand.value == kRegCrc) {
        crc_ = value;
      }
      return true;
    case OperandKind::RamFixed:
    case OperandKind::RamByRegister: {
      std::size_t cell = 0;
      if (!RamAddress(operand, line, cell)) return false;
      ram_[cell] = value;
      return true;
    }
    default:
      return true;
  }
}

void Session::WriteRegisterOperand(const Operand& operand, std::uint16_t value) {
  if (operand.kind == OperandKind::Register) WriteOperand(operand, value, current_line_);
}

void Session::AdvancePc() {
  ++pc_;
  if (pc_ < 0 || static_cast<std::size_t>(pc_) >= instruction_count_) {
    // Running off the end starts again at the first instruction; the trace records just the first
    // time this happens.
    pc_ = 0;
    if (!wrapped_) {
      wrapped_ = true;
      AddTraceEvent(TraceKind::Wrap, 0, 0, current_line_);
    }
  }
  // Also clears a waiting state left by an earlier blocked attempt.
  state_ = CardState::Running;
}

void Session::JumpTo(std::int32_t index) {
  // An index outside the program falls back to 0, which keeps pc_ valid for the next fetch.
  pc_ = (index >= 0 && static_cast<std::size_t>(index) < instruction_count_) ? index : 0;
  state_ = CardState::Running;
}

// Uses up the expiry, so one timer run causes one jump at most. Without a label operand the expiry
// stays pending for a later rx or hin that has one.
bool Session::TakeTimeout(const Operand& operand) {
  if (operand.kind != OperandKind::Label || !timer_expired_) return false;
  timer_expired_ = false;
  AddTraceEvent(TraceKind::Timeout, 0, 0, current_line_);
  JumpTo(operand.value);
  last_activity_ = tick_;
  return true;
}

void Session::FinishRead(const Operand& target, TraceKind kind, std::uint16_t value, std::int32_t line) {
  WriteRegisterOperand(target, value);
  AddTraceEvent(kind, value, 0, line);
  last_activity_ = tick_;
  AdvancePc();
}

// rx or hin found nothing to read: take the timeout target, or wait.
bool Session::WaitOrTimeout(const Operand& target, CardState waiting) {
  if (TakeTimeout(target)) return true;
  state_ = waiting;
  return false;
}

// Leaves pc_ on the faulting instruction, and puts the trace event ahead of the verdict.
void Session::CardFault(std::uint16_t value, std::int32_t line, std::string message) {
  state_ = CardState::Faulted;
  AddTraceEvent(TraceKind::Fault, value, 0, line);
  Fail(FailReason::Fault, std::move(message), line, -1, -1, -1);
}

// Runs one instruction; false when it could not complete this tick (the card
// then waits and the same instruction runs again next tick). A faulting
// instruction counts as completed: it ran, and the fault ended the run.
bool Session::Execute(const Instruction& instruction) {
  const Operand* operands = instruction.operands;
  const std::int32_t line = instruction.line;
  const std::uint32_t t = tick_;

  // r = f(r, v) for the arithmetic and logic instructions.
  const auto update = [&](auto combine) {
    // Both operands are read before the write, so using the same register twice works. The cast
    // then wraps the result to 16 bits: 0xFFFF plus 1 gives 0, and 0 minus 1 gives 0xFFFF.
    const std::uint16_t r = ReadValue(operands[0]);
    const std::uint16_t v = ReadValue(operands[1]);
    WriteRegisterOperand(operands[0], static_cast<std::uint16_t>(combine(r, v)));
    AdvancePc();
    return true;
  };
  const auto branch = [&](bool taken) {
    if (taken) {
      JumpTo(LabelTarget(operands[2]));
    } else {
      AdvancePc();
    }
    return true;
  };

  switch (instruction.opcode) {
    case kOpMov: {
      const std::uint16_t value = ReadOperand(operands[1]);
      // The read may have faulted; then nothing is written and pc_ stays.
      if (ended_) return true;
      if (!WriteOperand(operands[0], value, line)) return true;
      AdvancePc();
      return true;
    }
    case kOpAdd:
      return update([](unsigned r, unsigned v) { return r + v; });
    case kOpSub:
      return update([](unsigned r, unsigned v) { return r - v; });
    case kOpAnd:
      return update([](unsigned r, unsigned v) { return r & v; });
    case kOpOr:
      return update([](unsigned r, unsigned v) { return r | v; });
    case kOpXor:
      return update([](unsigned r, unsigned v) { return r ^ v; });
    case kOpShl:
      // The guard gives 0 for counts of 16 and more; in C++ a shift by 32 or more would be
      // undefined.
      return update([](unsigned r, unsigned n) { return n < 16 ? r << n : 0u; });
    case kOpShr:
      return update([](unsigned r, unsigned n) { return n < 16 ? r >> n : 0u; });
    case kOpJmp:
      JumpTo(LabelTarget(operands[0]));
      return true;
    case kOpJeq:
      return branch(ReadValue(operands[0]) == ReadValue(operands[1]));
    case kOpJne:
      return branch(ReadValue(operands[0]) != ReadValue(operands[1]));
    case kOpJlt:
      // Ordered comparisons are signed, so 0xFFFF counts as -1 and is less than 0. jeq and jne
      // compare the plain bits.
      return branch(static_cast<std::int16_t>(ReadValue(operands[0])) <
                    static_cast<std::int16_t>(ReadValue(operands[1])));
    case kOpJgt:
      return branch(static_cast<std::int16_t>(ReadValue(operands[0])) >
                    static_cast<std::int16_t>(ReadValue(operands[1])));
    case kOpDjn: {
      const std::uint16_t v = ReadValue(operands[0]);
      WriteRegisterOperand(operands[0], static_cast<std::uint16_t>(v - 1));
      // Tests the value before the decrement. Starting from 1 it falls through at once; starting
      // from 0 it wraps to 0xFFFF and jumps, so the loop body runs 65536 times.
      if (v == 1) {
        AdvancePc();
      } else {
        JumpTo(LabelTarget(operands[1]));
      }
      return true;
    }
    case kOpCall: {
      // With a stack of 2, two nested calls fit and the third faults as 3 levels deep.
      if (call_stack_.size() < stack_limit_) {
        const std::size_t next = static_cast<std::size_t>(pc_) + 1;
        // A call in the last instruction returns to the start, just as AdvancePc would wrap.
        call_stack_.push_back(next >= instruction_count_ ? 0u : static_cast<std::uint32_t>(next));
        JumpTo(LabelTarget(operands[0]));
      } else {
        CardFault(0, line,
                  Format("Line %d: call went %lld %s deep, past the card's call stack.", line,
                         static_cast<long long>(stack_count_) + 1, stack_count_ == 0 ? "level" : "levels"));
      }
      return true;
    }
    case kOpRet:
      if (call_stack_.empty()) {
        CardFault(0, line, Format("Line %d: ret ran with no call to return to.", line));
      } else {
        const std::uint32_t target = call_stack_.back();
        call_stack_.pop_back();
        JumpTo(static_cast<std::int32_t>(std::min<std::uint32_t>(target, 0x7FFFFFFF)));
      }
      return true;
    case kOpTx:
      // The operand is read after this test, so a blocked tx sends the value its operand has on
      // the tick it finally goes out.
      if (t < tx_free_) {
        state_ = CardState::WaitingForTransmitter;
        return false;
      }
      Transmit(LowByte(ReadValue(operands[0])), line);
      AdvancePc();
      return true;
    case kOpRx:
      // A waiting byte wins over an expired timer. The expiry then stays set until a later timeout
      // takes it or tmr clears it.
      if (rx_buffer_.empty()) return WaitOrTimeout(operands[1], CardState::WaitingForByte);
      FinishRead(operands[0], TraceKind::Receive, rx_buffer_.pop_front(), line);
      return true;
    case kOpHin: {
      if (!HostMessageReady()) return WaitOrTimeout(operands[1], CardState::WaitingForHost);
      const Bytes& message = test_->host[host_message_].bytes;
      // Cannot be confused with data, which is at most 255. A message of two bytes takes three hin
      // to read, and an empty one yields this marker alone.
      std::uint16_t value = 0xFFFF;  // the end of a message
      if (host_byte_ >= message.size()) {
        host_byte_ = 0;
        ++host_message_;
      } else {
        value = message[host_byte_++];
      }
      FinishRead(operands[0], TraceKind::HostIn, value, line);
      return true;
    }
    case kOpHout:
      DeliverToHost(LowByte(ReadValue(operands[0])), line);
      AdvancePc();
      return true;
    case kOpWait: {
      const std::int16_t n = static_cast<std::int16_t>(ReadValue(operands[0]));
      wait_until_ = TickPlus(t, n < 1 ? 1 : n);
      AdvancePc();
      // Has to follow AdvancePc, which sets the state to Running. A wait of 1 or less needs no
      // such state, since the next instruction runs a tick later anyway.
      if (n >= 2) state_ = CardState::InWait;
      return true;
    }
    case kOpTmr: {
      const std::int16_t n = static_cast<std::int16_t>(ReadValue(operands[0]));
      // Starting or stopping the timer also discards an expiry nobody has taken yet.
      timer_expired_ = false;
      if (n > 0) {
        timer_running_ = true;
        // tmr 5 at tick 20 expires at tick 25, before that tick's instruction.
        timer_deadline_ = TickPlus(t, n);
        AddTraceEvent(TraceKind::TimerStart, static_cast<std::uint16_t>(n), 0, line);
      } else {
        timer_running_ = false;
        AddTraceEvent(TraceKind::TimerStop, 0, 0, line);
      }
      AdvancePc();
      return true;
    }
    case kOpCrc:
      crc_ = CrcStep(crc_, LowByte(ReadValue(operands[0])));
      AdvancePc();
      return true;
    case kOpHalt:
      // The card stops but the ticks go on: the far end still acts, and arriving bytes can still
      // overflow the buffer.
      state_ = CardState::Halted;
      AddTraceEvent(TraceKind::Halt, 0, 0, line);
      return true;
    default:
      // An unknown opcode does nothing and costs one tick.
      AdvancePc();
      return true;
  }
}

}  // namespace tb
