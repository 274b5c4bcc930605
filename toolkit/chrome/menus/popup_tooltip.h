// The element a tooltip window shows: a framed box with the tooltip text
// wrapped to a fixed width in the theme's small text size, optionally led by
// a square thumbnail image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/element/element.h"

namespace vx::ui {

class PopupTooltip : public Element {
 public:
  // `image`: an RCDATA image resource id drawn as the thumbnail; 0 for none.
  // The text is final (already translated) and may hold line breaks.
  PopupTooltip(std::wstring text, std::uint32_t image);
  ~PopupTooltip() override;

  // Stores a different text (and makes it the accessible name) and asks for
  // measure, arrange and paint; an equal text changes nothing.
  void SetText(std::wstring text);
  const std::wstring& Text() const { return text_; }
  std::uint32_t Image() const { return image_; }

  // The side of the thumbnail in DIPs at the current interface size.
  static float ThumbnailSide();
  // The width the text wraps at: narrower by the thumbnail and its gap when
  // there is an image, never below 96 DIPs (times the interface size) then.
  float WrapWidth() const;
  // The text wrapped at WrapWidth in the small text size.
  std::vector<std::wstring> WrappedLines() const;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  std::wstring text_;
  std::uint32_t image_ = 0;
};

}  // namespace vx::ui
