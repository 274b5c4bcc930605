// The command palette: the row order and the ten-row cut, list keys with and
// without rows, running and submitting on Enter and on a click, providers
// asked with the query, saved views, the card and row geometry, the painted
// rows and the rows read by assistive technology.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/palette/command_palette.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using Command = CommandPaletteDialog::Command;
using Commands = CommandPaletteDialog::Commands;

// These two key codes are defined here for the paging keys; the other list keys the tests press
// come as kKey constants.
constexpr std::uint32_t kPgUp = 33;
constexpr std::uint32_t kPgDn = 34;

// Builds a command without an action. Such a command is ranked and shown like the rest, but Enter
// on it leaves the palette open, so tests that expect a run use Logged instead.
Command PaletteCommand(std::wstring title, bool enabled = true, std::int32_t priority = 0, std::wstring id = {}) {
  Command c;
  c.title = std::move(title);
  c.enabled = enabled;
  c.priority = priority;
  c.id = std::move(id);
  return c;
}

// Hosts one palette in a 1000 by 800 area beside an opener that holds the focus. SetUp focuses the
// opener before a test opens the palette, so the tests can check that closing gives the focus back
// to it. OpenWith may be called again within one test and starts a fresh opening; ran_ is not
// cleared by that.
class CommandPaletteTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(1000, 800);
    palette_ = AddDialog<CommandPaletteDialog>();
    FocusOpener();
  }
  void OpenWith(Commands list, bool keep_order = false) {
    palette_->OpenWithCommands(std::move(list), L"Commands", L"hint", L"Type...", L"Nothing", keep_order);
    // Rows are placed only by a layout. Without it the rectangles that tests read right after
    // opening would be those of an earlier arrangement.
    host_->Layout();
  }
  // Sends the text through the host to whatever has the focus, one character at a time, so the
  // palette filters once per character. SetText on the field replaces the whole query in one step
  // instead.
  void Type(const std::wstring& text) {
    for (wchar_t unit : text) host_->Char(unit, 0);
  }
  // Resolves the shown rows to titles, top to bottom. visibleRows holds indexes into commands, not
  // commands, so both must come from the same filter pass.
  std::vector<std::wstring> RowTitles() const {
    std::vector<std::wstring> titles;
    for (std::size_t index : palette_->visibleRows) titles.push_back(palette_->commands[index].title);
    return titles;
  }
  // Commands that log their title when run, with whether the palette was
  // already closed and the opener focused then.
  Commands Logged(const std::vector<std::wstring>& titles) {
    Commands list;
    for (const auto& t : titles) {
      Command c = PaletteCommand(t);
      // The title is captured by value because the loop variable is gone when the action runs. The
      // fixture is captured by pointer and has to outlive the command.
      c.action = [this, t] {
        ran_.push_back(t);
        closed_before_run_ = !palette_->open && host_->FocusedElement() == opener_.get();
      };
      list.push_back(std::move(c));
    }
    return list;
  }

  std::shared_ptr<CommandPaletteDialog> palette_;
  // Titles in the order their actions ran, gathered over every opening in a test. Later checks
  // therefore count earlier runs as well.
  std::vector<std::wstring> ran_;
  // Written afresh by each logged action, so it describes the latest run only.
  bool closed_before_run_ = false;
};

// A command found also by its detail, its keywords or a search text of its own.
Command Described(std::wstring title, std::wstring detail, std::wstring keywords, std::wstring search = {}) {
  // Starts from an enabled command with no priority, id or action, so only the texts can decide
  // whether it is found.
  Command c = PaletteCommand(std::move(title));
  c.detail = std::move(detail);
  c.keywords = std::move(keywords);
  c.searchText = std::move(search);
  return c;
}

// One ranking example: the commands as listed, the query typed, and the titles expected from top
// to bottom. An empty rows list means that nothing may match.
struct RankCase {
  const char* name;
  Commands list;
  std::wstring query;
  bool keep_order;
  std::vector<std::wstring> rows;
};

TEST(CommandPaletteConstruction, ANewPaletteIsClosedWithItsStockTexts) {
  // Built without a host or an opening, so every value checked below comes from construction
  // alone.
  const auto palette = std::make_shared<CommandPaletteDialog>();
  EXPECT_FALSE(palette->open);
  EXPECT_FALSE(palette->IsVisible());
  EXPECT_TRUE(palette->IsFocusScope());
  EXPECT_TRUE(palette->IsOverlay());
  EXPECT_FALSE(palette->IsFocusable());
  // The element's own name stays empty while a spoken name is already there; opening with a title
  // replaces the latter.
  EXPECT_EQ(palette->Name(), L"");
  EXPECT_EQ(palette->AccessibleName(), L"Command palette");
  EXPECT_EQ(palette->title, L"Command Palette");
  EXPECT_EQ(palette->hint, L"Up/Down select   Enter run   Esc close");
  EXPECT_EQ(palette->emptyText, L"No matching commands");
  EXPECT_FALSE(palette->keepOrderWhenQueryEmpty);
  // The highlight starts at 0 even though there are no rows yet. It becomes -1 only once a filter
  // pass finds nothing, while the hover uses -1 for none from the start.
  EXPECT_EQ(palette->selectedRow, 0);
  EXPECT_EQ(palette->hoverRow, -1);
  // The search field is the only child element. The rows are painted and hit-tested by the palette
  // itself, which is why the tests address them by index and rectangle.
  ASSERT_EQ(palette->Children().size(), 1u);
  EXPECT_EQ(palette->Children()[0].get(), palette->input.get());
  EXPECT_EQ(palette->input->Placeholder(), L"Type a command or shortcut...");
  EXPECT_EQ(palette->input->AccessibleName(), L"Search commands");
}

TEST_F(CommandPaletteTest, RowsFollowScoreThenTitleThenListOrder) {
  // Where the match is equal, only priority and the disabled penalty separate the rows. In the
  // forty case Beta stands at 0, Alpha at 40 - 40 = 0 and Gamma at 39 - 40 = -1, so Alpha and Beta
  // are ordered by title and Gamma comes last.
  const RankCase cases[] = {
      // Open and Save tie on score; the title puts Open first; Close loses 40.
      {"disabled penalty and title tie",
       {PaletteCommand(L"Save File"), PaletteCommand(L"Open File"), PaletteCommand(L"Close File", false)},
       L"File",
       false,
       {L"Open File", L"Save File", L"Close File"}},
      // The same match: a priority of 40 makes up the penalty (the title
      // decides), one of 39 does not.
      {"penalty of exactly forty",
       {PaletteCommand(L"Beta"), PaletteCommand(L"Alpha", false, 40), PaletteCommand(L"Gamma", false, 39)},
       L"",
       false,
       {L"Alpha", L"Beta", L"Gamma"}},
      {"a proper prefix first, ordinal order",
       {PaletteCommand(L"ab"), PaletteCommand(L"b"), PaletteCommand(L"a"), PaletteCommand(L"B")},
       L"",
       false,
       {L"B", L"a", L"ab", L"b"}},
      {"query folded before matching",
       {PaletteCommand(L"Save File"), PaletteCommand(L"Open File")},
       L"  OPEN   File ",
       false,
       {L"Open File"}},
      {"no match, no rows", {PaletteCommand(L"Save File")}, L"zq", false, {}},
      {"kept order with an empty query, disabled included",
       {PaletteCommand(L"c"), PaletteCommand(L"a", false), PaletteCommand(L"b")},
       L"",
       true,
       {L"c", L"a", L"b"}},
      // The search text is title, detail and keywords, folded, a blank
      // between each; one given with the command is kept as it is.
      {"found by the detail", {Described(L"Mixer", L"PANEL", L"audio"), PaletteCommand(L"Other")}, L"panel", false,
       {L"Mixer"}},
      {"found by the keywords", {Described(L"Mixer", L"PANEL", L"audio"), PaletteCommand(L"Other")}, L"Audio", false,
       {L"Mixer"}},
      {"title and detail across the blank", {Described(L"Mixer", L"PANEL", L"")}, L"mixer panel", false, {L"Mixer"}},
      {"a given search text kept",
       {Described(L"Alpha", L"", L"", L"zebra"), Described(L"Beta", L"", L"", L"alpha")},
       L"alpha",
       false,
       {L"Beta"}},
      {"kept order applies only to the empty query",
       {PaletteCommand(L"File b"), PaletteCommand(L"File a")},
       L"file",
       true,
       {L"File a", L"File b"}},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWith(c.list, c.keep_order);
    // The rows are read straight after this call with no layout between, so setting the text has
    // to filter at once.
    palette_->input->SetText(c.query);
    EXPECT_EQ(RowTitles(), c.rows);
  }
}

// The two equal commands can be told apart only by id. A sort that did not keep the order of equal
// entries could swap x and y here.
TEST_F(CommandPaletteTest, EqualTitlesAndScoresKeepListOrder) {
  OpenWith({PaletteCommand(L"Same", true, 0, L"x"), PaletteCommand(L"Other"), PaletteCommand(L"Same", true, 0, L"y")});
  palette_->input->SetText(L"same");
  ASSERT_EQ(palette_->visibleRows.size(), 2u);
  EXPECT_EQ(palette_->commands[palette_->visibleRows[0]].id, L"x");
  EXPECT_EQ(palette_->commands[palette_->visibleRows[1]].id, L"y");
}

TEST_F(CommandPaletteTest, TwentyFiveMatchesShowTheTenBest) {
  Commands list;
  // The list is built backwards, from Cmd 124 down to Cmd 100. Cutting to ten before sorting would
  // keep 124 to 115, so the expected 100 to 109 shows that the sort comes first. Starting at 100
  // gives every number three digits, which makes ordinal and numeric order agree.
  for (int i = 24; i >= 0; --i) list.push_back(PaletteCommand(L"Cmd " + std::to_wstring(100 + i)));
  OpenWith(std::move(list));
  palette_->input->SetText(L"cmd");
  std::vector<std::wstring> expected;
  for (int i = 0; i < 10; ++i) expected.push_back(L"Cmd " + std::to_wstring(100 + i));
  EXPECT_EQ(RowTitles(), expected);
}

// The keys go to the focused search field and still move the highlight. Up and Down wrap around
// the ends, from 0 to 9 and from 9 to 0. The page keys step five rows and stop at the ends: 2 goes
// to 7, but 7 goes to 9 rather than 12. Tab and Shift+Tab act as Down and Up.
TEST_F(CommandPaletteTest, ListKeysMoveTheHighlightFromTheSearchField) {
  Commands list;
  for (int i = 0; i < 25; ++i) list.push_back(PaletteCommand(L"Cmd " + std::to_wstring(100 + i)));
  OpenWith(std::move(list));
  struct KeyCase {
    std::int32_t from;
    std::uint32_t key;
    std::uint32_t modifiers;
    std::int32_t to;
  };
  const KeyCase cases[] = {
      {7, kPgDn, 0, 9},          {7, kKeyEnd, 0, 9},        {0, kKeyUp, 0, 9},          {9, kKeyDown, 0, 0},
      {3, kPgUp, 0, 0},          {8, kPgUp, 0, 3},          {2, kPgDn, 0, 7},           {8, kKeyHome, 0, 0},
      {2, kKeyTab, 0, 3},        {2, kKeyTab, kModShift, 1}, {2, kKeyDown, kModCtrl, 3},
  };
  // Of the 25 commands only ten are rows, so End and the wrap upwards lead to row 9 and not to 24.
  // The assertion stops the test if the cut changes, since every case relies on it.
  ASSERT_EQ(palette_->visibleRows.size(), 10u);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " key " << c.key << " modifiers " << c.modifiers);
    palette_->selectedRow = c.from;
    // A hover is planted before each key so that the check for -1 proves this key cleared it.
    palette_->hoverRow = 4;
    EXPECT_TRUE(Press(c.key, c.modifiers));
    EXPECT_EQ(palette_->selectedRow, c.to);
    EXPECT_EQ(palette_->hoverRow, -1);
    // Matters most for Tab, which would otherwise carry the focus away from the search field.
    EXPECT_EQ(host_->FocusedElement(), palette_->input.get());
  }
}

TEST_F(CommandPaletteTest, WithoutRowsEveryListKeyIsConsumedAndNothingRuns) {
  OpenWith(Logged({L"Save File"}));
  // Neither letter pair occurs in the one title, so the filter leaves no rows and the highlight
  // becomes -1.
  Type(L"zq");
  ASSERT_TRUE(palette_->visibleRows.empty());
  EXPECT_EQ(palette_->selectedRow, -1);
  const std::uint32_t keys[][2] = {{kKeyUp, 0}, {kKeyDown, 0}, {kKeyTab, 0}, {kKeyTab, kModShift},
                                   {kKeyHome, 0}, {kKeyEnd, 0}, {kPgUp, 0},  {kPgDn, 0}};
  for (const auto& k : keys) {
    // The key must be reported as handled although there is nothing to move; the highlight has to
    // stay at -1 rather than wrap to a row that does not exist.
    EXPECT_TRUE(Press(k[0], k[1]));
    EXPECT_EQ(palette_->selectedRow, -1);
  }
  // Enter without a highlighted row neither closes the palette nor touches the text, so the user
  // can go on editing the query.
  Press(kKeyEnter);
  EXPECT_TRUE(palette_->open);
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(palette_->input->CommittedText(), L"zq");
}

TEST_F(CommandPaletteTest, EnterRunsTheHighlightedCommandOnceAfterClosing) {
  OpenWith(Logged({L"Save File", L"Open File"}));
  Type(L"open");
  Press(kKeyEnter);
  EXPECT_EQ(ran_, std::vector<std::wstring>{L"Open File"});
  // The action found the palette closed and the opener focused. An action that opens something of
  // its own or uses the focus depends on this order.
  EXPECT_TRUE(closed_before_run_);
  EXPECT_FALSE(palette_->IsVisible());
}

TEST_F(CommandPaletteTest, EnterOnADisabledOrActionlessCommandKeepsThePaletteOpen) {
  Commands list = Logged({L"Close File"});
  // Close File has an action but is disabled, while Close Folder is enabled but has no action.
  // Each is stopped by a different condition.
  list[0].enabled = false;
  list.push_back(PaletteCommand(L"Close Folder"));
  OpenWith(std::move(list));
  Type(L"close f");
  // Both rows are tried, so the test does not depend on which of the two the disabled penalty puts
  // first.
  for (std::int32_t row : {0, 1}) {
    palette_->selectedRow = row;
    Press(kKeyEnter);
    EXPECT_TRUE(palette_->open);
  }
  EXPECT_TRUE(ran_.empty());
}

// Enter in the field offers the query once; when the handler declines it,
// the selected row runs.
TEST_F(CommandPaletteTest, TheSubmitHandlerSeesTheTrimmedQueryOncePerEnter) {
  // The query arrives as a view, so the handler copies it into a string to keep it after the call.
  // The answer is read from accept by reference, which lets the test change it without a new
  // handler.
  std::vector<std::wstring> offered;
  bool accept = false;
  palette_->onSubmitQuery = [&](std::wstring_view query) {
    offered.emplace_back(query);
    return accept;
  };
  OpenWith(Logged({L"Open File"}));
  palette_->input->SetText(L" \topen\t ");  // blanks only are trimmed
  Press(kKeyEnter);
  EXPECT_EQ(offered, std::vector<std::wstring>{L"\topen\t"});
  // The handler declined, so the highlighted row ran. The tabs that stayed in the query did not
  // keep Open File from matching.
  EXPECT_EQ(ran_, std::vector<std::wstring>{L"Open File"});

  // An accepting handler closes without running the highlighted command,
  // also when a row is clicked.
  accept = true;
  int closes = 0;
  // Installed only now, so the close caused by the first Enter is not counted. The two that
  // follow, one by Enter and one by a click, make the expected 2.
  palette_->onClose = [&] { ++closes; };
  OpenWith(Logged({L"Open File"}));
  offered.clear();
  Press(kKeyEnter);
  // An empty query is offered too; the handler, not the palette, decides whether it means
  // anything.
  EXPECT_EQ(offered, std::vector<std::wstring>{L""});
  OpenWith(Logged({L"Open File"}));
  const Rect row = palette_->RowTitleRect(0);
  host_->Click({row.x + 4, row.y + 4}, 0);
  EXPECT_EQ(closes, 2);
  // Still the single run from the declined Enter at the start; neither accepted submit added one.
  EXPECT_EQ(ran_.size(), 1u);
  EXPECT_FALSE(palette_->open);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());

  // Asked directly, the answer says whether the query was taken.
  OpenWith(Logged({L"Open File"}));
  // The result is the handler's own answer, and the closing follows from it: true closes the
  // palette, false leaves it open so that the caller can go on to run the row.
  EXPECT_TRUE(palette_->SubmitQueryText());
  EXPECT_FALSE(palette_->open);
  accept = false;
  OpenWith(Logged({L"Open File"}));
  EXPECT_FALSE(palette_->SubmitQueryText());
  EXPECT_TRUE(palette_->open);
}

TEST_F(CommandPaletteTest, EscapeClosesAndGivesTheFocusBack) {
  int closes = 0;
  palette_->onClose = [&] { ++closes; };
  OpenWith(Logged({L"Open File"}));
  EXPECT_EQ(host_->FocusedElement(), palette_->input.get());
  EXPECT_TRUE(Press(kKeyEscape));
  EXPECT_FALSE(palette_->open);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  EXPECT_EQ(closes, 1);
  // Closing a palette that is already closed must not call onClose again, so an owner sees one
  // call for each opening.
  palette_->Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(palette_->OnKeyDown(testing::Key(kKeyDown)));
  // Closed, it runs nothing and follows no pointer.
  palette_->RunSelectedCommand();
  EXPECT_TRUE(ran_.empty());
  PointerEvent move;
  // The list rectangle still describes the last layout, so this point would hover the first row if
  // the palette were open.
  move.position = {palette_->listRect.x + 4, palette_->listRect.y + 4};
  EXPECT_FALSE(palette_->OnPointerMove(move));
  EXPECT_EQ(palette_->hoverRow, -1);
}

// The field is shared and can outlive its palette. Its hooks lead back into the palette, so they
// have to be empty by the time the palette is gone; otherwise the text change and the Escape below
// would call into a destroyed object.
TEST_F(CommandPaletteTest, AFieldHeldPastThePaletteNoLongerReachesIt) {
  OpenWith({PaletteCommand(L"Open File")});
  const std::shared_ptr<CommandPaletteDialog::PaletteInput> field = palette_->input;
  // The stage and the fixture each hold the palette, so both references are dropped before the
  // field is used.
  stage_->RemoveChild(palette_.get());
  palette_.reset();
  field->SetText(L"open");
  field->OnKeyDown(testing::Key(kKeyEscape));
  EXPECT_FALSE(field->keyHook);
  EXPECT_FALSE(field->onSubmit);
  EXPECT_FALSE(field->onTextChanged);
  // The field still works as a plain text field once nothing is listening to it.
  EXPECT_EQ(field->CommittedText(), L"open");
}

TEST_F(CommandPaletteTest, ReleasesDecideWhatAClickDoes) {
  OpenWith(Logged({L"Alpha", L"Beta", L"Gamma"}));
  const Rect second = palette_->RowTitleRect(1);
  const Point on_second{second.x + 5, second.y + 5};
  const Rect card = palette_->cardRect;

  // Moving the pointer marks a row as hovered but leaves the keyboard highlight alone. Enter would
  // still run row 0 here, while a click acts on the row under the pointer.
  host_->PointerMove(on_second, 0);
  EXPECT_EQ(palette_->hoverRow, 1);
  EXPECT_EQ(palette_->selectedRow, 0);
  // The secondary button, a release on the card off the rows: nothing.
  host_->PointerDown(on_second, 2, 0);
  host_->PointerUp(on_second, 2, 0);
  host_->Click({card.x + 4, card.y + 4}, 0);
  const Rect list = palette_->listRect;
  // With three rows the list ends at 304 and the hint starts at 322, so this point at 314 lies on
  // the card between the two.
  host_->Click({list.x + 4, list.y + list.height + 10}, 0);
  // The field ends at 180 and the list starts at 190, so this point at 185 belongs to neither.
  // Turning the negative offset into a row number by cutting off its fraction would wrongly give
  // row 0.
  host_->Click({list.x + 4, list.y - 5}, 0);  // just above the first row
  EXPECT_TRUE(palette_->open);
  EXPECT_TRUE(ran_.empty());
  // Pressed off the card, released on a row: the row runs.
  host_->PointerDown({card.x - 20, card.y}, 1, 0);
  host_->PointerUp(on_second, 1, 0);
  EXPECT_EQ(ran_, std::vector<std::wstring>{L"Beta"});

  // Pressed on a row, released outside the card: closed, nothing run.
  OpenWith(Logged({L"Alpha"}));
  host_->PointerDown(on_second, 1, 0);
  // The point is ten past the card's right edge. The width does not depend on the number of rows,
  // so the card measured with three rows still tells outside from inside now that there is one.
  host_->PointerUp({card.x + card.width + 10, card.y}, 1, 0);
  EXPECT_FALSE(palette_->open);
  // The one entry is Beta from before, so this release added no run.
  EXPECT_EQ(ran_.size(), 1u);
}

TEST_F(CommandPaletteTest, AProviderIsAskedWithEachQuery) {
  std::vector<std::wstring> asked;
  // The provider is asked at once with the empty query and then after each character, so a test
  // that counts calls has to include the opening.
  palette_->Open(
      [&](std::wstring_view query) {
        asked.emplace_back(query);
        Commands list;
        // Returning nothing for the full query shows that the rows follow the latest answer;
        // keeping the answer for the shorter query would leave About on show.
        if (query != L"ab") list.push_back(PaletteCommand(L"About"));
        return list;
      },
      L"Items", L"hint", L"Type...", L"Nothing", false);
  Type(L"ab");
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"", L"a", L"ab"}));
  EXPECT_TRUE(palette_->visibleRows.empty());
  EXPECT_EQ(palette_->selectedRow, -1);
  EXPECT_TRUE(Press(kKeyDown));

  // A provider without a query serves the same way.
  int calls = 0;
  // The function type is spelled out to pass a provider that takes no query. Its two calls are the
  // opening and the one typed letter.
  palette_->Open(std::function<Commands()>([&] {
                   ++calls;
                   return Commands{PaletteCommand(L"About")};
                 }),
                 L"Items", L"hint", L"Type...", L"Nothing", false);
  Type(L"a");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(RowTitles(), std::vector<std::wstring>{L"About"});

  // Opening with commands lets the provider go.
  OpenWith({PaletteCommand(L"Apply")});
  Type(L"a");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(RowTitles(), std::vector<std::wstring>{L"Apply"});
}

TEST_F(CommandPaletteTest, OpeningResetsTheQueryAndFiltersOnce) {
  int calls = 0;
  const auto provider = [&](std::wstring_view) {
    ++calls;
    return Commands{};
  };
  palette_->Open(provider, L"Items", L"hint", L"Type...", L"Nothing", false);
  // Leaves a query behind, so the next opening has a text to clear. Clearing it is itself a text
  // change that could filter a second time.
  Type(L"x");
  // Reset after the first opening and the typed letter, so the count below belongs to the second
  // opening alone.
  calls = 0;
  palette_->Open(provider, L"Items", L"hint", L"Find", L"Nothing", false);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(palette_->input->CommittedText(), L"");
  EXPECT_EQ(palette_->input->Placeholder(), L"Find");
  EXPECT_EQ(palette_->selectedRow, -1);

  // Opening again puts the highlight back on the first row and forgets the hover.
  OpenWith({PaletteCommand(L"a"), PaletteCommand(L"b"), PaletteCommand(L"c")});
  // Moves the highlight to row 2 and plants a hover, giving the next opening something to reset in
  // both.
  Press(kKeyEnd);
  palette_->hoverRow = 1;
  OpenWith({PaletteCommand(L"a"), PaletteCommand(L"b"), PaletteCommand(L"c")});
  EXPECT_EQ(palette_->selectedRow, 0);
  EXPECT_EQ(palette_->hoverRow, -1);
}

TEST_F(CommandPaletteTest, ASelectionBeyondAShrunkenListMovesToItsLastRow) {
  Commands list;
  for (int i = 0; i < 10; ++i) list.push_back(PaletteCommand(L"Item " + std::to_wstring(i)));
  for (int i = 0; i < 3; ++i) list.push_back(PaletteCommand(L"Zeta " + std::to_wstring(i)));
  OpenWith(std::move(list));
  // The thirteen commands fill all ten rows, so row 7 is valid until the query shrinks the list.
  // The typed letters leave three rows, and 7 is brought down to 2, the last index, rather than
  // back to 0.
  palette_->selectedRow = 7;
  Type(L"zeta");
  EXPECT_EQ(palette_->visibleRows.size(), 3u);
  EXPECT_EQ(palette_->selectedRow, 2);
  // Each filter pass asks for a new layout: the card's height follows the rows.
  palette_->ClearDirtyFlags(kDirtyAll);
  palette_->ApplyFilter();
  EXPECT_EQ(palette_->DirtyFlags() & kDirtyAll, kDirtyAll);
}

TEST_F(CommandPaletteTest, ARestoredViewFindsItsCommandByIdThenByTitle) {
  Commands list;
  // The sixth character of each title is its letter, so Node a gets id-a and so on up to id-e.
  for (const wchar_t* t : {L"Node a", L"Node b", L"Node c", L"Node d", L"Node e"})
    list.push_back(PaletteCommand(t, true, 0, std::wstring(L"id-") + t[5]));
  // The list is passed as a copy and stays whole here, so that one entry can be changed and the
  // list opened again.
  OpenWith(list);
  palette_->selectedRow = 1;
  const CommandPaletteDialog::ViewState saved = palette_->CaptureView();
  EXPECT_EQ(saved.id, L"id-b");
  EXPECT_EQ(saved.title, L"Node b");

  // Node b moves from row 1 to row 4.
  list[1].priority = -5;
  OpenWith(list);
  palette_->RestoreView(saved);
  EXPECT_EQ(palette_->selectedRow, 4);

  // An id that no row carries falls back to the saved row, not the title.
  CommandPaletteDialog::ViewState missing = saved;
  missing.id = L"gone";
  // Row 8 is past the five rows, so it is brought down to 4. Node b also stands on row 4, so this
  // check alone cannot rule out a search by title; the next one, with row 2, does.
  missing.selectedRow = 8;
  palette_->RestoreView(missing);
  EXPECT_EQ(palette_->selectedRow, 4);
  missing.selectedRow = 2;
  palette_->RestoreView(missing);
  EXPECT_EQ(palette_->selectedRow, 2);
  // Without an id the title finds it.
  missing.id.clear();
  palette_->RestoreView(missing);
  EXPECT_EQ(palette_->selectedRow, 4);
  // The saved query comes back and filters.
  missing.query = L"node c";
  palette_->RestoreView(missing);
  EXPECT_EQ(RowTitles(), std::vector<std::wstring>{L"Node c"});
  EXPECT_EQ(palette_->selectedRow, 0);
}

// An area and a row count with the rectangles expected for them. The second row is measured rather
// than the first, so the 38 from row to row is covered too.
struct GeometryCase {
  Rect area;
  std::size_t rows;
  Rect card, list, input, second_title, second_detail, hint;
};

// Compares the four sides one by one and names the rectangle in the trace, so a failure tells
// which part of the card moved.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST_F(CommandPaletteTest, TheCardAndItsRowsArePlacedInTheArea) {
  // The card is 140 high plus 38 for each row: 140 + 3 * 38 = 254 and 140 + 10 * 38 = 520. Its
  // width is the area's less 32, so 600 gives 568, but it stops at 720 in the 1000 wide area. The
  // top is a quarter of the free height and at most 96: (800 - 254) / 4 = 136.5 becomes 96, while
  // (800 - 520) / 4 = 70 stays.
  const GeometryCase cases[] = {
      {{0, 0, 1000, 800},
       3,
       {140, 96, 720, 254},
       {150, 190, 700, 114},
       {158, 144, 684, 36},
       {162, 228, 510, 38},
       {678, 228, 156, 38},
       {158, 322, 684, 18}},
      // A short area: the top at a quarter of the room left.
      {{10, 20, 600, 300},
       3,
       {26, 31.5f, 568, 254},
       {36, 125.5f, 548, 114},
       {44, 79.5f, 532, 36},
       {48, 163.5f, 358, 38},
       {412, 163.5f, 156, 38},
       {44, 257.5f, 532, 18}},
      // Ten rows: the card grows to 520 high.
      {{0, 0, 1000, 800},
       10,
       {140, 70, 720, 520},
       {150, 164, 700, 380},
       {158, 118, 684, 36},
       {162, 202, 510, 38},
       {678, 202, 156, 38},
       {158, 562, 684, 18}},
      // Narrow: never below 320 wide; no rows keep one row's height for the
      // empty text.
      {{0, 0, 300, 800}, 0, {-10, 96, 320, 178}, {0, 190, 300, 38}, {8, 144, 284, 36},
       {12, 228, 110, 38}, {128, 228, 156, 38}, {8, 246, 284, 18}},
  };
  OpenWith({PaletteCommand(L"Open File")});
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.area.width << " x " << c.area.height << ", " << c.rows << " rows");
    // Sets the row count directly and bypasses the filter. Every entry is 0, a valid index into
    // the one command, because the geometry depends on how many rows there are and not on which.
    palette_->visibleRows.assign(c.rows, 0);
    palette_->Arrange(c.area);
    ExpectRect(palette_->cardRect, c.card, "card");
    ExpectRect(palette_->listRect, c.list, "list");
    ExpectRect(palette_->input->Bounds(), c.input, "input");
    ExpectRect(palette_->RowTitleRect(1), c.second_title, "second title");
    ExpectRect(palette_->RowDetailRect(1), c.second_detail, "second detail");
    ExpectRect(palette_->HintRect(), c.hint, "hint");
  }
  // At twice the scale every length of the card doubles.
  const float saved_scale = UiScale();
  SetUiScale(2);
  palette_->visibleRows.assign(3, 0);
  palette_->Arrange({0, 0, 2000, 1600});
  SetUiScale(saved_scale);
  ExpectRect(palette_->cardRect, {280, 192, 1440, 508}, "scaled card");
  ExpectRect(palette_->listRect, {300, 380, 1400, 228}, "scaled list");
  ExpectRect(palette_->input->Bounds(), {316, 288, 1368, 72}, "scaled input");
}

TEST_F(CommandPaletteTest, PaintsTitleRowsDetailsAndHintInTheirColours) {
  // Open File comes first because Close File is disabled and loses its penalty, so text positions
  // 1 and 2 are the highlighted row and 3 and 4 the disabled one.
  Commands list = {PaletteCommand(L"Open File"), PaletteCommand(L"Close File", false)};
  list[0].detail = L"Ctrl+O";
  list[1].detail = L"Ctrl+W";
  OpenWith(std::move(list));
  palette_->input->SetText(L"file");
  // The new query can change the number of rows and so the card's height; painting needs the
  // rectangles of the new layout.
  host_->Layout();
  PaintRecorded(*palette_);
  const std::vector<std::wstring> texts = DrawnTexts();
  // The search field paints its query after the card.
  const std::vector<std::wstring> expected = {L"Commands", L"Open File", L"Ctrl+O", L"Close File",
                                              L"Ctrl+W",   L"hint",      L"file"};
  EXPECT_EQ(texts, expected);
  const std::vector<std::uint32_t> colours = TextColours();
  ASSERT_EQ(colours.size(), expected.size());
  EXPECT_EQ(colours[1], Packed(304));  // selected
  EXPECT_EQ(colours[2], Packed(304));
  EXPECT_EQ(colours[3], Packed(352));  // disabled
  EXPECT_EQ(colours[4], Packed(352));

  palette_->input->SetText(L"zq");
  host_->Layout();
  PaintRecorded(*palette_);
  // Without matches the empty text takes the place of the rows, while the title, the hint and the
  // field are still painted.
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"Commands", L"Nothing", L"hint", L"zq"}));
  // The title bold at the title size in the text colour under the card's
  // top; the empty text centred in the one row left for it, secondary.
  const auto centre_v = VerticalAlignFlags(TextAlign::Centre);
  const float body = ThemeMetricNumber(theme_number::kFontSize);
  // The box shares its left edge and width with the search field and ends at 136, eight above the
  // field's top at 144.
  ExpectDrawnAs({L"Commands", {158, 108, 684, 28}, 272, ThemeMetricNumber(theme_number::kFontSizeTitle),
                 static_cast<std::uint16_t>(kTextRunBold | kTextRunEllipsis | centre_v)});
  ExpectDrawnAs({L"Nothing", {150, 190, 700, 38}, 320, body,
                 static_cast<std::uint16_t>(kTextRunEllipsis | centre_v | HorizontalAlignFlags(TextAlign::Centre))});
}

// Calls the palette's own handlers instead of going through the host, so neither the focus nor hit
// testing decides what arrives.
TEST_F(CommandPaletteTest, ThePaletteTakesKeysAndThePointerOnlyWhileOpen) {
  OpenWith(Logged({L"Alpha", L"Beta"}));
  PointerEvent at;
  at.position = {palette_->listRect.x + 4, palette_->listRect.y + 4};
  at.button = 1;
  EXPECT_TRUE(palette_->OnPointerMove(at));
  EXPECT_TRUE(palette_->OnPointerDown(at));
  // Keys that reach the palette itself: the list keys move, Enter runs and
  // the rest are taken too.
  EXPECT_TRUE(palette_->OnKeyDown(testing::Key(kKeyDown)));
  EXPECT_EQ(palette_->selectedRow, 1);
  // A key with no meaning to the palette is taken as well, so it does not travel on from an open
  // palette.
  EXPECT_TRUE(palette_->OnKeyDown(testing::Key('A')));
  EXPECT_TRUE(palette_->OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_EQ(ran_, std::vector<std::wstring>{L"Beta"});
  // Closed, it takes no list key, a release runs nothing and nothing is painted.
  ASSERT_FALSE(palette_->open);
  EXPECT_FALSE(palette_->HandleListKey(testing::Key(kKeyDown)));
  // The point lies on the first row, where a release would have run Alpha while the palette was
  // open. The run count therefore stays at the one entry for Beta.
  palette_->OnPointerUp(at);
  EXPECT_EQ(ran_.size(), 1u);
  EXPECT_EQ(palette_->selectedRow, 1);
  // Drops earlier records, so anything found afterwards could only have been painted by the closed
  // palette.
  recorder_.ClearForReuse();
  palette_->OnPaintBackground(renderer_);
  palette_->OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(CommandPaletteTest, AssistiveTechnologyReadsTheRowsAndTheQuery) {
  OpenWith({PaletteCommand(L"Open File"), PaletteCommand(L"Save File")});
  Type(L"file");
  Press(kKeyDown);
  // The rows are reported as items of the palette although they are not elements. The highlighted
  // row is the selected item, while the focus stays in the search field.
  ASSERT_EQ(palette_->AccessibleItemCount(), 2u);
  EXPECT_EQ(palette_->AccessibleItemName(0), L"Open File");
  EXPECT_EQ(palette_->AccessibleItemName(1), L"Save File");
  EXPECT_FALSE(palette_->IsAccessibleItemSelected(0));
  EXPECT_TRUE(palette_->IsAccessibleItemSelected(1));
  // An index past the last row gives an empty name instead of reading beyond the rows.
  EXPECT_EQ(palette_->AccessibleItemName(2), L"");
  EXPECT_EQ(palette_->input->CommittedText(), L"file");
  // The title given on opening replaces the stock spoken name.
  EXPECT_EQ(palette_->AccessibleName(), L"Commands");
  palette_->Close();
  EXPECT_EQ(palette_->AccessibleItemCount(), 0u);
}

// Rows painted with a marking translation: literal texts come through bare.
// The selected row gets the selection highlight (also when hovered), the
// hovered row the hover highlight, both as wide as the list and one row high.
TEST_F(CommandPaletteTest, PaintsTheHighlightsAndEachRowsTextStyle) {
  // A theme with distinct colours makes a mix-up visible where two theme colours might otherwise
  // be equal.
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  const std::wstring language = CurrentLanguage();
  SetLanguage(L"de");
  // Each text that passes through translation gains a star, so a bare text in the records was
  // taken literally.
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  renderer_.SetTranslateText(true);
  testing::RecordingChromePainter painter;
  Commands list = {Described(L"Alpha", L"A1", L""), Described(L"Beta", L"", L""), Described(L"Gamma", L"G3", L""),
                   Described(L"Delta", L"D4", L"")};
  // Alpha's title and Gamma's detail are marked literal while the other text of the same row is
  // not, which shows that the two marks work separately. Delta stands for the disabled row.
  list[0].titleLiteral = true;
  list[2].detailLiteral = true;
  list[3].enabled = false;
  // The order is kept as listed, so row numbers below equal list indexes; sorting would put Delta
  // before Gamma.
  OpenWith(std::move(list), true);
  const Rect rows = palette_->listRect;
  const auto row_at = [&](int i) { return Rect{rows.x, rows.y + 38.0f * static_cast<float>(i), rows.width, 38}; };
  const auto selection = [&](int i) {
    return testing::ChromeRequest{.kind = ChromeElement::EditArea, .bounds = row_at(i), .state = kChromeSelected,
                                  .fill = ThemeColorNumber(theme_number::kSelectionBackground),
                                  .radius = ThemeMetricNumber(theme_number::kRadiusMedium)};
  };
  const auto hover = [&](int i) {
    return testing::ChromeRequest{.kind = ChromeElement::Card, .bounds = row_at(i), .state = kChromeHot,
                                  .fill = ThemeColorNumber(theme_number::kHoverBackground),
                                  .radius = ThemeMetricNumber(theme_number::kRadiusMedium)};
  };
  struct HighlightCase {
    std::int32_t selected, hovered;
    std::vector<testing::ChromeRequest> highlights;
  };
  // In the second case one row is both highlighted and hovered and gets a single highlight, the
  // selection. In the third the hover comes first because it is on the upper row: highlights are
  // painted row by row, not by kind.
  const HighlightCase cases[] = {
      {0, 2, {selection(0), hover(2)}},
      {1, 1, {selection(1)}},
      {3, 0, {hover(0), selection(3)}},
  };
  for (const HighlightCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << " hovered " << c.hovered);
    palette_->selectedRow = c.selected;
    palette_->hoverRow = c.hovered;
    painter.calls.clear();
    PaintRecorded(*palette_);
    std::vector<testing::RecordingChromePainter::Call> highlights;
    // Keeps only the calls that start at the list's left edge, 150. The card starts at 140 and the
    // field at 158, so their painting does not count as a highlight.
    for (const auto& call : painter.calls)
      if (call.kind != ChromeElement::PopupFrame && call.args.Bounds.x == rows.x) highlights.push_back(call);
    EXPECT_EQ(highlights.size(), c.highlights.size());
    // Compares up to the shorter length only, so a wrong count fails in the check above without
    // reading past either list.
    for (std::size_t i = 0; i < std::min(highlights.size(), c.highlights.size()); ++i) EXPECT_TRUE(testing::IsRequest(highlights[i], c.highlights[i]));
  }

  // With the first row selected: titles at the body size, bold only when
  // selected, start-aligned; details end-aligned and never bold; the
  // hint muted at the small size; every text trimmed and centred upright.
  palette_->selectedRow = 0;
  // Gamma is hovered while its texts are checked below with the ordinary colours, so a hover
  // changes the background and not the text.
  palette_->hoverRow = 2;
  PaintRecorded(*palette_);
  // The hook and the language are global and are put back as soon as the painting is recorded,
  // before the checks.
  SetTranslateHook(nullptr);
  SetLanguage(language);
  // Beta has no detail, so nothing is drawn between its title and Gamma's. The last entry is the
  // field's placeholder, shown because the query is empty and translated like the rest.
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"Commands*", L"Alpha", L"A1*", L"Beta*", L"Gamma*", L"G3",
                                                     L"Delta*", L"D4*", L"hint*", L"Type...*"}));
  const float body = ThemeMetricNumber(theme_number::kFontSize);
  const auto flags = [](TextAlign align, bool bold) {
    return static_cast<std::uint16_t>(kTextRunEllipsis | VerticalAlignFlags(TextAlign::Centre) |
                                      HorizontalAlignFlags(align) | (bold ? kTextRunBold : 0));
  };
  const auto title = [&](const wchar_t* text, int row, int colour, bool bold) {
    return DrawnAs{text, palette_->RowTitleRect(static_cast<std::size_t>(row)), colour, body, flags(TextAlign::Start, bold)};
  };
  const auto detail = [&](const wchar_t* text, int row, int colour) {
    return DrawnAs{text, palette_->RowDetailRect(static_cast<std::size_t>(row)), colour, body, flags(TextAlign::End, false)};
  };
  // A highlighted row uses the selection colour for both texts and a disabled row the muted one
  // for both. Only an ordinary row has two colours, with its detail in the secondary one.
  const DrawnAs drawn[] = {
      title(L"Alpha", 0, theme_number::kTextOnSelection, true),
      detail(L"A1*", 0, theme_number::kTextOnSelection),
      title(L"Beta*", 1, theme_number::kText, false),
      title(L"Gamma*", 2, theme_number::kText, false),
      detail(L"G3", 2, theme_number::kTextSecondary),
      title(L"Delta*", 3, theme_number::kTextMuted, false),
      detail(L"D4*", 3, theme_number::kTextMuted),
      {L"hint*", palette_->HintRect(), theme_number::kTextMuted, ThemeMetricNumber(theme_number::kFontSizeSmall),
       flags(TextAlign::Start, false)},
  };
  for (const DrawnAs& d : drawn) ExpectDrawnAs(d);
}

// Under the scrim over the whole area; the title once, in the frame's
// caption where the look has one.
TEST_F(CommandPaletteTest, PaintsTheScrimAndTheTitleOnce) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  for (const bool retro : {false, true}) {
    SCOPED_TRACE(retro ? "retro" : "default");
    // Declared inside the loop so that each look's painter is gone before the next one is made,
    // and created before the palette opens so that layout and painting both happen under it.
    std::unique_ptr<testing::RecordingChromePainter> painter;
    if (retro)
      painter = std::make_unique<testing::RetroChromePainter>();
    else
      painter = std::make_unique<testing::RecordingChromePainter>();
    OpenWith({PaletteCommand(L"Open File")});
    PaintRecorded(*palette_);
    ASSERT_FALSE(recorder_.Records().empty());
    // The scrim has to be the first record, since whatever is painted before it would end up
    // beneath it.
    const render::PrimitiveRecord& scrim = recorder_.Records()[0];
    EXPECT_EQ(scrim.kind, render::PrimitiveKind::Rect);
    EXPECT_EQ(scrim.color, Packed(ThemeColorNumber(theme_number::kModalScrim)));
    EXPECT_EQ(scrim.geometry, (std::array<float, 4>{0, 0, 1000, 800}));
    const std::vector<std::wstring> texts = DrawnTexts();
    // Counted rather than searched for, because a title drawn both in the frame's caption and on
    // the card would still be found.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Commands"), 1);
  }
}

TEST_F(CommandPaletteTest, RowsAndHitsFollowTheListAndThePaletteBounds) {
  OpenWith({PaletteCommand(L"Item a"), PaletteCommand(L"Item b"), PaletteCommand(L"Item c")});
  // The list is {150, 190, 700, 114}: three rows of 38.
  struct PointCase {
    Point at;
    std::int32_t row;
  };
  // Left and top edges belong to the list, right and bottom edges do not: 150 hits and 850 misses.
  // The row is the offset divided by 38, so 228 is already row 1 and 303.5, at 113.5 / 38, is
  // still row 2.
  const PointCase points[] = {
      {{150, 190}, 0},   {{149.5f, 200}, -1}, {{849.5f, 200}, 0}, {{850, 200}, -1}, {{400, 189.5f}, -1},
      {{400, 228}, 1},   {{400, 303.5f}, 2},  {{400, 304}, -1},
  };
  for (const PointCase& c : points) {
    SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_EQ(palette_->RowAtPoint(c.at), c.row);
  }

  // The palette takes every point of its area, the field's own for the field.
  const Rect field = palette_->input->Bounds();
  struct HitCase {
    Point at;
    Element* hit;
  };
  // The same edge rule holds for the area and the field. A point on the field's right edge goes to
  // the palette, and one at 1000 across or 800 down goes to nobody.
  const HitCase hits[] = {
      {{0, 0}, palette_.get()},
      {{999.5f, 799.5f}, palette_.get()},
      {{1000, 10}, nullptr},
      {{10, 800}, nullptr},
      {{-0.5f, 10}, nullptr},
      {{field.x + 2, field.y + 2}, palette_->input.get()},
      {{field.x + field.width, field.y + 2}, palette_.get()},
  };
  for (const HitCase& c : hits) {
    SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_EQ(palette_->HitTest(c.at), c.hit);
  }

  // At twice the scale a row is 76 high.
  const float saved_scale = UiScale();
  SetUiScale(2);
  palette_->Arrange({0, 0, 2000, 1600});
  const Rect scaled = palette_->listRect;
  // An offset of 80 is row 1 when rows are 76 high; dividing by the unscaled 38 would give row 2.
  const std::int32_t scaled_row = palette_->RowAtPoint({scaled.x + 4, scaled.y + 80});
  SetUiScale(saved_scale);
  // Arranges the palette at the usual scale again, because the steps that follow rely on the list
  // at 190 with three rows.
  palette_->Arrange({0, 0, 1000, 800});
  EXPECT_EQ(scaled_row, 1);

  // Between a filter pass and the next layout: no row outside the list as
  // laid out, none past the last row shown.
  palette_->input->SetText(L"item a");  // one row in a list three rows high
  // The point is 50 below the list's top, which would be row 1. The list rectangle is still three
  // rows high, so the number of rows has to be checked as well.
  EXPECT_EQ(palette_->RowAtPoint({400, 240}), -1);
  host_->Layout();
  ASSERT_FLOAT_EQ(palette_->listRect.height, 38);
  palette_->input->SetText(L"item");  // three rows again
  // The reverse case: row 1 exists again, but the list was laid out for one row and ends at 228,
  // so the point is outside it.
  EXPECT_EQ(palette_->RowAtPoint({400, 240}), -1);
  palette_->input->SetText(L"zq");
  EXPECT_EQ(palette_->RowAtPoint({400, 200}), -1);
  palette_->Close();
  // A closed palette takes no hits, so the pointer reaches what lies beneath it.
  EXPECT_EQ(palette_->HitTest({10, 10}), nullptr);
}

TEST_F(CommandPaletteTest, MeasuresWhatItIsOfferedWithinItsMinimum) {
  struct MeasureCase {
    float scale;
    SizeConstraints offered;
    Size size;
  };
  // Without a bound the palette asks for 900 by 700 times the scale. With one it fills what is
  // offered, and where the minimum exceeds the maximum, as with 1000 against 640, the minimum
  // wins.
  const MeasureCase cases[] = {
      {1, {0, kUnboundedLength, 0, kUnboundedLength}, {900, 700}},
      {2, {0, kUnboundedLength, 0, kUnboundedLength}, {1800, 1400}},
      {1, {0, 640, 0, 480}, {640, 480}},
      {1, {1000, 640, 900, 480}, {1000, 900}},
  };
  const float saved_scale = UiScale();
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offered.max_width << " x " << c.offered.max_height << " at " << c.scale);
    SetUiScale(c.scale);
    const Size size = palette_->OnMeasure(c.offered);
    // Put back before the checks, so a failing case does not leave its scale to the next.
    SetUiScale(saved_scale);
    EXPECT_FLOAT_EQ(size.width, c.size.width);
    EXPECT_FLOAT_EQ(size.height, c.size.height);
  }
}

TEST_F(CommandPaletteTest, AListKeyAndANewHoverRepaint) {
  OpenWith({PaletteCommand(L"Alpha"), PaletteCommand(L"Beta")});
  // Opening leaves flags of its own, so they are cleared before the key and again before the
  // pointer move; each check then sees only its own cause.
  palette_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(palette_->HandleListKey(testing::Key(kKeyDown)));
  EXPECT_NE(palette_->DirtyFlags() & kDirtyPaint, 0u);
  palette_->ClearDirtyFlags(kDirtyAll);
  const Rect first = palette_->RowTitleRect(0);
  EXPECT_TRUE(palette_->OnPointerMove(testing::At(first.x + 4, first.y + 4)));
  EXPECT_EQ(palette_->hoverRow, 0);
  EXPECT_NE(palette_->DirtyFlags() & kDirtyPaint, 0u);
  // Without rows the list keys are still the palette's.
  palette_->input->SetText(L"zq");
  // Calls the handler directly, without the field in between, so the answer is the palette's own.
  for (const std::uint32_t key : {kKeyUp, kKeyDown, kKeyHome, kKeyEnd, kPgUp, kPgDn, kKeyTab})
    EXPECT_TRUE(palette_->HandleListKey(testing::Key(key)));
}

// The command chosen is the one that was shown, even when closing swaps
// the list's actions.
TEST_F(CommandPaletteTest, TheChosenCommandRunsAsItWasWhenChosen) {
  OpenWith(Logged({L"Alpha"}));
  // Enter closes before it runs, and closing calls this hook, which replaces the action in the
  // list. Only an action copied before the close still logs Alpha; one looked up afterwards would
  // log swapped.
  palette_->onClose = [&] { palette_->commands[0].action = [&] { ran_.push_back(L"swapped"); }; };
  Press(kKeyEnter);
  EXPECT_EQ(ran_, std::vector<std::wstring>{L"Alpha"});
}

TEST_F(CommandPaletteTest, AReleaseOnTheCardsRightEdgeIsOutsideIt) {
  OpenWith(Logged({L"Alpha"}));
  const Rect card = palette_->cardRect;
  // The card covers its left edge but not its right one, so x + width is the first position
  // outside. The height is well within the card, which leaves the right edge alone to decide.
  host_->Click({card.x + card.width, card.y + 4}, 0);
  EXPECT_FALSE(palette_->open);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(CommandPaletteTest, WithoutASearchFieldNoQueryIsOffered) {
  bool offered = false;
  // The assignment both records the call and returns true. If the handler were called, the palette
  // would also report the query as taken and close, which the three checks at the end would show.
  palette_->onSubmitQuery = [&](std::wstring_view) { return offered = true; };
  OpenWith({PaletteCommand(L"Alpha")});
  const std::shared_ptr<CommandPaletteDialog::PaletteInput> field = palette_->input;
  // The field is removed for this one call only; the reference kept above lets the test put it
  // back before anything else uses the palette.
  palette_->input.reset();
  const bool taken = palette_->SubmitQueryText();
  palette_->input = field;
  EXPECT_FALSE(taken);
  EXPECT_FALSE(offered);
  EXPECT_TRUE(palette_->open);
}

TEST_F(CommandPaletteTest, ASavedViewHoldsTheQueryAndTheRow) {
  OpenWith({PaletteCommand(L"Node a"), PaletteCommand(L"Node b"), PaletteCommand(L"Other")});
  Type(L"node");
  // The saved number counts the rows shown, not the list. The title is saved with it so that the
  // command can be found again after the rows have moved.
  palette_->selectedRow = 1;
  const CommandPaletteDialog::ViewState saved = palette_->CaptureView();
  EXPECT_EQ(saved.query, L"node");
  EXPECT_EQ(saved.selectedRow, 1);
  EXPECT_EQ(saved.title, L"Node b");
}

TEST_F(CommandPaletteTest, RestoringAViewTakesTheFirstMatchAndForgetsTheHover) {
  struct RestoreCase {
    const char* name;
    CommandPaletteDialog::ViewState view;
    std::int32_t selected;
  };
  // In the first case row 2 is also called Same, yet the title search wins and takes the first
  // one, row 1. In the second, row 0 has an empty title and would be chosen if an empty saved
  // title were searched for; the saved row 2 is used instead.
  const RestoreCase cases[] = {
      {"the first of two equal titles", {L"", L"", L"Same", 2}, 1},
      {"an empty title is no title", {L"", L"", L"", 2}, 2},
      {"no rows, no selection", {L"zq", L"", L"", 2}, -1},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The order is kept so that the rows match the list, with the untitled command on row 0;
    // sorting would put Last ahead of both Same entries.
    OpenWith({PaletteCommand(L""), PaletteCommand(L"Same"), PaletteCommand(L"Same"), PaletteCommand(L"Last")}, true);
    palette_->hoverRow = 1;
    palette_->RestoreView(c.view);
    EXPECT_EQ(palette_->selectedRow, c.selected);
    EXPECT_EQ(palette_->hoverRow, -1);
  }
}

}  // namespace
}  // namespace vx::ui
