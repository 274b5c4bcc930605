// The card inspector of the Bench's CARD pane: the card of the current run
// (registers, state and tick, line and instruction count, timer, call stack,
// receive buffer, host messages and RAM), with whatever changed in the last
// 0.6 s of Bench time drawn bright, and the state record that remembers the
// last values and when they changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/textmode/cell_grid.h"

namespace tb {
struct Mission;
class Session;
}  // namespace tb

namespace Vesk {

struct Painter;
struct BoxStyle;

// Seconds a changed register or RAM cell stays bright.
inline constexpr double kInspectorHighlightSeconds = 0.6;

struct CardInspectorState {
  // a, b, c, d and crc.
  static constexpr std::size_t kTracked = 5;

  std::array<std::uint16_t, kTracked> registerValues = {0, 0, 0, 0, 0xFFFF};
  std::array<double, kTracked> registerChanged = {-10.0, -10.0, -10.0, -10.0, -10.0};  // Bench clock seconds
  std::vector<std::int16_t> ramValues;
  std::vector<double> ramChanged;
  // Where the last paint drew each tracked register's row; all zero when it
  // was not drawn.
  std::array<CellRect, kTracked> registerRows{};

  // Back to the starting values, RAM vectors emptied; the register rows stay.
  void Reset();
};

// Draws the panel into the inner rectangle of the CARD box. run is null
// without a run; clock is the Bench clock in seconds. Updates the state's
// last values and change times while a run exists, and its register rows.
void CardInspectorPanel(CardInspectorState& state, Painter& painter, const CellRect& rect, const BoxStyle& palette,
                        const tb::Mission& ticket, const tb::Session* run, double clock);

}  // namespace Vesk
