// The Results overlay a closed ticket shows over the Bench: the run's
// figures beside the reference and the player's best, and the three ways on
// (next ticket, keep editing, ticket board).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/screen/form.h"
#include "game/screen/screen.h"

namespace Vesk {

// What the Bench hands to the Results overlay when a ticket closes.
struct ResultsSummary {
  std::string number;  // the ticket id's first four characters, e.g. "1-01"
  std::string title;
  std::int64_t testCount = 0;
  std::uint32_t ticks = 0;
  std::uint32_t referenceTicks = 0;
  std::uint32_t bestTicks = 0;  // the progress entry's after this solve
  std::int32_t lines = 0;
  std::int32_t referenceLines = 0;
  std::int32_t bestLines = 0;
  bool newBestTicks = false;  // first solve, or strictly below the earlier best
  bool newBestLines = false;
  bool firstSolve = false;
  std::string nextTicketId;     // empty when no ticket is open after this one
  std::string nextTicketLabel;  // "1-02 Loopback"; empty without a next ticket
  bool boardOffered = true;     // the ticket board was open before this solve
};

// The choices of the overlay, as the callback receives them.
enum class ResultsChoice : std::int32_t { NextTicket = 1, KeepEditing = 2, TicketBoard = 3 };

class Results : public Screen {
 public:
  using ChoiceFn = std::function<void(std::int32_t)>;

  Results(Shell& shell, ResultsSummary summary, ChoiceFn onChoice);
  ~Results() override;

  // Focuses the next-ticket button when there is a next ticket, else the
  // keep-editing button.
  void Enter() override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  void DescribeStatus(StatusInfo& status) override;
  Cue MusicCue() const override { return Cue::Celebration; }
  // Answers "check:board" (whether the board button is offered) only.
  bool Automate(std::string_view command) override;
  const char* Name() const override { return "results"; }

  // Acts on a form event: Esc keeps editing; an activated button chooses
  // (the board only when offered). A second choice is ignored.
  void Apply(const FormEvent& event);

  // The dialog's width for an area width: width - 4 clamped to 40..57.
  static std::int32_t BoxWidth(std::int32_t areaWidth);

  ResultsSummary summary;
  ChoiceFn onChoice;
  Form form;
};

std::unique_ptr<Screen> MakeResults(Shell& shell, ResultsSummary summary, Results::ChoiceFn onChoice);

}  // namespace Vesk
