// The grid panel: children placed in the cells of a table of columns and
// rows whose lengths are fixed, sized to their children, or star shares of
// the space left over.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/element/element.h"
#include "toolkit/element/panels/child_table.h"

namespace vx::ui {

enum GridUnit : std::uint32_t { kGridAuto = 0, kGridFixed = 1, kGridStar = 2 };

// One column or row: Auto (as large as its largest child), Fixed (value DIPs,
// unscaled) or Star (a share of the rest, value being the weight). Other
// units behave as Auto with no children.
struct GridLength {
  std::uint32_t unit = kGridAuto;
  float value = 0;
};

// The placement of one child. Negative column or row count as 0.
struct GridCell {
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t column_span = 1;
  std::int32_t row_span = 1;
};

class Grid : public Element {
 public:
  Grid();
  ~Grid() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;

  void SetColumns(std::vector<GridLength> columns);
  void SetRows(std::vector<GridLength> rows);
  const std::vector<GridLength>& Columns() const { return columns_; }
  const std::vector<GridLength>& Rows() const { return rows_; }
  // Stores the child's cell as given; the child need not be a child yet.
  void SetCell(const Element* child, GridCell cell);
  // The child's cell, or the default (0, 0, 1, 1).
  GridCell CellOf(const Element* child);
  // One size per definition of Columns() or Rows() (the axis follows from
  // which list is passed) for the available length.
  std::vector<float> ComputeTracks(const std::vector<GridLength>& definitions, float available);

  // Gaps between neighbouring columns and rows (DIPs, unscaled); read at the
  // next layout pass.
  float column_spacing = 0;
  float row_spacing = 0;

 private:
  std::vector<GridLength> columns_;
  std::vector<GridLength> rows_;
  ChildTable<GridCell> cells_;
};

}  // namespace vx::ui
