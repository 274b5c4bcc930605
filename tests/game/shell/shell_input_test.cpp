// An interactive Shell without a window over a screen that records its
// input: the global keys, keys and characters, pointer input in the screen's
// grid pixels, the hit test, chrome hotspots, the controller step with its
// repeat and the editor's keyboard focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <algorithm>
#include <array>

#include "game/screen/virtual_keys.h"
#include "game/shell/shell.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

// Formats up to two numbers; a format with one conversion leaves b unused.
std::string Format(const char* format, double a, double b = 0) {
  // Anything longer than 63 characters would be cut short here, since snprintf stays within the
  // buffer and ends the text itself.
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A screen that writes every input it receives into a journal and describes
// itself with the status record a case sets.
class InputScreen : public Screen {
 public:
  // The journal is borrowed and has to outlive the screen. One journal usually serves several
  // screens, so an entry tells what arrived but not which screen received it.
  InputScreen(Shell* shell, std::vector<std::string>* journal, StatusInfo status = {}, bool boot_grid = false)
      : Screen(shell), status(std::move(status)), bootGrid(boot_grid), journal_(journal) {}

  // Painting leaves no entry, so a case can compare the whole journal with the input it sent,
  // however many frames were drawn.
  void Paint(Painter&) override {}
  // The entry is written before the answer is given, so a refused key shows up as well. Enter
  // without modifiers reads "key 13+0".
  bool OnKey(const vx::ui::KeyEvent& event) override {
    journal_->push_back("key " + std::to_string(event.virtual_key) + "+" + std::to_string(event.modifiers));
    // The action may call SetScreen from inside this call. The screen has to stay alive until the
    // call returns, because takesKeys is read afterwards.
    if (keyAction) keyAction(event.virtual_key);
    return takesKeys;
  }
  bool OnText(const vx::ui::KeyEvent& event) override {
    journal_->push_back("text " + std::to_string(static_cast<unsigned>(event.character)));
    return takesText;
  }
  // Position first, then button and click count: a double click at (50, 100) reads "down
  // 50.0,100.0 b1 c2".
  bool OnPointerDown(vx::Point p, PointerButton button, std::uint32_t clicks) override {
    journal_->push_back(Format("down %.1f,%.1f", p.x, p.y) + " b" + std::to_string(static_cast<int>(button)) +
                        " c" + std::to_string(clicks));
    return true;
  }
  bool OnPointerMove(vx::Point p) override {
    journal_->push_back(Format("move %.1f,%.1f", p.x, p.y));
    return true;
  }
  bool OnPointerUp(vx::Point p, PointerButton button) override {
    journal_->push_back(Format("up %.1f,%.1f", p.x, p.y) + " b" + std::to_string(static_cast<int>(button)));
    return true;
  }
  bool OnWheel(vx::Point p, float notches) override {
    journal_->push_back(Format("wheel %.1f,%.1f", p.x, p.y) + Format(" %.1f", notches));
    return true;
  }
  // Only the pressed bits are noted, not the whole pad state. With Down held and Right added the
  // entry is "pad 8", while a repeat of both gives "pad 10".
  void OnGamepad(std::uint32_t pressed, const GamepadState&, double) override {
    journal_->push_back("pad " + std::to_string(pressed));
  }
  void DescribeStatus(StatusInfo& out) override { out = status; }
  // Empty by default, which keeps the editor hidden. A case that changes it after Start has to
  // call PlaceEditor before the editor follows.
  vx::Rect EditorRect() const override { return editorRect; }
  // Read from the field at the time of the call, so a case can move a living screen to the other
  // grid between two events.
  bool UsesBootGrid() const override { return bootGrid; }
  const char* Name() const override { return name; }

  const char* name = "input";
  std::function<void(std::uint32_t)> keyAction;
  StatusInfo status;
  bool bootGrid = false;
  bool takesKeys = true;
  bool takesText = true;
  vx::Rect editorRect{};

 private:
  std::vector<std::string>* journal_;
};

// The cases call the Shell's input methods directly, with no window in between, and compare what
// the base screen and any screens added later wrote into the shared journal.
class ShellInput : public UserFolderTest {
 protected:
  ShellInput() : UserFolderTest("vesk-input-") {}

  // A Shell of the given kind arranged at (20, 10), its base an input
  // screen with `status`.
  void Start(RunKind kind = RunKind::Interactive, StatusInfo status = {}) {
    // Starts from the recording parts and replaces only what these cases steer, so the Title
    // remains a recording screen.
    ShellParts parts = RecordingParts(&journal);
    parts.makeSplash = [this, status](Shell& s) {
      auto made = std::make_unique<InputScreen>(&s, &journal, status);
      // The Shell owns the screen, so this pointer is good only while the Shell keeps it. It does
      // not follow later calls of SetScreen or PushScreen.
      screen = made.get();
      return made;
    };
    // Returns the pad as it stands at the poll, so a case sets buttons or sticks and the next
    // Update sees them.
    parts.pollGamepad = [this] { return pad; };
    parts.platformCanShowKeyboard = [this] { return canShowKeyboard; };
    parts.platformShowKeyboard = [this](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
      keyboardRequests.push_back({x, y, w, h});
      return true;
    };
    shell = std::make_shared<Shell>(nullptr, kind, std::move(parts));
    // The corner away from zero makes window positions differ from the Shell's own, so a position
    // passed on without the shift shows in the journal.
    shell->Arrange(vx::Rect{20, 10, 1440, 900});
    // Entries made while the Shell starts up are dropped, so a case sees only what its own input
    // caused.
    journal.clear();
  }
  // A repeat of 0 is a fresh press; the F11 case passes 1 for a key that is being held down.
  bool Key(std::uint32_t vk, std::uint32_t modifiers = 0, std::uint8_t repeat = 0) {
    return shell->OnKeyDown(vx::ui::KeyEvent{.virtual_key = vk, .character = 0, .modifiers = modifiers, .repeat = repeat});
  }
  // The window position of the middle of a main-grid cell.
  vx::Point CellCentre(std::int32_t column, std::int32_t row) const {
    // Undoes the Shell's mapping: grid pixels times the scale, plus the corner given to Arrange in
    // Start. With cells 8 wide, origin 0 and scale 1, column 10 lies at 20 + 10.5 * 8 = 104. The
    // 20 and 10 must change together with that corner.
    const CellGrid& g = shell->mainGrid();
    return {20 + (g.originX + (column + 0.5f) * g.cellWidth) * shell->mainScale(),
            10 + (g.originY + (row + 0.5f) * g.cellHeight) * shell->mainScale()};
  }
  // A single event serves for press, move, release and wheel. Its button appears in the journal as
  // "b1", and a press made from it without a click count of its own as "c1".
  static vx::ui::PointerEvent At(vx::Point p) {
    vx::ui::PointerEvent event;
    event.position = p;
    event.button = 1;
    return event;
  }
  // Reads the file from disk rather than asking the Shell, so it proves the save. A missing file
  // gives an empty text, which makes a search in it fail.
  std::string Settings() const {
    std::ifstream in(folder / "settings.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  InputScreen* screen = nullptr;
  GamepadState pad;
  bool canShowKeyboard = false;
  // One entry per request, in the order x, y, width, height.
  std::vector<std::array<std::int32_t, 4>> keyboardRequests;
};

using Journal = std::vector<std::string>;

// ---- Keys ----

TEST_F(ShellInput, KeysAndCharactersReachTheTopScreenWhichDecidesTheAnswer) {
  Start();
  // Cleared first, so that the bit found after the next key was raised by that key and not by the
  // start.
  shell->ClearDirtyFlags(4);
  EXPECT_TRUE(Key(Vk::Enter));
  EXPECT_NE(shell->DirtyFlags() & 4u, 0u) << "a key the screen takes repaints";
  screen->takesKeys = false;
  EXPECT_FALSE(Key(Vk::Escape));
  EXPECT_TRUE(shell->OnChar(vx::ui::KeyEvent{.virtual_key = 0, .character = L'a', .modifiers = 0, .repeat = 0}));
  screen->takesText = false;
  EXPECT_FALSE(shell->OnChar(vx::ui::KeyEvent{.virtual_key = 0, .character = L'b', .modifiers = 0, .repeat = 0}));
  // A key release is not taken and leaves no entry, which is why the journal below holds four
  // entries for five calls.
  EXPECT_FALSE(shell->OnKeyUp(vx::ui::KeyEvent{.virtual_key = Vk::Enter}));
  EXPECT_EQ(journal, (Journal{"key 13+0", "key 27+0", "text 97", "text 98"}));
  EXPECT_EQ(shell->inputMode(), InputMode::Keyboard);
}

TEST_F(ShellInput, AModifierKeyLeavesTheInputModeAlone) {
  Start();
  for (std::uint32_t vk : {16u, 17u, 18u, 160u, 163u, 91u, 92u}) {
    // Set again for each code, so that one code changing the mode cannot hide or cause the result
    // of the next.
    testing::Stage(*shell).inputMode() = InputMode::Controller;
    Key(vk);
    EXPECT_EQ(shell->inputMode(), InputMode::Controller) << vk;
  }
  // The mode is still Controller after the loop, so the change to Keyboard comes from this key
  // alone.
  Key(164);  // the left Alt code is an ordinary key here
  EXPECT_EQ(shell->inputMode(), InputMode::Keyboard);
}

TEST_F(ShellInput, F11HeldTogglesFullscreenOnceAndSavesTheSetting) {
  Start();
  const bool before = shell->settings().fullscreen;
  EXPECT_TRUE(Key(Vk::F1 + 10));
  // Repeats are still answered as taken though they change nothing. If each toggled, the four
  // events together would bring the setting back to where it began.
  EXPECT_TRUE(Key(Vk::F1 + 10, 0, 1));
  EXPECT_TRUE(Key(Vk::F1 + 10, 0, 1));
  EXPECT_TRUE(Key(Vk::F1 + 10, 0, 1));  // an odd number of repeats: each one toggling would show
  EXPECT_EQ(shell->settings().fullscreen, !before);
  // Looks for the exact spelling in the file, one space after the colon included. The save has to
  // come with the toggle itself, as nothing here closes the Shell or runs a frame.
  EXPECT_NE(Settings().find(before ? "\"fullscreen\": false" : "\"fullscreen\": true"), std::string::npos)
      << Settings();
  EXPECT_TRUE(journal.empty()) << "the screen never sees F11";
}

TEST_F(ShellInput, AltEnterTogglesFullscreenAndEnterAloneReachesTheScreen) {
  Start();
  const bool before = shell->settings().fullscreen;
  EXPECT_TRUE(Key(Vk::Enter, KeyMod::Alt));
  EXPECT_EQ(shell->settings().fullscreen, !before);
  // A further modifier beside Alt does not prevent the toggle, so this second one returns the
  // setting to its first value.
  EXPECT_TRUE(Key(Vk::Enter, KeyMod::Alt | KeyMod::Shift));
  EXPECT_EQ(shell->settings().fullscreen, before);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(Key(Vk::Enter));
  EXPECT_EQ(shell->settings().fullscreen, before);
  EXPECT_EQ(journal, Journal{"key 13+0"});
}

TEST_F(ShellInput, AltF4DuringAPendingSwitchQuitsWithTheProgressSavedAndThenEveryKeyIsTaken) {
  Start();
  // No Update follows in this case, so the switch stays pending to the end and the old base is
  // never replaced.
  shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  EXPECT_TRUE(Key(Vk::F1 + 3));
  EXPECT_FALSE(shell->Closing()) << "F4 alone is a key like any other";
  EXPECT_TRUE(Key(Vk::F1 + 3, KeyMod::Alt));
  EXPECT_TRUE(shell->Closing());
  // The record is on disk as soon as the key call returns, without another frame.
  EXPECT_TRUE(std::filesystem::exists(folder / "progress.json"));
  const bool before = shell->settings().fullscreen;
  EXPECT_TRUE(Key(Vk::F1 + 10));
  EXPECT_EQ(shell->settings().fullscreen, before) << "a closing Shell acts on no key";
  EXPECT_TRUE(Key(Vk::F1 + 3, KeyMod::Alt));
  // The old base and the waiting screen write into the same journal, so an empty one speaks for
  // both.
  EXPECT_TRUE(journal.empty()) << "only keys dropped; the old base never sees a key";
}

TEST_F(ShellInput, DuringAPendingSwitchKeysAreTakenCharactersAreNotAndThePointerGoesNowhere) {
  Start();
  shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  EXPECT_TRUE(Key(Vk::Enter));
  // Unlike the key before it, a dropped character is reported as not taken.
  EXPECT_FALSE(shell->OnChar(vx::ui::KeyEvent{.character = L'x'}));
  const vx::Point p = CellCentre(10, 10);
  // The Shell claims the point and answers the pointer calls with true, yet passes none of them to
  // a screen.
  EXPECT_EQ(shell->HitTest(p), shell.get());
  EXPECT_TRUE(shell->OnPointerDown(At(p)));
  EXPECT_TRUE(shell->OnPointerMove(At(p)));
  EXPECT_TRUE(shell->OnPointerUp(At(p)));
  EXPECT_TRUE(shell->OnPointerWheel(At(p)));
  EXPECT_TRUE(journal.empty());
}

TEST_F(ShellInput, InputTypedWhileTheSplashHandsOverReachesTheNextScreensInOrder) {
  Start();
  // The two names mark this as the hand-over from splash to title. In the other pending-switch
  // cases the screens keep the name "input", and input typed there is dropped.
  screen->name = "splash";
  auto made = std::make_unique<InputScreen>(shell.get(), &journal);
  InputScreen* title = made.get();
  title->name = "title";
  // The Title's "b" opens another screen, as its board key does.
  title->keyAction = [this](std::uint32_t key) {
    // Letter keys carry the code of their capital, so 'B' is the 66 in the journal, while the
    // character 'b' arrives separately as 98.
    if (key == 'B') shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  };
  shell->SetScreen(std::move(made));
  EXPECT_TRUE(Key(Vk::Down));
  // Taken here, whereas during other pending switches a character is refused, because this one is
  // kept for the next screen.
  EXPECT_TRUE(shell->OnChar(vx::ui::KeyEvent{.character = L'b'}));
  EXPECT_TRUE(Key('B'));
  EXPECT_TRUE(Key(Vk::Enter));
  EXPECT_TRUE(journal.empty()) << "nothing reaches a screen before the switch";
  // Completes the switch, then hands over the kept input in the order typed, keys and characters
  // mixed. "B" asks for another screen, so delivery stops there and Enter stays kept.
  shell->Update(0.016);
  EXPECT_EQ(journal, (Journal{"key 40+0", "text 98", "key 66+0"}));
  shell->Update(0.016);
  EXPECT_EQ(journal, (Journal{"key 40+0", "text 98", "key 66+0", "key 13+0"}))
      << "the key typed after the Title's switch waits for the next screen";
  // Later switches drop input as before.
  journal.clear();
  // The screen being left is no longer the splash, so the key is taken and dropped, the character
  // is refused, and the update that completes the switch delivers neither.
  shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  EXPECT_TRUE(Key(Vk::Down));
  EXPECT_FALSE(shell->OnChar(vx::ui::KeyEvent{.character = L'x'}));
  shell->Update(0.016);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ShellInput, ANonInteractiveShellTakesKeysAndCharactersAndRoutesNoPointerInput) {
  Start(RunKind::Automation);
  const bool before = shell->settings().fullscreen;
  EXPECT_TRUE(Key(Vk::Enter));
  EXPECT_TRUE(Key(Vk::F1 + 10));
  EXPECT_TRUE(Key(Vk::F1 + 3, KeyMod::Alt));
  EXPECT_TRUE(shell->OnChar(vx::ui::KeyEvent{.character = L'x'}));
  const vx::Point p = CellCentre(10, 10);
  EXPECT_TRUE(shell->OnPointerDown(At(p)));
  EXPECT_TRUE(shell->OnPointerUp(At(p)));
  EXPECT_TRUE(shell->OnPointerMove(At(p)));
  // Leaving is the one pointer call a non-interactive Shell does not answer as taken.
  EXPECT_FALSE(shell->OnPointerLeave(At(p)));
  EXPECT_TRUE(shell->OnPointerWheel(At(p)));
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(shell->Closing());
  EXPECT_EQ(shell->settings().fullscreen, before);
  EXPECT_EQ(shell->inputMode(), InputMode::Mouse);
}

// ---- Pointer ----

TEST_F(ShellInput, PointerInputArrivesInTheScreensGridPixels) {
  Start();
  // The event at (120, 210) is (100, 200) from the Shell's corner. The main scale of 2 makes that
  // (50, 100); the boot scale of 0.5 makes it (200, 400).
  testing::Stage(*shell).mainScale() = 2.0f;
  testing::Stage(*shell).bootScale() = 0.5f;
  vx::ui::PointerEvent event = At({120, 210});
  event.click_count = 2;
  event.wheel_notches = -1.5f;
  // Reaches the screen as an ordinary press, told apart only by its click count of 2.
  shell->OnPointerDoubleClick(event);
  shell->OnPointerMove(event);
  shell->OnPointerUp(event);
  shell->OnPointerWheel(event);
  EXPECT_EQ(journal, (Journal{"down 50.0,100.0 b1 c2", "move 50.0,100.0", "up 50.0,100.0 b1",
                              "wheel 50.0,100.0 -1.5"}));
  EXPECT_FLOAT_EQ(shell->pointerPosition().x, 50.0f);
  EXPECT_TRUE(shell->pointerInside());
  screen->bootGrid = true;
  journal.clear();
  shell->OnPointerMove(event);
  shell->OnPointerDown(event);
  // The screen learns of the leave as a move to a point far off the grid, so whatever it
  // highlights under the pointer can let go without a separate call.
  shell->OnPointerLeave(event);
  EXPECT_EQ(journal, (Journal{"move 200.0,400.0", "down 200.0,400.0 b1 c2", "move -10000.0,-10000.0"}));
  EXPECT_FLOAT_EQ(shell->pointerPosition().y, 100.0f) << "the Shell keeps main-grid pixels";
  EXPECT_FALSE(shell->pointerInside());
}

TEST_F(ShellInput, AMoveOrPressMakesTheInputModeMouse) {
  Start();
  // Each half starts from a mode other than Mouse, as otherwise the check would pass without any
  // change.
  testing::Stage(*shell).inputMode() = InputMode::Keyboard;
  shell->OnPointerMove(At(CellCentre(5, 5)));
  EXPECT_EQ(shell->inputMode(), InputMode::Mouse);
  testing::Stage(*shell).inputMode() = InputMode::Controller;
  shell->OnPointerDown(At(CellCentre(5, 5)));
  EXPECT_EQ(shell->inputMode(), InputMode::Mouse);
}

// The filled mark gives the last row to the status line, and the menu mark adds a title bar row
// whose place depends on the grid's look.
StatusInfo StatusLine(bool title_bar) {
  StatusInfo status;
  status.filled = true;
  status.titleBarMenu = title_bar;
  return status;
}

TEST_F(ShellInput, AHintClickSendsItsKeyOnReleaseAndAReleaseOutsideSendsNothing) {
  Start(RunKind::Interactive, StatusLine(false));
  const std::int32_t last = shell->mainGrid().rows - 1;
  // Eight columns from 10 cover 10 to 17. Pressing in 12 and releasing in 17 still counts as a
  // click, while 18 is already outside.
  shell->AddChromeHotspot(CellRect{10, last, 8, 1}, Vk::F1 + 4, KeyMod::Ctrl, HotspotUse::Enabled);
  EXPECT_TRUE(shell->OnPointerDown(At(CellCentre(12, last))));
  EXPECT_EQ(shell->pressedHotspot(), 0);
  EXPECT_TRUE(journal.empty()) << "the press belongs to the status line";
  shell->OnPointerUp(At(CellCentre(17, last)));
  // The press alone sends nothing; the key goes out at the release, with the modifiers given to
  // the hotspot: F1 + 4 is 116 and Ctrl is 1.
  EXPECT_EQ(journal, Journal{"key 116+1"});
  EXPECT_EQ(shell->pressedHotspot(), -1);

  journal.clear();
  shell->OnPointerDown(At(CellCentre(12, last)));
  shell->OnPointerUp(At(CellCentre(18, last)));
  EXPECT_TRUE(journal.empty()) << "released outside";
  EXPECT_EQ(shell->pressedHotspot(), -1);

  // Its first and last columns belong to it.
  for (std::int32_t column : {10, 17}) {
    shell->OnPointerDown(At(CellCentre(column, last)));
    shell->OnPointerUp(At(CellCentre(column, last)));
  }
  EXPECT_EQ(journal, (Journal{"key 116+1", "key 116+1"}));
}

// The status line an overlay shows takes a press on the last row, though
// the base screen shows none.
TEST_F(ShellInput, AnOverlaysStatusLineTakesAPressOnTheLastRow) {
  Start();
  shell->PushScreen(std::make_unique<InputScreen>(shell.get(), &journal, StatusLine(false)));
  const std::int32_t last = shell->mainGrid().rows - 1;
  EXPECT_TRUE(shell->OnPointerDown(At(CellCentre(30, last))));
  EXPECT_TRUE(journal.empty());
  // One row higher is no longer chrome, so the press goes to a screen, and the single entry shows
  // that just one of the two got it.
  shell->OnPointerDown(At(CellCentre(30, last - 1)));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("down ", 0), 0u) << journal[0];
}

TEST_F(ShellInput, ADisabledHintAndAnEmptyPartOfTheStatusLineTakeThePressAndSendNothing) {
  Start(RunKind::Interactive, StatusLine(false));
  const std::int32_t last = shell->mainGrid().rows - 1;
  shell->AddChromeHotspot(CellRect{10, last, 8, 1}, Vk::F1 + 4, 0, HotspotUse::Disabled);
  // Column 12 lies on the disabled hint and column 100 on no hotspot at all; both have to behave
  // alike.
  for (std::int32_t column : {12, 100}) {
    testing::Stage(*shell).pressedHotspot() = 0;  // a stale press is let go
    shell->OnPointerDown(At(CellCentre(column, last)));
    EXPECT_EQ(shell->pressedHotspot(), -1);
    shell->OnPointerUp(At(CellCentre(column, last)));
  }
  // Nothing was pressed, so the releases are the screen's; the presses never were.
  ASSERT_EQ(journal.size(), 2u);
  for (const std::string& entry : journal) EXPECT_EQ(entry.rfind("up ", 0), 0u) << entry;
}

TEST_F(ShellInput, TheLastEnabledHotspotUnderThePressWinsAndIsReportedPressed) {
  Start(RunKind::Interactive, StatusLine(true));
  testing::Stage(*shell).mainGrid().look = Look::Classic;  // the title bar is row 0
  // Rebuilds the list as a repaint does. AddChromeHotspot answers whether the hotspot just added
  // is the pressed one, which it knows by its place in the list, so the order has to stay the
  // same.
  auto add_all = [&] {
    shell->ClearChromeHotspots();
    return std::vector<bool>{shell->AddChromeHotspot(CellRect{0, 0, 20, 1}, 'A', 0, HotspotUse::Enabled),
                             shell->AddChromeHotspot(CellRect{5, 0, 5, 1}, 'B', 0, HotspotUse::Enabled),
                             shell->AddChromeHotspot(CellRect{6, 0, 2, 1}, 'C', 0, HotspotUse::Disabled)};
  };
  add_all();
  // All three hotspots cover column 6. The last one is disabled and passed over, so the second
  // wins over the wider first.
  shell->OnPointerDown(At(CellCentre(6, 0)));
  // The press outlives the clearing of the list, and the hotspot at the same place is reported as
  // pressed.
  EXPECT_EQ(add_all(), (std::vector<bool>{false, true, false}));
  shell->OnPointerUp(At(CellCentre(7, 0)));
  EXPECT_EQ(journal, Journal{"key 66+0"});
}

TEST_F(ShellInput, AReleaseAfterTheHotspotsShrankSendsNothing) {
  Start(RunKind::Interactive, StatusLine(false));
  const std::int32_t last = shell->mainGrid().rows - 1;
  shell->AddChromeHotspot(CellRect{0, last, 4, 1}, 'A', 0, HotspotUse::Enabled);
  shell->AddChromeHotspot(CellRect{10, last, 4, 1}, 'B', 0, HotspotUse::Enabled);
  shell->OnPointerDown(At(CellCentre(11, last)));
  ASSERT_EQ(shell->pressedHotspot(), 1);
  // The press was on index 1, but the new list has only index 0. The release falls inside that
  // wide hotspot and must still send nothing, as it is not the one pressed.
  shell->ClearChromeHotspots();
  shell->AddChromeHotspot(CellRect{0, last, 40, 1}, 'A', 0, HotspotUse::Enabled);
  shell->OnPointerUp(At(CellCentre(11, last)));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(shell->pressedHotspot(), -1);
}

TEST_F(ShellInput, TheHitTestKeepsTheChromeRowsForTheShellAndFindsTheEditorElsewhere) {
  Start(RunKind::Interactive, StatusLine(true));
  testing::Stage(*shell).mainGrid().look = Look::Classic;
  // The editor is asked to fill the whole Shell, chrome rows included, so those rows stay with the
  // Shell only because the hit test looks at them first.
  screen->editorRect = {0, 0, 1440, 900};
  shell->PlaceEditor();
  ASSERT_TRUE(shell->editor()->IsVisible());
  const std::int32_t last = shell->mainGrid().rows - 1;
  EXPECT_EQ(shell->HitTest(CellCentre(3, 0)), shell.get());
  EXPECT_EQ(shell->HitTest(CellCentre(3, last)), shell.get());
  EXPECT_EQ(shell->HitTest(CellCentre(3, 5)), shell->editor().get());
  // Left of 20 and above 10, so outside the rectangle given to Arrange.
  EXPECT_EQ(shell->HitTest({5, 5}), nullptr) << "outside the Shell's bounds";

  shell->PushScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  EXPECT_EQ(shell->HitTest(CellCentre(3, 5)), shell.get()) << "an open overlay keeps the editor out";
  EXPECT_EQ(shell->HitTest({5, 5}), nullptr);
}

TEST_F(ShellInput, APendingSwitchKeepsTheShownEditorOutOfTheHitTest) {
  Start(RunKind::Interactive, StatusLine(true));
  testing::Stage(*shell).mainGrid().look = Look::Classic;
  screen->editorRect = {0, 0, 1440, 900};
  shell->PlaceEditor();
  ASSERT_TRUE(shell->editor()->IsVisible());
  // The editor is not placed again before the check, so it is still shown and only the pending
  // switch keeps it out.
  shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  EXPECT_EQ(shell->HitTest(CellCentre(3, 5)), shell.get()) << "the old screen's editor takes no press";
}

TEST_F(ShellInput, InTheModernLookTheTitleBarIsAboveTheStatusLine) {
  Start(RunKind::Interactive, StatusLine(true));
  testing::Stage(*shell).mainGrid().look = Look::Modern;
  const std::int32_t rows = shell->mainGrid().rows;
  shell->AddChromeHotspot(CellRect{0, rows - 2, 10, 1}, 'T', 0, HotspotUse::Enabled);
  shell->OnPointerDown(At(CellCentre(2, rows - 2)));
  EXPECT_EQ(shell->pressedHotspot(), 0);
  shell->OnPointerUp(At(CellCentre(2, rows - 2)));
  // Row 0 is the title bar in the classic look but belongs to the screen in this one.
  shell->OnPointerDown(At(CellCentre(2, 0)));
  // Takes off the Shell's corner but does not divide by a scale, so this expectation holds only
  // while the main scale is 1.
  EXPECT_EQ(journal, (Journal{"key 84+0", Format("down %.1f,%.1f", CellCentre(2, 0).x - 20, CellCentre(2, 0).y - 10) +
                                              " b1 c1"}));
}

// ---- Controller ----

TEST_F(ShellInput, HoldingDownRepeatsAfterTheFirstWaitAndAddingRightRestartsIt) {
  Start();
  pad.connected = 1;
  pad.buttons = PadButton::Down;
  auto downs = [&] { return std::count(journal.begin(), journal.end(), "key 40+0"); };
  shell->Update(0.016);
  EXPECT_EQ(downs(), 1);
  EXPECT_EQ(shell->inputMode(), InputMode::Controller);
  // 0.38 s in frames of 0.1 s: four frames reach it.
  for (int i = 0; i < 3; ++i) shell->Update(0.1);
  EXPECT_EQ(downs(), 1);
  shell->Update(0.1);
  EXPECT_EQ(downs(), 2);
  // Later repeats come faster: none after a further 0.08 s, one at 0.09 s.
  shell->Update(0.08);
  EXPECT_EQ(downs(), 2);
  shell->Update(0.01);
  EXPECT_EQ(downs(), 3);

  journal.clear();
  pad.buttons = PadButton::Down | PadButton::Right;
  shell->Update(0.016);
  // Down is already held, so only Right counts as pressed, and Down sends no key of its own.
  EXPECT_EQ(journal, (Journal{"pad 8", "key 39+0"}));
  journal.clear();
  // At the faster pace a key would come within the first of these frames. The silence for 0.3 s
  // shows that the long wait began anew, after which both directions repeat together.
  for (int i = 0; i < 3; ++i) shell->Update(0.1);
  EXPECT_TRUE(journal.empty());
  shell->Update(0.1);
  EXPECT_EQ(journal, (Journal{"pad 10", "key 40+0", "key 39+0"}));
}

TEST_F(ShellInput, ButtonsBecomeKeysOnceAndBackReachesOnlyTheGamepadSlot) {
  Start();
  pad.connected = 1;
  const struct {
    std::uint32_t button;
    Journal expected;
  } cases[] = {
      {PadButton::A, {"pad 16", "key 13+0"}},
      {PadButton::B, {"pad 32", "key 27+0"}},
      {PadButton::Start, {"pad 2048", "key 27+0"}},
      {PadButton::Back, {"pad 1024"}},
  };
  for (const auto& c : cases) {
    journal.clear();
    pad.buttons = c.button;
    // A full second of holding, well past the wait after which a direction repeats, still gives
    // one key.
    for (int i = 0; i < 10; ++i) shell->Update(0.1);
    EXPECT_EQ(journal, c.expected) << c.button;
    // The frame with nothing held lets the next button count as a new press.
    pad.buttons = 0;
    shell->Update(0.016);
  }
}

TEST_F(ShellInput, TheLeftStickSetsTheControllerModeWithoutAKeyAndTheRightStickNever) {
  Start();
  pad.connected = 1;
  // The right stick goes first, while the mode is still Mouse. After the left stick has set
  // Controller, an effect of the right one could not be seen.
  pad.rightY = -1.0f;
  shell->Update(0.016);
  EXPECT_EQ(shell->inputMode(), InputMode::Mouse);
  pad.leftY = -1.0f;
  shell->Update(0.016);
  EXPECT_EQ(shell->inputMode(), InputMode::Controller);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ShellInput, ControllerKeysKeepTheControllerModeAndPassThePendingSwitchRule) {
  Start();
  pad.connected = 1;
  pad.buttons = PadButton::A;
  shell->SetScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  shell->Update(0.016);  // the switch completes first, then the new base gets the press
  // Only the last entry is compared, since the pad entry for the press comes before its key.
  EXPECT_EQ(journal.back(), "key 13+0");
  EXPECT_EQ(shell->inputMode(), InputMode::Controller);
}

TEST_F(ShellInput, ANonInteractiveShellDoesNotPollTheController) {
  Start(RunKind::Automation);
  int polls = 0;
  pad.connected = 1;
  pad.buttons = PadButton::A;
  // The parts are handed over when a Shell is made, so counting the polls takes a new Shell with
  // its own poll function.
  shell.reset();
  ShellParts parts = RecordingParts(&journal);
  parts.pollGamepad = [&] {
    ++polls;
    return pad;
  };
  shell = std::make_shared<Shell>(nullptr, RunKind::Automation, std::move(parts));
  shell->Update(0.016);
  EXPECT_EQ(polls, 0);
}

// ---- Editor focus ----

TEST_F(ShellInput, EditorFocusNeedsAVisibleEditorAndNoOverlayAndAPressTakesItBack) {
  Start();
  // Asking for focus while the editor is hidden is ignored and not remembered: placing the editor
  // later needs a new request.
  shell->SetEditorFocus(true);
  EXPECT_FALSE(shell->editorFocused()) << "the editor is hidden";
  screen->editorRect = {0, 0, 400, 300};
  shell->PlaceEditor();
  shell->SetEditorFocus(true);
  EXPECT_TRUE(shell->editorFocused());
  shell->OnPointerDown(At(CellCentre(100, 40)));
  EXPECT_FALSE(shell->editorFocused());
  // Focus is given back before the overlay opens, so the check below covers both the loss of it
  // and the refusal of the new request.
  shell->SetEditorFocus(true);
  shell->PushScreen(std::make_unique<InputScreen>(shell.get(), &journal));
  shell->SetEditorFocus(true);
  EXPECT_FALSE(shell->editorFocused()) << "an overlay is open";
}

TEST_F(ShellInput, AClickOnAHintHandsTheKeysBackToTheEditorAtTheRelease) {
  Start(RunKind::Interactive, StatusLine(false));
  screen->editorRect = {0, 0, 400, 300};
  shell->PlaceEditor();
  const std::int32_t last = shell->mainGrid().rows - 1;
  shell->AddChromeHotspot(CellRect{10, last, 8, 1}, Vk::F1 + 4, 0, HotspotUse::Enabled);
  shell->SetEditorFocus(true);
  shell->OnPointerDown(At(CellCentre(12, last)));
  EXPECT_FALSE(shell->editorFocused()) << "the press takes the keys";
  // The release first sends the hint's key to the screen, then returns the focus the editor had
  // before the press.
  shell->OnPointerUp(At(CellCentre(12, last)));
  EXPECT_EQ(journal, Journal{"key 116+0"});
  EXPECT_TRUE(shell->editorFocused()) << "the release hands them back";
  // Without the keys before the click, the hint leaves them with the Shell.
  shell->SetEditorFocus(false);
  shell->OnPointerDown(At(CellCentre(12, last)));
  shell->OnPointerUp(At(CellCentre(12, last)));
  EXPECT_FALSE(shell->editorFocused());
}

TEST_F(ShellInput, NewEditorFocusAfterAControllerPressAsksForTheOnScreenKeyboardOnce) {
  Start();
  screen->editorRect = {0, 0, 400, 300};
  shell->PlaceEditor();
  testing::Stage(*shell).inputMode() = InputMode::Controller;
  shell->SetEditorFocus(true);
  EXPECT_TRUE(keyboardRequests.empty()) << "the platform cannot show one";
  // Focus has to be dropped first, because only a change from unfocused to focused asks for the
  // keyboard.
  shell->SetEditorFocus(false);
  canShowKeyboard = true;
  shell->SetEditorFocus(true);
  // The editor already has the focus, so this call adds no second request.
  shell->SetEditorFocus(true);
  const vx::Rect b = shell->editor()->Bounds();
  ASSERT_EQ(keyboardRequests.size(), 1u);
  EXPECT_EQ(keyboardRequests[0], (std::array<std::int32_t, 4>{static_cast<std::int32_t>(b.x), static_cast<std::int32_t>(b.y),
                                                              static_cast<std::int32_t>(b.width),
                                                              static_cast<std::int32_t>(b.height)}));
  shell->SetEditorFocus(false);
  // The same new focus after keyboard input asks for nothing, so the count stays at 1.
  testing::Stage(*shell).inputMode() = InputMode::Keyboard;
  shell->SetEditorFocus(true);
  EXPECT_EQ(keyboardRequests.size(), 1u);
}

}  // namespace
}  // namespace Vesk::testing
