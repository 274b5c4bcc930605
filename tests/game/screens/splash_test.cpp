// The Splash: typed letters, the timeline's sounds and hand-over, skipping,
// the "time:" command with its number reading, the console and the mark.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/screens/screens.h"
#include "game/screens/splash.h"
#include "game/textmode/painter.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/textmode/recording_fixture.h"
#include "toolkit/element/element.h"

namespace Vesk::testing {
namespace {

using vx::ui::render::PrimitiveKind;

// The cases build a Splash over the fixture's Shell and drive it directly, so its clock moves just
// by the steps they pass to Update. The Shell is left to hold the switch the Splash asks for, and
// its journal and sound ring show what happened.
class SplashTest : public ScreenFixture {
 protected:
  // True when the Title was asked for exactly once and is the pending switch.
  bool TitleRequestedOnce() const {
    // A pending switch alone would also hold after a second request. The journal covers that: a
    // Title that was made and then dropped for another one would have left a "title destroyed"
    // entry.
    return shell->SwitchPending() && std::count(journal.begin(), journal.end(), "title destroyed") == 0;
  }
};

// The time here runs from the prompt, not from the start of the Splash. The first letter is due at
// 0.3 and each further one 0.09 later, so the third comes at 0.48 and the fourth at 0.57. That is
// why 0.49 and 0.55 both give 3. Late times stay at four letters and negative ones give none.
TEST(SplashLetters, TypedLettersOverTime) {
  const struct {
    double t;
    std::int32_t letters;
  } cases[] = {{0.29, 0}, {0.3, 1}, {0.49, 3}, {0.55, 3}, {0.65, 4}, {10, 4}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(Splash::TypedLetters(c.t), c.letters) << c.t;
}

// Leading blanks and trailing text are tolerated, so "2.5s" reads as 2.5. Text without a number, a
// value that is not finite and one that overflows, such as "1e999", all read as 0.
TEST(SplashLetters, OnlyFiniteDecimalNumbersAreRead) {
  const struct {
    const char* text;
    double seconds;
  } cases[] = {{"1.0", 1.0}, {"4.4", 4.4}, {" 4.4", 4.4}, {"abc", 0},   {"nan", 0},
               {"inf", 0},   {"-inf", 0},  {"", 0},       {"1e999", 0}, {"2.5s", 2.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Splash::ParseSeconds(c.text), c.seconds) << c.text;
}

TEST_F(SplashTest, TenthSecondStepsReachEveryEventWithOneClickPerUpdate) {
  Splash splash(shell.get());
  std::vector<InterfaceSound> sounds;
  std::vector<float> gains;
  const Soundtrack& track = shell->soundtrack();
  for (int i = 0; i < 60 && !shell->SwitchPending(); ++i) {
    splash.Update(0.1);
    // Sounds() returns no gains and moves the read position up to the write position, so the gains
    // have to be picked out of the ring first. The index wraps at the ring size just as it does
    // there.
    for (std::uint32_t at = track.eventRead.load(); at != track.eventWrite.load();
         at = (at + 1) % Soundtrack::kRingSize) {
      gains.push_back(track.events[at].gain);
    }
    for (InterfaceSound id : Sounds()) sounds.push_back(id);
  }
  EXPECT_EQ(gains, (std::vector<float>{0.6f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f})) << "the chimes, then the clicks";
  // Both chimes, one letter in each of the updates at 3.4, 3.5, 3.6 and 3.7 s,
  // the Enter click, then the Title.
  EXPECT_EQ(sounds, (std::vector<InterfaceSound>{InterfaceSound::Step, InterfaceSound::Step, InterfaceSound::Key,
                                                 InterfaceSound::Key, InterfaceSound::Key, InterfaceSound::Key,
                                                 InterfaceSound::Enter}));
  EXPECT_TRUE(TitleRequestedOnce());
  // Adding 0.1 repeatedly is not exact, so the update that crosses 4.8 may end near 4.8 or near
  // 4.9. The middle value with this tolerance accepts both.
  EXPECT_NEAR(splash.Clock(), 4.85, 0.051);
}

// Frames whose real length the run loop clamps to 0.1 s: a slow machine, and
// a start-up hitch in the second frame. The Title comes at 4.8 s of wall
// clock either way.
TEST(SplashWallClock, SlowFramesDoNotStretchTheSplash) {
  struct Case {
    const char* name;
    double hitch;  // the second frame's length
    double frame;  // every other frame's length
  };
  // If the Splash only added up the clamped steps, the slow case would need 48 frames of 0.4 s,
  // about 19 s of wall clock, to reach 4.8. The bounds below hold only if it follows the Shell's
  // wall clock.
  for (const Case& c : {Case{"slow frames", 0.4, 0.4}, Case{"start-up hitch", 3.0, 0.05}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> journal;
    double wall = 100.0;
    ShellParts parts = RecordingParts(&journal);
    parts.makeSplash = MakeSplash;
    // The clock reads the local variable by reference, so `wall`, like the journal, is declared
    // before the Shell and outlives it.
    parts.wallClock = [&wall] { return wall; };
    Shell shell(nullptr, RunKind::Automation, std::move(parts));
    shell.soundtrack().offline = true;
    const double start = wall;
    for (int frame = 0; frame < 200 && !shell.SwitchPending(); ++frame) {
      const double length = frame == 1 ? c.hitch : c.frame;
      // The first frame leaves the wall clock at `start`, so the elapsed time is counted from the
      // first update.
      if (frame > 0) wall += length;
      shell.Update(std::min(length, 0.1));  // as the run loop clamps it
    }
    ASSERT_TRUE(shell.SwitchPending());
    // The first update passes up to 0.1 s while the wall clock stands still, so the Title may come
    // that much early. At the other end it may be late by less than one ordinary frame.
    EXPECT_GE(wall - start, 4.8 - 0.1 - 1e-9);
    EXPECT_LT(wall - start, 4.8 + c.frame);
  }
}

// Hundredth-second steps: each sound at its time on the timeline (the start
// chime at 0, the late chime at 2.38, a letter at 3.35, 3.44, 3.53 and 3.62,
// the Enter click at 3.80) and the Title at 4.80.
TEST_F(SplashTest, EachEventComesAtItsTime) {
  Splash splash(shell.get());
  std::vector<std::pair<InterfaceSound, double>> heard;
  double titleAt = -1;
  for (int i = 0; i < 600 && titleAt < 0; ++i) {
    splash.Update(0.01);
    // The clock is read after the update, so an event is noted at the end of the step that reached
    // it. The chime due at 0 is therefore expected at 0.01, and the tolerance below is one step
    // plus rounding.
    for (InterfaceSound id : Sounds()) heard.emplace_back(id, splash.Clock());
    if (shell->SwitchPending()) titleAt = splash.Clock();
  }
  const std::vector<std::pair<InterfaceSound, double>> expected = {
      {InterfaceSound::Step, 0.01}, {InterfaceSound::Step, 2.38}, {InterfaceSound::Key, 3.35},
      {InterfaceSound::Key, 3.44},  {InterfaceSound::Key, 3.53},  {InterfaceSound::Key, 3.62},
      {InterfaceSound::Enter, 3.80}};
  ASSERT_EQ(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(heard[i].first, expected[i].first) << i;
    EXPECT_NEAR(heard[i].second, expected[i].second, 0.0101) << i;
  }
  EXPECT_NEAR(titleAt, 4.80, 0.0101);
  EXPECT_FALSE(splash.ClearsStatusHint());
}

TEST_F(SplashTest, SeveralLettersInOneUpdateGiveOneClick) {
  Splash splash(shell.get());
  splash.Update(3.4);  // one letter
  // Drops the two chimes and the first letter's click, so that the next reading holds only what
  // the second update queues.
  Sounds();
  // The clock goes from 3.4 to 3.7, past the letters at 3.44, 3.53 and 3.62 but short of the Enter
  // click at 3.80.
  splash.Update(0.3);  // letters two to four at once
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Key});
}

TEST_F(SplashTest, KeyClicksOffKeepsOnlyTheChimes) {
  testing::Stage(*shell).settings().key_clicks = false;
  Splash splash(shell.get());
  std::vector<InterfaceSound> sounds;
  // Fifty steps make 5 s, past the last letter, the Enter click and the hand-over, so each click
  // had its chance to sound.
  for (int i = 0; i < 50; ++i) {
    splash.Update(0.1);
    for (InterfaceSound id : Sounds()) sounds.push_back(id);
  }
  EXPECT_EQ(sounds, (std::vector<InterfaceSound>{InterfaceSound::Step, InterfaceSound::Step}));
}

TEST_F(SplashTest, MotionOffGoesToTheTitleWithNoChime) {
  testing::Stage(*shell).settings().motion = false;
  Splash splash(shell.get());
  splash.Update(0.016);
  EXPECT_TRUE(TitleRequestedOnce());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(splash.Clock(), 0.0);
}

TEST_F(SplashTest, TwoKeysAskForTheTitleOnceAndF11IsNotHandled) {
  Splash splash(shell.get());
  // F11 has to come back unhandled and must not count as a skip, unlike the keys that follow.
  EXPECT_FALSE(splash.OnKey({.virtual_key = 0x7A}));
  EXPECT_FALSE(shell->SwitchPending());
  EXPECT_TRUE(splash.OnKey({.virtual_key = 0x20}));
  EXPECT_TRUE(splash.OnPointerDown({1, 1}, PointerButton::Primary, 1));
  EXPECT_TRUE(splash.OnKey({.virtual_key = 0x0D}));
  EXPECT_TRUE(TitleRequestedOnce());
  EXPECT_FALSE(splash.Automate("time:1.0")) << "the Title comes whatever time is set";
  EXPECT_EQ(splash.Clock(), 0.0);
}

TEST_F(SplashTest, AKeyAloneOrAClickAloneAsksForTheTitle) {
  {
    Splash splash(shell.get());
    EXPECT_TRUE(splash.OnKey({.virtual_key = 0x20}));
    EXPECT_TRUE(shell->SwitchPending());
  }
  // The first Shell already has a switch pending, which would hide a click that does nothing. A
  // second harness shows that the click asks by itself.
  ScreenHarness other;
  Splash splash(other.shell.get());
  EXPECT_TRUE(splash.OnPointerDown({1, 1}, PointerButton::Primary, 1));
  EXPECT_TRUE(other.shell->SwitchPending());
}

// Black behind the mark, the console's own background behind the prompt.
TEST_F(SplashTest, TheWindowBehindIsBlackThenTheConsoles) {
  const Theme theme = MakeLookTheme(Monitor::Lcd, Look::Classic);
  // With equal colours the two checks below could not tell the mark's background from the
  // console's.
  ASSERT_NE(PackColor(theme.console.background), PackColor(kOpaqueBlack)) << "the LCD console is light";
  Splash splash(shell.get());
  ASSERT_TRUE(splash.Automate("time:1.0"));
  EXPECT_EQ(PackColor(splash.BackgroundColor(theme)), PackColor(kOpaqueBlack));
  ASSERT_TRUE(splash.Automate("time:4.0"));
  EXPECT_EQ(PackColor(splash.BackgroundColor(theme)), PackColor(theme.console.background));
}

TEST_F(SplashTest, TimeCommandShowsTheConsoleAndFreezesTheClock) {
  // The loading line reports the campaign's ticket count, so the count is fixed to match the
  // expected text.
  testing::Stage(*shell).campaign().tickets.resize(42);
  const struct {
    const char* command;
    const char* row0;
    const char* row1;
  } cases[] = {
      {"time:3.6", "C:\\>VES", ""},
      {"time:3.7", "C:\\>VESK", ""},
      {"time:4.28", "C:\\>VESK", "Loading TAVRIN VESK 0.7..._"},
      {"time:4.32", "C:\\>VESK", "Loading TAVRIN VESK 0.7... 42 tickets."},
      {"time:4.4", "C:\\>VESK", "Loading TAVRIN VESK 0.7... 42 tickets."},
      {"time: 4.4", "C:\\>VESK", "Loading TAVRIN VESK 0.7... 42 tickets."},
  };
  for (const auto& c : cases) {
    Splash splash(shell.get());
    ASSERT_TRUE(splash.Automate(c.command));
    // Without the freeze these 10 s would carry the clock past the hand-over, change the rows and
    // leave a switch pending.
    splash.Update(10.0);
    EXPECT_FALSE(splash.UsesBootGrid());
    PaintAt(splash, 60, 10);
    const std::string row0 = c.row0;
    const std::string row1 = c.row1;
    // One cell more than the text is read: it holds the cursor while the prompt is the last line,
    // and a blank once the cursor has moved down.
    EXPECT_EQ(Text(0, 0, static_cast<std::int32_t>(row0.size()) + 1), row0 + (row1.empty() ? "_" : " "))
        << c.command;
    EXPECT_EQ(Text(0, 1, 40), row1 + std::string(40 - row1.size(), ' ')) << c.command;
    // At 4.28 the cursor is still part of the loading line. Once the ticket count is shown, it
    // stands at the start of the next row.
    if (!row1.empty() && row1.back() != '_') {
      EXPECT_EQ(Text(0, 2, 1), "_") << c.command;
    }
  }
  EXPECT_TRUE(Sounds().empty());
  EXPECT_FALSE(shell->SwitchPending());
  {
    // The console blanks the whole grid, also outside the painter's area.
    Splash splash(shell.get());
    ASSERT_TRUE(splash.Automate("time:4.4"));
    CellGrid& grid = testing::Stage(*shell).mainGrid();
    // The grid is still 60 by 10 from the last PaintAt, so this is its last cell, well outside the
    // 20 by 3 area painted next.
    grid.CellAt(59, 9)->codePoint = U'x';
    Painter painter(nullptr, &shell->fonts(), &shell->theme(), nullptr, &grid, {0, 0, 20, 3}, 1.0f, 0.0, false,
                    false);
    splash.Paint(painter);
    EXPECT_EQ(At(59, 9).codePoint, static_cast<std::uint32_t>(U' '));
    EXPECT_EQ(Text(0, 2, 1), "_");
    // The cursor blinks: in the dark half of its period it is not drawn.
    Painter dark(nullptr, &shell->fonts(), &shell->theme(), nullptr, &grid, {0, 0, 60, 10}, 1.0f, 0.4, true, false);
    splash.Paint(dark);
    EXPECT_EQ(Text(0, 2, 1), " ");
  }
  Splash other(shell.get());
  EXPECT_FALSE(other.Automate("clock:1"));
  // A number that can't be read doesn't make the command fail: it is accepted and sets the clock
  // to 0. Only the unknown command above is refused.
  for (const char* text : {"time:abc", "time:nan"}) {
    ASSERT_TRUE(other.Automate(text));
    EXPECT_EQ(other.Clock(), 0.0) << text;
  }
}

// Takes ScreenHarness rather than ScreenFixture, because RecordingTest already brings the gtest
// base and a second one would make the class ambiguous.
class SplashMark : public RecordingTest, public ScreenHarness {};

TEST_F(SplashMark, AtOneSecondTheMarkDrawsOverBlack) {
  Splash splash(shell.get());
  ASSERT_TRUE(splash.Automate("time:1.0"));
  EXPECT_TRUE(splash.UsesBootGrid());
  PaintAt(splash, 80, 25, &renderer);
  const auto rects = OfKind(PrimitiveKind::Rect);
  ASSERT_FALSE(rects.empty());
  // The first rectangle has to be the opaque black one over the whole boot grid, since anything
  // drawn before it would be covered.
  EXPECT_EQ(rects[0].color, 0xFF000000u);
  EXPECT_FLOAT_EQ(rects[0].w, shell->bootGridWidth());
  EXPECT_FLOAT_EQ(rects[0].h, shell->bootGridHeight());
  EXPECT_EQ(OfKind(PrimitiveKind::Icon).size(), 1u);
  const auto texts = OfKind(PrimitiveKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"QUELLMARK GAMES");
}

// The logo's size and colour along the timeline: grown in by 0.35 s, in the
// accent red 0.2, green 1.0, blue 0.467, then a third dimmer after each of
// the fade steps 2.4-2.6, 2.6-2.76 and 2.76-3.02.
TEST_F(SplashMark, TheLogoGrowsInAndFadesInThreeSteps) {
  // Halfway through the growth, at 0.175, the logo has half its width. At 2.5, the middle of the
  // first fade step, half of one third is gone, which leaves about 0.83.
  const struct {
    double time;
    float size;     // of the grown logo
    float opacity;
  } cases[] = {{0.175, 0.5f, 1.0f}, {0.35, 1.0f, 1.0f}, {2.39, 1.0f, 1.0f}, {2.5, 1.0f, 1.0f - 0.5f / 3},
               {2.6, 1.0f, 2.0f / 3}, {2.76, 1.0f, 1.0f / 3}};
  float grown = 0;
  {
    Splash splash(shell.get());
    ASSERT_TRUE(splash.Automate("time:1.0"));
    PaintAt(splash, 80, 25, &renderer);
    const auto icons = OfKind(PrimitiveKind::Icon);
    ASSERT_EQ(icons.size(), 1u);
    // The width at 1.0 s, after the growth and before the fade, is the reference. The cases
    // compare ratios to it and so don't depend on the logo's actual size.
    grown = icons[0].w;
    EXPECT_EQ(icons[0].color, vx::ui::render::PackColor({0.2f, 1.0f, 0.467f, 1.0f}));
  }
  for (const auto& c : cases) {
    // Drops the previous case's drawing; otherwise its icon would be counted too.
    recorder.ClearForReuse();
    Splash splash(shell.get());
    ASSERT_TRUE(splash.Automate("time:" + std::to_string(c.time)));
    PaintAt(splash, 80, 25, &renderer);
    const auto icons = OfKind(PrimitiveKind::Icon);
    ASSERT_EQ(icons.size(), 1u) << c.time;
    EXPECT_NEAR(icons[0].w / grown, c.size, 1e-3) << c.time;
    // The opacity is the top byte of the packed colour. It is stored in steps of 1/255, so the
    // check allows one step of rounding.
    EXPECT_NEAR(static_cast<float>(icons[0].color >> 24) / 255.0f, c.opacity, 1.0f / 255 + 1e-4) << c.time;
  }
}

TEST_F(SplashMark, AfterTheFadeOnlyBlackRemains) {
  Splash splash(shell.get());
  // Just after the last fade step ends at 3.02: the logo and the name are no longer drawn, and a
  // single primitive is left.
  ASSERT_TRUE(splash.Automate("time:3.03"));
  PaintAt(splash, 80, 25, &renderer);
  EXPECT_EQ(Primitives().size(), 1u);
}

}  // namespace
}  // namespace Vesk::testing
