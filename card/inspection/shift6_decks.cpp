// Stress decks of shift 6: escapes, runs, sessions, polls and fragments.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"
#include "card/run/frame_codec.h"

namespace tb::stress {
namespace {

// Bytes a run-length line treats apart or a careless count confuses: the
// line's end and blank paper, the closing count, and their neighbours.
const Bytes kRunBytes = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFD, 0xFE, 0xFF};

// A run of `n` of `byte` at the start of a line, inside it and at its end.
Bytes RunsEverywhere(std::uint8_t byte, std::size_t n) {
  return Join({Repeat(byte, n), {static_cast<std::uint8_t>(byte ^ 0x01)}, Repeat(byte, n),
               {static_cast<std::uint8_t>(byte ^ 0x80)}, Repeat(byte, n)});
}

// Host messages under one name, cut into parts of at most `most` bytes so
// that each test stays within the deck's tick limit.
class Parts {
 public:
  Parts(StressDeck& deck, std::string name, std::size_t most) : deck_(deck), name_(std::move(name)), most_(most) {}

  Parts& Host(const Bytes& bytes) {
    if (test_ == nullptr || (held_ > 0 && held_ + bytes.size() > most_)) {
      test_ = &deck_.Add(name_ + ", part " + std::to_string(++count_));
      held_ = 0;
    }
    test_->Host(Hex(bytes));
    held_ += bytes.size();
    return *this;
  }

 private:
  StressDeck& deck_;
  std::string name_;
  std::size_t most_;
  Test* test_ = nullptr;
  std::size_t held_ = 0;
  int count_ = 0;
};

constexpr std::size_t kRunPart = 9000;  // bytes a stress test of runs holds

// Bytes with a meaning in SLIP: END, ESC, ESC_END, ESC_ESC and their
// neighbours, the ends of the byte range.
const Bytes kSlipBytes = {0x00, 0x01, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xFE, 0xFF};

// A packet SLIP-encoded and closed by END.
Bytes Slip(const Bytes& packet) {
  Bytes out;
  for (std::uint8_t byte : packet) {
    if (byte == 0xC0) {
      out.insert(out.end(), {0xDB, 0xDC});
    } else if (byte == 0xDB) {
      out.insert(out.end(), {0xDB, 0xDD});
    } else {
      out.push_back(byte);
    }
  }
  out.push_back(0xC0);
  return out;
}

// Line bytes sent to the card one piece after another, `gap` ticks a byte
// (the gateway's 4, 6 in a long packet), each piece followed by a pause in
// which a card that handles a byte in a few more ticks than that catches up.
void SendPieces(Test& test, const std::vector<Bytes>& pieces) {
  std::int32_t at = 4;
  for (const Bytes& piece : pieces) {
    const auto size = static_cast<std::int32_t>(piece.size());
    const std::int32_t gap = size > 32 ? 6 : 4;
    test.Rx(at, Hex(piece), gap);
    at += gap * size + 3 * size + 20;
  }
}

// Host messages to the mill office's terminal: tickets and the empty
// messages that close a session; the office acknowledges one frame per
// ticket, so its frame count is the number of tickets.
Test& Tickets(Test& test, const std::vector<Bytes>& messages) {
  std::int32_t tickets = 0;
  for (const Bytes& message : messages) {
    test.Host(Hex(message));
    if (!message.empty()) ++tickets;
  }
  return test.Peer("frames", JsonValue::FromNumber(tickets));
}

// The answers the office gives a frame other than the ACK that ends it.
const std::vector<std::string> kRefusals = {"nak", "garble"};

// The tram line's stations answering polls in turn from station 1: each
// answer is an EOT (empty here) or a report's text, sent `delay` ticks
// after the poll.
void Answers(Test& test, const std::vector<std::string>& texts, const std::vector<bool>& eots,
             std::int32_t delay = 2) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto address = static_cast<std::uint8_t>('1' + i % 4);
    const Bytes answer = eots[i] ? Bytes{0x04} : Join({{address}, TextBytes(texts[i]), {0x0D}});
    test.Reply(Hex({address, 0x05}), Hex(answer), delay);
  }
}

// Reports to the water board: each goes as fragments of 8 and the rest, an
// empty one as one empty fragment; the board acknowledges each fragment once.
Test& Reports(Test& test, const std::vector<Bytes>& reports) {
  std::size_t fragments = 0;
  for (const Bytes& report : reports) {
    test.Host(Hex(report));
    fragments += std::max<std::size_t>(1, (report.size() + 7) / 8);
  }
  return test.Peer("frames", JsonValue::FromNumber(static_cast<std::int32_t>(fragments)));
}

// Bytes a fragment's report may hold that a careless firmware confuses: the
// end of a message read as -1, the answers, the sync, the flags.
const Bytes kReportBytes = {0x00, 0x01, 0x06, 0x15, 0x18, 0x7F, 0x80, 0xC1, 0xFE, 0xFF};

}  // namespace

// A flush END once at the start; each packet escaped and closed by END, an
// empty one too.
void SlipEncodeDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.KeepAll();
  Test& first = deck.Add("An empty packet first, then empties after every length to 6");
  first.Host(Text(""));
  for (std::size_t n = 0; n <= 6; ++n) first.Host(Hex(Counting(n, 0xBE))).Host(Text(""));
  Test& alone = deck.Add("Every byte value alone, each before an empty packet");
  for (int value = 0; value < 256; ++value) alone.Host(Hex({static_cast<std::uint8_t>(value)})).Host(Text(""));
  Test& all = deck.Add("Every byte value in packets of 16, and all of them in one");
  for (const Bytes& piece : AllBytesIn(16)) all.Host(Hex(piece));
  all.Host(Hex(AllBytes()));
  // Each pair of bytes with a meaning, side by side, apart and at both ends.
  Test& pairs = deck.Add("Each pair of bytes with a meaning, side by side and at both ends");
  for (std::uint8_t one : kSlipBytes) {
    for (std::uint8_t two : kSlipBytes) pairs.Host(Hex({one, two})).Host(Hex({one, 'A', two}));
  }
  Test& late = deck.Add("Packets that come late");
  std::int32_t at = 30;
  for (const Bytes& packet : {Bytes{}, Bytes{0xC0}, Bytes{0xDB}, Bytes{}, Bytes{'A', 0xC0, 0xDB}}) {
    late.HostAt(at, Hex(packet));
    at += 60;
  }
  deck.Reseed("Binary logs", 6);
}

// Line bytes decoded to the host, each packet followed by its count;
// an END with nothing before it gives nothing, a byte after ESC other than
// ESC_END and ESC_ESC is data as it is.
void SlipDecodeDeck(StressDeck& deck) {
  deck.SetMaxTicks(40000);
  deck.KeepAll();
  std::vector<Bytes> alone;
  for (int value = 0; value < 256; ++value) alone.push_back(Slip({static_cast<std::uint8_t>(value)}));
  SendPieces(deck.Add("Every byte value alone in a packet"), alone);
  std::vector<Bytes> sixteens;
  for (const Bytes& piece : AllBytesIn(16)) sixteens.push_back(Slip(piece));
  sixteens.push_back(Join({{0xC0}, Slip(AllBytes())}));
  SendPieces(deck.Add("Every byte value in packets of 16, and all of them in one"), sixteens);
  // Every byte after ESC: first in a packet, inside it and right before END.
  for (const int place : {0, 1, 2}) {
    static const char* const kPlaces[] = {"first in a packet", "inside a packet", "right before END"};
    std::vector<Bytes> escapes;
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<std::uint8_t>(value);
      const Bytes before = place == 0 ? Bytes{} : Bytes{'A'};
      const Bytes after = place == 2 ? Bytes{} : Bytes{'B'};
      escapes.push_back(Join({before, {0xDB, byte}, after, {0xC0}}));
    }
    SendPieces(deck.Add(std::string("Every byte value after ESC, ") + kPlaces[place]), escapes);
  }
  // Each pair of bytes with a meaning as they come on the line, escapes
  // and ENDs among them, inside a packet.
  std::vector<Bytes> pairs;
  for (std::uint8_t one : kSlipBytes) {
    for (std::uint8_t two : kSlipBytes) pairs.push_back({'A', one, two, 'B', 0xC0});
  }
  SendPieces(deck.Add("Each pair of bytes with a meaning on the line, inside a packet"), pairs);
  std::vector<Bytes> escapes = {{0xDB, 0xDB, 0xDC, 0xC0},       {0xDB, 0xDB, 0xDB, 0xDC, 0xC0},
                                {0xDB, 0xDB, 0xDB, 0xDD, 0xC0}, {0xDB, 0xC0, 0xC0},
                                {0xDB, 0xC0, 0xDB, 0xC0, 0xC0}, {0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0xDB, 0xC0},
                                {0xC0, 0xDB, 0xC0, 0xC0, 0xC0}};
  SendPieces(deck.Add("Escapes in a row, and ESC before END"), escapes);
  // Empty packets after packets of every length, and runs of ENDs.
  std::vector<Bytes> empties = {{0xC0}, {0xC0, 0xC0, 0xC0}};
  for (std::size_t n = 1; n <= 20; ++n) empties.push_back(Join({Slip(Counting(n, 0xBE)), {0xC0}}));
  SendPieces(deck.Add("Empty packets after every length to 20"), empties);
  // Counts at their limit and the counts that are bytes with a meaning.
  std::vector<Bytes> counts;
  for (std::size_t n : {191, 192, 193, 218, 219, 220, 221, 254, 255}) {
    counts.push_back(Slip(Counting(n, 0xBE)));
    counts.push_back({0xC0});
  }
  counts.push_back(Slip(Repeat(0xC0, 255)));
  counts.push_back(Slip(Repeat(0xDB, 255)));
  SendPieces(deck.Add("Counts at the limit and counts of $C0 and $DB"), counts);
  deck.Reseed("Settings burst", 6);
}

// Runs of count and byte, at most 255 a run, then $00; blank paper at the
// end of a line is left out.
void RunLengthDeck(StressDeck& deck) {
  deck.SetMaxTicks(50000);
  deck.KeepAll();
  for (std::size_t n = 1; n <= 3; ++n) {
    Parts runs(deck, "Runs of " + std::to_string(n) + " of every byte value, first, inside, last and alone", kRunPart);
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<std::uint8_t>(value);
      runs.Host(RunsEverywhere(byte, n)).Host(Repeat(byte, n)).Host({});
    }
  }
  // Long runs of each byte with a meaning, each line followed by the run
  // alone and an empty line.
  for (std::size_t n : {254, 255, 256, 257, 510, 511}) {
    Parts runs(deck, "Runs of " + std::to_string(n) + " of each byte with a meaning, first, inside and last",
               kRunPart);
    for (std::uint8_t byte : kRunBytes) runs.Host(RunsEverywhere(byte, n)).Host(Repeat(byte, n)).Host({});
  }
  // The byte that breaks a long run: each byte with a meaning, and the end of
  // the line right after it.
  for (std::size_t n : {255, 256, 510}) {
    Parts after(deck, "Each byte with a meaning after a run of " + std::to_string(n), kRunPart);
    for (std::uint8_t byte : kRunBytes) {
      for (std::uint8_t next : kRunBytes) {
        if (next != byte) after.Host(Join({Repeat(byte, n), {next}}));
      }
    }
  }
  // Blank ends of boundary lengths behind runs of boundary lengths.
  for (std::size_t run : {1, 255, 256}) {
    Parts ends(deck, "Blank ends behind runs of " + std::to_string(run), kRunPart);
    for (std::uint8_t byte : kRunBytes) {
      if (byte == 0xFF) continue;
      for (std::size_t blank : {1, 2, 255, 256, 511}) ends.Host(Join({Repeat(byte, run), Repeat(0xFF, blank)})).Host({});
    }
  }
  Parts blank(deck, "Blank lines of boundary lengths, each before an empty line and a short one", kRunPart);
  for (std::size_t n : {1, 2, 254, 255, 256, 257, 510, 511, 766}) blank.Host(Repeat(0xFF, n)).Host({}).Host({0xFF, 0x00});
  deck.Reseed("Scan lines", 6);
}

// ENQ and its ACK before the first ticket of a session, frames answered ACK
// or NAK (resent within 8 ticks), EOT and its ACK on an empty message while
// open; an empty message while closed is ignored.
void HandshakeDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.KeepAll();
  const Bytes ticket = TextBytes("IN 12.5T");
  std::vector<Bytes> every = AllBytesIn(16);
  every.push_back({});
  Tickets(deck.Add("Every byte value in tickets of 16, one session"), every);
  std::vector<Bytes> sessions;
  std::vector<Bytes> session;
  for (std::size_t n = 1; n <= 16; ++n) {
    sessions.insert(sessions.end(), {Counting(n, 0xC1), {}});
    session.push_back(Counting(n, 0x04));
  }
  session.push_back({});
  Tickets(deck.Add("Every length, each in a session of its own"), sessions);
  Tickets(deck.Add("Every length in one session"), session);
  Tickets(deck.Add("Empty messages in a row, closed and open"),
          {{}, {}, {}, ticket, {}, {}, {}, {0x05}, {0x04}, {}, {}, {0x06}, {}});
  Test& bytes = deck.Add("Tickets of one byte with a meaning, each its own session");
  std::vector<Bytes> ones;
  for (std::uint8_t byte : {0x00, 0x04, 0x05, 0x06, 0x15, 0xC1, 0xFF}) ones.insert(ones.end(), {{byte}, {}});
  Tickets(bytes, ones);
  // Each refusal followed by each answer, on the first frame of a session,
  // on a frame inside it and on the last before the close.
  for (const std::string& first : kRefusals) {
    for (const std::string second : {"ack", "nak", "garble"}) {
      std::vector<std::string> plan = {first, second, "ack"};
      if (second == "ack") plan.pop_back();
      Tickets(deck.Add(first + ", then " + second + ", on the first frame"), {ticket, {}}).Plan(plan);
      std::vector<std::string> later = {"ack"};
      later.insert(later.end(), plan.begin(), plan.end());
      Tickets(deck.Add(first + ", then " + second + ", on the last frame"), {ticket, ticket, {}}).Plan(later);
      later.push_back("ack");
      Tickets(deck.Add(first + ", then " + second + ", in a second session"), {ticket, {}, ticket, ticket, {}})
          .Plan(later);
    }
  }
  for (std::size_t run = 1; run <= 6; ++run) {
    std::vector<std::string> plan(run, run % 2 == 0 ? "garble" : "nak");
    plan.push_back("ack");
    Tickets(deck.Add(std::to_string(run) + " refusals in a row"), {Counting(16, 0xC1), {}}).Plan(plan);
  }
  // The office's pace: an answer the tick after, or long after.
  for (std::int32_t delay : {1, 3, 40, 150}) {
    Tickets(deck.Add("Answers after " + std::to_string(delay) + " ticks"), {ticket, {}, {}, ticket, ticket, {}})
        .Plan({"nak", "ack", "ack", "garble", "ack"})
        .Peer("delay", JsonValue::FromNumber(delay));
  }
  Test& late = deck.Add("Messages that come late, while closed and while open");
  std::int32_t at = 30;
  for (const Bytes& message : {Bytes{}, ticket, Bytes{}, Bytes{}, ticket, ticket, Bytes{}}) {
    late.HostAt(at, Hex(message));
    at += 400;
  }
  late.Peer("frames", JsonValue::FromNumber(3));
  deck.Reseed("Busy morning", 6);
}

// Stations polled 1 to 4 and round again, each poll within 6 ticks of the
// answer before; reports go to the host whole, EOTs give nothing.
void PollingDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.KeepAll();
  // Every pattern of EOTs and reports over four stations, one round each.
  Test& patterns = deck.Add("Every pattern of EOTs and reports, round after round");
  std::vector<std::string> texts;
  std::vector<bool> eots;
  for (int pattern = 0; pattern < 16; ++pattern) {
    for (int station = 0; station < 4; ++station) {
      texts.push_back(std::to_string(pattern));
      eots.push_back((pattern >> station & 1) != 0);
    }
  }
  Answers(patterns, texts, eots);
  // Reports of every length from empty on, at each station in turn.
  Test& lengths = deck.Add("Reports of every length to 24, and one of 64");
  texts.clear();
  for (std::size_t n = 0; n <= 24; ++n) {
    const Bytes text = Counting(n, '0');
    texts.emplace_back(text.begin(), text.end());
  }
  texts.emplace_back(64, 'W');
  Answers(lengths, texts, std::vector<bool>(texts.size(), false));
  // Every printable character in report texts, the addresses among them.
  Test& characters = deck.Add("Every printable character in reports");
  texts.clear();
  for (int first = 0x20; first < 0x7F; first += 12) {
    std::string text;
    for (int c = first; c < std::min(first + 12, 0x7F); ++c) text.push_back(static_cast<char>(c));
    texts.push_back(text);
  }
  texts.insert(texts.end(), {"1", "2", "3", "4", "41", "EOT", "ENQ 05", "CR 0D"});
  Answers(characters, texts, std::vector<bool>(texts.size(), false));
  // Only the carriage return ends a report: every other byte below it, the
  // other control codes and the bytes past ASCII are the report's text.
  Test& others = deck.Add("Every byte but the carriage return in reports");
  texts.clear();
  std::string text;
  for (int byte = 0; byte < 0x100; ++byte) {
    if (byte == 0x0D || (byte >= 0x20 && byte < 0x7F)) continue;
    text.push_back(static_cast<char>(byte));
    if (text.size() == 12) texts.push_back(std::exchange(text, {}));
  }
  texts.push_back(text);
  Answers(others, texts, std::vector<bool>(texts.size(), false));
  // The stations' pace: answers at once, and long after the poll.
  for (std::int32_t delay : {1, 3, 6, 7, 30}) {
    Test& pace = deck.Add("Answers " + std::to_string(delay) + " ticks after the poll");
    Answers(pace, {"A", "", "", "B", "C", "D", "", ""}, {false, true, true, false, false, false, true, true}, delay);
  }
  deck.Reseed("Night reports", 6);
}

// Fragments of 8 and the rest, flag 1 while more follows; each frame's
// bytes at most 5 ticks apart; NAK resent within 4 ticks, BUSY after 16 to
// 20, however many in a row.
void FragmentsDeck(StressDeck& deck) {
  deck.SetMaxTicks(30000);
  deck.KeepAll();
  std::vector<Bytes> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.insert(lengths.end(), {Counting(n, 0xBC), {}});
  Reports(deck.Add("Every length to 40, each before an empty report"), lengths);
  Reports(deck.Add("Every byte value in reports of 40"), AllBytesIn(40));
  // Each byte with a meaning last before each fragment boundary and first
  // after it, and reports made of it alone.
  std::vector<Bytes> edges;
  for (std::uint8_t byte : kReportBytes) {
    for (std::size_t n : {1, 7, 8, 9, 16, 17, 40}) {
      Bytes report = Counting(n, 'a');
      report[n - 1] = byte;
      if (n > 8) report[8] = byte;
      edges.push_back(report);
    }
    edges.push_back(Repeat(byte, 40));
  }
  Reports(deck.Add("Each byte with a meaning at the fragment edges"), edges);
  // Each refusal followed by each answer on every fragment: the first, one
  // inside and the last of a long report, an empty one and a whole one of 8.
  const std::vector<Bytes> reports = {Counting(20, 'A'), {}, Counting(8, 'a')};
  for (const std::string first : {"nak", "garble", "busy"}) {
    for (const std::string second : {"ack", "nak", "garble", "busy"}) {
      std::vector<std::string> plan;
      for (int fragment = 0; fragment < 5; ++fragment) {
        plan.insert(plan.end(), {first, second});
        if (second != "ack") plan.push_back("ack");
      }
      Reports(deck.Add(first + ", then " + second + ", on every fragment"), reports).Plan(plan);
    }
  }
  for (std::size_t run = 1; run <= 6; ++run) {
    std::vector<std::string> plan(run, "busy");
    plan.insert(plan.end(), {"nak", "busy", "ack"});
    plan.insert(plan.end(), run, "busy");
    plan.insert(plan.end(), {"garble", "ack", "ack"});
    Reports(deck.Add(std::to_string(run) + " BUSY in a row, then a refusal and BUSY again"),
            {Counting(9, '0'), {}})
        .Plan(plan);
  }
  // The board's pace: an answer the tick after a frame, or long after it.
  for (std::int32_t delay : {1, 3, 40}) {
    Reports(deck.Add("Answers after " + std::to_string(delay) + " ticks"), {Counting(17, 'A'), {}})
        .Plan({"busy", "nak", "ack", "garble", "busy", "ack", "busy", "ack", "nak", "ack"})
        .Peer("delay", JsonValue::FromNumber(delay));
  }
  deck.Reseed("Daily report, held up twice in a row", 6);
}

}  // namespace tb::stress
