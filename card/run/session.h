// One run of the LC-1 card on one test of a ticket: the card's state, the
// serial line in both directions, the host port, the far end of the line (a
// peer), the logs and trace of everything that passed, and the verdict that
// compares the card's output byte by byte with the ticket's reference run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/isa/run_records.h"
#include "card/peers/peer.h"
#include "card/run/line_queue.h"
#include "card/run/verdicts.h"

namespace tb {

struct Mission;
struct MissionTest;
struct Program;
struct Instruction;
struct Operand;

enum class CardState : std::uint8_t {
  Running = 0,
  WaitingForByte = 1,         // rx found the receive buffer empty
  WaitingForHost = 2,         // hin found no host message ready
  WaitingForTransmitter = 3,  // tx found the transmitter busy
  InWait = 4,                 // a wait of 2 or more ticks is running
  Halted = 5,
  Faulted = 6,
};

// "running", "waiting for a byte", ...; any unknown value reads "running".
const char* CardStateName(CardState state);

// One name per byte of the reference's transmission, as verdicts give them:
// frame fields where the ticket has a frame format, else the fields of each
// host message where the ticket names them, else positions ("byte 7").
std::vector<std::string> TransmitLabels(const tb::Mission& mission, const ReferenceRun& reference);
// One name per byte the reference delivered to the host: the frame on the
// line it came from where the ticket asks for that, else its position.
std::vector<std::string> HostLabels(const tb::Mission& mission, const ReferenceRun& reference);

enum class RunOutcome : std::uint8_t { Undecided = 0, Passed = 1, Failed = 2 };

class Session final : public PeerLink {
 public:
  // The mission, the program and the reference must outlive the session. A
  // null reference makes this the run that produces the reference. A test
  // index outside the deck or a null program ends the session at once as
  // failed, with a message that says why.
  Session(const tb::Mission& mission, std::int32_t test_index, const tb::Program* program,
          const ReferenceRun* reference);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one tick; false once the session has ended.
  bool Step();
  void RunToEnd();
  // Steps until an instruction completes within a tick or the run ends.
  bool StepInstruction();
  // The first tick's start-up work; Step does it itself when not done yet.
  void Begin();
  // The CPU stage of a tick alone, without advancing the tick.
  void RunInstruction();
  // Source line of the instruction at pc (pc clamped to the program); 0 for
  // an empty program.
  std::int32_t CurrentLine() const;
  // The card can make no further progress by itself.
  bool IsSettled() const;
  bool HostMessagesPending() const;
  bool HostMessageReady() const;
  // What this run left behind, for the ticket's reference results.
  ReferenceRun MakeReferenceRun() const;

  // The far end's view of the run.
  std::uint32_t Now() const override { return tick_; }
  std::uint32_t SendToCard(std::uint32_t at, const std::vector<std::uint8_t>& bytes, std::int32_t gap) override;
  std::uint32_t LineFreeAt() const override { return line_free_; }
  void Expect(WindowKind kind, std::uint32_t bound, const std::string& label, std::uint32_t from) override;
  void Narrate(std::uint32_t tick, const std::string& text, std::uint8_t incident) override;
  const tb::Mission& Mission() const override { return *mission_; }
  const MissionTest& Test() const override;

  // Read access for the Bench and the verifier.
  std::int32_t TestIndex() const { return test_index_; }
  const ReferenceRun* Reference() const { return reference_; }
  const Peer* FarEnd() const { return peer_.get(); }
  std::uint32_t Tick() const { return tick_; }
  CardState State() const { return state_; }
  bool Ended() const { return ended_; }
  bool Started() const { return started_; }
  RunOutcome Outcome() const { return outcome_; }
  const RunFailure& Failure() const { return failure_; }
  std::uint32_t InstructionsRun() const { return instructions_run_; }
  bool InstructionRan() const { return instruction_ran_; }
  std::int32_t Pc() const { return pc_; }
  std::int32_t LastExecutedLine() const { return current_line_; }
  const std::array<std::uint16_t, 4>& Registers() const { return registers_; }
  std::uint16_t Crc() const { return crc_; }
  const std::vector<std::uint16_t>& Ram() const { return ram_; }
  std::size_t CallDepth() const { return call_stack_.size(); }
  // Return instruction indices of the open calls, oldest first.
  const std::vector<std::uint32_t>& CallStack() const { return call_stack_; }
  // The host message hin reads next and the byte index inside it.
  std::size_t HostMessageIndex() const { return host_message_; }
  std::size_t HostByteIndex() const { return host_byte_; }
  // The program this run executes (null when the session was given none).
  const tb::Program* Firmware() const { return program_; }
  std::uint32_t WaitUntil() const { return wait_until_; }
  bool TimerRunning() const { return timer_running_; }
  std::uint32_t TimerDeadline() const { return timer_deadline_; }
  bool TimerExpired() const { return timer_expired_; }
  const LineQueue<std::uint8_t>& RxBuffer() const { return rx_buffer_; }
  std::uint32_t TxFreeAt() const { return tx_free_; }
  const std::vector<TraceEvent>& Trace() const { return trace_; }
  const std::vector<Narration>& Notes() const { return notes_; }
  const std::vector<LineByte>& TxLog() const { return tx_log_; }
  const std::vector<LineByte>& HostLog() const { return host_log_; }
  const std::vector<LineByte>& Arrivals() const { return arrivals_; }
  const std::vector<TimingWindow>& Windows() const { return windows_; }
  std::uint32_t LastOutput() const { return last_output_; }
  std::uint32_t LastActivity() const { return last_activity_; }
  bool HasOutput() const { return has_output_; }
  bool Wrapped() const { return wrapped_; }

 private:
  // CPU stage.
  bool Execute(const Instruction& instruction);
  std::uint16_t ReadRegister(std::int32_t index) const;
  std::uint16_t ReadOperand(const Operand& operand);
  std::uint16_t ReadValue(const Operand& operand);
  bool WriteOperand(const Operand& operand, std::uint16_t value, std::int32_t line);
  void WriteRegisterOperand(const Operand& operand, std::uint16_t value);
  bool RamAddress(const Operand& operand, std::int32_t line, std::size_t& cell);
  void AdvancePc();
  void JumpTo(std::int32_t index);
  bool TakeTimeout(const Operand& operand);
  void FinishRead(const Operand& target, TraceKind kind, std::uint16_t value, std::int32_t line);
  bool WaitOrTimeout(const Operand& target, CardState waiting);
  void CardFault(std::uint16_t value, std::int32_t line, std::string message);

  // Judging.
  void Fail(FailReason reason, std::string message, std::int32_t line, std::int32_t index, std::int32_t expected,
            std::int32_t actual);
  void Pass();
  std::size_t RecordOutput(std::vector<LineByte>& log, TraceKind kind, std::uint8_t byte, std::int32_t line);
  void Transmit(std::uint8_t byte, std::int32_t line);
  void DeliverToHost(std::uint8_t byte, std::int32_t line);
  void CheckWindows(std::uint32_t t);
  void CheckDeadlines();
  void CheckEnd();
  void FailMissingOutput();
  void AddTraceEvent(TraceKind kind, std::uint16_t value, long long index, std::int32_t line);
  std::string StateSentence() const;
  std::string WrapSentence() const;
  std::string EarlySentence(const TimingWindow& window) const;
  std::string LimitStateText() const;
  std::string NextExpectedSentence() const;
  std::string NextTxText() const;
  std::string NextHostText() const;
  const Instruction* InstructionAtPc() const;

  const tb::Mission* mission_;
  const MissionTest* test_ = nullptr;
  const tb::Program* program_;
  const ReferenceRun* reference_;
  std::int32_t test_index_;
  std::unique_ptr<Peer> peer_;
  std::array<std::uint16_t, 4> registers_ = {0, 0, 0, 0};
  std::uint16_t crc_ = 0xFFFF;
  std::int32_t pc_ = 0;
  std::vector<std::uint16_t> ram_;
  std::vector<std::uint32_t> call_stack_;
  CardState state_ = CardState::Running;
  std::uint32_t wait_until_ = 0;
  bool timer_running_ = false;
  std::uint32_t timer_deadline_ = 0;
  bool timer_expired_ = false;
  std::uint32_t instructions_run_ = 0;
  std::int32_t current_line_ = 0;
  std::uint32_t tick_ = 0;
  bool ended_ = false;
  bool started_ = false;
  RunOutcome outcome_ = RunOutcome::Undecided;
  RunFailure failure_;
  LineQueue<LineByte> to_card_;
  LineQueue<std::uint8_t> rx_buffer_;
  LineQueue<LineByte> to_far_end_;
  std::uint32_t line_free_ = 0;
  std::uint32_t tx_free_ = 0;
  std::size_t host_message_ = 0;
  std::size_t host_byte_ = 0;
  std::vector<TraceEvent> trace_;
  std::vector<Narration> notes_;
  std::vector<LineByte> tx_log_;
  std::vector<LineByte> host_log_;
  std::vector<LineByte> arrivals_;
  std::vector<TimingWindow> windows_;
  std::uint32_t last_output_ = 0;
  std::uint32_t last_activity_ = 0;
  bool has_output_ = false;
  bool wrapped_ = false;
  bool instruction_ran_ = false;

  // Copies of the card model and limits, read once at construction.
  std::size_t instruction_count_ = 0;
  std::size_t rx_capacity_ = 0;
  std::int32_t tx_gap_ = 1;
  std::size_t stack_limit_ = 0;
  std::int32_t stack_count_ = 0;
  std::int64_t max_ticks_ = 0;
  std::int64_t settle_ = 1;
  // Windows before this index are all done.
  std::size_t first_open_window_ = 0;
};

}  // namespace tb
