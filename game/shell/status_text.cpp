// Fitting texts to cells, parsing the editor's vi status text, the clock
// text and the CRT scanline spacing.
#include "game/shell/status_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/textmode/cell_grid.h"
#include "game/textmode/font_pixel.h"
#include "game/textmode/text.h"

namespace Vesk {

// Turns raw values into short texts and numbers for a screen of cells: text cut to a width, an
// editor status split into fields, a clock string and scanline spacing. The functions are
// independent and keep nothing between calls. Shortening tries a sentence end, then a blank, then
// a hard cut.
std::u32string ShortenToCells(std::u32string_view text, std::int32_t width) {
  if (width < 1) return {};
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() <= w) return std::u32string(text);
  if (w >= 2) {
    for (std::size_t k = w - 1; k >= 1; --k) {
      const char32_t before = text[k - 1];
      if ((before == U'.' || before == U'!' || before == U'?') && text[k] == U' ') {
        return std::u32string(text.substr(0, k));
      }
    }
    // The k characters kept plus the ellipsis fit the width: "Open the door" at width 10 has its
    // blank at 8 and becomes 9 characters.
    for (std::size_t k = w - 1; k >= 1; --k) {
      if (text[k] == U' ') return std::u32string(text.substr(0, k)) + U'\u2026';
    }
  }
  return std::u32string(text.substr(0, w - 1)) + U'\u2026';
}

namespace {

// The first matching prefix wins, so VISUAL LINE must stand before VISUAL, or " LINE" would be
// left in the rest.
constexpr std::wstring_view kModeWords[] = {L"VISUAL LINE", L"VISUAL", L"INSERT", L"NORMAL"};
constexpr std::wstring_view kTwoBlanks = L"  ";

bool IsPrompt(wchar_t c) { return c == L':' || c == L'/' || c == L'?'; }

}  // namespace

// status = [mode word] ["  " prompt command] | [mode word] ["  " pending] ["  " message]
EditorModeInfo DescribeEditorMode(ViKeys viKeys, std::wstring_view statusText) {
  EditorModeInfo info;
  if (viKeys == ViKeys::Off) return info;
  std::wstring_view rest = statusText;
  for (std::wstring_view word : kModeWords) {
    if (rest.starts_with(word)) {
      info.modeWord = vx::Utf16ToUtf8View(word);
      rest.remove_prefix(word.size());
      break;
    }
  }
  if (rest.size() >= 3) {
    // The prompt is split off first because command text may itself hold double blanks; only what
    // precedes it is parsed further.
    for (std::size_t at = 0; at + 2 < rest.size(); ++at) {
      if (rest.substr(at, 2) == kTwoBlanks && IsPrompt(rest[at + 2])) {
        info.prompt = static_cast<std::uint8_t>(rest[at + 2]);
        info.commandText = vx::Utf16ToUtf8View(rest.substr(at + 3));
        rest = rest.substr(0, at);
        break;
      }
    }
  }
  if (rest.size() >= 3 && rest.starts_with(kTwoBlanks)) {
    rest.remove_prefix(2);
    const std::size_t end = rest.find(kTwoBlanks);
    const std::wstring_view part = rest.substr(0, end);
    // A part without a blank counts as pending keys, such as "2d"; otherwise, as in "3 lines
    // yanked", the whole rest is the message.
    if (part.find(L' ') == std::wstring_view::npos) {
      info.pendingKeys = vx::Utf16ToUtf8View(part);
      if (end != std::wstring_view::npos) info.message = vx::Utf16ToUtf8View(rest.substr(end + 2));
    } else {
      info.message = vx::Utf16ToUtf8View(rest);
    }
  }
  return info;
}

std::string ClockText(ClockKind kind, std::time_t now) {
  if (kind == ClockKind::Fixed) return "03:47";
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

ScanlineSpacing CrtScanlineSpacing(const CellGrid& grid) {
  const float fontPixel = ClassicFontPixel(grid);
  // A font pixel of 4 gives period 8 and thickness 2; 0.4 rounds to 0, so the lower limits give 2
  // and 1.
  const std::int32_t period = std::max(2 * static_cast<std::int32_t>(std::lround(fontPixel)), 2);
  return ScanlineSpacing{.period = period, .thickness = std::max(period / 4, 1)};
}

}  // namespace Vesk
