// What the Shell is handed at start-up to reach the parts of the game that
// build on it: the screen factories (menus, overlays, the Board, the binder
// Reader and the Bench) and the platform-service hooks, and the self-test
// as the Shell drives it.
// The program fills it from the screen, Bench and diagnostics libraries; the
// tests fill it with recording fakes. Handing it over keeps the Shell's
// library free of a link back to the libraries that call the Shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "game/shell/gamepad.h"

namespace Vesk {

class Screen;
class Shell;

using MakeScreenFn = std::function<std::unique_ptr<Screen>(Shell&)>;
// The Board (ticket to focus), the binder Reader (page id) and the Bench
// (ticket id) take one id.
using MakeScreenForIdFn = std::function<std::unique_ptr<Screen>(Shell&, std::string_view)>;
// Which button of a confirmation starts focused and answers Enter: the OK
// button, or Cancel for a question whose OK loses the player's record.
enum class ConfirmDefault : std::uint8_t { Ok, Cancel };
// The confirmation overlay: title, text, OK label, cancel label (empty for a
// single button), the default button and the callback that receives true
// for OK.
using MakeConfirmFn = std::function<std::unique_ptr<Screen>(Shell&, std::string_view, std::string_view,
                                                            std::string_view, std::string_view, ConfirmDefault,
                                                            std::function<void(bool)>)>;

struct ShellParts {
  MakeScreenFn makeSplash;
  MakeScreenFn makeTitle;
  MakeScreenFn makeCredits;
  MakeScreenFn makeOptions;
  MakeScreenFn makePause;
  MakeScreenForIdFn makeBoard;
  MakeScreenForIdFn makeReader;
  MakeScreenForIdFn makeBench;
  MakeConfirmFn makeConfirm;
  // Platform services; an empty hook answers 0 and does nothing.
  std::function<std::int32_t()> platformUserId;
  std::function<void(std::string_view)> platformSetPresence;
  std::function<void(const std::set<std::string, std::less<>>&)> platformSyncAchievements;
  // Whether an on-screen keyboard can be shown, and the request to show one
  // over a rectangle of device pixels (x, y, width, height); an empty hook
  // answers false.
  std::function<bool()> platformCanShowKeyboard;
  std::function<bool(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> platformShowKeyboard;
  // The controller poll; empty: the process-wide pad poll on the steady clock.
  std::function<GamepadState()> pollGamepad;
  // Seconds on a monotonic clock, for what must keep real time however slow
  // or clamped the frames are (the Splash); empty: none.
  std::function<double()> wallClock;
};

// The self-test as the Shell drives it: the diagnostics make the runner and
// keep its state; the Shell holds it and runs one step per frame until it
// has ended.
class SelfTestHook {
 public:
  virtual ~SelfTestHook() = default;
  // One step with the frame time.
  virtual void Step(Shell& shell, double seconds) = 0;
  virtual bool Ended() const = 0;
  virtual bool Passed() const = 0;
};

}  // namespace Vesk
