// The state of a one-line text field that a form item binds: the UTF-8 text,
// the caret and the first shown column, both counted in code points, with
// the editing keys and the scroll that keeps the caret in view.
#pragma once

#include <cstdint>
#include <string>

namespace Vesk {

struct TextField {
  std::string text;        // UTF-8
  std::int32_t caret = 0;  // 0 to the text's code-point count
  std::int32_t first = 0;  // first shown code point

  // Clamps the caret into the text, then Backspace, Delete, Home, End, Left
  // and Right edit or move by whole code points and answer true (also when
  // nothing changes); every other key answers false.
  bool OnKey(std::uint32_t virtualKey);
  // Scrolls so that the caret lies inside a field of `width` cells.
  void ScrollToCaret(std::int32_t width);
  // Code points in the text, counted as the cell grid decodes them.
  std::int32_t Length() const;
};

}  // namespace Vesk
