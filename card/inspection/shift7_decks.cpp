// Stress decks of shift 7: NMEA, Modbus and XMODEM.
#include <algorithm>
#include <string>
#include <vector>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"

namespace tb::stress {
namespace {

constexpr std::int32_t kSounderGap = 10;  // ticks between the sounder's bytes

bool IsMark(std::uint8_t byte) { return byte == '$' || byte == '*' || byte == '\r'; }

std::uint8_t Xor(const Bytes& body) {
  std::uint8_t sum = 0;
  for (std::uint8_t byte : body) sum = static_cast<std::uint8_t>(sum ^ byte);
  return sum;
}

std::uint8_t HexDigit(int value) { return static_cast<std::uint8_t>("0123456789ABCDEF"[value & 15]); }

// $, the body, *, the two digits that `digits` gives for the body's XOR,
// then what follows the digits (by default CR LF).
Bytes Sentence(const Bytes& body, const Bytes& tail = {'\r', '\n'}) {
  const std::uint8_t sum = Xor(body);
  return Join({{'$'}, body, {'*', HexDigit(sum >> 4), HexDigit(sum)}, tail});
}

// A body of printable characters whose XOR is `sum`: "GPTXT," and a
// character that makes it so, or two where one would be a mark.
Bytes BodyWithSum(std::uint8_t sum) {
  Bytes body = TextBytes("GPTXT,");
  const std::uint8_t last = static_cast<std::uint8_t>(Xor(body) ^ sum);
  if (last >= 0x20 && !IsMark(last)) {
    body.push_back(last);
  } else {
    body.push_back(static_cast<std::uint8_t>(last ^ 0x40));
    body.push_back(0x40);
  }
  return body;
}

// What a careless reading makes of a byte in place of a digit: its value
// counted from '0', or from 'A' as 10, each kept to four bits.
std::vector<int> Misreadings(std::uint8_t byte) {
  return {(byte - '0') & 15, (byte - 'A' + 10) & 15};
}

// The bytes with a meaning in a sentence: the marks, the line ends, the
// digits and the bytes around them, small letters, top-bit bytes.
const Bytes kSentenceBytes = {0x00, 0x0A, 0x0D, ' ',  '!',  '#',  '$',  '%',  '*',  '+',  ',',  '-',  '.',  '/',
                              '0',  '5',  '9',  ':',  ';',  '<',  '=',  '>',  '?',  '@',  'A',  'C',  'F',  'G',
                              'Z',  '[',  'a',  'c',  'f',  'g',  0x7F, 0x80, 0xA4, 0xAA, 0xB0, 0xC1, 0xFF};

// A family of lines, one for each of `values`, each a step of the sounder
// with a pause behind it, cut into tests of at most `per_test` lines.
template <typename LineFor>
void ForEachByte(StressDeck& deck, const std::string& name, const Bytes& values, std::size_t per_test,
                 LineFor line_for) {
  for (std::size_t first = 0; first < values.size(); first += per_test) {
    const std::size_t last = std::min(first + per_test, values.size()) - 1;
    Test& test = deck.Add(name + ", " + ByteText(values[first]) + " to " + ByteText(values[last]));
    std::int32_t at = 4;
    for (std::size_t i = first; i <= last; ++i) {
      const Bytes line = line_for(values[i]);
      test.Rx(at, Hex(line), kSounderGap);
      at += static_cast<std::int32_t>(line.size()) * kSounderGap + 30;
    }
  }
}

// A request of `size` bytes starting with `head`, whose CRC, worked out byte
// by byte, holds `state` once the two bytes after `head` are in (`size` at
// least two more than `head`): a card that takes that state for a mark of its
// own slips there.
Bytes RequestThroughState(const Bytes& head, std::uint16_t state, std::size_t size) {
  Bytes request = Join({head, {0, 0}});
  const std::size_t last = request.size() - 1;
  for (int pair = 0; pair < 65536; ++pair) {
    request[last - 1] = static_cast<std::uint8_t>(pair >> 8);
    request[last] = static_cast<std::uint8_t>(pair);
    if (Crc16Modbus(request) == state) break;
  }
  return Join({request, Counting(size - request.size(), 0xF0)});
}

// Four XMODEM blocks of 16 whose sums are 0, $FF, and two that carry far
// past a byte.
Bytes BlocksWithEdgeSums() {
  return Join({Repeat(0x00, 16), Join({{0xF0}, Repeat(0x01, 15)}), Repeat(0xFF, 16), Join({{0x01}, Repeat(0xFF, 15)})});
}

}  // namespace

// Each reading goes out as $, the body, *, the body's XOR in two capital
// digits, CR and LF; an empty message sends nothing.
void NmeaDeck(StressDeck& deck) {
  deck.SetMaxTicks(60000);
  // The characters a body may hold: the printable ones but the $ and the *.
  Bytes chars;
  for (int value = 0x20; value < 0x7F; ++value) {
    if (value != '$' && value != '*') chars.push_back(static_cast<std::uint8_t>(value));
  }
  Test& sums = deck.Add("Every checksum a body can have");
  for (int sum = 0; sum < 0x80; ++sum) sums.Host(Hex(BodyWithSum(static_cast<std::uint8_t>(sum))));
  Test& alone = deck.Add("Every body character alone and around the fields");
  for (std::uint8_t c : chars) alone.Host(Hex({c})).Host(Hex({'G', 'P', c, ','}));
  deck.Add("Every body character in one reading").Host(Hex(chars));
  Test& empty = deck.Add("Empty messages after every length");
  for (std::size_t n = 0; n <= 80; ++n) {
    empty.Host(Hex(Counting(n, n % 2 == 0 ? ',' : '0'))).Host(Text(""));
    if (n % 8 == 0) empty.Host(Text("")).Host(Text(""));
  }
  Test& late = deck.Add("Readings and empty messages that come late");
  std::int32_t at = 0;
  for (const char* reading : {"", "GPHDT,274.07,T", "", "", "A", "GPTXT,M.", "", "Z"}) {
    at += 400;
    late.HostAt(at, Text(reading));
  }
  deck.Reseed("Random readings", 6);
}

// Only a sentence of at most 40 characters whose two capital hex digits
// match and are followed at once by the CR reaches the host; a $ anywhere
// starts again.
void NmeaCheckDeck(StressDeck& deck) {
  deck.SetMaxTicks(40000);
  const Bytes sound = Sentence(TextBytes("MTW,9,C"));
  // A sound sentence that has lost its $: only a reading that starts again
  // where it should not takes it.
  const Bytes lost = Sentence(TextBytes("HDT,74,T"));
  const Bytes headless(lost.begin() + 1, lost.end());

  // Every byte in place of each digit, in a sentence whose true digit is what
  // a careless reading would take that byte for.
  for (const bool high : {true, false}) {
    ForEachByte(deck, std::string("Every byte in place of the ") + (high ? "high" : "low") + " digit, misread",
                AllBytes(), 64,
              [&](std::uint8_t byte) {
                Bytes line;
                for (int misread : Misreadings(byte)) {
                  const std::uint8_t sum = static_cast<std::uint8_t>(high ? misread << 4 | 5 : 5 << 4 | misread);
                  Bytes sentence = Sentence(BodyWithSum(sum));
                  sentence[sentence.size() - (high ? 4 : 3)] = byte;
                  line = Join({line, sentence});
                }
                return Join({line, sound});
              });
  }
  // Each byte in place of the $, the *, a digit, the return or the line
  // feed of a sound sentence, or put in as one byte more before a digit or
  // the return; each line goes on with the rest of the sentence, or with a
  // sentence that lost its $ right behind the byte.
  const Bytes base = Sentence(TextBytes("DPT,3,0"));
  const std::size_t star = base.size() - 5;
  const std::vector<std::pair<const char*, std::size_t>> places = {
      {"the $", 0},           {"the *", star},         {"the high digit", star + 1},
      {"the low digit", star + 2}, {"the return", star + 3}, {"the line feed", star + 4}};
  enum class Way { Replace, Insert, CutAfter };
  for (const auto& [what, place] : places) {
    for (const Way way : {Way::Replace, Way::Insert, Way::CutAfter}) {
      if (way == Way::Insert && (place <= star || place > star + 3)) continue;
      const char* how = way == Way::Insert ? "put in before " : "in place of ";
      const char* then = way == Way::CutAfter ? ", a sentence without its $ right behind" : "";
      ForEachByte(deck, std::string("Each byte ") + how + what + then, kSentenceBytes, 64,
                  [&, place = place, way](std::uint8_t byte) {
                    Bytes line = base;
                    if (way == Way::Insert) {
                      line.insert(line.begin() + static_cast<std::ptrdiff_t>(place), byte);
                    } else {
                      line[place] = byte;
                    }
                    if (way == Way::CutAfter) line.resize(place + 1);
                    return Join({line, headless, sound});
                  });
    }
  }
  // A wrong checksum, then each byte: a sentence without its $, or more
  // digits and a return.
  Bytes wrong(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(star + 3));
  wrong[star + 2] = HexDigit(Xor(TextBytes("DPT,3,0")) + 1);
  ForEachByte(deck, "Each byte after a wrong checksum", kSentenceBytes, 64, [&](std::uint8_t byte) {
    return Join({wrong, {byte}, headless, wrong, {byte, '0', '\r', '\n'}, sound});
  });
  // The forty-first byte: after a line of forty it ends the sentence, or
  // stands in place of the *, or a sentence that lost its $ follows it.
  const Bytes letters = Counting(40, 'A');
  const std::uint8_t sum = Xor(letters);
  ForEachByte(deck, "Each byte after forty characters", kSentenceBytes, 24, [&](std::uint8_t byte) {
    return Join({{'$'}, letters, {byte, HexDigit(sum >> 4), HexDigit(sum), '\r', '\n'}, {'$'}, letters, {byte},
                 headless, sound});
  });
  Test& body = deck.Add("Every byte value inside a sentence");
  Bytes chars;
  for (int value = 0; value < 256; ++value) {
    if (!IsMark(static_cast<std::uint8_t>(value))) chars.push_back(static_cast<std::uint8_t>(value));
  }
  std::int32_t at = 4;
  for (std::size_t from = 0; from < chars.size(); from += 40) {
    const Bytes part(chars.begin() + static_cast<std::ptrdiff_t>(from),
                     chars.begin() + static_cast<std::ptrdiff_t>(std::min(from + 40, chars.size())));
    body.Rx(at, Hex(Sentence(part)), kSounderGap);
    at += 500;
  }
  Test& limit = deck.Add("Each mark and a letter after 39, 40 and 41 characters");
  at = 4;
  for (std::size_t n : {39, 40, 41}) {
    const Bytes text = Counting(n, 'a');
    for (const Bytes& after : {Bytes{'*'}, Bytes{'$'}, Bytes{'\r'}, Bytes{'A'}}) {
      const std::uint8_t check = Xor(text);
      const Bytes line =
          Join({{'$'}, text, after, {HexDigit(check >> 4), HexDigit(check), '\r', '\n'}, headless, sound});
      limit.Rx(at, Hex(line), kSounderGap);
      at += static_cast<std::int32_t>(line.size()) * kSounderGap + 50;
    }
  }
  Test& marks = deck.Add("A $, a * and a return at every place of a sentence");
  at = 4;
  const Bytes heading = Sentence(TextBytes("GPHDT,274.07,T"));
  for (std::uint8_t mark : {'$', '*', '\r'}) {
    for (std::size_t place = 1; place < heading.size(); ++place) {
      Bytes line = heading;
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(place), mark);
      line = Join({line, headless, heading});
      marks.Rx(at, Hex(line), kSounderGap);
      at += static_cast<std::int32_t>(line.size()) * kSounderGap + 50;
    }
  }
  Test& bursts = deck.Add("Bursts of long and empty sentences");
  Bytes burst;
  for (int i = 0; i < 6; ++i) burst = Join({burst, Sentence(Counting(40, static_cast<std::uint8_t>('A' + i)))});
  bursts.Rx(4, Hex(burst), kSounderGap);
  Bytes empties;
  for (std::size_t n : {0, 0, 1, 0, 39, 0, 40, 0, 0}) empties = Join({empties, Sentence(Counting(n, '0'))});
  bursts.Rx(static_cast<std::int32_t>(burst.size()) * kSounderGap + 100, Hex(empties), kSounderGap);
  // What the mutant programs found beyond the lines above: a sentence that
  // ends at its return with no line feed and is followed at once by digits
  // and a return (a reading that goes on with the digits after handing over
  // takes it again), and a return inside a sentence read as a digit.
  Test& found = deck.Add("Digits after a sound sentence, and a return in place of the *");
  found.Rx(4, Hex(Join({Sentence({}, {'\r'}), TextBytes("00\r\n"), Sentence(TextBytes("A"), {'\r'}),
                        TextBytes("01\r\n"), sound})),
           kSounderGap);
  const Bytes high = BodyWithSum(0xD5);
  found.Rx(400, Hex(Join({{'$'}, high, TextBytes("\r5\r\n"), sound})), kSounderGap);
  deck.Reseed("A night at anchor: sentences back to back, noise in the digits, and damaged ones in a busy burst", 6);
}

// A message of two bytes or more goes out whole with its CRC, low byte
// first; an empty message and a lone byte send nothing.
void ModbusDeck(StressDeck& deck) {
  deck.SetMaxTicks(160000);
  Test& alone = deck.Add("Every byte value alone, each before a request");
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t v = static_cast<std::uint8_t>(value);
    alone.Host(Hex({v})).Host(Hex({0x01, v}));
  }
  Test& places = deck.Add("Every byte value first, second and last");
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t v = static_cast<std::uint8_t>(value);
    places.Host(Hex({v, 0x03})).Host(Hex({0x11, v})).Host(Hex({0x11, 0x03, 0x00, v}));
  }
  deck.Add("Every byte value in one request").Host(Hex(AllBytes())).Host(Hex(Join({{0xFF}, AllBytes()})));
  Test& empty = deck.Add("Empty messages and lone bytes after every length");
  for (std::size_t n = 0; n <= 9; ++n) {
    empty.Host(Hex(Counting(n, 0xFC))).Host(Text(""));
    empty.Host(Hex(Repeat(0xFF, n))).Host(Text("")).Host(Text(""));
    empty.Host(Hex(Counting(n, 0x00))).Host(Hex({0xFF}));
    empty.Host(Hex(Counting(n, 0x7F))).Host(Hex({0x00})).Host(Text(""));
  }
  empty.Host(Hex(Counting(254, 0x01))).Host(Text("")).Host(Hex({0x01})).Host(Hex(Repeat(0xFF, 254)));
  // CRC values a card may take for marks of its own: the start value, 0,
  // -1's low byte and the top bit alone, reached inside a request, and the
  // same values as the CRC that goes out.
  Test& states = deck.Add("CRC values with a meaning inside and at the end of requests");
  for (std::uint16_t state : {0xFFFF, 0x0000, 0x00FF, 0xFF00, 0x8000, 0x0001, 0xA001}) {
    states.Host(Hex(RequestThroughState({0x01, 0x03}, state, 4)));
    states.Host(Hex(RequestThroughState({0x01, 0x03}, state, 8)));
    states.Host(Hex(RequestThroughState({0xFF}, state, 3)));
  }
  Test& late = deck.Add("Requests, lone bytes and empty messages that come late");
  std::int32_t at = 0;
  for (const Bytes& message :
       {Bytes{}, Bytes{0x05}, Bytes{0x05, 0x07}, Bytes{}, Bytes{0xFF, 0xFF, 0xFF}, Bytes{0xFF}}) {
    at += 300;
    late.HostAt(at, Hex(message));
  }
  deck.Reseed("Random requests, a lone byte between them", 6);
}


// The log goes out in blocks of 16 after a fresh NAK, the last filled with
// SUB; a NAK sends a block again; the EOT goes until it is acknowledged.
void XmodemSendDeck(StressDeck& deck) {
  deck.SetMaxTicks(7000);
  const auto log = [](Test& test, std::int32_t at, const Bytes& bytes) -> Test& {
    return test.HostAt(at, Hex(bytes));
  };
  // Every byte value at every place of a block: the 256 values in order from
  // each of 0 to 15.
  for (int shift = 0; shift < 16; ++shift) {
    const Bytes bytes = Counting(256, static_cast<std::uint8_t>(shift));
    log(deck.Add("Every byte value, starting at " + ByteText(bytes[0])), 0, bytes);
  }
  // Every length up to three blocks, each ending on bytes with a meaning.
  const Bytes endings = {0x1A, 0xFF, 0x00, 0x01, 0x04, 0x06, 0x15};
  for (std::size_t n = 0; n <= 49; ++n) {
    Bytes bytes = Counting(n, 0x0E);
    if (n > 0) bytes.back() = endings[n % endings.size()];
    log(deck.Add("A log of " + std::to_string(n) + " bytes"), static_cast<std::int32_t>(n % 11), bytes);
  }
  // A last block of fill alone, and of fill and data.
  for (std::size_t n : {1, 15, 16, 17, 31, 32}) {
    log(deck.Add(std::to_string(n) + " bytes of SUB"), 0, Repeat(0x1A, n));
  }
  // Sums of 0 and $FF, and one that carries far past a byte.
  log(deck.Add("Blocks that add up to 0, $FF and past a byte"), 0, BlocksWithEdgeSums());
  // The log at every tick from before the archive is ready to the latest
  // the text allows, 50 ticks after its first NAK, with NAKs piled up in the
  // receive buffer: a card that sends without a fresh NAK meets one that is
  // already on its way.
  for (std::int32_t at = 0; at <= 54; ++at) {
    const std::string when = "at tick " + std::to_string(at);
    log(deck.Add("A log of 17 bytes " + when), at, Counting(17, 0x30));
    log(deck.Add("An empty log " + when), at, {});
    if (at % 3 == 0) log(deck.Add("A log of 2 bytes " + when), at, {0x1A, 0xFF});
  }
  // Every answer at every try: each order of ACKs and NAKs to the packets
  // of a log of three blocks.
  for (int plan = 0; plan < 64; ++plan) {
    std::vector<std::string> steps;
    std::string name;
    for (int step = 0; step < 6; ++step) {
      const bool nak = (plan >> step & 1) != 0;
      steps.push_back(nak ? "garble" : "ok");
      name += nak ? 'N' : 'A';
    }
    log(deck.Add("Three blocks answered " + name), 9, Counting(40, 0xE0)).Plan(steps);
  }
  deck.Reseed("A binary log", 6);
}


// Every sound block is handed over once and acknowledged, a damaged one
// refused with NAK, a copy of the last block acknowledged alone, and every
// EOT acknowledged, each answer within 104 ticks of the packet's last byte.
void XmodemReceiveDeck(StressDeck& deck) {
  deck.SetMaxTicks(9000);
  const auto file = [&deck](const std::string& name, const Bytes& bytes) -> Test& {
    return deck.Add(name).Sends(Hex(bytes));
  };
  for (int shift = 0; shift < 16; ++shift) {
    const Bytes bytes = Counting(256, static_cast<std::uint8_t>(shift));
    file("Every byte value, starting at " + ByteText(bytes[0]), bytes);
  }
  deck.Add("An empty file");
  for (std::size_t n : {1, 15, 16, 17, 32, 33}) file("A file of " + std::to_string(n) + " bytes", Counting(n, 0xF8));
  file("Blocks that add up to 0, $FF and past a byte", BlocksWithEdgeSums());
  // Every answer the logger can meet, at every try and each before another:
  // on block 1, then on the last of three blocks, then on the EOT.
  const std::vector<std::string> steps = {"ok",
                                          "lose_reply",
                                          "garble",
                                          "garble_number",
                                          "garble_pair",
                                          "garble_number:1",
                                          "garble_number:3",
                                          "garble_number:128",
                                          "garble_number:255",
                                          "garble_down:1",
                                          "garble_pair_down:1",
                                          "drop"};
  const Bytes three = Counting(40, 0x01);
  for (const std::string& first : steps) {
    for (const std::string& second : steps) {
      file(first + ", then " + second, three).Plan({first, second, "ok", "lose_reply", "ok"});
    }
    file("The last block " + first, three).Plan({"ok", "ok", first, "lose_reply", "ok"});
    file("Two blocks, then EOT " + first, Counting(32, 0x02)).Plan({"ok", "ok", "lose_reply", first, "ok"});
  }
  // Blocks whose sum is a start byte (EOT, SOH) or whose number is one,
  // damaged in the number, in the data and in both: a card that lets a
  // damaged block go by a byte short, or stops reading it early, takes a
  // byte of it for the start of the next packet.
  for (const std::uint8_t start : {0x04, 0x01}) {
    Bytes block = Repeat(0, 16);
    block[15] = start;
    for (const char* step : {"garble", "garble_number", "garble_number:5", "garble_number:255", "garble_pair",
                             "garble_down:1", "garble_pair_down:1"}) {
      file("A block whose sum is " + ByteText(start) + ", " + step, Join({block, Repeat(start, 16), {start}}))
          .Plan({step, "ok", step, "ok", "ok", "ok"});
    }
  }
  deck.Reseed("A binary file", 6);
}


// Readings go out as house frames inside sessions opened with ENQ and closed
// with EOT; each frame carries the bit of its place in the session, a frame
// goes again on NAK within 8 ticks and after silence 30 to 40 ticks after its
// last byte, and an answer with the other bit is passed over.
void LastCallDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  const auto session = [&deck](const std::string& name, const std::vector<Bytes>& messages) -> Test& {
    Test& test = deck.Add(name);
    std::int32_t frames = 0;
    for (const Bytes& message : messages) {
      test.Host(Hex(message));
      frames += message.empty() ? 0 : 1;
    }
    return test.Peer("frames", JsonValue::FromNumber(frames));
  };
  std::vector<Bytes> every_byte = AllBytesIn(16);
  every_byte.push_back({});
  session("Every byte value in readings of 16", every_byte);
  std::vector<Bytes> lengths;
  for (std::size_t n = 1; n <= 16; ++n) {
    lengths.push_back(Counting(n, 0xC1));
    lengths.push_back({});
    if (n % 4 == 0) lengths.push_back({});
  }
  session("Every length, each in a session of its own, and closes while closed", lengths);
  session("Empty messages first, between sessions and last",
          {{}, {}, {0x05}, {}, {}, {}, {0x04}, {0x06, 0x15}, {}, {}});
  // Every answer a frame can meet, each before every other: on the first
  // frame of a session, and on its last before the close. The stray answer
  // carries the bit the card is not waiting for: after an ACK in time the
  // second answer is the second frame's, with bit 1.
  const std::vector<std::string> answers = {"ack",  "ack_late", "ack_stale", "nak",
                                            "garble", "drop",    "lost_ack",  "noise"};
  const std::vector<Bytes> readings = {TextBytes("PIER 1"), TextBytes("PIER 2 FULL 16 B"), TextBytes("P"), {}};
  for (const std::string& first : answers) {
    for (const std::string& second : answers) {
      // After an ACK held up, the town hall has the frame: it acknowledges
      // the copy too. Any other answer to the copy would ask for a third
      // send that the first ACK, already in, has made needless.
      if (first == "ack_stale" && second != "ack" && second != "ack_late") continue;
      const bool moved_on = first == "ack" || first == "ack_late";
      session(first + ", then " + second, readings)
          .Peer("noise", Text(moved_on ? "06 00" : "06 01"))
          .Plan({first, second, "ack", "ack", "ack"});
    }
    const std::string then = first == "ack_stale" ? "ack" : "nak";
    session("The last frame: " + first + ", then " + then, readings)
        .Peer("noise", Text("06 01"))
        .Plan({"ack", "ack", first, then, "ack"});
    session("The second frame: " + first, readings).Peer("noise", Text("15 00")).Plan({"ack", first, "ack", "ack"});
  }
  // Every fate of the answers to ENQ and EOT in one session, then in the
  // next: an ENQ's ACK can be lost, an EOT's lost or held up, and a held-up
  // ACK comes just ahead of the answer to the repeat. The town hall counts
  // the transfer done at an EOT answered once before, so a close held up
  // is followed by another session, as in the ticket.
  const std::vector<std::vector<std::string>> enqs = {{"ok"}, {"lost", "ok"}, {"lost", "lost", "ok"}};
  const std::vector<std::vector<std::string>> eots = {{"ok"}, {"lost", "ok"}, {"held", "ok"}, {"lost", "held", "ok"}};
  const auto fates = [](const std::vector<std::string>& steps) {
    std::string text;
    for (const std::string& step : steps) text += (text.empty() ? "" : " ") + step;
    return text;
  };
  for (const auto& enq : enqs) {
    for (const auto& eot : eots) {
      for (const bool first : {true, false}) {
        const std::vector<std::string>& enq1 = first ? enq : enqs[1];
        const std::vector<std::string>& eot1 = first ? eot : eots[2];
        const std::vector<std::string>& enq2 = first ? enqs[0] : enq;
        const std::vector<std::string>& eot2 = first ? eots[2] : eot;
        std::vector<std::string> plan;
        for (const auto* part : {&enq1, &eot1, &enq2, &eot2}) plan.insert(plan.end(), part->begin(), part->end());
        // A third session whose answers all come: the test's last close.
        session("ENQ " + fates(enq1) + ", EOT " + fates(eot1) + "; ENQ " + fates(enq2) + ", EOT " + fates(eot2),
                {{'A'}, {}, {'B'}, {}, {'C'}, {}})
            .Peer("answer_plan", Strings(plan));
      }
    }
  }
  deck.KeepAll();
  deck.Reseed("The last readings: a close held up, then a new session whose ENQ is answered only the second time", 6);
}

}  // namespace tb::stress
