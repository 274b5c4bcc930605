// Parts of the content and settings checks that the tests reach directly:
// the settings migration cases and what each of them loads, and what the
// grid checks demand of the grids that CellGrid::Fit makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/textmode/cell_grid.h"
#include "game/textmode/look.h"

namespace Vesk {

// What the settings loader made of one prepared migration folder.
struct MigrationOutcome {
  std::string name;
  Look look = Look::Classic;
  bool large = false;
  bool viKeys = false;

  bool operator==(const MigrationOutcome&) const = default;
};

// Prepares the seven migration cases one after the other in `folder` (which
// is emptied, made anew and removed at the end) and loads each into default
// settings. The caller makes sure `folder` is one it may remove.
std::vector<MigrationOutcome> LoadMigrationCases(const std::string& folder);

// What each case must load, in case order.
const std::vector<MigrationOutcome>& ExpectedMigrationOutcomes();

// A window's client size in pixels.
struct WindowSize {
  std::int32_t width;
  std::int32_t height;
};

// A grid fitted at normal text size: cells of 8 or 9 whole font pixels, at
// least 160 by 50 of them, within the window (cells twice as tall as wide).
bool NormalGridHolds(const CellGrid& grid, WindowSize size);
// A grid fitted at large text beside the normal fit of the same window:
// large applied and available, one font pixel larger, cells of 8 or 9 whole
// font pixels, at least 80 by 25 of them, within the window.
bool LargeGridHolds(const CellGrid& normal, const CellGrid& large, WindowSize size);
// A window too small for large text: the large fit has large neither applied
// nor available and is the normal grid.
bool SmallWindowLargeGridHolds(const CellGrid& normal, const CellGrid& large);
// A grid fitted at the classic cell factor 0.8 beside the reference fit at
// 1.0 for the same window and text size: cells of the nearest whole width,
// 8 or 9 font pixels (nine-dot cells: 9) when it has a font pixel, large as
// the reference, at least its columns and rows, within the window, and at
// large text at least 80 by 25.
bool ClassicGridHolds(const CellGrid& reference, const CellGrid& scaled, WindowSize size);

}  // namespace Vesk
