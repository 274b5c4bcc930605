// The judging half of the card session: every transmitted and delivered byte
// is compared with the reference run at once, timing windows are settled by
// the transmissions that meet them, and the end-of-test check decides when a
// run is finished and whether it passed.
#include <algorithm>
#include <string_view>

#include "card/run/frame_codec.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

// Names the bytes the reference sent for each host message: in the reference
// run, a Transmit follows the HostIn reads that led to it, so a byte sent
// while a message was being read belongs to it, and one sent after hin met
// the message's end is one of the message's closing fields.
void LabelByHostMessages(const MessageLabels& names, const std::vector<TraceEvent>& trace,
                         std::vector<std::string>& labels) {
  std::size_t position = 0;  // the next Transmit's place in the stream
  std::size_t message = 0;   // the message read last, from 1; 0 before the first
  bool ended = true;         // hin has met that message's end
  std::size_t body = 0;      // bytes sent while it was being read
  std::size_t after = 0;     // bytes sent since its end
  for (const TraceEvent& event : trace) {
    if (event.kind == TraceKind::HostIn) {
      if (ended) {
        ++message;
        body = 0;
      }
      ended = event.value == 0xFFFF;
      after = 0;
    } else if (event.kind == TraceKind::Transmit) {
      if (position >= labels.size()) break;
      if (message > 0 && !ended) {
        labels[position] = Format("%s %zu, byte %zu", names.message.c_str(), message, ++body);
      } else if (message > 0 && after < names.after.size()) {
        labels[position] = Format("%s %zu, %s", names.message.c_str(), message, names.after[after++].c_str());
      }
      ++position;
    }
  }
}

}  // namespace

std::vector<std::string> TransmitLabels(const tb::Mission& mission, const ReferenceRun& reference) {
  Bytes bytes;
  bytes.reserve(reference.tx.size());
  for (const LineByte& entry : reference.tx) bytes.push_back(entry.byte);
  std::vector<std::string> labels = AnnotateFrames(mission.frame, bytes);
  const bool framed = mission.frame.present && mission.frame.annotate;
  if (!framed && !mission.labels.message.empty()) LabelByHostMessages(mission.labels, reference.trace, labels);
  if (framed && !mission.labels.flags.empty()) {
    constexpr std::string_view kFlags = ", flags";
    for (std::string& label : labels) {
      if (label.size() >= kFlags.size() && label.compare(label.size() - kFlags.size(), kFlags.size(), kFlags) == 0) {
        label.replace(label.size() - kFlags.size() + 2, std::string::npos, mission.labels.flags);
      }
    }
  }
  return labels;
}

// A byte delivered while a frame is still arriving comes from that frame;
// one delivered between frames, from the frame that came last.
std::vector<std::string> HostLabels(const tb::Mission& mission, const ReferenceRun& reference) {
  std::vector<std::string> labels(reference.host.size());
  FrameReceiver receiver(mission.frame);
  std::size_t frames = 0;      // frames complete on the line
  std::size_t delivered = 0;   // bytes delivered for the frame named last
  std::size_t named = 0;       // that frame's number, 0 for none
  std::size_t position = 0;
  const bool by_frame = mission.labels.host_frames && mission.frame.present;
  for (const TraceEvent& event : reference.trace) {
    if (!by_frame || position >= labels.size()) break;
    if (event.kind == TraceKind::Receive) {
      if (receiver.Push(static_cast<std::uint8_t>(event.value)) != 0) ++frames;
    } else if (event.kind == TraceKind::HostOut) {
      const bool arriving = receiver.state != FrameReceiver::kHunt || receiver.matched > 0;
      const std::size_t frame = arriving ? frames + 1 : frames;
      if (frame != named) {
        named = frame;
        delivered = 0;
      }
      ++delivered;
      if (frame > 0) labels[position] = Format("byte %zu for frame %zu", delivered, frame);
      ++position;
    }
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].empty()) labels[i] = Format("byte %zu", i + 1);
  }
  return labels;
}

namespace {

// "1 byte", "5 bytes".
std::string ByteCount(std::size_t count) { return Format("%zu byte%s", count, count == 1 ? "" : "s"); }

// Whether the reference stops the card in this test: only then is running
// past the last line a mistake rather than the firmware's loop.
bool ReferenceHalts(const ReferenceRun& reference) {
  return std::any_of(reference.trace.begin(), reference.trace.end(),
                     [](const TraceEvent& event) { return event.kind == TraceKind::Halt; });
}

// Whether bytes reached the card after tick `after` and before tick `before`
// in the reference run: a transmission that follows them answers them, not
// what came earlier.
bool ArrivalsBetween(const ReferenceRun& reference, std::uint32_t after, std::uint32_t before) {
  return std::any_of(reference.arrivals.begin(), reference.arrivals.end(),
                     [&](const LineByte& arrival) { return arrival.tick > after && arrival.tick < before; });
}

}  // namespace

void Session::Fail(FailReason reason, std::string message, std::int32_t line, std::int32_t index, std::int32_t expected,
                   std::int32_t actual) {
  if (ended_) return;
  failure_.reason = reason;
  failure_.tick = tick_;
  failure_.index = index;
  failure_.expected = expected;
  failure_.actual = actual;
  failure_.line = line;
  failure_.message = std::move(message);
  outcome_ = RunOutcome::Failed;
  ended_ = true;
}

void Session::Pass() {
  if (ended_) return;
  outcome_ = RunOutcome::Passed;
  ended_ = true;
}

void Session::AddTraceEvent(TraceKind kind, std::uint16_t value, long long index, std::int32_t line) {
  trace_.push_back({tick_, kind, value, TraceEvent::ClampIndex(index), TraceEvent::ClampIndex(line)});
}

std::string Session::WrapSentence() const {
  if (!wrapped_ || reference_ == nullptr || !ReferenceHalts(*reference_)) return std::string();
  return " Execution ran past the last line and started again at the first; halt stops the card.";
}

std::string Session::StateSentence() const {
  switch (state_) {
    case CardState::Halted:
      return Format(" The card halted at line %d.", current_line_);
    case CardState::WaitingForByte:
      return Format(" The card was waiting for a received byte at line %d.", CurrentLine());
    case CardState::WaitingForHost:
      return Format(" The card was waiting for the host at line %d.", CurrentLine());
    default:
      return std::string();
  }
}

// Logs one output byte with its trace event; returns its position in the log.
std::size_t Session::RecordOutput(std::vector<LineByte>& log, TraceKind kind, std::uint8_t byte, std::int32_t line) {
  log.push_back({tick_, byte});
  const std::size_t position = log.size() - 1;
  AddTraceEvent(kind, byte, static_cast<long long>(position), line);
  last_output_ = tick_;
  last_activity_ = tick_;
  has_output_ = true;
  return position;
}

void Session::Transmit(std::uint8_t byte, std::int32_t line) {
  const std::uint32_t t = tick_;
  const std::size_t i = RecordOutput(tx_log_, TraceKind::Transmit, byte, line);
  tx_free_ = TickPlus(t, tx_gap_);
  to_far_end_.push_back({TickPlus(t, 1), byte});
  CheckWindows(t);
  if (ended_ || reference_ == nullptr) return;

  const std::vector<LineByte>& expected_tx = reference_->tx;
  const std::int32_t position = static_cast<std::int32_t>(std::min<std::size_t>(i, 0x7FFFFFFF));
  if (i < expected_tx.size()) {
    const std::uint8_t expected = expected_tx[i].byte;
    if (byte == expected) return;
    const std::vector<std::string> labels = TransmitLabels(*mission_, *reference_);
    Fail(FailReason::WrongByte,
         Format("Tick %u: transmitted %s%s as %s; the specification calls for %s%s.", t, ByteText(byte).c_str(),
                CharSuffix(byte).c_str(), labels[i].c_str(), ByteText(expected).c_str(), CharSuffix(expected).c_str()),
         line, position, expected, byte);
    return;
  }
  const std::string done = expected_tx.empty()
                               ? std::string("the specification transmits nothing in this test")
                               : "the specification's transmission was already complete after " +
                                     ByteCount(expected_tx.size());
  Fail(FailReason::ExtraByte,
       Format("Tick %u: transmitted %s%s, but %s.%s", t, ByteText(byte).c_str(), CharSuffix(byte).c_str(),
              done.c_str(), WrapSentence().c_str()),
       line, position, -1, byte);
}

void Session::DeliverToHost(std::uint8_t byte, std::int32_t line) {
  const std::uint32_t t = tick_;
  const std::size_t i = RecordOutput(host_log_, TraceKind::HostOut, byte, line);
  if (ended_ || reference_ == nullptr) return;

  const std::vector<LineByte>& expected_host = reference_->host;
  const std::int32_t position = static_cast<std::int32_t>(std::min<std::size_t>(i, 0x7FFFFFFF));
  if (i < expected_host.size()) {
    const std::uint8_t expected = expected_host[i].byte;
    if (byte == expected) return;
    const std::vector<std::string> labels = HostLabels(*mission_, *reference_);
    Fail(FailReason::WrongHostByte,
         Format("Tick %u: delivered %s%s to the host as %s; the specification calls for %s%s.", t,
                ByteText(byte).c_str(), CharSuffix(byte).c_str(), labels[i].c_str(), ByteText(expected).c_str(),
                CharSuffix(expected).c_str()),
         line, position, expected, byte);
    return;
  }
  const std::size_t count = expected_host.size();
  const std::string done = count == 0   ? std::string("the specification delivers nothing to the host in this test")
                           : count == 1 ? std::string("the host had already received the 1 expected byte")
                                        : Format("the host had already received all %zu expected bytes", count);
  Fail(FailReason::ExtraHostByte,
       Format("Tick %u: delivered %s%s to the host, but %s.%s", t, ByteText(byte).c_str(), CharSuffix(byte).c_str(),
              done.c_str(), WrapSentence().c_str()),
       line, position, -1, byte);
}

// The first transmission at or after a window's opening tick settles it.
void Session::CheckWindows(std::uint32_t t) {
  for (std::size_t k = first_open_window_; k < windows_.size(); ++k) {
    TimingWindow& window = windows_[k];
    if (window.done || window.from > t) continue;
    window.done = true;
    if (window.kind == WindowKind::NotBefore && t < window.bound) {
      Fail(FailReason::Early, EarlySentence(window), current_line_, -1, -1, -1);
      break;
    }
    if (window.kind == WindowKind::Deadline && t > window.bound) {
      Fail(FailReason::Late,
           Format("Tick %u: %s went out late. It was due by tick %u.", t, window.label.c_str(), window.bound),
           current_line_, -1, -1, -1);
      break;
    }
  }
  while (first_open_window_ < windows_.size() && windows_[first_open_window_].done) ++first_open_window_;
}

// An early transmission names the window it broke, unless the reference sent
// nothing in that window at all. That is known only while the card has
// transmitted exactly what the reference did, at the same ticks: the far end
// hears nothing else, so up to now it acted as in the reference run. When
// more bytes then reached the reference card before its next transmission,
// that transmission answered them, and the card's byte answers something the
// reference run leaves unanswered.
std::string Session::EarlySentence(const TimingWindow& window) const {
  const std::uint32_t t = tick_;
  const std::size_t i = tx_log_.size() - 1;
  if (reference_ != nullptr && i <= reference_->tx.size()) {
    const std::vector<LineByte>& expected_tx = reference_->tx;
    const bool same_so_far = std::equal(tx_log_.begin(), tx_log_.begin() + static_cast<std::ptrdiff_t>(i),
                                        expected_tx.begin(), [](const LineByte& a, const LineByte& b) {
                                          return a.tick == b.tick && a.byte == b.byte;
                                        });
    const bool answers_later =
        i < expected_tx.size() && !ArrivalsBetween(*reference_, window.bound, expected_tx[i].tick);
    if (same_so_far && !answers_later) {
      return Format("Tick %u: %s went out, but the specification sends none%s.", t, window.label.c_str(),
                    i < expected_tx.size() ? ": it stays silent until more bytes arrive" : "");
    }
  }
  return Format("Tick %u: %s went out early. The specification waits until tick %u.", t, window.label.c_str(),
                window.bound);
}

void Session::CheckDeadlines() {
  const std::uint32_t t = tick_;
  for (std::size_t k = first_open_window_; k < windows_.size(); ++k) {
    TimingWindow& window = windows_[k];
    if (window.done || window.kind != WindowKind::Deadline || window.from > t || window.bound >= t) continue;
    window.done = true;
    const char* sentence = state_ == CardState::WaitingForByte ? " The card was waiting for a byte."
                           : state_ == CardState::InWait       ? " The card was in a wait."
                                                               : "";
    Fail(FailReason::Late,
         Format("Tick %u: %s was due by tick %u, and nothing was transmitted in time.%s", t, window.label.c_str(),
                window.bound, sentence),
         current_line_, -1, -1, -1);
    break;
  }
  while (first_open_window_ < windows_.size() && windows_[first_open_window_].done) ++first_open_window_;
}

bool Session::IsSettled() const {
  switch (state_) {
    case CardState::Halted:
    case CardState::Faulted:
      return true;
    case CardState::WaitingForByte:
    case CardState::WaitingForHost:
      break;
    default:
      return false;
  }
  const Instruction* instruction = InstructionAtPc();
  if (instruction != nullptr && instruction->operands[1].kind == OperandKind::Label &&
      (timer_running_ || timer_expired_)) {
    return false;  // its timeout can still fire
  }
  if (state_ == CardState::WaitingForHost) return !HostMessagesPending();
  return rx_buffer_.empty() && to_card_.empty() && to_far_end_.empty() && (!peer_ || peer_->IsDone());
}

void Session::CheckEnd() {
  const std::uint32_t t = tick_;
  const bool line_idle = (!peer_ || peer_->IsDone()) && to_card_.empty() && to_far_end_.empty();
  const std::int64_t quiet = t >= last_activity_ ? std::int64_t{t} - last_activity_ : 0;
  const bool host_done = !HostMessagesPending() && state_ != CardState::Running;
  const bool last_tick = std::int64_t{t} + 1 >= max_ticks_;

  if (reference_ == nullptr) {
    if (state_ == CardState::Halted || (line_idle && (IsSettled() || (host_done && quiet >= settle_)))) {
      Pass();
    } else if (last_tick) {
      Fail(FailReason::Limit, Format("The reference was still running at tick %u.", t), 0, -1, -1, -1);
    }
    return;
  }

  const bool complete = tx_log_.size() == reference_->tx.size() && host_log_.size() == reference_->host.size();
  if (state_ == CardState::Halted) {
    complete ? Pass() : FailMissingOutput();
    return;
  }
  if (line_idle) {
    if (IsSettled()) {
      complete ? Pass() : FailMissingOutput();
      return;
    }
    if (complete && quiet >= settle_) {
      Pass();
      return;
    }
    if (host_done && !complete && quiet >= settle_ + 400) {
      FailMissingOutput();
      return;
    }
  }
  if (!last_tick) return;
  if (complete) {
    Pass();
    return;
  }
  const std::int32_t line = CurrentLine();
  Fail(FailReason::Limit,
       Format("The test reached its limit of %lld ticks before it finished. The card was %s.%s",
              static_cast<long long>(std::max<std::int64_t>(max_ticks_, 0)), LimitStateText().c_str(),
              NextExpectedSentence().c_str()),
       line, -1, -1, -1);
}

// What the card was doing when the tick limit ran out, and where; a wait
// names its own line (pc has moved past it) and its end.
std::string Session::LimitStateText() const {
  switch (state_) {
    case CardState::WaitingForByte:
      return Format("waiting for a received byte at line %d", CurrentLine());
    case CardState::InWait:
      return Format("in the wait on line %d, until tick %u", current_line_, wait_until_);
    default:
      return Format("%s at line %d", CardStateName(state_), CurrentLine());
  }
}

// The next byte the line expects with its name, as in "$04 as byte 22".
std::string Session::NextTxText() const {
  const std::size_t count = tx_log_.size();
  const std::uint8_t next = reference_->tx[count].byte;
  return ByteText(next) + CharSuffix(next) + " as " + TransmitLabels(*mission_, *reference_)[count];
}

// The next byte the host expects, named by its frame where the ticket names
// host bytes so, as in "$42 ('B') as byte 1 for frame 2".
std::string Session::NextHostText() const {
  const std::size_t count = host_log_.size();
  const std::uint8_t next = reference_->host[count].byte;
  std::string text = ByteText(next) + CharSuffix(next);
  if (mission_->labels.host_frames) text += " as " + HostLabels(*mission_, *reference_)[count];
  return text;
}

// The first byte the card still owes, on the line before the host, with the
// count that came before it; empty when nothing is owed.
std::string Session::NextExpectedSentence() const {
  const std::size_t tx_total = reference_->tx.size();
  const std::size_t host_total = reference_->host.size();
  if (tx_log_.size() < tx_total) {
    return Format(" Next expected: %s, after %zu of %s transmitted.", NextTxText().c_str(), tx_log_.size(),
                  ByteCount(tx_total).c_str());
  }
  if (host_log_.size() < host_total) {
    return Format(" Next expected for the host: %s, after %zu of %s delivered.", NextHostText().c_str(),
                  host_log_.size(), ByteCount(host_total).c_str());
  }
  return std::string();
}

void Session::FailMissingOutput() {
  const std::string sentence = StateSentence();
  const std::size_t tx_total = reference_->tx.size();
  const std::size_t host_total = reference_->host.size();
  if (tx_log_.size() < tx_total) {
    const std::size_t count = tx_log_.size();
    Fail(FailReason::MissingBytes,
         Format("The test ended after %zu of %zu expected transmitted %s. Next expected: %s.%s", count, tx_total,
                tx_total == 1 ? "byte" : "bytes", NextTxText().c_str(), sentence.c_str()),
         current_line_, static_cast<std::int32_t>(std::min<std::size_t>(count, 0x7FFFFFFF)), reference_->tx[count].byte,
         -1);
    return;
  }
  if (host_log_.size() < host_total) {
    const std::size_t count = host_log_.size();
    Fail(FailReason::MissingHostBytes,
         Format("The test ended after the host received %zu of %zu expected %s. Next expected: %s.%s", count,
                host_total, host_total == 1 ? "byte" : "bytes", NextHostText().c_str(), sentence.c_str()),
         current_line_, static_cast<std::int32_t>(std::min<std::size_t>(count, 0x7FFFFFFF)),
         reference_->host[count].byte, -1);
  }
}

ReferenceRun Session::MakeReferenceRun() const {
  ReferenceRun run;
  run.tx = tx_log_;
  run.host = host_log_;
  run.output_end = has_output_ ? TickPlus(last_output_, 1) : 0;
  run.ticks = tick_;
  run.trace = trace_;
  run.notes = notes_;
  run.arrivals = arrivals_;
  return run;
}

}  // namespace tb
