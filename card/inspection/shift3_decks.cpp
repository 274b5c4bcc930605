// Stress decks of shift 3: CRCs.
#include <algorithm>
#include <string>
#include <vector>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"
#include "card/tickets/mission.h"

namespace tb::stress {
namespace {

// A frame with the bytes at `positions` damaged as a ticket's "corrupt" does.
Bytes Damaged(Bytes frame, std::initializer_list<std::size_t> positions) {
  for (std::size_t at : positions) frame[at] ^= 0x10;
  return frame;
}

// Every byte value but the sync, as idle noise.
Bytes NoiseWithoutSync() {
  Bytes noise;
  for (int value = 0; value < 256; ++value) {
    if (value != 0xC1) noise.push_back(static_cast<std::uint8_t>(value));
  }
  return noise;
}

// A message of two bytes whose frame's CRC, worked out bit by bit from
// $FFFF over the sync, the length and the message, holds `value` before one
// of its steps: a test of the top bit that is off by one at 0 or at -1 slips
// only there.
Bytes MessageThroughCrc(std::uint16_t value) {
  for (int pair = 0; pair < 65536; ++pair) {
    const Bytes message = {static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)};
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : Join({{0xC1, 0x02}, message})) {
      crc = static_cast<std::uint16_t>(crc ^ byte << 8);
      for (int step = 0; step < 8; ++step) {
        if (crc == value) return message;
        crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
      }
    }
  }
  return {};
}

// A payload of three bytes starting with `first` whose frame's CRC is
// `crc`.
Bytes PayloadWithCheck(const StressDeck& deck, std::uint8_t first, std::uint16_t crc) {
  for (int pair = 0; pair < 65536; ++pair) {
    const Bytes payload = {first, static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)};
    const Bytes frame = FrameBytes(deck, payload);
    if (frame[5] == crc >> 8 && frame[6] == (crc & 0xFF)) return payload;
  }
  return {first};
}

// Host messages of `sizes` bytes counted up from `first`, each `apart` ticks
// after the one before, the first at tick 40.
void LateMessages(Test& test, std::initializer_list<std::size_t> sizes, std::uint8_t first, std::int32_t apart) {
  std::int32_t at = 40;
  for (std::size_t n : sizes) {
    test.HostAt(at, Hex(Counting(n, first)));
    at += apart;
  }
}

// Host messages of every length from 0 to `most`, each followed by an empty
// one, then longer ones of `longer`.
void EveryLengthThenEmpty(Test& test, std::size_t most, std::initializer_list<std::size_t> longer, std::uint8_t first) {
  for (std::size_t n = 0; n <= most; ++n) test.Host(Hex(Counting(n, first))).Host(Text(""));
  for (std::size_t n : longer) test.Host(Hex(Counting(n, first))).Host(Text(""));
}

// Host messages of `limit` and `limit` + 1 bytes, the last byte each byte
// with a meaning (those from `first` on, every `step`-th), each followed by a
// message that starts with it.
void ByteAfterEachLimit(Test& test, std::initializer_list<std::size_t> limits, std::size_t first = 0,
                        std::size_t step = 1) {
  for (std::size_t limit : limits) {
    for (std::size_t i = first; i < kFrameBytes.size(); i += step) {
      const std::uint8_t value = kFrameBytes[i];
      test.Host(Hex(Join({Counting(limit - 1, '0'), {value}}))).Host(Hex({value, value}));
      test.Host(Hex(Join({Counting(limit, '0'), {value}}))).Host(Hex({value}));
    }
  }
}

// Frame tickets with a reply deadline: the answer is due `within` ticks after
// the frame's last byte, and frames arrive `gap` ticks a byte.
struct Line {
  Test* test;
  std::int32_t gap;
  std::int32_t within;
  std::int32_t at = 4;

  // A frame (or any bytes) answered within the deadline, then `rest` ticks.
  void Answered(const Bytes& bytes, const std::string& label, std::int32_t rest = 40) {
    test->RxTimed(at, Hex(bytes), label, within, gap);
    at += gap * static_cast<std::int32_t>(bytes.size()) + rest;
  }
  // Bytes that get no answer.
  void Unanswered(const Bytes& bytes, std::int32_t rest = 40) {
    test->Rx(at, Hex(bytes), gap);
    at += gap * static_cast<std::int32_t>(bytes.size()) + rest;
  }
  // A frame whose length is impossible: answered at its length byte, its
  // other bytes still on the way.
  void RefusedAtLength(const Bytes& frame, const std::string& label, std::int32_t rest = 40) {
    test->RxTimed(at, Hex(Bytes(frame.begin(), frame.begin() + 2)), label, within, gap);
    if (frame.size() > 2) test->Rx(at, Hex(Bytes(frame.begin() + 2, frame.end())), gap);
    at += gap * static_cast<std::int32_t>(frame.size()) + rest;
  }
};

}  // namespace

// The check byte is the CRC-8 over the reading and then its length byte; an
// empty reading sends its check byte alone.
void CrcEightDeck(StressDeck& deck) {
  deck.SetMaxTicks(100000);
  deck.KeepAll();
  Test& alone = deck.Add("Every byte value as a reading of its own");
  for (int value = 0; value < 256; ++value) alone.Host(Hex({static_cast<std::uint8_t>(value)}));
  Test& lengths = deck.Add("Every length to 20 and longer ones, then an empty reading");
  EveryLengthThenEmpty(lengths, 20, {31, 32, 33, 63, 64, 65, 99, 100}, 0xF0);
  Test& zeros = deck.Add("Zeros and the bytes with a meaning in front of a reading, and behind it");
  for (std::uint8_t value : kFrameBytes) {
    zeros.Host(Hex({value})).Host(Hex({0x00, value})).Host(Hex({value, 0x00})).Host(Hex(Repeat(value, 9)));
    zeros.Host(Hex(Join({Repeat(0x00, 100 - 1), {value}})));
  }
  LateMessages(deck.Add("Readings that come late"), {0, 1, 9, 0, 100, 0}, '1', 4000);
  deck.Reseed("Night log", 6);
}

// A ticket of up to 24 bytes goes out as a house frame from $FFFF; a longer
// one is read to its end, sends nothing and gets $15 on the host.
void CrcEngineDeck(StressDeck& deck) {
  deck.SetMaxTicks(40000);
  deck.KeepAll();
  Test& lengths = deck.Add("Every length to 30 and pasted ones, then an empty ticket");
  EveryLengthThenEmpty(lengths, 30, {48, 60, 100, 255}, 0xE8);
  Test& limits = deck.Add("Each byte with a meaning at 24 bytes and at 25");
  ByteAfterEachLimit(limits, {24});
  Test& bytes = deck.Add("Every byte value, in tickets of 24");
  for (const Bytes& piece : AllBytesIn(24)) bytes.Host(Hex(piece));
  Test& refused = deck.Add("Refused tickets in a row, and empty ones around them");
  refused.Host(Hex(Counting(25, 0xC1))).Host(Hex(Counting(26, 0x00))).Host(Text("")).Host(Hex(Repeat(0xFF, 40)));
  refused.Host(Text("")).Host(Text("")).Host(Hex(Repeat(0x15, 25))).Host(Hex({0x15}));
  LateMessages(deck.Add("Tickets that come late"), {0, 1, 24, 25, 0, 30}, 'A', 400);
  deck.Reseed("Night run, with a pasted ticket refused", 6);
}

// The telemetry line of the water board, as the card reads it. A byte comes
// every 3 ticks while a station sends. The next $C1 comes at least 12 ticks
// after a frame's last byte (its length byte, when that is over 16), 24 when
// the frame was sound, and 8 more for each report byte the length gave; in
// that time at most 3 bytes of idle noise come, which this line sends at
// once, then it is quiet.
class TelemetryLine {
 public:
  static constexpr std::int32_t kGap = 3;

  // `idle`: the bytes of idle noise after each frame, at most 3.
  explicit TelemetryLine(int idle = kBurst) : idle_(idle) {}

  // `bytes` one after another, as soon as the rest allows.
  void Add(const Bytes& bytes) {
    std::int32_t at = std::max(free_, ready_);
    for (std::uint8_t byte : bytes) {
      arrivals_.push_back({at, byte});
      at += kGap;
    }
    free_ = at;
    Read();
  }

  // The line as script steps, a step for each run of bytes without a pause.
  void AddTo(Test& test) const {
    std::size_t first = 0;
    for (std::size_t i = 1; i <= arrivals_.size(); ++i) {
      if (i < arrivals_.size() && arrivals_[i].at == arrivals_[i - 1].at + kGap) continue;
      Bytes run;
      for (std::size_t j = first; j < i; ++j) run.push_back(arrivals_[j].byte);
      test.Rx(arrivals_[first].at, Hex(run), kGap);
      first = i;
    }
  }

 private:
  struct Arrival {
    std::int32_t at;
    std::uint8_t byte;
  };
  static constexpr std::uint8_t kIdle = 0x55;
  static constexpr int kBurst = 3;  // idle noise bytes in a rest

  // Follows the card's hunt over the bytes so far: a frame that runs on past
  // them takes idle noise to its end, and each frame's rest starts after it.
  void Read() {
    while (hunt_ + 1 < arrivals_.size()) {
      if (arrivals_[hunt_].byte != 0xC1) {
        ++hunt_;
        continue;
      }
      const std::size_t length = arrivals_[hunt_ + 1].byte;
      const std::size_t report = length > 16 ? 0 : length;
      const std::size_t end = length > 16 ? hunt_ + 1 : hunt_ + length + 3;
      while (arrivals_.size() <= end) {
        arrivals_.push_back({free_, kIdle});
        free_ += kGap;
      }
      const std::int32_t last = arrivals_[end].at;
      Bytes frame;
      for (std::size_t i = hunt_; i <= end; ++i) frame.push_back(arrivals_[i].byte);
      const bool sound = length <= 16 && Crc16Ccitt(frame) == 0;
      ready_ = last + (sound ? 24 : 12) + 8 * static_cast<std::int32_t>(report);
      if (end + 1 == arrivals_.size()) {
        for (int i = 0; i < idle_; ++i) arrivals_.push_back({last + kGap * (i + 1), kIdle});
        free_ = last + kGap * (idle_ + 1);
      }
      hunt_ = end + 1;
    }
  }

  int idle_;
  std::vector<Arrival> arrivals_;
  std::int32_t free_ = 4;
  std::int32_t ready_ = 4;  // the first tick the next $C1 may come
  std::size_t hunt_ = 0;
};

// Sound frames go to the host with a CR; damaged ones give nothing and the
// hunt starts after their end; a length over 16 drops the frame at once.
void ResidueDeck(StressDeck& deck) {
  deck.SetMaxTicks(60000);
  deck.KeepAll();
  constexpr std::int32_t kGap = TelemetryLine::kGap;
  const Bytes next = FrameBytes(deck, TextBytes("NEXT"));
  const auto add = [&deck](const std::string& name, const TelemetryLine& line) { line.AddTo(deck.Add(name)); };
  TelemetryLine damage;
  for (const Bytes& payload : {Bytes{}, Bytes{'D'}, TextBytes("PS1 LV 61"), Counting(16, 0xC2)}) {
    const Bytes frame = FrameBytes(deck, payload);
    for (std::size_t position = 0; position < frame.size(); ++position) {
      damage.Add(Damaged(frame, {position}));
      damage.Add(next);
      damage.Add(Damaged(frame, {position}));
      damage.Add(frame);
    }
  }
  add("Damage at every position, a sound frame as soon as it may come", damage);
  TelemetryLine swapped;
  const Bytes report = FrameBytes(deck, TextBytes("LV 24 42"));
  for (std::size_t at = 1; at + 1 < report.size(); ++at) {
    Bytes swap = report;
    std::swap(swap[at], swap[at + 1]);
    if (swap != report) swapped.Add(swap);
    swapped.Add(Damaged(report, {at, at + 1}));
    swapped.Add(next);
  }
  add("Two bytes swapped, and two damaged at once", swapped);
  TelemetryLine lengths;
  for (int length = 0; length < 256; ++length) {
    lengths.Add({0xC1, static_cast<std::uint8_t>(length)});
    lengths.Add(next);
  }
  add("Every length byte, a sound frame as soon as it may come", lengths);
  TelemetryLine checks;
  for (int check = 0; check < 2; ++check) {
    for (std::uint8_t value : kFrameBytes) {
      const Bytes frame = FrameBytes(deck, PayloadWithCheckByte(deck, 'P', 3, check, value));
      checks.Add(frame);
      checks.Add(Damaged(frame, {3}));
      checks.Add(next);
    }
  }
  add("Check bytes with a meaning, sound and damaged", checks);
  TelemetryLine bytes;
  for (const Bytes& piece : AllBytesIn(16)) bytes.Add(FrameBytes(deck, piece));
  for (std::size_t n = 0; n <= 16; ++n) {
    bytes.Add(FrameBytes(deck, Counting(n, 0xC1)));
    bytes.Add(FrameBytes(deck, {}));
  }
  add("Every byte value in a report, and empty frames after every length", bytes);
  // Frames of one kind after another, each as soon as it may come.
  const Bytes empty = FrameBytes(deck, {});
  const Bytes full = FrameBytes(deck, Counting(16, 0xE0));
  for (const auto& [name, frame] :
       std::vector<std::pair<std::string, Bytes>>{{"Empty frames", empty},
                                                  {"Damaged empty frames", Damaged(empty, {3})},
                                                  {"Frames dropped for their length", {0xC1, 0x11}},
                                                  {"Full frames", full},
                                                  {"Damaged full frames", Damaged(full, {5})}}) {
    TelemetryLine run;
    for (int i = 0; i < 40; ++i) run.Add(frame);
    run.Add(next);
    add(name + ", forty as close as they may come", run);
  }
  // Where the hunt resumes: a frame, sound or dropped, with $C1 at a byte
  // the hunt passes over, or with a frame behind its impossible length, then
  // a sound frame as soon as it may come, with no idle noise between that
  // could set a wrong hunt right.
  TelemetryLine resume(0);
  for (std::size_t size : {2, 3, 16}) {
    for (std::size_t damaged : DamageToTry(deck, size)) {
      for (const SyncInside& frame : SyncAtEachByte(deck, 'P', size, damaged)) {
        resume.Add(frame.arrived);
        resume.Add(next);
      }
    }
  }
  for (std::uint8_t length : {0x11, 0xC1, 0xFF}) {
    for (const Bytes& payload : {Bytes{}, TextBytes("LV"), Counting(13, 'a')}) {
      resume.Add(FrameBehindLength(deck, length, payload));
      resume.Add(next);
    }
  }
  // Check bytes $00 $C1 read as one number are the sync value too.
  resume.Add(Damaged(FrameBytes(deck, PayloadWithCheck(deck, 'P', 0x00C1)), {2}));
  resume.Add(next);
  add("Frames with $C1 inside, sound and dropped, the next as soon as it may come", resume);
  deck.Add("Idle noise of every byte but $C1").Rx(4, Concat({Hex(NoiseWithoutSync()), Frame(Text("AFTER"))}), kGap);
  deck.Reseed("Long night", 6);
}

// Every frame is answered within 2 ticks of its last byte, ACK or NAK, and
// no sooner; a length over 16 at once; a damaged frame comes again. Full
// frames can start 26 ticks after the frame before, and their length bytes
// come through sound; any other frame starts at least 80 ticks after.
void AckOrNakDeck(StressDeck& deck) {
  deck.SetMaxTicks(60000);
  deck.KeepAll();
  constexpr std::int32_t kGap = 6;
  constexpr std::int32_t kBehind = 26 - kGap;  // a full frame close behind: 26 ticks after the last byte
  constexpr std::int32_t kApart = 80 - kGap;   // any other frame
  const auto rest_before = [](const Bytes& next) { return next.size() == 20 ? kBehind : kApart; };
  Test& damage = deck.Add("Damage at every position, then the frame again as soon as it may come");
  Line line{&damage, kGap, 2};
  for (const Bytes& payload : {Bytes{}, Bytes{'D'}, TextBytes("TIDE +2.41"), Counting(16, 0xC2)}) {
    const Bytes frame = FrameBytes(deck, payload);
    for (std::size_t position = 0; position < frame.size(); ++position) {
      const Bytes damaged = Damaged(frame, {position});
      // The line takes the rest in front of each frame: the last one's rest
      // is set when this one is known.
      line.at += position == 1 ? kApart : rest_before(frame);
      if (position == 0) {
        line.Unanswered(damaged, 0);  // no sync: no frame
      } else if (position == 1 && damaged[1] > 16) {
        line.RefusedAtLength(damaged, "the frame with its length damaged", 0);
      } else if (position == 1 && damaged[1] > frame[1]) {
        line.at -= kApart;
        continue;  // a frame that seems longer than it is can never be answered in time
      } else if (position == 1) {
        // Damaged to a shorter length: the frame ends early for the card.
        const std::size_t end = 4 + damaged[1];
        line.test->RxTimed(line.at, Hex(Bytes(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(end))),
                           "the frame with its length damaged", 2, kGap);
        line.Unanswered(Bytes(damaged.begin() + static_cast<std::ptrdiff_t>(end), damaged.end()), 0);
      } else {
        line.Answered(damaged, "the damaged frame", 0);
      }
      line.at += rest_before(frame);
      line.Answered(frame, "the frame again", 0);
    }
  }
  Test& lengths = deck.Add("Every impossible length, then the frame again");
  line = Line{&lengths, kGap, 2};
  const Bytes alert = FrameBytes(deck, TextBytes("SURGE"));
  for (int length = 17; length < 256; ++length) {
    Bytes wrong = alert;
    wrong[1] = static_cast<std::uint8_t>(length);
    line.RefusedAtLength(wrong, "the frame with length " + ByteText(static_cast<std::uint8_t>(length)), kApart);
  }
  line.Answered(alert, "the frame again");
  Test& behind = deck.Add("Full frames close behind, sound and damaged, and each length after them");
  line = Line{&behind, kGap, 2};
  const Bytes full = FrameBytes(deck, Counting(16, 'A'));
  for (std::size_t n = 0; n <= 16; ++n) {
    line.Answered(full, "the full frame", kBehind);
    line.Answered(FrameBytes(deck, Counting(16, static_cast<std::uint8_t>(0xB0 + n))), "a full frame close behind",
                  kBehind);
    for (const std::size_t position : {2 + n, std::size_t{18}, std::size_t{19}}) {
      line.Answered(Damaged(full, {position}), "a damaged full frame close behind", kBehind);
    }
    line.Answered(full, "its copy close behind", kApart);
    line.Answered(FrameBytes(deck, Counting(n, 0xC1)), "a frame of " + std::to_string(n), kApart);
    line.RefusedAtLength(Damaged(FrameBytes(deck, Counting(n == 0 || n == 16 ? 1 : n, 'h')), {1}),
                         "an impossible length", kApart);
  }
  Test& checks = deck.Add("Check bytes with a meaning, sound and damaged");
  line = Line{&checks, kGap, 2};
  for (int check = 0; check < 2; ++check) {
    for (std::uint8_t value : kFrameBytes) {
      const Bytes frame = FrameBytes(deck, PayloadWithCheckByte(deck, 'T', 3, check, value));
      line.Answered(Damaged(frame, {2}), "the damaged frame", kApart);
      line.Answered(frame, "the frame again", kApart);
    }
  }
  Test& bytes = deck.Add("Every byte value in readings, and noise between frames");
  line = Line{&bytes, kGap, 2};
  for (const Bytes& piece : AllBytesIn(16)) line.Answered(FrameBytes(deck, piece), "the frame", kBehind);
  line.at += kApart - kBehind;
  line.Answered(Join({NoiseWithoutSync(), FrameBytes(deck, TextBytes("AFTER"))}), "the frame after the noise");
  // Where the hunt resumes: a frame, sound or refused, with $C1 at a byte
  // the hunt passes over, or with a frame behind its impossible length, then
  // the frame again (or the next) as soon as it may come.
  Test& resume = deck.Add("Frames with $C1 inside, sound and refused, then the next as soon as it may come");
  line = Line{&resume, kGap, 2};
  const Bytes reading = FrameBytes(deck, TextBytes("TIDE"));
  for (std::size_t size : {2, 3, 16}) {
    for (std::size_t damaged : DamageToTry(deck, size)) {
      for (const SyncInside& frame : SyncAtEachByte(deck, 'T', size, damaged)) {
        if (damaged == 0) {
          line.Answered(frame.arrived, "the frame with " + SyncPlace(deck, frame), kApart);
          line.Answered(reading, "the next frame", kApart);
        } else {
          line.Answered(frame.arrived, "the damaged frame with " + SyncPlace(deck, frame), rest_before(frame.sound));
          line.Answered(frame.sound, "the frame again", kApart);
        }
      }
    }
  }
  for (std::uint8_t length : {0x11, 0xC1, 0xFF}) {
    for (const Bytes& payload : {Bytes{}, TextBytes("HW"), Counting(13, 'a')}) {
      Bytes sent;
      line.RefusedAtLength(FrameBehindLength(deck, length, payload, &sent), "the frame with length " + ByteText(length),
                           kApart);
      line.Answered(sent, "the frame again", kApart);
    }
  }
  deck.Reseed("Night watch", 6);
}

// Station 7's sound frames get an ACK within 2 ticks and go to the host,
// everyone's go to the host unanswered, other stations' are read to their
// end; damaged frames get nothing, lengths of 0 and over 16 drop the frame.
void PartyLineDeck(StressDeck& deck) {
  deck.SetMaxTicks(80000);
  deck.KeepAll();
  constexpr std::int32_t kGap = 6;
  const auto answered = [](std::uint8_t address) { return address == 0x07; };
  // After a sound frame that goes to the host, the office waits 6 ticks and
  // 5 more for each message byte before the next frame starts.
  const auto handed = [](std::size_t message) { return static_cast<std::int32_t>(5 * message + 6) - kGap; };
  Test& addresses = deck.Add("Every address, each frame as soon as it may come");
  Line line{&addresses, kGap, 2};
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t address = static_cast<std::uint8_t>(value);
    const Bytes frame = FrameBytes(deck, Join({{address}, TextBytes("GO")}));
    if (answered(address)) {
      line.Answered(frame, "the frame for station 7", handed(2));
    } else {
      line.Unanswered(frame, address == 0x00 ? handed(2) : 0);
    }
  }
  line.Answered(FrameBytes(deck, Join({{0x07}, TextBytes("LAST")})), "the frame for station 7");
  Test& damage = deck.Add("Damage at every position, the frame again right behind it");
  line = Line{&damage, kGap, 2};
  for (const std::uint8_t address : {0x07, 0x00, 0x03, 0x17}) {
    for (const Bytes& message : {Bytes{}, TextBytes("FAN"), Counting(15, 0xC2)}) {
      const Bytes frame = FrameBytes(deck, Join({{address}, message}));
      for (std::size_t position = 0; position < frame.size(); ++position) {
        const Bytes damaged = Damaged(frame, {position});
        // A length damaged upward reads on into noise, not into the copy.
        const std::size_t more = position == 1 && damaged[1] <= 16 && damaged[1] > frame[1] ? damaged[1] - frame[1] : 0;
        line.Unanswered(Join({damaged, Repeat(0x55, more)}), 0);
        if (answered(address)) {
          line.Answered(frame, "the frame for station 7 again", handed(message.size()));
        } else {
          line.Unanswered(frame, address == 0x00 ? handed(message.size()) : 0);
        }
      }
    }
  }
  line.Answered(FrameBytes(deck, Join({{0x07}, TextBytes("END")})), "the frame for station 7");
  Test& others = deck.Add("Damage at every position, another frame for station 7 right behind it");
  line = Line{&others, kGap, 2};
  const Bytes other = FrameBytes(deck, Join({{0x07}, TextBytes("VENT")}));
  for (const std::uint8_t address : {0x07, 0x00, 0x03}) {
    const Bytes frame = FrameBytes(deck, Join({{address}, TextBytes("FAN")}));
    for (std::size_t position = 0; position < frame.size(); ++position) {
      const Bytes damaged = Damaged(frame, {position});
      const std::size_t more = position == 1 && damaged[1] <= 16 && damaged[1] > frame[1] ? damaged[1] - frame[1] : 0;
      line.Unanswered(Join({damaged, Repeat(0x55, more)}), 0);
      line.Answered(other, "the other frame for station 7", handed(4));
    }
  }
  for (const std::uint8_t top : {0x80, 0xC0, 0xC2, 0xD1, 0xFF}) {
    line.Answered(Join({{top}, other}), "the frame for station 7 right after noise " + ByteText(top), handed(4));
  }
  Test& lengths = deck.Add("Lengths of 0 and over 16, a frame for station 7 right behind");
  line = Line{&lengths, kGap, 2};
  for (int length = 0; length < 256; ++length) {
    if (length >= 1 && length <= 16) continue;
    line.Answered(Join({{0xC1, static_cast<std::uint8_t>(length)}, FrameBytes(deck, {0x07, 'K'})}),
                  "the frame for station 7 after length " + ByteText(static_cast<std::uint8_t>(length)), handed(1));
  }
  Test& checks = deck.Add("Check bytes with a meaning for every kind of address, a frame right behind");
  line = Line{&checks, kGap, 2};
  for (const std::uint8_t address : {0x07, 0x00, 0x03}) {
    for (int check = 0; check < 2; ++check) {
      for (std::uint8_t value : kFrameBytes) {
        const Bytes frame = FrameBytes(deck, PayloadWithCheckByte(deck, address, 3, check, value));
        const Bytes seven = FrameBytes(deck, {0x07, 'N'});
        if (answered(address)) {
          line.Answered(frame, "the frame for station 7", handed(2));
        } else {
          line.Unanswered(frame, address == 0x00 ? handed(2) : 0);
        }
        line.Unanswered(Damaged(frame, {3}), 0);
        line.Answered(seven, "the frame for station 7 right behind", handed(1));
      }
    }
  }
  Test& bytes = deck.Add("Every byte value in messages, every length, noise between");
  line = Line{&bytes, kGap, 2};
  for (int first = 0; first < 256; first += 15) {
    const Bytes message = Counting(15, static_cast<std::uint8_t>(first));
    line.Answered(FrameBytes(deck, Join({{0x07}, message})), "the frame for station 7", handed(15));
    line.Unanswered(FrameBytes(deck, Join({{0x00}, message})), handed(15));
    line.Unanswered(FrameBytes(deck, Join({{0x70}, message})), 0);
  }
  for (std::size_t n = 0; n <= 15; ++n) {
    line.Answered(FrameBytes(deck, Join({{0x07}, Counting(n, 0x07)})), "the frame for station 7", handed(n));
    line.Unanswered(FrameBytes(deck, Join({{0x00}, Counting(n, 0xC1)})), handed(n));
  }
  line.Answered(Join({NoiseWithoutSync(), FrameBytes(deck, {0x07})}), "the frame for station 7 after the noise");
  // Where the hunt resumes: a frame, sound, damaged or for another station,
  // with $C1 at a byte the hunt passes over, or with a frame behind its
  // impossible length, then a frame for station 7 as soon as it may come.
  Test& resume = deck.Add("Frames with $C1 inside, sound and dropped, a frame for station 7 right behind each");
  line = Line{&resume, kGap, 2};
  const Bytes seven = FrameBytes(deck, {0x07, 'N'});
  const auto dropped = [&line, &seven, &handed](const Bytes& frame, const std::string& what) {
    line.Unanswered(frame, 0);
    line.Answered(seven, "the frame for station 7 right behind one with " + what, handed(1));
  };
  for (const std::uint8_t address : {0x07, 0x00, 0x03, 0xC1}) {
    for (std::size_t size : {2, 3, 16}) {
      for (std::size_t damaged : DamageToTry(deck, size)) {
        for (const SyncInside& frame : SyncAtEachByte(deck, address, size, damaged)) {
          const std::string what = SyncPlace(deck, frame);
          if (damaged == 0 && answered(address)) {
            line.Answered(frame.arrived, "the frame for station 7 with " + what, handed(size - 1));
          } else if (damaged == 0 && address == 0x00) {
            line.Unanswered(frame.arrived, handed(size - 1));
          } else {
            dropped(frame.arrived, what);
            continue;
          }
          line.Answered(seven, "the frame for station 7 after one with " + what, handed(1));
        }
      }
    }
  }
  for (std::uint8_t length : {0x00, 0x11, 0xC1, 0xFF}) {
    for (const Bytes& payload : {Bytes{0x07}, Bytes{0x07, 'G', 'O'}, Join({{0x07}, Counting(12, 'a')})}) {
      dropped(FrameBehindLength(deck, length, payload), "length " + ByteText(length));
    }
  }
  deck.Reseed("Busy night", 6);
}

// Messages of up to 48 bytes go as frames of 16 and the rest, each with its
// own length and a CRC from $FFFF; only an empty message makes an empty frame.
void CrcByHandDeck(StressDeck& deck) {
  deck.SetMaxTicks(75000);
  deck.KeepAll();
  Test& lengths = deck.Add("Every length to 32, then an empty message");
  EveryLengthThenEmpty(lengths, 32, {}, 0xB8);
  Test& longer = deck.Add("Every length from 33 to 48, then an empty message");
  for (std::size_t n = 33; n <= 48; ++n) longer.Host(Hex(Counting(n, 0xB8))).Host(Text(""));
  for (std::size_t limit : {16, 32, 47}) {
    for (std::size_t half = 0; half < 2; ++half) {
      ByteAfterEachLimit(deck.Add("Each byte with a meaning at " + std::to_string(limit) +
                                  " bytes and one more, part " + std::to_string(half + 1)),
                         {limit}, half, 2);
    }
  }
  Test& bytes = deck.Add("Every byte value, in messages of 48");
  for (const Bytes& piece : AllBytesIn(48)) bytes.Host(Hex(piece));
  Test& edges = deck.Add("A CRC that passes through $0000 and $FFFF, alone and after a full frame");
  for (const std::uint16_t value : {0x0000, 0xFFFF}) {
    const Bytes message = MessageThroughCrc(value);
    edges.Host(Hex(message)).Host(Hex(Join({Counting(16, 'A'), message})));
  }
  LateMessages(deck.Add("Messages that come late"), {0, 16, 17, 48, 0, 1}, 0xC1, 3000);
  deck.Reseed("Night traffic", 6);
}

}  // namespace tb::stress
