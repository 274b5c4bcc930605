// The base of every full-window screen and overlay of the game, with the
// record a screen fills for the title bar and the status line: its menu
// entries, key hints and title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {
struct KeyEvent;
}

namespace Vesk {

class Shell;
struct Painter;
struct Theme;
struct GamepadState;

// The music cue a screen asks for: the row of the soundtrack's mix table
// that shapes the playing track. The Shell muffles the music for Default and
// Reader.
enum class Cue : std::uint8_t {
  Default = 0,  // menus and overlays without a cue of their own; no screen
  Board = 1,
  BenchIdle = 2,
  BenchRunning = 3,  // a run or a verification
  Reader = 4,
  Celebration = 5,  // a ticket closed: the Results screen and the Bench after it
};

// Pointer buttons as the shell passes them to the screens.
enum class PointerButton : std::uint32_t { None = 0, Primary = 1, Secondary = 2, Middle = 3 };

// One title-bar menu entry.
struct StatusMenuItem {
  std::string label;             // UTF-8 with "~x~" hotkey markup, or plain text
  std::uint32_t virtualKey = 0;  // the key press a click sends; 0: text only
  std::uint32_t modifiers = 0;   // KeyMod bits of that key press
};

// One status-line key hint.
struct KeyHint {
  std::string keyText;  // as shown: "F5", "Esc", "Alt+←→"
  std::string label;    // "Run", "Keep editing"
  std::uint32_t virtualKey = 0;
  std::uint32_t modifiers = 0;  // KeyMod bits
  bool enabled = false;         // drawn available and clickable
  bool highlighted = false;     // pulses while enabled
};

// What a screen shows in the title bar and the status line. The shell builds
// a fresh, zeroed record for every paint; a screen that leaves `filled` clear
// is passed over in favour of the screen below it.
struct StatusInfo {
  bool titleBarMenu = false;  // the title bar shows the game's name and the menu entries
  bool filled = false;        // the screen has described itself
  std::vector<StatusMenuItem> menu;
  std::string rightText;  // replaces the clock at the title bar's right end when not empty
  std::vector<KeyHint> hints;
  std::string title;  // the screen's name in capitals: "BENCH", "PAUSED"
};

// A screen paints into the cell grid and answers input only where it
// overrides a slot; every other slot keeps the shared default below. The
// shell owns each screen, drives it only through these slots, and destroys it
// through this base after Leave. Pointer positions arrive in the pixel space
// of the cell grid the screen uses.
class Screen {
 public:
  // Stores the shell (non-owning, never changed); the done flag starts clear.
  explicit Screen(Shell* shell);
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  virtual void Enter();
  virtual void Leave();
  virtual void Update(double seconds);
  // Every screen paints; only here and in PaintAboveEditor does it draw.
  virtual void Paint(Painter& painter) = 0;
  virtual void PaintAboveEditor(Painter& painter);
  // The input slots answer whether the screen used the input.
  virtual bool OnKey(const vx::ui::KeyEvent& event);
  virtual bool OnText(const vx::ui::KeyEvent& event);
  virtual bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount);
  virtual bool OnPointerMove(vx::Point position);
  virtual bool OnPointerUp(vx::Point position, PointerButton button);
  // notches: positive away from the player.
  virtual bool OnWheel(vx::Point position, float notches);
  // pressed: the controller buttons that went down this frame (bit set).
  virtual void OnGamepad(std::uint32_t pressed, const GamepadState& state, double seconds);
  virtual void DescribeStatus(StatusInfo& status);
  // Where the shared code editor goes; the empty rectangle hides it.
  virtual vx::Rect EditorRect() const;
  // Whether the shell clears the grid's status hint before painting this
  // screen as an overlay.
  virtual bool ClearsStatusHint() const;
  // Whether the shell paints this screen at the boot grid's scale.
  virtual bool UsesBootGrid() const;
  virtual vx::Color BackgroundColor(const Theme& theme) const;
  // The soundtrack cue the screen asks for while on top.
  virtual Cue MusicCue() const;
  // Seconds until what the screen paints may change with no input: by its
  // Update, a pending step or the time. The caret blink is the shell's to
  // count (Painter::CaretVisible). The default, infinity, is for a screen
  // that changes only on input or a shell call; 0: any frame may change it.
  // Asked after each frame's update and after each paint that wrote cells.
  virtual double NextChangeIn() const;
  // An automation command or "check:" query; false when unknown.
  virtual bool Automate(std::string_view command);
  // The short lower-case name the automation modes print and match.
  virtual const char* Name() const;

  // Raised by the screen to ask to be closed; read and (for the base screen)
  // cleared by the shell.
  bool done = false;

 protected:
  Shell* shell() const { return shell_; }

 private:
  Shell* const shell_;
};

}  // namespace Vesk
