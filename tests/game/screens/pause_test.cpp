// The Pause overlay: its items by unlock stage, the keys that close it or
// reach the exit question, and where its items lead.
#include "game/screens/pause.h"

#include <gtest/gtest.h>

#include "game/screen/virtual_keys.h"
#include "game/screens/confirm_dialog.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

// Pushes a Pause overlay onto a real Shell and checks where its keys, clicks and items lead. Open
// sets the unlock stage, pushes and paints the overlay; a test then sends input or calls Choose
// directly, and reads `done`, the destinations noted in `opened` and the sounds in `sounds`. A
// finished screen leaves the stack only when the Shell updates, so tests that open several in a
// row call Update between them. The Title and the Options are replaced by blank screens that just
// note their opening.
class PauseTest : public ScreensFixture {
 protected:
  // The Title and the Options are noted in `opened` too ("title:", "options:").
  PauseTest() {
    // Starts from the fixture's own parts, which already note the board and the binder in
    // `opened`, and replaces two factories before the parts are moved into the Shell.
    ShellParts parts = Parts(&opened);
    parts.makeTitle = [this](Shell& shell) -> std::unique_ptr<Screen> {
      opened.push_back("title:");
      return std::make_unique<BlankScreen>(&shell);
    };
    parts.makeOptions = [this](Shell& shell) -> std::unique_ptr<Screen> {
      opened.push_back("options:");
      return std::make_unique<BlankScreen>(&shell);
    };
    shell = std::make_shared<Shell>(nullptr, RunKind::Automation, std::move(parts));
    // This Shell takes the place of the one the base fixture made, so it needs its own sound
    // probe; without it `sounds` would stay empty.
    testing::Stage(*shell).soundProbe() = [this](InterfaceSound sound) { sounds.push_back(sound); };
  }
  // Sets the stage before the push, so the first paint lays out the items of that stage. The Shell
  // owns the overlay, and the reference holds only until an update removes it. Sounds made while
  // opening are dropped, but `opened` is left alone.
  Pause& Open(std::int32_t stage) {
    SetStage(stage);
    shell->PushScreen(MakePause(*shell));
    auto* pause = dynamic_cast<Pause*>(shell->TopScreen());
    EXPECT_NE(pause, nullptr);
    Paint(*pause);
    sounds.clear();
    return *pause;
  }
  // Returns the key texts in the order of the status line, so a comparison checks their order as
  // well as their presence.
  static std::vector<std::string> Hints(Pause& pause) {
    StatusInfo status;
    pause.DescribeStatus(status);
    std::vector<std::string> keys;
    for (const KeyHint& hint : status.hints) keys.push_back(hint.keyText);
    return keys;
  }
};

TEST_F(PauseTest, TheBoxAndItemsGrowAtStageOne) {
  struct Case {
    std::int32_t stage;
    std::int32_t top;  // the box centred in 25 rows
    std::int32_t height;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> hints;
  };
  // The box is four rows higher than its item count: 4 items give 8 rows and 6 give 10. Centred in
  // 25 rows, the tops are (25 - 8) / 2 = 8 and (25 - 10) / 2 = 7, rounded down. Items 2 and 3, the
  // board and the binder, appear at stage one together with the F1 hint.
  for (const Case& c : {Case{0, 8, 8, {1, 4, 5, 6}, {"Esc", "Alt+X"}},
                        Case{1, 7, 10, {1, 2, 3, 4, 5, 6}, {"Esc", "F1", "Alt+X"}}}) {
    Resize(80, 25);
    Pause& pause = Open(c.stage);
    std::vector<std::uint32_t> ids;
    for (const FormItem& item : pause.form().Items()) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_NE(Row(c.top).find("MENU"), std::string::npos) << c.stage;
    EXPECT_EQ(pause.form().Items().front().rect.y, c.top + 2);
    // Items fill consecutive rows from the second row below the top. At stage one the last is on 7
    // + 6 + 1 = 14, and the bottom frame on 16.
    EXPECT_EQ(pause.form().Items().back().rect.y, c.top + static_cast<std::int32_t>(ids.size()) + 1);
    EXPECT_NE(Row(c.top + c.height - 1).find("\u255A"), std::string::npos) << "the bottom frame, " << c.stage;
    EXPECT_EQ(Row(c.top + c.height).find("\u255A"), std::string::npos) << c.stage;
    EXPECT_EQ(Hints(pause), c.hints);
    StatusInfo status;
    pause.DescribeStatus(status);
    EXPECT_EQ(status.title, "PAUSED");
    EXPECT_TRUE(status.filled);
    EXPECT_FALSE(status.titleBarMenu);
    EXPECT_EQ(status.hints.front().label, "Resume");
    EXPECT_EQ(status.hints.back().label, "Exit");
    EXPECT_EQ(status.hints.back().modifiers, KeyMod::Alt);
    EXPECT_STREQ(pause.Name(), "pause");
    // Takes this overlay off the stack, so the next case does not open on top of it.
    pause.done = true;
    shell->Update(0.016);
  }
}

// The box is 36 columns wide, centred; the items fill its inner width less
// one column each side, with their hotkeys and key texts, in the dialog style.
TEST_F(PauseTest, TheItemsSitInsideTheBoxWithTheirKeys) {
  Resize(80, 25);
  Pause& pause = Open(1);
  // The frame columns follow from (80 - 36) / 2 = 22 and 22 + 35 = 57. Inside are columns 23 to
  // 56; one blank on each side leaves items 32 wide from column 24. Row 8 is just under the top
  // frame.
  EXPECT_EQ(grid.CellAt(22, 8)->codePoint, U'\u2551');
  EXPECT_EQ(grid.CellAt(57, 8)->codePoint, U'\u2551');
  std::vector<std::string> labels;
  std::vector<std::string> keys;
  for (const FormItem& item : pause.form().Items()) {
    labels.push_back(item.label);
    keys.push_back(item.keyText);
    EXPECT_EQ(item.rect.x, 24) << item.label;
    EXPECT_EQ(item.rect.width, 32) << item.label;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"~R~esume", "Ticket ~b~oard", "~S~pec binder", "~O~ptions",
                                               "~T~itle screen", "E~x~it to DOS"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"Esc", "", "F1", "", "", "Alt+X"}));
  // An unfocused item's blank end has the box's own background.
  const FormItem& options = pause.form().Items()[3];
  EXPECT_EQ(grid.CellAt(options.rect.x + options.rect.width - 1, options.rect.y)->background,
            grid.CellAt(24, 8)->background);
}

TEST_F(PauseTest, AFocusMovePlaysTheMoveSound) {
  Pause& pause = Open(0);
  pause.OnKey(Key(Vk::Down));
  // Below stage one Options comes right after Resume, so a single Down reaches it.
  EXPECT_EQ(pause.form().focusedId, std::uint32_t{Pause::kOptions});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Move});
  EXPECT_FALSE(pause.done);
}

TEST_F(PauseTest, F1IsInertBelowStageOne) {
  Pause& pause = Open(0);
  // The key is still reported as handled, although it neither closes the overlay nor makes a
  // sound.
  EXPECT_TRUE(pause.OnKey(Key(Vk::F1)));
  EXPECT_FALSE(pause.done);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(sounds.empty());
}

TEST_F(PauseTest, F1OpensTheBinderAtStageOne) {
  Pause& pause = Open(1);
  pause.OnKey(Key(Vk::F1));
  EXPECT_TRUE(pause.done);
  EXPECT_EQ(opened, std::vector<std::string>{"binder:"});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Open});
}

TEST_F(PauseTest, EscSecondaryClickAndResumeCloseWithSoundThree) {
  for (int way = 0; way < 3; ++way) {
    Pause& pause = Open(1);
    if (way == 0) pause.OnKey(Key(Vk::Escape));
    // The click lands inside the box, which shows that the secondary button closes the overlay
    // from there too.
    if (way == 1) pause.OnPointerDown(At(40, 12), PointerButton::Secondary, 1);
    // Enter acts on the focused item, which is Resume right after opening.
    if (way == 2) pause.OnKey(Key(Vk::Enter));
    EXPECT_TRUE(pause.done) << way;
    EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Back}) << way;
    shell->Update(0.016);
  }
}

// Alt+X leaves the focus alone; plain X is the Exit item's hotkey, which
// moves the focus there as every hotkey of the form does.
TEST_F(PauseTest, AltXAndXAskToExitAndCancelKeepsThePauseOpen) {
  for (std::uint32_t modifiers : {KeyMod::Alt, 0u}) {
    Pause& pause = Open(1);
    // Moves the focus off Resume first, so the later check compares against a place the focus was
    // moved to, not its starting one.
    pause.OnKey(Key(Vk::Down));
    const std::uint32_t focused = pause.form().focusedId;
    // Letter key codes follow each other in alphabetical order, so X is A plus 23.
    pause.OnKey(Key(Vk::A + ('X' - 'A'), modifiers));
    auto* dialog = dynamic_cast<ConfirmDialog*>(shell->TopScreen());
    ASSERT_NE(dialog, nullptr);
    Paint(*dialog);
    EXPECT_GE(FindRow("Exit to DOS? Firmware is saved first."), 0);
    dialog->OnKey(Key(Vk::Escape));
    // Cancelling only marks the dialog as done; the update removes it, and the same Pause is on
    // top again.
    shell->Update(0.016);
    EXPECT_EQ(shell->TopScreen(), &pause);
    EXPECT_FALSE(pause.done);
    EXPECT_EQ(pause.form().focusedId, modifiers == KeyMod::Alt ? focused : std::uint32_t{Pause::kExit});
    EXPECT_FALSE(shell->Closing());
    pause.done = true;
    shell->Update(0.016);
  }
}

TEST_F(PauseTest, AltWithAnotherLetterDoesNotAskToExit) {
  Pause& pause = Open(1);
  // Alt must not turn every letter into the exit question; that pairing is for X.
  pause.OnKey(Key(Vk::A + ('Q' - 'A'), KeyMod::Alt));
  EXPECT_EQ(shell->TopScreen(), &pause);
  EXPECT_FALSE(shell->Closing());
}

TEST_F(PauseTest, TicketBoardOpensTheBoardOnTheCurrentTicket) {
  Pause& pause = Open(1);
  // The current ticket changes after the overlay is open, so Choose has to read it at the moment
  // of the choice. The second ticket is used so that a board opened on the first one would fail
  // the check.
  testing::Stage(*shell).progress().current = testing::Stage(*shell).campaign().tickets.at(1).id;
  pause.Choose(Pause::kBoard);
  EXPECT_TRUE(pause.done);
  EXPECT_EQ(opened, std::vector<std::string>{"board:" + shell->campaign().tickets.at(1).id});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Accept});
}

TEST_F(PauseTest, OptionsAndTitleCloseThePauseFirst) {
  const struct {
    std::uint32_t id;
    const char* opens;
    InterfaceSound sound;
  } cases[] = {{Pause::kOptions, "options:", InterfaceSound::Open}, {Pause::kTitle, "title:", InterfaceSound::Back}};
  for (const auto& c : cases) {
    Pause& pause = Open(0);
    // Open clears the sounds but not the destinations, so those of the previous case are removed
    // here.
    opened.clear();
    pause.Choose(c.id);
    EXPECT_TRUE(pause.done) << c.opens;
    EXPECT_EQ(opened, std::vector<std::string>{c.opens});
    EXPECT_EQ(sounds, std::vector<InterfaceSound>{c.sound}) << c.opens;
    shell->Update(0.016);
  }
}

TEST_F(PauseTest, TheBoardAndBinderAreIgnoredBelowStageOne) {
  Pause& pause = Open(0);
  // Calling Choose directly goes around the form, which does not list these items at stage zero.
  // Choose therefore has to check the stage itself, and it also ignores an id it does not know,
  // such as 99, without closing the overlay.
  pause.Choose(Pause::kBoard);
  pause.Choose(Pause::kBinder);
  pause.Choose(99);
  EXPECT_FALSE(pause.done);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace Vesk::testing
