// Stress decks of shift 2: length, sync and checksums.
#include <string>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"

namespace tb::stress {
namespace {

// The 256 byte values in messages of 16.
std::vector<Bytes> AllBytesBySixteen() {
  std::vector<Bytes> parts;
  const Bytes all = AllBytes();
  for (std::size_t at = 0; at < all.size(); at += 16) parts.emplace_back(all.begin() + at, all.begin() + at + 16);
  return parts;
}

}  // namespace

// A length byte, then the message; a message is at most 16 bytes and may be
// empty.
void LengthPrefixDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  Test& lengths = deck.Add("Every length, then an empty message");
  for (std::size_t n = 0; n <= 16; ++n) lengths.Host(Hex(Counting(n, 0xF8))).Host(Text(""));
  for (std::size_t n = 16; n <= 16; --n) lengths.Host(Hex(Repeat(0xFF, n)));
  Test& bytes = deck.Add("Every byte value, and full messages in a row");
  for (const Bytes& part : AllBytesBySixteen()) bytes.Host(Hex(part));
  bytes.Host(Text("")).Host(Text("")).Host(Hex({0x10})).Host(Hex({0xFF})).Host(Hex({0x00}));
  Test& late = deck.Add("Messages that come late");
  for (std::size_t n = 0; n <= 16; n += 4) {
    late.HostAt(static_cast<std::int32_t>(100 * n + 40), Hex(Counting(n, '0')));
    late.HostAt(static_cast<std::int32_t>(100 * n + 90), Text(""));
  }
  deck.Reseed("Busy night", 6);
}

// The message bytes of each frame and a CR; a CR inside is a space.
void UnpackDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  Test& lengths = deck.Add("Every length to 20, then longer ones");
  std::int32_t at = 4;
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 32, 40, 64, 128, 255}) {
    const Bytes payload = Join({Repeat(0x0D, n % 3 == 0 ? 1 : 0), Counting(n, 0xF0)});
    lengths.Rx(at, Frame(Hex(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n)))), 4);
    at += static_cast<std::int32_t>(4 * n + 20);
  }
  Test& bytes = deck.Add("Every byte value");
  std::vector<JsonValue> frames;
  for (const Bytes& part : AllBytesBySixteen()) frames.push_back(Frame(Hex(part)));
  bytes.Rx(4, Concat(frames), 4);
  Test& returns = deck.Add("Returns first, last, alone and twice");
  returns.Rx(4, Concat({Frame(Hex({0x0D})), Frame(Hex({0x0D, 0x0D})), Frame(Hex({0x0D, 'A', 0x0D})),
                        Frame(Hex({'B', 0x0D})), Frame(Hex({0x0D, 'C'})), Frame(Hex({0x0D, 0x00, 0x0D, 0x0D}))}),
             4);
  Test& empty = deck.Add("Empty frames in a row");
  empty.Rx(4, Concat({Frame(Text("")), Frame(Text("")), Frame(Text("X")), Frame(Text("")), Frame(Text("")),
                      Frame(Text("")), Frame(Hex({0x00})), Frame(Text(""))}),
           4);
  // Returns packed as tightly as Control sends them: 32 between two pauses
  // of 32 ticks.
  Test& packed = deck.Add("Frames packed with returns, each pause as short as it may be");
  const auto frame = [](const Bytes& message) { return Join({{static_cast<std::uint8_t>(message.size())}, message}); };
  Bytes ones;
  for (int i = 0; i < 32; ++i) ones = Join({ones, frame({0x0D})});
  at = 4;
  for (const Bytes& burst :
       {frame(Repeat(0x0D, 32)), frame(Join({Counting(223, 0x0E), Repeat(0x0D, 32)})), ones,
        frame(Join({Repeat(0x0D, 31), Counting(40, 'A'), {0x0D}})),
        Join({frame(Repeat(0x0D, 16)), frame({}), frame(Repeat(0x0D, 16))})}) {
    packed.Rx(at, Hex(burst), 4);
    at += 4 * static_cast<std::int32_t>(burst.size() - 1) + 32;
  }
  deck.Reseed("Rush hour", 6);
}

// Hunt for $16 $02 through static; the length decides where a frame ends.
void SyncHuntDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.Add("Every byte value as static").Rx(4, Concat({Hex(AllBytes()), Frame(Text("OK"))}), 4);
  const Bytes after = ForEveryByte([](std::uint8_t byte) { return byte == 0x02 ? Bytes{} : Bytes{0x16, byte}; });
  deck.Add("Every byte after a lone $16").Rx(4, Concat({Hex(after), Frame(Text("END"))}), 4);
  const Bytes before = ForEveryByte(
      [](std::uint8_t byte) { return byte == 0x16 ? Bytes{} : Bytes{byte, 0x02, byte, byte, 0x02}; });
  deck.Add("Every byte before a $02").Rx(4, Concat({Hex(before), Frame(Text("LAST"))}), 4);
  Test& lengths = deck.Add("Length bytes with a meaning, and sync inside");
  std::vector<JsonValue> frames;
  for (std::size_t n : {0, 1, 2, 3, 13, 15, 16, 17, 22, 40}) {
    frames.push_back(Frame(Hex(Join({{0x16, 0x02}, Counting(n, 0x10)}))));
    frames.push_back(Hex({0x16, 0x16}));
    frames.push_back(Frame(Hex(Counting(n, 0x02))));
  }
  lengths.Rx(4, Concat(frames), 4);
  Test& starts = deck.Add("False starts before a frame");
  std::vector<JsonValue> falses;
  for (std::size_t n = 1; n <= 5; ++n) {
    falses.push_back(Hex(Repeat(0x16, n)));
    falses.push_back(Frame(Hex({static_cast<std::uint8_t>(n)})));
    falses.push_back(Hex({0x02, 0x16, 0x00, 0x16}));
    falses.push_back(Frame(Text("")));
  }
  starts.Rx(4, Concat(falses), 4);
  // The hunt resumes after a frame: a message that ends in $16, then static
  // that starts with $02 and a length.
  std::vector<JsonValue> ends;
  for (std::size_t n : {1, 2, 16, 40}) {
    ends.push_back(Frame(Hex(Join({Counting(n - 1, 'A'), {0x16}}))));
    ends.push_back(Hex({0x02, 0x02, 'N', 'O'}));
  }
  ends.push_back(Frame(Text("LAST")));
  deck.Add("Messages ending in $16, static with $02 after them").Rx(4, Concat(ends), 4);
  deck.Reseed("Quarry day", 6);
}

// Frames of at most 16 bytes with the sum of their message; a full frame is
// followed by the rest, and an order of a multiple of 16 by an empty frame.
void ChecksumDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  Test& lengths = deck.Add("Every length to 49, then an empty order");
  for (std::size_t n = 0; n <= 49; ++n) lengths.Host(Hex(Counting(n, 0xC1))).Host(Text(""));
  Test& bytes = deck.Add("Every byte value, and sums that wrap");
  for (const Bytes& part : AllBytesBySixteen()) bytes.Host(Hex(part));
  bytes.Host(Hex(Repeat(0xFF, 17))).Host(Hex(Repeat(0x80, 2))).Host(Hex({0xC1, 0x3F})).Host(Hex(Repeat(0xC1, 32)));
  Test& late = deck.Add("Orders that come late");
  for (std::size_t n : {0, 15, 16, 17, 32}) {
    late.HostAt(static_cast<std::int32_t>(10 * n + 40), Hex(Counting(n, 0xF0)));
  }
  late.HostAt(1000, Text(""));
  deck.Reseed("Morning orders", 6);
}

// Sound frames go to the host; damaged ones, and lengths over 16 at once,
// give nothing, and the hunt for $C1 starts from the next byte. The
// depository pauses after each frame, as the text says.
void ChecksumGateDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  Test& damage = deck.Add("Damage at every position of a frame");
  std::int32_t at = 4;
  for (const Bytes& payload : {Bytes{}, Bytes{'D'}, TextBytes("BOX 21"), Counting(16, 'a')}) {
    const int size = static_cast<int>(payload.size()) + 3;
    for (int position = 0; position < size; ++position) {
      // The depository's pause grows by 8 ticks a message byte.
      const std::int32_t pause = 8 * static_cast<std::int32_t>(payload.size());
      damage.Rx(at, Frame(Hex(payload), {position}), 3);
      damage.Rx(at + 3 * size + pause + 60, Frame(Hex(payload)), 3);
      at += 6 * size + 2 * pause + 200;
    }
  }
  Test& lengths = deck.Add("Lengths over 16 with a frame inside");
  at = 4;
  for (std::uint8_t length : {17, 18, 26, 32, 0x41, 0xC1, 0xFF}) {
    lengths.Rx(at, Concat({Hex({0xC1, length}), Frame(Text("IN"))}), 3);
    lengths.Rx(at + 60, Frame(Text("NEXT")), 3);
    at += 120;
  }
  Test& bytes = deck.Add("Every byte value, and check bytes with a meaning");
  at = 4;
  for (const Bytes& part : {Counting(16, 0x00), Counting(16, 0x10), Counting(16, 0x20), Counting(16, 0x30),
                            Counting(16, 0x40), Counting(16, 0x50), Counting(16, 0x60), Counting(16, 0x70),
                            Counting(16, 0x80), Counting(16, 0x90), Counting(16, 0xA0), Counting(16, 0xB0),
                            Counting(16, 0xC0), Counting(16, 0xD0), Counting(16, 0xE0), Counting(16, 0xF0),
                            Bytes{0xC1}, Bytes{0x40, 0x81}, Bytes{0x80, 0x7F}, Bytes{0x0D}, Bytes{0xFF}}) {
    bytes.Rx(at, Frame(Hex(part)), 3);
    at += 220;
  }
  Test& empty = deck.Add("An empty frame after each sum");
  at = 4;
  for (const Bytes& part : {Bytes{0x01}, Bytes{0xFF}, Bytes{0x80, 0x80}, TextBytes("HB")}) {
    empty.Rx(at, Frame(Hex(part)), 3).Rx(at + 60, Frame(Text("")), 3).Rx(at + 90, Frame(Text(""), {2}), 3);
    at += 150;
  }
  // Where the hunt resumes: a frame, sound or dropped, with $C1 at a byte
  // the hunt passes over, or with a frame behind its impossible length, then
  // a sound frame after the depository's pause.
  Test& resume = deck.Add("Frames with $C1 inside, sound and damaged, each followed by a frame");
  at = 4;
  const auto dropped = [&resume, &at](const Bytes& frame) {
    const std::int32_t end = at + 3 * static_cast<std::int32_t>(frame.size());
    // The depository's pause: 24 ticks and 8 a message byte, which 8 ticks
    // a byte of the whole frame covers; NEXT's own pause is 56 ticks.
    const std::int32_t pause = 8 * static_cast<std::int32_t>(frame.size());
    resume.Rx(at, Hex(frame), 3).Rx(end + pause, Frame(Text("NEXT")), 3);
    at = end + pause + 80;
  };
  for (std::size_t size : {2, 3, 16}) {
    for (std::size_t damaged : DamageToTry(deck, size)) {
      for (const SyncInside& frame : SyncAtEachByte(deck, 'R', size, damaged)) dropped(frame.arrived);
    }
  }
  for (std::uint8_t length : {0x11, 0xC1, 0xFF}) {
    for (const Bytes& payload : {Bytes{}, TextBytes("OK"), Counting(14, 'a')}) {
      dropped(FrameBehindLength(deck, length, payload));
    }
  }
  Bytes noise;
  for (int value = 0; value < 256; ++value) {
    if (value != 0xC1) noise.push_back(static_cast<std::uint8_t>(value));
  }
  deck.Add("Idle noise of every byte but $C1").Rx(4, Concat({Hex(noise), Frame(Text("AFTER"))}), 3);
  deck.Reseed("Long night", 6);
}

// Seven bits and even parity in bit 7, whatever the top bit was.
void ParityDeck(StressDeck& deck) {
  deck.SetMaxTicks(20000);
  deck.Add("Every byte value in one message").Host(Hex(AllBytes()));
  Test& alone = deck.Add("Every byte value as a message of its own");
  for (int value = 255; value >= 0; --value) alone.Host(Hex({static_cast<std::uint8_t>(value)}));
  Test& empty = deck.Add("Empty messages in a row and late");
  empty.Host(Text("")).Host(Text("")).Host(Hex({0x7F})).Host(Text("")).HostAt(300, Text("")).Host(Hex({0x80}));
  deck.Reseed("Late edition", 6);
}

}  // namespace tb::stress
