// The command bar: a tool-bar panel laying its children out in a row of
// square buttons (leading at the start, trailing at the end, stretching
// items between), hiding buttons by overflow priority when the row is too
// narrow, or moving the trailing buttons to a second row.
#pragma once

#include <cstdint>

#include "toolkit/element/element.h"
#include "toolkit/element/panels/child_table.h"

namespace vx::ui {

// Where an item sits. Other values are measured like Trailing but never
// arranged while shown.
enum CommandBarPlacement : std::int32_t {
  kCommandLeading = 0,
  kCommandFill = 1,
  kCommandTrailing = 2,
};

struct CommandBarItem {
  std::int32_t placement = kCommandTrailing;
  // When the row is too narrow the shown item with the highest priority is
  // hidden first; priority 0 is never hidden. Never negative.
  std::int32_t priority = 0;
  // Set by each arrange: false for items hidden by overflow.
  bool shown = true;
};

class CommandBar : public Element {
 public:
  CommandBar();
  ~CommandBar() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;

  // Nothing for a null child; stores the placement and max(priority, 0).
  void SetItemLayout(const Element* child, std::int32_t placement, std::int32_t priority);
  // The child's record, created with the defaults when missing.
  CommandBarItem& ItemRecord(const Element* child);
  // True for a child without a record, else its shown flag.
  bool IsItemShown(const Element* child);
  // The height the bar needs at `width`.
  float HeightForWidth(float width);

  // Sizes in DIPs, multiplied by the UI scale at each use; read at the next
  // layout pass.
  float item_size = 30;
  float spacing = 4;
  float padding_left = 4;
  float padding_top = 4;
  float padding_right = 4;
  float padding_bottom = 4;
  float fill_minimum_width = 48;
  bool wrap_to_two_rows = false;

 private:
  struct Metrics;
  Metrics Scaled() const;
  // The placement of a visible child without creating a record.
  std::int32_t PlacementOf(const Element* child);
  // 1, or 2 when wrapping is on and the content is wider than `available`.
  int RowsFor(float available, float content_width) const;

  ChildTable<CommandBarItem> items_;
};

}  // namespace vx::ui
