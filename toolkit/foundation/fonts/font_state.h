// State shared by the font catalogue and the private font files inside this
// library: the one font mutex.
#pragma once

#include <mutex>

namespace vx::ui::fonts_internal {

// Guards the installed-family cache with its override and the private fonts.
std::mutex& FontMutex();

}  // namespace vx::ui::fonts_internal
