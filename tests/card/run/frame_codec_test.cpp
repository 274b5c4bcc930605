/*
 * Checks the frame code from the bottom up: check values over plain bytes, whole encoded frames, a
 * receiver fed one byte at a time, and the labels given to captured bytes. MakeFormat builds the
 * layout that the encoder, the receiver and the annotator all read, so one set of fields decides
 * what each of them writes or expects. PushAll feeds a receiver and keeps one result per byte,
 * which lets a test see on which byte a frame ends. A receiver carries its partial match and its
 * last frame from push to push, so the order of the bytes and of Reset calls matters.
 */
#include "card/run/frame_codec.h"

#include <string>

#include <gtest/gtest.h>

namespace tb {
namespace {

// A typo in a literal fails the calling test with the text in the message, but the helper still
// returns the bytes parsed up to that point.
Bytes Hex(const char* text) {
  Bytes out;
  EXPECT_TRUE(ParseHexBytes(text, out)) << text;
  return out;
}

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FrameCodec, CheckValues) {
  const Bytes digits = Ascii("123456789");
  // The 16-bit, CRC-8, sum and xor results are checked apart from AppendCheck, so a wrong value
  // here is an arithmetic fault and not one of byte order.
  EXPECT_EQ(Crc16Ccitt(digits), 0x29B1);
  EXPECT_EQ(Crc16Modbus(digits), 0x4B37);
  EXPECT_EQ(Crc8(digits), 0xF4);
  // $31 + $32 + $33 is 49 + 50 + 51 = 150, which is $96; by xor, $31 ^ $32 is $03, and $03 ^ $33
  // is $30.
  EXPECT_EQ(Sum8(Hex("31 32 33")), 0x96);
  EXPECT_EQ(Xor8(Hex("31 32 33")), 0x30);
  // With no input each function returns its starting value: 0 for the sum and the CRC-8, $FFFF for
  // both 16-bit CRCs.
  const Bytes empty;
  EXPECT_EQ(Sum8(empty), 0);
  EXPECT_EQ(Crc8(empty), 0);
  EXPECT_EQ(Crc16Ccitt(empty), 0xFFFF);
  EXPECT_EQ(Crc16Modbus(empty), 0xFFFF);
}

TEST(FrameCodec, AppendCheckOrder) {
  struct Case {
    CheckKind kind;
    const char* data;
    // The bytes expected on the end of an empty buffer, in sending order. Crc16 goes out high byte
    // first, $29B1 as 29 B1, while Crc16Modbus goes out low byte first, $CDC5 as C5 CD. None and a
    // value outside the enum append nothing.
    const char* appended;
  };
  const Case cases[] = {
      {CheckKind::None, "01 02", ""},
      {CheckKind::Sum8, "31 32 33", "96"},
      {CheckKind::Xor8, "31 32 33", "30"},
      {CheckKind::Crc8, "31 32 33 34 35 36 37 38 39", "F4"},
      {CheckKind::Crc16, "31 32 33 34 35 36 37 38 39", "29 B1"},
      {CheckKind::Crc16Modbus, "01 03 00 00 00 0A", "C5 CD"},
      {static_cast<CheckKind>(9), "01", ""},
  };
  for (const Case& c : cases) {
    Bytes out;
    AppendCheck(c.kind, Hex(c.data), out);
    EXPECT_EQ(out, Hex(c.appended)) << c.data;
  }
}

TEST(FrameCodec, CheckKindNames) {
  CheckKind kind = CheckKind::None;
  EXPECT_TRUE(CheckKindFromName("crc16-modbus", kind));
  EXPECT_EQ(kind, CheckKind::Crc16Modbus);
  EXPECT_TRUE(CheckKindFromName("none", kind));
  EXPECT_EQ(kind, CheckKind::None);
  // Sets the kind to something other than None first, so the later comparison can tell an
  // untouched kind from one that a failed lookup reset.
  ASSERT_TRUE(CheckKindFromName("crc16-modbus", kind));
  // Names match exactly: upper case, an extra hyphen, an empty name and a bare prefix are all
  // refused.
  EXPECT_FALSE(CheckKindFromName("CRC16", kind));
  EXPECT_FALSE(CheckKindFromName("crc-16", kind));
  EXPECT_FALSE(CheckKindFromName("", kind));
  EXPECT_FALSE(CheckKindFromName("crc", kind));
  EXPECT_EQ(kind, CheckKind::Crc16Modbus);  // an unknown name leaves the kind as it was
  EXPECT_STREQ(CheckKindName(CheckKind::Crc8), "crc8");
  // The reverse lookup has no failure result, so a value outside the enum reads as "none".
  EXPECT_STREQ(CheckKindName(static_cast<CheckKind>(9)), "none");
}

// Scope 0 makes the check cover the payload alone; scope 1 makes it cover the frame from its first
// byte. A fixed length of 0 means no payload when the layout has no length byte either.
FrameFormat MakeFormat(const char* sync, bool length, bool flags, CheckKind check, std::uint8_t scope,
                   int fixed_length = 0) {
  FrameFormat f;
  f.sync = Hex(sync);
  f.length = length;
  f.flags = flags;
  f.check = check;
  f.check_scope = scope;
  f.fixed_length = fixed_length;
  // Without this the annotator treats the format as no framing at all and only numbers the bytes.
  f.present = true;
  return f;
}

TEST(FrameCodec, EncodeFrame) {
  // The length byte counts the payload only, here 2. With scope 0 the check is $4F + $4B = $9A;
  // sync and length stay out of it.
  EXPECT_EQ(EncodeFrame(MakeFormat("C1", true, false, CheckKind::Sum8, 0), Hex("4F 4B"), 0), Hex("C1 02 4F 4B 9A"));
  // The flags byte sits between length and payload and is not counted in the length, which stays 3
  // for the three payload bytes.
  EXPECT_EQ(EncodeFrame(MakeFormat("C1 67", true, true, CheckKind::Crc16, 1), Hex("48 49 21"), 0x01),
            Hex("C1 67 03 01 48 49 21 07 9E"));
  // A fixed length is not applied when encoding: the payload goes out whole.
  EXPECT_EQ(EncodeFrame(MakeFormat("", false, false, CheckKind::None, 1, 2), Hex("01 02 03"), 0), Hex("01 02 03"));
}

// Returns one result per byte: 0 while a frame is incomplete, 1 on the byte that completes a good
// frame, 2 on the byte that completes one with a wrong check.
std::vector<int> PushAll(FrameReceiver& receiver, const Bytes& bytes) {
  std::vector<int> results;
  for (std::uint8_t b : bytes) results.push_back(receiver.Push(b));
  return results;
}

TEST(FrameReceiver, RepeatedSyncByteRestartsTheMatch) {
  FrameReceiver receiver(MakeFormat("C1 67", true, false, CheckKind::Sum8, 0));
  receiver.Reset();
  // The second C1 is not the 67 the match was waiting for, but it can itself begin a frame.
  // Dropping the match entirely on that byte would lose the frame.
  const std::vector<int> results = PushAll(receiver, Hex("C1 C1 67 02 4F 4B 9A"));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(receiver.payload, Hex("4F 4B"));
  // The capture starts at the C1 that counted, so the earlier one is absent.
  EXPECT_EQ(receiver.raw, Hex("C1 67 02 4F 4B 9A"));
}

TEST(FrameReceiver, ZeroLengthFrames) {
  FrameReceiver none(MakeFormat("C1", true, false, CheckKind::None, 1));
  // With no check to wait for, a length of 0 completes the frame on the length byte. The next
  // frame is then found without a Reset.
  EXPECT_EQ(PushAll(none, Hex("C1 00 C1 00")), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(none.payload.empty());

  FrameReceiver sum(MakeFormat("C1", true, false, CheckKind::Sum8, 0));
  // An empty payload still owes its check byte, and the sum of nothing is 0.
  EXPECT_EQ(PushAll(sum, Hex("C1 00 00")), (std::vector<int>{0, 0, 1}));

  // After a flags byte, a zero length goes straight to the check.
  FrameReceiver flagged(MakeFormat("C1", true, true, CheckKind::None, 1));
  EXPECT_EQ(PushAll(flagged, Hex("C1 00 07")), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(flagged.flags_byte, 0x07);
  EXPECT_TRUE(flagged.payload.empty());
}

TEST(FrameReceiver, WrongCheckReturnsTwoAndHuntsAgain) {
  FrameReceiver receiver(MakeFormat("C1", true, true, CheckKind::Crc16, 1));
  // Encoded from the receiver's own format, so both sides agree: C1, length 2, flags 07, two
  // payload bytes and two CRC bytes, 7 bytes in all.
  const Bytes good = EncodeFrame(receiver.format, Hex("41 42"), 0x07);
  Bytes bad = good;
  bad.back() ^= 0xFF;
  Bytes stream = bad;
  stream.push_back(0x55);  // noise between frames
  stream.insert(stream.end(), good.begin(), good.end());
  const std::vector<int> results = PushAll(receiver, stream);
  // The failure is reported on the seventh byte, the last of the bad frame, and not earlier.
  EXPECT_EQ(results[bad.size() - 1], 2);
  EXPECT_EQ(results.back(), 1);
  int completed = 0;
  // Counts results other than 0. Exactly two proves that neither the noise byte nor a byte inside
  // a frame was reported as an end.
  for (int r : results) completed += r != 0;
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(receiver.flags_byte, 0x07);
  EXPECT_EQ(receiver.payload, Hex("41 42"));
}

TEST(FrameReceiver, FixedLengthWithoutSync) {
  FrameReceiver receiver(MakeFormat("", false, false, CheckKind::Xor8, 0, 2));
  // With no sync, frames are cut purely by count: two payload bytes and a check, $01 ^ $02 = $03,
  // then $10 ^ $20 = $30.
  EXPECT_EQ(PushAll(receiver, Hex("01 02 03 10 20 30")), (std::vector<int>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(receiver.payload, Hex("10 20"));

  // Each frame without sync bytes starts a fresh raw capture, which a whole-frame check covers.
  FrameReceiver whole(MakeFormat("", false, false, CheckKind::Sum8, 1, 2));
  // If the first frame's bytes stayed in the capture, the second sum would be $06 + $30 = $36 and
  // the check byte $30 would be refused.
  EXPECT_EQ(PushAll(whole, Hex("01 02 03 10 20 30")), (std::vector<int>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(whole.raw, Hex("10 20 30"));
}

TEST(FrameReceiver, ResetDropsAPartialFrame) {
  FrameReceiver receiver(MakeFormat("C1 67", true, false, CheckKind::Sum8, 0));
  PushAll(receiver, Hex("C1 67 02 4F"));
  receiver.Reset();
  EXPECT_TRUE(receiver.raw.empty());
  EXPECT_TRUE(receiver.payload.empty());
  EXPECT_EQ(PushAll(receiver, Hex("C1 67 02 4F 4B 9A")), (std::vector<int>{0, 0, 0, 0, 0, 1}));

  // A sync byte matched before the reset does not count after it.
  PushAll(receiver, Hex("C1"));
  receiver.Reset();
  EXPECT_EQ(PushAll(receiver, Hex("67 02 4F 4B 9A")), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(FrameReceiver, FixedLengthWithFlagsOrNoPayload) {
  FrameReceiver flagged(MakeFormat("C1", false, true, CheckKind::None, 1, 1));
  EXPECT_EQ(PushAll(flagged, Hex("C1 07 41")), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(flagged.flags_byte, 0x07);
  EXPECT_EQ(flagged.payload, Hex("41"));

  // No length byte and a fixed length of 0: the check follows the sync at once.
  FrameReceiver bare(MakeFormat("C1", false, false, CheckKind::Sum8, 1));
  // The sum covers the whole frame so far, which is the sync byte alone, so the check equals C1.
  EXPECT_EQ(PushAll(bare, Hex("C1 C1")), (std::vector<int>{0, 1}));
}

TEST(AnnotateFrames, Layouts) {
  // A default format is not present, so its bytes are just numbered.
  FrameFormat absent;
  EXPECT_EQ(AnnotateFrames(absent, Hex("C1 02")), (std::vector<std::string>{"byte 1", "byte 2"}));
  FrameFormat plain = MakeFormat("C1", true, false, CheckKind::Sum8, 0);
  plain.annotate = false;
  EXPECT_EQ(AnnotateFrames(plain, Hex("C1")), (std::vector<std::string>{"byte 1"}));

  const FrameFormat format = MakeFormat("C1", true, false, CheckKind::Sum8, 0);
  // Each captured byte gets one label. Frames count from 1, and so do sync and payload bytes
  // within a frame.
  EXPECT_EQ(AnnotateFrames(format, Hex("00 C1 02 4F 4B 9A")),
            (std::vector<std::string>{"byte 1, outside a frame", "frame 1, sync byte 1", "frame 1, length",
                                      "frame 1, payload byte 1", "frame 1, payload byte 2",
                                      "frame 1, check byte"}));
  // A sync value inside a payload is payload; a capture may end inside a frame.
  EXPECT_EQ(AnnotateFrames(format, Hex("C1 01 C1 00 C1 05 01")),
            (std::vector<std::string>{"frame 1, sync byte 1", "frame 1, length", "frame 1, payload byte 1",
                                      "frame 1, check byte", "frame 2, sync byte 1", "frame 2, length",
                                      "frame 2, payload byte 1"}));
}

TEST(AnnotateFrames, TwoByteSyncChecksAndStalls) {
  const FrameFormat crc = MakeFormat("C1 67", false, true, CheckKind::Crc16, 1, 1);
  // Labels go by position: 12 34 need not be the right CRC. The final C1 opens frame 2 because the
  // capture ends before the sync could fail to match.
  EXPECT_EQ(AnnotateFrames(crc, Hex("C1 67 00 41 12 34 C1")),
            (std::vector<std::string>{"frame 1, sync byte 1", "frame 1, sync byte 2", "frame 1, flags",
                                      "frame 1, payload byte 1", "frame 1, check byte 1",
                                      "frame 1, check byte 2", "frame 2, sync byte 1"}));
  const FrameFormat modbus = MakeFormat("", true, false, CheckKind::Crc16Modbus, 1);
  EXPECT_EQ(AnnotateFrames(modbus, Hex("00 12 34")),
            (std::vector<std::string>{"frame 1, length", "frame 1, check byte 1", "frame 1, check byte 2"}));
  // A partial sync that does not match is outside a frame.
  EXPECT_EQ(AnnotateFrames(crc, Hex("C1 00")),
            (std::vector<std::string>{"byte 1, outside a frame", "byte 2, outside a frame"}));
  // A layout that consumes nothing stops after one frame.
  const FrameFormat stall = MakeFormat("", false, false, CheckKind::None, 1);
  EXPECT_EQ(AnnotateFrames(stall, Hex("01 02")), (std::vector<std::string>{"byte 1", "byte 2"}));
  const FrameFormat fixed = MakeFormat("", false, false, CheckKind::None, 1, 1);
  EXPECT_EQ(AnnotateFrames(fixed, Hex("01 02")),
            (std::vector<std::string>{"frame 1, payload byte 1", "frame 2, payload byte 1"}));
  // A length byte, a sync or a check alone each take a byte a frame: framing goes on.
  const struct {
    FrameFormat format;
    std::vector<std::string> labels;
  } going_on[] = {
      {MakeFormat("", true, false, CheckKind::None, 1), {"frame 1, length", "frame 2, length"}},
      {MakeFormat("00", false, false, CheckKind::None, 1), {"frame 1, sync byte 1", "frame 2, sync byte 1"}},
      {MakeFormat("", false, false, CheckKind::Sum8, 1), {"frame 1, check byte", "frame 2, check byte"}},
  };
  // Two zero bytes must give two frames; the first label names the layout when a comparison fails.
  for (const auto& c : going_on) EXPECT_EQ(AnnotateFrames(c.format, Hex("00 00")), c.labels) << c.labels[0];
}

TEST(ByteTexts, Formatting) {
  EXPECT_EQ(ByteText(0x0D), "$0D");
  EXPECT_EQ(ByteText(0xFF), "$FF");
  // The limit counts bytes, and the dots appear only when some were left out: ten bytes cut to
  // four have them, two bytes with a limit of two do not.
  EXPECT_EQ(HexBytes(Hex("00 01 02 03 04 05 06 07 08 09"), 4), "00 01 02 03 ...");
  EXPECT_EQ(HexBytes(Hex("AB CD"), 2), "AB CD");
  EXPECT_EQ(HexBytes({}, 4), "");
  EXPECT_EQ(PrintableChar(0x7F), '.');
  EXPECT_EQ(PrintableChar(0x1F), '.');
  EXPECT_EQ(PrintableChar('A'), 'A');
  EXPECT_EQ(PrintableChar(' '), ' ');
  EXPECT_EQ(PrintableChar(0x7E), '~');  // the last printable byte
  EXPECT_EQ(PrintableChar(0x80), '.');
}

TEST(ByteTexts, ParseHexBytes) {
  struct Case {
    const char* text;
    bool ok;
    Bytes bytes;
  };
  // Digits pair up across separators, so "C 1" is one byte. A leftover digit or a foreign
  // character fails the parse, and the whole bytes read before it stay in the output: "C16" leaves
  // C1, "0x41" leaves nothing.
  const Case cases[] = {
      {"C1 67", true, {0xC1, 0x67}},
      {"$C1,$67", true, {0xC1, 0x67}},
      {"C 1", true, {0xC1}},
      {"", true, {}},
      {"c1-67:0a\t0B", true, {0xC1, 0x67, 0x0A, 0x0B}},
      {"C16", false, {0xC1}},
      {"0x41", false, {}},
      {"41 zz", false, {0x41}},
  };
  for (const Case& c : cases) {
    // Starts with a stray byte to show that parsing replaces the old contents, even for empty
    // text.
    Bytes out{0x99};
    EXPECT_EQ(ParseHexBytes(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace tb
