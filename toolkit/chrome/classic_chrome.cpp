// The "win31" and "macintosh" chrome painters and their pixel-unit drawing.
#include "toolkit/chrome/classic_chrome.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Draws two flat, pixel-aligned looks from plain fills, outlines, bevels and small character
// bitmaps. A paint call snaps the rectangle, gathers theme, unit and arguments in a Frame, handles
// the surfaces and the kinds both looks share, and passes the rest to the look's own kind painter.
// The returned rectangle is the space left for content where a kind has a border to keep clear,
// and otherwise the bounds as given. Sizes are multiples of a whole pixel unit read from the UI
// scale at each call, and the layout answers use that same unit so that they agree with what is
// painted.
constexpr const char* kArrowUpRows[] = {"...#...", "..###..", ".#####.", "#######"};
constexpr const char* kArrowDownRows[] = {"#######", ".#####.", "..###..", "...#..."};
constexpr const char* kArrowLeftRows[] = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};
constexpr const char* kArrowRightRows[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
// One string per row, with '#' for a filled cell. The strings have to be as long as the width
// stated in the glyph, since drawing indexes them by that width.
constexpr const char* kCrossRows[] = {"#.....#", "##...##", ".##.##.", "..###..", ".##.##.", "##...##", "#.....#"};
constexpr const char* kCheckRows[] = {"......#", ".....##", "#...##.", "##.##..", ".###...", "..#...."};

// Half away from zero, as the snapping rules ask.
float RoundHalfAway(float v) { return std::round(v); }


// A negative n grows the rectangle, as the default ring of the Macintosh button uses. A small
// rectangle can come out with a negative size, so results are tested with HasArea or passed to
// helpers that skip empty areas.
Rect Inset(const Rect& r, float n) { return {r.x + n, r.y + n, r.width - 2 * n, r.height - 2 * n}; }

// A colour with almost no alpha counts as not given. With Or this means that a transparent Fill or
// Stroke selects the theme's colour instead of drawing nothing.
bool Present(const Color& c) { return c.a > 0.001f; }
Color Or(const Color& c, const Color& fallback) { return Present(c) ? c : fallback; }

// Plain fills skip empty rectangles so that no zero-area primitive is made.
void Fill(Renderer& renderer, const Rect& r, const Color& color) {
  if (HasArea(r)) renderer.FillRect(r, color);
}

// What every paint of both painters starts from.
struct Frame {
  // Theme and arguments are held by reference, so a Frame is good for the one paint call that
  // builds it and must not be stored.
  const Theme& theme;
  float p;
  Rect R;
  const ChromeElementArgs& a;

  bool Has(std::uint16_t flag) const { return (a.State & flag) != 0; }
  // Selected counts as pressed, so a toggled element keeps its pushed look after the button is
  // released.
  bool Down() const { return Has(kChromePressed) || Has(kChromeSelected); }
  // The glyph colour rule: disabled text when disabled.
  Color Glyph(const Color& c) const { return Has(kChromeDisabled) ? theme.TextDisabled : c; }
  const Color& D() const { return theme.Border; }
  const Color& L() const { return theme.FieldBackground; }
  const Color& F() const { return theme.WindowBackground; }
  const Color& S() const { return theme.Separator; }
};

// Surface: an optional fill and an outline of the stroke width in whole units.
Rect PaintPlainSurface(Renderer& renderer, const Frame& f) {
  if (Present(f.a.Fill)) Fill(renderer, f.R, f.a.Fill);
  // A width above zero never falls below one unit: 0.3 rounds to 0 and is raised to p, while 0
  // itself means no outline. The content is inset by this width even when the stroke colour is
  // absent, so the layout does not depend on colour.
  const float b = f.a.StrokeWidth > 0 ? std::max(RoundHalfAway(f.a.StrokeWidth), f.p) : 0.0f;
  if (b > 0 && Present(f.a.Stroke)) FillOutline(renderer, f.R, f.a.Stroke, b);
  return Inset(f.R, b);
}

Rect PaintField(Renderer& renderer, const Frame& f) {
  // The later tests win: disabled beats selected, and selected beats the caller's fill.
  Color colour = Or(f.a.Fill, f.L());
  if (f.Has(kChromeSelected)) colour = f.L();
  if (f.Has(kChromeDisabled)) colour = f.theme.ControlBackground;
  Fill(renderer, f.R, colour);
  FillOutline(renderer, f.R, f.D(), f.p);
  return Inset(f.R, f.p);
}

// Returns the inside of the outline. Callers for parts without content, such as thumbs and tracks,
// drop it and return their bounds.
Rect PaintBoxed(Renderer& renderer, const Frame& f, const Color& fill) {
  Fill(renderer, f.R, fill);
  FillOutline(renderer, f.R, f.D(), f.p);
  return Inset(f.R, f.p);
}

// The glyph-only and highlight kinds both painters draw alike.
bool PaintSharedKind(Renderer& renderer, ChromeElement kind, const Frame& f) {
  // True means the kind is dealt with, even if nothing was drawn, so the look's own painter does
  // not see it. A menu bar item without a selection takes that path.
  const ChromeElementArgs& a = f.a;
  const Rect& R = f.R;
  switch (kind) {
    case ChromeElement::CheckMark:
      // A check box is marked with the cross, while MenuCheck further down uses the tick. The mark
      // takes the theme's text colour and ignores the caller's stroke.
      DrawPixelGlyph(renderer, kCrossGlyph, R, f.Glyph(f.theme.Text));
      return true;
    case ChromeElement::RadioDot:
      // The radius is a quarter of the shorter side, so a 16 unit box gets a dot 8 across.
      renderer.FillCircle({R.x + R.width / 2, R.y + R.height / 2}, 0.25f * std::min(R.width, R.height),
                          f.Glyph(f.theme.Text));
      return true;
    case ChromeElement::EditArea:
      Fill(renderer, R, Or(a.Fill, f.theme.SelectionBackground));
      return true;
    case ChromeElement::Disclosure:
    case ChromeElement::SubmenuArrow:
      // Directions 3, 4 and 5 point up, down and left; other values point right.
      DrawPixelGlyph(renderer, ArrowGlyph(ArrowElementForDirection(a.Direction)), R,
                     f.Glyph(Or(a.Stroke, f.theme.Text)));
      return true;
    case ChromeElement::CloseGlyph:
      // Two units of margin keep the cross off the edges of its button.
      DrawPixelGlyph(renderer, kCrossGlyph, Inset(R, 2 * f.p), f.Glyph(Or(a.Stroke, f.theme.Text)));
      return true;
    case ChromeElement::MenuBar:
      if (f.Has(kChromeSelected) && Present(a.Fill)) Fill(renderer, R, a.Fill);
      return true;
    case ChromeElement::MenuHighlight:
      if (Present(a.Fill)) Fill(renderer, R, a.Fill);
      return true;
    case ChromeElement::MenuCheck:
      DrawPixelGlyph(renderer, kCheckGlyph, R, f.Glyph(Or(a.Stroke, f.theme.Text)));
      return true;
    default:
      return false;
  }
}

// Both painters snap, skip a rectangle empty both ways (or not finite), and
// paint kinds above the last as a surface returning the rectangle unchanged.
// The radius, inset and elevation are not theirs to read, and the stroke
// width only a surface's, so none of them stops a paint.
Rect PaintClassic(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& a,
                  Rect (*paint_kind)(Renderer&, ChromeElement, const Frame&)) {
  if (!IsFinite(a.Bounds)) return a.Bounds;
  const Frame f{CurrentTheme(), ClassicPixelUnit(), SnapRectToWholeUnits(a.Bounds), a};
  // Both sides have to vanish. A rectangle flat in one direction goes on, so that it still gets
  // the return value of its kind; the fill helpers skip the empty parts.
  if (f.R.width <= 0 && f.R.height <= 0) return a.Bounds;
  // The comparison depends on DisabledOverlay being the last kind with a look of its own. A kind
  // added after it would be painted as a plain surface.
  if (static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(ChromeElement::DisabledOverlay)) {
    PaintPlainSurface(renderer, f);
    return a.Bounds;
  }
  // A panel is the surface case whose inset rectangle is handed back to the caller.
  if (kind == ChromeElement::Panel) return PaintPlainSurface(renderer, f);
  if (PaintSharedKind(renderer, kind, f)) return a.Bounds;
  return paint_kind(renderer, kind, f);
}

// ---- Macintosh ----

// A window or popup body with its hard one-unit shadow at the right and bottom.
Rect PaintMacWindow(Renderer& renderer, const Frame& f, bool shadow_always) {
  const Rect& R = f.R;
  const float p = f.p;
  // The body gives up one unit at the right and bottom for the shadow. At unit 1, a 100 by 60
  // window has a 99 by 59 body, and the outline takes one more unit on each side of it. That
  // matches the frame insets of 1, 1, 2, 2 in kMacintoshAnswers.
  const Rect body{R.x, R.y, std::max(R.width - p, 0.0f), std::max(R.height - p, 0.0f)};
  if (shadow_always || (R.width > p && R.height > p)) {
    // Both shadow strips start one unit in from the top and left, so the top right and bottom left
    // corners stay bare and the shadow looks offset.
    Fill(renderer, {R.x + body.width, R.y + p, p, body.height}, f.D());
    Fill(renderer, {R.x + p, R.y + body.height, body.width, p}, f.D());
  }
  Fill(renderer, body, Or(f.a.Fill, f.L()));
  FillOutline(renderer, body, f.D(), p);
  return Inset(body, p);
}

// Alpha is left out, so the caller tests it separately. The tolerance of 0.02 is about 5 steps of
// 255 and absorbs rounding in theme colours.
bool SameRgb(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) <= 0.02f && std::fabs(a.g - b.g) <= 0.02f && std::fabs(a.b - b.b) <= 0.02f;
}

Rect PaintMacKind(Renderer& renderer, ChromeElement kind, const Frame& f) {
  const ChromeElementArgs& a = f.a;
  const Rect& R = f.R;
  const float p = f.p;
  const Rect rect = a.Bounds;
  switch (kind) {
    case ChromeElement::Window:
      return PaintMacWindow(renderer, f, false);
    case ChromeElement::PopupFrame:
      return PaintMacWindow(renderer, f, true);
    case ChromeElement::Card:
    case ChromeElement::Button: {
      // The radius follows the shorter side: a button 20 high gets 6.
      const float r = 0.3f * std::min(R.width, R.height);
      const Color face = Or(a.Fill, f.L());
      renderer.FillRoundedRect(R, r, face);
      // A face filled with the border colour shows no separate outline.
      if (!(face.a > 0.95f && SameRgb(face, f.D()))) {
        const Rect q = Inset(R, p / 2);
        if (HasArea(q)) renderer.StrokeRoundedRect(q, r, f.D(), p);
      }
      // This ring lies outside the snapped rectangle, so a default button needs free room around
      // it. The content rectangle below does not change with it.
      if (f.Has(kChromeDefault)) renderer.StrokeRoundedRect(Inset(R, -2 * p), r + 2 * p, f.D(), 2 * p);
      return Inset(R, 2 * p);
    }
    case ChromeElement::Field:
      return PaintField(renderer, f);
    case ChromeElement::FocusRing: {
      const Rect q = Inset(R, p);
      if (HasArea(q)) renderer.StrokeRoundedRect(q, 0.3f * std::min(q.width, q.height), Or(a.Stroke, f.D()), 2 * p);
      return rect;
    }
    case ChromeElement::Separator: {
      const Color c = Or(a.Stroke, f.D());
      if (a.Direction == 2) {
        // Adding half a unit puts the line in the middle of a whole unit. With R.x 10 and width 5
        // the centre 12.5 rounds to 13, and at unit 1 the line sits at 13.5, between 13 and 14.
        const float x = RoundHalfAway(R.x + R.width / 2) + p / 2;
        renderer.DrawDashedLine({x, R.y}, {x, R.y + R.height}, c, p, p, 0, 0);
      } else if (a.Direction == 1) {
        const float y = RoundHalfAway(R.y + R.height / 2) + p / 2;
        renderer.DrawDashedLine({R.x, y}, {R.x + R.width, y}, c, p, p, 0, 0);
      } else if (Present(a.Fill)) {
        Fill(renderer, R, a.Fill);
      }
      return rect;
    }
    case ChromeElement::ArrowUp:
    case ChromeElement::ArrowDown:
    case ChromeElement::ArrowLeft:
    case ChromeElement::ArrowRight: {
      // Disabled is tested first, then pressed, and just then the caller's stroke. A pressed arrow
      // turns to the field colour, in keeping with the pressed scroll buttons that this look
      // reports as accented.
      const Color c = f.Has(kChromeDisabled) ? f.theme.TextDisabled : f.Down() ? f.L() : Or(a.Stroke, f.theme.Text);
      DrawPixelGlyph(renderer, ArrowGlyph(kind), R, c);
      return rect;
    }
    case ChromeElement::ScrollThumb:
      PaintBoxed(renderer, f, Or(a.Fill, f.L()));
      return rect;
    case ChromeElement::ScrollTrack:
      renderer.FillPattern(R, 0, f.D(), f.L(), p);
      FillOutline(renderer, R, f.D(), p);
      return rect;
    case ChromeElement::SliderTrack:
    case ChromeElement::SliderThumb:
    case ChromeElement::ProgressTrack:
      // These three take the field colour whatever Fill the caller passes.
      PaintBoxed(renderer, f, f.L());
      return rect;
    case ChromeElement::ProgressFill:
      Fill(renderer, R, f.D());
      return rect;
    case ChromeElement::Tab:
      if (Present(a.Fill)) Fill(renderer, R, a.Fill);
      FillOutline(renderer, R, f.D(), p);
      // Painting the fill over one edge of the outline opens the tab towards its page: the bottom
      // edge for direction 3, the top edge otherwise. The strip stops one unit short at both ends
      // so that the side lines stay whole.
      if (Present(a.Fill)) {
        const float y = a.Direction == 3 ? R.y + R.height - p : R.y;
        Fill(renderer, {R.x + p, y, std::max(R.width - 2 * p, 0.0f), p}, a.Fill);
      }
      return rect;
    case ChromeElement::Caret:
      Fill(renderer, R, Or(a.Fill, f.D()));
      return rect;
    case ChromeElement::Tooltip:
      return PaintBoxed(renderer, f, Or(a.Fill, f.L()));
    case ChromeElement::Caption:
      // An active caption shows the pattern and ignores Fill. The title needs a plain patch behind
      // it to be readable, which is why this look asks for a title backdrop and CaptionTitle fills
      // one.
      if (f.Has(kChromeActive))
        renderer.FillPattern(R, 3, f.D(), f.L(), p);
      else
        Fill(renderer, R, Or(a.Fill, f.L()));
      FillOutline(renderer, R, f.D(), p);
      return Inset(R, p);
    case ChromeElement::CaptionClose:
    case ChromeElement::CaptionMinimize:
    case ChromeElement::CaptionMaximize:
    case ChromeElement::CaptionRestore: {
      // The box is a square one unit inside the shorter side, centred in the button. At unit 1 a
      // button of 4 or less leaves too little for an outline with an inside, so nothing is drawn.
      const float s = std::min(R.width, R.height) - 2 * p;
      if (s <= 2 * p) return rect;
      const bool down = f.Down();
      const Color c = f.Has(kChromeDisabled) ? f.theme.TextDisabled : down ? f.theme.TextOnAccent : Or(a.Stroke, f.D());
      const Rect box{R.x + R.width / 2 - s / 2, R.y + R.height / 2 - s / 2, s, s};
      Fill(renderer, box, down ? f.D() : f.L());
      FillOutline(renderer, box, c, p);
      if (kind == ChromeElement::CaptionMaximize || kind == ChromeElement::CaptionRestore) {
        // The zoom box has a second square in its top left part. A 13 unit button gives s = 11 and
        // m = 5.5; maximize and restore look the same.
        const float m = std::max(s / 2, 2 * p);
        FillOutline(renderer, {box.x + p, box.y + p, m, m}, c, p);
      }
      return rect;
    }
    case ChromeElement::CaptionTitle:
      Fill(renderer, R, Or(a.Fill, f.L()));
      return rect;
    case ChromeElement::DisabledOverlay:
      // The pattern's second colour is transparent, so the element beneath stays visible between
      // the filled cells and looks dimmed.
      renderer.FillPattern(R, 0, Or(a.Fill, f.L()), Color{0, 0, 0, 0}, p);
      return rect;
    default:  // the window-menu button: the look has none
      return rect;
  }
}

// ---- Win31 ----

// Light and dark of a raised face, swapped when it is pushed in.
void Bevel(Renderer& renderer, const Frame& f, const Rect& r, bool sunken, const Color& face) {
  // When sunken, the separator colour moves to the top and left, and the bottom and right take the
  // face colour, so those two edges disappear into the face instead of turning light.
  FillBevel(renderer, r, sunken ? f.S() : f.L(), sunken ? face : f.S(), f.p);
}

void PaintWin31FocusRing(Renderer& renderer, const Frame& f) {
  const Rect& R = f.R;
  const float p = f.p;
  const Color c = Or(f.a.Stroke, f.theme.Text);
  // Dots of one unit with one unit between them: a width of 7 gives dots at 0, 2, 4 and 6. The
  // small tolerance keeps rounding errors from dropping the last one.
  for (float x = R.x; x + p <= R.x + R.width + 0.001f; x += 2 * p) {
    Fill(renderer, {x, R.y, p, p}, c);
    Fill(renderer, {x, R.y + R.height - p, p, p}, c);
  }
  // The columns start one unit below the top row and end above the bottom row, so no dot is
  // painted twice at a corner.
  for (float y = R.y + p; y + p <= R.y + R.height - p + 0.001f; y += 2 * p) {
    Fill(renderer, {R.x, y, p, p}, c);
    Fill(renderer, {R.x + R.width - p, y, p, p}, c);
  }
}

void PaintWin31Tab(Renderer& renderer, const Frame& f) {
  const float p = f.p;
  const bool selected = f.Has(kChromeSelected);
  // An unselected tab begins two units lower, which makes the selected one stand out above its
  // neighbours.
  const float lift = selected ? 0 : 2 * p;
  const Rect t{f.R.x, f.R.y + lift, f.R.width, f.R.height - lift};
  // The pieces below subtract up to 4 units from the width and 2 from the height; smaller tabs are
  // skipped rather than drawn with parts missing.
  if (t.width <= 6 * p || t.height <= 4 * p) return;
  if (Present(f.a.Fill)) Fill(renderer, t, f.a.Fill);
  // The top line stops two units from either end and a single cell steps down to each side line,
  // which gives the cut corners.
  Fill(renderer, {t.x + 2 * p, t.y, t.width - 4 * p, p}, f.D());
  Fill(renderer, {t.x + p, t.y + p, p, p}, f.D());
  Fill(renderer, {t.x + t.width - 2 * p, t.y + p, p, p}, f.D());
  Fill(renderer, {t.x, t.y + 2 * p, p, t.height - 2 * p}, f.D());
  Fill(renderer, {t.x + t.width - p, t.y + 2 * p, p, t.height - 2 * p}, f.D());
  // Inside the outline, the top and left get the light line and the right gets the dark one, so
  // the tab looks raised.
  Fill(renderer, {t.x + 2 * p, t.y + p, t.width - 4 * p, p}, f.L());
  Fill(renderer, {t.x + p, t.y + 2 * p, p, t.height - 2 * p}, f.L());
  Fill(renderer, {t.x + t.width - 2 * p, t.y + 2 * p, p, t.height - 2 * p}, f.S());
  // The line along the bottom separates an unselected tab from the page; the selected tab goes
  // without it and runs into the page.
  if (!selected) Fill(renderer, {t.x, t.y + t.height - p, t.width, p}, f.D());
}

void PaintWin31CaptionButton(Renderer& renderer, ChromeElement kind, const Frame& f) {
  const Rect& R = f.R;
  const float p = f.p;
  const Color g = f.Glyph(f.D());
  Fill(renderer, R, f.F());
  FillOutline(renderer, R, f.D(), p);
  Bevel(renderer, f, Inset(R, p), f.Down(), f.F());
  // Three units are the outline, the bevel and one unit of free space. An 18 unit button leaves 12
  // for the glyph; one too small for that keeps its face but gets no glyph.
  const Rect area = Inset(R, 3 * p);
  if (!HasArea(area)) return;
  switch (kind) {
    case ChromeElement::CaptionClose:
      DrawPixelGlyph(renderer, kCrossGlyph, area, g);
      break;
    case ChromeElement::CaptionMinimize:
      DrawPixelGlyph(renderer, kArrowDownGlyph, area, g);
      break;
    case ChromeElement::CaptionMaximize:
      DrawPixelGlyph(renderer, kArrowUpGlyph, area, g);
      break;
    case ChromeElement::CaptionRestore: {
      // The up arrow takes the upper half and the down arrow the lower half, with at least one
      // unit for each.
      const float e = std::max(area.height / 2, p);
      DrawPixelGlyph(renderer, kArrowUpGlyph, {area.x, area.y, area.width, e}, g);
      DrawPixelGlyph(renderer, kArrowDownGlyph, {area.x, area.y + e, area.width, e}, g);
      break;
    }
    default: {  // the window-menu bar
      const float m = area.y + area.height / 2;
      Fill(renderer, {area.x, m - p, area.width, 2 * p}, g);
      FillOutline(renderer, {area.x, m - 2 * p, area.width, 4 * p}, g, p);
      break;
    }
  }
}

Rect PaintWin31Kind(Renderer& renderer, ChromeElement kind, const Frame& f) {
  const ChromeElementArgs& a = f.a;
  const Rect& R = f.R;
  const float p = f.p;
  const Rect rect = a.Bounds;
  switch (kind) {
    case ChromeElement::Window: {
      // A partly transparent fill is laid down alone, without frame or inset, because the opaque
      // frame colours would cover what should show through. A fully opaque or absent fill gets the
      // frame.
      if (a.Fill.a > 0.001f && a.Fill.a < 0.999f) {
        Fill(renderer, R, a.Fill);
        return R;
      }
      Fill(renderer, R, f.F());
      FillOutline(renderer, R, f.D(), p);
      const Rect inner = Inset(R, p);
      // Too small for the rest of the frame, so just the outer line is drawn and its inside
      // returned.
      if (!(inner.width > 4 * p && inner.height > 4 * p)) return inner;
      // The frame is one unit of border, two of window colour and one of border again, 4 in all as
      // in kWin31Answers. A 100 by 60 window at unit 1 leaves 92 by 52.
      FillOutline(renderer, inner, f.F(), 2 * p);
      FillOutline(renderer, Inset(R, 3 * p), f.D(), p);
      Fill(renderer, Inset(R, 4 * p), Or(a.Fill, f.L()));
      return Inset(R, 4 * p);
    }
    case ChromeElement::Card:
    case ChromeElement::Button: {
      const bool sunken = kind == ChromeElement::Button || f.Down();
      Rect b = R;
      // The default mark is an extra border line, and the rest moves in by one unit. The content
      // then starts 3 units from the edge instead of 2, so it shifts when an element becomes the
      // default.
      if (f.Has(kChromeDefault)) {
        FillOutline(renderer, R, f.D(), p);
        b = Inset(R, p);
        if (!HasArea(b)) return rect;
      }
      const Color face = Or(a.Fill, f.F());
      Fill(renderer, b, face);
      FillOutline(renderer, b, f.D(), p);
      Bevel(renderer, f, Inset(b, p), sunken, face);
      return Inset(b, 2 * p);
    }
    case ChromeElement::Field:
      return PaintField(renderer, f);
    case ChromeElement::PopupFrame:
      return PaintBoxed(renderer, f, Or(a.Fill, f.F()));
    case ChromeElement::FocusRing:
      PaintWin31FocusRing(renderer, f);
      return rect;
    case ChromeElement::Separator: {
      const Color c = Or(a.Stroke, f.S());
      // A dark line with a light one beside it looks like a groove. The pair starts at the left or
      // top edge, not at the centre, and is two units thick whatever the rectangle's size.
      if (a.Direction == 2) {
        Fill(renderer, {R.x, R.y, p, R.height}, c);
        Fill(renderer, {R.x + p, R.y, p, R.height}, f.L());
      } else if (a.Direction == 1) {
        Fill(renderer, {R.x, R.y, R.width, p}, c);
        Fill(renderer, {R.x, R.y + p, R.width, p}, f.L());
      } else if (Present(a.Fill)) {
        Fill(renderer, R, a.Fill);
      }
      return rect;
    }
    case ChromeElement::ArrowUp:
    case ChromeElement::ArrowDown:
    case ChromeElement::ArrowLeft:
    case ChromeElement::ArrowRight:
      // Neither the stroke colour nor the pressed state changes the arrow in this look; disabled
      // is the one state that recolours it.
      DrawPixelGlyph(renderer, ArrowGlyph(kind), R, f.Glyph(f.theme.Text));
      return rect;
    case ChromeElement::ScrollThumb: {
      const Color face = Or(a.Fill, f.F());
      Fill(renderer, R, face);
      FillOutline(renderer, R, f.D(), p);
      Bevel(renderer, f, Inset(R, p), f.Down(), face);
      return rect;
    }
    case ChromeElement::ScrollTrack:
      renderer.FillPattern(R, 0, f.L(), f.F(), p);
      return rect;
    case ChromeElement::SliderTrack:
    case ChromeElement::ProgressTrack:
      PaintBoxed(renderer, f, Or(a.Fill, f.S()));
      // Dark comes first here, so the track looks cut in, while the slider thumb below passes
      // light first and looks raised.
      FillBevel(renderer, Inset(R, p), f.S(), f.L(), p);
      return rect;
    case ChromeElement::SliderThumb:
      PaintBoxed(renderer, f, Or(a.Fill, f.F()));
      FillBevel(renderer, Inset(R, p), f.L(), f.S(), p);
      return rect;
    case ChromeElement::ProgressFill:
      Fill(renderer, R, f.theme.Accent);
      return rect;
    case ChromeElement::Tab:
      PaintWin31Tab(renderer, f);
      return rect;
    case ChromeElement::Caret:
      Fill(renderer, R, Or(a.Fill, f.theme.Text));
      return rect;
    case ChromeElement::Tooltip:
      return PaintBoxed(renderer, f, Or(a.Fill, f.L()));
    case ChromeElement::Caption:
      // The caller's fill wins over the active state; without one, the accent colour marks the
      // active window.
      Fill(renderer, R, Or(a.Fill, f.Has(kChromeActive) ? f.theme.Accent : f.theme.CaptionBackground));
      FillOutline(renderer, R, f.D(), p);
      Fill(renderer, {R.x, R.y + R.height - p, R.width, p}, f.D());
      return Inset(R, p);
    case ChromeElement::CaptionClose:
    case ChromeElement::CaptionMinimize:
    case ChromeElement::CaptionMaximize:
    case ChromeElement::CaptionRestore:
    case ChromeElement::CaptionMenu:
      PaintWin31CaptionButton(renderer, kind, f);
      return rect;
    case ChromeElement::CaptionTitle:
      Fill(renderer, R, Or(a.Fill, f.theme.Accent));
      return rect;
    case ChromeElement::DisabledOverlay:
      renderer.FillPattern(R, 0, Or(a.Fill, f.F()), Color{0, 0, 0, 0}, p);
      return rect;
    default:
      return rect;
  }
}

// The slot answers of a classic look; sizes in pixel units.
struct ClassicAnswers {
  // Plain values, so that one painter class serves both looks. They must be kept in step with the
  // borders the kind painters draw, or content would overlap a frame or leave a gap.
  bool hides_idle_scroll_bars;
  float pressed_offset;
  ChromeInsets popup_insets;
  ChromeInsets frame_insets;
  CaptionStyle caption;  // insets of one unit
  bool inverts_pressed_controls;
};

constexpr ClassicAnswers kMacintoshAnswers{
    .hides_idle_scroll_bars = true,
    .pressed_offset = 0,
    .popup_insets = {0, 0, 1, 1},
    .frame_insets = {1, 1, 2, 2},
    .caption = {.HasWindowMenu = false, .CloseAtLeft = true, .HasMinimize = false, .HasMaximize = true,
                .CloseAtRight = false, .CenterTitle = true, .TitleBackdrop = true, .TitlePadding = 0,
                .Insets = {1, 1, 1, 1}},
    .inverts_pressed_controls = true};

constexpr ClassicAnswers kWin31Answers{
    .hides_idle_scroll_bars = false,
    .pressed_offset = 1,
    .popup_insets = {0, 0, 0, 0},
    .frame_insets = {4, 4, 4, 4},
    .caption = {.HasWindowMenu = true, .CloseAtLeft = false, .HasMinimize = true, .HasMaximize = true,
                .CloseAtRight = false, .CenterTitle = true, .TitleBackdrop = false, .TitlePadding = 0,
                .Insets = {1, 1, 1, 1}},
    .inverts_pressed_controls = false};

ChromeInsets Scaled(const ChromeInsets& in, float p) {
  return {in.left * p, in.top * p, in.right * p, in.bottom * p};
}

using PaintKindFn = Rect (*)(Renderer&, ChromeElement, const Frame&);

// A classic look: its kind painter and its answers, sized by the pixel unit
// at each call so that a change of the UI scale shows at the next layout.
class ClassicChromePainter final : public ChromePainter {
 public:
  // The answers are kept by reference and have to outlive the painter; the constants above do.
  ClassicChromePainter(PaintKindFn paint_kind, const ClassicAnswers& answers)
      : paint_kind_(paint_kind), answers_(answers) {}

  Rect Paint(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& args) override {
    return PaintClassic(renderer, kind, args, paint_kind_);
  }
  // The same answer is given for any argument.
  bool UsesFixedScrollThumb(float) override { return true; }
  bool HidesIdleScrollBars() override { return answers_.hides_idle_scroll_bars; }
  Point PressedContentOffset() override {
    // Both axes move alike. At unit 2, pressed content shifts by 2 in the Win31 look and stays put
    // in the Macintosh look.
    const float offset = answers_.pressed_offset * ClassicPixelUnit();
    return {offset, offset};
  }
  ChromeInsets PopupInsets() override { return Scaled(answers_.popup_insets, ClassicPixelUnit()); }
  ChromeInsets FrameInsets() override { return Scaled(answers_.frame_insets, ClassicPixelUnit()); }
  CaptionStyle CaptionStyleOf() override {
    // Works on a copy because the constant holds unscaled units; scaling it in place would add up
    // from call to call.
    CaptionStyle style = answers_.caption;
    style.Insets = Scaled(style.Insets, ClassicPixelUnit());
    return style;
  }
  bool UsesStateColours() override { return false; }
  bool InvertsPressedControls() override { return answers_.inverts_pressed_controls; }
  bool IsClassic() override { return true; }
  bool SquareScrollThumb() override { return true; }
  // Shares its flag with HidesIdleScrollBars, just as AccentPressedScrollButtons shares one with
  // InvertsPressedControls, so changing a flag changes two answers.
  bool HidesUnscrollableScrollBars() override { return answers_.hides_idle_scroll_bars; }
  bool AccentPressedScrollButtons() override { return answers_.inverts_pressed_controls; }

 private:
  PaintKindFn paint_kind_;
  const ClassicAnswers& answers_;
};

}  // namespace

// Width and height come first and must match the rows: too large a number would read past the
// strings or the row array.
const PixelGlyph kArrowUpGlyph{7, 4, kArrowUpRows};
const PixelGlyph kArrowDownGlyph{7, 4, kArrowDownRows};
const PixelGlyph kArrowLeftGlyph{4, 7, kArrowLeftRows};
const PixelGlyph kArrowRightGlyph{4, 7, kArrowRightRows};
const PixelGlyph kCrossGlyph{7, 7, kCrossRows};
const PixelGlyph kCheckGlyph{7, 6, kCheckRows};

std::shared_ptr<ChromePainter> MakeWin31ChromePainter() {
  return std::make_shared<ClassicChromePainter>(PaintWin31Kind, kWin31Answers);
}
std::shared_ptr<ChromePainter> MakeMacintoshChromePainter() {
  return std::make_shared<ClassicChromePainter>(PaintMacKind, kMacintoshAnswers);
}

// Scale 1.25 gives 1 and 1.5 gives 2. The floor of 1 keeps lines from vanishing at small scales.
float ClassicPixelUnit() { return std::max(RoundHalfAway(UiScale()), 1.0f); }

// Rounds the edges rather than the size, so rectangles that touch still touch afterwards. An x of
// 0.4 with width 10.3 ends at 10.7 and becomes 0 to 11, and a neighbour starting at 10.7 also
// starts at 11. A negative size becomes 0.
Rect SnapRectToWholeUnits(const Rect& rect) {
  const float x = RoundHalfAway(rect.x);
  const float y = RoundHalfAway(rect.y);
  return {x, y, std::max(RoundHalfAway(rect.x + rect.width) - x, 0.0f),
          std::max(RoundHalfAway(rect.y + rect.height) - y, 0.0f)};
}

void DrawPixelGlyph(Renderer& renderer, const PixelGlyph& glyph, const Rect& rect, const Color& color) {
  if (glyph.width <= 0 || glyph.height <= 0 || !glyph.rows || !(color.a > 0.001f)) return;
  const Rect r = SnapRectToWholeUnits(rect);
  if (!HasArea(r)) return;
  // Starts at the pixel unit and goes down in whole steps until the glyph fits. A 7 by 7 glyph at
  // unit 3 needs 21, so in a 16 unit square it drops to 2 and takes 14. At 1 it is drawn even if
  // it sticks out of the rectangle.
  float s = ClassicPixelUnit();
  while (s > 1 && (glyph.width * s > r.width || glyph.height * s > r.height)) s -= 1;
  // Rounding the origin keeps the cells on whole units when the space left over is odd.
  const float ox = RoundHalfAway(r.x + (r.width - glyph.width * s) / 2);
  const float oy = RoundHalfAway(r.y + (r.height - glyph.height * s) / 2);
  for (std::int32_t row = 0; row < glyph.height; ++row) {
    const char* cells = glyph.rows[row];
    std::int32_t c = 0;
    while (c < glyph.width) {
      if (cells[c] != '#') {
        ++c;
        continue;
      }
      // Neighbouring filled cells are joined into one rectangle, so "##...##" costs two fills
      // instead of four.
      std::int32_t n = 1;
      while (c + n < glyph.width && cells[c + n] == '#') ++n;
      renderer.FillRect({ox + c * s, oy + row * s, n * s, s}, color);
      c += n;
    }
  }
}

void FillOutline(Renderer& renderer, const Rect& r, const Color& color, float t) {
  if (!(r.width > 0) || !(r.height > 0) || !(t > 0) || !(color.a > 0.001f)) return;
  renderer.FillRect({r.x, r.y, r.width, t}, color);
  // Top and bottom run the full width and the sides fill the height between them, so a translucent
  // colour is not doubled at the corners when both sides of the rectangle are at least 2 * t. A 10
  // by 6 outline of thickness 1 has sides 4 high. If the height is t or less, the top strip alone
  // is drawn.
  if (r.height > t) renderer.FillRect({r.x, r.y + r.height - t, r.width, t}, color);
  if (r.height - 2 * t > 0) {
    renderer.FillRect({r.x, r.y + t, t, r.height - 2 * t}, color);
    renderer.FillRect({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, color);
  }
}

void FillBevel(Renderer& renderer, const Rect& r, const Color& light, const Color& dark, float t) {
  // Without room for two edges in both directions nothing is drawn. The test is written so that a
  // size that is not a number fails it as well.
  if (!(2 * t < r.width) || !(2 * t < r.height) || !(t > 0)) return;
  if (light.a > 0.001f) {
    renderer.FillRect({r.x, r.y, r.width - t, t}, light);
    renderer.FillRect({r.x, r.y + t, t, r.height - 2 * t}, light);
  }
  if (dark.a > 0.001f) {
    // The dark edges own the top right and bottom left corners, and the light strips stop short of
    // them. For 10 by 6 at thickness 1, light covers 9 + 4 cells and dark 6 + 9, which is the
    // whole border of 28 without overlap.
    renderer.FillRect({r.x + r.width - t, r.y, t, r.height}, dark);
    renderer.FillRect({r.x, r.y + r.height - t, r.width - t, t}, dark);
  }
}

// A kind that is no arrow gets the right arrow, so the result is a usable glyph for any input.
const PixelGlyph& ArrowGlyph(ChromeElement kind) {
  switch (kind) {
    case ChromeElement::ArrowUp: return kArrowUpGlyph;
    case ChromeElement::ArrowDown: return kArrowDownGlyph;
    case ChromeElement::ArrowLeft: return kArrowLeftGlyph;
    default: return kArrowRightGlyph;
  }
}

// Separators read the same direction field with 1 for horizontal and 2 for vertical; those values,
// like unknown ones, give the right arrow here.
ChromeElement ArrowElementForDirection(std::uint8_t direction) {
  switch (direction) {
    case 3: return ChromeElement::ArrowUp;
    case 4: return ChromeElement::ArrowDown;
    case 5: return ChromeElement::ArrowLeft;
    default: return ChromeElement::ArrowRight;
  }
}

}  // namespace vx::ui
