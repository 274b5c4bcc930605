// The drawing context of one paint pass over a cell grid: the cell writes with
// their flag and layer-stamp rules, rectangles, panel shapes, the caret blink,
// and the text puts.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/textmode/cell_grid.h"
#include "toolkit/gpu/recorder/text_run.h"

namespace vx::ui {
class Renderer;
}

namespace Vesk {

struct Theme;
struct CellImageCache;

// Font selectors a painter carries; 1 (the theme's monospace font) until the
// shell has registered the families.
struct CellFonts {
  vx::ui::FontId textFont = 1;
  vx::ui::FontId eightWideFont = 1;
  std::uint32_t nineWideFont = 1;
};

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// Whether ClearArea fills with the light-shade pattern (classic look only).
enum class Shading : std::uint8_t { Plain, Shaded };

// Built per paint pass; points at objects the shell owns and keeps alive.
struct Painter {
  Painter(vx::ui::Renderer* renderer, const CellFonts* fonts, const Theme* theme, CellImageCache* images,
          CellGrid* grid, CellRect area, float cellScale, double clock, bool motion, bool crt);

  vx::ui::Renderer* renderer;
  const CellFonts* fonts;
  const Theme* theme;
  CellImageCache* images;
  CellGrid* grid;
  CellRect area;
  float cellScale;  // DIPs per grid unit
  double clock;     // seconds of the shell's clock
  bool motion;      // the caret blinks
  bool crt;

  // Writes one cell; outside the grid nothing happens (no flag, no dirty).
  void PutCell(std::int32_t column, std::int32_t row, std::uint32_t codePoint, const CellStyle& style);
  // Writes codePoint into every cell of rect; the modern look first drops each
  // cell's box bits and OnPanelFill.
  void FillRect(const CellRect& rect, const CellStyle& style, std::uint32_t codePoint);
  // Gives every cell of rect the style, keeping its code point.
  void Restyle(const CellRect& rect, const CellStyle& style);
  // Fills rect with the theme's screen style: spaces, or U+2591 when shaded in
  // the classic look.
  void ClearArea(const CellRect& rect, Shading shading);
  // Modern look: sets BarText on every cell of rect; does not set dirty.
  void MarkBarCells(const CellRect& rect);
  // Copies the UTF-8 help line into the grid; does not set dirty.
  void SetStatusHint(std::string_view text);
  // True with motion off; else lit for the first 0.267 s of every 0.534 s.
  bool CaretVisible() const;
  // Takes a point in grid units and does nothing; screens may call it freely.
  void AnnotatePoint(vx::Point point);
  // A rectangle of at most the given size centred in the area; an odd surplus
  // leaves the extra cell on the right and at the bottom.
  CellRect CenteredRect(std::int32_t width, std::int32_t height) const;
  // One device pixel in grid units.
  float PixelUnit() const;
  vx::Rect CellRectToPixels(const CellRect& rect) const;
  // Appends a shape, sets dirty, returns its index.
  std::int32_t AddShape(const PanelShape& shape);
  // Modern look: a Panel over rect, inset from the row edges, and OnPanelFill
  // on the cells whose background is fill. Classic look or an empty rect:
  // nothing, and the result has no meaning.
  std::int32_t AddPanelShape(const CellRect& rect, const vx::Color& fill, const vx::Color& border, float radius);

  // Puts the decoded UTF-8 text one cell per code point; returns column plus
  // the number of code points, counting cells outside the grid.
  std::int32_t PutText(std::int32_t column, std::int32_t row, std::string_view text, const CellStyle& style);
  // Rewrites a field of width cells with the text (cut to width) aligned in it.
  void PutTextAligned(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view text,
                      const CellStyle& style, TextAlign align);
  // Puts a "~"-marked label; returns column plus the shown code points.
  std::int32_t PutMarkup(std::int32_t column, std::int32_t row, std::string_view text, const CellStyle& normal,
                         const CellStyle& hotkey);
  // Puts the first-fit wrap of text into rect's rows; returns the number of
  // wrapped rows, also those below the rectangle.
  std::int32_t PutParagraph(const CellRect& rect, std::string_view text, const CellStyle& style);

 private:
  void PutPackedCell(Cell& cell, std::uint32_t codePoint, std::uint32_t foreground, std::uint32_t background,
                     bool strong);
};

}  // namespace Vesk
