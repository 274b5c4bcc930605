// A busy 160 x 50 text-mode screen written through the painter: a menu bar,
// three boxed windows of dense code-like text in several colours, one with a
// selection, a status bar, and a counter row that changes frame to frame.
#pragma once

#include <cstdint>

namespace Vesk {

struct Painter;

// Writes every cell of the painter's area (at least 160 x 50): the windows
// fill its top-left 160 x 50 cells, the bars span its width.
void WriteBusyScreen(Painter& painter);
// Rewrites the counter row (third from the bottom) with a value shown as text.
void WriteCounterRow(Painter& painter, std::uint32_t value);

}  // namespace Vesk
