// The in-game menu over the Bench: back to the bench, the ticket Board, the
// spec binder, the Options, the Title or leaving the program.
#pragma once

#include <cstdint>

#include "game/bench/screen/form.h"
#include "game/bench/screen/screen.h"

namespace Vesk {

class Pause : public Screen {
 public:
  enum ItemId : std::uint32_t { kResume = 1, kBoard = 2, kBinder = 3, kOptions = 4, kTitle = 5, kExit = 6 };

  explicit Pause(Shell* shell) : Screen(shell) {}

  // The action of a menu item; the Board and the binder are ignored below
  // unlock stage 1, ids outside 1..6 do nothing.
  void Choose(std::uint32_t id);

  void Enter() override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  void DescribeStatus(StatusInfo& status) override;
  const char* Name() const override;

  const Form& form() const { return form_; }

 private:
  // A cancel closes with sound 3; an activation chooses its item.
  void Apply(const FormEvent& event);
  bool Unlocked() const;

  Form form_;
};

}  // namespace Vesk
