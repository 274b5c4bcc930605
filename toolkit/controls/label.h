// Four small display elements that take no input: the text label (one line
// with an ellipsis, word-wrapped, or in fixed digit cells), the compact label
// drawn as a badge, the icon glyph and the separator line.
#pragma once

#include <string>

#include "toolkit/element/element.h"
#include "toolkit/element/orientation.h"

namespace vx::ui {

class Label : public Element {
 public:
  explicit Label(std::wstring text);
  ~Label() override;

  // Nothing when unchanged; otherwise stores the text and re-measures, or
  // only repaints a label of fixed width that does not wrap.
  void SetText(std::wstring text);

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::wstring Text;
  // Word-wrapped, top-aligned paragraphs, wrapping at the offered width.
  bool Wrap = false;
  // Shown as given, without translation.
  bool Literal = false;
  // Drawn in fixed digit cells (timecodes, counters).
  bool Numeric = false;
};

class CompactLabel : public Element {
 public:
  // The text also becomes the accessible name.
  explicit CompactLabel(std::wstring text);
  ~CompactLabel() override;

  // Nothing when unchanged; otherwise stores the text and the accessible
  // name and re-measures, or only repaints a label of fixed width.
  void SetText(std::wstring text);
  // The width a compact label needs for the untranslated text.
  static float WidthForText(std::wstring_view text);

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::wstring Text;
  // The leading colour bar; alpha 0.01 or less takes the theme's badge colour.
  Color BadgeColor{0, 0, 0, 1};
  bool Bold = false;
};

class IconGlyph : public Element {
 public:
  // `icon` is static UTF-8 SVG text (not owned); `size` in DIPs before UI
  // scaling.
  IconGlyph(const char* icon, float size);
  ~IconGlyph() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  const char* Icon = nullptr;
  float GlyphSize = 0;
};

class Separator : public Element {
 public:
  explicit Separator(Orientation orientation);
  ~Separator() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  Orientation Direction;
  // Theme metric number of the length; -1 for the offered length.
  int LengthMetric = -1;
};

}  // namespace vx::ui
