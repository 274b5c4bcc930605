// The rows of the Bench's SPEC pane: their order and kinds, the
// card's facts, the best figures, tips with binder links and the hints
// revealed one at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/textmode/text.h"

namespace Vesk {

// Checks BuildSpecRowsFor, which turns a ticket, its campaign, the player's progress and a pane
// width into a flat list of rows and reports where the Tips and Hints headings stand. One test
// compares a complete narrow pane row by row. The other runs a table of edits to the same small
// ticket on a wide pane and looks only for the rows each edit affects. PrintTo lets GoogleTest
// show a mismatched row as its text, kind and item instead of raw bytes.
void PrintTo(const SpecRow& row, std::ostream* out) {
  *out << "{\"" << row.text << "\", " << row.kind << ", " << row.item << "}";
}

namespace testing {
namespace {

// Wide enough that each facts or figures paragraph in the case table stays on one row, so a case
// can match it as a single string.
constexpr std::uint32_t kWide = 200;

// Leaves note, binder and hints unset, so a Tips or Hints section appears only when a test adds
// its content.
tb::Mission SmallTicket() {
  tb::Mission ticket;
  ticket.client = "Kessel Street modem";
  ticket.ticket = {"Return each byte sent."};
  ticket.machine.rom = 4;
  ticket.machine.ram = 0;
  // Each bit is a register, lowest first: 0x1 is listed as "a", and 0xB (bits 0, 1 and 3) as "a,
  // b, d".
  ticket.machine.registers = 0x1;
  ticket.machine.host = false;
  ticket.machine.rx_buffer = 16;
  ticket.reference_ticks = 1200;
  ticket.reference_lines = 2;
  return ticket;
}

TEST(SpecRows, RowsComeInTheirOrderWithTheirKinds) {
  tb::Mission ticket = SmallTicket();
  ticket.note = "Two lines can serve every byte.";
  // Only the first id has a page in the campaign, so its row shows the page's title, while the
  // second falls back to the id itself.
  ticket.binder = {"op-rx", "nowhere"};
  ticket.hints = {"Read, then send.", "No jump is needed."};
  tb::Campaign campaign;
  tb::BinderPage page;
  page.id = "op-rx";
  page.title = "rx: receive a byte";
  campaign.pages.push_back(page);
  tb::TicketProgress entry{.solved = true, .ticks = 1234, .lines = 12};
  std::int32_t tips = 0;
  std::int32_t hints = 0;
  // One of the two hints is shown and the pane is 22 cells wide. The remaining hint's row
  // therefore offers number 2 and carries item 101, which is 100 plus the hints already shown;
  // link rows count from 200 in binder order.
  const std::vector<SpecRow> rows = BuildSpecRowsFor(ticket, campaign, &entry, 1, 22, tips, hints);
  const std::vector<SpecRow> expected = {
      {"Kessel Street modem", 5, 0},
      {"", 0, 0},
      {"Return each byte sent.", 0, 0},  // exactly the pane's width
      {"", 0, 0},
      {"Card: ROM 4 lines.", 2, 0},
      {"RAM none. Registers", 2, 0},
      {"a. Receive buffer 16", 2, 0},
      {"bytes. No host port.", 2, 0},
      {"", 0, 0},
      {"Reference 1,200", 2, 0},
      {"ticks, 2 lines.", 2, 0},
      {"Best 1,234 ticks,", 2, 0},  // balanced: no row starts with a digit
      {"12 lines.", 2, 0},
      {"", 0, 0},
      {"Tips", 1, 0},
      {"Two lines can serve", 0, 0},
      {"every byte.", 0, 0},
      {"rx: receive a byte", 3, 200},
      {"nowhere", 3, 201},  // no page has that id
      {"", 0, 0},
      {"Hints", 1, 0},
      {"1. Read, then send.", 0, 0},
      {"Show hint 2", 4, 101},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(tips, 14);
  EXPECT_EQ(hints, 20);
  for (const SpecRow& row : rows) EXPECT_LE(TextWidth(row.text), 22) << row.text;
  // A pane one cell wide has no room for any of a link's title.
  std::vector<std::string> links;
  // This call overwrites tips and hints, so their values for the wide pane have to be checked
  // before it. Links still get their rows here, with empty texts.
  for (const SpecRow& row : BuildSpecRowsFor(ticket, campaign, &entry, 1, 1, tips, hints)) {
    if (row.kind == 3) links.push_back(row.text);
  }
  EXPECT_EQ(links, (std::vector<std::string>{"", ""}));
}

// One row of the table: an edit to the small ticket, the progress to pass in, and what the
// resulting rows must and must not contain.
struct SpecCase {
  const char* name;
  std::function<void(tb::Mission&)> edit;
  bool solved;
  std::uint32_t hintsShown;
  std::vector<SpecRow> present;      // rows that appear, in this order
  std::vector<std::string> absent;   // texts found in no row
  std::int32_t links;                // rows of binder links
  bool tips;                         // a Tips section
};

TEST(SpecRows, CasesOfFactsFiguresTipsAndHints) {
  const auto none = [](tb::Mission&) {};
  // The returned lambda outlives this call, so it captures count by value. The hints are numbered
  // from 1, as the pane numbers them.
  const auto hintsOf = [](std::size_t count) {
    return [count](tb::Mission& t) {
      t.hints.clear();
      for (std::size_t i = 0; i < count; ++i) t.hints.push_back("hint " + std::to_string(i + 1));
    };
  };
  // Repeats whole strings rather than chars, because an accented letter takes two bytes in UTF-8:
  // 198 of them are 198 cells but 396 bytes.
  const auto repeated = [](const char* text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
  };
  const std::vector<SpecCase> cases = {
      {"ram 0", none, false, 0,
       {{"Card: ROM 4 lines. RAM none. Registers a. Receive buffer 16 bytes. No host port.", 2, 0}}, {}, 0, false},
      {"ram 1, one-byte buffer, every part",
       [](tb::Mission& t) {
         t.machine = tb::Machine{.rom = 24, .ram = 1, .registers = 0xB, .crc = true, .timer = true, .host = true,
                                 .clock = false, .rx_buffer = 1, .tx_gap = 4, .stack = 8};
       },
       false, 0,
       {{"Card: ROM 24 lines. RAM 1 cells. Registers a, b, d. Receive buffer 1 byte. Transmitter 4 ticks per "
         "byte. CRC engine. Timer. Host port.",
         2, 0}},
       {}, 0, false},
      {"transmit gap 1", [](tb::Mission& t) { t.machine.tx_gap = 1; }, false, 0, {}, {"Transmitter"}, 0, false},
      {"never solved", none, false, 0, {{"Reference 1,200 ticks, 2 lines.", 2, 0}}, {"Best"}, 0, false},
      {"one reference line", [](tb::Mission& t) { t.reference_lines = 1; }, false, 0,
       {{"Reference 1,200 ticks, 1 line.", 2, 0}}, {}, 0, false},
      {"solved", none, true, 0, {{"Best 1,234 ticks, 12 lines.", 2, 0}}, {}, 0, false},
      {"three hints, none shown", hintsOf(3), false, 0, {{"Hints", 1, 0}, {"Show hint 1", 4, 100}}, {"1. hint 1", "Show hint 2"}, 0,
       false},
      {"three hints, one shown", hintsOf(3), false, 1,
       {{"Hints", 1, 0}, {"1. hint 1", 0, 0}, {"Show hint 2", 4, 101}}, {"2. hint 2"}, 0, false},
      {"three hints, all shown", hintsOf(3), false, 3, {{"3. hint 3", 0, 0}}, {"Show hint"}, 0, false},
      {"twelve hints, all shown", hintsOf(12), false, 12, {{"10. hint 10", 0, 0}}, {"11. hint 11", "Show hint"}, 0,
       false},
      {"twelve hints, ten shown", hintsOf(12), false, 10, {{"10. hint 10", 0, 0}}, {"Show hint 11"}, 0, false},
      {"note only", [](tb::Mission& t) { t.note = "A note."; }, false, 0, {{"Tips", 1, 0}, {"A note.", 0, 0}}, {}, 0,
       true},
      {"sixty links",
       [](tb::Mission& t) {
         // Ten more than the pane lists: the rows stop at page-49, item 249.
         for (int i = 0; i < 60; ++i) t.binder.push_back("page-" + std::to_string(i));
       },
       false, 0, {{"Tips", 1, 0}, {"page-0", 3, 200}, {"page-49", 3, 249}}, {"page-50"}, 50, true},
      {"a link longer than the pane keeps two cells free",
       [](tb::Mission& t) { t.binder = {std::string(kWide, 'x')}; },
       false, 0, {{std::string(kWide - 2, 'x'), 3, 200}}, {std::string(kWide - 1, 'x')}, 1, true},
      {"an accented title is cut in characters, not bytes",
       [&repeated](tb::Mission& t) { t.binder = {repeated("\u00e9", kWide)}; },
       false, 0, {{repeated("\u00e9", kWide - 2), 3, 200}}, {repeated("\u00e9", kWide - 1)}, 1, true},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Mission ticket = SmallTicket();
    c.edit(ticket);
    // The figures are filled in even when solved is false, so a missing Best row must come from
    // the flag and not from zero ticks.
    tb::TicketProgress entry{.solved = c.solved, .ticks = 1234, .lines = 12};
    // Both start at 0, a valid index, so the checks for a missing section pass only if the builder
    // stores a negative value.
    std::int32_t tips = 0;
    std::int32_t hints = 0;
    const std::vector<SpecRow> rows = BuildSpecRowsFor(ticket, tb::Campaign{}, &entry, c.hintsShown, kWide, tips, hints);
    // Finds the wanted rows as an ordered subsequence: other rows may lie between them, but moving
    // past each match keeps one row from serving twice.
    std::size_t from = 0;
    for (const SpecRow& want : c.present) {
      std::size_t at = from;
      while (at < rows.size() && !(rows[at] == want)) ++at;
      // Being an ASSERT, this leaves the whole test at the first missing row, so the cases after
      // it do not run.
      ASSERT_LT(at, rows.size()) << "missing " << want.text;
      from = at + 1;
    }
    for (const std::string& text : c.absent) {
      // Searches inside each row's text, so "Show hint" rules out the button for every number, and
      // 199 x's rule out any longer run too.
      for (const SpecRow& row : rows) EXPECT_EQ(row.text.find(text), std::string::npos) << row.text;
    }
    std::int32_t links = 0;
    for (const SpecRow& row : rows) links += row.kind == 3 ? 1 : 0;
    // The count is exact because the ordered search above would let surplus links through.
    EXPECT_EQ(links, c.links);
    EXPECT_EQ(tips >= 0, c.tips);
    if (tips >= 0) {
      EXPECT_EQ(rows[static_cast<std::size_t>(tips)].text, "Tips");
    }
    // Compares with the edited ticket: the Hints heading stays even when every hint is already
    // shown.
    EXPECT_EQ(hints >= 0, !ticket.hints.empty());
    if (hints >= 0) {
      EXPECT_EQ(rows[static_cast<std::size_t>(hints)].text, "Hints");
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace Vesk
