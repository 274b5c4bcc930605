// Stand-in screens until the real menus, Board, Reader and overlays are
// built: each shows its name in capitals centred in its area and closes on
// Esc; the Title's Esc quits the game and the Splash closes itself after one
// second, so the Shell's hand-over to the Title runs. Also the platform
// hooks, which have nothing to reach on this system.
#include <string>
#include <utility>

#include "game/bench/screen/screen.h"
#include "game/bench/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// What Esc does on a stand-in screen.
enum class EscapeAction : std::uint8_t { Close, Quit };

class StandInScreen : public Screen {
 public:
  StandInScreen(Shell* shell, std::string title, const char* name, EscapeAction escape,
                double close_after = 0.0)
      : Screen(shell), title_(std::move(title)), name_(name), escape_(escape), close_after_(close_after) {}

  void Update(double seconds) override {
    if (close_after_ <= 0.0) return;
    shown_ += seconds;
    if (shown_ >= close_after_) done = true;
  }

  void Paint(Painter& painter) override {
    painter.ClearArea(painter.area, Shading::Plain);
    const std::int32_t row = painter.area.y + painter.area.height / 2;
    painter.PutTextAligned(painter.area.x, row, painter.area.width, title_, painter.theme->screen, TextAlign::Center);
  }

  bool OnKey(const vx::ui::KeyEvent& event) override {
    if (event.virtual_key != Vk::Escape) return false;
    if (escape_ == EscapeAction::Quit) {
      shell()->Quit();
    } else {
      done = true;
    }
    return true;
  }

  const char* Name() const override { return name_; }

 private:
  std::string title_;
  const char* name_;
  EscapeAction escape_;
  double close_after_;
  double shown_ = 0.0;
};

// The confirmation stand-in: Esc answers cancel, then the overlay closes.
class StandInConfirm : public StandInScreen {
 public:
  StandInConfirm(Shell* shell, std::string title, std::function<void(bool)> callback)
      : StandInScreen(shell, std::move(title), "confirm", EscapeAction::Close), callback_(std::move(callback)) {}

  bool OnKey(const vx::ui::KeyEvent& event) override {
    const bool used = StandInScreen::OnKey(event);
    if (used && callback_) {
      auto callback = std::move(callback_);
      callback_ = nullptr;
      callback(false);
    }
    return used;
  }

 private:
  std::function<void(bool)> callback_;
};

std::string Capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::unique_ptr<Screen> MakeSplash(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "SPLASH", "splash", EscapeAction::Close, 1.0);
}

std::unique_ptr<Screen> MakeTitle(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "TITLE", "title", EscapeAction::Quit);
}

std::unique_ptr<Screen> MakeCredits(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "CREDITS", "credits", EscapeAction::Close);
}

std::unique_ptr<Screen> MakeOptions(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "OPTIONS", "options", EscapeAction::Close);
}

std::unique_ptr<Screen> MakePause(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "PAUSE", "pause", EscapeAction::Close);
}

std::unique_ptr<Screen> MakeBoard(Shell& shell, std::string_view) {
  return std::make_unique<StandInScreen>(&shell, "BOARD", "board", EscapeAction::Close);
}

std::unique_ptr<Screen> MakeReader(Shell& shell, std::string_view) {
  return std::make_unique<StandInScreen>(&shell, "READER", "reader", EscapeAction::Close);
}

std::unique_ptr<Screen> MakeConfirmDialog(Shell& shell, std::string_view title, std::string_view,
                                          std::string_view, std::string_view,
                                          std::function<void(bool)> callback) {
  return std::make_unique<StandInConfirm>(&shell, Capitals(title), std::move(callback));
}

std::int32_t PlatformUserId() { return 0; }
void PlatformStart() {}
void PlatformShutdown() {}
bool PlatformCanShowKeyboard() { return false; }
bool PlatformShowKeyboard(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return false; }
void PlatformSetPresence(std::string_view) {}
void PlatformSyncAchievements(const std::set<std::string, std::less<>>&) {}

}  // namespace Vesk
