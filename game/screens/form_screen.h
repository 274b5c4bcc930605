// The base of the menu and dialog screens built on one item form: keys and
// pointer input go to the form, and the event it returns to the screen's
// Apply.
#pragma once

#include <cstdint>

#include "game/screen/form.h"
#include "game/screen/screen.h"

namespace Vesk {

class FormScreen : public Screen {
 public:
  using Screen::Screen;

  // Acts on one event of the form.
  virtual void Apply(const FormEvent& event) = 0;

  // The form's answer to the key goes to Apply; always handled.
  bool OnKey(const vx::ui::KeyEvent& event) override;
  // The form's answer to the press goes to Apply; handled.
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  // Hover tracking only; handled.
  bool OnPointerMove(vx::Point position) override;
  // The form's answer to the release goes to Apply; handled.
  bool OnPointerUp(vx::Point position, PointerButton button) override;

  const Form& form() const { return form_; }

 protected:
  Form form_;
};

}  // namespace Vesk
