// The chrome painter's base answers, the default painter (flat modern chrome
// with lit surfaces and stroke icons), the registry that picks the painter
// in force from the theme preset, the caption layout and the small painting
// routines built on the painters.
#include "toolkit/chrome/chrome_painter.h"

#include <algorithm>
#include <cmath>

#include "toolkit/chrome/chrome_painter_state.h"
#include "toolkit/chrome/classic_chrome.h"
#include "toolkit/chrome/stroke_icon.h"
#include "toolkit/chrome/surface_effects.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/chrome_registry_starter.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

// Supplies the base answers of the chrome painter, draws the flat modern chrome of the default
// family and decides which painter is in force. CurrentChromePainter returns the test override if
// one is set; otherwise it makes sure the registry exists and follows a shared pointer. The
// registry aims that pointer at the painter of the theme preset's family, and does so again after
// a theme change or a registration. The default painter keeps no state and works from the request
// and the current theme. The caption functions only compute rectangles, and the title rectangle
// needs a finished caption layout.
bool ChromePainter::UsesFixedScrollThumb(float) { return false; }
bool ChromePainter::HidesIdleScrollBars() { return false; }
Point ChromePainter::PressedContentOffset() { return {}; }
ChromeInsets ChromePainter::PopupInsets() { return {}; }
ChromeInsets ChromePainter::FrameInsets() { return {}; }
CaptionStyle ChromePainter::CaptionStyleOf() { return {}; }
bool ChromePainter::UsesStateColours() { return true; }
bool ChromePainter::InvertsPressedControls() { return false; }
bool ChromePainter::IsClassic() { return false; }
bool ChromePainter::SquareScrollThumb() { return false; }
bool ChromePainter::HidesUnscrollableScrollBars() { return false; }
bool ChromePainter::AccentPressedScrollButtons() { return false; }

// A NaN alpha fails the comparison and so counts as invisible.
bool IsVisibleFill(const Color& color) { return color.a > 0.001f; }
bool IsVisibleStroke(const Color& color, float width) { return width > 0 && color.a > 0.001f; }

// The inset must be finite but may be negative, and the tab code treats a negative one as 0. Zero
// sizes pass. Colours are not examined here.
bool IsDrawableChromeRequest(const ChromeElementArgs& a) {
  const Rect& r = a.Bounds;
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         r.width >= 0 && r.height >= 0 && std::isfinite(a.StrokeWidth) && a.StrokeWidth >= 0 &&
         std::isfinite(a.Radius) && a.Radius >= 0 && std::isfinite(a.Inset);
}

namespace {

// The stroke icons, tinted by the renderer.
constexpr char kCheckIcon[] = VX_STROKE_ICON("<path d=\"M20 6 9 17l-5-5\"/>");
constexpr char kCloseIcon[] = VX_STROKE_ICON("<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/>");
constexpr char kUpIcon[] = VX_STROKE_ICON("<path d=\"m18 15-6-6-6 6\"/>");
constexpr char kDownIcon[] = VX_STROKE_ICON("<path d=\"m6 9 6 6 6-6\"/>");
constexpr char kLeftIcon[] = VX_STROKE_ICON("<path d=\"m15 18-6-6 6-6\"/>");
constexpr char kRightIcon[] = VX_STROKE_ICON("<path d=\"m9 18 6-6-6-6\"/>");
constexpr char kDashIcon[] = VX_STROKE_ICON("<path d=\"M5 12h14\"/>");
constexpr char kSquareIcon[] = VX_STROKE_ICON("<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/>");
constexpr char kTwoSquaresIcon[] = VX_STROKE_ICON(
    "<rect width=\"14\" height=\"14\" x=\"8\" y=\"8\" rx=\"2\" ry=\"2\"/>"
    "<path d=\"M4 16c-1.1 0-2-.9-2-2V4c0-1.1.9-2 2-2h10c1.1 0 2 .9 2 2\"/>");
constexpr char kBarsIcon[] =
    VX_STROKE_ICON("<path d=\"M4 6h16\"/><path d=\"M4 12h16\"/><path d=\"M4 18h16\"/>");
constexpr char kFolderIcon[] = VX_STROKE_ICON(
    "<path d=\"M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-7.9a2 2 0 0 1-1.69-.9L9.6 3.9A2 2 0 0 0 7.93 3H4a2 2 0 0 0-2 "
    "2v13a2 2 0 0 0 2 2Z\"/>");

bool Finite(float v) { return std::isfinite(v); }

// Centres the square on the rectangle, so a side longer than the rectangle sticks out equally on
// both sides. A 20 by 10 rectangle at the origin with side 10 gives x 5, y 0.
Rect Square(const Rect& r, float side) {
  return {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
}

// The origin moves by the full amount even when the size runs out: a width of 4 shrunk by 3 starts
// 3 further right and is 0 wide, not negative.
Rect Shrink(const Rect& r, float by) {
  return {r.x + by, r.y + by, std::max(r.width - 2 * by, 0.0f), std::max(r.height - 2 * by, 0.0f)};
}

void FillStep(Renderer& renderer, const Rect& rect, float radius, const Color& fill) {
  if (!IsVisibleFill(fill)) return;
  // A radius of half a DIP or less is drawn with square corners; OutlineStep uses the same limit,
  // so a fill and its outline agree on the corner shape.
  if (radius > 0.5f)
    renderer.FillRoundedRect(rect, radius, fill);
  else
    renderer.FillRect(rect, fill);
}

void OutlineStep(Renderer& renderer, const Rect& rect, float radius, const Color& stroke, float width) {
  if (!IsVisibleStroke(stroke, width)) return;
  if (radius > 0.5f)
    renderer.StrokeRoundedRect(rect, radius, stroke, width);
  else
    renderer.StrokeRect(rect, stroke, width);
}

// The fill goes first so that the outline stays on top of it.
void PlainBox(Renderer& renderer, const ChromeElementArgs& a) {
  FillStep(renderer, a.Bounds, a.Radius, a.Fill);
  OutlineStep(renderer, a.Bounds, a.Radius, a.Stroke, a.StrokeWidth);
}

// The rectangle on whole device pixels, at least one device pixel each way.
Rect SnapToDevicePixels(const Rect& r, float scale) {
  // A zero, negative or NaN scale becomes 1, which keeps the divisions below finite.
  const float k = scale > 0.0001f ? scale : 1.0f;
  // The edges are rounded, not the size, so two rectangles that share an edge still share it after
  // snapping. At scale 1.5, x 1 and width 3 cover pixels 2 to 6, which is left 1.33 and width
  // 2.67.
  const float left = std::round(r.x * k) / k;
  const float top = std::round(r.y * k) / k;
  // A thin rectangle can have both edges round to the same pixel; the lower bound of 1 / k keeps
  // it one device pixel wide.
  const float width = std::max(std::round((r.x + r.width) * k) / k - left, 1 / k);
  const float height = std::max(std::round((r.y + r.height) * k) / k - top, 1 / k);
  return {left, top, width, height};
}

const char* ArrowIcon(ChromeElement kind) {
  switch (kind) {
    case ChromeElement::ArrowUp: return kUpIcon;
    case ChromeElement::ArrowDown: return kDownIcon;
    case ChromeElement::ArrowLeft: return kLeftIcon;
    // Right arrows take this branch, as does a kind that is not an arrow.
    default: return kRightIcon;
  }
}

const char* CaptionIcon(ChromeElement kind) {
  switch (kind) {
    case ChromeElement::CaptionClose: return kCloseIcon;
    case ChromeElement::CaptionMinimize: return kDashIcon;
    case ChromeElement::CaptionMaximize: return kSquareIcon;
    case ChromeElement::CaptionRestore: return kTwoSquaresIcon;
    default: return kBarsIcon;
  }
}

// The kinds drawn as lit surfaces when raised.
bool IsSurfaceKind(ChromeElement kind) {
  // Relies on the order of the enum: the values from Window (0) to FocusRing (6) are the surfaces,
  // with Tooltip the one exception further on. A kind inserted ahead of FocusRing would become a
  // surface too.
  return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(ChromeElement::FocusRing) ||
         kind == ChromeElement::Tooltip;
}

// Flat modern chrome: lit surfaces at an elevation, plain boxes, stroke
// icons and a caption with an accent band while the window is active.
class DefaultChromePainter final : public ChromePainter {
 public:
  // A constexpr constructor is what allows the static painter below to be constinit, so it is
  // usable before dynamic initialisation runs.
  constexpr DefaultChromePainter() = default;

  Rect Paint(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& a) override {
    // Rejects bad numbers before anything is drawn, so the branches below can rely on finite,
    // non-negative sizes, stroke widths and radii.
    if (!IsDrawableChromeRequest(a)) return a.Bounds;
    // Kinds past the last are surfaces without a shadow of their own.
    if (static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(ChromeElement::DisabledOverlay)) {
      // The shadow in PaintSurface is tied to the Panel kind, so an unknown kind gets fill, sheen
      // and border at most. Its bounds come back unshrunk.
      PaintSurface(renderer, kind, a);
      return a.Bounds;
    }
    const Rect& r = a.Bounds;
    if (IsSurfaceKind(kind)) PaintSurface(renderer, kind, a);
    switch (kind) {
      case ChromeElement::Separator:
        // Direction 1 draws a line along the top edge and another non-zero value one down the left
        // edge. With direction 0 or an invisible stroke the separator is a filled box instead.
        if (IsVisibleStroke(a.Stroke, a.StrokeWidth) && a.Direction != 0) {
          const Point end = a.Direction == 1 ? Point{r.x + r.width, r.y} : Point{r.x, r.y + r.height};
          renderer.DrawLine({r.x, r.y}, end, a.Stroke, a.StrokeWidth);
        } else {
          PlainBox(renderer, a);
        }
        break;
      case ChromeElement::CheckMark:
      case ChromeElement::MenuCheck:
        renderer.DrawIcon(kCheckIcon, r, a.Stroke);
        break;
      case ChromeElement::RadioDot:
        // Half the shorter side turns a square into a full circle. The outline takes the request's
        // own radius, so it follows the dot only when the caller passes a matching value.
        if (IsVisibleFill(a.Fill)) renderer.FillRoundedRect(r, std::min(r.width, r.height) / 2, a.Fill);
        OutlineStep(renderer, r, a.Radius, a.Stroke, a.StrokeWidth);
        break;
      case ChromeElement::ArrowUp:
      case ChromeElement::ArrowDown:
      case ChromeElement::ArrowLeft:
      case ChromeElement::ArrowRight:
        renderer.DrawIcon(ArrowIcon(kind), r, a.Stroke);
        break;
      case ChromeElement::Tab:
        FillStep(renderer, r, a.Radius, a.Fill);
        // The bar marks the selected tab and lies within the bounds. Direction 3 puts it at the
        // top edge; otherwise a tab at y 10, 30 high with a stroke of 2, has its bar at y 38.
        if ((a.State & kChromeSelected) && IsVisibleStroke(a.Stroke, a.StrokeWidth)) {
          const float inset = std::max(a.Inset, 0.0f);
          const float y = a.Direction == 3 ? r.y : r.y + r.height - a.StrokeWidth;
          // Twice the inset may exceed the width of a narrow tab, hence the floor at 0.
          renderer.FillRect({r.x + inset, y, std::max(r.width - 2 * inset, 0.0f), a.StrokeWidth}, a.Stroke);
        }
        break;
      case ChromeElement::Caret:
        // The caret is coloured by Fill, not Stroke, and is at least 1 DIP thick even when the
        // bounds are 0 wide.
        renderer.DrawLine({r.x, r.y}, {r.x, r.y + r.height}, a.Fill, std::max(r.width, 1.0f));
        break;
      case ChromeElement::Disclosure:
      case ChromeElement::SubmenuArrow:
        renderer.DrawIcon(ArrowIcon(ArrowElementForDirection(a.Direction)), r, a.Stroke);
        break;
      case ChromeElement::CloseGlyph:
        // The glyph is squared here, so wide bounds do not reach DrawIcon as they do for check
        // marks and arrows.
        renderer.DrawIcon(kCloseIcon, Square(r, std::min(r.width, r.height)), a.Stroke);
        break;
      case ChromeElement::Caption:
        PaintCaption(renderer, a);
        break;
      case ChromeElement::CaptionClose:
      case ChromeElement::CaptionMinimize:
      case ChromeElement::CaptionMaximize:
      case ChromeElement::CaptionRestore:
      case ChromeElement::CaptionMenu:
        PaintCaptionButton(renderer, kind, a);
        break;
      case ChromeElement::ScrollThumb:
      case ChromeElement::ScrollTrack:
      case ChromeElement::SliderTrack:
      case ChromeElement::SliderThumb:
      case ChromeElement::ProgressTrack:
      case ChromeElement::ProgressFill:
      case ChromeElement::EditArea:
      case ChromeElement::MenuBar:
      case ChromeElement::MenuHighlight:
        PlainBox(renderer, a);
        break;
      default:  // surfaces (painted above), the caption title and the disabled overlay
        break;
    }
    // Surfaces and the caption hand back what lies inside their outline.
    const bool framed = (IsSurfaceKind(kind) && kind != ChromeElement::FocusRing) || kind == ChromeElement::Caption;
    // Shrinks by the stroke width whether or not the stroke is visible, so content does not move
    // when only the outline colour changes. With a stroke of 2, 100 by 40 leaves 96 by 36.
    return framed ? Shrink(r, a.StrokeWidth) : r;
  }

  // Read from the theme at each call, so the answer follows a theme change. Fields not set here
  // keep their defaults: window menu on the left, close, maximize and minimize on the right, title
  // not centred.
  CaptionStyle CaptionStyleOf() override {
    const Theme& theme = CurrentTheme();
    const float border = std::max(theme.BorderWidth, 0.0f);
    CaptionStyle style;
    style.TitlePadding = theme.Spacing4;
    style.Insets = {border, border, border, border};
    return style;
  }

 private:
  static void PaintSurface(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& a) {
    // Without elevation or a visible fill there is nothing to light, but the outline may still be
    // drawn.
    if (a.Elevation == 0 || !IsVisibleFill(a.Fill)) {
      PlainBox(renderer, a);
      return;
    }
    Rect r = a.Bounds;
    // An empty rectangle is left alone, because snapping would grow it to one device pixel and
    // make it show.
    if (r.width > 0 && r.height > 0) r = SnapToDevicePixels(r, renderer.DpiScale());
    if (kind == ChromeElement::Panel)
      PaintElevationShadow(renderer, r, a.Radius, a.Elevation, CurrentTheme().Shadow);
    // The layers build upwards: the shadow lies under the fill, the sheen tints the fill, and the
    // lit border comes last so that neither covers it.
    FillStep(renderer, r, a.Radius, a.Fill);
    PaintSurfaceSheen(renderer, r, a.Radius, a.Fill, a.Elevation);
    PaintLitBorder(renderer, r, a.Radius, a.Stroke, a.StrokeWidth, a.Elevation);
  }

  static void PaintCaption(Renderer& renderer, const ChromeElementArgs& a) {
    const Theme& theme = CurrentTheme();
    const Rect& r = a.Bounds;
    FillStep(renderer, r, a.Radius, a.Fill);
    // The accent band runs along the top, over the fill, and is twice the border width but at
    // least 1 DIP, so it still shows in a theme without borders.
    if (a.State & kChromeActive)
      renderer.FillRect({r.x, r.y, r.width, std::max(2 * theme.BorderWidth, 1.0f)}, theme.Accent);
    const float line = std::max(theme.BorderWidth, 1.0f);
    // The separator line sits inside the band at its lower edge: a caption 30 high with a line of
    // 1 draws it at offset 29.
    renderer.FillRect({r.x, r.y + r.height - line, r.width, line}, theme.Separator);
  }

  static void PaintCaptionButton(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& a) {
    const Theme& theme = CurrentTheme();
    // The highlight and the icon both use this inner rectangle, which leaves a gap between the
    // highlights of neighbouring buttons.
    const Rect inner = Shrink(a.Bounds, theme.Spacing2);
    const bool pressed = (a.State & kChromePressed) != 0;
    // Pressed wins over hot when both flags are set. With neither, only the icon is drawn.
    if (pressed || (a.State & kChromeHot)) {
      Color fill;
      if (kind == ChromeElement::CaptionClose) {
        fill = theme.Error;
        // Replaces the alpha of the theme's error colour, so the close highlight has the same
        // strength whatever alpha the theme gives.
        fill.a = pressed ? 0.86f : 0.68f;
      } else {
        fill = pressed ? theme.SelectionBackground : theme.HoverBackground;
      }
      renderer.FillRoundedRect(inner, theme.RadiusSmall, fill);
    }
    // The icon follows the theme's control size but never outgrows the button: a control size of
    // 30 gives 12.6, less if the inner rectangle is smaller.
    const float side = std::min({0.42f * theme.SmallControlSize, inner.width, inner.height});
    renderer.DrawIcon(CaptionIcon(kind), Square(inner, side), a.Stroke);
  }
};

// In force from the start of the process, before the registry exists.
constinit DefaultChromePainter g_static_default;
// Published by the registry; every paint reads it through CurrentChromePainter.
constinit ChromePainter* g_current = &g_static_default;
// The test seam's painter, ahead of the registry's choice.
constinit ChromePainter* g_override = nullptr;

// The returned reference is dropped; the call is made for its effect of building the registry.
void StartRegistry() { ChromePainterState::Instance(); }

// Renderers build the registry as they are made, once this unit is linked.
[[maybe_unused]] const bool g_starter_installed = (SetChromeRegistryStarter(&StartRegistry), true);

}  // namespace

ChromePainterState::ChromePainterState() {
  // Sets current_ before the first list entry is made from it, so both share one painter object.
  // Nothing run by this constructor may call Instance(), whose static is still being initialised.
  MakeCurrent({"default", std::make_shared<DefaultChromePainter>()});
  // This entry must stay first, because Select falls back to the front of the list.
  entries_.push_back({"default", current_});
  entries_.push_back({"win31", MakeWin31ChromePainter()});
  entries_.push_back({"macintosh", MakeMacintoshChromePainter()});
  // Capturing this is sound because the registry is never destroyed.
  listener_id_ = AddThemeListener([this] { Select(); });
  // The listener reports changes only, so the theme already applied needs a selection of its own.
  Select();
}

ChromePainterState& ChromePainterState::Instance() {
  // Never destroyed: painting may go on while other statics are torn down.
  static ChromePainterState* state = new ChromePainterState();
  return *state;
}

// Holding a shared pointer keeps the painter alive behind the raw g_current, even after Register
// has overwritten its entry. The previous painter may be destroyed here, which is why callers must
// not keep references to it.
void ChromePainterState::MakeCurrent(const Entry& entry) {
  current_ = entry.painter;
  g_current = current_.get();
  family_ = entry.name;
}

// Looks up in two steps, from the preset id to a family name and from that name to an entry. A
// preset with family "win31" gets that entry; an unknown id or an empty family means "default".
void ChromePainterState::Select() {
  std::string wanted = "default";
  const std::string& id = CurrentThemePresetId();
  for (const ThemePreset& preset : ThemePresets()) {
    if (preset.id == id) {
      if (!preset.chromeFamily.empty()) wanted = preset.chromeFamily;
      break;
    }
  }
  for (const Entry& entry : entries_) {
    if (entry.name == wanted) {
      MakeCurrent(entry);
      return;
    }
  }
  // Reached when a preset names a family that nobody has registered.
  MakeCurrent(entries_.front());
}

bool ChromePainterState::Register(std::string name, std::shared_ptr<ChromePainter> painter) {
  if (name.empty() || !painter) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  // Replacing in place keeps the list order, so the first entry remains the default one even when
  // its painter is exchanged.
  if (it != entries_.end())
    it->painter = std::move(painter);
  else
    entries_.push_back({std::move(name), std::move(painter)});
  // The new painter may belong to the family the theme already asks for, or replace the one in
  // use, so the choice is made again. Until then current_ still owns the old painter.
  Select();
  return true;
}

ChromePainter& CurrentChromePainter() {
  // The override is tested first, so with one installed this call does not build the registry.
  if (g_override) return *g_override;
  // Called for its side effect: the first call builds the registry, which changes g_current, so
  // the pointer must be read afterwards.
  ChromePainterState::Instance();
  return *g_current;
}

// The registry goes on selecting underneath, so clearing the override gives the painter of the
// present theme, not the one in force when it was installed.
void SetCurrentChromePainter(ChromePainter* painter) { g_override = painter; }

// Ignores the override: the name is that of the registry's choice even while another painter is
// drawing.
const std::string& CurrentChromeFamily() { return ChromePainterState::Instance().CurrentFamily(); }

bool RegisterChromePainter(std::string name, std::shared_ptr<ChromePainter> painter) {
  return ChromePainterState::Instance().Register(std::move(name), std::move(painter));
}

CaptionLayout ComputeCaptionLayout(const Rect& bounds, float caption_height, float button_width,
                                   const CaptionStyle& style) {
  // With bounds 200 wide, a caption 30 high, buttons 40 wide, insets of 1 and the default style,
  // the inner band is 198 by 28 at (1, 1). The menu starts at 1, minimize at 79, maximize at 119
  // and close at 159, which leaves the title 41 to 79.
  CaptionLayout layout;
  const Rect band{bounds.x, bounds.y, bounds.width, std::min(bounds.height, caption_height)};
  layout.Band = band;
  const float band_right = band.x + band.width;
  const float band_bottom = band.y + band.height;
  const ChromeInsets& in = style.Insets;
  // Negative insets count as 0, and insets larger than the band leave an empty inner rectangle at
  // its edge, not a negative one.
  const float left = std::min(band.x + std::max(in.left, 0.0f), band_right);
  const float top = std::min(band.y + std::max(in.top, 0.0f), band_bottom);
  const float width = std::max(band_right - std::max(in.right, 0.0f) - left, 0.0f);
  const float height = std::max(band_bottom - std::max(in.bottom, 0.0f) - top, 0.0f);
  layout.Inner = {left, top, width, height};
  float left_cursor = left;
  float right_cursor = left + width;
  // A button gets what is left between the cursors, so the slots cannot overlap. In 100 DIPs with
  // 40 wide buttons, the menu and close get 40, maximize 20 and minimize 0.
  auto button = [&] { return std::min(std::max(button_width, 0.0f), std::max(right_cursor - left_cursor, 0.0f)); };
  auto from_left = [&](Rect& slot) {
    const float w = button();
    slot = {left_cursor, top, w, height};
    left_cursor += w;
  };
  auto from_right = [&](Rect& slot) {
    const float w = button();
    // The cursor moves before the slot is written, as it marks the right edge of the free room and
    // the slot needs its left edge.
    right_cursor -= w;
    slot = {right_cursor, top, w, height};
  };
  // The order of these calls sets who keeps room in a narrow window: the window menu first,
  // minimize last. Both close flags write the same slot, so with both set the right-hand rectangle
  // is kept.
  if (style.HasWindowMenu) from_left(layout.WindowMenu);
  if (style.CloseAtLeft) from_left(layout.Close);
  if (style.CloseAtRight) from_right(layout.Close);
  if (style.HasMaximize) from_right(layout.MaximizeRestore);
  if (style.HasMinimize) from_right(layout.Minimize);
  layout.Title = {left_cursor, top, std::max(right_cursor - left_cursor, 0.0f), height};
  return layout;
}

Rect CaptionTitleRect(const CaptionLayout& layout, const CaptionStyle& style, std::wstring_view title) {
  const Rect& slot = layout.Title;
  float left = slot.x;
  float width = slot.width;
  if (!style.CenterTitle) {
    if (style.TitlePadding > 0) {
      // Capping at half the slot stops the padding from crossing over: a slot 10 wide with padding
      // 8 uses 5 on each side and ends up empty.
      const float padding = std::min(style.TitlePadding, slot.width / 2);
      left += padding;
      width = std::max(width - 2 * padding, 0.0f);
    }
  } else {
    const Theme& theme = CurrentTheme();
    const Size measured = MeasureText(title, theme.FontSize, FontBold::Yes, 1000000.0f, 0, TextTranslation::Translate, FontItalic::No);
    // The box never exceeds the slot. A title measuring 80 with a spacing of 8 needs 96, and in a
    // slot 200 wide at x 50 it starts at 102.
    width = std::min(std::max(measured.width + 2 * theme.Spacing4, 0.0f), slot.width);
    left = slot.x + slot.width / 2 - width / 2;
  }
  const Rect& inner = layout.Inner;
  const float l = std::max(left, inner.x);
  const float t = std::max(slot.y, inner.y);
  const float r = std::min(left + width, inner.x + inner.width);
  const float b = std::min(slot.y + slot.height, inner.y + inner.height);
  // The strict comparisons turn a box that merely touches the inner band into the empty result.
  if (l < r && t < b) return {l, t, r - l, b - t};
  return {};
}

void PaintChromeBorder(Renderer& renderer, const Rect& rect, float radius, const Color& color, float width,
                       std::uint8_t elevation) {
  // Asks the painter in force, override included, so borders drawn outside a painter match its
  // family. The elevation matters only on the lit path.
  if (!CurrentChromePainter().IsClassic()) {
    PaintLitBorder(renderer, rect, radius, color, width, elevation);
    return;
  }
  if (!IsVisibleStroke(color, width) || !Finite(radius) || radius < 0) return;
  OutlineStep(renderer, rect, radius, color, width);
}

Rect PaintStackedCard(Renderer& renderer, const Rect& rect) {
  const Theme& theme = CurrentTheme();
  auto card = [&](const Rect& r) {
    renderer.FillRoundedRect(r, theme.RadiusSmall, theme.Surface);
    renderer.StrokeRoundedRect(r, theme.RadiusSmall, theme.Border, theme.BorderWidth);
  };
  const float m = 3 * UiScale();
  // Written as negated comparisons so that a NaN size also takes the single-card path. At UI scale
  // 1 both sides must be at least 12.
  if (!(rect.width >= 4 * m) || !(rect.height >= 4 * m)) {
    card(rect);
    return rect;
  }
  const Rect front{rect.x, rect.y, rect.width - m, rect.height - m};
  // The back card goes first so the front one covers it. For 100 by 60 at scale 1, both are 97 by
  // 57 and the back one is offset by 3, so together they fill the rectangle exactly.
  card({rect.x + m, rect.y + m, rect.width - m, rect.height - m});
  card(front);
  return front;
}

void PaintFolderBadge(Renderer& renderer, const Rect& rect) {
  // The minimum is in plain DIPs, not scaled, and NaN sizes are refused too.
  if (!(rect.width >= 8) || !(rect.height >= 8)) return;
  const Theme& theme = CurrentTheme();
  const float scale = UiScale();
  // The badge takes 42% of the shorter side up to a cap: at scale 1 a side of 40 gives 16.8, and
  // 100 gives 18 instead of 42.
  const float side = std::min(0.42f * std::min(rect.width, rect.height), 18 * scale);
  const Rect badge{rect.x + 4 * scale, rect.y + 4 * scale, side, side};
  Color scrim = theme.ModalScrim;
  // Only the scrim's colour comes from the theme; its alpha is replaced.
  scrim.a = 0.72f;
  renderer.FillRoundedRect(badge, theme.RadiusSmall, scrim);
  renderer.StrokeRoundedRect(badge, theme.RadiusSmall, theme.Border, theme.BorderWidth);
  // A badge of 18 at scale 1 holds an icon of 12. The floor of 8 keeps the folder legible in small
  // badges.
  renderer.DrawIcon(kFolderIcon, Square(badge, std::max(side - 6 * scale, 8.0f)), theme.Caution);
}

}  // namespace vx::ui
