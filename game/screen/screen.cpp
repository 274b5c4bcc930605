// The shared default behaviour of every screen slot.
#include "game/screen/screen.h"

#include <limits>

#include "game/textmode/theme.h"

namespace Vesk {

// Gives every slot except Paint a neutral default, so a derived screen overrides only what it
// uses. Input slots return false, leaving the input unclaimed, and the hooks without a result do
// nothing. The shell pointer is only stored here, so construction doesn't touch the shell.
Screen::Screen(Shell* shell) : shell_(shell) {}

Screen::~Screen() = default;

void Screen::Enter() {}

void Screen::Leave() {}

void Screen::Update(double /*seconds*/) {}

void Screen::PaintAboveEditor(Painter& /*painter*/) {}

bool Screen::OnKey(const vx::ui::KeyEvent& /*event*/) { return false; }

bool Screen::OnText(const vx::ui::KeyEvent& /*event*/) { return false; }

bool Screen::OnPointerDown(vx::Point /*position*/, PointerButton /*button*/, std::uint32_t /*clickCount*/) {
  return false;
}

bool Screen::OnPointerMove(vx::Point /*position*/) { return false; }

bool Screen::OnPointerUp(vx::Point /*position*/, PointerButton /*button*/) { return false; }

bool Screen::OnWheel(vx::Point /*position*/, float /*notches*/) { return false; }

void Screen::OnGamepad(std::uint32_t /*pressed*/, const GamepadState& /*state*/, double /*seconds*/) {}

// Leaves `filled` as it came, so a screen without its own description doesn't hide the one below.
void Screen::DescribeStatus(StatusInfo& /*status*/) {}

vx::Rect Screen::EditorRect() const { return vx::Rect{}; }

bool Screen::ClearsStatusHint() const { return true; }

bool Screen::UsesBootGrid() const { return false; }

vx::Color Screen::BackgroundColor(const Theme& theme) const { return theme.screen.background; }

Cue Screen::MusicCue() const { return Cue::Default; }

// Infinity is greater than any finite delay, so it never wins when the earliest of several is
// chosen.
double Screen::NextChangeIn() const { return std::numeric_limits<double>::infinity(); }

bool Screen::Automate(std::string_view /*command*/) { return false; }

const char* Screen::Name() const { return "screen"; }

}  // namespace Vesk
