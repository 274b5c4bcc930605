// The Options overlay: its three height classes in both looks, the value
// texts, steps and drags of the sliders, the monitor and coaching rules, and
// the progress reset.
#include <gtest/gtest.h>

#include "game/screens/options.h"
#include "game/shell/settings.h"
#include "game/textmode/painter.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/window/window.h"

namespace Vesk::testing {
namespace {

using K = FormEventKind;

// Drives one Options overlay in two ways. PaintAt lays the form out for a given screen size, after
// which tests look items up by id and compare their cells, labels and states; Apply, the keys and
// the pointer calls feed it input, and tests read the outcome from the settings, the theme, the
// window and the soundtrack. Sounds() hands over the sounds noted since the last call and empties
// the list, so a check covers just the steps before it, and a bare call throws away earlier ones.
// Most tests set Settings fields directly, which applies nothing by itself.
class OptionsTest : public ScreenFixture {
 protected:
  Options options{shell.get()};

  // Finds an item in the form's present layout, or gives null when that layout leaves it out, as
  // the smallest box does with Close. The pointer refers into the form's own items, so fetch it
  // after the paint you want to check.
  const FormItem* Item(std::uint32_t id) const {
    for (const FormItem& item : options.form().Items()) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }
  // Works out where the overlay's box must lie, using the painter's own centring instead of
  // repeating its arithmetic. The box is 66 columns wide: in 80 by 40 cells a height of 32 gives x
  // = (80 - 66) / 2 = 7 and y = (40 - 32) / 2 = 4.
  CellRect Box(std::int32_t width, std::int32_t height, std::int32_t rows) {
    Painter painter(nullptr, &testing::Stage(*shell).fonts(), &testing::Stage(*shell).theme(), nullptr, &testing::Stage(*shell).mainGrid(), {0, 0, width, rows}, 1.0f,
                    0.0, false, false);
    return painter.CenteredRect(66, height);
  }
};

TEST(OptionsText, VolumeAndSongFileNames) {
  // The text is four characters wide at every value, so shorter numbers are padded on the left.
  // Values outside 0 to 1 are clamped, and the percentage is rounded, not cut: 0.996 gives 99.6
  // and reads 100%.
  const struct {
    float volume;
    const char* text;
  } volumes[] = {{0.75f, " 75%"}, {1.0f, "100%"}, {0.05f, "  5%"}, {-1.0f, "  0%"}, {2.0f, "100%"}, {0.996f, "100%"}};
  for (const auto& c : volumes) EXPECT_EQ(Options::VolumeText(c.volume), c.text) << c.volume;
  // A name is cut at its first dot, put in capitals, stripped of characters such as the hyphen and
  // held to eight characters before the extension. So "x-y_z123456" loses the hyphen, keeps the
  // underscore and stops at XY_Z1234.
  const struct {
    const char* name;
    const char* file;
  } songs[] = {{"mainloop", "MAINLOOP.S3M"}, {"a.b", "A.S3M"}, {"x-y_z123456", "XY_Z1234.S3M"}, {"main.loop.s3m", "MAIN.S3M"}};
  for (const auto& c : songs) EXPECT_EQ(Options::SongFileName(c.name), c.file) << c.name;
}

TEST_F(OptionsTest, HeightClassesInBothLooks) {
  // The row counts sit on the edges where the layout changes: 24 rows leave no room for Close, 25
  // and 26 differ by one box row, 32 is the last compact size and 33 the first roomy one. At the
  // same row count the modern box is one row shorter, since it has no CRT row, and its Close
  // button moves up with it.
  const struct {
    std::int32_t rows;
    Look look;
    std::int32_t box;
    std::int32_t close;  // row below the box top, -1 for none
  } cases[] = {
      {24, Look::Classic, 22, -1}, {24, Look::Modern, 21, -1}, {25, Look::Classic, 24, 21},
      {25, Look::Modern, 23, 20},  {26, Look::Classic, 25, 22}, {32, Look::Modern, 24, 21},
      {33, Look::Classic, 32, 28}, {33, Look::Modern, 31, 27},
  };
  for (const auto& c : cases) {
    // The look is held in three places that must agree: the settings, the theme built from them
    // and the grid. Setting the field alone would paint the new layout with the old theme, so all
    // three are changed before the paint.
    testing::Stage(*shell).settings().look = c.look;
    testing::Stage(*shell).theme() = MakeLookTheme(testing::Stage(*shell).settings().theme, c.look);
    testing::Stage(*shell).mainGrid().look = c.look;
    PaintAt(options, 80, c.rows);
    const CellRect box = Box(80, c.box, c.rows);
    const FormItem* close = Item(23);
    if (c.close < 0) {
      EXPECT_EQ(close, nullptr) << c.rows;
    } else {
      ASSERT_NE(close, nullptr) << c.rows;
      EXPECT_EQ(close->rect.y, box.y + c.close) << c.rows << " " << static_cast<int>(c.look);
    }
    // Item 16, the CRT effects box, belongs to the classic look at every height.
    EXPECT_EQ(Item(16) != nullptr, c.look == Look::Classic) << c.rows;
    // The look's radio choices from the label column + 20, each its label's width + 6 wide.
    const FormItem* classic = Item(24);
    const FormItem* modern = Item(25);
    ASSERT_TRUE(classic != nullptr && modern != nullptr);
    // One column for the frame, two of margin, then 20 for the caption: 7 + 1 + 2 + 20 = 30 on an
    // 80 column screen. "Classic" has seven letters, so its choice is 13 wide and "Modern" starts
    // at 43.
    EXPECT_EQ(classic->rect.x, box.x + 1 + 2 + 20);
    EXPECT_EQ(modern->rect.x, classic->rect.x + 13);
    EXPECT_EQ(modern->rect.width, 12);
    const FormItem* reset = Item(22);
    ASSERT_NE(reset, nullptr);
    // The last row of the box is its bottom frame, so the reset item must stay above it even in
    // the 24 row layout, where space is tightest.
    EXPECT_LT(reset->rect.y, box.y + c.box - 1) << c.rows;
    if (c.look == Look::Classic) {
      // The Sound header: a rule when compact, a framed group's corner when not.
      const bool framed = c.rows >= 33;
      // A framed group leaves a blank row under the box's top edge, so its header is one row lower
      // than the compact rule. Both start in the same column, where the character tells them
      // apart: a corner for the frame, a plain horizontal line for the rule.
      const std::int32_t header = box.y + (framed ? 2 : 1);
      EXPECT_EQ(At(box.x + 2, header).codePoint, framed ? 0x250Cu : 0x2500u) << c.rows;
    }
  }
}

// A roomy classic box (80 by 40 cells): every item's place, width, label,
// enabled state and help, the group frames and captions.
TEST_F(OptionsTest, TheRoomyClassicLayoutItemByItem) {
  // Each value here shows up in the table below. Effects and music off disable their volume
  // sliders, and music off also disables Now playing; the line voice stays on so that its slider
  // is enabled. The grid refuses large text, which changes the help of the Large choice.
  Settings& s = testing::Stage(*shell).settings();
  s.effects_on = false;
  s.music_on = false;
  s.line_on = true;
  s.text_size = TextSize::Large;
  s.run_speed = 1;
  testing::Stage(*shell).mainGrid().largeTextPossible = false;
  ASSERT_FALSE(shell->theme().tube) << "the VGA monitor allows no CRT effects";
  PaintAt(options, 80, 40);
  const CellRect box = Box(80, 32, 40);
  // The table below uses absolute screen cells, so the test stops here if the box is not where
  // those numbers assume.
  ASSERT_EQ(box.x, 7);
  ASSERT_EQ(box.y, 4);
  EXPECT_NE(Text(box.x, box.y, 66).find("OPTIONS"), std::string::npos) << Text(box.x, box.y, 66);
  // Tildes enclose the hotkey letter and take no room: "~V~GA" counts as three letters, plus 6,
  // and is 9 wide. Choices follow each other without a gap, so the monitor row starts at 30, 39,
  // 50 and 61. Full rows are 60 wide from column 10, and paired check boxes split that into two
  // halves of 30.
  const struct {
    std::uint32_t id;
    std::int32_t x, y, width;
    const char* label;
    bool enabled;
    const char* help;
  } items[] = {
      {1, 10, 7, 60, "Sound ~e~ffects", true, "Clicks, test tones, and alerts."},
      {2, 10, 8, 60, "    Volume", false, ""},
      {3, 10, 9, 60, "~M~usic", true, "The soundtrack, played live."},
      {4, 10, 10, 60, "    Volume", false, ""},
      {5, 10, 11, 60, "    ~N~ow playing     Off", false, "Enter plays the next song."},
      {6, 10, 12, 60, "~L~ine voice", true, "Two tones for every byte on the line while a test runs."},
      {7, 10, 13, 60, "    Volume", true, ""},
      {8, 10, 14, 30, "~K~ey clicks", true, "A click for each key typed in the editor."},
      {9, 40, 14, 30, "M~u~te when inactive", true, "No sound while another window is in front."},
      {24, 30, 18, 13, "Classic", true, "VGA text mode, as the tool shipped in 1996."},
      {25, 43, 18, 12, "Modern", true, "Flat colors, thin lines, a modern font."},
      {10, 30, 19, 9, "~V~GA", true, "VGA color, an amber or a green tube, or a laptop LCD."},
      {11, 39, 19, 11, "~A~mber", true, "VGA color, an amber or a green tube, or a laptop LCD."},
      {12, 50, 19, 11, "~G~reen", true, "VGA color, an amber or a green tube, or a laptop LCD."},
      {13, 61, 19, 9, "LC~D~", true, "VGA color, an amber or a green tube, or a laptop LCD."},
      {14, 30, 20, 12, "Normal", true, "The most text the window holds."},
      {15, 42, 20, 11, "Large", true, "No larger size fits this window; Large draws as Normal."},
      {16, 10, 21, 60, "~C~RT effects", false, "Amber and Green monitors only."},
      {17, 10, 22, 30, "M~o~tion", true, "Off stops the cursor blink and the typing."},
      {18, 40, 22, 30, "~F~ull screen", true, "Also Alt+Enter or F11."},
      {19, 10, 26, 60, "Run ~s~peed", true, "How fast Run plays a test."},
      {20, 10, 27, 30, "Open all ~t~ickets", true, "Every ticket can be opened. No achievements while on."},
      {21, 40, 27, 30, "Coac~h~ing", true, "Marks the next key or line on 1-01 until it closes."},
      {26, 10, 28, 60, "V~i~ keys", true, "Normal and Insert modes in the editor. F10 opens the menu."},
      {22, 10, 29, 60, "~R~eset progress...", true,
       "Clears closed tickets, scores, and achievements. Firmware is kept."},
      {23, 34, 32, 11, "Close", true, "Esc also closes."},
  };
  for (const auto& c : items) {
    const FormItem* item = Item(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->rect.x, c.x) << c.id;
    EXPECT_EQ(item->rect.y, c.y) << c.id;
    EXPECT_EQ(item->rect.width, c.width) << c.id;
    EXPECT_EQ(item->label, c.label) << c.id;
    EXPECT_EQ(item->enabled, c.enabled) << c.id;
    EXPECT_EQ(item->help, c.help) << c.id;
  }
  // Large stays checked although the window cannot show it: the box reports the stored setting,
  // not the size in effect.
  EXPECT_TRUE(Item(15)->checked);
  EXPECT_FALSE(Item(14)->checked);
  EXPECT_TRUE(Item(23)->isDefault);
  // Run speeds go from 0 to 4, so speed 1 is a quarter of the way along.
  EXPECT_FLOAT_EQ(Item(19)->sliderValue, 0.25f);
  EXPECT_EQ(Item(19)->valueText, RunSpeedName(1));
  // Group frames (Sound rows 6 to 15, Display 17 to 23, Play 25 to 30) with
  // their names in the emphasis style; row captions in the body style.
  const BoxStyle& dialog = shell->theme().dialog;
  const struct {
    std::int32_t top, bottom;
    const char* name;
  } groups[] = {{6, 15, " Sound "}, {17, 23, " Display "}, {25, 30, " Play "}};
  for (const auto& g : groups) {
    // The two code points are the upper and lower left corners of a thin frame, which fix both the
    // top and the height of each group.
    EXPECT_EQ(At(9, g.top).codePoint, 0x250Cu) << g.name;
    EXPECT_EQ(At(9, g.bottom).codePoint, 0x2514u) << g.name;
    // The name starts two columns after the corner and carries a blank at each end, so column 12
    // holds its first letter and is the cell whose colour is checked.
    EXPECT_EQ(Text(11, g.top, static_cast<std::int32_t>(std::string(g.name).size())), g.name);
    EXPECT_EQ(At(12, g.top).foreground, PackColor(dialog.emphasis.foreground)) << g.name;
  }
  EXPECT_EQ(Text(11, 18, 4), "Look");
  EXPECT_EQ(Text(11, 19, 7), "Monitor");
  EXPECT_EQ(Text(11, 20, 9), "Text size");
  EXPECT_EQ(At(11, 19).foreground, PackColor(dialog.body.foreground));
}

// The modern look: a Theme row of three choices, a stored green shown as
// Dark, and no CRT row.
TEST_F(OptionsTest, TheModernThemeRow) {
  // The modern look has no green choice, so a stored Green has to appear under one of the three
  // that remain. The ids are shared with the classic monitor row: 10 is VGA there and Dark here,
  // 13 is LCD there and Blueprints here.
  Settings& s = testing::Stage(*shell).settings();
  s.look = Look::Modern;
  s.theme = Monitor::Green;
  testing::Stage(*shell).theme() = MakeLookTheme(s.theme, s.look);
  PaintAt(options, 80, 40);
  EXPECT_EQ(Text(11, 19, 5), "Theme");
  // Widths follow the same rule as in the classic look, the label plus 6: 10 for Dark, 11 for
  // Amber and 16 for Blueprints, which puts the choices at 30, 40 and 51.
  const struct {
    std::uint32_t id;
    std::int32_t x, width;
    const char* label;
    bool checked;
  } choices[] = {{10, 30, 10, "~D~ark", true}, {11, 40, 11, "~A~mber", false}, {13, 51, 16, "~B~lueprints", false}};
  for (const auto& c : choices) {
    const FormItem* item = Item(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->rect.x, c.x) << c.id;
    EXPECT_EQ(item->rect.width, c.width) << c.id;
    EXPECT_EQ(item->label, c.label) << c.id;
    EXPECT_EQ(item->checked, c.checked) << c.id;
    EXPECT_EQ(item->help, "Dark, amber, or blueprint colors.") << c.id;
  }
  EXPECT_EQ(Item(12), nullptr);
  EXPECT_EQ(Item(16), nullptr);
  // The modern box is 31 rows high and still starts on row 4, as (40 - 31) / 2 rounds down. Rows
  // above the dropped CRT row therefore keep their places, and Motion moves from 22 to 21.
  EXPECT_EQ(Item(17)->rect.y, 21) << "Motion follows the Text size row";
}

// Each check box flips its own setting, saved at once with sound 4.
TEST_F(OptionsTest, EachCheckBoxFlipsItsSetting) {
  Settings& s = testing::Stage(*shell).settings();
  // Sound effects come last on purpose: once they are off no further change can be heard, and the
  // sound check would fail for any box after them.
  const struct {
    std::uint32_t id;
    bool Settings::*flag;
  } boxes[] = {{3, &Settings::music_on},      {6, &Settings::line_on}, {8, &Settings::key_clicks},
               {9, &Settings::mute_unfocused}, {16, &Settings::crt},    {17, &Settings::motion},
               {20, &Settings::open_all},      {26, &Settings::vi_keys}, {1, &Settings::effects_on}};
  // The last toggle has to switch the effects off, so they must be on at the start.
  ASSERT_TRUE(s.effects_on);
  for (const auto& b : boxes) {
    const bool before = s.*b.flag;
    // The event carries no new state. The overlay works it out from the setting, which is why the
    // old value is read first.
    options.Apply({.id = b.id, .kind = K::Toggled});
    EXPECT_EQ(s.*b.flag, !before) << b.id;
    // The last one switches the sound effects off, and its own sound with them.
    EXPECT_EQ(Sounds(), b.id == 1 ? std::vector<InterfaceSound>{} : std::vector<InterfaceSound>{InterfaceSound::Change})
        << b.id;
  }
  // Saved: the sound mix follows at once.
  EXPECT_EQ(shell->soundtrack().effectsOn.load(), s.effects_on);
  // The loop above has flipped open_all, so it is set again here. Automatic coaching counts as on
  // while open_all is off, and a toggle then stores an explicit Off.
  s.coaching = Coaching::Automatic;
  s.open_all = false;
  options.Apply({.id = 21, .kind = K::Toggled});
  EXPECT_EQ(s.coaching, Coaching::Off) << "shown checked, so it becomes off";
}

TEST_F(OptionsTest, ChoicesApplyTheLookAndTheTextSize) {
  Settings& s = testing::Stage(*shell).settings();
  options.Apply({.id = 11, .kind = K::OptionChosen});
  EXPECT_EQ(s.theme, Monitor::Amber);
  // One colour channel is compared with a freshly built amber theme, which shows that the shell
  // rebuilt its theme and did not just store the choice.
  EXPECT_EQ(shell->theme().screen.background.r, MakeLookTheme(Monitor::Amber, Look::Classic).screen.background.r);
  EXPECT_TRUE(shell->theme().tube) << "the look is applied at once";
  options.Apply({.id = 15, .kind = K::OptionChosen});
  EXPECT_EQ(s.text_size, TextSize::Large);
  options.Apply({.id = 14, .kind = K::OptionChosen});
  EXPECT_EQ(s.text_size, TextSize::Normal);
  options.Apply({.id = 25, .kind = K::OptionChosen});
  EXPECT_EQ(s.look, Look::Modern);
  EXPECT_EQ(shell->mainGrid().look, Look::Modern) << "the new look is applied at once";
  // Four choices, each a real change, give one sound apiece.
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>(4, InterfaceSound::Change));
}

TEST_F(OptionsTest, VolumeStepsAndDragsAreTwentieths) {
  Settings& s = testing::Stage(*shell).settings();
  s.effects_volume = 0.5f;
  // A step is one twentieth, so 0.5 becomes 0.55. A dragged value is rounded to the nearest
  // twentieth: 0.83 * 20 = 16.6, which rounds to 17 and gives 0.85.
  options.Apply({.id = 2, .kind = K::Stepped, .delta = 1});
  EXPECT_FLOAT_EQ(s.effects_volume, 0.55f);
  options.Apply({.id = 4, .kind = K::SliderSet, .value = 0.83f});
  EXPECT_FLOAT_EQ(s.music_volume, 0.85f);
  EXPECT_FLOAT_EQ(shell->soundtrack().musicVolume.load(), 0.85f) << "a dragged volume is saved at once";
}

TEST_F(OptionsTest, NowPlayingAndCloseSound) {
  // The soundtrack must be open first, because the check below reads a flag on its player.
  ASSERT_TRUE(shell->soundtrack().OpenOffline());
  PaintAt(options, 80, 40);
  options.Apply({.id = 5, .kind = K::Activated});
  // The overlay only raises a request flag on the player, and it stays open, unlike on Close.
  EXPECT_TRUE(shell->soundtrack().player->skipRequested.load()) << "Now playing asks for the next song";
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Accept});
  EXPECT_FALSE(options.done);
  options.Apply({.id = 23, .kind = K::Activated});
  EXPECT_TRUE(options.done);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Back});
}

TEST_F(OptionsTest, StepsAtTheLimitsStillSaveWithASound) {
  Settings& s = testing::Stage(*shell).settings();
  // Of the four steps in this part only the one from 0.95 to 1.0 changes a value. The others push
  // against 0, 1.0 or the top run speed of 4, are held there, and still make their sound.
  s.effects_volume = 0.0f;
  options.Apply({.id = 2, .kind = K::Stepped, .delta = -1});
  EXPECT_EQ(s.effects_volume, 0.0f);
  s.music_volume = 0.95f;
  options.Apply({.id = 4, .kind = K::Stepped, .delta = 1});
  EXPECT_FLOAT_EQ(s.music_volume, 1.0f);
  options.Apply({.id = 4, .kind = K::Stepped, .delta = 1});
  EXPECT_FLOAT_EQ(s.music_volume, 1.0f);
  s.run_speed = 4;
  options.Apply({.id = 19, .kind = K::Stepped, .delta = 1});
  EXPECT_EQ(s.run_speed, 4);
  EXPECT_EQ(Sounds(), (std::vector<InterfaceSound>{InterfaceSound::Change, InterfaceSound::Change,
                                                   InterfaceSound::Change, InterfaceSound::Change}));
  // The run speed slider saves and sounds only when the pointer changes the speed.
  options.Apply({.id = 19, .kind = K::SliderSet, .value = 0.95f});
  EXPECT_TRUE(Sounds().empty());
  options.Apply({.id = 19, .kind = K::SliderSet, .value = 0.3f});
  EXPECT_EQ(s.run_speed, 1);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
}

TEST_F(OptionsTest, ASliderDragSetsEveryMoveAndSoundsOnceOnRelease) {
  PaintAt(options, 80, 40);
  // Each move is stored at once, rounded to twentieths: 0.33 gives 6.6, so 7 / 20 = 0.35, and 0.61
  // gives 12.2, so 12 / 20 = 0.6. The sound waits for the release, or a drag would play one for
  // every move.
  options.Apply({.id = 7, .kind = K::SliderSet, .value = 0.33f});
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.35f);
  options.Apply({.id = 7, .kind = K::SliderSet, .value = 0.61f});
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.6f);
  EXPECT_TRUE(Sounds().empty());
  // The release is far from the slider and still ends the drag. It also clears the pending sound,
  // so a second release is silent.
  options.OnPointerUp(CellPixel(0, 0), PointerButton::Primary);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
  options.OnPointerUp(CellPixel(0, 0), PointerButton::Primary);
  EXPECT_TRUE(Sounds().empty());
}

// The pointer on a volume bar (roomy classic box: the line voice's bar from
// column 31, 20 cells wide, on row 13) sets the volume as it moves.
TEST_F(OptionsTest, APressedVolumeBarFollowsThePointer) {
  // The line voice has to be on, because its volume slider is disabled otherwise.
  testing::Stage(*shell).settings().line_on = true;
  PaintAt(options, 80, 40);
  options.OnPointerDown(CellPixel(31, 13), PointerButton::Primary, 1);
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.0f);
  // Column 41 is 10 cells into a bar of 20, which gives 0.5. Column 60 lies past the end and on
  // another row, yet the pressed bar keeps following the pointer and the value stops at 1.0.
  options.OnPointerMove(CellPixel(41, 13));
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.5f);
  options.OnPointerMove(CellPixel(60, 20));
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 1.0f);
  options.OnPointerUp(CellPixel(60, 20), PointerButton::Primary);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
}

TEST_F(OptionsTest, StatusLineAndName) {
  StatusInfo status;
  options.DescribeStatus(status);
  EXPECT_TRUE(status.filled);
  EXPECT_EQ(status.title, "OPTIONS");
  // Stops here on a wrong count, since the loop below indexes three hints.
  ASSERT_EQ(status.hints.size(), 3u);
  const struct {
    const char* key;
    const char* label;
    std::uint32_t virtualKey;
  } hints[] = {{"Esc", "Close", 27}, {"Tab", "Next", 9}, {"Space", "Change", 32}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(status.hints[i].keyText, hints[i].key) << i;
    EXPECT_EQ(status.hints[i].label, hints[i].label) << i;
    EXPECT_EQ(status.hints[i].virtualKey, hints[i].virtualKey) << i;
  }
  EXPECT_STREQ(options.Name(), "options");
}

TEST_F(OptionsTest, BlueprintsOverAStoredGreenAndDarkDoesNothing) {
  Settings& s = testing::Stage(*shell).settings();
  s.look = Look::Modern;
  s.theme = Monitor::Green;
  // Green is already shown as Dark, so choosing Dark is no change. The stored Green must survive,
  // or picking the choice that is already checked would alter the monitor used by the classic
  // look.
  options.Apply({.id = 10, .kind = K::OptionChosen});
  EXPECT_EQ(s.theme, Monitor::Green);
  EXPECT_TRUE(Sounds().empty());
  options.Apply({.id = 13, .kind = K::OptionChosen});
  EXPECT_EQ(s.theme, Monitor::Lcd);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
  options.Apply({.id = 24, .kind = K::OptionChosen});
  EXPECT_EQ(s.look, Look::Classic);
  // Drops the sound of the switch to Classic, so that the next check sees only the repeated
  // choice.
  Sounds();
  options.Apply({.id = 24, .kind = K::OptionChosen});
  EXPECT_EQ(s.look, Look::Classic);
  EXPECT_TRUE(Sounds().empty()) << "an unchanged look does nothing";
}

TEST_F(OptionsTest, CoachingAutomaticWithOpenAllStoresOn) {
  Settings& s = testing::Stage(*shell).settings();
  s.coaching = Coaching::Automatic;
  // With every ticket open, automatic coaching counts as off, so the first toggle stores On. The
  // same toggle gives Off when open_all is false. From then on the setting is explicit and simply
  // alternates.
  s.open_all = true;
  ASSERT_EQ(s.coaching, Coaching::Automatic);
  options.Apply({.id = 21, .kind = K::Toggled});
  EXPECT_EQ(s.coaching, Coaching::On);
  options.Apply({.id = 21, .kind = K::Toggled});
  EXPECT_EQ(s.coaching, Coaching::Off);
}

TEST_F(OptionsTest, NowPlayingReadsOffAndNotPlaying) {
  // "Off" comes from the setting, while "Not playing" means music is wanted but no song runs, as
  // here, where the soundtrack was never opened.
  testing::Stage(*shell).settings().music_on = false;
  EXPECT_EQ(options.NowPlayingText(), "Off");
  PaintAt(options, 80, 40);
  ASSERT_NE(Item(5), nullptr);
  EXPECT_FALSE(Item(5)->enabled);
  testing::Stage(*shell).settings().music_on = true;
  EXPECT_EQ(options.NowPlayingText(), "Not playing");
}

TEST_F(OptionsTest, ARefusedResetShowsNoToast) {
  // No dialog opens in this fixture. The request is noted in the confirm fields, and its callback
  // is kept so that the test can give the answer itself.
  options.Apply({.id = 22, .kind = K::Activated});
  EXPECT_EQ(confirmTitle, "Reset progress");
  EXPECT_EQ(confirmText, "Clears closed tickets, scores, and achievements on this computer. Firmware files are kept.");
  EXPECT_EQ(confirmLabels, "Reset/Cancel");
  EXPECT_EQ(confirmDefault, ConfirmDefault::Cancel) << "Enter must not wipe the record";
  ASSERT_TRUE(confirmAnswer);
  confirmAnswer(false);
  EXPECT_TRUE(shell->toastText().empty());
  // This run cannot write progress, so the reset fails and says nothing.
  confirmAnswer(true);
  EXPECT_TRUE(shell->toastText().empty());
  EXPECT_FALSE(options.done);
}

// An interactive run: a confirmed reset empties the progress and says so; a
// cancelled one keeps it.
class OptionsReset : public UserFolderTest {
 protected:
  OptionsReset() : UserFolderTest("vesk-options-") {}
};

// An interactive run can write progress, so the answer that fails quietly in an automation run
// takes effect here.
TEST_F(OptionsReset, OnlyAConfirmedResetEmptiesTheProgressWithAToast) {
  ScreenHarness harness;
  shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, harness.Parts());
  harness.shell = shell;
  // Records one solved ticket first; with an empty record the check after the reset would pass
  // even if nothing had been cleared.
  testing::Stage(*shell).progress().RecordSolve("1-01-carrier-check", 10, 5, 1);
  Options options(shell.get());
  options.Apply({.id = 22, .kind = K::Activated});
  ASSERT_TRUE(harness.confirmAnswer);
  harness.confirmAnswer(false);
  EXPECT_FALSE(shell->progress().tickets.empty());
  EXPECT_TRUE(shell->toastText().empty());
  harness.confirmAnswer(true);
  EXPECT_TRUE(shell->progress().tickets.empty());
  EXPECT_EQ(shell->toastText(), "Progress reset.");
  EXPECT_FALSE(options.done) << "the overlay stays open under the confirmation";
  // The Shell goes with the harness whose journal its screens write to.
  shell.reset();
}

// A window started windowed while the setting asks for full screen: the box
// shows the window as it is, and ticking it makes the window full screen.
TEST(OptionsWindow, TheFullScreenBoxFollowsTheWindowNotTheSetting) {
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"options", 640, 480, {.toolPopup = true}));
  ScreenHarness harness;
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, harness.Parts());
  harness.shell = shell;
  shell->soundtrack().offline = true;
  // Written straight into the settings, so the window does not follow and the two disagree, which
  // is the state under test.
  testing::Stage(*shell).settings().fullscreen = true;
  ASSERT_FALSE(window.IsFullscreen());
  Options options(shell.get());
  // Repaints before each look, because the box takes its state from the window at layout time. A
  // missing item is reported as a failure of its own, since the false returned for it would
  // satisfy the checks that expect an empty box.
  const auto shown = [&] {
    harness.PaintAt(options, 80, 40);
    for (const FormItem& item : options.form().Items()) {
      if (item.id == 18) return item.checked;
    }
    ADD_FAILURE() << "no Full screen box";
    return false;
  };
  EXPECT_FALSE(shown());
  harness.Sounds();
  // The new state is the opposite of the window's, not of the setting's. Flipping the stored true
  // would have given false and left the window as it was; instead both end up true, and the next
  // toggle turns both off.
  options.Apply({.id = 18, .kind = K::Toggled});
  EXPECT_EQ(harness.Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
  EXPECT_TRUE(window.IsFullscreen());
  EXPECT_TRUE(shell->settings().fullscreen);
  EXPECT_TRUE(shown());
  options.Apply({.id = 18, .kind = K::Toggled});
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_FALSE(shell->settings().fullscreen);
  EXPECT_FALSE(shown());
}

TEST_F(OptionsTest, EscapeClosesWithSoundThree) {
  // At 24 rows the layout has no Close button, so here Esc has to work without one.
  PaintAt(options, 80, 24);
  Sounds();
  options.OnKey({.virtual_key = 0x09});
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Move}) << "Tab moves the focus with sound 0";
  options.OnKey({.virtual_key = 0x1B});
  EXPECT_TRUE(options.done);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Back});
}

}  // namespace
}  // namespace Vesk::testing
