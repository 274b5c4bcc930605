// The screen base: a screen that overrides only Paint keeps every default.
#include <gtest/gtest.h>

#include "game/screen/screen.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Builds the smallest concrete screen, one that overrides only Paint, and calls other base members
// on it to pin the result a derived screen gets when it leaves them alone. The base is constructed
// with a null pointer, so the defaults called here have to give their results without an object
// behind it.
class PaintOnly final : public Screen {
 public:
  PaintOnly() : Screen(nullptr) {}
  void Paint(Painter& /*painter*/) override { ++paints; }
  // Lets the end of the test show that none of the calls before it painted.
  int paints = 0;
};

TEST(ScreenTest, PaintOnlyScreenKeepsEveryDefault) {
  PaintOnly screen;
  EXPECT_FALSE(screen.done);
  // One event type serves both handlers: the first event sets just a virtual key, the second just
  // a character.
  const vx::ui::KeyEvent key{.virtual_key = 0x0D};
  const vx::ui::KeyEvent text{.character = L'a'};
  EXPECT_FALSE(screen.OnKey(key));
  EXPECT_FALSE(screen.OnText(text));
  EXPECT_FALSE(screen.OnPointerDown({10, 10}, PointerButton::Primary, 1));
  EXPECT_FALSE(screen.OnPointerMove({10, 10}));
  EXPECT_FALSE(screen.OnPointerUp({10, 10}, PointerButton::Primary));
  EXPECT_FALSE(screen.OnWheel({10, 10}, 1.0f));
  EXPECT_FALSE(screen.Automate("check:silent-timeout"));
  EXPECT_FALSE(screen.Automate("run"));

  const vx::Rect editor = screen.EditorRect();
  EXPECT_EQ(editor.width, 0.0f);
  EXPECT_EQ(editor.height, 0.0f);
  EXPECT_TRUE(screen.ClearsStatusHint());
  EXPECT_FALSE(screen.UsesBootGrid());
  EXPECT_EQ(screen.MusicCue(), Cue::Default);
  EXPECT_STREQ(screen.Name(), "screen");

  StatusInfo status;
  screen.DescribeStatus(status);
  EXPECT_FALSE(status.filled);
  EXPECT_FALSE(status.titleBarMenu);
  EXPECT_TRUE(status.menu.empty());
  EXPECT_TRUE(status.hints.empty());
  EXPECT_TRUE(status.title.empty());
  EXPECT_TRUE(status.rightText.empty());

  Theme theme = MakeLookTheme(Monitor::Vga, Look::Classic);
  theme.screen.background = {0.1f, 0.2f, 0.3f, 1.0f};  // apart from every other colour of the theme
  const vx::Color background = screen.BackgroundColor(theme);
  // The four channels were given different values, so a swapped channel fails here too.
  EXPECT_EQ(background.r, theme.screen.background.r);
  EXPECT_EQ(background.g, theme.screen.background.g);
  EXPECT_EQ(background.b, theme.screen.background.b);
  EXPECT_EQ(background.a, theme.screen.background.a);
  // Checked last so that it covers the calls above.
  EXPECT_EQ(screen.paints, 0);
  EXPECT_FALSE(screen.done);
}

}  // namespace
}  // namespace Vesk
