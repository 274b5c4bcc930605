// Editing a one-line text field by code points. The text is never decoded
// and re-encoded: edits cut whole byte sequences, so bytes that do not form
// valid UTF-8 survive untouched, each counting as one code point exactly as
// the cell grid's decoder counts them.
#include "game/screen/text_field.h"

#include <algorithm>
#include <cstddef>

#include "game/screen/virtual_keys.h"

namespace Vesk {
namespace {

// Bytes of the sequence starting at `at`: its lead byte's length when the
// whole sequence fits in the text, else 1 (the decoder's "?").
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >> 5 == 6) {
    length = 2;
  } else if (lead >> 4 == 14) {
    length = 3;
  } else if (lead >> 3 == 30) {
    length = 4;
  }
  return at + length <= text.size() ? length : 1;
}

// Byte offset of code point `index` (the text's size at or past the end).
std::size_t ByteOffset(const std::string& text, std::int32_t index) {
  std::size_t at = 0;
  for (std::int32_t i = 0; i < index && at < text.size(); ++i) at += SequenceLength(text, at);
  return at;
}

}  // namespace

std::int32_t TextField::Length() const {
  std::int32_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += SequenceLength(text, at)) ++count;
  return count;
}

bool TextField::OnKey(std::uint32_t virtualKey) {
  const std::int32_t length = Length();
  caret = std::clamp(caret, 0, length);
  switch (virtualKey) {
    case Vk::Backspace:
      if (caret > 0) {
        const std::size_t from = ByteOffset(text, caret - 1);
        text.erase(from, SequenceLength(text, from));
        --caret;
      }
      return true;
    case Vk::Delete:
      if (caret < length) {
        const std::size_t from = ByteOffset(text, caret);
        text.erase(from, SequenceLength(text, from));
      }
      return true;
    case Vk::Home: caret = 0; return true;
    case Vk::End: caret = length; return true;
    case Vk::Left: caret = std::max(caret - 1, 0); return true;
    case Vk::Right: caret = std::min(caret + 1, length); return true;
    default: return false;
  }
}

void TextField::ScrollToCaret(std::int32_t width) {
  first = std::min(first, caret);
  if (width >= 1 && caret >= first + width) first = caret - width + 1;
  first = std::max(first, 0);
}

}  // namespace Vesk
