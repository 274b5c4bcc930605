// Data that elements hand to their window or host: popup-menu entries and the
// payload and event of an in-window drag, and the painter of its chip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace vx::ui {

class Renderer;

// One menu entry. The text may carry a shortcut text after a tab character.
struct MenuItem {
  std::int32_t id = 0;
  std::wstring text;
  std::vector<MenuItem> children;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  std::int32_t extra_index = -1;  // -1: none
};

// Paints the chip of an in-window drag at a point (window DIPs).
using ChipPainter = std::function<void(Renderer&, Point)>;

// What an in-window drag carries.
struct DragPayload {
  std::wstring kind;
  std::shared_ptr<void> data;
  std::vector<std::wstring> files;  // file paths as UTF-16 text
  bool in_window = false;           // set by whoever starts the drag

  // Empty: no shared data and no files (a kind text alone carries nothing).
  bool IsEmpty() const { return !data && files.empty(); }
};

// A drag position as the element drag slots receive it.
struct DragEvent {
  Point point;                            // window DIPs
  const DragPayload* payload = nullptr;   // owned by the drag tracker
  std::uint32_t modifiers = 0;            // 1 Ctrl, 2 Shift, 4 Alt
};

}  // namespace vx::ui
