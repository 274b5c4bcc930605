// The Splash: the first base screen of every run, the maker's mark over black
// and then a DOS prompt on which the program's name is typed, handing over to
// the Title by time, key or click.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/screen/screen.h"

namespace Vesk {

class Splash : public Screen {
 public:
  // When the console replaces the mark, and when the Title follows.
  static constexpr double kConsoleStart = 3.05;
  static constexpr double kLateChime = 2.38;
  static constexpr double kEnterClick = 0.75;   // console seconds
  static constexpr double kTicketCount = 1.25;  // console seconds
  static constexpr double kHandOver = 1.75;     // console seconds

  explicit Splash(Shell* shell);

  void Update(double seconds) override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool ClearsStatusHint() const override { return false; }
  bool UsesBootGrid() const override { return clock_ < kConsoleStart; }
  vx::Color BackgroundColor(const Theme& theme) const override;
  Cue MusicCue() const override { return Cue::Default; }
  // The splash animates on every frame.
  double NextChangeIn() const override { return 0; }
  // "time:" followed by seconds holds the clock there (no more sounds, no
  // hand-over by time); false for any other command, and once the hand-over
  // to the Title was asked for.
  bool Automate(std::string_view command) override;
  const char* Name() const override { return "splash"; }

  // Letters of "VESK" typed t console seconds in: 0 before 0.3 s, then one
  // more every 0.09 s up to 4.
  static std::int32_t TypedLetters(double t);
  // The number after "time:": leading blanks allowed; anything that is not a
  // finite decimal number reads as 0.
  static double ParseSeconds(std::string_view text);

  double Clock() const { return clock_; }

 private:
  void RequestTitle();
  void PaintMark(Painter& painter) const;
  void PaintConsole(Painter& painter) const;

  bool started_ = false;
  bool leaving_ = false;
  bool lateChimePlayed_ = false;
  bool frozen_ = false;
  bool enterClickPlayed_ = false;
  std::int32_t typed_ = 0;
  double clock_ = 0;
};

}  // namespace Vesk
