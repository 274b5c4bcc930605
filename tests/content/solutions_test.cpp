// Programs written apart from the references, kept under solutions/<ticket>/:
// some solve the ticket another way and must pass, which shows the reference
// is not the only answer; the others are mistakes a learner makes and must
// fail with the verdict given here, which shows the tests tell them apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

struct SolutionCase {
  const char* ticket;
  const char* file;
  const char* summary;  // what the verifier says of the whole deck
};

constexpr SolutionCase kCases[] = {
    {"1-01-carrier-check", "char-literals.lc1", "All 1 tests pass in 5 ticks with 6 lines."},
    {"1-01-carrier-check", "no-halt.lc1",
     "Test 1 of 1: Tick 5: transmitted $54 ('T'), but the specification's transmission was already complete after 5 "
     "bytes. Execution ran past the last line and started again at the first; halt stops the card."},
    {"1-01-carrier-check", "hex-thirteen.lc1",
     "Test 1 of 1: Tick 4: transmitted $13 as byte 5; the specification calls for $0D."},

    {"1-02-loopback", "explicit-jump.lc1", "All 6 tests pass in 189 ticks with 3 lines."},
    {"1-02-loopback", "send-first.lc1",
     "Test 1 of 6: Tick 0: transmitted $00 as byte 1; the specification calls for $50 ('P')."},
    {"1-02-loopback", "one-byte.lc1",
     "Test 1 of 6: The test ended after 1 of 4 expected transmitted bytes. Next expected: $49 ('I') as byte 2. The "
     "card halted at line 3."},

    {"1-03-uplink", "four-lines.lc1", "All 6 tests pass in 524 ticks with 4 lines."},
    {"1-03-uplink", "no-end-check.lc1",
     "Test 1 of 6: Tick 23: transmitted $FF, but the specification's transmission was already complete "
     "after 11 bytes."},
    {"1-03-uplink", "halts-at-end.lc1",
     "Test 2 of 6: The test ended after 12 of 34 expected transmitted bytes. Next expected: $54 ('T') as byte 13. The "
     "card halted at line 5."},
    {"1-03-uplink", "drops-ff.lc1",
     "Test 4 of 6: Tick 14: transmitted $00 as byte 3; the specification calls for $FF."},

    {"1-04-downlink", "label-at-end.lc1", "All 6 tests pass in 312 ticks with 3 lines."},
    {"1-04-downlink", "no-filter.lc1",
     "Test 1 of 6: Tick 4: delivered $00 to the host as byte 1; the specification calls for $57 ('W')."},
    {"1-04-downlink", "digit-zero.lc1",
     "Test 1 of 6: Tick 5: delivered $00 to the host as byte 1; the specification calls for $57 ('W')."},

    {"1-05-fixed-width", "count-up.lc1", "All 6 tests pass in 1321 ticks with 11 lines."},
    {"1-05-fixed-width", "swallow-in-the-middle.lc1", "All 6 tests pass in 1020 ticks with 10 lines."},
    {"1-05-fixed-width", "no-drain.lc1",
     "Test 2 of 6: Tick 37: transmitted $20 (' ') as byte 9; the specification calls for $57 ('W')."},
    {"1-05-fixed-width", "keeps-overflow.lc1",
     "Test 3 of 6: Tick 56: transmitted $20 (' ') as byte 9; the specification calls for $54 ('T')."},

    {"1-06-sign-writer", "two-paths.lc1", "All 6 tests pass in 1531 ticks with 10 lines."},
    {"1-06-sign-writer", "clear-bit-five.lc1",
     "Test 1 of 6: Tick 59: delivered $00 to the host as byte 10; the specification calls for $20 (' ')."},
    {"1-06-sign-writer", "stops-at-y.lc1",
     "Test 2 of 6: Tick 18: delivered $7A ('z') to the host as byte 3; the specification calls for $5A ('Z')."},
    {"1-06-sign-writer", "esc-chain.lc1",
     "Test 4 of 6: Tick 89: delivered $70 ('p') to the host as byte 15; the specification calls for $50 ('P')."},
    {"1-06-sign-writer", "nine-lines.lc1", "All 6 tests pass in 1529 ticks with 9 lines."},
    {"1-06-sign-writer", "setting-upcased.lc1",
     "Test 4 of 6: Tick 13: delivered $52 ('R') to the host as byte 2; the specification calls for $72 ('r')."},
    {"1-06-sign-writer", "unsigned-range.lc1",
     "Test 1 of 6: Tick 9: delivered $22 ('\"') to the host as byte 1; the specification calls for $42 ('B')."},
    // Tells ESC apart with jgt: a control code below it, a return included,
    // takes the next byte along as a setting.
    {"1-06-sign-writer", "esc-by-range.lc1",
     "Test 1 of 6: Tick 202: delivered $6C ('l') to the host as byte 21; the specification calls for $4C ('L')."},

    {"2-01-length-prefix", "count-in-c.lc1", "All 7 tests pass in 1294 ticks with 14 lines."},
    {"2-01-length-prefix", "two-bytes-a-turn.lc1", "All 7 tests pass in 1231 ticks with 18 lines."},
    {"2-01-length-prefix", "counts-the-end.lc1",
     "Test 1 of 7: Tick 65: transmitted $10 as frame 1, length; the specification calls for $0F."},
    {"2-01-length-prefix", "no-empty-check.lc1",
     "Test 3 of 7: Tick 6: transmitted $00 as frame 2, length; the specification calls for $04."},

    {"2-02-unpack", "add-nineteen.lc1", "All 8 tests pass in 2123 ticks with 9 lines."},
    // Tests for the end at the top of a six-tick loop: a long message fills
    // the receive buffer.
    {"2-02-unpack", "count-down-loop.lc1",
     "Test 5 of 8: Tick 496: byte $20 arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"2-02-unpack", "no-empty-check.lc1",
     "Test 3 of 8: Tick 10: delivered $09 to the host as byte 1 for frame 1; the specification calls for $0D."},
    {"2-02-unpack", "stops-at-return.lc1",
     "Test 1 of 8: Tick 62: delivered $0D to the host as byte 14 for frame 1; the specification calls for $20 (' ')."},
    {"2-02-unpack", "keeps-returns.lc1",
     "Test 1 of 8: Tick 61: delivered $0D to the host as byte 14 for frame 1; the specification calls for $20 (' ')."},

    {"2-03-sync-hunt", "double-check.lc1", "All 7 tests pass in 1045 ticks with 11 lines."},
    {"2-03-sync-hunt", "no-second-look.lc1",
     "Test 3 of 7: Tick 221: delivered $50 ('P') to the host as byte 1 for frame 1; the specification "
     "calls for $41 ('A')."},
    {"2-03-sync-hunt", "hunts-inside.lc1",
     "Test 4 of 7: Tick 42: delivered $7E ('~') to the host as byte 1 for frame 1; the specification calls for $16."},
    // Reads the length before it looks at the $02: a lone $16 just ahead of a
    // frame takes the frame's own $16 with it.
    {"2-03-sync-hunt", "length-before-second-sync.lc1",
     "Test 3 of 7: The test ended after the host received 16 of 22 expected bytes. Next expected: $50 ('P') "
     "as byte 1 for frame 3. The card was waiting for a received byte at line 3."},
    // Looks for the $02 alone: any byte of static before it passes for $16.
    {"2-03-sync-hunt", "second-byte-only.lc1",
     "Test 2 of 7: Tick 163: delivered $02 to the host as byte 1 for frame 3; the specification calls for $57 ('W')."},
    // Goes back to the test for $16 after a frame: a message that ends in
    // $16 makes a pair with a $02 of the static behind it.
    {"2-03-sync-hunt", "last-byte-taken-for-sync.lc1",
     "Test 4 of 7: Tick 73: delivered $4E ('N') to the host as byte 1 for frame 3; the specification calls for $50 "
     "('P')."},

    {"2-04-checksum", "sum-on-the-way-out.lc1", "All 8 tests pass in 3261 ticks with 19 lines."},
    // Counts the frame back down while sending it, so the count is 0 again.
    {"2-04-checksum", "count-out-to-zero.lc1", "All 8 tests pass in 2901 ticks with 16 lines."},
    {"2-04-checksum", "sum-never-cleared.lc1",
     "Test 2 of 8: Tick 217: transmitted $07 as frame 2, check byte; the specification calls for $8D."},
    {"2-04-checksum", "length-in-sum.lc1",
     "Test 1 of 8: Tick 159: transmitted $B6 as frame 1, check byte; the specification calls for $A7."},
    {"2-04-checksum", "no-closing-frame.lc1",
     "Test 5 of 8: Tick 193: transmitted $03 as frame 2, length; the specification calls for $00."},
    {"2-04-checksum", "no-limit.lc1", "Test 4 of 8: Line 6: RAM address 16 is outside this card's RAM (0 to 15)."},

    {"2-05-checksum-gate", "check-then-give.lc1", "All 8 tests pass in 4647 ticks with 23 lines."},
    {"2-05-checksum-gate", "passes-everything.lc1",
     "Test 2 of 8: Tick 157: delivered $42 ('B') to the host as byte 1 for frame 4; the specification calls "
     "for $44 ('D')."},
    {"2-05-checksum-gate", "full-sum.lc1",
     "Test 1 of 8: The test ended after the host received 0 of 20 expected bytes. Next expected: $42 ('B') "
     "as byte 1 for frame 1. The card was waiting for a received byte at line 2."},
    {"2-05-checksum-gate", "no-length-check.lc1",
     "Test 3 of 8: Line 9: RAM address 16 is outside this card's RAM (0 to 15)."},
    {"2-05-checksum-gate", "accepts-seventeen.lc1",
     "Test 3 of 8: Line 10: RAM address 16 is outside this card's RAM (0 to 15)."},
    // Clears the sum only for a frame with a message: an empty frame is
    // checked against the sum of the frame before it.
    {"2-05-checksum-gate", "sum-kept-for-empty.lc1",
     "Test 4 of 8: The test ended after the host received 4 of 5 expected bytes. Next expected: $0D as byte 1 "
     "for frame 4. The card was waiting for a received byte at line 3."},
    // Where the hunt resumes after a dropped frame: a length of $C1 with a
    // frame's rest behind it that reads as a sound frame, and a damaged
    // frame whose checksum byte is $C1 with a frame after it.
    {"2-05-checksum-gate", "length-taken-for-sync.lc1",
     "Test 3 of 8: Tick 779: delivered $4F ('O') to the host as byte 4 for frame 4; the specification calls for $42 "
     "('B')."},
    {"2-05-checksum-gate", "check-byte-taken-for-sync.lc1",
     "Test 2 of 8: The test ended after the host received 20 of 40 expected bytes. Next expected: $42 ('B') as byte 1 "
     "for frame 6. The card was waiting for a received byte at line 2."},

    {"2-06-parity", "count-the-ones.lc1", "All 7 tests pass in 4300 ticks with 14 lines."},
    {"2-06-parity", "two-bits-a-turn.lc1", "All 7 tests pass in 3507 ticks with 14 lines."},
    {"2-06-parity", "keeps-the-mark.lc1",
     "Test 3 of 7: Tick 31: transmitted $C1 as byte 1; the specification calls for $41 ('A')."},
    {"2-06-parity", "odd-parity.lc1",
     "Test 1 of 7: Tick 29: transmitted $54 ('T') as byte 1; the specification calls for $D4."},

    {"3-01-crc-eight", "two-steps-a-turn.lc1", "All 8 tests pass in 3851 ticks with 19 lines."},
    {"3-01-crc-eight", "sixteen-lines.lc1", "All 8 tests pass in 4335 ticks with 16 lines."},
    {"3-01-crc-eight", "subroutine.lc1", "All 8 tests pass in 4468 ticks with 19 lines."},
    {"3-01-crc-eight", "never-reset.lc1",
     "Test 2 of 8: Tick 722: transmitted $21 ('!') as reading 2, check byte; the specification calls for $DF."},
    {"3-01-crc-eight", "keeps-bit-eight.lc1",
     "Test 1 of 8: Tick 359: transmitted $64 ('d') as reading 1, check byte; the specification calls for $FD."},
    {"3-01-crc-eight", "seven-steps.lc1",
     "Test 1 of 8: Tick 331: transmitted $8A as reading 1, check byte; the specification calls for $FD."},
    {"3-01-crc-eight", "no-length.lc1",
     "Test 1 of 8: Tick 312: transmitted $F4 as reading 1, check byte; the specification calls for $FD."},
    // The eight turns written out a second time for the length do not fit.
    {"3-01-crc-eight", "turns-twice.lc1", "Line 21: The program needs 20 instructions; this card's ROM holds 19."},

    {"3-02-crc-engine", "preset-sync.lc1", "All 8 tests pass in 3036 ticks with 27 lines."},
    {"3-02-crc-engine", "count-out-to-zero.lc1", "All 8 tests pass in 2817 ticks with 26 lines."},
    {"3-02-crc-engine", "counts-on.lc1", "All 8 tests pass in 3070 ticks with 27 lines."},
    {"3-02-crc-engine", "no-reset.lc1",
     "Test 2 of 8: Tick 226: transmitted $6F ('o') as frame 2, check byte 1; the specification calls for "
     "$C1."},
    {"3-02-crc-engine", "payload-only.lc1",
     "Test 1 of 8: Tick 140: transmitted $DA as frame 1, check byte 1; the specification calls for $01."},
    {"3-02-crc-engine", "low-byte-first.lc1",
     "Test 1 of 8: Tick 140: transmitted $6F ('o') as frame 1, check byte 1; the specification calls for "
     "$01."},
    {"3-02-crc-engine", "stores-every-byte.lc1",
     "Test 4 of 8: Line 6: RAM address 24 is outside this card's RAM (0 to 23)."},
    // Refuses the ticket of exactly 24 bytes and frames the next one first.
    {"3-02-crc-engine", "refuses-a-full-one.lc1",
     "Test 4 of 8: Tick 170: transmitted $03 as frame 1, length; the specification calls for $18."},
    // After the NAK the card reads on where it stopped: the refused ticket's
    // end reads as an empty ticket of its own and goes out as an empty frame.
    {"3-02-crc-engine", "refuses-and-goes-on.lc1",
     "Test 4 of 8: Tick 481: transmitted $00 as frame 3, length; the specification calls for $03."},

    {"3-03-residue", "compare-the-check.lc1", "All 9 tests pass in 6548 ticks with 27 lines."},
    {"3-03-residue", "engine-set-once.lc1",
     "Test 1 of 9: The test ended after the host received 10 of 20 expected bytes. Next expected: $50 "
     "('P'). The card was waiting for a received byte at line 3."},
    {"3-03-residue", "payload-only.lc1",
     "Test 1 of 9: The test ended after the host received 0 of 20 expected bytes. Next expected: $50 "
     "('P'). The card was waiting for a received byte at line 2."},
    {"3-03-residue", "no-length-check.lc1",
     "Test 4 of 9: Line 11: RAM address 16 is outside this card's RAM (0 to 15)."},
    {"3-03-residue", "cuts-long-length.lc1",
     "Test 4 of 9: Tick 522: delivered $50 ('P') to the host as byte 1; the specification calls for $54 ('T')."},
    {"3-03-residue", "accepts-seventeen.lc1",
     "Test 4 of 9: Line 12: RAM address 16 is outside this card's RAM (0 to 15)."},
    {"3-03-residue", "low-byte-only.lc1",
     "Test 2 of 9: Tick 520: delivered $35 ('5') to the host as byte 13; the specification calls for $36 ('6')."},
    // Resets the engine in the hunt loop, a tick more for every byte it hunts
    // through: damaged empty frames as close as the line allows get ahead of it.
    {"3-03-residue", "reset-in-the-hunt.lc1",
     "Test 5 of 9: Tick 737: byte $55 arrived while the receive buffer was full (16 bytes). The card has to read "
     "bytes about as fast as they arrive."},
    // Where the hunt resumes after a dropped frame: a length of $C1 with a
    // frame's rest behind it that reads as a sound frame, a damaged report
    // whose low check byte is $C1, and a wrong high check byte before a low
    // one of $C1, each followed by a frame as soon as it may come.
    {"3-03-residue", "length-taken-for-sync.lc1",
     "Test 4 of 9: Tick 1184: delivered $4C ('L') to the host as byte 55; the specification calls for $50 ('P')."},
    {"3-03-residue", "check-byte-taken-for-sync.lc1",
     "Test 2 of 9: The test ended after the host received 20 of 40 expected bytes. Next expected: $50 ('P'). The "
     "card was waiting for a received byte at line 2."},
    {"3-03-residue", "hunts-at-a-wrong-high-byte.lc1",
     "Test 2 of 9: The test ended after the host received 20 of 40 expected bytes. Next expected: $50 ('P'). The "
     "card was waiting for a received byte at line 2."},

    {"3-04-ack-or-nak", "nak-on-the-last-line.lc1", "All 8 tests pass in 6973 ticks with 35 lines."},
    {"3-04-ack-or-nak", "last-byte-in-c.lc1", "All 8 tests pass in 6959 ticks with 28 lines."},
    {"3-04-ack-or-nak", "answer-in-one-place.lc1",
     "Test 3 of 8: Tick 957: the reply to reading 4 close behind reading 3 and two bytes of noise was due by tick "
     "956, and nothing was transmitted in time."},
    {"3-04-ack-or-nak", "slow-playback.lc1",
     "Test 3 of 8: Tick 957: the reply to reading 4 close behind reading 3 and two bytes of noise was due by tick "
     "956, and nothing was transmitted in time."},
    {"3-04-ack-or-nak", "residue-too-slow.lc1",
     "Test 1 of 8: Tick 85: the reply to reading 1 went out late. It was due by tick 84."},
    {"3-04-ack-or-nak", "nak-at-the-first-check-byte.lc1",
     "Test 2 of 8: Tick 85: the reply to reading 1 was due by tick 84, and nothing was transmitted in time."},
    {"3-04-ack-or-nak", "host-first.lc1",
     "Test 1 of 8: Tick 85: the reply to reading 1 was due by tick 84, and nothing was transmitted in "
     "time."},
    {"3-04-ack-or-nak", "silent-on-damage.lc1",
     "Test 2 of 8: Tick 85: the reply to reading 1 was due by tick 84, and nothing was transmitted in time."},
    {"3-04-ack-or-nak", "hunts-on-long-length.lc1",
     "Test 4 of 8: Tick 13: the reply to the alert with a damaged length was due by tick 12, and nothing was "
     "transmitted in time. The card was waiting for a byte."},
    {"3-04-ack-or-nak", "long-length-to-check.lc1",
     "Test 4 of 8: Tick 13: the reply to the alert with a damaged length was due by tick 12, and nothing was "
     "transmitted in time."},
    {"3-04-ack-or-nak", "accepts-seventeen.lc1",
     "Test 4 of 8: Tick 409: the reply to the high-water flag with its length damaged to 17 was due by tick 408, and "
     "nothing was transmitted in time."},
    {"3-04-ack-or-nak", "low-byte-only.lc1",
     "Test 2 of 8: Tick 980: transmitted $06 as byte 5, outside a frame; the specification calls for $15."},
    // Where the hunt resumes after a refused frame: a length of $C1 with a
    // frame's rest behind it that reads as a sound frame, and a damaged
    // reading whose last check byte is $C1 before its copy (and a wrong
    // first check byte before a last one of $C1 in that test). (Going back to
    // the hunt at a wrong first check byte is nak-at-the-first-check-byte.lc1:
    // its NAK goes out before the frame's last byte.)
    {"3-04-ack-or-nak", "length-taken-for-sync.lc1",
     "Test 4 of 8: Tick 844: delivered $48 ('H') to the host as byte 15; the specification calls for $02."},
    {"3-04-ack-or-nak", "check-byte-taken-for-sync.lc1",
     "Test 2 of 8: Tick 202: transmitted $15 as byte 2, outside a frame; the specification calls for $06."},

    {"3-05-party-line", "address-apart.lc1", "All 9 tests pass in 8186 ticks with 35 lines."},
    {"3-05-party-line", "answers-everyone.lc1",
     "Test 3 of 9: Tick 286: transmitted $06, but the specification's transmission was already complete after 1 byte."},
    {"3-05-party-line", "no-zero-length.lc1",
     "Test 6 of 9: Tick 299: the reply to the frame for station 7 after a length of 0 was due by tick 298, and "
     "nothing was transmitted in time."},
    {"3-05-party-line", "empty-to-check.lc1",
     "Test 6 of 9: Tick 299: the reply to the frame for station 7 after a length of 0 was due by tick 298, and "
     "nothing was transmitted in time. The card was waiting for a byte."},
    {"3-05-party-line", "skips-other-stations.lc1",
     "Test 2 of 9: Tick 95: delivered $4D ('M') to the host as byte 1; the specification calls for $53 ('S')."},
    {"3-05-party-line", "delivers-the-address.lc1",
     "Test 1 of 9: Tick 83: delivered $07 to the host as byte 1; the specification calls for $44 ('D')."},
    {"3-05-party-line", "accepts-seventeen.lc1",
     "Test 6 of 9: Line 15: RAM address 16 is outside this card's RAM (0 to 15)."},
    {"3-05-party-line", "low-byte-only.lc1",
     "Test 4 of 9: Tick 689: delivered $44 ('D') to the host as byte 11; the specification calls for $41 ('A')."},
    // Checks both check bytes of a frame for everyone, but only the high one
    // before its own ACK.
    {"3-05-party-line", "one-check-byte-for-seven.lc1",
     "Test 4 of 9: Tick 1453: the reply to the frame for station 7 right behind its copy with the second check "
     "byte damaged was due by tick 1452, and nothing was transmitted in time."},
    {"3-05-party-line", "checks-then-answers.lc1",
     "Test 1 of 9: Tick 79: the reply to the frame for station 7 was due by tick 78, and nothing was transmitted in "
     "time."},
    {"3-05-party-line", "hunts-from-the-last-check-byte.lc1",
     "Test 2 of 9: The test ended after 2 of 3 expected transmitted bytes. Next expected: $06 as byte 3, outside a "
     "frame. The card was waiting for a received byte at line 2."},
    // Where the hunt resumes after a dropped frame: a length of $C1 with a
    // frame's rest behind it that reads as a sound frame for station 7, a
    // copy whose second check byte was damaged to $C1 (one for everyone
    // first), a wrong first check byte before a last one of $C1 (hunted
    // from, or tested itself), and another station's frame ending in $C1,
    // each with a frame right behind.
    {"3-05-party-line", "length-taken-for-sync.lc1",
     "Test 6 of 9: Tick 1049: delivered $47 ('G') to the host as byte 44; the specification calls for $48 ('H')."},
    {"3-05-party-line", "check-byte-taken-for-sync.lc1",
     "Test 3 of 9: Tick 1079: delivered $56 ('V') to the host as byte 34; the specification calls for $51 ('Q')."},
    {"3-05-party-line", "hunts-at-a-wrong-high-byte.lc1",
     "Test 4 of 9: Tick 1201: the reply to the frame for station 7 right behind its damaged copy ending in $C1 was "
     "due by tick 1200, and nothing was transmitted in time."},
    {"3-05-party-line", "first-check-byte-taken-for-sync.lc1",
     "Test 4 of 9: Tick 1201: the reply to the frame for station 7 right behind its damaged copy ending in $C1 was "
     "due by tick 1200, and nothing was transmitted in time."},
    {"3-05-party-line", "other-check-byte-taken-for-sync.lc1",
     "Test 2 of 9: The test ended after 2 of 3 expected transmitted bytes. Next expected: $06 as byte 3, outside a "
     "frame. The card was waiting for a received byte at line 2."},

    {"3-06-crc-by-hand", "two-steps-a-turn.lc1",
     "Line 44: The program needs 47 instructions; this card's ROM holds 42."},
    // The sync byte's share of the CRC is a constant and the length goes
    // through the payload's loop; the second folds a whole byte at once, a
    // trade of lines for ticks.
    {"3-06-crc-by-hand", "sync-folded-in.lc1", "All 7 tests pass in 21279 ticks with 39 lines."},
    {"3-06-crc-by-hand", "whole-byte-at-once.lc1", "All 7 tests pass in 11016 ticks with 42 lines."},
    // Bytes stored downward from cell 16 end at their own marker: the -1 that
    // ended the message, or a -2 in cell 0 for a full frame. Fewer lines than
    // the reference; the second folds whole bytes at once and starts each
    // frame from a CRC worked out ahead for its sync byte (and a full frame's
    // length), a trade of lines for ticks.
    {"3-06-crc-by-hand", "stored-downward.lc1", "All 7 tests pass in 21448 ticks with 31 lines."},
    {"3-06-crc-by-hand", "byte-formula-stored-downward.lc1", "All 7 tests pass in 9013 ticks with 41 lines."},
    {"3-06-crc-by-hand", "stores-whole-message.lc1",
     "Test 4 of 7: Line 4: RAM address 24 is outside this card's RAM (0 to 23)."},
    {"3-06-crc-by-hand", "one-frame-per-message.lc1",
     "Test 4 of 7: Tick 162: transmitted $18 as frame 1, length; the specification calls for $10."},
    {"3-06-crc-by-hand", "crc-once-per-message.lc1",
     "Test 4 of 7: Tick 1181: transmitted $03 as frame 2, check byte 1; the specification calls for $19."},
    {"3-06-crc-by-hand", "empty-frame-after-sixteen.lc1",
     "Test 4 of 7: Tick 1960: transmitted $00 as frame 4, length; the specification calls for $10."},
    {"3-06-crc-by-hand", "unsigned-top-test.lc1",
     "Test 1 of 7: Tick 603: transmitted $00 as frame 1, check byte 1; the specification calls for $BA."},
    {"3-06-crc-by-hand", "byte-in-low-half.lc1",
     "Test 1 of 7: Tick 658: transmitted $C9 as frame 1, check byte 1; the specification calls for $BA."},
    {"3-06-crc-by-hand", "shift-then-test.lc1",
     "Test 1 of 7: Tick 670: transmitted $F6 as frame 1, check byte 1; the specification calls for $BA."},
    // Tests the top bit with jgt 0: a CRC of exactly 0 before a step is taken
    // for one whose top bit is set.
    {"3-06-crc-by-hand", "top-bit-above-zero.lc1",
     "Test 2 of 7: Tick 1382: transmitted $91 as frame 3, check byte 1; the specification calls for $00."},

    {"4-01-stop-and-wait", "preset-sync.lc1", "All 7 tests pass in 3226 ticks with 31 lines."},
    {"4-01-stop-and-wait", "answer-only.lc1",
     "Test 2 of 7: Tick 483: delivered $06 to the host as byte 3; the specification calls for $4C ('L')."},
    {"4-01-stop-and-wait", "hands-back-every-sale.lc1",
     "Test 1 of 7: Tick 171: delivered $4C ('L') to the host as byte 2; the specification calls for $06."},
    {"4-01-stop-and-wait", "no-wait.lc1",
     "Test 1 of 7: The test ended after the host received 0 of 2 expected bytes. Next expected: $06. The "
     "card was waiting for the host at line 4."},
    {"4-01-stop-and-wait", "reports-ack-always.lc1",
     "Test 2 of 7: Tick 335: delivered $06 to the host as byte 2; the specification calls for $15."},
    {"4-01-stop-and-wait", "engine-set-once.lc1",
     "Test 1 of 7: Tick 320: transmitted $2D ('-') as frame 2, check byte 1; the specification calls for "
     "$9A."},

    {"4-02-resend", "subroutine-frame.lc1", "All 8 tests pass in 4214 ticks with 29 lines."},
    {"4-02-resend", "busy-like-nak.lc1",
     "Test 5 of 8: Tick 169: the retransmission after frame 1 went out early. The "
     "specification waits until tick 196."},
    {"4-02-resend", "resend-keeps-crc.lc1",
     "Test 2 of 8: Tick 251: transmitted $98 as frame 2, check byte 1; the specification calls for $23 "
     "('#')."},
    {"4-02-resend", "short-busy-wait.lc1",
     "Test 5 of 8: Tick 191: the retransmission after frame 1 went out early. The "
     "specification waits until tick 196."},

    {"4-03-retry-budget", "count-up.lc1", "All 9 tests pass in 5920 ticks with 34 lines."},
    {"4-03-retry-budget", "try-number-in-d.lc1", "All 9 tests pass in 5246 ticks with 33 lines."},
    {"4-03-retry-budget", "quick-read.lc1", "All 9 tests pass in 4987 ticks with 33 lines."},
    {"4-03-retry-budget", "budget-once.lc1",
     "Test 4 of 9: Tick 618: delivered $05 to the host as byte 3; the specification calls for $01."},
    {"4-03-retry-budget", "five-tries.lc1",
     "Test 4 of 9: Tick 477: transmitted $0D as frame 6, length; the specification calls for $0C."},
    {"4-03-retry-budget", "budget-in-loop.lc1",
     "Test 2 of 9: Tick 337: delivered $01 to the host as byte 2; the specification calls for $03."},
    // Two BUSYs in a row spend its budget: it gives up on an order that gets
    // through at its fourth try.
    {"4-03-retry-budget", "busy-costs-a-try.lc1",
     "Test 3 of 9: Tick 368: delivered $15 to the host as byte 1; the specification calls for $06."},
    {"4-03-retry-budget", "tries-left.lc1",
     "Test 1 of 9: Tick 151: delivered $04 to the host as byte 2; the specification calls for $01."},
    // The answer looked at in the order ACK, BUSY, NAK and the engine reset
    // before the sync: four lines between the NAK and the resend's $C1.
    {"4-03-retry-budget", "ack-tested-first.lc1",
     "Test 2 of 9: Tick 161: the retransmission after the NAK of frame 1 was due by tick 160, and nothing was "
     "transmitted in time."},
    {"4-03-retry-budget", "engine-before-sync.lc1",
     "Test 2 of 9: Tick 161: the retransmission after the NAK of frame 1 went out late. It was due by tick 160."},
    {"4-03-retry-budget", "busy-last.lc1",
     "Test 3 of 9: Tick 217: the retransmission after frame 2 went out late. It was due by tick 216."},

    // Hands a report over at five ticks a byte: when the ACK of a full frame is
    // lost, its copy finds the card still handing the report over.
    {"4-04-receiver", "answer-from-d.lc1",
     "Test 8 of 9: Tick 735: the answer to frame 3 was due by tick 734, and nothing was transmitted in "
     "time."},
    {"4-04-receiver", "store-the-byte-before.lc1", "All 9 tests pass in 5287 ticks with 30 lines."},
    {"4-04-receiver", "seeded-engine.lc1", "All 9 tests pass in 5287 ticks with 29 lines."},
    {"4-04-receiver", "three-ticks-out.lc1", "All 9 tests pass in 5205 ticks with 36 lines."},
    {"4-04-receiver", "top-tested-loop.lc1",
     "Test 1 of 9: Tick 71: the answer to frame 1 was due by tick 70, and nothing was transmitted in time."},
    {"4-04-receiver", "five-lines-a-byte.lc1",
     "Test 1 of 9: Tick 71: the answer to frame 1 was due by tick 70, and nothing was transmitted in time."},
    {"4-04-receiver", "host-first.lc1",
     "Test 1 of 9: Tick 71: the answer to frame 1 was due by tick 70, and nothing was transmitted in time."},
    {"4-04-receiver", "nak-at-once.lc1",
     "Test 4 of 9: Tick 10: the answer to frame 1 went out, but the specification sends none: it stays "
     "silent until more bytes arrive."},
    {"4-04-receiver", "cuts-long-length.lc1",
     "Test 4 of 9: Tick 627: the answer to frame 2 was due by tick 626, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    {"4-04-receiver", "silent-on-damage.lc1",
     "Test 2 of 9: Tick 75: the answer to frame 1 was due by tick 74, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    {"4-04-receiver", "accepts-seventeen.lc1",
     "Test 4 of 9: Line 12: RAM address 16 is outside this card's RAM (0 to 15)."},
    {"4-04-receiver", "count-from-length.lc1",
     "Test 4 of 9: Line 14: RAM address 16 is outside this card's RAM (0 to 15)."},
    // Tests an impossible length for a sync: a length of $C1 starts a frame
    // of the bytes behind it.
    {"4-04-receiver", "length-as-sync.lc1",
     "Test 4 of 9: Tick 478: the answer to frame 2 went out, but the specification sends none: it stays silent "
     "until more bytes arrive."},
    // Hunts on from the low check byte of a refused frame: a $C1 there takes
    // the resend's sync for a length, and the resend goes unanswered.
    {"4-04-receiver", "check-byte-as-sync.lc1",
     "Test 2 of 9: Tick 219: the answer to frame 1 was due by tick 218, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    // Refuses a wrong high check byte at once, leaving the low one to the
    // hunt: a $C1 there takes the resend's sync for a length.
    {"4-04-receiver", "nak-at-high-byte.lc1",
     "Test 2 of 9: Tick 218: the answer to frame 1 was due by tick 217, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    // Goes back to the hunt's test after handing a frame over, with the last
    // byte handed over still in a: a frame that ends in $C1 takes the next
    // frame's sync for a length.
    {"4-04-receiver", "hands-over-then-tests.lc1",
     "Test 8 of 9: Tick 571: the answer to frame 3 was due by tick 570, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    // Passes over the byte after an impossible length as well: a $C1 there
    // opens a frame the hunt must answer.
    {"4-04-receiver", "skips-after-length.lc1",
     "Test 4 of 9: Tick 1351: transmitted $06 as byte 5, outside a frame; the specification calls for $15."},

    {"4-05-duplicates", "verdict-in-cell-15.lc1", "All 8 tests pass in 6412 ticks with 37 lines."},
    {"4-05-duplicates", "seeded-crc.lc1", "All 8 tests pass in 6334 ticks with 31 lines."},
    {"4-05-duplicates", "limit-sixteen.lc1",
     "Test 7 of 8: Tick 339: the answer to frame 2 was due by tick 338, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    {"4-05-duplicates", "nak-on-long-length.lc1",
     "Test 7 of 8: Tick 215: the answer to frame 2 went out, but the specification sends none: it stays "
     "silent until more bytes arrive."},
    {"4-05-duplicates", "no-ack-for-copies.lc1",
     "Test 2 of 8: Tick 265: the answer to frame 1 was due by tick 264, and nothing was transmitted in "
     "time. The card was waiting for a byte."},
    {"4-05-duplicates", "delivers-copies.lc1",
     "Test 2 of 8: Tick 281: delivered $37 ('7') to the host as byte 19; the specification calls for $38 "
     "('8')."},
    {"4-05-duplicates", "flips-on-copies.lc1",
     "Test 2 of 8: The test ended after the host received 14 of 27 expected bytes. Next expected: $50 "
     "('P'). The card was waiting for a received byte at line 2."},
    // Tests an impossible length for a sync: a length of $C1 starts a frame
    // of the bytes behind it.
    {"4-05-duplicates", "length-as-sync.lc1",
     "Test 7 of 8: Tick 823: the answer to frame 5 went out, but the specification sends none: it stays silent "
     "until more bytes arrive."},
    // Hunts on from the low check byte of a refused frame: a $C1 there takes
    // the resend's sync for a length, and the resend goes unanswered.
    {"4-05-duplicates", "check-byte-as-sync.lc1",
     "Test 4 of 8: Tick 449: the answer to frame 1 was due by tick 448, and nothing was transmitted in time. The "
     "card was waiting for a byte."},
    // Refuses a wrong high check byte before the low one is in.
    {"4-05-duplicates", "nak-at-high-byte.lc1",
     "Test 4 of 8: Tick 263: the answer to frame 1 went out early. The specification waits until tick 264."},
    // Goes back to the hunt's test after handing a frame over, with the last
    // byte handed over still in a: a frame that ends in $C1 takes the next
    // frame's sync for a length.
    {"4-05-duplicates", "hands-over-then-tests.lc1",
     "Test 7 of 8: Tick 823: the answer to frame 5 went out, but the specification sends none: it stays silent "
     "until more bytes arrive."},

    {"4-06-sequence", "checks-the-echo.lc1", "All 7 tests pass in 4300 ticks with 33 lines."},
    // Waits for the BUSY pause to the tick, counting the answer's rx and test.
    {"4-06-sequence", "busy-wait-to-the-tick.lc1", "All 7 tests pass in 3884 ticks with 32 lines."},
    {"4-06-sequence", "reads-one-byte.lc1",
     "Test 2 of 7: Tick 263: the retransmission after the NAK of frame 2 was due by tick 262, and nothing was "
     "transmitted in time."},
    {"4-06-sequence", "nak-like-busy.lc1",
     "Test 2 of 7: Tick 264: the retransmission after the NAK of frame 2 was due by tick 263, and nothing was "
     "transmitted in time. The card was in a wait."},
    {"4-06-sequence", "flips-every-send.lc1",
     "Test 2 of 7: Tick 262: transmitted $00 as frame 3, sequence; the specification calls for $01."},
    {"4-06-sequence", "number-outside-crc.lc1",
     "Test 1 of 7: Tick 143: transmitted $12 as frame 1, check byte 1; the specification calls for $B5."},
    {"4-06-sequence", "ignores-the-number.lc1",
     "Test 6 of 7: Tick 113: the retransmission after the ACK of frame 2 with the previous number was due by tick "
     "112, and nothing was transmitted in time."},
    // Shifts 5 and 6.
    {"5-01-timeout", "count-down.lc1", "All 9 tests pass in 6064 ticks with 33 lines."},
    {"5-01-timeout", "sync-preloaded.lc1", "All 9 tests pass in 4971 ticks with 30 lines."},
    // Restarts the timer for a frame's first send only: a second loss in a row
    // finds no deadline running.
    {"5-01-timeout", "resend-untimed.lc1",
     "Test 6 of 9: Tick 312: the retransmission after frame 2 was due by tick 311, and nothing was transmitted in "
     "time. The card was waiting for a byte."},
    {"5-01-timeout", "waits-for-ever.lc1",
     "Test 3 of 9: Tick 146: the retransmission after frame 1 was due by tick 145, and nothing was transmitted in "
     "time. The card was waiting for a byte."},
    {"5-01-timeout", "short-timeout.lc1",
     "Test 3 of 9: Tick 120: the retransmission after frame 1 went out early. The specification waits until tick 135."},
    {"5-01-timeout", "long-timeout.lc1",
     "Test 3 of 9: Tick 146: the retransmission after frame 1 was due by tick 145, and nothing was transmitted in "
     "time. The card was waiting for a byte."},
    {"5-01-timeout", "timer-before-frame.lc1",
     "Test 1 of 9: Tick 112: transmitted $09 as frame 2, length; the specification calls for $08."},
    // Resends on noise at once; behind three bytes of noise the buffer it
    // empties first holds it back just past the waterworks' 30 ticks, so the
    // single byte of noise on the stormy night is what shows it early.
    {"5-01-timeout", "noise-as-nak.lc1",
     "Test 9 of 9: Tick 359: the retransmission after frame 4 went out early. The specification waits until tick 363."},
    {"5-01-timeout", "noise-restarts.lc1",
     "Test 8 of 9: Tick 306: the retransmission after frame 2 was due by tick 305, and nothing was transmitted in "
     "time. The card was waiting for a byte."},
    {"5-01-timeout", "nak-waits.lc1",
     "Test 2 of 9: Tick 126: the retransmission after the NAK of frame 1 was due by tick 125, and nothing was "
     "transmitted in time. The card was waiting for a byte."},
    // Tests for a NAK before the read: a check byte of $15 still in the
    // register resends a frame nobody refused.
    {"5-01-timeout", "tests-before-reading.lc1",
     "Test 8 of 9: Tick 781: transmitted $C1, but the specification's transmission was already complete after 97 "
     "bytes."},
    // Takes a noise byte below ACK for an ACK and reads on while the frame is owed.
    {"5-01-timeout", "noise-below-ack.lc1",
     "Test 8 of 9: Tick 306: the retransmission after frame 2 was due by tick 305, and nothing was transmitted in "
     "time."},
    // Reads one byte away before a frame: behind a stale ACK and the noise
    // after it, the copy's ACK is still waiting and answers the next frame.
    {"5-01-timeout", "drains-one-byte.lc1",
     "Test 5 of 9: Tick 580: the retransmission after frame 4 was due by tick 579, and nothing was transmitted in "
     "time."},
    {"5-01-timeout", "never-drains.lc1",
     "Test 5 of 9: Tick 574: the retransmission after frame 4 was due by tick 573, and nothing was transmitted in "
     "time."},

    {"5-02-quick-reply", "count-down.lc1", "All 9 tests pass in 5759 ticks with 31 lines."},
    {"5-02-quick-reply", "sync-preloaded.lc1", "All 9 tests pass in 5759 ticks with 29 lines."},
    {"5-02-quick-reply", "empty-unchecked.lc1",
     "Test 6 of 9: Tick 275: transmitted $06 as byte 3, outside a frame; the specification calls for $15."},
    {"5-02-quick-reply", "deliver-then-answer.lc1",
     "Test 1 of 9: Tick 97: the answer to frame 1 was due by tick 96, and nothing was transmitted in time."},
    {"5-02-quick-reply", "six-tick-loop.lc1",
     "Test 1 of 9: Tick 97: the answer to frame 1 was due by tick 96, and nothing was transmitted in time."},
    {"5-02-quick-reply", "silent-drop.lc1",
     "Test 4 of 9: Tick 77: the answer to frame 1 was due by tick 76, and nothing was transmitted in time. The card "
     "was waiting for a byte."},
    {"5-02-quick-reply", "feeds-the-check.lc1",
     "Test 1 of 9: Tick 97: the answer to frame 1 went out late. It was due by tick 96."},
    {"5-02-quick-reply", "passes-at-once.lc1",
     "Test 2 of 9: Tick 50: delivered $26 ('&') to the host as byte 8; the specification calls for $36 ('6')."},
    {"5-02-quick-reply", "accepts-seventeen.lc1",
     "Test 4 of 9: Tick 693: the answer to frame 3 was due by tick 692, and nothing was transmitted in time."},
    // Leaves a length over 16 to the check bytes: the frame is refused, but
    // a $C1 right behind the length is read as a check byte, not hunted.
    {"5-02-quick-reply", "check-refuses-the-length.lc1",
     "Test 4 of 9: Tick 772: transmitted $06 as byte 7, outside a frame; the specification calls for $15."},
    {"5-02-quick-reply", "low-byte-only.lc1",
     "Test 3 of 9: Tick 239: transmitted $06 as byte 2, outside a frame; the specification calls for $15."},
    // Tests an impossible length for a sync: a length of $C1 starts an order
    // of the bytes behind it.
    {"5-02-quick-reply", "length-as-sync.lc1",
     "Test 4 of 9: Tick 921: delivered $53 ('S') to the host as byte 20; the specification calls for $04."},
    // Hunts on from the last byte it read after a NAK: a low check byte of
    // $C1 takes the resend's sync for a length.
    {"5-02-quick-reply", "check-byte-as-sync.lc1",
     "Test 2 of 9: Tick 194: transmitted $15 as byte 2, outside a frame; the specification calls for $06."},
    // Refuses a wrong high check byte before the low one is in, which the
    // hunt then reads: a $C1 there takes the resend's sync for a length.
    {"5-02-quick-reply", "nak-at-high-byte.lc1",
     "Test 2 of 9: Tick 192: transmitted $15 as byte 2, outside a frame; the specification calls for $06."},
    // Goes back to the hunt's test after handing a frame over, with the last
    // byte handed over still in a: a frame that ends in $C1 takes the next
    // frame's sync for a length.
    {"5-02-quick-reply", "hands-over-then-tests.lc1",
     "Test 4 of 9: Tick 919: delivered $53 ('S') to the host as byte 20; the specification calls for $04."},
    // Passes over the byte after an impossible length as well: a $C1 there
    // opens a frame the hunt must answer.
    {"5-02-quick-reply", "skips-after-length.lc1",
     "Test 4 of 9: Tick 772: transmitted $06 as byte 7, outside a frame; the specification calls for $15."},

    {"5-03-flow-control", "one-loop.lc1", "All 8 tests pass in 2770 ticks with 18 lines."},
    {"5-03-flow-control", "marked-return.lc1", "All 8 tests pass in 2770 ticks with 16 lines."},
    // Reads everything the printer has said before it decides, keeping its last word in a.
    {"5-03-flow-control", "latest-word.lc1", "All 8 tests pass in 2967 ticks with 16 lines."},
    {"5-03-flow-control", "plain-line-end.lc1",
     "Test 3 of 8: Tick 112: the first byte after XOFF went out early. The specification waits until tick 131."},
    {"5-03-flow-control", "fixed-pause.lc1",
     "Test 6 of 8: Tick 92: the first byte after XOFF went out early. The specification waits until tick 99."},
    {"5-03-flow-control", "no-line-end.lc1",
     "Test 1 of 8: Tick 67: transmitted $43 ('C') as byte 6; the specification calls for $0D."},
    {"5-03-flow-control", "any-byte-resumes.lc1",
     "Test 6 of 8: Tick 97: the first byte after XOFF went out early. The specification waits until tick 99."},
    {"5-03-flow-control", "blank-unchecked.lc1",
     "Test 4 of 8: Tick 234: the first byte after XOFF went out early. The specification waits until tick 253."},
    // Sends as soon as it reads the XON, so the XOFF right behind it goes unseen.
    {"5-03-flow-control", "xon-sends-at-once.lc1",
     "Test 3 of 8: Tick 119: the first byte after XOFF went out early. The specification waits until tick 131."},
    // Counts the row in the register the printer's words are read into: the
    // XON left there cuts the next line short.
    {"5-03-flow-control", "count-clobbered.lc1",
     "Test 2 of 8: Tick 214: transmitted $0D as byte 17; the specification calls for $4E ('N')."},

    {"5-04-heartbeat", "test-at-top.lc1", "All 7 tests pass in 2096 ticks with 15 lines."},
    {"5-04-heartbeat", "count-to-negative.lc1", "All 7 tests pass in 2008 ticks with 14 lines."},
    {"5-04-heartbeat", "empty-keeps-count.lc1",
     "Test 3 of 7: Tick 802: transmitted $02 as byte 24; the specification calls for $16."},
    {"5-04-heartbeat", "beats-at-forty.lc1",
     "Test 4 of 7: Tick 87: transmitted $16 as byte 5; the specification calls for $02."},
    {"5-04-heartbeat", "beats-late.lc1",
     "Test 2 of 7: Tick 55: transmitted $02 as byte 4; the specification calls for $16."},
    {"5-04-heartbeat", "no-heartbeat.lc1",
     "Test 2 of 7: Tick 55: transmitted $02 as byte 4; the specification calls for $16."},
    {"5-04-heartbeat", "timer-once.lc1",
     "Test 1 of 7: Tick 113: transmitted $16, but the specification's transmission was already complete after 37 "
     "bytes."},
    {"5-04-heartbeat", "beats-too-often.lc1",
     "Test 1 of 7: Tick 140: transmitted $16, but the specification's transmission was already complete after 37 "
     "bytes."},
    {"5-04-heartbeat", "never-stands-by.lc1",
     "Test 3 of 7: Tick 167: transmitted $16 as byte 4; the specification calls for $02."},
    {"5-04-heartbeat", "four-beats.lc1",
     "Test 3 of 7: Tick 173: transmitted $16 as byte 4; the specification calls for $02."},
    {"5-04-heartbeat", "count-kept.lc1",
     "Test 3 of 7: Tick 602: transmitted $02 as byte 19; the specification calls for $16."},

    {"5-05-line-rate", "two-a-pass.lc1", "All 8 tests pass in 1284 ticks with 21 lines."},
    // The engine preset to its value after $C1 and the length: the fewest lines.
    {"5-05-line-rate", "peek-ahead.lc1", "All 8 tests pass in 1302 ticks with 18 lines."},
    {"5-05-line-rate", "three-a-pass.lc1", "All 8 tests pass in 1266 ticks with 24 lines."},
    // The sixth character out of the loop, so that the reading's end is read
    // before the high byte and a poll during the answer is tested before the
    // low byte: the card listens again the tick after its answer.
    {"5-05-line-rate", "listens-next-tick.lc1", "All 8 tests pass in 1302 ticks with 23 lines."},
    // Written out in full: no lines are left to look for a poll during the
    // answer, and the one behind noise is found a tick too late.
    {"5-05-line-rate", "written-out.lc1",
     "Test 6 of 8: Tick 245: the reply to the poll during the answer went out late. It was due by tick 244."},
    {"5-05-line-rate", "feed-before-send.lc1",
     "Test 6 of 8: Tick 244: the reply to the poll during the answer was due by tick 243, and nothing was transmitted "
     "in time."},
    // Looks for the next poll only after the low byte: noise ahead of it costs
    // two ticks more than the carrier allows.
    {"5-05-line-rate", "preset-engine.lc1",
     "Test 6 of 8: Tick 250: the reply to the poll during the answer went out late. It was due by tick 249."},
    {"5-05-line-rate", "end-left-unread.lc1",
     "Test 2 of 8: Tick 90: transmitted $FF as frame 2, payload byte 1; the specification calls for $30 ('0')."},
    // Still sending the frame it made of the noise when the poll arrives.
    {"5-05-line-rate", "answers-noise.lc1",
     "Test 3 of 8: Tick 23: the reply to the poll went out late. It was due by tick 22."},
    {"5-05-line-rate", "length-unchecked.lc1",
     "Test 1 of 8: Tick 43: transmitted $A5 as frame 1, check byte 1; the specification calls for $46 ('F')."},
    // Starts the engine before the $C1: the answer misses the poll's 2 ticks.
    {"5-05-line-rate", "engine-first.lc1",
     "Test 1 of 8: Tick 13: the reply to the poll went out late. It was due by tick 12."},
    // A noise byte two ticks before a poll leaves no room for a third tick a byte.
    {"5-05-line-rate", "noise-by-jump.lc1",
     "Test 3 of 8: Tick 155: the reply to the poll went out late. It was due by tick 154."},
    // Reads the reading's end before working out the high byte: the radio drops the frame.
    {"5-05-line-rate", "high-byte-late.lc1",
     "Test 1 of 8: Tick 44: byte 9 of the reply to the poll was due by tick 43, and nothing was transmitted in time."},

    {"5-06-backoff", "cap-after-shift.lc1", "All 8 tests pass in 7418 ticks with 36 lines."},
    // The engine preset past $C1 and the wait kept short of the BUSY path,
    // but the doubling comes first: a READY halfway through the first wait
    // is read too late.
    {"5-06-backoff", "preset-engine.lc1",
     "Test 5 of 8: Tick 1063: the retry after BUSY number 1 was due by tick 1062, and nothing was "
     "transmitted in time."},
    // Tells BUSY apart first, but doubles after the wait: the retry goes out
    // past its window.
    {"5-06-backoff", "busy-checked-first.lc1",
     "Test 2 of 8: Tick 161: the retry after BUSY number 1 was due by tick 160, and nothing was transmitted in time."},
    // Keeps the wait less what its BUSY path costs and idles through it with
    // wait: the READY that comes halfway goes unseen.
    {"5-06-backoff", "busy-branch.lc1",
     "Test 5 of 8: Tick 769: the retry after BUSY number 2 was due by tick 768, and nothing was transmitted in time. "
     "The card was in a wait."},
    // Noise where the answer should be taken for a NAK: the resend goes out
    // before the office has given up on the frame.
    {"5-06-backoff", "noise-as-nak.lc1",
     "Test 7 of 8: Tick 962: the retransmission after frame 11 went out early. The specification waits until tick 965."},
    // Takes noise in a wait for READY: the retry goes out before its wait.
    {"5-06-backoff", "noise-ends-the-wait.lc1",
     "Test 7 of 8: Tick 1338: the retry after BUSY number 3 went out early. The specification waits until tick 1352."},
    // Any byte in a wait resends and sets the wait back to its first: after
    // READY the next BUSY gets too short a wait.
    {"5-06-backoff", "ready-starts-over.lc1",
     "Test 5 of 8: Tick 822: the retry after BUSY number 3 went out early. The specification waits until tick 846."},
    {"5-06-backoff", "busy-as-nak.lc1",
     "Test 2 of 8: Tick 141: the retry after BUSY number 1 went out early. The specification waits until tick 145."},
    {"5-06-backoff", "no-doubling.lc1",
     "Test 3 of 8: Tick 232: the retry after BUSY number 2 went out early. The specification waits until tick 237."},
    {"5-06-backoff", "no-ceiling.lc1",
     "Test 4 of 8: Tick 457: the retry after BUSY number 4 was due by tick 456, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    {"5-06-backoff", "keeps-the-wait.lc1",
     "Test 5 of 8: Tick 464: the retry after BUSY number 1 was due by tick 463, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    // Counts the wait from the end of its checks, not from the BUSY's arrival,
    // and doubles after it: the retry is four ticks past its window.
    {"5-06-backoff", "waits-after-the-checks.lc1",
     "Test 2 of 8: Tick 149: the retry after BUSY number 1 was due by tick 148, and nothing was transmitted in time."},

    {"6-01-slip-encode", "shared-send.lc1", "All 8 tests pass in 656 ticks with 14 lines."},
    {"6-01-slip-encode", "end-on-top.lc1", "All 8 tests pass in 648 ticks with 13 lines."},
    {"6-01-slip-encode", "split-at-c0.lc1", "All 8 tests pass in 608 ticks with 14 lines."},
    {"6-01-slip-encode", "end-before-each.lc1",
     "Test 1 of 8: Tick 47: transmitted $C0, but the specification's transmission was already complete after 9 bytes."},
    {"6-01-slip-encode", "swapped-escapes.lc1",
     "Test 2 of 8: Tick 11: transmitted $DD as byte 4; the specification calls for $DC."},
    {"6-01-slip-encode", "end-only.lc1",
     "Test 3 of 8: Tick 14: transmitted $49 ('I') as byte 4; the specification calls for $DD."},

    {"6-02-slip-decode", "table-of-jumps.lc1", "All 8 tests pass in 1460 ticks with 17 lines."},
    // Lets the END an escape stands for fall through the test for ESC_ESC,
    // which it cannot match: a line under the par.
    {"6-02-slip-decode", "falls-through.lc1", "All 8 tests pass in 1454 ticks with 14 lines."},
    {"6-02-slip-decode", "counts-empty.lc1",
     "Test 2 of 8: Tick 6: delivered $00 to the host as byte 1; the specification calls for $48 ('H')."},
    {"6-02-slip-decode", "counts-the-escape.lc1",
     "Test 3 of 8: Tick 34: delivered $04 to the host as byte 4; the specification calls for $03."},
    {"6-02-slip-decode", "swapped-escapes.lc1",
     "Test 3 of 8: Tick 21: delivered $DB to the host as byte 2; the specification calls for $C0."},
    {"6-02-slip-decode", "esc-end-closes.lc1",
     "Test 5 of 8: Tick 48: delivered $02 to the host as byte 6; the specification calls for $C0."},

    {"6-03-run-length", "count-first.lc1", "All 9 tests pass in 8127 ticks with 19 lines."},
    {"6-03-run-length", "room-left.lc1", "All 9 tests pass in 8189 ticks with 20 lines."},
    // The count loop turned so that it is three lines: under the par on both.
    {"6-03-run-length", "rotated-loop.lc1", "All 9 tests pass in 8118 ticks with 18 lines."},
    // Reads two bytes a turn: more lines for fewer ticks on long runs.
    {"6-03-run-length", "two-a-turn.lc1", "All 9 tests pass in 6860 ticks with 21 lines."},
    {"6-03-run-length", "no-cap.lc1",
     "Test 3 of 9: Tick 2017: transmitted $2C (',') as byte 5; the specification calls for $FF."},
    {"6-03-run-length", "count-from-zero.lc1",
     "Test 1 of 9: Tick 19: transmitted $03 as byte 1; the specification calls for $04."},
    {"6-03-run-length", "drops-last-run.lc1",
     "Test 1 of 9: Tick 42: transmitted $00 as byte 5; the specification calls for $03."},
    // Sends each run of 255 as soon as it is full, so a long blank end has
    // gone out before the line ends.
    {"6-03-run-length", "cap-at-256.lc1",
     "Test 6 of 9: Tick 3456: transmitted $00 as byte 10; the specification calls for $FF."},
    {"6-03-run-length", "caps-in-the-loop.lc1",
     "Test 3 of 9: Tick 1608: transmitted $FF as byte 4; the specification calls for $00."},

    {"6-04-handshake", "two-readers.lc1", "All 6 tests pass in 2331 ticks with 36 lines."},
    {"6-04-handshake", "shared-reader.lc1", "All 6 tests pass in 2226 ticks with 33 lines."},
    {"6-04-handshake", "enq-every-frame.lc1",
     "Test 1 of 6: Tick 341: transmitted $05 as frame 2, sync byte 1; the specification calls for $C1."},
    {"6-04-handshake", "closes-when-closed.lc1",
     "Test 3 of 6: Tick 6: transmitted $04 as byte 1, outside a frame; the specification calls for $05."},
    {"6-04-handshake", "no-wait-for-enq.lc1",
     "Test 1 of 6: Tick 53: the first byte after the answer to $05 went out early. The specification waits until tick "
     "143."},
    {"6-04-handshake", "ack-left-unread.lc1",
     "Test 1 of 6: Tick 41: the first byte after the answer to $05 went out early. The specification waits until tick "
     "94."},

    {"6-05-polling", "wrap-first.lc1", "All 6 tests pass in 651 ticks with 14 lines."},
    // Steps the address at the top, from the 0 the card starts with, and
    // runs off the end back to it: two lines under the par.
    {"6-05-polling", "step-first.lc1", "All 6 tests pass in 626 ticks with 10 lines."},
    {"6-05-polling", "slow-wrap.lc1", "Test 3 of 6: Tick 85: the next request went out late. It was due by tick 84."},
    {"6-05-polling", "eot-to-host.lc1",
     "Test 1 of 6: Tick 6: delivered $04 to the host, but the specification delivers nothing to the host in "
     "this test."},
    {"6-05-polling", "no-return.lc1",
     "Test 2 of 6: The test ended after the host received 10 of 11 expected bytes. Next expected: $0D. The card was "
     "waiting for a received byte at line 5."},

    {"6-06-fragments", "count-after-read.lc1", "All 7 tests pass in 3928 ticks with 34 lines."},
    // Works the flag out from the byte read ahead without a jump.
    {"6-06-fragments", "flag-by-shift.lc1", "All 7 tests pass in 3977 ticks with 34 lines."},
    // Starts the engine past the sync byte and shifts the flag out of the
    // byte read ahead: a line and a few hundred ticks under the par.
    {"6-06-fragments", "crc-first.lc1", "All 7 tests pass in 3686 ticks with 33 lines."},
    // Starts the engine past the sync byte and sends two bytes a turn: more
    // lines, fewer ticks.
    {"6-06-fragments", "quick-sync.lc1", "All 7 tests pass in 3715 ticks with 39 lines."},
    // Chooses the flag before the frame's first byte, so a resend after a NAK
    // starts past the 4-tick deadline.
    {"6-06-fragments", "flag-at-the-top.lc1",
     "Test 4 of 7: Tick 25: the retransmission after the NAK of frame 1 went out late. It was due by tick 24."},
    {"6-06-fragments", "flag-from-count.lc1",
     "Test 2 of 7: Tick 173: transmitted $01 as frame 2, flags; the specification calls for $00."},
    {"6-06-fragments", "flag-once.lc1",
     "Test 4 of 7: Tick 41: transmitted $15 as frame 2, flags; the specification calls for $00."},
    {"6-06-fragments", "flag-upside-down.lc1",
     "Test 1 of 7: Tick 54: transmitted $01 as frame 1, flags; the specification calls for $00."},
    // Sends again at once on any answer but ACK, BUSY included.
    {"6-06-fragments", "busy-as-nak.lc1",
     "Test 4 of 7: Tick 158: the retry after BUSY number 1 went out early. The specification waits until tick "
     "171."},
    // Goes on on any answer but NAK, so a fragment the board was too busy for
    // is never sent again.
    {"6-06-fragments", "busy-as-ack.lc1",
     "Test 4 of 7: Tick 176: the retry after BUSY number 1 was due by tick 175, and nothing was transmitted in "
     "time."},
    // Tests for ACK and BUSY first and jumps back for a NAK: a tick too late.
    {"6-06-fragments", "nak-last.lc1",
     "Test 4 of 7: Tick 26: the retransmission after the NAK of frame 1 went out late. It was due by tick 25."},
    // Feeds each byte to the engine after sending it: the CRC's high byte
    // comes six ticks after the last data byte, past the radio's five.
    {"6-06-fragments", "crc-after-tx.lc1",
     "Test 1 of 7: Tick 85: check byte 1 of frame 1 went out late. It was due by tick 84."},
    // Sets the body's index between the flag and the first byte, a line too
    // many for the radio.
    {"6-06-fragments", "index-after-flag.lc1",
     "Test 1 of 7: Tick 59: byte 1 of frame 1 went out late. It was due by tick 58."},

    // Shift 7.
    {"7-01-nmea", "digit-after-add.lc1", "All 7 tests pass in 1637 ticks with 21 lines."},
    {"7-01-nmea", "dollar-in-sum.lc1",
     "Test 1 of 7: Tick 150: transmitted $31 ('1') as byte 38; the specification calls for $33 ('3')."},
    {"7-01-nmea", "small-letters.lc1",
     "Test 2 of 7: Tick 110: transmitted $64 ('d') as byte 27; the specification calls for $44 ('D')."},
    {"7-01-nmea", "ten-as-colon.lc1",
     "Test 3 of 7: Tick 187: transmitted $3A (':') as byte 46; the specification calls for $41 ('A')."},
    {"7-01-nmea", "dollar-first.lc1",
     "Test 1 of 7: Tick 197: transmitted $24 ('$'), but the specification's transmission was already "
     "complete after 41 bytes."},
    {"7-01-nmea", "sum-carried-over.lc1",
     "Test 2 of 7: Tick 175: transmitted $32 ('2') as byte 44; the specification calls for $46 ('F')."},
    {"7-02-nmea-check", "marks-in-line.lc1", "All 7 tests pass in 49512 ticks with 36 lines."},
    // Reads both digits in one loop, but a byte from : to @ passes for a
    // digit from 3 to 9.
    {"7-02-nmea-check", "two-pass-digits.lc1",
     "Test 7 of 7: Tick 8398: delivered $37 ('7') to the host as byte 507; the specification calls for "
     "$35 ('5')."},
    // Sound one sentence at a time, but a storing loop that tests each mark on
    // its own, or a hand-over of five ticks a byte, falls behind a burst.
    {"7-02-nmea-check", "compare-low-digit.lc1",
     "Test 6 of 7: Tick 4210: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"7-02-nmea-check", "inline-digits.lc1",
     "Test 6 of 7: Tick 4670: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"7-02-nmea-check", "return-first.lc1",
     "Test 6 of 7: Tick 4670: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"7-02-nmea-check", "tests-each-mark.lc1",
     "Test 6 of 7: Tick 4670: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"7-02-nmea-check", "slow-hand-over.lc1",
     "Test 6 of 7: Tick 4210: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    // One test sorts out the marks, but the bound costs the storing loop a
    // line of its own: a tick a character too many for a long burst.
    {"7-02-nmea-check", "bound-apart.lc1",
     "Test 6 of 7: Tick 4670: byte $2C arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    // Drops a sentence at any byte below the comma, a space included.
    {"7-02-nmea-check", "low-bytes-drop.lc1",
     "Test 1 of 7: The test ended after the host received 24 of 50 expected bytes. Next expected: $47 ('G'). The "
     "card was waiting for a received byte at line 1."},
    // Sends the byte after forty characters through the marks, which store a
    // space past the end of RAM.
    {"7-02-nmea-check", "forty-then-mark.lc1",
     "Test 4 of 7: Line 7: RAM address 40 is outside this card's RAM (0 to 39)."},
    {"7-02-nmea-check", "no-restart.lc1",
     "Test 5 of 7: The test ended after the host received 0 of 99 expected bytes. Next expected: $47 "
     "('G'). The card was waiting for a received byte at line 2."},
    {"7-02-nmea-check", "no-line-end.lc1",
     "Test 4 of 7: Tick 615: delivered $2C (',') to the host as byte 36; the specification calls for $0D."},
    {"7-02-nmea-check", "letters-after-nine.lc1",
     "Test 1 of 7: Tick 996: delivered $47 ('G') to the host as byte 1; the specification calls for $53 ('S')."},
    {"7-02-nmea-check", "no-return.lc1",
     "Test 1 of 7: Tick 996: delivered $47 ('G') to the host as byte 24; the specification calls for $0D."},
    {"7-02-nmea-check", "dollar-in-sum.lc1",
     "Test 1 of 7: The test ended after the host received 0 of 50 expected bytes. Next expected: $53 "
     "('S'). The card was waiting for a received byte at line 2."},
    {"7-02-nmea-check", "digits-unchecked.lc1",
     "Test 5 of 7: Tick 4116: delivered $33 ('3') to the host as byte 50; the specification calls for $34 "
     "('4')."},
    {"7-02-nmea-check", "no-bound.lc1", "Test 4 of 7: Line 10: RAM address 40 is outside this card's RAM (0 to 39)."},
    // Hunt from the byte after the one that ended a sentence, instead of
    // testing that byte for a $: after forty characters, in place of a digit,
    // in place of the return.
    {"7-02-nmea-check", "forty-then-hunt.lc1",
     "Test 5 of 7: Tick 4680: delivered $38 ('8') to the host as byte 80; the specification calls for $36 ('6')."},
    {"7-02-nmea-check", "bad-digit-then-hunt.lc1",
     "Test 5 of 7: Tick 4110: delivered $33 ('3') to the host as byte 50; the specification calls for $34 ('4')."},
    {"7-02-nmea-check", "return-then-hunt.lc1",
     "Test 5 of 7: Tick 4118: delivered $36 ('6') to the host as byte 66; the specification calls for $38 ('8')."},
    {"7-02-nmea-check", "limit-before-star.lc1",
     "Test 4 of 7: Tick 4275: delivered $53 ('S') to the host as byte 37; the specification calls for $47 ('G')."},
    {"7-02-nmea-check", "reads-past-forty.lc1",
     "Test 4 of 7: Tick 3056: delivered $47 ('G') to the host as byte 78; the specification calls for $53 ('S')."},
    {"7-02-nmea-check", "no-empty-check.lc1",
     "Test 6 of 7: Tick 2545: delivered $47 ('G') to the host as byte 46; the specification calls for $0D."},
    {"7-02-nmea-check", "dollar-after-star.lc1",
     "Test 5 of 7: Tick 3176: delivered $33 ('3') to the host as byte 50; the specification calls for $34 ('4')."},
    // Hands a sentence over once its digits match, without waiting for the
    // return: a third digit after them is taken for sound.
    {"7-02-nmea-check", "hands-over-at-digits.lc1",
     "Test 4 of 7: Tick 3499: delivered $33 ('3') to the host as byte 84; the specification calls for $34 ('4')."},
    // Reads on to the return past anything after the digits.
    {"7-02-nmea-check", "skips-to-return.lc1",
     "Test 4 of 7: Tick 3516: delivered $33 ('3') to the host as byte 84; the specification calls for $34 ('4')."},
    // Its digit routine gives a [ the same value as a $, so a damaged digit
    // starts a sentence that has no $.
    {"7-02-nmea-check", "digit-read-as-dollar.lc1",
     "Test 3 of 7: Tick 1736: delivered $53 ('S') to the host, but the host had already received all 27 expected "
     "bytes."},
    // Counts the two digits with a marker bit above the XOR: a high digit off
    // by 8 or more pushes the marker on, and a 0 after the digits is taken for
    // a third digit that makes the sum come right.
    {"7-02-nmea-check", "marker-bit-digits.lc1",
     "Test 2 of 7: Tick 2317: delivered $38 ('8') to the host as byte 37; the specification calls for $39 "
     "('9')."},
    // Digit ranges one off: a / or a G passes for a digit.
    {"7-02-nmea-check", "slash-as-digit.lc1",
     "Test 7 of 7: Tick 10116: delivered $4D ('M') to the host as byte 515; the specification calls for $44 ('D')."},
    {"7-02-nmea-check", "g-as-digit.lc1",
     "Test 7 of 7: Tick 9960: delivered $34 ('4') to the host as byte 521; the specification calls for $35 ('5')."},
    // Takes any byte after forty characters for the *.
    {"7-02-nmea-check", "forty-then-anything.lc1",
     "Test 4 of 7: Tick 6048: delivered $47 ('G') to the host as byte 106; the specification calls for $53 ('S')."},
    // Reads the byte after the digits before it judges them: a $ there is
    // lost with a sentence that does not add up.
    {"7-02-nmea-check", "return-before-sum.lc1",
     "Test 5 of 7: The test ended after the host received 85 of 99 expected bytes. Next expected: $53 ('S'). "
     "The card was waiting for a received byte at line 3."},
    // Drops a sentence only when c is above 0: a high digit off by 8 or more
    // leaves it below, and the hand-over reads a cell far past RAM.
    {"7-02-nmea-check", "sum-above-zero.lc1",
     "Test 2 of 7: Line 31: RAM address 32768 is outside this card's RAM (0 to 39)."},
    // Holds the byte read ahead in c and runs off the end back to the top.
    {"7-03-modbus", "inline-fold.lc1", "All 7 tests pass in 4084 ticks with 21 lines."},
    // Checks the byte read ahead at the bottom of the loop and takes it from
    // there: a tick less for every byte after the first, a line less.
    {"7-03-modbus", "held-byte-below.lc1", "All 7 tests pass in 4032 ticks with 21 lines."},
    {"7-03-modbus", "count-up.lc1", "All 7 tests pass in 4721 ticks with 22 lines."},
    {"7-03-modbus", "high-byte-first.lc1",
     "Test 1 of 7: Tick 312: transmitted $87 as byte 7; the specification calls for $76 ('v')."},
    {"7-03-modbus", "starts-at-zero.lc1",
     "Test 1 of 7: Tick 308: transmitted $9C as byte 8; the specification calls for $87."},
    {"7-03-modbus", "started-once.lc1",
     "Test 3 of 7: Tick 627: transmitted $C1 as byte 15; the specification calls for $C5."},
    {"7-03-modbus", "shift-then-look.lc1",
     "Test 1 of 7: Tick 313: transmitted $5E ('^') as byte 7; the specification calls for $76 ('v')."},
    {"7-03-modbus", "house-polynomial.lc1",
     "Test 1 of 7: Tick 307: transmitted $29 (')') as byte 7; the specification calls for $76 ('v')."},
    // Reads once more after an empty message: a second one in a row is sent
    // as a byte.
    {"7-03-modbus", "skips-one-empty.lc1",
     "Test 4 of 7: Tick 639: transmitted $FF as byte 17; the specification calls for $06."},
    // Sends each byte as it is read: a lone byte goes out with its CRC.
    {"7-03-modbus", "sends-lone-byte.lc1",
     "Test 4 of 7: Tick 958: transmitted $07, but the specification's transmission was already complete after 24 "
     "bytes."},
    // Reads the second byte before it looks at the first: an empty message
    // takes the next request's address with it.
    {"7-03-modbus", "reads-two-first.lc1",
     "Test 4 of 7: Tick 9: transmitted $03 as byte 1; the specification calls for $F7."},
    {"7-04-xmodem-send", "flag-in-d.lc1", "All 6 tests pass in 2814 ticks with 45 lines."},
    // Fills RAM from the top down and sends with djn at three ticks a byte.
    {"7-04-xmodem-send", "reversed-cells.lc1", "All 6 tests pass in 2792 ticks with 46 lines."},
    // Fills with djn too: fewer ticks than the reference for three more lines,
    // the whole ROM.
    {"7-04-xmodem-send", "djn-fill.lc1", "All 6 tests pass in 2602 ticks with 48 lines."},
    // No subroutine, and a drain of three lines: fewer lines and ticks.
    {"7-04-xmodem-send", "fall-through.lc1", "All 6 tests pass in 2660 ticks with 41 lines."},
    // Sends from cell 0 up: fetch, send, count and jump back take four ticks
    // a byte, one more than the archive allows.
    {"7-04-xmodem-send", "four-ticks-a-byte.lc1",
     "Test 1 of 6: Tick 117: data byte 2 of block 1 went out late. It was due by tick 116."},
    // Adds up the sum in the sending loop: four ticks a byte even with djn.
    {"7-04-xmodem-send", "sum-as-sent.lc1",
     "Test 1 of 6: Tick 101: data byte 2 of block 1 went out late. It was due by tick 100."},
    // The mistakes below share the reference's three-tick loop, so they keep
    // the archive's pace and fail on their own fault.
    {"7-04-xmodem-send", "no-wait-for-nak.lc1",
     "Test 1 of 6: Tick 159: transmitted $01 as byte 21; the specification calls for $04."},
    {"7-04-xmodem-send", "one-eot.lc1",
     "Test 1 of 6: The test ended after 21 of 22 expected transmitted bytes. Next expected: $04 as byte "
     "22. The card halted at line 23."},
    {"7-04-xmodem-send", "zero-fill.lc1",
     "Test 1 of 6: Tick 158: transmitted $00 as byte 19; the specification calls for $1A."},
    {"7-04-xmodem-send", "pad-not-summed.lc1",
     "Test 1 of 6: Tick 158: transmitted $5D (']') as byte 20; the specification calls for $77 ('w')."},
    {"7-04-xmodem-send", "extra-block.lc1",
     "Test 2 of 6: Tick 455: transmitted $01 as byte 41; the specification calls for $04."},
    {"7-04-xmodem-send", "header-in-sum.lc1",
     "Test 1 of 6: Tick 159: transmitted $76 ('v') as byte 20; the specification calls for $77 ('w')."},
    {"7-04-xmodem-send", "ignores-nak.lc1",
     "Test 4 of 6: Tick 331: transmitted $02 as byte 22; the specification calls for $01."},
    // Empties the old NAKs before block 1 but sends without a new one: a NAK
    // due as the SOH goes out is taken for block 1's answer.
    {"7-04-xmodem-send", "drains-then-sends.lc1",
     "Test 4 of 6: Tick 280: transmitted $01 as byte 42; the specification calls for $02."},
    // Empties out the old NAKs before an empty log's EOT but does not wait for
    // a new one: a NAK already on its way is taken for the EOT's answer.
    {"7-04-xmodem-send", "drained-eot.lc1",
     "Test 5 of 6: Tick 40: transmitted $04, but the specification's transmission was already complete after 2 "
     "bytes."},
    // Clears the old NAKs only before block 1: the late empty log's EOT meets them.
    {"7-04-xmodem-send", "empty-log-unready.lc1",
     "Test 5 of 6: Tick 34: transmitted $04, but the specification's transmission was already complete after 2 bytes."},
    {"7-05-xmodem-receive", "complement-in-loop.lc1", "All 7 tests pass in 3999 ticks with 46 lines."},
    // Hands eight bytes over without a loop and folds the number check into
    // the sum, with a second check of the number alone: far fewer ticks.
    {"7-05-xmodem-receive", "unrolled-hand-over.lc1", "All 7 tests pass in 3826 ticks with 46 lines."},
    // Keeps the number and the number plus its complement in the two cells
    // the data leaves free, and reads a byte a turn.
    {"7-05-xmodem-receive", "header-in-ram.lc1", "All 7 tests pass in 4014 ticks with 47 lines."},
    // Starts the sum from the number and complement checked on arrival, and
    // marks a copy or a damaged number in the high bits: one loop for all.
    {"7-05-xmodem-receive", "marked-sum.lc1", "All 7 tests pass in 3996 ticks with 32 lines."},
    // Checks a copy in a loop of its own without keeping it, so only the sum
    // is left after the loop: the quickest answers.
    {"7-05-xmodem-receive", "copy-unkept.lc1", "All 7 tests pass in 3685 ticks with 47 lines."},
    // Counts both loops, four ticks a byte in and three out: a few ticks late.
    {"7-05-xmodem-receive", "top-down.lc1",
     "Test 1 of 7: Tick 127: the answer to block 1 was due by tick 126, and nothing was transmitted in time."},
    // Adds the sum up on arrival, but its loops take five ticks a byte in and
    // four out: later still.
    {"7-05-xmodem-receive", "sum-on-arrival.lc1",
     "Test 1 of 7: Tick 127: the answer to block 1 was due by tick 126, and nothing was transmitted in time."},
    // Fast enough, but one sum over the whole block takes a block whose
    // number and a data byte were damaged the opposite way for sound.
    {"7-05-xmodem-receive", "one-sum.lc1",
     "Test 4 of 7: Tick 804: delivered $3B (';') to the host as byte 56; the specification calls for $4B ('K')."},
    // Answers a damaged number before the block is out, and reads the rest
    // of the block as the next one.
    {"7-05-xmodem-receive", "nak-at-once.lc1",
     "Test 4 of 7: Tick 241: transmitted $15 as byte 7; the specification calls for $06."},
    // The mistakes below are built like header-in-ram.lc1, eight bytes handed
    // over by fixed cells, so they answer in time and fail on their own fault.
    {"7-05-xmodem-receive", "no-opening-nak.lc1",
     "Test 1 of 7: The test reached its limit of 6000 ticks before it finished. The card was waiting for a "
     "received byte at line 4. Next expected: $15 as byte 1, after 0 of 3 bytes transmitted."},
    {"7-05-xmodem-receive", "keeps-copies.lc1",
     "Test 5 of 7: Tick 207: delivered $53 ('S') to the host as byte 17; the specification calls for $20 "
     "(' ')."},
    {"7-05-xmodem-receive", "whole-sum.lc1",
     "Test 1 of 7: Tick 79: transmitted $15 as byte 2; the specification calls for $06."},
    {"7-05-xmodem-receive", "eot-unanswered.lc1",
     "Test 1 of 7: The test ended after 2 of 3 expected transmitted bytes. Next expected: $06 as byte 3. "
     "The card halted at line 47."},
    {"7-05-xmodem-receive", "ack-first.lc1",
     "Test 3 of 7: Tick 104: byte $31 arrived while the receive buffer was full (16 bytes). The card has "
     "to read bytes about as fast as they arrive."},
    {"7-05-xmodem-receive", "sum-only.lc1",
     "Test 4 of 7: Tick 328: transmitted $06 as byte 4; the specification calls for $15."},
    // Forgets the number after one copy: a second copy in a row is handed over.
    {"7-05-xmodem-receive", "copy-once.lc1",
     "Test 5 of 7: Tick 334: delivered $53 ('S') to the host as byte 17; the specification calls for $20 (' ')."},
    {"7-05-xmodem-receive", "copy-first.lc1",
     "Test 4 of 7: Tick 658: transmitted $06 as byte 8; the specification calls for $15."},
    // Halts after its first EOT: the EOT sent again after a lost ACK is never
    // answered.
    {"7-05-xmodem-receive", "halts-after-eot.lc1",
     "Test 5 of 7: The test ended after 8 of 9 expected transmitted bytes. Next expected: $06 as byte 9. The card "
     "halted at line 48."},
    // Takes the sum it has just read for the block number: a block whose sum
    // matches the one before it is taken for a copy.
    {"7-05-xmodem-receive", "sum-for-number.lc1",
     "Test 6 of 7: The test ended after the host received 48 of 64 expected bytes. Next expected: $30 ('0'). The "
     "card was waiting for a received byte at line 5."},
    // Lets a block with a damaged number go by a byte short: its sum is read
    // as the first byte of the next packet.
    {"7-05-xmodem-receive", "sum-taken-for-start.lc1",
     "Test 4 of 7: Tick 377: transmitted $15 as byte 7; the specification calls for $06."},
    {"7-06-last-call", "inline-readers.lc1", "All 8 tests pass in 5530 ticks with 48 lines."},
    {"7-06-last-call", "crc-past-sync.lc1", "All 8 tests pass in 5787 ticks with 47 lines."},
    {"7-06-last-call", "bit-never-reset.lc1",
     "Test 2 of 8: Tick 325: transmitted $01 as frame 2, flags; the specification calls for $00."},
    {"7-06-last-call", "flips-on-resend.lc1",
     "Test 1 of 8: Tick 253: transmitted $0F as frame 2, length; the specification calls for $10."},
    {"7-06-last-call", "no-deadline.lc1",
     "Test 5 of 8: Tick 222: the retransmission after frame 1 was due by tick 221, and nothing was "
     "transmitted in time. The card was waiting for a byte."},
    {"7-06-last-call", "short-deadline.lc1",
     "Test 5 of 8: Tick 202: the retransmission after frame 1 went out early. The specification waits "
     "until tick 211."},
    {"7-06-last-call", "bit-outside-crc.lc1",
     "Test 1 of 8: Tick 217: transmitted $23 ('#') as frame 1, check byte 1; the specification calls for "
     "$59 ('Y')."},
    {"7-06-last-call", "bit-ignored.lc1",
     "Test 5 of 8: Tick 755: the retransmission after frame 5 went out early. The specification waits "
     "until tick 760."},
    {"7-06-last-call", "enq-once.lc1",
     "Test 6 of 8: Tick 124: the repeat of $05 was due by tick 123, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    {"7-06-last-call", "first-byte-only.lc1",
     "Test 4 of 8: Tick 399: transmitted $01 as frame 4, flags; the specification calls for $00."},
    {"7-06-last-call", "nak-any-bit.lc1",
     "Test 5 of 8: Tick 757: the retransmission after frame 5 went out early. The specification waits "
     "until tick 762."},
    {"7-06-last-call", "wait-restarts.lc1",
     "Test 5 of 8: Tick 774: the retransmission after frame 5 was due by tick 773, and nothing was "
     "transmitted in time. The card was waiting for a byte."},
    {"7-06-last-call", "eot-once.lc1",
     "Test 6 of 8: Tick 712: the repeat of $04 was due by tick 711, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    // Never empties the receive buffer: an answer to an earlier send, still
    // waiting when EOT goes out, passes for the EOT's own.
    {"7-06-last-call", "leftover-answer.lc1",
     "Test 6 of 8: Tick 705: the repeat of $04 was due by tick 704, and nothing was transmitted in time."},
    // A timer started once before the repeat loop covers the first loss only.
    {"7-06-last-call", "enq-timer-once.lc1",
     "Test 6 of 8: Tick 156: the repeat of $05 was due by tick 155, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    {"7-06-last-call", "eot-timer-once.lc1",
     "Test 6 of 8: Tick 744: the repeat of $04 was due by tick 743, and nothing was transmitted in time. "
     "The card was waiting for a byte."},
    // Empties the buffer before EOT only: the second ACK of a repeated EOT
    // passes for the next session's ENQ answer, and a frame goes out while
    // the ENQ is still owed.
    {"7-06-last-call", "enq-undrained.lc1",
     "Test 8 of 8: Tick 410: the repeat of $05 went out early. The specification waits until tick 425."},
    // Feeds the CRC engine in the loop that sends the reading: five ticks a
    // byte, one more than the town hall waits.
    {"7-06-last-call", "crc-while-sending.lc1",
     "Test 1 of 8: Tick 103: byte 2 of frame 1 went out late. It was due by tick 102."},
    // Works the CRC out before every copy: the resend after a NAK of a long
    // reading comes too late.
    {"7-06-last-call", "crc-on-resend.lc1",
     "Test 4 of 8: Tick 350: the retransmission after the NAK of frame 2 was due by tick 349, and nothing "
     "was transmitted in time."},
    // Reads the answer's bit into the crc register, which a resend still needs.
    {"7-06-last-call", "bit-read-into-crc.lc1",
     "Test 4 of 8: Tick 394: transmitted $00 as frame 3, check byte 1; the specification calls for $9E."},
    // Passes over an answer only when its bit is above the frame's: an
    // earlier copy's answer with bit 0 ends the wait for a frame with bit 1.
    {"7-06-last-call", "stale-bit-below.lc1",
     "Test 7 of 8: Tick 967: transmitted $04 as frame 8, sync byte 1; the specification calls for $C1."},
};

std::string ReadSolution(const std::string& ticket, const std::string& file) {
  std::string text;
  EXPECT_TRUE(ReadTextFile(SolutionsRoot() + "/" + ticket + "/" + file, text)) << ticket << "/" << file;
  return text;
}

bool Passes(const SolutionCase& c) { return std::string(c.summary).rfind("All ", 0) == 0; }

TEST(ContentSolutions, GetTheirVerdicts) {
  for (const SolutionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.ticket) + "/" + c.file);
    const Mission* ticket = LoadedCampaign().FindMission(c.ticket);
    ASSERT_NE(ticket, nullptr);
    const std::string source = ReadSolution(c.ticket, c.file);
    EXPECT_NE(source, ticket->reference_source);
    EXPECT_EQ(VerifySource(*ticket, source).summary, c.summary);
  }
}

// Each ticket of the content has at least one other way to pass and one
// mistake that fails, and every file under solutions/ is in the table.
TEST(ContentSolutions, CoverEveryTicket) {
  for (const Mission& ticket : LoadedCampaign().tickets) {
    bool pass = false;
    bool fail = false;
    for (const SolutionCase& c : kCases) {
      if (ticket.id != c.ticket) continue;
      pass = pass || Passes(c);
      fail = fail || !Passes(c);
    }
    EXPECT_TRUE(pass) << ticket.id << " has no other passing solution";
    EXPECT_TRUE(fail) << ticket.id << " has no failing solution";
  }
  std::set<std::string> listed;
  for (const SolutionCase& c : kCases) listed.insert(std::string(c.ticket) + "/" + c.file);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SolutionsRoot())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string key = std::filesystem::relative(entry.path(), SolutionsRoot()).generic_string();
    EXPECT_EQ(listed.count(key), 1u) << key << " is not in the table";
  }
  EXPECT_EQ(files, listed.size());
}

}  // namespace
}  // namespace tb::content_check
