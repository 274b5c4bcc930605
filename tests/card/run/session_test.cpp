/*
 * Runs short card programs through Session and compares what happened, tick by tick, with written
 * expectations: traces, states, registers, verdicts and end ticks. Most tables pair a setup
 * function, which changes a fresh Ticket before anything is assembled, with source text and the
 * expected result. Where a verdict needs a reference, Prepare runs the reference program first and
 * stores its record, and Run then judges the card against it; without Prepare the run has no
 * reference. The later tests drive a Session by hand, through Begin, RunInstruction and Step, or
 * call the link functions that the far end uses to send bytes and set time windows.
 */
#include "card/run/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/json/json.h"
#include "tests/card/run/session_fixture.h"

namespace tb {
namespace {

using testing::Host;
using testing::Step;
using testing::Ticket;
using testing::TraceText;

// ---- Order of work inside a tick --------------------------------------------

struct TickOrderCase {
  const char* name;
  // Runs before the source is assembled, so a change to the machine applies both to the assembler
  // and to the run.
  void (*setup)(Ticket&);
  const char* source;
  // Events in the form "tick kind value #index Lline". Arrivals and timer expiries carry L0, since
  // no source line causes them; the index of a tx or hout counts that output from 0.
  const char* trace;
  std::uint32_t end_tick;  // the tick in which the run ended
  RunOutcome outcome;
};

void NoSetup(Ticket&) {}

// Within a tick, arriving bytes come first, then the timer, then the card. With "tmr 5" run at
// tick 10, the timer expires at 15 and the rx waiting there jumps in tick 15 too, so its target
// runs at 16. A wait counts from its own tick: run at 1, "wait 6" lets the next instruction run at
// 7. Running off the end is traced only the first time.
const TickOrderCase kTickOrder[] = {
    {"empty program halts at the start", NoSetup, "", "0 halt 0 #0 L0", 0, RunOutcome::Passed},
    {"wait 6 after a tx", NoSetup, "tx 1\nwait 6\ntx 2\nhalt", "0 tx 1 #0 L1, 7 tx 2 #1 L3, 8 halt 0 #0 L4", 8,
     RunOutcome::Passed},
    {"wait 1 takes one tick", NoSetup, "wait 1\ntx 1\nhalt", "1 tx 1 #0 L2, 2 halt 0 #0 L3", 2, RunOutcome::Passed},
    {"wait 0 takes one tick", NoSetup, "wait 0\ntx 1\nhalt", "1 tx 1 #0 L2, 2 halt 0 #0 L3", 2, RunOutcome::Passed},
    {"wait -5 takes one tick", NoSetup, "wait -5\ntx 1\nhalt", "1 tx 1 #0 L2, 2 halt 0 #0 L3", 2, RunOutcome::Passed},
    {"timer runs out before the waiting rx in the same tick", NoSetup,
     "wait 10\ntmr 5\nloop: rx a, out\njmp loop\nout: tx 1\nhalt",
     "10 tstart 5 #0 L2, 15 texp 0 #0 L0, 15 timeout 0 #0 L3, 16 tx 1 #0 L5, 17 halt 0 #0 L6", 17, RunOutcome::Passed},
    {"tmr 0 clears a timer that has run out", NoSetup, "tmr 1\nwait 3\ntmr 0\nrx a, out\nout: tx 1",
     "0 tstart 1 #0 L1, 1 texp 0 #0 L0, 4 tstop 0 #0 L3", 5, RunOutcome::Passed},
    {"a timer that ran out while busy makes the next rx jump at once", NoSetup,
     "tmr 2\nwait 5\nrx a, out\nhalt\nout: tx 1\nhalt",
     "0 tstart 2 #0 L1, 2 texp 0 #0 L0, 6 timeout 0 #0 L3, 7 tx 1 #0 L5, 8 halt 0 #0 L6", 8, RunOutcome::Passed},
    {"... and the next hin", [](Ticket& t) { t.test().host = {Host(100, "A")}; },
     "tmr 2\nwait 5\nhin a, out\nhalt\nout: tx 1\nhalt",
     "0 tstart 2 #0 L1, 2 texp 0 #0 L0, 6 timeout 0 #0 L3, 7 tx 1 #0 L5, 8 halt 0 #0 L6", 8, RunOutcome::Passed},
    {"tmr 0 stops a running timer; a negative count stops it too", NoSetup, "tmr 3\ntmr 0\ntmr -5\nwait 5\nhalt",
     "0 tstart 3 #0 L1, 1 tstop 0 #0 L2, 2 tstop 0 #0 L3, 8 halt 0 #0 L5", 8, RunOutcome::Passed},
    {"an rx without a target ignores the timer", NoSetup, "tmr 2\nwait 5\nrx a\ntx 1",
     "0 tstart 2 #0 L1, 2 texp 0 #0 L0", 6, RunOutcome::Passed},
    {"tx waits for the transmitter", [](Ticket& t) { t.mission.machine.tx_gap = 3; }, "tx 1\ntx 2\nhalt",
     "0 tx 1 #0 L1, 3 tx 2 #1 L2, 4 halt 0 #0 L3", 4, RunOutcome::Passed},
    {"tx and hout take the low byte", NoSetup, "mov a, $1234\ntx a\nhout a\nhalt",
     "1 tx 52 #0 L2, 2 hout 52 #0 L3, 3 halt 0 #0 L4", 3, RunOutcome::Passed},
    {"a byte sent for this tick is read in this tick", [](Ticket& t) { t.test().rx = {Step(0, "A")}; },
     "rx a\ntx a\nhalt", "0 arrive 65 #0 L0, 0 rx 65 #0 L1, 1 tx 65 #0 L2, 2 halt 0 #0 L3", 2, RunOutcome::Passed},
    {"a transmitted byte reaches the far end next tick",
     [](Ticket& t) {
       // The 'A' sent at tick 0 is heard at tick 1, and a delay of 1 puts the reply on the line at
       // tick 2, where the waiting rx takes it at once.
       t.mission.peer_type = "responder";
       ScriptReply reply;
       reply.after = testing::Text("A");
       reply.send = testing::Text("B");
       reply.delay = 1;
       t.test().replies = {reply};
     },
     "tx 'A'\nrx a\nhout a\nhalt", "0 tx 65 #0 L1, 2 arrive 66 #0 L0, 2 rx 66 #0 L2, 3 hout 66 #0 L3, 4 halt 0 #0 L4",
     4, RunOutcome::Passed},
    {"the third byte overflows a buffer of 2",
     [](Ticket& t) {
       // One byte arrives per tick and the card never reads, so A and B fill the buffer at ticks 0
       // and 1 and C fails the run at tick 2, before the card's turn.
       t.mission.machine.rx_buffer = 2;
       t.test().rx = {Step(0, "ABC")};
     },
     "wait 100\nhalt", "0 arrive 65 #0 L0, 1 arrive 66 #1 L0, 2 overflow 67 #2 L0", 2, RunOutcome::Failed},
    {"host messages: bytes, end marks, an empty message, a later message",
     [](Ticket& t) {
       // After a message's bytes hin yields an end mark, 65535, whose low byte hout delivers as
       // 255. The empty message gives only its end mark, and the third is not readable until tick
       // 20. With nothing left to come, the hin at tick 26 ends the run.
       t.test().host = {Host(0, "A"), Host(0, ""), Host(20, "B")};
     },
     "loop: hin a\nhout a\njmp loop",
     "0 hin 65 #0 L1, 1 hout 65 #0 L2, 3 hin 65535 #0 L1, 4 hout 255 #1 L2, 6 hin 65535 #0 L1, "
     "7 hout 255 #2 L2, 20 hin 66 #0 L1, 21 hout 66 #3 L2, 23 hin 65535 #0 L1, 24 hout 255 #4 L2",
     26, RunOutcome::Passed},
    {"a host message with a negative tick is ready at once", [](Ticket& t) { t.test().host = {Host(-5, "A")}; },
     "hin a\nhalt", "0 hin 65 #0 L1, 1 halt 0 #0 L2", 1, RunOutcome::Passed},
    {"running off the end wraps once", NoSetup, "add a, 1\njne a, 3, next\nhalt\nnext: nop",
     "2 wrap 0 #0 L4, 8 halt 0 #0 L3", 8, RunOutcome::Passed},
    {"a jump past the last instruction lands on the first without a wrap", NoSetup,
     "add a, 1\njne a, 3, past\nhalt\npast:", "6 halt 0 #0 L3", 6, RunOutcome::Passed},
    {"the card's byte reaches the far end before it acts: an ACK on the resend tick stops the resend",
     [](Ticket& t) {
       // The byte sent at tick 45 is heard at 46, before the far end decides what to do in that
       // tick. A resend would show as a second arrival of 193 at 46, and the trace has none.
       t.mission.peer_type = "sender";
       t.mission.frame.present = true;
       t.mission.frame.sync = {0xC1};
       t.test().frames = {testing::Text("A")};
     },
     "wait 45\ntx 6\nhalt", "4 arrive 193 #0 L0, 5 arrive 1 #1 L0, 6 arrive 65 #2 L0, 45 tx 6 #0 L2, 46 halt 0 #0 L3",
     46, RunOutcome::Passed},
    {"call on the last instruction returns to the first", NoSetup,
     "jeq d, 1, done\nmov d, 1\njmp last\nf: tx 1\nret\ndone: halt\nlast: call f", "4 tx 1 #0 L4, 7 halt 0 #0 L6", 7,
     RunOutcome::Passed},
};

TEST(SessionTickOrder, Traces) {
  for (const TickOrderCase& c : kTickOrder) {
    SCOPED_TRACE(c.name);
    // A new ticket for each case keeps one setup from leaking into the next.
    Ticket ticket;
    c.setup(ticket);
    const auto session = ticket.Run(c.source);
    EXPECT_EQ(TraceText(session->Trace()), c.trace);
    // Tick() is the tick about to run, so after the end it stands one past the tick that ended the
    // run.
    EXPECT_EQ(session->Tick(), c.end_tick + 1);
    EXPECT_EQ(session->Outcome(), c.outcome) << session->Failure().message;
  }
}

TEST(SessionTickOrder, WaitingStates) {
  Ticket ticket;
  // After the tx at tick 0 the transmitter is busy until tick 3, so the second tx waits through
  // ticks 1 and 2.
  ticket.mission.machine.tx_gap = 3;
  ticket.test().rx = {Step(9, "Z")};
  Session session(ticket.mission, 0, &ticket.Build("tx 1\ntx 2\nwait 2\nrx a\nhalt"), nullptr);
  // Holds the state after each tick that leaves the run going. The last Step returns false, so
  // Halted is not in the list and is checked separately.
  std::vector<CardState> states;
  while (session.Step()) states.push_back(session.State());
  using S = CardState;
  // One entry for each of ticks 0 to 9. The wait starts at 4 and ends at 6, giving InWait twice;
  // the rx then waits through 6, 7 and 8 until Z arrives at 9.
  const std::vector<CardState> expected = {
      S::Running, S::WaitingForTransmitter, S::WaitingForTransmitter, S::Running,        S::InWait,
      S::InWait,  S::WaitingForByte,        S::WaitingForByte,        S::WaitingForByte, S::Running};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(session.State(), CardState::Halted);
  EXPECT_EQ(session.Tick(), 11u);
  // Ticks spent waiting do not count as instructions: five were completed in eleven ticks.
  EXPECT_EQ(session.InstructionsRun(), 5u);

  // A wait of one tick never shows as a wait.
  Session brief(ticket.mission, 0, &ticket.Build("wait 1\nwait 1\nhalt"), nullptr);
  states.clear();
  while (brief.Step()) states.push_back(brief.State());
  // A wait that ends with the next tick leaves the card Running, which is why two of them in a row
  // show no InWait.
  EXPECT_EQ(states, (std::vector<CardState>{S::Running, S::Running}));
  // A wait below one tick lasts one tick.
  for (const char* source : {"wait 0\nhalt", "wait -5\nhalt"}) {
    Session under_one(ticket.mission, 0, &ticket.Build(source), nullptr);
    under_one.Step();
    // Run at tick 0, both sources are raised to a wait of one tick and end at 0 + 1.
    EXPECT_EQ(under_one.WaitUntil(), 1u) << source;
  }
}

TEST(SessionTickOrder, StepInstructionRunsUntilAnInstructionCompletes) {
  Ticket ticket;
  Session session(ticket.mission, 0, &ticket.Build("tx 1\nwait 6\ntx 2\nhalt"), nullptr);
  std::vector<std::uint32_t> ticks;
  while (session.StepInstruction()) ticks.push_back(session.Tick());
  // The wait counts as completed in the tick that starts it, tick 1, so the second call returns
  // with Tick() at 2. The third call then passes the idle ticks and stops after the tx at tick 7.
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{1, 2, 8}));
  EXPECT_EQ(session.Tick(), 9u);  // halt ended the run
  // A finished run refuses further steps and its clock stays where it was.
  EXPECT_FALSE(session.StepInstruction());
  EXPECT_FALSE(session.Step());
  EXPECT_EQ(session.Tick(), 9u);

  // A tick that ends before the card's turn runs no instruction.
  Ticket flood;
  // A fills the one-byte buffer at tick 0 while the nop runs; B overflows it at tick 1.
  flood.mission.machine.rx_buffer = 1;
  flood.test().rx = {Step(0, "AB")};
  Session flooded(flood.mission, 0, &flood.Build("nop\nwait 9"), nullptr);
  EXPECT_TRUE(flooded.Step());
  EXPECT_TRUE(flooded.InstructionRan());
  EXPECT_FALSE(flooded.Step());  // the second byte overflows the buffer
  EXPECT_FALSE(flooded.InstructionRan());
}

TEST(SessionTickOrder, RunInstructionLeavesTheTick) {
  Ticket ticket;
  Session session(ticket.mission, 0, &ticket.Build("add a, 2\nadd a, 3\nrx b\nhalt"), nullptr);
  // Opens the tick by hand. RunInstruction then works inside it, so several instructions can run
  // with the clock still at 0.
  session.Begin();
  session.RunInstruction();
  session.RunInstruction();
  EXPECT_EQ(session.Registers()[0], 5);
  EXPECT_TRUE(session.InstructionRan());
  session.RunInstruction();  // rx finds nothing
  // An rx that finds no byte has not run: the count stays at 2 and the current line remains that
  // of the rx.
  EXPECT_FALSE(session.InstructionRan());
  EXPECT_EQ(session.State(), CardState::WaitingForByte);
  EXPECT_EQ(session.Tick(), 0u);
  EXPECT_EQ(session.InstructionsRun(), 2u);
  EXPECT_EQ(session.CurrentLine(), 3);
}

// ---- Instructions -------------------------------------------------------------

struct RegisterCase {
  const char* source;
  // Expected final value of register 0, as an unsigned 16-bit number; the field below is register
  // 1.
  std::uint16_t a;
  std::uint16_t b;
};

// Registers wrap at 16 bits and compare unsigned, so $FFFF is not below 0 and -1 equals $FFFF.
// Shift counts of 16 and -1 give 0. djn decrements first and jumps unless the result is 0: from 0
// it reaches $FFFF and jumps, from 1 it falls through. crc takes the low byte of its operand, so
// $139 feeds '9'. After waits totalling 70000 ticks, clk reads 70000 - 65536 = 4464.
const RegisterCase kRegisterCases[] = {
    {"mov a, $FFFF\nadd a, 1\nhalt", 0, 0},
    {"sub a, 1\nhalt", 0xFFFF, 0},
    {"mov a, 1\nshl a, 15\nmov b, 1\nshl b, 16\nhalt", 0x8000, 0},
    {"mov a, $FF\nshl a, 12\nhalt", 0xF000, 0},
    {"mov a, $8000\nshr a, 15\nmov b, $8000\nshr b, -1\nhalt", 1, 0},
    {"mov a, $F0F0\nand a, $FF00\nmov b, $F0F0\nor b, $0F00\nhalt", 0xF000, 0xFFF0},
    {"mov a, $F0F0\nxor a, $FF00\nhalt", 0x0FF0, 0},
    {"mov a, $FFFF\njlt a, 0, yes\nhalt\nyes: mov b, 1\nhalt", 0xFFFF, 1},
    {"jgt 1, $FFFF, yes\nhalt\nyes: mov b, 1\nhalt", 0, 1},
    {"jlt 1, 1, yes\nmov b, 2\nhalt\nyes: mov b, 1\nhalt", 0, 2},
    {"jeq -1, $FFFF, yes\nhalt\nyes: mov b, 1\nhalt", 0, 1},
    {"jne 5, 5, yes\nmov b, 2\nhalt\nyes: mov b, 1\nhalt", 0, 2},
    {"djn a, yes\nhalt\nyes: mov b, 1\nhalt", 0xFFFF, 1},
    {"mov a, 1\ndjn a, yes\nhalt\nyes: mov b, 1\nhalt", 0, 0},
    {"mov a, 3\nloop: add b, 10\ndjn a, loop\nhalt", 0, 30},
    {"crc '1'\ncrc '2'\ncrc '3'\ncrc '4'\ncrc '5'\ncrc '6'\ncrc '7'\ncrc '8'\ncrc $139\nmov a, crc\nhalt", 0x29B1, 0},
    {"mov [3], 7\nmov b, 3\nmov a, [b]\nmov [b], 9\nmov b, [3]\nhalt", 7, 9},
    {"wait 30000\nwait 30000\nwait 10000\nmov a, clk\nhalt", 4464, 0},
    {"wait 2\nmov a, rxn\nrx b\nhalt", 2, 'A'},
    {"hin a\nhin b\nhalt", 'H', 0xFFFF},
};

TEST(SessionInstructions, RegisterResults) {
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(c.source);
    Ticket ticket;
    // The clk case needs just over 70000 ticks, so the limit is raised above that for every case.
    ticket.mission.max_ticks = 100000;
    // Each case gets the same traffic, though few read it: A and B on the line at ticks 0 and 1,
    // and the one-byte message H from the host.
    ticket.test().rx = {Step(0, "AB")};
    ticket.test().host = {Host(0, "H")};
    const auto session = ticket.Run(c.source);
    // Makes sure the program reached its halt, so that registers from a run cut short are not
    // taken for a result.
    EXPECT_EQ(session->State(), CardState::Halted) << session->Failure().message;
    EXPECT_EQ(session->Registers()[0], c.a);
    EXPECT_EQ(session->Registers()[1], c.b);
  }
}

TEST(SessionInstructions, ClkAndRxnIgnoreWrites) {
  Ticket ticket;
  // Copies the assembled program so that its operands can be changed by hand; the ticket's own
  // copy stays as built.
  Program program = ticket.Build("mov a, 5\nmov b, clk\nmov a, 5\nmov c, rxn\nhalt");
  program.instructions[0].operands[0] = {OperandKind::Register, kRegClk};
  program.instructions[2].operands[0] = {OperandKind::Register, kRegRxn};
  Session session(ticket.mission, 0, &program, nullptr);
  session.RunToEnd();
  // Register 1 holds 1 because the clk read runs in tick 1; had the write of 5 taken effect, it
  // would differ. Register 0 stays 0 because both of its moves were redirected.
  EXPECT_EQ(session.Registers(), (std::array<std::uint16_t, 4>{0, 1, 0, 0}));
}

TEST(SessionInstructions, OperandsOfAnUnexpectedKindReadZero) {
  Ticket ticket;
  Program program = ticket.Build("mov [2], 9\nmov a, 7\nmov b, a\nadd a, 1\nmov c, 5\nhalt");
  program.instructions[2].operands[1] = {OperandKind::Register, 9};  // no such register
  // Cell 2 holds 9, so an add that did read RAM would give 16; reading 0 leaves register 0 at 7.
  program.instructions[3].operands[1] = {OperandKind::RamFixed, 2};  // RAM cells are mov's alone
  program.instructions[4].operands[1] = {OperandKind::None, 5};      // no operand at all
  Session session(ticket.mission, 0, &program, nullptr);
  session.RunToEnd();
  EXPECT_EQ(session.Registers()[0], 7);
  EXPECT_EQ(session.Registers()[1], 0);
  EXPECT_EQ(session.Registers()[2], 0);
}

TEST(SessionInstructions, CallStackDepth) {
  Ticket ticket;
  // Two nested calls just fit. The third is the one that faults, and the message counts the level
  // it tried to reach.
  ticket.mission.machine.stack = 2;
  const auto nested = ticket.Run("call f\nhalt\nf: call g\nret\ng: add a, 1\nret");
  EXPECT_EQ(nested->Outcome(), RunOutcome::Passed);
  EXPECT_EQ(nested->Registers()[0], 1);
  // Each ret took back what its call had pushed, so nothing is left on the stack at the halt.
  EXPECT_EQ(nested->CallDepth(), 0u);
  const auto deep = ticket.Run("call f\nhalt\nf: call g\nret\ng: call h\nret\nh: ret");
  EXPECT_EQ(deep->Failure().message, "Line 5: call went 3 levels deep, past the card's call stack.");
  EXPECT_EQ(deep->State(), CardState::Faulted);

  // A call from the last instruction saves the first as its return.
  Session last(ticket.mission, 0, &ticket.Build("jmp last\nf: halt\nlast: call f"), nullptr);
  last.StepInstruction();
  last.StepInstruction();
  // The saved address is an instruction index, not a line number: after the last instruction the
  // next one is index 0.
  EXPECT_EQ(last.CallStack(), (std::vector<std::uint32_t>{0}));
}

// ---- Verdicts -----------------------------------------------------------------

struct FailCase {
  const char* name;
  void (*setup)(Ticket&);
  // Run alone by Prepare to produce the expected output, and it has to pass by itself before the
  // card is judged.
  const char* reference;
  const char* card;
  FailReason reason;
  std::uint32_t tick;
  // Position of the failing byte in its output, counted from 0, while the messages count from 1.
  // It is -1 for failures that are not about one byte, such as a deadline or a fault.
  std::int32_t index;
  // Here and in the next field -1 stands for no byte: an extra byte has nothing expected, a
  // missing byte has no actual value.
  std::int32_t expected;
  std::int32_t actual;
  std::int32_t line;
  const char* message;
};

// The query arrives at tick 0 and allows 5 ticks, so a reply at tick 5 is in time. The failure is
// raised at tick 6, whether the card sends late or not at all.
void Query(Ticket& t) { t.test().rx = {Step(0, "?", "the query", 5)}; }

// A far end that takes one byte and then pauses for 2 ticks. The cases send 'b' after the first
// byte: the reference reads two bytes before doing so, while the failing card only waits and sends
// at tick 3, one tick before the allowed tick 4.
void SlowPrinter(Ticket& t) {
  t.mission.peer_type = "flow";
  t.mission.peer = JsonValue::MakeObject();
  t.mission.peer.Set("type", JsonValue::FromString("flow"));
  t.mission.peer.Set("burst", JsonValue::FromNumber(1));
  t.mission.peer.Set("pause", JsonValue::FromNumber(2));
}

// Two readings from the host, each sent with an end mark.
void Readings(Ticket& t) {
  // Every message gives its bytes plus one end mark, so the expected output is A, B, '.', '.'.
  // Byte index 2 is therefore "reading 1, end mark" and index 3 is "reading 2, end mark".
  t.test().host = {Host(0, "AB"), Host(0, "")};
  t.mission.labels.message = "reading";
  t.mission.labels.after = {"end mark"};
}

void SumFrames(Ticket& t) {
  t.mission.frame.present = true;
  t.mission.frame.sync = {0xC1};
  t.mission.frame.check = CheckKind::Sum8;
  // Leaves sync and length out of the sum: 'O' and 'K' give $4F + $4B = $9A, the last byte the
  // reference sends.
  t.mission.frame.check_scope = 0;
}

// Two summed frames on the line, their bytes named by frame at the host.
void FramesToTheHost(Ticket& t) {
  SumFrames(t);
  t.mission.labels.host_frames = true;
  // The checks are 'A' itself for the payload A, and $42 + $43 = $85 for B and C. The literals are
  // split because a hex escape takes in every hex digit that follows, so A or B after \x01 or \x02
  // would become part of the number. The host should get A, B and C, which makes C byte 2 for
  // frame 2.
  t.test().rx = {Step(0, "\xC1\x01" "AA" "\xC1\x02" "BC\x85")};
}

// Summed frames whose flags byte carries a sequence number.
void SequencedFrames(Ticket& t) {
  SumFrames(t);
  t.mission.frame.flags = true;
  // Replaces the general name of the flags byte in failure messages, so the text says "frame 1,
  // sequence".
  t.mission.labels.flags = "sequence";
}

// The first failure raised in a tick is the one kept: a missed deadline comes before the halt or
// the wrong byte of the same tick. Seventeen bytes from tick 72 fill the 16-byte buffer at 87 and
// overflow it at 88. A card that still owes output in a long wait fails 430 ticks after its last
// byte. With a limit of 100 ticks the last one is 99; the repeated waits of 30 start at 2, 33, 64
// and 95, so the message names 125 as the end.
const FailCase kFailCases[] = {
    {"wrong byte", NoSetup, "wait 5\ntx 'B'\nhalt", "wait 5\ntx 'A'\nhalt", FailReason::WrongByte, 5, 0, 0x42, 0x41, 2,
     "Tick 5: transmitted $41 ('A') as byte 1; the specification calls for $42 ('B')."},
    {"wrong unprintable byte", NoSetup, "tx 13\nhalt", "tx 10\nhalt", FailReason::WrongByte, 0, 0, 13, 10, 1,
     "Tick 0: transmitted $0A as byte 1; the specification calls for $0D."},
    {"wrong byte inside a frame", SumFrames, "tx $C1\ntx 2\ntx 'O'\ntx 'K'\ntx $9A\nhalt",
     "tx $C1\ntx 2\ntx 'O'\ntx 'L'\nhalt", FailReason::WrongByte, 3, 3, 0x4B, 0x4C, 4,
     "Tick 3: transmitted $4C ('L') as frame 1, payload byte 2; the specification calls for $4B ('K')."},
    {"wrong byte named by its host message", Readings, "l: hin a\njeq a, -1, e\ntx a\njmp l\ne: tx '.'",
     "l: hin a\njeq a, -1, e\ntx a\njmp l\ne: tx ','", FailReason::WrongByte, 10, 2, '.', ',', 5,
     "Tick 10: transmitted $2C (',') as reading 1, end mark; the specification calls for $2E ('.')."},
    {"missing bytes named by their host message", Readings, "l: hin a\njeq a, -1, e\ntx a\njmp l\ne: tx '.'",
     "l: hin a\njeq a, -1, e\ntx a\njmp l\ne: tx '.'\nhalt", FailReason::MissingBytes, 11, 3, '.', -1, 6,
     "The test ended after 3 of 4 expected transmitted bytes. Next expected: $2E ('.') as reading 2, end mark. The "
     "card halted at line 6."},
    {"wrong flags byte under the ticket's name for it", SequencedFrames, "tx $C1\ntx 1\ntx 1\ntx 'A'\ntx $41\nhalt",
     "tx $C1\ntx 1\ntx 0\nhalt", FailReason::WrongByte, 2, 2, 1, 0, 3,
     "Tick 2: transmitted $00 as frame 1, sequence; the specification calls for $01."},
    {"wrong host byte named by its frame", FramesToTheHost,
     "l: rx a\njne a, $C1, l\nrx b\nm: rx a\nhout a\ndjn b, m\nrx a",
     "rx a\nrx a\nrx a\nhout a\nrx a\nrx a\nrx a\nrx a\nhout a\nhout 'X'", FailReason::WrongHostByte, 9, 2, 'C', 'X',
     10, "Tick 9: delivered $58 ('X') to the host as byte 2 for frame 2; the specification calls for $43 ('C')."},
    {"missing host bytes named by their frame", FramesToTheHost,
     "l: rx a\njne a, $C1, l\nrx b\nm: rx a\nhout a\ndjn b, m\nrx a", "rx a\nrx b\nrx a\nhout a\nhalt",
     FailReason::MissingHostBytes, 4, 1, 'B', -1, 5,
     "The test ended after the host received 1 of 3 expected bytes. Next expected: $42 ('B') as byte 1 for frame 2. "
     "The card halted at line 5."},
    {"extra byte after wrapping", NoSetup, "tx 'B'\nhalt", "tx 'B'", FailReason::ExtraByte, 1, 1, -1, 0x42, 1,
     "Tick 1: transmitted $42 ('B'), but the specification's transmission was already complete after 1 byte. "
     "Execution ran past the last line and started again at the first; halt stops the card."},
    {"extra byte after wrapping where the reference loops too", NoSetup, "tx 'B'\nl: hin a\njmp l", "tx 'B'",
     FailReason::ExtraByte, 1, 1, -1, 0x42, 1,
     "Tick 1: transmitted $42 ('B'), but the specification's transmission was already complete after 1 byte."},
    {"a byte where the reference transmits nothing", NoSetup, "halt", "tx 7\nhalt", FailReason::ExtraByte, 0, 0, -1,
     7, 1, "Tick 0: transmitted $07, but the specification transmits nothing in this test."},
    {"missing bytes", NoSetup, "tx 1\ntx 2\nhalt", "tx 1\nhalt", FailReason::MissingBytes, 1, 1, 2, -1, 2,
     "The test ended after 1 of 2 expected transmitted bytes. Next expected: $02 as byte 2. The card halted at "
     "line 2."},
    {"wrong host byte", NoSetup, "hout 'x'\nhalt", "hout 'y'\nhalt", FailReason::WrongHostByte, 0, 0, 'x', 'y', 1,
     "Tick 0: delivered $79 ('y') to the host as byte 1; the specification calls for $78 ('x')."},
    {"extra host byte", NoSetup, "hout 1\nhalt", "hout 1\nhout 2\nhalt", FailReason::ExtraHostByte, 1, 1, -1, 2, 2,
     "Tick 1: delivered $02 to the host, but the host had already received the 1 expected byte."},
    {"extra host bytes", NoSetup, "hout 1\nhout 2\nhalt", "hout 1\nhout 2\nhout 3\nhalt", FailReason::ExtraHostByte, 2,
     2, -1, 3, 3, "Tick 2: delivered $03 to the host, but the host had already received all 2 expected bytes."},
    {"a host byte where the reference delivers nothing", NoSetup, "halt", "hout 4\nhalt", FailReason::ExtraHostByte, 0,
     0, -1, 4, 1,
     "Tick 0: delivered $04 to the host, but the specification delivers nothing to the host in this test."},
    {"missing host bytes", [](Ticket& t) { t.test().host = {Host(0, "AB")}; },
     "l: hin a\njeq a, $FFFF, stop\nhout a\njmp l\nstop: halt", "hin a\nhout a\nl: hin a\njmp l",
     FailReason::MissingHostBytes, 6, 1, 'B', -1, 3,
     "The test ended after the host received 1 of 2 expected bytes. Next expected: $42 ('B'). The card was "
     "waiting for the host at line 3."},
    {"late reply", Query, "rx a\ntx '!'\nhalt", "rx a\nwait 5\ntx '!'\nhalt", FailReason::Late, 6, -1, -1, -1, 3,
     "Tick 6: the reply to the query went out late. It was due by tick 5."},
    {"a missed deadline and a halt in the same tick: the deadline counts", Query, "rx a\ntx '!'\nhalt",
     "rx a\nwait 5\nhalt", FailReason::Late, 6, -1, -1, -1, 3,
     "Tick 6: the reply to the query was due by tick 5, and nothing was transmitted in time."},
    {"late and wrong in the same tick: the first raised counts", Query, "rx a\ntx '!'\nhalt",
     "rx a\nwait 5\ntx '?'\nhalt", FailReason::Late, 6, -1, -1, -1, 3,
     "Tick 6: the reply to the query went out late. It was due by tick 5."},
    {"nothing sent in time during a wait", Query, "rx a\ntx '!'\nhalt", "rx a\nwait 10\ntx '!'\nhalt", FailReason::Late,
     6, -1, -1, -1, 2,
     "Tick 6: the reply to the query was due by tick 5, and nothing was transmitted in time. The card was in a "
     "wait."},
    {"nothing sent in time while waiting for a byte", Query, "rx a\ntx '!'\nhalt",
     "tmr 100\nrx a\nrx a, l\nl: tx '!'\nhalt", FailReason::Late, 6, -1, -1, -1, 3,
     "Tick 6: the reply to the query was due by tick 5, and nothing was transmitted in time. The card was waiting "
     "for a byte."},
    {"early after XOFF", SlowPrinter, "tx 'a'\nrx a\nrx a\ntx 'b'\nhalt", "tx 'a'\nwait 2\ntx 'b'\nhalt",
     FailReason::Early, 3, -1, -1, -1, 3,
     "Tick 3: the first byte after XOFF went out early. The specification waits until tick 4."},
    {"receive buffer overflow", [](Ticket& t) { t.test().rx = {Step(72, "AAAAAAAAAAAAAAAAA")}; }, "l: rx a\njmp l",
     "wait 200\nhalt", FailReason::Overflow, 88, -1, -1, -1, 1,
     "Tick 88: byte $41 arrived while the receive buffer was full (16 bytes). The card has to read bytes about "
     "as fast as they arrive."},
    {"RAM address out of range", NoSetup, "halt", "mov b, $FFFF\nmov [b], a\nhalt", FailReason::Fault, 1, -1, -1, -1, 2,
     "Line 2: RAM address 65535 is outside this card's RAM (0 to 15)."},
    {"RAM read out of range", [](Ticket& t) { t.mission.machine.ram = 4; }, "halt", "mov b, 4\nmov a, [b]\nhalt",
     FailReason::Fault, 1, -1, -1, -1, 2, "Line 2: RAM address 4 is outside this card's RAM (0 to 3)."},
    {"call with no stack", [](Ticket& t) { t.mission.machine.stack = 0; }, "halt", "call f\nf: halt", FailReason::Fault,
     0, -1, -1, -1, 1, "Line 1: call went 1 level deep, past the card's call stack."},
    {"ret without call", NoSetup, "halt", "nop\nret", FailReason::Fault, 1, -1, -1, -1, 2,
     "Line 2: ret ran with no call to return to."},
    {"missing bytes owed by a card in a long wait: no state sentence", NoSetup, "tx 1\ntx 2\nhalt",
     "tx 1\nwait 30000\ntx 2\nhalt", FailReason::MissingBytes, 430, 1, 2, -1, 2,
     "The test ended after 1 of 2 expected transmitted bytes. Next expected: $02 as byte 2."},
    {"tick limit", [](Ticket& t) { t.mission.max_ticks = 100; }, "tx 1\nhalt", "l: jmp l", FailReason::Limit, 99, -1,
     -1, -1, 1,
     "The test reached its limit of 100 ticks before it finished. The card was running at line 1. Next expected: $01 "
     "as byte 1, after 0 of 1 byte transmitted."},
    {"tick limit in a wait, owing the host", [](Ticket& t) { t.mission.max_ticks = 100; }, "tx 1\nhout 2\nhout 3\nhalt",
     "tx 1\nhout 2\nl: wait 30\njmp l", FailReason::Limit, 99, -1, -1, -1, 4,
     "The test reached its limit of 100 ticks before it finished. The card was in the wait on line 3, until tick 125. "
     "Next expected for the host: $03, after 1 of 2 bytes delivered."},
    {"tick limit waiting for a byte", [](Ticket& t) { t.mission.max_ticks = 100; }, "tx 1\ntx 2\nhalt",
     "tx 1\ntmr 500\nrx a, l\nl: tx 2", FailReason::Limit, 99, -1, -1, -1, 3,
     "The test reached its limit of 100 ticks before it finished. The card was waiting for a received byte at line "
     "3. Next expected: $02 as byte 2, after 1 of 2 bytes transmitted."},
};

TEST(SessionVerdicts, EveryFailReason) {
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.name);
    Ticket ticket;
    c.setup(ticket);
    // Has to follow the setup, because the reference runs on the same traffic and machine, and has
    // to precede Run, which looks up the stored record.
    ticket.Prepare(c.reference);
    const auto session = ticket.Run(c.card);
    const RunFailure& f = session->Failure();
    EXPECT_EQ(session->Outcome(), RunOutcome::Failed);
    // A failure ends the run at once, in the tick where it was raised, which the last check in
    // this loop confirms.
    EXPECT_TRUE(session->Ended());
    EXPECT_EQ(f.reason, c.reason);
    EXPECT_EQ(f.tick, c.tick);
    EXPECT_EQ(f.index, c.index);
    EXPECT_EQ(f.expected, c.expected);
    EXPECT_EQ(f.actual, c.actual);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(session->Tick(), c.tick + 1);
  }
}

TEST(SessionVerdicts, FaultStopsTheCardWithATraceEvent) {
  Ticket ticket;
  const auto session = ticket.Run("mov b, $FFFF\nmov [b], a\nhalt");
  EXPECT_EQ(session->State(), CardState::Faulted);
  // For a RAM fault the event's value is the address that was refused; the call fault below
  // carries 0.
  EXPECT_EQ(TraceText(session->Trace()), "1 fault 65535 #0 L2");
  // A faulted card will do nothing more, so it counts as settled just as a halted one does.
  EXPECT_TRUE(session->IsSettled());
  ticket.mission.machine.stack = 0;
  EXPECT_EQ(TraceText(ticket.Run("nop\ncall f\nf: halt")->Trace()), "1 fault 0 #0 L2");

  // A read that faults writes nothing.
  ticket.mission.machine.ram = 4;
  const auto read = ticket.Run("mov a, 9\nmov b, 4\nmov a, [b]\nhalt");
  EXPECT_EQ(read->State(), CardState::Faulted);
  // The target keeps the 9 it had before the read, so a fault leaves no half-done move.
  EXPECT_EQ(read->Registers()[0], 9);

  // A hand-built program's cell below 0, or any cell of a card without RAM,
  // faults the same way.
  Program below = ticket.Build("mov a, [0]\nhalt");
  // The cell number is changed after assembly, so the range check has to happen when the
  // instruction runs.
  below.instructions[0].operands[1] = {OperandKind::RamFixed, -1};
  Session below_run(ticket.mission, 0, &below, nullptr);
  below_run.RunToEnd();
  EXPECT_EQ(below_run.State(), CardState::Faulted);
  EXPECT_EQ(below_run.Failure().message, "Line 1: RAM address -1 is outside this card's RAM (0 to 3).");
  // Assembled while the card still has four cells; only afterwards is the RAM taken away. The
  // upper bound in the message is the cell count minus 1, hence -1 for a card with none.
  const Program any_cell = ticket.Build("mov a, [0]\nhalt");
  ticket.mission.machine.ram = 0;
  Session no_ram(ticket.mission, 0, &any_cell, nullptr);
  no_ram.RunToEnd();
  EXPECT_EQ(no_ram.State(), CardState::Faulted);
  EXPECT_EQ(no_ram.Failure().message, "Line 1: RAM address 0 is outside this card's RAM (0 to -1).");
}

TEST(SessionVerdicts, WithoutAReferenceOnlyTheLimitFails) {
  Ticket ticket;
  ticket.mission.max_ticks = 100;
  const auto running = ticket.Run("l: jmp l");
  EXPECT_EQ(running->Failure().reason, FailReason::Limit);
  EXPECT_EQ(running->Failure().message, "The reference was still running at tick 99.");
  // A reference that never finishes is reported without a source line.
  EXPECT_EQ(running->Failure().line, 0);
  const auto talking = ticket.Run("l: tx 1\njmp l");
  EXPECT_EQ(talking->Outcome(), RunOutcome::Failed);
  // Sending takes one tick and the jump another, so bytes leave at ticks 0, 2 and so on up to 98,
  // which makes 50. None of them is judged as extra, because there is nothing to compare with.
  EXPECT_EQ(talking->TxLog().size(), 50u);
}

struct EndCase {
  const char* name;
  void (*setup)(Ticket&);
  const char* reference;  // null: the run produces the reference
  const char* card;
  RunOutcome outcome;
  // The tick in which the run ended, worked out from the quiet period where the card itself does
  // not stop.
  std::uint32_t end_tick;
  // Empty for a run that passes.
  const char* message;
};

// A card that can do nothing more ends at once: the loopback reads its third byte at 6 and passes
// when the rx at 9 has nothing to come. A card that keeps looping with complete output passes
// after 30 quiet ticks. A taken timeout restarts that count: timer set at 1, expiry at 6, end at
// 36. A card that owes a byte gets 400 ticks more, so it fails at 430.
const EndCase kEndCases[] = {
    {"halted with complete output passes while the peer is still busy",
     [](Ticket& t) { t.test().rx = {Step(50, "Z")}; }, "tx 1\nhalt", "tx 1\nhalt", RunOutcome::Passed, 1, ""},
    {"a settled loopback passes without settle ticks", [](Ticket& t) { t.test().rx = {Step(0, "abc")}; },
     "l: rx a\ntx a\njmp l", "l: rx a\ntx a\njmp l", RunOutcome::Passed, 9, ""},
    {"a loop without output passes after settle quiet ticks", NoSetup, "tx 1\nhalt", "tx 1\nl: jmp l",
     RunOutcome::Passed, 30, ""},
    {"settle counts from the last activity",
     [](Ticket& t) {
       // The tx is at 0 and Q is read at 3, so the five quiet ticks run from 3 and the run ends at
       // 8. Counted from the tx it would have ended at 5.
       t.mission.settle = 5;
       t.test().rx = {Step(3, "Q")};
     },
     "tx 1\nhalt", "tx 1\nrx a\nl: jmp l", RunOutcome::Passed, 8, ""},
    {"a settle of 0 counts as 1", [](Ticket& t) { t.mission.settle = 0; }, "tx 1\nhalt", "tx 1\nl: jmp l",
     RunOutcome::Passed, 1, ""},
    {"a settle of 0 counts as 1 after a host byte", [](Ticket& t) { t.mission.settle = 0; }, "hout 1\nhalt",
     "hout 1\nl: jmp l", RunOutcome::Passed, 1, ""},
    {"a blocked card owing output fails after settle + 400 quiet ticks", NoSetup, "tx 1\nhalt", "tmr 30000\nl: rx a, l",
     RunOutcome::Failed, 430,
     "The test ended after 0 of 1 expected transmitted byte. Next expected: $01 as byte 1. The card was waiting "
     "for a received byte at line 2."},
    {"a timeout taken counts as activity", NoSetup, "tx 1\nhalt", "tx 1\ntmr 5\nrx a, l\nl: jmp l", RunOutcome::Passed,
     36, ""},
    {"complete output at the last tick passes",
     [](Ticket& t) {
       // The byte due at 500 keeps the far end busy beyond the limit, so the quiet period cannot
       // end the run. At tick 99 the complete output decides, and the limit is not reported as a
       // failure.
       t.mission.max_ticks = 100;
       t.test().rx = {Step(500, "Z")};
     },
     "tx 1\nhalt", "tx 1\nl: jmp l", RunOutcome::Passed, 99, ""},
    {"reference: a halted card passes", NoSetup, nullptr, "halt", RunOutcome::Passed, 0, ""},
    {"reference: waiting for the host with none left passes", NoSetup, nullptr, "hin a", RunOutcome::Passed, 0, ""},
    {"reference: a blocked card passes after settle quiet ticks", NoSetup, nullptr, "tmr 30000\nl: rx a, l",
     RunOutcome::Passed, 30, ""},
    {"reference: a waiting card is not done while the peer is busy", [](Ticket& t) { t.test().rx = {Step(40, "Z")}; },
     nullptr, "l: rx a\njmp l", RunOutcome::Passed, 42, ""},
};

TEST(SessionVerdicts, EndOfTest) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Ticket ticket;
    c.setup(ticket);
    // Without a reference the mission has no stored run, and Run then passes a null reference to
    // the session.
    if (c.reference != nullptr) ticket.Prepare(c.reference);
    const auto session = ticket.Run(c.card);
    EXPECT_EQ(session->Outcome(), c.outcome);
    EXPECT_EQ(session->Tick(), c.end_tick + 1);
    EXPECT_EQ(session->Failure().message, c.message);
  }
}

TEST(SessionVerdicts, AWaitingCardIsSettledOnlyWithNothingComing) {
  Ticket ticket;
  ticket.mission.peer_type = "none";
  Session idle(ticket.mission, 0, &ticket.Build("rx a"), nullptr);
  idle.Begin();
  idle.RunInstruction();
  // The card waits for a byte without a timer, no byte is on the line and the far end has nothing
  // to send, so nothing can wake it.
  EXPECT_TRUE(idle.IsSettled());
  idle.SendToCard(5, testing::Text("Z"), 1);
  EXPECT_FALSE(idle.IsSettled());  // a byte is on its way to the card

  Session sent(ticket.mission, 0, &ticket.Build("tx 1\nrx a"), nullptr);
  sent.Begin();
  sent.RunInstruction();
  sent.RunInstruction();
  EXPECT_EQ(sent.State(), CardState::WaitingForByte);
  EXPECT_FALSE(sent.IsSettled());  // its own byte has not reached the far end

  // Rules out settling for a third cause: nothing is on the line in either direction, but the
  // configured reply has not been given.
  ticket.mission.peer_type = "responder";
  ScriptReply reply;
  reply.after = testing::Text("A");
  reply.send = testing::Text("B");
  ticket.test().replies = {reply};
  Session waiting(ticket.mission, 0, &ticket.Build("rx a"), nullptr);
  waiting.Begin();
  waiting.RunInstruction();
  EXPECT_FALSE(waiting.IsSettled());  // the far end still has a reply to give

  // A complete card does not pass on settle ticks while a byte is on its way.
  ticket.mission.peer_type = "none";
  // Removes the reply set for the previous session before the reference is prepared, so that only
  // the byte queued below can hold up the end.
  ticket.test().replies.clear();
  ticket.Prepare("tx 1\nhalt");
  Session looping(ticket.mission, 0, &ticket.Build("tx 1\nl: jmp l"), &ticket.mission.reference_runs[0]);
  looping.SendToCard(50, testing::Text("Z"), 1);
  looping.RunToEnd();
  EXPECT_EQ(looping.Outcome(), RunOutcome::Passed);
  // The quiet period is over by tick 30, yet the run goes on until the byte lands at tick 50 and
  // ends in that same tick.
  EXPECT_EQ(looping.Tick(), 51u);
}

TEST(SessionVerdicts, ReferenceRunRecord) {
  Ticket ticket;
  ticket.test().rx = {Step(3, "Q")};
  // The byte is read at 3 and the wait runs from 4 to 8; tx, hout and halt follow at 8, 9 and 10.
  Session session(ticket.mission, 0, &ticket.Build("rx a\nwait 4\ntx a\nhout a\nhalt"), nullptr);
  session.RunToEnd();
  // Notes may still be added after the run has ended, and they are copied into the record.
  session.Narrate(4, "a note", 0);
  const ReferenceRun run = session.MakeReferenceRun();
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_EQ(run.notes[0].text, "a note");
  ASSERT_EQ(run.tx.size(), 1u);
  EXPECT_EQ(run.tx[0].tick, 8u);
  ASSERT_EQ(run.host.size(), 1u);
  EXPECT_EQ(run.host[0].tick, 9u);
  // One past the last output tick: the host byte went out at 9. The total below also covers the
  // halt at 10, which gives 11 ticks.
  EXPECT_EQ(run.output_end, 10u);
  EXPECT_EQ(run.ticks, 11u);
  ASSERT_EQ(run.arrivals.size(), 1u);
  EXPECT_EQ(run.arrivals[0].tick, 3u);
  EXPECT_EQ(run.trace.size(), session.Trace().size());

  Ticket silent;
  Session quiet(silent.mission, 0, &silent.Build("halt"), nullptr);
  quiet.RunToEnd();
  // A run with no output has an output end of 0.
  EXPECT_EQ(quiet.MakeReferenceRun().output_end, 0u);
}

TEST(SessionVerdicts, TraceIndexesStopAt65535) {
  Ticket ticket;
  // Two ticks per byte give 100000 bytes, enough to pass the 16-bit range of a trace index.
  ticket.mission.max_ticks = 200000;
  ticket.mission.peer_type = "none";
  const auto session = ticket.Run("l: tx 1\njmp l");
  ASSERT_EQ(session->TxLog().size(), 100000u);
  // Sending is the only traced event here, so the position in the trace equals the byte number.
  // Beyond 65535 the index stays at its maximum instead of starting again at 0, so later events
  // share it.
  EXPECT_EQ(session->Trace()[65535].index, 65535);
  EXPECT_EQ(session->Trace().back().index, 65535);

  // The source line stops there too: a halt on line 70001 is not traced as line 4465.
  const auto late = ticket.Run(std::string(70000, '\n') + "halt");
  ASSERT_FALSE(late->Trace().empty());
  EXPECT_EQ(late->Trace().back().kind, TraceKind::Halt);
  // Cutting the number to 16 bits would give 70001 - 65536 = 4465, a believable but wrong line.
  EXPECT_EQ(late->Trace().back().line, 65535);
}

// ---- Construction, the line, and the far end's link ---------------------------

TEST(SessionLink, UnrunnableSessionsEndAtOnce) {
  Ticket ticket;
  const Program& program = ticket.Build("tx 1");
  struct Case {
    // Counted from 0, while the message counts from 1, so index 1 is reported as Test 2 and index
    // -1 as Test 0.
    std::int32_t index;
    const Program* program;
    const char* message;
  };
  const Case cases[] = {
      {1, &program, "Test 2 is not part of this ticket, which has 1 tests."},
      {-1, &program, "Test 0 is not part of this ticket, which has 1 tests."},
      {0, nullptr, "There is no program to run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Session session(ticket.mission, c.index, c.program, nullptr);
    // The failure is set during construction. Stepping or running such a session is still allowed
    // and does nothing: the clock stays at 0.
    EXPECT_TRUE(session.Ended());
    EXPECT_EQ(session.Outcome(), RunOutcome::Failed);
    EXPECT_EQ(session.Failure().reason, FailReason::Fault);
    EXPECT_EQ(session.Failure().message, c.message);
    EXPECT_FALSE(session.Step());
    session.RunToEnd();
    EXPECT_EQ(session.Tick(), 0u);
    EXPECT_EQ(session.CurrentLine(), c.program == nullptr ? 0 : 1);
    // Test() can still be called when the index is out of range; it then gives a test with no
    // traffic.
    EXPECT_TRUE(session.Test().host.empty());
  }
}

TEST(SessionLink, SendToCardQueuesBehindTheLine) {
  Ticket ticket;
  Session session(ticket.mission, 0, &ticket.Build("wait 30000"), nullptr);
  // Three bytes with a gap of 2 arrive at 5, 7 and 9. The result is the tick of the last byte, and
  // the line is free one gap later, at 11.
  EXPECT_EQ(session.SendToCard(5, testing::Text("abc"), 2), 9u);
  EXPECT_EQ(session.LineFreeAt(), 11u);
  // Asked for tick 0 but the line is busy, so the byte queues until 11; with its gap raised to 1
  // the line is free at 12.
  EXPECT_EQ(session.SendToCard(0, testing::Text("d"), -4), 11u);  // gap below 1 counts as 1
  EXPECT_EQ(session.LineFreeAt(), 12u);
  // An empty send still moves the line forward to 20. A later empty send for tick 3 cannot move it
  // back.
  EXPECT_EQ(session.SendToCard(20, {}, 1), 20u);
  EXPECT_EQ(session.LineFreeAt(), 20u);
  EXPECT_EQ(session.SendToCard(3, {}, 1), 20u);
  // Tick sums stop at the largest tick instead of wrapping to an early one.
  EXPECT_EQ(session.SendToCard(kLastTick - 3, testing::Text("xyz"), 2), kLastTick);
  EXPECT_EQ(session.LineFreeAt(), kLastTick);
  // Twelve steps run ticks 0 to 11, just enough for the four queued bytes to arrive.
  for (int i = 0; i < 12; ++i) session.Step();
  std::vector<std::uint32_t> arrivals;
  for (const LineByte& b : session.Arrivals()) arrivals.push_back(b.tick);
  EXPECT_EQ(arrivals, (std::vector<std::uint32_t>{5, 7, 9, 11}));

  // Bytes sent for a tick that has passed arrive now.
  Session later(ticket.mission, 0, &ticket.Build("wait 30000"), nullptr);
  for (int i = 0; i < 4; ++i) later.Step();
  // Four steps have run ticks 0 to 3, so the present tick is 4 and nothing can arrive before it.
  EXPECT_EQ(later.SendToCard(1, testing::Text("e"), 1), 4u);
}

TEST(SessionLink, WindowsOpenNoEarlierThanNow) {
  Ticket ticket;
  Session session(ticket.mission, 0, &ticket.Build("wait 30000"), nullptr);
  for (int i = 0; i < 4; ++i) session.Step();
  // The last argument is the tick at which the window opens. Asked to open at 2 when the clock is
  // already at 4, it opens at 4; the next one asks for 7 and keeps it.
  session.Expect(WindowKind::NotBefore, 9, "the thing", 2);
  session.Expect(WindowKind::Deadline, 12, "the other thing", 7);
  session.Narrate(3, "a note", 1);
  ASSERT_EQ(session.Windows().size(), 2u);
  EXPECT_EQ(session.Windows()[0].from, 4u);
  EXPECT_EQ(session.Windows()[1].from, 7u);
  EXPECT_EQ(session.Notes().back().text, "a note");
  EXPECT_EQ(session.Notes().back().incident, 1);

  // One transmission settles every open window; a deadline waits for its window to open.
  Session both(ticket.mission, 0, &ticket.Build("wait 10\ntx 1\nwait 30\nhalt"), nullptr);
  both.Expect(WindowKind::Deadline, 100, "the first thing", 0);
  both.Expect(WindowKind::NotBefore, 50, "the second thing", 0);
  both.RunToEnd();
  // The byte at tick 10 meets the deadline of 100, but it is also held against the second window,
  // which allows nothing before 50. Settling only the first window would miss that.
  EXPECT_EQ(both.Failure().message, "Tick 10: the second thing went out early. The specification waits until tick 50.");
  Session opening(ticket.mission, 0, &ticket.Build("wait 30\nhalt"), nullptr);
  // The deadline of 5 lies before the opening at 20. It is judged when the window opens, so the
  // failure comes at 20 and not at 6.
  opening.Expect(WindowKind::Deadline, 5, "the reply", 20);
  opening.RunToEnd();
  EXPECT_EQ(opening.Failure().reason, FailReason::Late);
  EXPECT_EQ(opening.Failure().tick, 20u);

  // A window settled while an earlier-listed one is still closed is not judged again by the
  // transmission that settles that one.
  Session staggered(ticket.mission, 0, &ticket.Build("wait 10\ntx 1\nwait 20\ntx 2\nhalt"), nullptr);
  // The byte at 10 falls before this window opens at 15, so it settles only the window listed
  // second. The byte at 31 then settles this one, within its limit of 40; if the other were judged
  // again, 31 would be late against 12.
  staggered.Expect(WindowKind::Deadline, 40, "the later thing", 15);
  staggered.Expect(WindowKind::Deadline, 12, "the reply", 0);
  staggered.RunToEnd();
  EXPECT_EQ(staggered.Failure().reason, FailReason::None) << staggered.Failure().message;
  EXPECT_EQ(staggered.TxLog().size(), 2u);
}

TEST(SessionText, CardStateNames) {
  const std::pair<CardState, const char*> names[] = {
      {CardState::Running, "running"},
      {CardState::WaitingForByte, "waiting for a byte"},
      {CardState::WaitingForHost, "waiting for the host"},
      {CardState::WaitingForTransmitter, "waiting for the transmitter"},
      {CardState::InWait, "waiting"},
      {CardState::Halted, "halted"},
      {CardState::Faulted, "stopped by a fault"},
      {static_cast<CardState>(99), "running"},
  };
  // A value outside the enum falls back to "running", so the result can be printed in any case.
  for (const auto& [state, name] : names) EXPECT_STREQ(CardStateName(state), name);
}

TEST(SessionText, FormatAndCharSuffix) {
  EXPECT_EQ(CharSuffix('A'), " ('A')");
  EXPECT_EQ(CharSuffix(' '), " (' ')");
  EXPECT_EQ(CharSuffix('~'), " ('~')");
  // Only codes 32 to 126 get a quoted character. Others give an empty suffix, which lets a message
  // add it without testing first.
  EXPECT_EQ(CharSuffix(31), "");
  EXPECT_EQ(CharSuffix(127), "");
  EXPECT_EQ(Format("Tick %u: %s", 7u, "x"), "Tick 7: x");
  const std::string long_text(700, 'y');
  // Longer results are cut to 511 characters, so a message built this way can lose its end but
  // does not grow without limit.
  EXPECT_EQ(Format("%s", long_text.c_str()), std::string(511, 'y'));
}

}  // namespace
}  // namespace tb
