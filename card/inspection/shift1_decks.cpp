// Stress decks of shift 1: bytes in and out.
#include <string>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"

namespace tb::stress {
namespace {

// Bytes with a meaning in the first shift: the end of a message (-1 reads as
// $FF), the fill ($00), the line ends, the top bit, the setting code ESC,
// the space and the edges of the small letters.
const Bytes kMeaningful = {0x00, 0x01, 0x0A, 0x0D, 0x1B, 0x20, 0x40, 0x41, 0x5A, 0x5B,
                           0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xE1, 0xFA, 0xFE, 0xFF};

}  // namespace

// No input reaches the card: the one case is the shipping test.
void CarrierCheckDeck(StressDeck& deck) { deck.Keep("Line up"); }

// Every byte comes back as it came, keyed bytes within 4 ticks.
void LoopbackDeck(StressDeck& deck) {
  deck.SetMaxTicks(4000);
  deck.Add("Every byte value, three ticks apart").Rx(2, Hex(AllBytes()), 3);
  Test& keyed = deck.Add("Every byte value as a key");
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t key = static_cast<std::uint8_t>(value);
    keyed.RxTimed(5 + 8 * value, Hex({key}), "key " + ByteText(key), 4);
  }
  Test& apart = deck.Add("Keys one to five ticks apart");
  for (int gap = 1; gap <= 5; ++gap) {
    apart.RxTimed(50 * gap, Hex({0x00}), "key $00", 4).RxTimed(50 * gap + gap, Hex({0xFF}), "key $FF behind it", 4);
  }
  Test& bursts = deck.Add("Bursts of 1 to 16");
  for (int n = 1; n <= 16; ++n) bursts.Rx(60 * n, Hex(Counting(static_cast<std::size_t>(n), 0xF8)));
  deck.Reseed("Noise", 6);
}

// Every byte goes out but the -1 that ends a message.
void UplinkDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  Test& alone = deck.Add("Every byte value as a message of its own");
  for (int value = 0; value < 256; ++value) alone.Host(Hex({static_cast<std::uint8_t>(value)}));
  Test& edges = deck.Add("Every byte value first and last");
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t v = static_cast<std::uint8_t>(value);
    edges.Host(Hex({v, 'X'})).Host(Hex({'X', v}));
  }
  Test& empty = deck.Add("Empty messages after every length");
  for (std::size_t n = 0; n <= 12; ++n) {
    empty.Host(Hex(Repeat(0xFF, n))).Host(Text(""));
    empty.Host(Hex(Counting(n, 0xFA))).Host(Text("")).Host(Text(""));
  }
  Test& late = deck.Add("Messages and empty ones that come late");
  int at = 0;
  for (std::uint8_t value : kMeaningful) {
    at += 40;
    late.HostAt(at, Hex({value, value}));
    late.HostAt(at + 15, Text(""));
  }
  deck.Reseed("Random receipt", 6);
}

// Every $00 is dropped, every other byte goes to the host.
void DownlinkDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.Add("Every byte value").Rx(3, Hex(AllBytes()), 3);
  const Bytes between = ForEveryByte([](std::uint8_t byte) { return Bytes{0x00, byte}; });
  deck.Add("Every byte value between zeros").Rx(3, Hex(Join({between, {0x00}})), 3);
  Test& runs = deck.Add("Runs of zeros first, between and last");
  for (std::size_t n = 1; n <= 20; ++n) {
    runs.Rx(static_cast<std::int32_t>(100 * n), Hex(Join({Repeat(0x00, n), {0x30}, Repeat(0x00, n), {0xFF},
                                                          Repeat(0x00, n)})),
            2);
  }
  deck.Reseed("Stormy", 6);
}

// Each code is a field of exactly eight bytes: padded, or cut and read to
// its end; an empty code is eight spaces.
void FixedWidthDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  Test& lengths = deck.Add("Every length, then an empty code");
  for (std::size_t n = 0; n <= 17; ++n) lengths.Host(Hex(Counting(n, 'A'))).Host(Text(""));
  Test& twice = deck.Add("Every length twice in a row");
  for (std::size_t n = 0; n <= 17; ++n) twice.Host(Hex(Counting(n, 'a'))).Host(Hex(Counting(n, '0')));
  Test& bytes = deck.Add("Bytes with a meaning at the edges of the field");
  for (std::uint8_t value : kMeaningful) {
    bytes.Host(Hex({value}));
    bytes.Host(Hex(Join({Counting(7, 'K'), {value}})));
    bytes.Host(Hex(Join({Counting(8, 'K'), {value}})));
    bytes.Host(Hex(Join({Counting(8, 'K'), {value, value}})));
  }
  Test& late = deck.Add("Codes and empty codes that come late");
  for (std::size_t n = 0; n <= 10; ++n) {
    late.HostAt(static_cast<std::int32_t>(60 * n + 30), Hex(Counting(n, 'M')));
    late.HostAt(static_cast<std::int32_t>(60 * n + 50), Text(""));
  }
  deck.Reseed("Ledger", 6);
}

// a to z become capitals, everything else passes, and the byte after an ESC
// passes whatever it is.
void SignWriterDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.Add("Every byte value").Rx(3, Hex(AllBytes()), 6);
  const Bytes after_esc = ForEveryByte([](std::uint8_t byte) { return Bytes{0x1B, byte}; });
  deck.Add("Every byte value after an ESC").Rx(3, Hex(after_esc), 6);
  Test& before_letter = deck.Add("Every byte value before a small letter");
  for (int value = 0; value < 256; ++value) before_letter.Rx(3 + 20 * value, Hex({static_cast<std::uint8_t>(value), 'q'}), 6);
  Test& runs = deck.Add("ESCs in a row, first and last");
  for (std::size_t n = 1; n <= 5; ++n) {
    runs.Rx(static_cast<std::int32_t>(150 * n), Hex(Join({Repeat(0x1B, n), TextBytes("az")})), 6);
  }
  runs.Rx(900, Hex({'m', 0x1B}), 6);
  deck.Add("An ESC last of all").Rx(3, Hex({'q', 0x1B, 0x1B, 'q', 0x1B}), 6);
  // Notices as long and as close as head office sends them: 80 bytes, then
  // 80 ticks of rest.
  Test& notices = deck.Add("Long notices of small letters, each rest as short as it may be");
  const Bytes letters = ForEveryByte(
      [](std::uint8_t byte) { return byte < 80 ? Bytes{static_cast<std::uint8_t>('a' + byte % 26)} : Bytes{}; });
  std::int32_t at = 3;
  for (const Bytes& notice : {letters, Repeat('z', 80), Repeat('a', 80), Join({Repeat('m', 78), {0x1B, 'b'}}),
                              Join({{0x1B, 'y'}, Repeat('q', 78)}), letters}) {
    notices.Rx(at, Hex(notice), 6);
    at += 6 * static_cast<std::int32_t>(notice.size() - 1) + 80;
  }
  deck.Reseed("Notice", 6);
}

}  // namespace tb::stress
