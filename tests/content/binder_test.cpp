// The binder the player keeps open: the planned pages in order, each with a
// body; section references in running text that lead to real pages; worked
// byte listings and check values that agree with the card's own code; and
// the examples, which must assemble on a fully fitted card, run without a
// fault and send the bytes their comments promise. A code paragraph
// (indented by four blanks) whose first line is a comment is an example
// program; any other code paragraph is a listing of bytes or a table and
// must not read as a program.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/assembler/source_lines.h"
#include "card/isa/isa.h"
#include "card/json/json.h"
#include "card/peers/xmodem.h"
#include "card/run/frame_codec.h"
#include "card/run/session.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

const std::vector<BinderPage>& Pages() { return LoadedCampaign().pages; }

bool IsCode(const std::string& paragraph) { return paragraph.size() >= 4 && paragraph.rfind("    ", 0) == 0; }

// The paragraph as the player types it: each line less its four blanks.
std::string CodeText(const std::string& paragraph) {
  std::string out;
  std::size_t start = 0;
  while (start <= paragraph.size()) {
    std::size_t end = paragraph.find('\n', start);
    if (end == std::string::npos) end = paragraph.size();
    const std::string line = paragraph.substr(start, end - start);
    out += line.size() > 4 ? line.substr(4) : std::string();
    out += '\n';
    start = end + 1;
  }
  return out;
}

bool IsExample(const std::string& paragraph) { return IsCode(paragraph) && CodeText(paragraph).rfind(";", 0) == 0; }

// A card with every part a ticket can fit, so an example is held only to the
// instruction set and not to one ticket's card.
Mission FullCard() {
  Mission card;
  card.id = "binder-example";
  card.machine.rom = 256;
  card.machine.ram = 256;
  card.machine.registers = 0x0F;
  card.machine.crc = true;
  card.machine.timer = true;
  card.machine.host = true;
  card.peer_type = "script";
  card.max_ticks = 4000;
  MissionTest test;
  test.name = "Examples";
  test.host.push_back({0, Bytes{'H', 'E', 'L', 'L', 'O'}});
  ScriptStep step;
  step.at = 1;
  step.gap = 2;
  step.bytes = Bytes{'H', 'E', 'L', 'L', 'O', '\r'};
  test.rx.push_back(step);
  card.tests.push_back(test);
  return card;
}

// Section numbers in running text, as the Reader finds them: a run of digits
// and inner periods, not after a digit, period or dollar sign, not followed
// by a letter, holding at least one period. Gives the page number each names
// (the run up to its second period).
std::vector<std::string> SectionReferences(const std::string& text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool starts = digit(text[i]) && (i == 0 || (!digit(text[i - 1]) && text[i - 1] != '.' && text[i - 1] != '$'));
    if (!starts) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() &&
           (digit(text[end]) || (text[end] == '.' && end + 1 < text.size() && digit(text[end + 1])))) {
      ++end;
    }
    const std::string run = text.substr(i, end - i);
    const std::size_t first = run.find('.');
    if (first != std::string::npos && !(end < text.size() && letter(text[end]))) {
      found.push_back(run.substr(0, run.find('.', first + 1)));
    }
    i = end;
  }
  return found;
}

TEST(ContentBinder, HoldsThePlannedPagesInOrder) {
  ASSERT_NE(FindContent(Files(), "missions/binder.json"), nullptr);
  JsonValue binder;
  std::string error;
  ASSERT_TRUE(ReadContentJson(Files(), "missions/binder.json", binder, error)) << error;
  ASSERT_EQ(Pages().size(), BinderPlan().size());
  for (std::size_t i = 0; i < Pages().size(); ++i) {
    const BinderPage& page = Pages()[i];
    const BinderPagePlan& plan = BinderPlan()[i];
    SCOPED_TRACE(plan.id);
    EXPECT_EQ(page.id, plan.id);
    EXPECT_EQ(page.title, plan.title);
    EXPECT_EQ(page.section, plan.section);
    ASSERT_GE(page.body.size(), 2u);
    for (const std::string& paragraph : page.body) EXPECT_FALSE(paragraph.empty());
  }
  const BinderPage& wrap = Pages()[4];
  ASSERT_EQ(wrap.id, "wrap");
  ASSERT_EQ(wrap.body.size(), 5u);
  EXPECT_EQ(wrap.body[0],
            "After the last line, execution continues at the first. Nothing stops the card except halt, a fault, or "
            "the end of the test.");
}

const BinderPage* FindPage(std::string_view id) {
  for (const BinderPage& page : Pages()) {
    if (page.id == id) return &page;
  }
  return nullptr;
}

bool PageHolds(std::string_view id, const std::string& text) {
  const BinderPage* page = FindPage(id);
  if (page == nullptr) return false;
  for (const std::string& paragraph : page->body) {
    if (paragraph.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Listing(const Bytes& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) text += (text.empty() ? "" : " ") + ByteText(byte);
  return text;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

// The worked examples of the protocol pages are the bytes the game's own
// frame code, checks and XMODEM packets produce, so what a player learns
// here holds on the line.
TEST(ContentBinder, WorkedExamplesMatchTheLine) {
  FrameFormat house;
  house.sync = {0xC1};
  house.check = CheckKind::Crc16;
  FrameFormat summed = house;
  summed.check = CheckKind::Sum8;
  summed.check_scope = 0;
  Bytes modbus = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
  AppendCheck(CheckKind::Crc16Modbus, Bytes(modbus), modbus);
  Bytes block = Text("HI");
  block.resize(8, kXmodemFill);
  const std::string sentence = "GPGLL,4916.45,N,12311.12,W,225444,A";

  struct Example {
    const char* page;
    std::string text;
  };
  const Example examples[] = {
      {"checksums", Listing(EncodeFrame(summed, Text("HELLO"), 0))},
      {"crc", Listing(EncodeFrame(house, Text("OK"), 0))},
      {"house-frame", Listing(EncodeFrame(house, Text("OK"), 0))},
      {"ack-nak", Listing(EncodeFrame(house, Text("OK"), 0))},
      {"modbus", Listing(modbus)},
      {"xmodem", Listing(BuildXmodemPacket(1, block))},
      {"nmea", "$" + sentence + "*" + Hex(Xor8(Text(sentence)), 2).substr(1)},
  };
  for (const Example& example : examples) {
    EXPECT_TRUE(PageHolds(example.page, example.text)) << example.page << " lacks " << example.text;
  }
}

// The check values the binder gives are those of the card's CRC engine and
// of the checks its frames use.
TEST(ContentBinder, CrcCheckValuesAreTheCards) {
  const Bytes check = Text("123456789");
  std::uint16_t engine = 0xFFFF;
  for (const std::uint8_t byte : check) engine = CrcStep(engine, byte);
  EXPECT_TRUE(PageHolds("crc-engine", "ends at " + Hex(engine, 4))) << Hex(engine, 4);

  struct Row {
    const char* name;
    std::string value;
  };
  const Row rows[] = {
      {"CRC-8 ", Hex(Crc8(check), 2)},
      {"CRC-16/CCITT-FALSE ", Hex(Crc16Ccitt(check), 4)},
      {"CRC-16/MODBUS ", Hex(Crc16Modbus(check), 4)},
  };
  const BinderPage* page = FindPage("crc");
  ASSERT_NE(page, nullptr);
  for (const Row& row : rows) {
    bool found = false;
    for (const std::string& paragraph : page->body) {
      if (!IsCode(paragraph)) continue;
      for (std::size_t start = 0; start < paragraph.size();) {
        std::size_t end = paragraph.find('\n', start);
        if (end == std::string::npos) end = paragraph.size();
        const std::string line = paragraph.substr(start, end - start);
        if (line.rfind(std::string("    ") + row.name, 0) == 0) {
          found = true;
          EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), row.value) << line;
        }
        start = end + 1;
      }
    }
    EXPECT_TRUE(found) << row.name << "has no row in the table of CRCs";
  }
}

TEST(ContentBinder, EveryInstructionPageHasAnExample) {
  for (const BinderPage& page : Pages()) {
    if (page.section != "Instructions") continue;
    bool example = false;
    for (const std::string& paragraph : page.body) example = example || IsExample(paragraph);
    EXPECT_TRUE(example) << page.id;
  }
}

TEST(ContentBinder, SectionReferencesLeadToPages) {
  std::set<std::string> numbers;
  for (const BinderPage& page : Pages()) numbers.insert(page.title.substr(0, page.title.find(' ')));
  for (const BinderPage& page : Pages()) {
    for (const std::string& paragraph : page.body) {
      if (IsCode(paragraph)) continue;
      for (const std::string& number : SectionReferences(paragraph)) {
        EXPECT_EQ(numbers.count(number), 1u) << page.id << " refers to " << number << ", which no page has";
      }
    }
  }
}

// A comment that says "sends $XX" on a tx line states the byte that line
// transmits; every time the line runs, it must send exactly that.
void ExpectClaimedBytes(const std::string& page, const std::string& source, const Session& session) {
  const std::vector<std::string_view> lines = SplitSourceLines(source);
  for (const TraceEvent& event : session.Trace()) {
    if (event.kind != TraceKind::Transmit || event.line == 0 || event.line > lines.size()) continue;
    const std::string_view line = lines[event.line - 1];
    const std::size_t claim = line.find("sends $", FindCommentStart(line));
    if (claim == std::string_view::npos) continue;
    unsigned value = 0;
    ASSERT_EQ(std::sscanf(std::string(line.substr(claim + 7, 2)).c_str(), "%2x", &value), 1) << line;
    EXPECT_EQ(event.value, value) << page << ": " << line;
  }
}

TEST(ContentBinder, ExamplesAssembleAndRun) {
  const Mission card = FullCard();
  for (const BinderPage& page : Pages()) {
    for (const std::string& paragraph : page.body) {
      if (!IsCode(paragraph)) continue;
      const std::string source = CodeText(paragraph);
      const Program program = Assemble(source, card.machine);
      if (!IsExample(paragraph)) {
        EXPECT_FALSE(program.Ok() && !program.instructions.empty())
            << page.id << ": a listing that reads as a program needs its opening comment\n" << source;
        continue;
      }
      ASSERT_TRUE(program.Ok()) << page.id << ": line " << program.diagnostics.front().line << ": "
                                << program.diagnostics.front().text << "\n" << source;
      Session session(card, 0, &program, nullptr);
      session.RunToEnd();
      // Examples that show a fault say so in their opening comment.
      const bool shows_fault = AsciiLower(FirstLine(source)).find("fault") != std::string::npos;
      if (shows_fault) {
        EXPECT_EQ(session.Failure().reason, FailReason::Fault) << page.id << "\n" << source;
      } else {
        EXPECT_EQ(session.Outcome(), RunOutcome::Passed)
            << page.id << ": " << session.Failure().message << "\n" << source;
        EXPECT_FALSE(session.TxLog().empty() && session.HostLog().empty()) << page.id << ": no output\n" << source;
        ExpectClaimedBytes(page.id, source, session);
      }
    }
  }
}

}  // namespace
}  // namespace tb::content_check
