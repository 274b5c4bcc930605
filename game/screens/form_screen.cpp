// Input routing of the screens built on one item form.
#include "game/screens/form_screen.h"

namespace Vesk {

bool FormScreen::OnKey(const vx::ui::KeyEvent& event) {
  Apply(form_.OnKey(event));
  return true;
}

bool FormScreen::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  Apply(form_.OnPointerDown(position, button, clickCount));
  return true;
}

bool FormScreen::OnPointerMove(vx::Point position) {
  form_.OnPointerMove(position);
  return true;
}

bool FormScreen::OnPointerUp(vx::Point position, PointerButton button) {
  Apply(form_.OnPointerUp(position, button));
  return true;
}

}  // namespace Vesk
