// The in-game menu over the Bench: back to the bench, the ticket Board, the
// spec binder, the Options, the Title or leaving the program.
#pragma once

#include <cstdint>

#include "game/screens/form_screen.h"

namespace Vesk {

class Pause : public FormScreen {
 public:
  enum ItemId : std::uint32_t { kResume = 1, kBoard = 2, kBinder = 3, kOptions = 4, kTitle = 5, kExit = 6 };

  explicit Pause(Shell* shell) : FormScreen(shell) {}

  // The action of a menu item; the Board and the binder are ignored below
  // unlock stage 1, ids outside 1..6 do nothing.
  void Choose(std::uint32_t id);

  // A cancel closes with the Back sound; an activation chooses its item.
  void Apply(const FormEvent& event) override;

  void Enter() override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  void DescribeStatus(StatusInfo& status) override;
  const char* Name() const override;

 private:
  bool Unlocked() const;

};

}  // namespace Vesk
