/*
 * Gives the content tests two things to compare: the plan, written out as literal tables, and the
 * content as read from disk. The tables and the loaded data are function-local statics, so each is
 * built on first use and the references handed out stay valid from then on. Loading runs as a
 * chain: a ticket or stress deck asks for the campaign, the campaign asks for the files, and the
 * files are read from the content folder. A load that fails is reported as a test failure by the
 * test that triggers it, and that test still gets an object to work with. The text helpers all
 * build on LineOf, which sets what counts as a line.
 */
#include "tests/content/content_fixture.h"

#include <gtest/gtest.h>

#include "card/inspection/final_inspection.h"
#include "tests/support/checkout.h"

#include <algorithm>
#include <map>
#include <memory>

namespace tb::content_check {

const std::vector<ShiftPlan>& Shifts() {
  // The fields are plain pointers, which works because they point at string literals. Each shift
  // needs its full six ids: a shorter list would still compile, but it would leave null pointers
  // at the end of the array, and ShiftComplete turns every entry into a string_view.
  static const std::vector<ShiftPlan> kShifts = {
      {1, "Basics", "Bytes in and out",
       {"1-01-carrier-check", "1-02-loopback", "1-03-uplink", "1-04-downlink", "1-05-fixed-width",
        "1-06-sign-writer"}},
      {2, "Framing", "Length, sync, and checksums",
       {"2-01-length-prefix", "2-02-unpack", "2-03-sync-hunt", "2-04-checksum", "2-05-checksum-gate",
        "2-06-parity"}},
      {3, "Integrity", "Cyclic redundancy checks",
       {"3-01-crc-eight", "3-02-crc-engine", "3-03-residue", "3-04-ack-or-nak", "3-05-party-line",
        "3-06-crc-by-hand"}},
      {4, "Delivery", "Acknowledgments and retries",
       {"4-01-stop-and-wait", "4-02-resend", "4-03-retry-budget", "4-04-receiver", "4-05-duplicates",
        "4-06-sequence"}},
      {5, "Timing", "Timeouts and deadlines",
       {"5-01-timeout", "5-02-quick-reply", "5-03-flow-control", "5-04-heartbeat", "5-05-line-rate",
        "5-06-backoff"}},
      {6, "Encoding", "Escapes and sessions",
       {"6-01-slip-encode", "6-02-slip-decode", "6-03-run-length", "6-04-handshake", "6-05-polling",
        "6-06-fragments"}},
      {7, "Protocols", "NMEA, Modbus, and XMODEM",
       {"7-01-nmea", "7-02-nmea-check", "7-03-modbus", "7-04-xmodem-send", "7-05-xmodem-receive",
        "7-06-last-call"}},
  };
  return kShifts;
}

// The rows are filled by position, and neighbours such as rom and ram share a type, so two swapped
// numbers compile without complaint. In the check column "none" and nullptr differ: "none" is a
// kind of its own for a ticket that has a frame, as in 2-01-length-prefix, while nullptr means
// there is no frame.
const std::vector<TicketFacts>& Tickets() {
  // id, title, peer, rom, ram, registers, crc, timer, host, check, tests, difficulty, optional
  static const std::vector<TicketFacts> kTickets = {
      {"1-01-carrier-check", "Carrier Check", "none", 6, 0, "a", false, false, false, nullptr, 1, 1, false},
      {"1-02-loopback", "Loopback", "script", 4, 0, "a", false, false, false, nullptr, 6, 1, false},
      {"1-03-uplink", "Uplink", "none", 8, 0, "a", false, false, true, nullptr, 6, 1, false},
      {"1-04-downlink", "Downlink", "script", 4, 0, "a", false, false, true, nullptr, 6, 1, false},
      {"1-05-fixed-width", "Fixed Width", "none", 12, 0, "ab", false, false, true, nullptr, 6, 2, false},
      {"1-06-sign-writer", "Sign Writer", "script", 10, 0, "a", false, false, true, nullptr, 6, 2, false},
      {"2-01-length-prefix", "Length Prefix", "none", 18, 16, "abc", false, false, true, "none", 7, 2, false},
      {"2-02-unpack", "Unpack", "script", 9, 0, "ab", false, false, true, "none", 8, 2, false},
      {"2-03-sync-hunt", "Sync Hunt", "script", 11, 0, "ab", false, false, true, "none", 7, 2, false},
      {"2-04-checksum", "Checksum", "none", 23, 16, "abcd", false, false, true, "sum8", 8, 3, false},
      {"2-05-checksum-gate", "Checksum Gate", "script", 27, 16, "abcd", false, false, true, "sum8", 8, 3, false},
      {"2-06-parity", "Parity", "none", 14, 0, "abcd", false, false, true, nullptr, 7, 3, false},
      {"3-01-crc-eight", "CRC-8", "none", 19, 0, "abcd", false, false, true, nullptr, 8, 4, false},
      {"3-02-crc-engine", "The CRC Engine", "none", 31, 24, "abc", true, false, true, "crc16", 8, 3, false},
      {"3-03-residue", "Residue", "script", 40, 16, "abc", true, false, true, "crc16", 9, 3, false},
      {"3-04-ack-or-nak", "ACK or NAK", "script", 44, 16, "abc", true, false, true, "crc16", 8, 4, false},
      {"3-05-party-line", "Party Line", "script", 42, 16, "abcd", true, false, true, "crc16", 9, 4, false},
      {"3-06-crc-by-hand", "CRC by Hand", "none", 42, 24, "abcd", false, false, true, "crc16", 7, 5, true},
      {"4-01-stop-and-wait", "Stop and Wait", "acker", 38, 16, "abcd", true, false, true, "crc16", 7, 2, false},
      {"4-02-resend", "Resend", "acker", 40, 16, "abcd", true, false, true, "crc16", 8, 2, false},
      {"4-03-retry-budget", "Retry Budget", "acker", 42, 16, "abcd", true, false, true, "crc16", 9, 3, false},
      {"4-04-receiver", "Receiver", "sender", 42, 16, "abcd", true, false, true, "crc16", 9, 3, false},
      {"4-05-duplicates", "Duplicates", "sender", 50, 16, "abcd", true, false, true, "crc16", 8, 3, false},
      {"4-06-sequence", "Sequence", "acker", 42, 16, "abcd", true, false, true, "crc16", 7, 3, false},
      {"5-01-timeout", "Timeout", "acker", 40, 16, "abcd", true, true, true, "crc16", 9, 3, false},
      {"5-02-quick-reply", "Quick Reply", "sender", 48, 16, "abcd", true, false, true, "crc16", 9, 4, false},
      {"5-03-flow-control", "Flow Control", "flow", 20, 0, "ab", false, false, true, nullptr, 8, 3, false},
      {"5-04-heartbeat", "Heartbeat", "none", 18, 0, "a", false, true, true, nullptr, 7, 3, false},
      {"5-05-line-rate", "Line Rate", "script", 28, 0, "ab", true, false, true, "crc16", 8, 4, false},
      {"5-06-backoff", "Backoff", "acker", 46, 16, "abcd", true, true, true, "crc16", 8, 4, false},
      {"6-01-slip-encode", "SLIP Encode", "none", 16, 0, "a", false, false, true, nullptr, 8, 2, false},
      {"6-02-slip-decode", "SLIP Decode", "script", 20, 0, "ab", false, false, true, nullptr, 8, 3, false},
      {"6-03-run-length", "Run Length", "none", 22, 0, "abc", false, false, true, nullptr, 9, 3, false},
      {"6-04-handshake", "Handshake", "acker", 43, 16, "abc", true, false, true, "crc16", 6, 3, false},
      {"6-05-polling", "Polling", "responder", 19, 0, "ab", false, false, true, nullptr, 6, 3, false},
      {"6-06-fragments", "Fragments", "acker", 46, 8, "abcd", true, false, true, "crc16", 7, 4, false},
      {"7-01-nmea", "NMEA", "none", 28, 0, "abc", false, false, true, nullptr, 7, 3, false},
      {"7-02-nmea-check", "NMEA Check", "script", 38, 40, "abc", false, false, true, nullptr, 7, 4, false},
      {"7-03-modbus", "Modbus", "none", 22, 0, "abcd", false, false, true, nullptr, 7, 3, false},
      {"7-04-xmodem-send", "XMODEM Send", "xmodem-rx", 48, 16, "abcd", false, false, true, nullptr, 6, 4, false},
      {"7-05-xmodem-receive", "XMODEM Receive", "xmodem-tx", 47, 18, "abcd", false, false, true, nullptr, 7, 4,
       false},
      {"7-06-last-call", "Full Session", "acker", 48, 16, "abcd", true, true, true, "crc16", 8, 5, false},
  };
  return kTickets;
}

const TicketFacts* FindFacts(std::string_view id) {
  for (const TicketFacts& facts : Tickets()) {
    // Compares the characters, not the pointers, and the whole id must match: "1-01" does not find
    // "1-01-carrier-check". The pointer returned leads into the static table, so callers may keep
    // it; an unknown id gives null.
    if (id == facts.id) return &facts;
  }
  return nullptr;
}

// The order of the rows is the order of the plan. It can't be had by sorting the titles as text,
// since "1.10" would then come before "1.2".
const std::vector<BinderPagePlan>& BinderPlan() {
  static const std::vector<BinderPagePlan> kPages = {
      {"lc1", "1.1 LC-1 overview", "The LC-1"},
      {"registers", "1.2 Registers", "The LC-1"},
      {"numbers", "1.3 Numbers and constants", "The LC-1"},
      {"labels", "1.4 Labels and comments", "The LC-1"},
      {"wrap", "1.5 Execution wrap", "The LC-1"},
      {"ram", "1.6 RAM", "The LC-1"},
      {"timer", "1.7 Timer", "The LC-1"},
      {"crc-engine", "1.8 CRC engine", "The LC-1"},
      {"calls", "1.9 Call stack", "The LC-1"},
      {"faults", "1.10 Faults", "The LC-1"},
      {"scores", "1.11 Verification and scores", "The LC-1"},
      {"op-mov", "2.1 mov: copy", "Instructions"},
      {"op-add", "2.2 add: add", "Instructions"},
      {"op-sub", "2.3 sub: subtract", "Instructions"},
      {"op-and", "2.4 and: bitwise AND", "Instructions"},
      {"op-or", "2.5 or: bitwise OR", "Instructions"},
      {"op-xor", "2.6 xor: exclusive OR", "Instructions"},
      {"op-shl", "2.7 shl: shift left", "Instructions"},
      {"op-shr", "2.8 shr: shift right", "Instructions"},
      {"op-jmp", "2.9 jmp: jump", "Instructions"},
      {"op-jeq", "2.10 jeq: jump if equal", "Instructions"},
      {"op-jne", "2.11 jne: jump if not equal", "Instructions"},
      {"op-jlt", "2.12 jlt: jump if less", "Instructions"},
      {"op-jgt", "2.13 jgt: jump if greater", "Instructions"},
      {"op-djn", "2.14 djn: decrement and jump", "Instructions"},
      {"op-call", "2.15 call: call a subroutine", "Instructions"},
      {"op-ret", "2.16 ret: return", "Instructions"},
      {"op-tx", "2.17 tx: transmit", "Instructions"},
      {"op-rx", "2.18 rx: receive", "Instructions"},
      {"op-hin", "2.19 hin: read from the host", "Instructions"},
      {"op-hout", "2.20 hout: deliver to the host", "Instructions"},
      {"op-wait", "2.21 wait: idle", "Instructions"},
      {"op-tmr", "2.22 tmr: set the timer", "Instructions"},
      {"op-crc", "2.23 crc: feed the CRC engine", "Instructions"},
      {"op-nop", "2.24 nop: do nothing", "Instructions"},
      {"op-halt", "2.25 halt: stop the card", "Instructions"},
      {"frames", "3.1 Frames", "Protocols"},
      {"checksums", "3.2 Checksums", "Protocols"},
      {"parity", "3.3 Parity", "Protocols"},
      {"crc", "3.4 Cyclic redundancy checks", "Protocols"},
      {"house-frame", "3.5 House frame", "Protocols"},
      {"ack-nak", "3.6 ACK and NAK", "Protocols"},
      {"sequence-numbers", "3.7 Sequence numbers", "Protocols"},
      {"timeouts", "3.8 Timeouts", "Protocols"},
      {"flow-control", "3.9 Flow control", "Protocols"},
      {"line-rate", "3.10 Line rate", "Protocols"},
      {"backoff", "3.11 Backoff", "Protocols"},
      {"slip", "3.12 SLIP", "Protocols"},
      {"run-length", "3.13 Run-length encoding", "Protocols"},
      {"sessions", "3.14 Sessions", "Protocols"},
      {"polling", "3.15 Polling", "Protocols"},
      {"fragmentation", "3.16 Fragmentation", "Protocols"},
      {"nmea", "3.17 NMEA sentences", "Protocols"},
      {"modbus", "3.18 Modbus RTU", "Protocols"},
      {"xmodem", "3.19 XMODEM", "Protocols"},
      {"the-lab", "4.1 Procedure and errata", "Appendix"},
      {"ascii", "4.2 ASCII codes", "Appendix"},
  };
  return kPages;
}

const std::vector<std::string>& BinderPageIds() {
  // Derived from BinderPlan rather than written out again, so a page added or moved there shows up
  // here in the same place.
  static const std::vector<std::string> kIds = [] {
    std::vector<std::string> ids;
    for (const BinderPagePlan& page : BinderPlan()) ids.emplace_back(page.id);
    return ids;
  }();
  return kIds;
}

std::string ContentRoot() { return vesk_test::CheckoutPath("content"); }
std::string SolutionsRoot() { return vesk_test::CheckoutPath("tests/content/solutions"); }

const ContentFiles& Files() {
  static const ContentFiles kFiles = [] {
    ContentFiles files;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
    // return one. The lambda runs once, so a failed read is reported in the first test that needs
    // the files; later tests get the same stored result without a new report.
    EXPECT_TRUE(ReadContentFolder(ContentRoot(), files, error)) << error;
    return files;
  }();
  return kFiles;
}

const Campaign& LoadedCampaign() {
  static const Campaign kCampaign = [] {
    Campaign campaign;
    // Calling Files() here makes the folder read happen first, whichever of the two a test asks
    // for. A ticket that is absent from the campaign comes to light in LoadedTicket.
    LoadCampaign(Files(), campaign);
    return campaign;
  }();
  return kCampaign;
}

bool HasTicketFiles(std::string_view id) {
  // The copy is needed because the paths are joined with +, which takes a std::string. For
  // "1-02-loopback" the two names looked up are "missions/1-02-loopback.json" and
  // "missions/reference/1-02-loopback.lc1". Only their presence counts here, not what they hold.
  const std::string name(id);
  return FindContent(Files(), "missions/" + name + ".json") != nullptr &&
         FindContent(Files(), "missions/reference/" + name + ".lc1") != nullptr;
}

bool ShiftComplete(const ShiftPlan& shift) {
  for (const char* id : shift.tickets) {
    if (!HasTicketFiles(id)) return false;
  }
  return true;
}

std::string LineOf(std::string_view text, std::size_t n) {
  std::size_t start = 0;
  // Steps over n - 1 line feeds to reach the start of line n. With n = 0 or 1 the loop does not
  // run, so 0 also gives the first line.
  for (std::size_t line = 1; line < n; ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return std::string();
    start = end + 1;
  }
  // On the last line find returns npos, and the huge length that results is cut by substr to what
  // is left. start is at most the size of the text, so substr does not throw: for "a\n" and n = 2
  // it is 2, and the line is empty.
  std::string_view line = text.substr(start, text.find('\n', start) - start);
  // Drops the carriage return of a CRLF ending. Left in place, it would make an empty line look
  // filled, since IsBlank knows only blanks and tabs.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

namespace {

std::size_t LineCount(std::string_view text) {
  // One more than the line feeds, so a text that ends in one has an empty last line: "a\nb" and
  // "a\n" both count 2, and an empty text counts 1.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string FromFirstCharacter(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  // The npos case has to be caught first, because substr throws when its start lies past the end.
  // Blanks at the end of the line are kept.
  return start == std::string_view::npos ? std::string() : std::string(line.substr(start));
}

}  // namespace

std::size_t GhostLine(std::string_view text) {
  // Because of how LineCount counts, an empty text gives 1, and "tx a\n" gives 2, the empty line
  // after the line feed. Only a text with no such line reaches the 0 below.
  for (std::size_t n = 1; n <= LineCount(text); ++n) {
    if (IsBlank(LineOf(text, n))) return n;
  }
  return 0;
}

std::string ComposeWithGhostLine(std::string_view text, std::size_t line, std::string_view insertion) {
  std::string out;
  for (std::size_t n = 1; n <= LineCount(text); ++n) {
    // A line number out of range, such as the 0 from GhostLine, matches nothing, and the text
    // comes back with its lines unchanged apart from any carriage returns, which LineOf strips.
    if (n == line) {
      out += insertion;
    } else {
      out += LineOf(text, n);
      out += '\n';
    }
  }
  // The loop ends every line with a line feed, one more than the text had. Taking one off restores
  // the count: "a\n" is built up as "a\n\n" and returns to "a\n".
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string FirstLine(std::string_view text) { return FromFirstCharacter(LineOf(text, 1)); }

std::string FirstNonBlankLine(std::string_view text) {
  for (std::size_t n = 1; n <= LineCount(text); ++n) {
    const std::string line = LineOf(text, n);
    if (!IsBlank(line)) return FromFirstCharacter(line);
  }
  return std::string();
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    // Tests the range by hand instead of calling tolower, so the result does not depend on the
    // locale and bytes outside A to Z, UTF-8 ones included, pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const Mission& LoadedTicket(std::string_view id) {
  const Mission* ticket = LoadedCampaign().FindMission(id);
  EXPECT_NE(ticket, nullptr) << id;
  // Static because the function returns a reference, which must outlive the call when the ticket
  // is missing.
  static const Mission kEmpty;
  return ticket != nullptr ? *ticket : kEmpty;
}

const Mission& LoadedStressDeck(std::string_view id) {
  // std::less<> lets find take the string_view without building a string first. The map has no
  // lock, so calls have to come from one thread.
  static std::map<std::string, std::shared_ptr<const Mission>, std::less<>> decks;
  const auto built = decks.find(id);
  if (built != decks.end()) return *built->second;
  // Made as Verify makes the deck of its final inspection.
  std::string error;
  std::shared_ptr<const Mission> deck = MakeInspectionDeck(Files(), LoadedTicket(id), error);
  EXPECT_NE(deck, nullptr) << id << ": " << error;
  // The empty deck is stored like a built one, so a deck that fails is tried and reported once,
  // and later calls for the same id return the empty deck without a new failure.
  if (deck == nullptr) deck = std::make_shared<const Mission>();
  // The key is copied into a string because the caller's view may not outlive the call. The
  // reference stays good as more decks are added, since the map's shared_ptr keeps the deck alive.
  return *decks.emplace(std::string(id), std::move(deck)).first->second;
}

std::vector<std::uint8_t> LoggedBytes(const std::vector<LineByte>& log) {
  std::vector<std::uint8_t> out;
  // Keeps the value alone and leaves the rest of each log entry behind, so a run can be compared
  // with a plain list of expected bytes.
  for (const LineByte& b : log) out.push_back(b.byte);
  return out;
}

// The caller must see to it that from + count stays within bytes, as there is no check here. The
// start offset lets a test work on one frame inside a longer log without copying it out. A count
// of 0 returns the start value, $FFFF.
std::uint16_t HouseCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = from; i < from + count; ++i) {
    // Puts the byte in the upper half, where the shifts below take its top bit first. The shift is
    // done in int, so no bits of the byte are lost.
    crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      // The top bit is tested before the shift pushes it out, and the cast drops it. For '1' ($31)
      // as the first byte, crc starts at $CEFF; its top bit is set, so it shifts to $9DFE and the
      // XOR gives $8DDF.
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  // Returned without a final XOR. The digits "123456789" give $29B1, which the encoding tests
  // check before relying on this for frames, where the high byte is sent first.
  return crc;
}

}  // namespace tb::content_check
