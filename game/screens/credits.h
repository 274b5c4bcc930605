// The Credits overlay: the game's name and version, the credit sections and
// where the licence notices are.
#pragma once

#include <cstdint>
#include <span>

#include "game/bench/screen/form.h"
#include "game/bench/screen/screen.h"

namespace Vesk {

// One credit: a heading and its value, which wraps to 30 columns.
struct CreditSection {
  const char* heading;
  const char* value;
};

// The game's credit sections, in the order shown.
std::span<const CreditSection> GameCredits();

class Credits : public Screen {
 public:
  // The sections must outlive the overlay.
  Credits(Shell* shell, std::span<const CreditSection> sections) : Screen(shell), sections_(sections) {}

  // A cancel or the Close button closes the overlay with sound 3.
  void Apply(const FormEvent& event);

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
  static constexpr std::uint32_t kClose = 1;

  std::span<const CreditSection> sections_;
  Form form_;
};

}  // namespace Vesk
