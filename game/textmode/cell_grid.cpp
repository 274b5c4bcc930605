// Packed colours and the grid's lookups, clearing and cell-to-grid-unit mapping.
#include "game/textmode/cell_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Vesk {
namespace {

std::uint32_t PackChannel(float c) {
  const float clamped = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(std::lroundf(clamped * 255.0f));
}

}  // namespace

CellRect InsetRect(const CellRect& rect, std::int32_t dx, std::int32_t dy) {
  return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

std::uint32_t PackColor(const vx::Color& color) {
  return PackChannel(color.a) << 24 | PackChannel(color.r) << 16 | PackChannel(color.g) << 8 | PackChannel(color.b);
}

vx::Color UnpackColor(std::uint32_t packed) {
  return ColorFromBytes(static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                        static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 24));
}

vx::Color ColorFromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

bool CellGrid::Contains(std::int32_t column, std::int32_t row) const {
  return column >= 0 && row >= 0 && column < columns && row < rows;
}

Cell* CellGrid::CellAt(std::int32_t column, std::int32_t row) {
  return const_cast<Cell*>(static_cast<const CellGrid*>(this)->CellAt(column, row));
}

const Cell* CellGrid::CellAt(std::int32_t column, std::int32_t row) const {
  if (cells.empty() || !Contains(column, row)) return nullptr;
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column;
  // Fit keeps cells at rows x columns.
  assert(index < cells.size());
  return &cells[index];
}

CellPoint CellGrid::PixelToCell(vx::Point point) const {
  return {static_cast<std::int32_t>(std::floor((point.x - originX) / cellWidth)),
          static_cast<std::int32_t>(std::floor((point.y - originY) / cellHeight))};
}

void CellGrid::Clear() {
  std::fill(cells.begin(), cells.end(), Cell{});
  dirty = false;
  statusHint.clear();
  shapes.clear();
}

float CellGrid::RowTop(std::int32_t row) const {
  if (look != Look::Modern) return originY + static_cast<float>(row) * cellHeight;
  // round() rounds halves away from zero, as the pixel arithmetic requires.
  const double pixels = std::round(static_cast<double>(rowPixelHeight) * row);
  return static_cast<float>(originY + pixels * 9.0 / cellPixelWidth);
}

vx::Rect CellGrid::CellRectToPixels(const CellRect& rect) const {
  vx::Rect r;
  r.x = originX + static_cast<float>(rect.x) * cellWidth;
  r.width = static_cast<float>(rect.width) * cellWidth;
  if (look == Look::Modern) {
    r.y = RowTop(rect.y);
    r.height = RowTop(rect.y + rect.height) - r.y;
  } else {
    r.y = originY + static_cast<float>(rect.y) * cellHeight;
    r.height = static_cast<float>(rect.height) * cellHeight;
  }
  return r;
}

}  // namespace Vesk
