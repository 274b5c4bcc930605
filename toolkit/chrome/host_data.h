// Data that elements hand to their window or host: menu entries and menus, and the
// payload and event of an in-window drag, and the painter of its chip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

class Renderer;

// One menu entry. The text is the label, where "&" before a character marks
// the mnemonic and "&&" stands for a literal "&", optionally followed by a
// tab character and a shortcut text. An entry with id 0, no text, no
// children and no swatches is a separator; one with children opens a
// submenu; one with swatches shows a row of colour swatches, and choosing
// swatch k sends id + k.
struct MenuItem {
  MenuItem() = default;
  MenuItem(std::int32_t id_value, std::wstring text_value, std::vector<MenuItem> children_value = {},
           bool checked_value = false)
      : id(id_value), text(std::move(text_value)), children(std::move(children_value)), checked(checked_value) {}

  std::int32_t id = 0;  // the command id; 0 for separators and submenu openers
  std::wstring text;
  std::vector<MenuItem> children;
  bool checked = false;
  std::vector<Color> swatches;
  std::int32_t selected_swatch = -1;  // -1: none
  bool enabled = true;
  bool translate = true;  // the text passes through Translate before use
};

// One top-level menu of a menu bar: its title (with an "&" mnemonic) and items.
struct MenuSpec {
  std::wstring title;
  std::vector<MenuItem> items;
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
