// The Credits overlay: the game's name and version, the credit sections and
// where the licence notices are.
#pragma once

#include <cstdint>
#include <span>

#include "game/screens/form_screen.h"

namespace Vesk {

// One credit: a heading and its value, which wraps to 30 columns.
struct CreditSection {
  const char* heading;
  const char* value;
};

// The game's credit sections, in the order shown.
std::span<const CreditSection> GameCredits();

class Credits : public FormScreen {
 public:
  // The sections must outlive the overlay.
  Credits(Shell* shell, std::span<const CreditSection> sections) : FormScreen(shell), sections_(sections) {}

  // A cancel or the Close button closes the overlay with the Back sound.
  void Apply(const FormEvent& event) override;

  void Enter() override;
  void Paint(Painter& painter) override;
  void DescribeStatus(StatusInfo& status) override;
  const char* Name() const override;

 private:
  static constexpr std::uint32_t kClose = 1;

  std::span<const CreditSection> sections_;
};

}  // namespace Vesk
