// The painter's draw-side layout cache: laid-out texts by layout key, bounded
// by insertion order.
#pragma once

#include <memory>

#include "platform/dwrite/dwrite.h"
#include "toolkit/painter/bounded_cache.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

class TextLayoutCache : public BoundedInsertionCache<TextLayoutKey, std::shared_ptr<dwrite::TextLayout>,
                                                     TextLayoutKeyHash> {};

// Sets the text locale, the reading direction of right-to-left text and the
// start/end alignment (start and end of the interface's direction) on a new
// layout.
void ApplyLayoutDirection(dwrite::TextLayout& layout, std::wstring_view text, std::int32_t halign);
// The rectangle that clips text overflowing its box by at most one line:
// enlarged by the overflow (shifted by the vertical alignment) and 1 DIP each
// way; the box itself otherwise.
Rect TextOverflowRect(const dwrite::TextLayout& layout, const Rect& rect, std::int32_t valign);

}  // namespace vx::ui
