// Words and display names of looks and monitors: one table per kind of name,
// indexed by the monitor's number.
#include "game/textmode/look.h"

#include <array>

namespace Vesk {
namespace {

// Translates looks and monitors to fixed words and back, holding no state. A monitor's number is
// its position in both tables, so their order must follow the enum. Unknown input never fails: it
// falls back to VGA or the classic look.
constexpr std::array<std::string_view, 4> kMonitorWords = {"vga", "amber", "green", "lcd"};
constexpr std::array<std::string_view, 4> kMonitorDisplayNames = {"VGA", "Amber", "Green", "LCD"};

std::size_t MonitorSlot(Monitor monitor) {
  const auto index = static_cast<std::size_t>(monitor);
  // One bound serves both tables, so they must stay equally long.
  return index < kMonitorWords.size() ? index : 0;
}

}  // namespace

bool IsModernLook(std::string_view text) { return text == "modern"; }

std::string_view LookSettingName(Look look) { return look == Look::Modern ? "modern" : "classic"; }

std::string_view LookDisplayName(Look look) { return look == Look::Modern ? "Modern" : "Classic"; }

Monitor ParseMonitorName(std::string_view text) {
  if (text == "daylight") return Monitor::Lcd;
  // Starts at 1 because "vga" and unknown words both reach the fallback below.
  for (std::size_t i = 1; i < kMonitorWords.size(); ++i) {
    if (text == kMonitorWords[i]) return static_cast<Monitor>(i);
  }
  return Monitor::Vga;
}

std::string_view MonitorSettingName(Monitor monitor) { return kMonitorWords[MonitorSlot(monitor)]; }

std::string_view MonitorDisplayName(Monitor monitor) { return kMonitorDisplayNames[MonitorSlot(monitor)]; }

}  // namespace Vesk
