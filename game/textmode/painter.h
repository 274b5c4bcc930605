// The drawing context of one paint pass over a cell grid: the cell writes with
// their flag and layer-stamp rules, rectangles, panel shapes, the caret blink,
// the text puts, frames and boxes whose lines join, the widgets of the item
// forms, and rasterising the grid in either look.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/textmode/cell_grid.h"
#include "game/textmode/glyphs.h"
#include "toolkit/gpu/recorder/text_run.h"

namespace vx::ui {
class Renderer;
}

namespace Vesk {

struct Theme;
struct BoxStyle;
struct CellImageCache;

// Font selectors a painter carries; 1 (the theme's monospace font) until the
// shell has registered the families.
struct CellFonts {
  vx::ui::FontId textFont = 1;
  vx::ui::FontId eightWideFont = 1;
  std::uint32_t nineWideFont = 1;
};

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// State bits of a push button. Disabled wins: a disabled button is drawn
// neither focused nor pressed.
enum class ButtonState : std::uint32_t { None = 0, Default = 0x1, Focused = 0x2, Pressed = 0x4, Disabled = 0x8 };
constexpr ButtonState operator|(ButtonState a, ButtonState b) {
  return static_cast<ButtonState>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasState(ButtonState set, ButtonState bit) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(bit)) != 0;
}

// The state of a check box or option button.
struct ToggleState {
  bool checked = false;
  bool focused = false;
  bool enabled = true;
};

// Which mark DrawCheckMark draws.
enum class MarkKind : std::uint8_t { Check, Radio };

enum class FieldFocus : std::uint8_t { Unfocused, Focused };

enum class BarOrientation : std::uint8_t { Vertical = 0, Horizontal = 1 };

// Which font a label is drawn in: the text font or the eight-wide cell font.
enum class LabelFontKind : std::uint8_t { Text, Pixel };

// How DrawLabel lays its text out in its rectangle (always vertically centred).
struct LabelStyle {
  float size = 0;  // points
  TextAlign align = TextAlign::Left;
  bool bold = false;
  LabelFontKind font = LabelFontKind::Text;
};

// The classic rasteriser's passes over a row: backgrounds, glyphs drawn as
// shapes or tiles, then text and underlines. The modern row renderer runs
// the last two.
enum class RasterPass : std::uint8_t { Backgrounds = 0, Glyphs = 1, Text = 2 };

// Single or double box lines.
enum class LineWeight : std::uint8_t { Single = 1, Double = 2 };
// An active box has the double frame (classic) and the bold title (modern).
enum class BoxFocus : std::uint8_t { Inactive, Active };
enum class DropShadow : std::uint8_t { None, Cast };

// The program's logo: a NUL-terminated UTF-8 SVG document, view box 0 0 1024 1024.
const char* LogoSvg();

// Whether ClearArea fills with the light-shade pattern (classic look only).
enum class Shading : std::uint8_t { Plain, Shaded };

// True with motion off; else lit for the first 0.267 s of every 0.534 s of
// the clock.
bool CaretVisibleAt(double clock, bool motion);
// Seconds from clock to the caret's next edge (a multiple of 0.267 s), more
// than 0.
double NextCaretEdgeIn(double clock);

// Lets a frame leave out its cell writes and Renders while nothing that the
// cells show has changed: the kept passes of the last frame that wrote them
// stand for the frame, and its damage probe finds nothing in the grid.
class CellKeeper {
 public:
  // Asked at the start of a frame's cell writes with the revision of
  // everything they show. True (leave them out) when the renderer is probing
  // for damage, the frame before changed nothing on screen and the revision
  // is the one of the last frame that wrote them; otherwise the frame writes
  // its cells and its revision is noted.
  bool Keep(const vx::ui::Renderer& renderer, bool lastFrameUnchanged, std::uint64_t revision);
  // Whether a probed frame with this revision after an unchanged one would
  // keep the cells: the paint would change nothing the cells show.
  bool WouldKeep(bool lastFrameUnchanged, std::uint64_t revision) const {
    return lastFrameUnchanged && written_ && revision == revision_;
  }

 private:
  bool written_ = false;
  std::uint64_t revision_ = 0;
};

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
  // Has the text of the cells of rect (as written) drawn glyph by glyph,
  // apart from the text beside them: for text that changes by itself, such
  // as a clock, whose ever-new texts would otherwise each be laid out as
  // part of a new run and kept in the renderer's layout cache.
  void MarkOwnGlyphs(const CellRect& rect);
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

  // ---- Rasterising ----
  // Draws the cells written since the last Render (nothing while the grid is
  // not dirty) through the renderer, then clears the per-paint marks. Shade
  // tiles come from `images` through the sink its last Refresh was given.
  // During the renderer's damage probe it draws and records nothing: it
  // compares the grid with what the same Render of the last probed frame
  // found, keeps the grid for the next one, and reports the rectangle of the
  // cells that differ (all of the grid when the shapes or the grid's
  // placement differ) as probe damage. A frame drawn in a damaged region
  // (a caret's blink) rasterises only the rows and shapes that reach it.
  void Render();
  // After a damage probe in the same frame wrote the cells: draws the cells
  // and shapes the probe's Render of the same rank found (the n-th call of
  // a frame stands for its n-th Render), so that the frame's drawing need
  // not write them again. Nothing for a pass that wrote nothing.
  void RenderKept();
  // One pass of the classic look over one row.
  void RasterClassicRow(std::int32_t row, RasterPass pass);
  // The modern look: backgrounds in layers between the shapes, then the row
  // passes; clears the per-paint flags, the shapes and dirty.
  void RasterModern();
  void RasterModernRow(std::int32_t row, RasterPass pass);
  // One modern shape by its kind.
  void DrawShape(const PanelShape& shape);
  // A mark character as a shape centred in its cell rectangle (grid units).
  void DrawMarkGlyph(const Cell& cell, const vx::Rect& rect);

  // ---- Frames, rules and boxes whose lines join ----
  // Writes the box character for the requested arms, merged with the box
  // character a cell painted earlier in this frame holds. The modern look
  // colours lines from the theme (LineStrong for a double request, else Line).
  void PutBoxJoin(std::int32_t column, std::int32_t row, const Arms& arms, const CellStyle& style);
  // A frame on the outer cells of rect; nothing when rect is narrower or
  // lower than 2 cells.
  void DrawFrame(const CellRect& rect, const CellStyle& style, LineWeight weight);
  // A line of length cells right of (or below) the cell; an end that lands on
  // a crossing line becomes a T junction.
  void DrawHorizontalRule(std::int32_t column, std::int32_t row, std::int32_t length, const CellStyle& style,
                          LineWeight weight);
  void DrawVerticalRule(std::int32_t column, std::int32_t row, std::int32_t length, const CellStyle& style,
                        LineWeight weight);
  // Fills and frames rect with the title centred in its top edge; classic: a
  // drop shadow when asked; modern: a rounded box panel. Returns the inside.
  CellRect DrawBox(const CellRect& rect, std::string_view title, const BoxStyle& palette, BoxFocus focus,
                   DropShadow shadow);
  // DrawBox with the theme's dialog palette, active, with a shadow.
  CellRect DrawDialogBox(const CellRect& rect, std::string_view title);
  // Classic look: dims the cells under the drop shadow of a box at rect (two
  // columns right, one row down), keeping their characters.
  void DrawShadow(const CellRect& rect);

  // ---- Widgets of the item forms (each drawn every paint) ----
  // A push button of width cells with a centred "~"-marked label: classic, a
  // face with a half-block drop shadow (shifted right instead while pressed)
  // and focus triangles; modern, a flat rounded panel.
  void DrawMenuItem(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view label,
                    ButtonState state, const BoxStyle& palette);
  // A check box ("[X]") or option button ("( )") row of width cells, its mark
  // at columns column + 1 to column + 3 and its label from column + 5; returns
  // the column after the label.
  std::int32_t DrawCheckBox(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view label,
                            ToggleState state, const BoxStyle& palette);
  std::int32_t DrawRadioButton(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view label,
                               ToggleState state, const BoxStyle& palette);
  // Modern look: the drawn mark over three blank cells at column .. column + 2.
  void DrawCheckMark(std::int32_t column, std::int32_t row, ToggleState state, MarkKind kind,
                     const CellStyle& style);
  // A one-row text field (rect's first row) showing text from the code point
  // at scroll, with a block caret at code point caret while focused and lit.
  void DrawTextField(const CellRect& rect, std::string_view text, std::int32_t caret, std::int32_t scroll,
                     FieldFocus focus);
  // A meter of steps cells between brackets, filled to fraction, then the
  // value text one blank after it; returns the column after everything.
  std::int32_t DrawSlider(std::int32_t column, std::int32_t row, std::int32_t steps, float fraction,
                          std::string_view value, const CellStyle& style);
  // A scroll bar of length cells from (column, row) with arrows at both ends
  // and a thumb for the first of total items when visible fit; nothing when
  // length < 2.
  void DrawScrollBar(std::int32_t column, std::int32_t row, std::int32_t length, std::int32_t total,
                     std::int32_t visible, std::int32_t first, const BoxStyle& palette, BarOrientation orientation);
  // The three-cell close box on a frame's top edge; returns its cells.
  CellRect DrawCloseButton(const CellRect& frame, const BoxStyle& palette);
  // Draws the text straight through the renderer (not into the grid),
  // vertically centred in rect (grid units); nothing for an empty text or
  // without a renderer.
  void DrawLabel(std::string_view text, const vx::Rect& rect, const vx::Color& color, const LabelStyle& style);
  // The eight-wide cell font for pixel labels, else the text font.
  vx::ui::FontId LabelFont(LabelFontKind kind) const;

 private:
  // Writes codePoint in the foreground with the cell's own background, not
  // strong (shadows and frame marks that keep what lies below).
  void PutCellOnOwnBackground(std::int32_t column, std::int32_t row, std::uint32_t codePoint,
                              const vx::Color& foreground);
  // Text runs of a row: maximal runs of touched text cells in one
  // foreground (and, modern, one bar-text state), blanks inside included.
  void DrawTextRuns(std::int32_t row);
  void DrawClassicShadeRun(std::int32_t row, std::int32_t first, std::int32_t last, const Cell& cell);
  // The modern box lines of an arm-table character in the cell at column.
  void DrawModernBoxLines(std::int32_t column, std::int32_t row, const Cell& cell, const Arms& arms);
  // Height of a row in grid units.
  float RowHeight(std::int32_t row) const;
  // Render during a damage probe.
  void ComparePainted();
  // Whether a row's drawing may reach the frame's pixels: false only for a
  // frame drawn in a damaged region that neither the row nor the rows next
  // to it (a glyph may overhang its row) reach. Render leaves such rows out.
  bool RowReachesFrame(std::int32_t row) const;
  // The same for a modern shape, with two cells around it for its shadow.
  bool ShapeReachesFrame(const PanelShape& shape) const;
  // Clears the per-paint flags (and, modern, the shapes) and dirty.
  void EndRenderPass();
  void PutPackedCell(Cell& cell, std::uint32_t codePoint, std::uint32_t foreground, std::uint32_t background,
                     bool strong);
};

}  // namespace Vesk
