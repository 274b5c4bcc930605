// The layout orientation shared by panels and scroll areas.
#pragma once

#include <cstdint>

namespace vx::ui {

// 0 horizontal (left to right), 1 vertical (top to bottom).
enum class Orientation : std::uint32_t { Horizontal = 0, Vertical = 1 };

}  // namespace vx::ui
