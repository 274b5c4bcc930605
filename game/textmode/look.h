// The two looks and four monitors of the text-mode painter, and the words and
// display names that the settings, the command line and the self-test use.
#pragma once

#include <cstdint>
#include <string_view>

namespace Vesk {

enum class Look : std::uint8_t { Classic = 0, Modern = 1 };
enum class Monitor : std::uint8_t { Vga = 0, Amber = 1, Green = 2, Lcd = 3 };

// True only for the exact word "modern".
bool IsModernLook(std::string_view text);
// "modern" for the modern look, "classic" for any other value.
std::string_view LookSettingName(Look look);
// "Modern" for the modern look, "Classic" for any other value.
std::string_view LookDisplayName(Look look);
// "amber" 1, "green" 2, "lcd" and the older "daylight" 3; any other text
// (comparison exact and case-sensitive) 0.
Monitor ParseMonitorName(std::string_view text);
// "amber", "green", "lcd"; "vga" for VGA and any value outside 0..3.
std::string_view MonitorSettingName(Monitor monitor);
// "Amber", "Green", "LCD"; "VGA" for VGA and any value outside 0..3.
std::string_view MonitorDisplayName(Monitor monitor);

}  // namespace Vesk
