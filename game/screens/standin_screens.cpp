// Stand-in screens until the real menus, Board, Reader and overlays are
// built: each shows its name in capitals centred in its area and closes on
// Esc; the Splash closes itself after one second, so the Shell's hand-over to
// the Title runs.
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

class StandInScreen : public Screen {
 public:
  StandInScreen(Shell* shell, std::string title, const char* name, double close_after = 0.0)
      : Screen(shell), title_(std::move(title)), name_(name), close_after_(close_after) {}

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
    done = true;
    return true;
  }

  const char* Name() const override { return name_; }

 private:
  std::string title_;
  const char* name_;
  double close_after_;
  double shown_ = 0.0;
};

}  // namespace

std::unique_ptr<Screen> MakeSplash(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "SPLASH", "splash", 1.0);
}

std::unique_ptr<Screen> MakeOptions(Shell& shell) {
  return std::make_unique<StandInScreen>(&shell, "OPTIONS", "options");
}

std::unique_ptr<Screen> MakeReader(Shell& shell, std::string_view) {
  return std::make_unique<StandInScreen>(&shell, "READER", "reader");
}

}  // namespace Vesk
