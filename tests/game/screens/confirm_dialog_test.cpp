// The confirmation overlay: the label rule, the answers of keys and pointer,
// the single answer, the layout and the bound on a text too long for the box.
#include "game/screens/confirm_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/screen/virtual_keys.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

// Opens the overlay through the Shell, as a caller would, and records what comes back, so each
// test compares the complete list of answers and sounds.
class ConfirmDialogTest : public ScreensFixture {
 protected:
  // Asks through the Shell and paints the dialog once.
  ConfirmDialog& Ask(std::string_view ok, std::string_view cancel, std::string_view text = "Leave the game?",
                     ConfirmDefault choice = ConfirmDefault::Ok) {
    // Appending instead of setting a flag makes a repeated answer visible as a second element.
    shell->Confirm("Exit", text, ok, cancel, [this](bool answer) { answers.push_back(answer); }, choice);
    auto* dialog = dynamic_cast<ConfirmDialog*>(shell->TopScreen());
    EXPECT_NE(dialog, nullptr);
    Paint(*dialog);
    // Drops whatever opening and painting recorded, so later exact comparisons see only the sound
    // of the answer.
    sounds.clear();
    return *dialog;
  }

  // Ask leaves this list alone, so a test that asks again clears it first.
  std::vector<bool> answers;
};

TEST(MarkFirstLetter, MarksTheFirstByteUnlessEmptyOrMarked) {
  EXPECT_EQ(MarkFirstLetter("Exit"), "~E~xit");
  EXPECT_EQ(MarkFirstLetter(""), "");
  EXPECT_EQ(MarkFirstLetter("Re~s~et"), "Re~s~et");
}

TEST_F(ConfirmDialogTest, TheLabelRuleMarksOnlyDifferingFirstLetters) {
  struct Case {
    const char* ok;
    const char* cancel;
    const char* shownOk;
    const char* shownCancel;
  };
  // "Close" and "close" against "Cancel" both stay unmarked, so the comparison of first letters
  // ignores case. An empty cancel label leaves the single button unmarked too.
  for (const Case& c : {Case{"Exit", "Cancel", "~E~xit", "~C~ancel"}, Case{"Close", "Cancel", "Close", "Cancel"},
                        Case{"close", "Cancel", "close", "Cancel"}, Case{"OK", "", "OK", ""}}) {
    ConfirmDialog dialog(shell.get(), "T", "x", c.ok, c.cancel, nullptr);
    EXPECT_EQ(dialog.confirmLabel(), c.shownOk) << c.ok << "/" << c.cancel;
    EXPECT_EQ(dialog.cancelLabel(), c.shownCancel) << c.ok << "/" << c.cancel;
  }
}

TEST_F(ConfirmDialogTest, KeysAnswerWithTheirSound) {
  struct Case {
    std::uint32_t key;
    bool answer;
    InterfaceSound sound;
    // The default lets the first four rows leave the field out; only the last three ask with
    // Cancel as the default.
    ConfirmDefault choice = ConfirmDefault::Ok;
  };
  // A letter key is the offset from Vk::A, so 'E' - 'A' adds 4.
  for (const Case& c :
       {Case{Vk::A + ('E' - 'A'), true, InterfaceSound::Accept}, Case{Vk::A + ('C' - 'A'), false, InterfaceSound::Back},
        Case{Vk::Enter, true, InterfaceSound::Accept}, Case{Vk::Escape, false, InterfaceSound::Back},
        // A question whose OK loses the record: Enter cancels, Space on the
        // first focus cancels, the hotkey still confirms.
        Case{Vk::Enter, false, InterfaceSound::Back, ConfirmDefault::Cancel},
        Case{Vk::Space, false, InterfaceSound::Back, ConfirmDefault::Cancel},
        Case{Vk::A + ('E' - 'A'), true, InterfaceSound::Accept, ConfirmDefault::Cancel}}) {
    answers.clear();
    ConfirmDialog& dialog = Ask("Exit", "Cancel", "Leave the game?", c.choice);
    EXPECT_TRUE(dialog.OnKey(Key(c.key)));
    // Comparing with a one-element list checks both the value and that the callback ran exactly
    // once.
    EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.key;
    EXPECT_EQ(sounds, std::vector<InterfaceSound>{c.sound}) << c.key;
    EXPECT_TRUE(dialog.done);
    // Update is what takes a finished dialog off the overlays. Without it the next round would
    // stack its question on an old one, and the check after the loop would fail.
    shell->Update(0.016);
  }
  EXPECT_TRUE(shell->Overlays().empty());
}

TEST_F(ConfirmDialogTest, SameFirstLettersGiveNoHotkeys) {
  ConfirmDialog& dialog = Ask("Close", "Cancel");
  dialog.OnKey(Key(Vk::A + ('C' - 'A')));
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(dialog.done);
}

TEST_F(ConfirmDialogTest, ANoticeHasOneCentredButtonAndEscOrEnterConfirm) {
  // With no cancel button, Escape yields true as well, unlike in a two-button question.
  for (std::uint32_t key : {Vk::Escape, Vk::Enter}) {
    answers.clear();
    ConfirmDialog& dialog = Ask("OK", "");
    ASSERT_EQ(dialog.form().Items().size(), 1u);
    const CellRect button = dialog.form().Items()[0].rect;
    // Two columns of "OK" plus four of padding.
    EXPECT_EQ(button.width, 6);
    // Box 54 wide centred in 80 columns: inner columns 14..65.
    EXPECT_EQ(button.x, 14 + (52 - 6) / 2);
    StatusInfo status;
    dialog.DescribeStatus(status);
    ASSERT_EQ(status.hints.size(), 2u);
    EXPECT_EQ(status.title, "NOTE");
    EXPECT_TRUE(status.filled);
    EXPECT_EQ(status.hints[0].keyText, "Enter");
    EXPECT_EQ(status.hints[0].label, "Choose");
    EXPECT_EQ(status.hints[1].keyText, "Esc");
    EXPECT_EQ(status.hints[1].label, "Close");
    dialog.OnKey(Key(key));
    EXPECT_EQ(answers, std::vector<bool>{true});
    shell->Update(0.016);
  }
}

TEST_F(ConfirmDialogTest, ASecondActivationIsIgnored) {
  ConfirmDialog& dialog = Ask("Exit", "Cancel");
  dialog.OnKey(Key(Vk::Enter));
  // No Update has run, so the finished dialog is still there to receive this key and the direct
  // Finish call; neither may add an answer or a sound.
  dialog.OnKey(Key(Vk::Escape));
  dialog.Finish(true);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Accept});
}

TEST_F(ConfirmDialogTest, PointerClicksAndTheSecondaryButtonAnswer) {
  ConfirmDialog& dialog = Ask("Exit", "Cancel");
  const CellRect cancel = dialog.form().Items()[1].rect;
  // One column in from the left edge, on the button's own row. The answer is checked after press
  // and release together.
  dialog.OnPointerDown(At(cancel.x + 1, cancel.y), PointerButton::Primary, 1);
  dialog.OnPointerUp(At(cancel.x + 1, cancel.y), PointerButton::Primary);
  EXPECT_EQ(answers, std::vector<bool>{false});
  shell->Update(0.016);

  answers.clear();
  ConfirmDialog& second = Ask("Exit", "Cancel");
  // Cell 0,0 lies outside the box, and no release follows: the secondary press alone cancels,
  // wherever it lands.
  second.OnPointerDown(At(0, 0), PointerButton::Secondary, 1);
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(ConfirmDialogTest, LayoutTitleTextAndButtons) {
  ConfirmDialog& dialog = Ask("Exit", "Cancel", "First line\nSecond");
  // n = 2: the box is 9 rows high, centred in 25 rows: rows 8..16.
  EXPECT_NE(Row(8).find("EXIT"), std::string::npos);
  // Text starts two columns inside the inner area, 14 + 2 = 16, which leaves 52 - 4 = 48 columns
  // for a line.
  EXPECT_EQ(Cells(16, 10, 10), "First line");
  EXPECT_EQ(Cells(16, 11, 6), "Second");
  EXPECT_EQ(grid.CellAt(16, 10)->foreground, PackColor(theme.dialog.body.foreground));
  const auto& items = dialog.form().Items();
  ASSERT_EQ(items.size(), 2u);
  // Inner rows 9..15; buttons on 9 + 7 - 3; "Exit" 4 wide, "Cancel" 6: 22 columns in all.
  EXPECT_EQ(items[0].rect.y, 13);
  // Widths are 4 + 4 = 8 and 6 + 4 = 10 with a gap of 4, giving 22 and a start at column 29. The
  // tildes of the marked labels take no width.
  EXPECT_EQ(items[0].rect.x, 14 + (52 - 22) / 2);
  // The first button's 8 columns plus the gap of 4.
  EXPECT_EQ(items[1].rect.x, items[0].rect.x + 12);
  EXPECT_EQ(items[1].rect.width, 10);
  EXPECT_TRUE(items[0].isDefault);
  EXPECT_FALSE(items[1].isDefault);
}

TEST_F(ConfirmDialogTest, ALineOf48ColumnsStaysOneRow) {
  // 20 + 1 + 27 = 48 fills the text width exactly, and the space offers a place to break if the
  // limit were one column too small.
  const std::string text = std::string(20, 'a') + " " + std::string(27, 'b');
  Ask("OK", "", text);
  // n = 1: the box is 8 rows high, centred in 25 rows: rows 8..15.
  EXPECT_EQ(Cells(16, 10, 48), text);
  // The bottom right corner proves the height: a second text row would make the box 9 rows high
  // and move this border to row 16.
  EXPECT_NE(Row(15).find("\u255D"), std::string::npos);
}

TEST_F(ConfirmDialogTest, ATextTooLongForTheAreaStopsAboveTheButtonsWithAnEllipsis) {
  // The resize comes before the question so that the dialog is laid out for 14 rows.
  Resize(80, 14);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  ConfirmDialog& dialog = Ask("OK", "", text);
  // The box fills all 14 rows: inner rows 1..12, buttons on row 10, text on
  // rows 2..8 and row 9 blank.
  EXPECT_EQ(dialog.form().Items()[0].rect.y, 10);
  EXPECT_EQ(Cells(16, 2, 6), "line 0");
  EXPECT_EQ(Cells(16, 8, 7), "line 6\u2026");
  EXPECT_EQ(FindRow("line 7"), -1);
  // Checks the full inner width, so neither text nor a button reaches the separating row.
  EXPECT_EQ(Cells(14, 9, 52), std::string(52, ' '));
}

}  // namespace
}  // namespace Vesk::testing
