// The dock host's painting: split bars, group cards and strips, tabs with
// their titles, accents and close boxes, and overflow buttons, in two
// passes: the host's own paint below the panels, the chrome layer's above
// them. Both passes publish the focused tab's test probes.
#include <algorithm>
#include <string>

#include "base/color.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/chrome/stroke_icon.h"
#include "toolkit/chrome/surface_effects.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {

namespace {

// The overflow button's downward chevron, tinted when drawn.
constexpr char kChevronIcon[] = VX_STROKE_ICON("<path d=\"m6 9 6 6 6-6\"/>");

// Fixed lengths in DIPs at scale 1.
constexpr float kTitleInsetMax = 12;
// The close box, its gap and the glyph inset together reserve 14 + 6 + 4 = 24 DIPs at the right
// end of a tab. TitleFits and PaintTab both subtract this sum, so a change here moves the fit test
// and the title's box together.
constexpr float kCloseBox = 14;
constexpr float kCloseGap = 6;
constexpr float kCloseGlyphInset = 4;
constexpr float kCloseStroke = 1.4f;
constexpr float kSeparatorInset = 4;
constexpr float kChevron = 14;
constexpr std::uint8_t kCardShadowLevel = 3;
// The relative luminance above which a raised surface takes a white sheen.
constexpr float kLightSurface = 0.25f;

// Starting fill of a tab element. Styled tabs keep it because PaintDockSurface has already laid
// down their background.
constexpr Color kTransparent{0, 0, 0, 0};

// A border needs both a width and some opacity; an alpha of 0.001 or less counts as invisible, so
// no stroke is spent on it.
bool VisibleBorder(const Theme& theme) { return theme.BorderWidth > 0 && theme.Border.a > 0.001f; }

// The horizontal part of the tab inside the viewport, from max(V.x, T.x) to
// min(V.right, T.right); width 0 when nothing of it shows.
Rect VisibleSpan(const Rect& viewport, const Rect& tab) {
  // A viewport from 10 to 110 and a tab from 90 to 150 give left 90, right 110 and a span 20 wide.
  // A tab that merely touches the viewport's edge yields the empty rectangle.
  const float left = std::max(viewport.x, tab.x);
  const float right = std::min(viewport.x + viewport.width, tab.x + tab.width);
  return right > left ? Rect{left, tab.y, right - left, tab.height} : Rect{};
}

}  // namespace

// The state read once per pass.
struct DockHost::PaintPass {
  // The renderer and the theme are held by reference, so a PaintPass must not outlive the
  // PaintInternal call that builds it.
  Renderer& renderer;
  const Theme& theme;
  Pass pass;
  float scale;
  bool inset;        // the chrome style has an outer inset
  bool styled;       // a named chrome style is in force
  bool translucent;  // dock panels let the style show through
  // An owned copy of the style's name; empty means there is no style background or pattern to
  // paint.
  std::string style;
  DockChromeValues values;
};

// Writes the hover and press fields directly, without hit testing. A held panel id sets both close
// flags because PaintTab shows the pressed glyph when both are set and the id matches; an empty id
// clears them. Nothing here affects layout, so a repaint is enough.
void DockHost::SetPointerStateForTesting(const PointerState& state) {
  hover_tab_node_ = state.hoverTabs;
  hover_tab_index_ = state.hoverIndex;
  hover_close_ = state.hoverClose ? 1 : 0;
  hover_overflow_node_ = state.hoverOverflow;
  close_pressed_ = close_hot_ = state.heldClosePanelId.empty() ? 0 : 1;
  close_pressed_panel_id_ = state.heldClosePanelId;
  Invalidate(kDirtyPaint);
}

void DockHost::OnPaint(Renderer& renderer) { PaintInternal(renderer, Pass::Host); }

// The second pass runs when the host sits in a window with a native handle. Without one this layer
// draws nothing, and the host pass alone supplies the picture.
void DockHost::ChromeLayer::OnPaint(Renderer& renderer) {
  if (owner_ == nullptr) return;
  const Window* window = owner_->HostWindow();
  if (window == nullptr || window->NativeHandle() == nullptr) return;
  owner_->PaintInternal(renderer, Pass::Chrome);
}

// The part of the strip where tabs may show. With a chrome style both ends move in by the corner
// radius, capped at half the strip's height; an overflow button then sets the right end instead. A
// strip 300 wide and 28 high at x 0 with radius 10 gives x 10 and width 280; a button at x 270
// cuts that to 260.
Rect DockHost::TabStripViewport(const DockNode& tabs) const {
  Rect v = tabs.tabStrip;
  const float inset = ChromeStyleInForce() ? std::min(v.height * 0.5f, CurrentTheme().ChromeStyleRadius) : 0.0f;
  v.x += inset;
  v.width = std::max(v.width - 2 * inset, 0.0f);
  if (tabs.overflowButton.width > 0) v.width = std::max(tabs.overflowButton.x - v.x, 0.0f);
  return v;
}

// Tells whether the title and the close box fit side by side in the visible part of a tab. At
// scale 1, 100 visible DIPs leave 100 - 12 - 24 = 64 for text, and the half-unit tolerance accepts
// up to 64.5. The title is measured bold even for a hovered, inactive tab drawn in regular weight,
// so activating the tab does not change the answer.
bool DockHost::TitleFits(const Rect& visible, std::wstring_view title, bool literal) {
  if (visible.width <= 0) return false;
  const float s = UiScale();
  const float room =
      visible.width - std::min(visible.width * 0.15f, kTitleInsetMax * s) - (kCloseBox + kCloseGap + kCloseGlyphInset) * s;
  const Size text = MeasureText(title, CurrentTheme().FontSizeSmall, FontBold::Yes, 1e6f, FontId{},
                                literal ? TextTranslation::Literal : TextTranslation::Translate, FontItalic::No);
  return room + 0.5f >= text.width;
}

// Publishes where the focused tab can be seen. With no focused panel, or a focused panel outside
// this tree, the default rectangle is published, so values from an earlier paint do not linger.
// The caller has already checked that there is a root.
void DockHost::PublishFocusedTabProbes(Window& window) {
  Rect visible;
  const std::wstring focused = FocusedPanelId();
  if (DockNode* group = focused.empty() ? nullptr : FindTabsNode(root_.get(), focused)) {
    const auto at = static_cast<std::size_t>(std::find(group->panels.begin(), group->panels.end(), focused) -
                                             group->panels.begin());
    // The tab rectangles can lag behind the panel list until the next layout, hence the bounds
    // check. The intersection leaves out whatever is scrolled away or lies under the overflow
    // button.
    if (at < group->tabRects.size()) visible = Rect::Intersect(group->tabRects[at], TabStripViewport(*group));
  }
  window.SetTestProbe("dock_focused_tab_x", visible.x);
  window.SetTestProbe("dock_focused_tab_y", visible.y);
  window.SetTestProbe("dock_focused_tab_width", visible.width);
  window.SetTestProbe("dock_focused_tab_height", visible.height);
  window.SetTestProbe("dock_maximized", maximized_ ? 1.0 : 0.0);
}

void DockHost::PaintInternal(Renderer& renderer, Pass pass) {
  if (!root_) return;
  if (Window* window = HostWindow()) PublishFocusedTabProbes(*window);
  // Theme, scale and style are gathered once, so all nodes painted in this pass agree on them.
  PaintPass p{.renderer = renderer,
              .theme = CurrentTheme(),
              .pass = pass,
              .scale = UiScale(),
              .inset = ChromeStyleInset() > 0,
              .styled = ChromeStyleInForce(),
              .translucent = DockPanelsTranslucent(),
              .style = std::string(ActiveChromeStyleName()),
              .values = CurrentDockChromeValues()};
  // The background belongs to the host pass alone: the chrome layer lies above the panels, and
  // filling the whole bounds there would cover them. High contrast goes without it.
  if (pass == Pass::Host && !p.style.empty() && !IsHighContrast()) {
    PaintChromeStyle(renderer, Bounds(), p.style, 0);
  }
  ForEachNode(root_.get(), [&](DockNode& node) { PaintNode(p, node); });
}

void DockHost::PaintNode(PaintPass& p, DockNode& node) {
  if (node.kind == DockNodeKind::Tabs) {
    PaintTabs(p, node);
    return;
  }
  // With a chrome style the gaps show the host's styled background.
  if (p.inset || !p.style.empty()) return;
  ChromeElementArgs bar;
  bar.Bounds = node.splitBar;
  bar.Fill = p.theme.WindowBackground;
  CurrentChromePainter().Paint(p.renderer, ChromeElement::Separator, bar);
}

// Paints one group from back to front: strip or card, outline and strip line, the tabs clipped to
// the viewport, then the overflow button.
void DockHost::PaintTabs(PaintPass& p, DockNode& node) {
  const Theme& theme = p.theme;
  Renderer& r = p.renderer;
  if (HostWindow() == nullptr && node.tabWidths.size() != node.panels.size()) {
    // A windowless host measures its tabs with the painting renderer.
    node.tabWidths.clear();
    // Measuring and layout must come before the viewport and tab rectangles are read below, since
    // both depend on the layout. The count comparison keeps this from running again on each paint.
    for (const auto& id : node.panels) node.tabWidths.push_back(MeasureTabWidth(r, id));
    LayoutNode(&node, node.bounds);
  }
  const Rect viewport = TabStripViewport(node);
  // With a style the card covers just the content and the tabs stand above it; otherwise it covers
  // the whole group.
  const Rect card = p.styled ? node.content : node.bounds;
  const float radius = p.inset ? theme.ChromeStyleRadius : 0.0f;
  const float tab_radius = std::min(node.tabStrip.height * 0.5f, theme.ChromeStyleRadius);
  Rect span;
  // An active index of -1, or one past the laid-out rectangles, leaves the span empty, and the
  // card's outline is then drawn closed.
  if (p.styled && node.active >= 0 && static_cast<std::size_t>(node.active) < node.tabRects.size()) {
    span = VisibleSpan(viewport, node.tabRects[static_cast<std::size_t>(node.active)]);
  }
  const bool has_span = span.width > 0;
  const Rect& strip = node.tabStrip;

  ChromeElementArgs base_line;
  // Half a unit above the strip's lower edge, so that a stroke 1 wide stays inside the strip: for
  // a strip from 0 to 28 the line is centred at 27.5 and covers 27 to 28.
  base_line.Bounds = {strip.x, strip.y + strip.height - 0.5f, strip.width, 0};
  base_line.Direction = 1;
  base_line.Stroke = theme.Border;
  base_line.StrokeWidth = theme.BorderWidth;

  if (!p.inset && !p.translucent) {
    if (!p.styled) {
      ChromeElementArgs background;
      background.Bounds = strip;
      background.Fill = theme.Surface;
      background.Elevation = 1;
      CurrentChromePainter().Paint(r, ChromeElement::Panel, background);
    }
    CurrentChromePainter().Paint(r, ChromeElement::Separator, base_line);
  } else {
    // The group's card, its pattern and shadow lie below the panels: the
    // chrome pass repeats only the outline and the strip line.
    if (p.pass == Pass::Host && p.translucent && p.values.patternStrength > 0.01f && !p.style.empty() &&
        !IsHighContrast()) {
      // The pattern is laid out over the host's full bounds and merely clipped to the card, so it
      // lines up between neighbouring groups and with the active tab's span. It has to go down
      // before PaintDockSurface, whose translucent fill lets it show through.
      r.PushClip(card);
      PaintChromeStyle(r, Bounds(), p.style, p.values.patternStrength);
      r.PopClip();
      if (has_span) {
        r.PushClip(span);
        PaintChromeStyle(r, Bounds(), p.style, p.values.patternStrength);
        r.PopClip();
      }
    }
    if (p.pass == Pass::Host && p.inset) PaintElevationShadow(r, card, radius, kCardShadowLevel, theme.Shadow);
    if (p.pass == Pass::Host) PaintDockSurface(p, card, radius, theme.SurfaceSunken);
    if (p.inset && VisibleBorder(theme)) {
      if (!has_span) {
        r.StrokeRoundedRect(card, radius, theme.Border, theme.BorderWidth);
      } else {
        // The outline opens under the active tab.
        const float w = std::max(1.0f, theme.BorderWidth);
        // Everything below the top edge, then the top edge left and right of the tab. For a card
        // from 0 to 300, a span from 50 to 130 and w 1, the edge is drawn from 0 to 50 and from
        // 130 to 300.
        const Rect clips[] = {
            {card.x, card.y + w, card.width, std::max(card.height - w, 0.0f)},
            {card.x, card.y, span.x - card.x, w},
            {span.x + span.width, card.y, card.x + card.width - span.x - span.width, w},
        };
        for (std::size_t i = 0; i < 3; ++i) {
          // The first clip carries the sides and the bottom and is kept. A top piece has no width,
          // or a negative one, when the tab reaches or passes that end of the card.
          if (i > 0 && clips[i].width <= 0) continue;
          r.PushClip(clips[i]);
          r.StrokeRoundedRect(card, radius, theme.Border, theme.BorderWidth);
          r.PopClip();
        }
      }
    }
    // Translucent panels without an inset keep the strip line. A style in
    // force always has a gap, which is its inset, so no theme reaches this.
    if (!p.inset) CurrentChromePainter().Paint(r, ChromeElement::Separator, base_line);
  }

  // Keeps partly scrolled tabs out of the strip's rounded ends and off the overflow button, which
  // is painted after the clip is popped.
  r.PushClip(viewport);
  const std::size_t count = std::min(node.tabRects.size(), node.panels.size());
  for (std::size_t j = 0; j < count; ++j) {
    const Rect& tab = node.tabRects[j];
    // Hidden tabs are skipped before any text is drawn.
    if (tab.x + tab.width < viewport.x || tab.x > viewport.x + viewport.width) continue;
    PaintTab(p, node, j, viewport, tab_radius);
  }
  r.PopClip();
  PaintOverflowButton(p, node, tab_radius);
}

void DockHost::PaintTab(PaintPass& p, DockNode& node, std::size_t j, const Rect& viewport, float tab_radius) {
  const Theme& theme = p.theme;
  Renderer& r = p.renderer;
  const float s = p.scale;
  const Rect& tab = node.tabRects[j];
  const std::wstring& id = node.panels[j];
  const bool active = static_cast<std::int32_t>(j) == node.active;
  // The index repeats from group to group, so the node must match as well.
  const bool hovered = hover_tab_node_ == &node && hover_tab_index_ == static_cast<std::int32_t>(j);

  if (p.styled) {
    // The lower corners hide under the content.
    const Rect surface{tab.x, tab.y, tab.width, tab.height + tab_radius};
    // The active tab takes the same fill as the card, so the two join through the gap in the
    // outline.
    if (active) {
      PaintDockSurface(p, surface, tab_radius, theme.SurfaceSunken);
      if (VisibleBorder(theme)) r.StrokeRoundedRect(surface, tab_radius, theme.Border, theme.BorderWidth);
    } else {
      PaintDockSurface(p, surface, tab_radius, hovered ? theme.HoverBackground : theme.WindowBackground);
    }
  }

  ChromeElementArgs tab_args;
  tab_args.Bounds = tab;
  tab_args.State = active ? kChromeSelected : (hovered ? kChromeHot : 0);
  tab_args.Direction = p.inset ? 4 : 3;
  tab_args.Fill = kTransparent;
  if (!p.styled && !p.translucent) {
    if (!p.inset && active) {
      tab_args.Fill = theme.SurfaceSunken;
    } else if (hovered && !active) {
      tab_args.Fill = theme.HoverBackground;
    }
  }
  // The accent follows the tab's position, not its panel, so reordering tabs changes their
  // accents. A zero stroke width leaves inactive tabs without one.
  tab_args.Stroke = TabAccentColor(theme, static_cast<std::int32_t>(j));
  tab_args.StrokeWidth = active ? 2 * theme.BorderWidth : 0.0f;
  CurrentChromePainter().Paint(r, ChromeElement::Tab, tab_args);

  if (!p.inset) {
    const float x = tab.x + tab.width - 0.5f;
    r.DrawLine({x, tab.y + kSeparatorInset * s}, {x, tab.y + tab.height - kSeparatorInset * s}, theme.Border,
               theme.BorderWidth);
  }

  const std::wstring title = PanelTitle(id);
  const bool literal = TitleIsLiteral(id);
  // The text measurement comes last, so it is spent on active or hovered tabs whose panel can
  // close. A title too long for the visible part of its tab keeps the room and the close box is
  // dropped.
  const bool close = (active || hovered) && manager_->PanelCapabilities(id).canClose &&
                     TitleFits(Rect::Intersect(tab, viewport), title, literal);
  // The padding is 15 percent of the tab up to 12 DIPs: at scale 1 a tab 60 wide gets 9, and one
  // of 80 or more gets 12. A tab 120 wide has 96 left for its title, or 84 beside a close box.
  const float pad = std::min(tab.width * 0.15f, kTitleInsetMax * s);
  const float right = close ? (kCloseBox + kCloseGap + kCloseGlyphInset) * s : pad;
  const Rect text_box{tab.x + pad, tab.y, std::max(tab.width - pad - right, 0.0f), tab.height};
  Color colour = active ? theme.Text : theme.TextSecondary;
  // A playing panel's title pulses with busy_time_, which Update advances and for which it
  // requests the repaints.
  if (const auto panel = manager_->FindPanel(id); panel && panel->IsPlaying()) {
    colour = PulsingMixColor(theme, busy_time_);
  }
  r.DrawText(title, text_box, colour,
             {.size = theme.FontSizeSmall,
              .bold = active ? FontBold::Yes : FontBold::No,
              .halign = 0,
              .valign = 1,
              .ellipsis = node.panels.size() == 1,
              .font = 0,
              .italic = FontItalic::No,
              .literal = literal ? Renderer::Literal::Yes : Renderer::Literal::No});

  if (!close) return;
  // The press is matched by panel id rather than by tab index, so it stays with its panel if the
  // tabs are reordered meanwhile.
  const bool pressed = close_pressed_ && close_hot_ && close_pressed_panel_id_ == id;
  const bool hot = hovered && hover_close_;
  ChromeElementArgs glyph;
  // At scale 1, a tab ending at x 200 with y 0 and height 28 has its box at 180, 7 and the glyph 4
  // further in at 184, 11, measuring 6 by 6.
  glyph.Bounds = {tab.x + tab.width - (kCloseBox + kCloseGap - kCloseGlyphInset) * s,
                  tab.y + (tab.height - kCloseBox * s) / 2 + kCloseGlyphInset * s,
                  (kCloseBox - 2 * kCloseGlyphInset) * s, (kCloseBox - 2 * kCloseGlyphInset) * s};
  glyph.State = pressed ? kChromePressed : (hot ? kChromeHot : 0);
  glyph.Stroke = pressed || hot ? theme.Error : theme.TextMuted;
  glyph.StrokeWidth = kCloseStroke * s;
  CurrentChromePainter().Paint(r, ChromeElement::CloseGlyph, glyph);
}

void DockHost::PaintOverflowButton(PaintPass& p, const DockNode& node, float tab_radius) {
  const Rect& o = node.overflowButton;
  if (o.width <= 0) return;
  const Theme& theme = p.theme;
  Renderer& r = p.renderer;
  const float s = p.scale;
  const bool hot = hover_overflow_node_ == &node;
  if (!p.styled) {
    r.FillRect(o, hot ? theme.HoverBackground : theme.Surface);
    r.DrawLine({o.x - 0.5f, o.y + kSeparatorInset * s}, {o.x - 0.5f, o.y + o.height - kSeparatorInset * s},
               theme.Border, theme.BorderWidth);
  } else {
    // The viewport's clip is gone by now. The surface reaches below the strip by the corner
    // radius, and this clip cuts off its rounded lower corners.
    r.PushClip(node.tabStrip);
    PaintDockSurface(p, {o.x, o.y, o.width, o.height + tab_radius}, tab_radius,
                     hot ? theme.HoverBackground : theme.WindowBackground);
    r.PopClip();
  }
  const float side = kChevron * s;
  r.DrawIcon(kChevronIcon, {o.x + (o.width - side) / 2, o.y + (o.height - side) / 2, side, side},
             hot ? theme.Text : theme.TextMuted);
}

// Fills a rounded surface that the style may thin out. Translucency 0.25 turns an opaque colour
// into alpha 0.75; a sheen of 0.5 then adds an overlay with alpha 0.5 * 0.25 * 0.8 = 0.1. Opaque
// surfaces get no sheen.
void DockHost::PaintDockSurface(PaintPass& p, const Rect& rect, float radius, const Color& color) {
  const float t = p.values.translucency;
  const float h = p.values.sheen;
  Color fill = color;
  fill.a *= 1 - t;
  p.renderer.FillRoundedRect(rect, radius, fill);
  if (h > 0.001f && t > 0.001f) {
    // The theme's sunken surface decides between a white and a black sheen, not the colour being
    // filled, so tabs and cards of one theme get the same kind.
    const float level = RelativeLuminance(p.theme.SurfaceSunken) > kLightSurface ? 1.0f : 0.0f;
    p.renderer.FillRoundedRect(rect, radius, {level, level, level, h * t * 0.8f});
  }
}

}  // namespace vx::ui::dock
