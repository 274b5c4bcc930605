// Stress decks of shift 5: timeouts and deadlines.
#include <algorithm>
#include <string>
#include <vector>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"

namespace tb::stress {
namespace {

// The waterworks' answers to one send of a frame: "ack_stale" is followed by
// the ACK of the copy the card sends meanwhile, which is a frame of its own.
const Plan kTimeoutAnswers = {"ack", "ack_late", "ack_stale", "nak", "garble", "drop", "lost_ack", "noise"};

// A test of the timeout ticket whose frames get `answers` in turn, each
// "ack_stale" with its copy's ACK behind it, and an ACK last unless the last
// answer is one; one message for each frame accepted, from kMessages in turn.
Test& Answered(StressDeck& deck, const std::string& name, Plan answers, Messages& messages) {
  const auto accepts = [](const std::string& answer) { return answer.rfind("ack", 0) == 0; };
  if (answers.empty() || !accepts(answers.back()) || answers.back() == "ack_stale") answers.push_back("ack");
  Plan plan;
  std::int32_t frames = 0;
  Test& test = deck.Add(name);
  for (const std::string& answer : answers) {
    plan.push_back(answer);
    if (!accepts(answer)) continue;
    test.Host(messages.Take());
    ++frames;
    if (answer == "ack_stale") {
      plan.push_back("ack");
      ++frames;
    }
  }
  return test.Plan(plan).Peer("frames", JsonValue::FromNumber(frames));
}

// Host messages of the heartbeat ticket placed by the quiet before them. A
// heartbeat may go 41 to 47 ticks after the byte before it, so whether a
// message comes before or after each of the three is clear only outside
// 40-47, 81-94 and 122-141 ticks after the last byte of the message before;
// `margin` more on each side leaves room for programs that send a message
// at another pace than the reference.
bool ClearOfHeartbeats(std::int32_t quiet, std::int32_t margin) {
  return quiet < 40 - margin || (quiet > 47 + margin && quiet < 81 - margin) ||
         (quiet > 94 + margin && quiet < 122 - margin) || quiet > 141 + margin;
}

// Quiet after which the desk stands by, whatever the pace.
constexpr std::int32_t kStandingBy = 200;

struct Desk {
  Test& test;
  std::int32_t last = 0;  // the tick of the last byte of the message before

  // A message `quiet` ticks after the last byte of the one before, at the
  // reference's pace: its STX a tick after the message comes, each byte 3
  // ticks after the one before.
  void Message(const Bytes& bytes, std::int32_t quiet) {
    const std::int32_t at = last + quiet;
    test.HostAt(at, Hex(bytes));
    last = at + 3 + 3 * static_cast<std::int32_t>(bytes.size());
  }
};

// Bytes with a meaning to the heartbeat ticket: STX, ETX, SYN, the low
// bytes of the counts -1 to -4, and the top bit.
const Bytes kHeartbeatBytes = {0x02, 0x03, 0x16, 0xFF, 0xFE, 0xFD, 0xFC, 0x00, 0x80, 0x7F};

// The harbour office's line to the tide gauge: each poll takes a reading,
// queued from the start so that one is always waiting; episodes are spaced so
// that the card is listening again before the next begins.
struct Harbour {
  Test& test;
  std::int32_t at = 10;  // the tick the next episode begins
  std::int32_t readings = 0;

  // A poll `after` ticks from the episode's start, to be answered.
  void Poll(std::int32_t after) {
    test.HostAt(0, Hex(Reading()));
    test.RxTimed(at + after, Text("?"), "the poll", 2);
  }
  void Noise(std::int32_t after, std::uint8_t byte) { test.Rx(at + after, Hex({byte})); }
  void Next(std::int32_t ticks) { at += ticks; }

  // Six characters that take turns through the bytes with a meaning on this
  // line: the poll, the sync, the length, the answers, the top bit.
  Bytes Reading() {
    static const Bytes kBytes = {'0', '9', 'C', 'M', '?', 0xC1, 0x06, 0x15, 0xFF, 0x00, 0x80, 0x7F, '-', '+'};
    Bytes reading;
    const std::size_t first = static_cast<std::size_t>(readings++) * 5;
    for (std::size_t i = 0; i < 6; ++i) reading.push_back(kBytes[(first + i) % kBytes.size()]);
    return reading;
  }
};

// Every answer the office can give a frame but the ACK that ends it.
const std::vector<std::string> kBackoffAnswers = {"nak",        "busy",  "busy_ready", "busy_noise",
                                                  "noise_busy", "busy_noise_ready", "noise", "drop",
                                                  "lost_ack",   "garble"};

}  // namespace

// ACK: the next message; NAK: the same frame within 8 ticks; silence, and
// noise that is no answer: the same frame 30 to 40 ticks after it; whatever
// waits in the buffer before a frame answers an earlier send.
void TimeoutDeck(StressDeck& deck) {
  deck.SetMaxTicks(7800);
  deck.KeepAll();
  Messages messages;
  for (const std::string& first : kTimeoutAnswers) {
    for (const std::string& second : kTimeoutAnswers) {
      for (const std::size_t before : {0, 1}) {
        Plan plan(before, "ack");
        plan.insert(plan.end(), {first, second});
        Answered(deck, Joined(plan), plan, messages);
      }
    }
  }
  for (const std::string& answer : kTimeoutAnswers) {
    Answered(deck, "A run of " + answer, Plan(5, answer), messages);
    // Noise right behind every ACK: with a stale ACK and its copy's, three
    // bytes wait before the next frame.
    Answered(deck, "Noise behind every ACK: " + answer + ", then a stale ACK", {answer, "ack_stale", "ack", answer},
             messages)
        .Peer("ack", Text("06 C1"));
  }
  // A NAK held up until the answer to the copy sent after the silence, with
  // each answer the copy can get right behind it: that answer is waiting when
  // the next copy starts, and the NAK's 8 ticks leave room to read it away.
  for (const std::string copy : {"ack", "nak", "garble"}) {
    Answered(deck, "Held NAK, then " + copy, {"nak_held", copy}, messages);
  }
  // Every noise byte: each value that is neither ACK nor NAK, three to a
  // frame, one right after another while the deadline runs: as long a
  // crackle as the text allows.
  Bytes noise;
  for (int value = 0; value < 256; ++value) {
    if (value != 0x06 && value != 0x15) noise.push_back(static_cast<std::uint8_t>(value));
  }
  for (std::size_t at = 0; at < noise.size(); at += 3) {
    const Bytes bytes(noise.begin() + static_cast<std::ptrdiff_t>(at),
                      noise.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, noise.size())));
    deck.Add("Noise " + HexBytes(bytes, bytes.size()))
        .Host(messages.Take())
        .Host(messages.Take())
        .Plan({"noise", "noise", "ack", "nak", "noise", "ack"})
        .Peer("noise", Text(HexBytes(bytes, bytes.size())));
  }
  // The card waits for its answer with a check byte just sent still at hand.
  for (const int check : {0, 1}) {
    for (const std::size_t size : {std::size_t{3}, std::size_t{16}}) {
      Test& test = deck.Add("Check byte " + std::to_string(check + 1) + " with a meaning, after " +
                            std::to_string(size) + " bytes");
      Plan plan;
      for (const std::uint8_t value : kFrameBytes) {
        test.Host(Hex(PayloadWithCheckByte(deck, 'P', size, check, value)));
        if (value % 2 == 0) {
          plan.push_back("ack_late");
        } else {
          plan.insert(plan.end(), {"noise", "ack"});
        }
      }
      test.Plan(plan);
    }
  }
  Test& bytes = deck.Add("Every byte value, refused, lost and accepted");
  Plan plan;
  for (const Bytes& piece : AllBytesIn(16)) {
    bytes.Host(Hex(piece));
    plan.insert(plan.end(), {plan.size() % 4 == 0 ? "nak" : "drop", "ack"});
  }
  bytes.Plan(plan);
  Test& lengths = deck.Add("Every length, then an empty message, lost and accepted");
  plan.clear();
  for (std::size_t n = 0; n <= 16; ++n) {
    lengths.Host(Hex(Counting(n, 0xF0))).Host(Text(""));
    plan.insert(plan.end(), {"lost_ack", "ack", "ack_stale", "ack"});
  }
  lengths.Plan(plan).Peer("frames", JsonValue::FromNumber(3 * 17));
  deck.Reseed("Stormy night", 6);
}

// ACK within 2 ticks of a sound frame's last byte, NAK for a damaged one and
// at once for a length over 16; every sound order to the host with a CR.
void QuickReplyDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.KeepAll();
  SenderSteps(deck, TextBytes("GATE 3 OPEN"), 16, 4, {"ok"}, "garble:1");
  HuntResumeSteps(deck, 16, "garble_length:");
  // Check bytes with a meaning: the other one damaged, then the byte itself,
  // then the frame sound.
  for (const std::size_t check : {0, 1}) {
    for (const std::size_t size : {3, 16}) {
      Test& test = deck.Add("Check byte " + std::to_string(check + 1) + " with a meaning, after " +
                            std::to_string(size) + " bytes");
      Plan plan;
      for (const std::uint8_t value : kFrameBytes) {
        test.Sends(Hex(PayloadWithCheckByte(deck, 'P', size, static_cast<int>(check), value)));
        const std::size_t own = size + 2 + check;  // the check byte's place in the frame
        const std::size_t other = size + 3 - check;
        plan.insert(plan.end(), {"garble:" + std::to_string(other), "garble:" + std::to_string(own), "ok"});
      }
      test.Plan(plan);
    }
  }
  Test& empty = deck.Add("Every length, then an empty order, the empty one damaged in each check byte");
  Plan plan;
  for (std::size_t n = 0; n <= 16; ++n) {
    empty.Sends(Hex(Counting(n, 0xB8))).Sends(Text(""));
    plan.insert(plan.end(), {"ok", n % 2 == 0 ? "garble:2" : "garble:3", "ok"});
  }
  empty.Plan(plan);
  deck.Reseed("Busy night", 6);
}

// Each line's bytes, at most 24 of them, then CR LF; after an XOFF nothing
// until the XON, a second XOFF and a stammer holding the card again.
void FlowControlDeck(StressDeck& deck) {
  deck.SetMaxTicks(13000);
  deck.KeepAll();
  const std::vector<std::size_t> sizes = {0, 24, 25, 0, 23, 1, 30, 0, 26, 48, 49, 0};
  const JsonValue stammer = Text("13 11 13");
  // The XOFF after every byte of lines at and past the carriage's width, the
  // line ends included, with one XOFF, two, and a stammer.
  for (std::int32_t burst = 1; burst <= 27; ++burst) {
    for (const int kind : {0, 1, 2}) {
      Test& test = deck.Add("XOFF after every " + std::to_string(burst) + " bytes" +
                            (kind == 1 ? ", and again" : kind == 2 ? ", stammered" : ""));
      std::uint8_t first = 'A';
      for (const std::size_t n : sizes) {
        test.Host(Hex(Counting(n, first)));
        first = static_cast<std::uint8_t>(first + 3);
      }
      const std::int32_t pause = 2 + burst % 9;
      test.Peer("burst", JsonValue::FromNumber(burst)).Peer("pause", JsonValue::FromNumber(pause));
      if (kind == 1) test.Peer("xoff_again", JsonValue::FromNumber(1 + burst % (pause - 1)));
      if (kind == 2) test.Peer("xoff", stammer);
    }
  }
  // A second XOFF at every tick of a pause, after a plain XOFF and after a
  // stammer.
  for (std::int32_t again = 1; again < 20; ++again) {
    for (const bool stammered : {false, true}) {
      Test& test = deck.Add("A second XOFF " + std::to_string(again) + " ticks after the first" +
                            (stammered ? ", stammered" : ""));
      test.Host(Text("PROOF SHEET 12"))
          .Host(Text(""))
          .Host(Text("INVOICE 3"))
          .Peer("burst", JsonValue::FromNumber(5))
          .Peer("xoff_again", JsonValue::FromNumber(again));
      if (stammered) test.Peer("xoff", stammer);
    }
  }
  // Every character a line of text can hold (control codes and the top
  // bit are no text), in lines within the carriage's width and past it.
  const Bytes text = Counting(0x7F - 0x20, 0x20);
  for (const std::size_t width : {24, 25}) {
    for (const int kind : {0, 2}) {
      Test& test = deck.Add("Every text byte in lines of " + std::to_string(width) + (kind == 2 ? ", stammered" : ""));
      for (std::size_t at = 0; at < text.size(); at += width) {
        const std::size_t end = std::min(at + width, text.size());
        const auto begin = text.begin() + static_cast<std::ptrdiff_t>(at);
        test.Host(Hex(Bytes(begin, begin + static_cast<std::ptrdiff_t>(end - at)))).Host(Text(""));
      }
      test.Peer("burst", JsonValue::FromNumber(kind == 2 ? 11 : 8));
      if (kind == 2) test.Peer("xoff", stammer);
    }
  }
  // Every length, each followed by a blank line.
  for (const std::int32_t burst : {7, 24, 26, 50}) {
    for (const std::size_t from : {0, 26}) {
      Test& test = deck.Add("Every length from " + std::to_string(from) + " to " + std::to_string(from + 25) +
                            ", each followed by a blank line, XOFF after every " + std::to_string(burst) + " bytes");
      for (std::size_t n = from; n <= from + 25; ++n) test.Host(Hex(Counting(n, '!'))).Host(Text(""));
      test.Peer("burst", JsonValue::FromNumber(burst)).Peer("xoff", stammer);
    }
  }
  // Lines that come while the printer is stopped, and while the card waits.
  Test& late = deck.Add("Lines that come late");
  for (std::int32_t at = 0, n = 0; n < 40; ++n) {
    late.HostAt(at, Hex(Counting(static_cast<std::size_t>(n % 27), 'a')));
    at += 3 + n * 7 % 23;
  }
  late.Peer("burst", JsonValue::FromNumber(6)).Peer("pause", JsonValue::FromNumber(9));
  deck.Reseed("Night run", 6);
}

// STX, the message, ETX; SYN 41 to 47 ticks after the last byte, at most
// three in a row, the count afresh after every message.
void HeartbeatDeck(StressDeck& deck) {
  deck.SetMaxTicks(12000);
  deck.KeepAll();
  // A message of each size after every quiet stretch that leaves no doubt,
  // up to where the desk stands by and somewhat beyond; each after one of
  // the same size that came to a desk standing by, so that a card at another
  // pace starts every pair afresh.
  for (const std::size_t size : {0, 1, 3, 16}) {
    const std::int32_t margin = 2 + static_cast<std::int32_t>(size);
    std::vector<std::int32_t> quiets;
    for (std::int32_t quiet = 0; quiet <= 160 + margin; ++quiet) {
      if (ClearOfHeartbeats(quiet, margin)) quiets.push_back(quiet);
    }
    for (std::size_t first = 0; first < quiets.size(); first += 30) {
      const std::size_t end = std::min(first + 30, quiets.size());
      Desk desk{deck.Add("Messages of " + std::to_string(size) + " bytes after " + std::to_string(quiets[first]) +
                         " to " + std::to_string(quiets[end - 1]) + " quiet ticks")};
      for (std::size_t i = first; i < end; ++i) {
        desk.Message(Repeat(kHeartbeatBytes[i % kHeartbeatBytes.size()], size), kStandingBy);
        desk.Message(Repeat(kHeartbeatBytes[(i + 1) % kHeartbeatBytes.size()], size), quiets[i]);
      }
    }
  }
  // The first message after every quiet stretch from the line's opening.
  for (const std::int32_t quiet : {0, 1, 20, 37, 50, 51, 78, 97, 119, 144, 145, 300}) {
    Desk desk{deck.Add("The first message " + std::to_string(quiet) + " ticks after the line opens")};
    desk.Message(TextBytes("FIRST"), quiet);
    desk.Message({}, 150);
    desk.Message(TextBytes("LAST"), 60);
  }
  Desk bytes{deck.Add("Every byte value, between heartbeats")};
  for (const Bytes& piece : AllBytesIn(16)) bytes.Message(piece, piece.front() % 32 == 0 ? kStandingBy : 20);
  Desk lengths{deck.Add("Every length to 20, each followed by an empty message")};
  for (std::size_t n = 0; n <= 20; ++n) {
    lengths.Message(Counting(n, 0x01), kStandingBy);
    lengths.Message({}, ClearOfHeartbeats(60, 2 + static_cast<std::int32_t>(n)) ? 60 : 5);
  }
}

// The reading as a house frame when a poll comes, its $C1 within 2 ticks of
// the poll and each byte within 4 of the one before; noise ignored; a poll
// during an answer, perhaps behind one byte of noise, answered on the same
// carrier.
void LineRateDeck(StressDeck& deck) {
  deck.SetMaxTicks(12000);
  deck.KeepAll();
  // The answer's $C1 goes 2 ticks after its poll and its CRC 24 ticks after
  // that at the soonest: a poll during the answer comes 1 to 25 ticks after
  // the one before.
  constexpr std::int32_t kBeforeCrc = 25;
  Harbour during{deck.Add("A poll at every tick of an answer before its CRC")};
  Harbour behind{deck.Add("A poll behind a byte of noise at every tick of an answer before its CRC")};
  Harbour lone{deck.Add("A byte of noise alone at every tick of an answer")};
  for (std::int32_t after = 1; after <= kBeforeCrc; ++after) {
    during.Poll(0);
    during.Poll(after);
    during.Next(100);
    if (after >= 2) {
      behind.Poll(0);
      behind.Noise(after - 1, static_cast<std::uint8_t>(after % 2 == 0 ? '!' : 0xBF));
      behind.Poll(after);
      behind.Next(100);
    }
    lone.Poll(0);
    lone.Noise(after, static_cast<std::uint8_t>(after % 2 == 0 ? 0xC1 : '>'));
    lone.Next(100);
  }
  // Polls and noise after an answer's end (35 ticks after its $C1 at the
  // reference's pace, 37 at most) at every tick from the second on.
  Harbour later{deck.Add("A poll at every tick after an answer, and noise ahead of it")};
  for (std::int32_t after = 39; after <= 48; ++after) {
    later.Poll(0);
    later.Poll(after);
    later.Next(100);
    later.Poll(0);
    later.Noise(after, '!');
    later.Poll(after + 2);
    later.Next(100);
  }
  // Every noise byte two ticks ahead of a poll and alone, and during an
  // answer alone and ahead of a poll.
  for (const Bytes& piece : AllBytesIn(64)) {
    const std::string bytes = HexBytes({piece.front()}, 1) + " to " + HexBytes({piece.back()}, 1);
    Harbour noise{deck.Add("Noise " + bytes + " right before a poll")};
    Harbour during_answer{deck.Add("Noise " + bytes + " during an answer")};
    for (const std::uint8_t byte : piece) {
      if (byte == '?') continue;
      noise.Noise(0, byte);
      noise.Poll(2);
      noise.Noise(40, byte);
      noise.Next(80);
      during_answer.Poll(0);
      during_answer.Noise(10, byte);
      during_answer.Next(60);
      during_answer.Poll(0);
      during_answer.Noise(20, byte);
      during_answer.Poll(21);
      during_answer.Next(100);
    }
  }
  // Noise of 1 to 6 bytes, the poll as soon as the line has been quiet as
  // long as the noise lasted.
  Harbour crackle{deck.Add("Noise of 1 to 6 bytes, the poll as soon as the line has been quiet as long")};
  for (std::int32_t bytes = 1; bytes <= 6; ++bytes) {
    for (std::int32_t i = 0; i < bytes; ++i) {
      crackle.Noise(i, kFrameBytes[static_cast<std::size_t>(i * 3 + bytes) % kFrameBytes.size()]);
    }
    crackle.Poll(2 * bytes);
    crackle.Next(80);
  }
  // Every byte value in readings, and readings that come as the poll does.
  Test& bytes = deck.Add("Every byte value in readings, each the moment its poll comes");
  for (std::size_t at = 0; at < 256; at += 6) {
    const std::int32_t poll = 10 + static_cast<std::int32_t>(at) * 10;
    Bytes reading = Counting(6, static_cast<std::uint8_t>(at));
    bytes.HostAt(poll, Hex(reading));
    bytes.RxTimed(poll, Text("?"), "the poll", 2);
  }
  deck.Reseed("Night log", 6);
}

// After a BUSY the retry waits 8, 16, 32 and 32 again from the BUSY's
// arrival; READY cuts a wait short, noise leaves it; NAK and silence end the
// run of BUSYs; noise just ahead of an answer gives 4 ticks more.
void BackoffDeck(StressDeck& deck) {
  std::int32_t call = 0;
  const auto message = [&call] { return Text("CALL " + std::to_string(9000 + ++call) + " 1M"); };
  for (const std::string& first : kBackoffAnswers) {
    for (const std::string& second : kBackoffAnswers) {
      deck.Add(first + ", then " + second).Host(message()).Plan({first, second, "ack"});
    }
    deck.Add("ACK, then " + first).Host(message()).Host(message()).Plan({"ack", first, "ack"});
  }
  for (std::size_t run = 1; run <= 6; ++run) {
    for (const std::string& answer : kBackoffAnswers) {
      std::vector<std::string> plan(run, "busy");
      plan.insert(plan.end(), {answer, "busy", "ack"});
      deck.Add(std::to_string(run) + " BUSY, then " + answer + " and BUSY").Host(message()).Plan(plan);
    }
  }
  Test& sizes = deck.Add("Messages from empty to full, top bits and $C1");
  for (const Bytes& bytes : {Bytes{}, Bytes{0xC1}, Bytes{0xFF}, Repeat(0xC1, 15), Counting(16, 0xF8)}) {
    sizes.Host(Hex(bytes));
  }
  sizes.Plan({"busy", "ack", "noise_busy", "ack", "busy_ready", "ack", "busy", "busy", "ack", "nak", "ack"});
  deck.Reseed("Month end", 6);
}

}  // namespace tb::stress
