// The Options overlay: its three height classes in both looks, the value
// texts, steps and drags of the sliders, the monitor and coaching rules, and
// the progress reset.
#include <gtest/gtest.h>

#include "game/screens/options.h"
#include "game/shell/settings.h"
#include "game/textmode/painter.h"
#include "tests/game/screens/screen_fixture.h"

namespace Vesk::testing {
namespace {

using K = FormEventKind;

class OptionsTest : public ScreenFixture {
 protected:
  Options options{shell.get()};

  const FormItem* Item(std::uint32_t id) const {
    for (const FormItem& item : options.form().Items()) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }
  CellRect Box(std::int32_t width, std::int32_t height, std::int32_t rows) {
    Painter painter(nullptr, &testing::Stage(*shell).fonts(), &testing::Stage(*shell).theme(), nullptr, &testing::Stage(*shell).mainGrid(), {0, 0, width, rows}, 1.0f,
                    0.0, false, false);
    return painter.CenteredRect(66, height);
  }
};

TEST(OptionsText, VolumeAndSongFileNames) {
  const struct {
    float volume;
    const char* text;
  } volumes[] = {{0.75f, " 75%"}, {1.0f, "100%"}, {0.05f, "  5%"}, {-1.0f, "  0%"}, {2.0f, "100%"}};
  for (const auto& c : volumes) EXPECT_EQ(Options::VolumeText(c.volume), c.text) << c.volume;
  const struct {
    const char* name;
    const char* file;
  } songs[] = {{"mainloop", "MAINLOOP.S3M"}, {"a.b", "A.S3M"}, {"x-y_z123456", "XY_Z1234.S3M"}};
  for (const auto& c : songs) EXPECT_EQ(Options::SongFileName(c.name), c.file) << c.name;
}

TEST_F(OptionsTest, HeightClassesInBothLooks) {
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
    EXPECT_EQ(Item(16) != nullptr, c.look == Look::Classic) << c.rows;
    // The look's radio choices from the label column + 20, each its label's width + 6 wide.
    const FormItem* classic = Item(24);
    const FormItem* modern = Item(25);
    ASSERT_TRUE(classic != nullptr && modern != nullptr);
    EXPECT_EQ(classic->rect.x, box.x + 1 + 2 + 20);
    EXPECT_EQ(modern->rect.x, classic->rect.x + 13);
    EXPECT_EQ(modern->rect.width, 12);
    const FormItem* reset = Item(22);
    ASSERT_NE(reset, nullptr);
    EXPECT_LT(reset->rect.y, box.y + c.box - 1) << c.rows;
    if (c.look == Look::Classic) {
      // The Sound header: a rule when compact, a framed group's corner when not.
      const bool framed = c.rows >= 33;
      const std::int32_t header = box.y + (framed ? 2 : 1);
      EXPECT_EQ(At(box.x + 2, header).codePoint, framed ? 0x250Cu : 0x2500u) << c.rows;
    }
  }
}

TEST_F(OptionsTest, StepsAtTheLimitsStillSaveWithASound) {
  Settings& s = testing::Stage(*shell).settings();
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
  options.Apply({.id = 7, .kind = K::SliderSet, .value = 0.33f});
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.35f);
  options.Apply({.id = 7, .kind = K::SliderSet, .value = 0.61f});
  EXPECT_FLOAT_EQ(shell->settings().line_volume, 0.6f);
  EXPECT_TRUE(Sounds().empty());
  options.OnPointerUp(CellPixel(0, 0), PointerButton::Primary);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
  options.OnPointerUp(CellPixel(0, 0), PointerButton::Primary);
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(OptionsTest, BlueprintsOverAStoredGreenAndDarkDoesNothing) {
  Settings& s = testing::Stage(*shell).settings();
  s.look = Look::Modern;
  s.theme = Monitor::Green;
  options.Apply({.id = 10, .kind = K::OptionChosen});
  EXPECT_EQ(s.theme, Monitor::Green);
  EXPECT_TRUE(Sounds().empty());
  options.Apply({.id = 13, .kind = K::OptionChosen});
  EXPECT_EQ(s.theme, Monitor::Lcd);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Change});
  options.Apply({.id = 24, .kind = K::OptionChosen});
  EXPECT_EQ(s.look, Look::Classic);
  Sounds();
  options.Apply({.id = 24, .kind = K::OptionChosen});
  EXPECT_EQ(s.look, Look::Classic);
  EXPECT_TRUE(Sounds().empty()) << "an unchanged look does nothing";
}

TEST_F(OptionsTest, CoachingAutomaticWithOpenAllStoresOn) {
  Settings& s = testing::Stage(*shell).settings();
  s.coaching = Coaching::Automatic;
  s.open_all = true;
  ASSERT_EQ(s.coaching, Coaching::Automatic);
  options.Apply({.id = 21, .kind = K::Toggled});
  EXPECT_EQ(s.coaching, Coaching::On);
  options.Apply({.id = 21, .kind = K::Toggled});
  EXPECT_EQ(s.coaching, Coaching::Off);
}

TEST_F(OptionsTest, NowPlayingReadsOffAndNotPlaying) {
  testing::Stage(*shell).settings().music_on = false;
  EXPECT_EQ(options.NowPlayingText(), "Off");
  PaintAt(options, 80, 40);
  ASSERT_NE(Item(5), nullptr);
  EXPECT_FALSE(Item(5)->enabled);
  testing::Stage(*shell).settings().music_on = true;
  EXPECT_EQ(options.NowPlayingText(), "Not playing");
}

TEST_F(OptionsTest, ARefusedResetShowsNoToast) {
  options.Apply({.id = 22, .kind = K::Activated});
  EXPECT_EQ(confirmTitle, "Reset progress");
  EXPECT_EQ(confirmDefault, ConfirmDefault::Cancel) << "Enter must not wipe the record";
  ASSERT_TRUE(confirmAnswer);
  confirmAnswer(false);
  EXPECT_TRUE(shell->toastText().empty());
  // This run cannot write progress, so the reset fails and says nothing.
  confirmAnswer(true);
  EXPECT_TRUE(shell->toastText().empty());
  EXPECT_FALSE(options.done);
}

TEST_F(OptionsTest, EscapeClosesWithSoundThree) {
  PaintAt(options, 80, 24);
  Sounds();
  options.OnKey({.virtual_key = 0x1B});
  EXPECT_TRUE(options.done);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Back});
}

}  // namespace
}  // namespace Vesk::testing
