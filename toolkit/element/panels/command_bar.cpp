// The command bar's measure, overflow hiding and one- and two-row arrange.
#include "toolkit/element/panels/command_bar.h"

#include <algorithm>
#include <vector>

#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Lays out the visible children as a bar of fixed-size slots and drops items that do not fit. Each
// pass takes one set of scaled metrics, and measuring, HeightForWidth and arranging all add up
// content through RowWidth, so they count it alike. Measuring creates no item records. Arranging
// creates the missing ones, marks every visible item shown and then clears the flag of those that
// overflow, so IsItemShown answers for the latest arrange.
constexpr float kUnboundedWidth = 100000;
constexpr float kRowFitTolerance = 0.01f;

// Lives for one arrange only. The item pointer goes into the table's unordered_map, whose elements
// keep their addresses when later insertions rehash it.
struct Collected {
  Element* child;
  CommandBarItem* item;
};

}  // namespace

// The bar's sizes with the UI scale already applied; nothing computed from them may be scaled
// again.
struct CommandBar::Metrics {
  float item;
  float gap;
  float left;
  float top;
  float right;
  float bottom;
  float fill;

  // Width of a row of n items of which fills are Fill.
  float RowWidth(std::size_t n, std::size_t fills) const {
    // Needs fills <= n, as the subtraction is unsigned. With the default sizes at scale 1, three
    // items of which one is Fill take 4 + 4 + 2 * 30 + 48 = 116, plus two gaps of 4, so 124.
    float width = left + right + static_cast<float>(n - fills) * item + static_cast<float>(fills) * fill;
    if (n >= 2) width += static_cast<float>(n - 1) * gap;
    return width;
  }
  // At scale 1 the defaults give 38 for one row and 4 + 4 + 60 + 4 = 72 for two.
  float Height(int rows) const {
    return top + bottom + static_cast<float>(rows) * item + (rows == 2 ? gap : 0);
  }
};

CommandBar::CommandBar() {
  SetName(L"CommandBar");
  SetClipsChildren(true);
  Invalidate(kDirtyPaint);
}

CommandBar::~CommandBar() = default;

CommandBar::Metrics CommandBar::Scaled() const {
  float s = UiScale();
  // Filled by position, so this order must match the field order of Metrics; all are floats, and a
  // swap would still compile.
  return {s * item_size,    s * spacing,       s * padding_left, s * padding_top,
          s * padding_right, s * padding_bottom, s * fill_minimum_width};
}

void CommandBar::SetItemLayout(const Element* child, std::int32_t placement, std::int32_t priority) {
  if (!child) return;
  CommandBarItem& item = ItemRecord(child);
  item.placement = placement;
  item.priority = std::max(priority, 0);
  Invalidate(kDirtyAll);
}

CommandBarItem& CommandBar::ItemRecord(const Element* child) { return items_.Upsert(child, CommandBarItem{}); }

bool CommandBar::IsItemShown(const Element* child) {
  const CommandBarItem* item = items_.Find(child);
  return !item || item->shown;
}

std::int32_t CommandBar::PlacementOf(const Element* child) {
  const CommandBarItem* item = items_.Find(child);
  // The fallback equals the default placement of a new record, so a child measures the same before
  // and after its first arrange.
  return item ? item->placement : kCommandTrailing;
}

int CommandBar::RowsFor(float available, float content_width) const {
  // The tolerance absorbs rounding: content of 124 in 123.995 still counts as one row.
  return wrap_to_two_rows && content_width > available + kRowFitTolerance ? 2 : 1;
}

Size CommandBar::OnMeasure(const SizeConstraints& c) {
  const Metrics m = Scaled();
  std::size_t n = 0;
  std::size_t fills = 0;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    bool fill = PlacementOf(child.get()) == kCommandFill;
    float w = fill ? m.fill : m.item;
    child->Measure({w, w, m.item, m.item});
    ++n;
    if (fill) ++fills;
  }
  float content = m.RowWidth(n, fills);
  // Without a width limit the content is compared with itself, which always yields one row.
  float available = c.max_width >= kUnboundedWidth ? content : c.max_width;
  int rows = RowsFor(available, content);
  return {c.max_width < kUnboundedWidth ? c.max_width : content, m.Height(rows)};
}

// Counts placements without measuring any child, so it can be asked outside a layout pass and
// gives the height OnMeasure would give for the same bounded width.
float CommandBar::HeightForWidth(float width) {
  const Metrics m = Scaled();
  std::size_t n = 0;
  std::size_t fills = 0;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    ++n;
    if (PlacementOf(child.get()) == kCommandFill) ++fills;
  }
  return m.Height(RowsFor(width, m.RowWidth(n, fills)));
}

void CommandBar::OnArrange(const Rect& r) {
  const Metrics m = Scaled();
  std::vector<Collected> items;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    CommandBarItem& item = ItemRecord(child.get());
    // Starting from shown lets items hidden by a narrower pass come back once there is room.
    item.shown = true;
    items.push_back({child.get(), &item});
  }
  auto shown_width = [&] {
    std::size_t n = 0;
    std::size_t fills = 0;
    for (const Collected& c : items) {
      if (!c.item->shown) continue;
      ++n;
      if (c.item->placement == kCommandFill) ++fills;
    }
    return m.RowWidth(n, fills);
  };
  // Hides the shown item passing `eligible` with the highest priority above
  // 0, the later child winning ties; false when there is none.
  auto hide_one = [&items](auto eligible) {
    // Walking from the back with a strict comparison keeps the later of equal priorities. For
    // priorities 2, 5, 5 the third item goes first, then the second, then the first.
    CommandBarItem* best = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      CommandBarItem* item = it->item;
      if (!item->shown || !eligible(*item) || item->priority <= 0) continue;
      if (!best || item->priority > best->priority) best = item;
    }
    if (!best) return false;
    best->shown = false;
    return true;
  };
  auto count_shown = [&items](std::int32_t placement) {
    std::size_t count = 0;
    for (const Collected& c : items)
      if (c.item->shown && c.item->placement == placement) ++count;
    return count;
  };

  const float right_edge = r.x + r.width - m.right;
  // Decided before anything is hidden, so it sees the full content. A bar too low for two rows
  // falls back to one row with hiding.
  bool two_rows = wrap_to_two_rows && shown_width() > r.width + kRowFitTolerance &&
                  m.Height(2) <= r.height + kRowFitTolerance;
  if (two_rows) {
    auto is_trailing = [](const CommandBarItem& item) { return item.placement == kCommandTrailing; };
    // Only trailing items share the second row, so only they are counted and hidden. Four of them
    // need 140 at the default sizes; in a width of 110 one is hidden and the other three fit in
    // 106. Each round hides one item or ends the loop.
    for (;;) {
      std::size_t trailing = count_shown(kCommandTrailing);
      if (m.RowWidth(trailing, 0) <= r.width + kRowFitTolerance) break;
      if (!hide_one(is_trailing)) break;
    }
    const float y1 = r.y + m.top;
    float x = r.x + m.left;
    for (const Collected& c : items)
      if (c.item->shown && c.item->placement == kCommandLeading) {
        c.child->Arrange({x, y1, m.item, m.item});
        x += m.item + m.gap;
      }
    std::size_t fills = count_shown(kCommandFill);
    if (fills > 0) {
      // What is left after the leading items is shared equally. In a width of 200 with one leading
      // item, x is 38 and two fills get (196 - 38 - 4) / 2 = 77 each. The lower bound avoids a
      // negative width when leading items use up the row.
      float f = std::max(0.0f, (right_edge - x - static_cast<float>(fills - 1) * m.gap) / static_cast<float>(fills));
      for (const Collected& c : items)
        if (c.item->shown && c.item->placement == kCommandFill) {
          c.child->Arrange({x, y1, f, m.item});
          x += f + m.gap;
        }
    }
    std::size_t trailing = count_shown(kCommandTrailing);
    float t = m.item;
    if (trailing > 0) {
      float room = std::max(0.0f, r.width - (m.left + m.right));
      // Trailing items that could not be hidden shrink to fit: four with priority 0 in a width of
      // 110 get (102 - 12) / 4 = 22.5 each.
      t = std::min(m.item, std::max(0.0f, room - static_cast<float>(trailing - 1) * m.gap) /
                               static_cast<float>(trailing));
    }
    const float y2 = y1 + m.item + m.gap;
    float right = right_edge;
    // Placed from the right edge backwards, so the last child ends the row and child order still
    // reads left to right.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->item->shown && it->item->placement == kCommandTrailing) {
        it->child->Arrange({right - t, y2, t, m.item});
        right -= t + m.gap;
      }
  } else {
    auto not_fill = [](const CommandBarItem& item) { return item.placement != kCommandFill; };
    // Fill items are never hidden here, and shown_width counts them at their minimum width. If
    // nothing more can be hidden, the row stays wider than the bar.
    while (shown_width() > r.width + kRowFitTolerance)
      if (!hide_one(not_fill)) break;
    const float y = r.y + m.top;
    // In one row the items take the bar's whole inner height, not the item size.
    const float h = std::max(0.0f, r.height - (m.top + m.bottom));
    float x = r.x + m.left;
    float right = right_edge;
    for (const Collected& c : items)
      if (c.item->shown && c.item->placement == kCommandLeading) {
        c.child->Arrange({x, y, m.item, h});
        x += m.item + m.gap;
      }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->item->shown && it->item->placement == kCommandTrailing) {
        right -= m.item;
        it->child->Arrange({right, y, m.item, h});
        right -= m.gap;
      }
    std::size_t fills = count_shown(kCommandFill);
    if (fills > 0) {
      // Here right already lies one gap before the first trailing item. In a width of 200 with one
      // leading and one trailing item, a single fill gets 162 - 38 = 124.
      float f = std::max(0.0f, (right - x - static_cast<float>(fills - 1) * m.gap) / static_cast<float>(fills));
      for (const Collected& c : items)
        if (c.item->shown && c.item->placement == kCommandFill) {
          c.child->Arrange({x, y, f, h});
          x += f + m.gap;
        }
    }
  }
  // An empty rectangle replaces the slot a hidden item may still hold from an earlier arrange.
  for (const Collected& c : items)
    if (!c.item->shown) c.child->Arrange({r.x, r.y, 0, 0});
}

}  // namespace vx::ui
