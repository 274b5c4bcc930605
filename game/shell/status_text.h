// The pure texts and numbers of the title bar and the status line: a text
// fitted to a width in cells, the code editor's vi status text parsed into
// its parts, the clock text, and the spacing of the CRT scanlines.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace Vesk {

struct CellGrid;

// The text fitted to `width` cells: unchanged when it fits; else cut at the
// last sentence end ('.', '!' or '?' followed by a blank) inside the width,
// without an ellipsis; else at the last blank, followed by U+2026; else hard
// cut to width - 1 characters followed by U+2026. Empty for a width below 1.
std::u32string ShortenToCells(std::u32string_view text, std::int32_t width);

// The shared editor's vi state as the status line shows it (UTF-8 texts).
struct EditorModeInfo {
  std::string modeWord;     // "NORMAL", "INSERT", "VISUAL", "VISUAL LINE" or empty
  std::string pendingKeys;  // keys of an unfinished command
  std::string message;
  std::uint8_t prompt = 0;  // ':', '/' or '?' while the command line is open, else 0
  std::string commandText;
};

enum class ViKeys : std::uint8_t { Off, On };

// Parses the editor's vi status text (mode word, then "  " + pending keys,
// "  " + prompt + command text, "  " + message); with vi keys off, or for an
// empty text, every field is empty and the prompt 0.
EditorModeInfo DescribeEditorMode(ViKeys viKeys, std::wstring_view statusText);

// Which time the clock shows: the local time, or the fixed "03:47" of runs
// that keep no files (self-test and capture), so captures stay the same.
enum class ClockKind : std::uint8_t { LocalTime, Fixed };

// "HH:MM" of `now` in local time ("%02d:%02d"), or "03:47" for the fixed
// clock. Empty when the C library cannot convert `now`.
std::string ClockText(ClockKind kind, std::time_t now);

// The CRT scanlines in device pixels: a line every `period` pixels,
// `thickness` pixels thick.
struct ScanlineSpacing {
  std::int32_t period = 2;
  std::int32_t thickness = 1;
};

// With f the grid's font pixel (its whole font-pixel multiple, or when it has
// none the cell pixel width over the face's width, 9 or 8): the period is
// max(2 * round(f), 2) and the thickness max(period / 4, 1).
ScanlineSpacing CrtScanlineSpacing(const CellGrid& grid);

}  // namespace Vesk
