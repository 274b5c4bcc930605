// The drag chip painted under the pointer during an in-window drag, and the
// rubber-band selection rectangle (marquee) of lists, grids and canvases.
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "toolkit/chrome/host_data.h"

namespace vx::ui {

class Renderer;

// A chip painter for DragTracker: a rounded label chip (with the icon, a
// static UTF-8 SVG text, before the label when given) just below and right
// of the pointer, at least 72 DIPs wide before UI scaling.
ChipPainter MakeDragChip(std::wstring label, const char* icon);

// An accent-tinted rectangle with a dark outline and a light dashed outline
// whose dashes crawl with the steady clock; nothing for a rectangle without
// positive width and height.
void PaintMarquee(Renderer& renderer, const Rect& rect);

// The millisecond clock behind the marquee's crawl: SteadyClockMilliseconds
// unless a test set another; null puts the steady clock back.
using MarqueeClock = std::int64_t (*)();
void SetMarqueeClockForTesting(MarqueeClock clock);

}  // namespace vx::ui
