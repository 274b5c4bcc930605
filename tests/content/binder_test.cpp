// The binder the player keeps open: the planned pages in order, each with a
// body; section references in running text that lead to real pages; and the
// examples, which must assemble on a fully fitted card and run without a
// fault. A code paragraph (indented by four blanks) whose first line is a
// comment is an example program; any other code paragraph is a listing of
// bytes or a table and must not read as a program.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/json/json.h"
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
      }
    }
  }
}

}  // namespace
}  // namespace tb::content_check
