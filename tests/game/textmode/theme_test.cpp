// Looks and monitor themes: spot colours of each record, the record-wide rules
// (tube, glow, scanlines, the modern Green record), colour helpers and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/textmode/cell_grid.h"
#include "game/textmode/theme.h"
#include "tests/game/textmode/grid_fixture.h"

namespace Vesk {
namespace {

using testing::Bg;
using testing::Fg;

// Every colour and strong flag of a record, in field order, so that two
// records can be compared field by field.
std::vector<std::uint32_t> Flatten(const Theme& t) {
  // The monitor isn't in the list, so records that differ only there compare equal; tests that
  // care about it check it on its own.
  std::vector<std::uint32_t> out;
  // Adds three values for each style: foreground, background, then strong as 0 or 1.
  auto style = [&out](const CellStyle& s) {
    out.push_back(PackColor(s.foreground));
    out.push_back(PackColor(s.background));
    out.push_back(s.strong);
  };
  // Adds 52 values for each box: 17 styles of three, then the button shadow, which is a bare
  // colour.
  auto box = [&](const BoxStyle& b) {
    for (const CellStyle* s : {&b.body, &b.emphasis, &b.label, &b.dim, &b.hotkey, &b.frame, &b.frameInactive,
                               &b.selection, &b.selectionUnfocused, &b.disabled, &b.scrollTrack, &b.scrollThumb,
                               &b.button, &b.buttonDefault, &b.buttonFocused, &b.buttonDisabled, &b.buttonHotkey}) {
      style(*s);
    }
    out.push_back(PackColor(b.buttonShadow));
  };
  // The order gives meaning to the index googletest prints for a mismatch: 0 is the look, 1 the
  // tube, 2 to 53 the window, 54 to 105 the dialog, and the styles below start at 106.
  out.push_back(static_cast<std::uint32_t>(t.look));
  out.push_back(t.tube);
  box(t.window);
  box(t.dialog);
  // These lists are kept by hand. A style added to Theme but not here would go uncompared, and the
  // equality tests would still pass.
  for (const CellStyle* s :
       {&t.screen, &t.shadow, &t.console, &t.menuBar, &t.menuBarHotkey, &t.menuBarSelected, &t.menuBarSelectedHotkey,
        &t.statusBar, &t.statusBarKey, &t.statusBarSelected, &t.statusBarSelectedKey, &t.statusBarDisabled,
        &t.statusBarNotice, &t.field, &t.fieldFocused, &t.accent, &t.selection, &t.panel, &t.panelHighlight, &t.alert,
        &t.failMark, &t.traceCursor}) {
    style(*s);
  }
  // Plain colours have no strong flag and add one value each, at 172 to 190, after the 22 styles.
  for (const vx::Color* c :
       {&t.editorBackground, &t.editorText, &t.editorMnemonic, &t.editorNumber, &t.editorComment, &t.editorLabel,
        &t.editorLineNumber, &t.editorCurrentLine, &t.editorGhost, &t.errorColor, &t.warningColor, &t.lineSpecTx,
        &t.lineTx, &t.lineRx, &t.lineHostIn, &t.good, &t.bad, &t.warn, &t.timer}) {
    out.push_back(PackColor(*c));
  }
  // Both arrays are walked whole, so entries added to them are compared without a change here.
  for (const vx::Color& c : t.modernPalette) out.push_back(PackColor(c));
  for (const vx::Color& c : t.artColors) out.push_back(PackColor(c));
  // Scaled so that the fraction survives the cast to an integer: 0.14 becomes 140, where a bare
  // cast would give 0. Differences smaller than a thousandth can be lost.
  out.push_back(static_cast<std::uint32_t>(t.scanlineAlpha * 1000.0f));
  out.push_back(t.glow);
  return out;
}

// Each row builds one record and reads one value from it. Tests further down compare whole records
// with each other, which can't notice a colour that is wrong in both; the literal values here can.
TEST(ThemeTest, SpotColoursOfEachRecord) {
  struct Case {
    // Printed when the row fails, as the lambda itself can't be shown.
    const char* name;
    Monitor monitor;
    Look look;
    // A plain function pointer, so the lambdas can't capture, and each must return exactly
    // std::uint32_t. That is why the rows that read a strong flag cast it: a lambda returning bool
    // wouldn't convert.
    std::uint32_t (*pick)(const Theme&);
    // Packed as alpha, red, green, blue from the top byte down, or 0 or 1 in the rows that read a
    // strong flag.
    std::uint32_t expected;
  };
  // In the row names "Dark" is Vga in the modern look and "Blueprints" is Lcd in the modern look.
  // The scrim is the one colour here that isn't opaque: its alpha 0x8C is 140 of 255, about 0.55.
  // An unknown monitor in the modern look doesn't match Vga everywhere: monitor 9 has the comment
  // colour 0xFF5E6862, where Vga has 0xFF6F7A72. Keep that in mind before folding the two cases
  // together, since in the classic look an unknown monitor does equal Vga.
  const Case cases[] = {
      {"VGA window body fg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.window.body); }, 0xFFAAAAAA},
      {"VGA window body bg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Bg(t.window.body); }, 0xFF0000AA},
      {"VGA dialog hotkey", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return Fg(t.dialog.hotkey); }, 0xFFAA0000},
      {"VGA host in", Monitor::Vga, Look::Classic, [](const Theme& t) { return PackColor(t.lineHostIn); }, 0xFFFF55FF},
      {"VGA art 12", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return PackColor(t.artColors[12]); }, 0xFF555555},
      {"Amber screen fg", Monitor::Amber, Look::Classic, [](const Theme& t) { return Fg(t.screen); }, 0xFFAA7000},
      {"Amber console", Monitor::Amber, Look::Classic, [](const Theme& t) { return Fg(t.console); }, 0xFFFFB000},
      {"Green ghost", Monitor::Green, Look::Classic,
       [](const Theme& t) { return PackColor(t.editorGhost); }, 0xFF167030},
      {"Green dialog dim", Monitor::Green, Look::Classic, [](const Theme& t) { return Bg(t.dialog.dim); }, 0xFF1F9E3A},
      {"LCD screen bg", Monitor::Lcd, Look::Classic, [](const Theme& t) { return Bg(t.screen); }, 0xFF9DA88F},
      {"LCD ghost", Monitor::Lcd, Look::Classic, [](const Theme& t) { return PackColor(t.editorGhost); }, 0xFF717D6B},
      {"LCD button shadow", Monitor::Lcd, Look::Classic,
       [](const Theme& t) { return PackColor(t.window.buttonShadow); },
       0xFF5E6B5C},
      {"Dark accent", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.Palette(PaletteEntry::Accent)); }, 0xFF92EDB0},
      {"Dark window selection bg", Monitor::Vga, Look::Modern, [](const Theme& t) { return Bg(t.window.selection); },
       0xFF283C31},
      {"Dark comment", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.editorComment); }, 0xFF6F7A72},
      {"Dark scrim", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.Palette(PaletteEntry::Scrim)); }, 0x8C000000},
      {"Amber comment", Monitor::Amber, Look::Modern, [](const Theme& t) { return PackColor(t.editorComment); },
       0xFF9C8961},
      {"Blueprints screen", Monitor::Lcd, Look::Modern, [](const Theme& t) { return Bg(t.screen); }, 0xFF071421},
      {"Blueprints dialog body", Monitor::Lcd, Look::Modern, [](const Theme& t) { return Fg(t.dialog.body); },
       0xFFE0EDF7},
      {"Blueprints button shadow", Monitor::Lcd, Look::Modern,
       [](const Theme& t) { return PackColor(t.window.buttonShadow); }, 0xFF071421},
      {"Monitor 9 modern comment is TextFaint", static_cast<Monitor>(9), Look::Modern,
       [](const Theme& t) { return PackColor(t.editorComment); }, 0xFF5E6862},
      {"VGA screen bg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Bg(t.screen); }, 0xFF0000AA},
      {"VGA shadow fg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.shadow); }, 0xFF555555},
      {"VGA menu hotkey", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.menuBarHotkey); }, 0xFFAA0000},
      {"VGA notice fg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.statusBarNotice); }, 0xFFFFFFFF},
      {"VGA editor paper", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return PackColor(t.editorBackground); }, 0xFF0000AA},
      {"VGA editor comment", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return PackColor(t.editorComment); }, 0xFFAAAAAA},
      {"VGA boot glow", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return PackColor(t.artColors[13]); }, 0xFF00AAAA},
      {"VGA window frame", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.window.frame); }, 0xFFFFFFFF},
      {"VGA window selection bg", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return Bg(t.window.selection); }, 0xFF00AAAA},
      {"VGA dialog body fg", Monitor::Vga, Look::Classic, [](const Theme& t) { return Fg(t.dialog.body); }, 0xFF000000},
      {"VGA dialog default button", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return Fg(t.dialog.buttonDefault); }, 0xFFFFFFFF},
      {"VGA dialog button hotkey", Monitor::Vga, Look::Classic,
       [](const Theme& t) { return Fg(t.dialog.buttonHotkey); }, 0xFFFFFF55},
      {"Amber menu hotkey strong", Monitor::Amber, Look::Classic,
       [](const Theme& t) { return static_cast<std::uint32_t>(t.menuBarHotkey.strong); }, 0x00000001},
      {"Amber selected menu hotkey strong", Monitor::Amber, Look::Classic,
       [](const Theme& t) { return static_cast<std::uint32_t>(t.menuBarSelectedHotkey.strong); }, 0x00000001},
      {"Amber status key plain", Monitor::Amber, Look::Classic,
       [](const Theme& t) { return static_cast<std::uint32_t>(t.statusBarKey.strong); }, 0x00000000},
      {"Amber window button hotkey strong", Monitor::Amber, Look::Classic,
       [](const Theme& t) { return static_cast<std::uint32_t>(t.window.buttonHotkey.strong); }, 0x00000001},
      {"Amber dialog body bg", Monitor::Amber, Look::Classic,
       [](const Theme& t) { return Bg(t.dialog.body); }, 0xFFAA7000},
      {"LCD status key strong", Monitor::Lcd, Look::Classic,
       [](const Theme& t) { return static_cast<std::uint32_t>(t.statusBarKey.strong); }, 0x00000001},
      {"LCD shadow bg", Monitor::Lcd, Look::Classic, [](const Theme& t) { return Bg(t.shadow); }, 0xFF1E2430},
      {"Dark strong line", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.Palette(PaletteEntry::LineStrong)); }, 0xFF3C5646},
      {"Amber modern paper", Monitor::Amber, Look::Modern,
       [](const Theme& t) { return PackColor(t.Palette(PaletteEntry::Paper)); }, 0xFF19150D},
      {"Dark window body fg", Monitor::Vga, Look::Modern, [](const Theme& t) { return Fg(t.window.body); }, 0xFFC9CEC8},
      {"Dark window label", Monitor::Vga, Look::Modern, [](const Theme& t) { return Fg(t.window.label); }, 0xFF9FC4E8},
      {"Dark window unfocused selection bg", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Bg(t.window.selectionUnfocused); }, 0xFF1F2222},
      {"Dark window scroll thumb", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Fg(t.window.scrollThumb); }, 0xFF5E6862},
      {"Dark window default button", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Fg(t.window.buttonDefault); }, 0xFF92EDB0},
      {"Dark window focused button bg", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Bg(t.window.buttonFocused); }, 0xFF22332A},
      {"Dark window disabled button bg", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Bg(t.window.buttonDisabled); }, 0xFF141A19},
      {"Dark dialog paper", Monitor::Vga, Look::Modern, [](const Theme& t) { return Bg(t.dialog.body); }, 0xFF141A18},
      {"Dark screen fg", Monitor::Vga, Look::Modern, [](const Theme& t) { return Fg(t.screen); }, 0xFF3A433E},
      {"Dark console", Monitor::Vga, Look::Modern, [](const Theme& t) { return Fg(t.console); }, 0xFFC9CEC8},
      {"Dark status line", Monitor::Vga, Look::Modern, [](const Theme& t) { return Fg(t.statusBar); }, 0xFF909991},
      {"Dark notice bg", Monitor::Vga, Look::Modern, [](const Theme& t) { return Bg(t.statusBarNotice); }, 0xFF232B29},
      {"Dark editor text", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.editorText); }, 0xFFD2D7D0},
      {"Dark editor ghost", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.editorGhost); }, 0xFF464E4A},
      {"Dark panel highlight bg", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Bg(t.panelHighlight); }, 0xFF2C4235},
      {"Dark alert bg", Monitor::Vga, Look::Modern, [](const Theme& t) { return Bg(t.alert); }, 0xFF5E403A},
      {"Dark trace cursor bg", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return Bg(t.traceCursor); }, 0xFF303333},
      {"Dark good", Monitor::Vga, Look::Modern, [](const Theme& t) { return PackColor(t.good); }, 0xFF92EDB0},
      {"Dark art 1", Monitor::Vga, Look::Modern, [](const Theme& t) { return PackColor(t.artColors[1]); }, 0xFF8DDCC3},
      {"Dark boot glow", Monitor::Vga, Look::Modern,
       [](const Theme& t) { return PackColor(t.artColors[13]); }, 0xFF92EDB0},
  };
  for (const Case& c : cases) {
    // The temporary theme lives until the end of this statement, and pick returns a plain number,
    // so nothing refers to it afterwards.
    EXPECT_EQ(c.pick(MakeLookTheme(c.monitor, c.look)), c.expected) << c.name;
  }
}

TEST(ThemeTest, RecordWideFlags) {
  struct Case {
    Monitor monitor;
    Look look;
    bool tube;
    float scanlineAlpha;
    bool glow;
    // Expected of the window's and the dialog's hotkey alike.
    bool hotkeyStrong;
  };
  // Tube and scanlines go together and appear only for Amber and Green in the classic look; the
  // modern look has neither, even on Amber. Glow is off only for the classic Lcd. Modern Green has
  // no row, because the next test compares it with modern Vga field by field.
  const Case cases[] = {
      {Monitor::Vga, Look::Classic, false, 0.0f, true, false},
      {Monitor::Amber, Look::Classic, true, 0.14f, true, true},
      {Monitor::Green, Look::Classic, true, 0.14f, true, true},
      {Monitor::Lcd, Look::Classic, false, 0.0f, false, true},
      {Monitor::Vga, Look::Modern, false, 0.0f, true, false},
      {Monitor::Amber, Look::Modern, false, 0.0f, true, true},
      {Monitor::Lcd, Look::Modern, false, 0.0f, true, false},
  };
  for (const Case& c : cases) {
    const Theme t = MakeLookTheme(c.monitor, c.look);
    // Names the row by its two enum numbers in every failure below, which otherwise would show
    // only the values.
    SCOPED_TRACE(::testing::Message() << int(c.monitor) << "/" << int(c.look));
    EXPECT_EQ(t.monitor, c.monitor);
    EXPECT_EQ(t.look, c.look);
    EXPECT_EQ(t.tube, c.tube);
    EXPECT_FLOAT_EQ(t.scanlineAlpha, c.scanlineAlpha);
    EXPECT_EQ(t.glow, c.glow);
    EXPECT_EQ(t.window.hotkey.strong, c.hotkeyStrong);
    EXPECT_EQ(t.dialog.hotkey.strong, c.hotkeyStrong);
    // On a tube the shadow is black on black, so a shadowed cell shows no glyph; the other classic
    // records keep visible shadow colours, such as the VGA foreground 0xFF555555 above.
    if (c.tube) {
      EXPECT_EQ(Fg(t.shadow), 0xFF000000u);
      EXPECT_EQ(Bg(t.shadow), 0xFF000000u);
    }
    if (c.look == Look::Classic) {
      // A classic record doesn't use the modern palette but still has to fill it with opaque
      // black, so that comparisons of whole records come out the same each time.
      for (const vx::Color& colour : t.modernPalette) EXPECT_EQ(PackColor(colour), 0xFF000000u);
    }
  }
}

TEST(ThemeTest, ModernGreenEqualsModernVgaButForItsMonitor) {
  const Theme green = MakeLookTheme(Monitor::Green, Look::Modern);
  const Theme vga = MakeLookTheme(Monitor::Vga, Look::Modern);
  // Checked separately because Flatten leaves the monitor out.
  EXPECT_EQ(green.monitor, Monitor::Green);
  EXPECT_EQ(Flatten(green), Flatten(vga));
  // Shows that Flatten can tell modern records apart; without this, the equality above could hold
  // merely because it reads too little.
  EXPECT_NE(Flatten(MakeLookTheme(Monitor::Amber, Look::Modern)), Flatten(vga));
}

TEST(ThemeTest, UnknownLooksAndMonitorsFallBackToClassicAndVga) {
  const Theme vga = MakeLookTheme(Monitor::Vga, Look::Classic);
  // Only the look falls back. The monitor is kept, so the result is the classic Amber record and
  // not the VGA one.
  EXPECT_EQ(Flatten(MakeLookTheme(Monitor::Amber, static_cast<Look>(7))),
            Flatten(MakeLookTheme(Monitor::Amber, Look::Classic)));
  const Theme odd = MakeLookTheme(static_cast<Monitor>(9), Look::Classic);
  // The record stores the monitor it fell back to, not the 9 it was asked for.
  EXPECT_EQ(odd.monitor, Monitor::Vga);
  EXPECT_EQ(Flatten(odd), Flatten(vga));
  // Starts from a record that differs in look, colours and palette, so anything BuildVgaTheme
  // failed to overwrite would show as a mismatch. It must therefore set each field that Flatten
  // reads, including the modern palette, which goes back to black.
  Theme rebuilt = MakeLookTheme(Monitor::Lcd, Look::Modern);
  BuildVgaTheme(rebuilt);
  EXPECT_EQ(Flatten(rebuilt), Flatten(vga));
}

TEST(ThemeTest, ColourHelpers) {
  // A top byte of zero counts as opaque, so six-digit colours need no alpha.
  EXPECT_EQ(PackColor(ColorFromRgb(0xFFB000)), 0xFFFFB000u);
  // A top byte other than zero is taken as the alpha: 0x80 is 128 of 255.
  EXPECT_FLOAT_EQ(ColorFromRgb(0x80FFB000).a, 128.0f / 255.0f);
  // Indexes wrap round after the sixteen colours: 17 - 16 = 1.
  EXPECT_EQ(PackColor(VgaColor(17)), PackColor(VgaColor(1)));
  // Colour 6 is the VGA brown, with green at 0x55 instead of the 0xAA that the pattern of the
  // other dark colours would give.
  EXPECT_EQ(PackColor(VgaColor(6)), 0xFFAA5500u);
  const CellStyle s = VgaStyle(14, 1, true);
  EXPECT_EQ(Fg(s), 0xFFFFFF55u);
  EXPECT_EQ(Bg(s), 0xFF0000AAu);
  EXPECT_TRUE(s.strong);
  // Each channel moves a fifth of the way from the first colour to the second: red 0 + 0.2, green
  // 1 - 0.2, and blue stays put as both ends are equal. Alpha is mixed as well, from 1 towards 0,
  // giving 0.8.
  const vx::Color mixed = MixColor({0.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.5f, 0.0f}, 0.2f);
  EXPECT_FLOAT_EQ(mixed.r, 0.2f);
  EXPECT_FLOAT_EQ(mixed.g, 0.8f);
  EXPECT_FLOAT_EQ(mixed.b, 0.5f);
  EXPECT_FLOAT_EQ(mixed.a, 0.8f);
}

// Names are matched by exact case, and whatever isn't recognised, the empty string included, reads
// as Vga. Of the two texts for a monitor, the lower-case setting name is the one ParseMonitorName
// accepts; feeding it the display name "LCD" or "Amber" would yield Vga.
TEST(ThemeTest, MonitorAndLookNames) {
  const struct {
    const char* text;
    Monitor monitor;
  } parses[] = {{"amber", Monitor::Amber}, {"green", Monitor::Green}, {"lcd", Monitor::Lcd},
                {"daylight", Monitor::Lcd}, {"LCD", Monitor::Vga},     {"Amber", Monitor::Vga},
                {"vga", Monitor::Vga},      {"", Monitor::Vga}};
  for (const auto& p : parses) EXPECT_EQ(ParseMonitorName(p.text), p.monitor) << p.text;

  const struct {
    Monitor monitor;
    const char* setting;
    const char* display;
  } names[] = {{Monitor::Vga, "vga", "VGA"},
               {Monitor::Amber, "amber", "Amber"},
               {Monitor::Green, "green", "Green"},
               {Monitor::Lcd, "lcd", "LCD"},
               {static_cast<Monitor>(200), "vga", "VGA"}};
  // The out-of-range monitor 200 gets the Vga names, in line with the parser's fallback.
  for (const auto& n : names) {
    EXPECT_EQ(MonitorSettingName(n.monitor), n.setting);
    EXPECT_EQ(MonitorDisplayName(n.monitor), n.display);
  }
  // "daylight" is accepted as a second name for Lcd but never written back: parsing it and naming
  // the result gives "lcd".
  EXPECT_EQ(MonitorSettingName(ParseMonitorName("daylight")), "lcd");
  EXPECT_TRUE(IsModernLook("modern"));
  // The look's name is case-sensitive too, so the display name "Modern" doesn't count as modern.
  EXPECT_FALSE(IsModernLook("Modern"));
  EXPECT_EQ(LookSettingName(Look::Modern), "modern");
  // An unknown look is named classic, which agrees with the record MakeLookTheme builds for it.
  EXPECT_EQ(LookSettingName(static_cast<Look>(5)), "classic");
  EXPECT_EQ(LookDisplayName(Look::Modern), "Modern");
  EXPECT_EQ(LookDisplayName(Look::Classic), "Classic");
}

}  // namespace
}  // namespace Vesk
