// The painted caption: layout, parts, pointer tracking, automation items and
// painting through the chrome painter in force.
#include "toolkit/chrome/menus/painted_caption.h"

#include <algorithm>

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// A part counts only when it has width; its left and top edges are inside.
bool InsidePart(const Rect& r, Point p) {
  // Derives the caption's button rectangles afresh from the arranged bounds, theme and painter
  // style for each hit test, automation query and paint, so no stored rectangle can go stale.
  // Pointer events turn a position into a part through PartAt and keep just the hot and the
  // pressed part. A press starts in PressPart, and ReleasePart decides whether it ends as a click
  // for OnPartActivated. Window state is asked through the callbacks at the moment of use. A part
  // without width is absent from the layout, and hit tests, automation and painting all skip it.
  return r.width > 0 && p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

PaintedCaption::PaintedCaption(Callbacks callbacks) : callbacks_(std::move(callbacks)) {
  SetAccessibleName(L"Window caption", false);
}

PaintedCaption::~PaintedCaption() = default;

bool PaintedCaption::Maximized() const { return callbacks_.IsMaximized && callbacks_.IsMaximized(); }

CaptionLayout PaintedCaption::ComputeLayout() const {
  const Theme& theme = CurrentTheme();
  return ComputeCaptionLayout(Bounds(), theme.CaptionHeight, theme.CaptionButtonWidth,
                              CurrentChromePainter().CaptionStyleOf());
}

CaptionPart PaintedCaption::PartAt(Point point) const {
  const CaptionLayout layout = ComputeLayout();
  if (InsidePart(layout.Close, point)) return CaptionPart::Close;
  // One rectangle serves both parts, and the window's state at this moment decides which name it
  // gets.
  if (InsidePart(layout.MaximizeRestore, point)) return Maximized() ? CaptionPart::Restore : CaptionPart::Maximize;
  if (InsidePart(layout.Minimize, point)) return CaptionPart::Minimize;
  if (InsidePart(layout.WindowMenu, point)) return CaptionPart::WindowMenu;
  return CaptionPart::None;
}

void PaintedCaption::SetHotPart(CaptionPart part) {
  // Pointer moves within one part end here, so they cause no repaint.
  if (hot_part_ == part) return;
  hot_part_ = part;
  Invalidate(kDirtyPaint);
}

void PaintedCaption::PressPart(CaptionPart part) {
  // Both fields must match before returning early: a part that is already hot from hovering still
  // has to become pressed.
  if (hot_part_ == part && pressed_part_ == part) return;
  hot_part_ = part;
  pressed_part_ = part;
  Invalidate(kDirtyPaint);
}

// The pressed part is copied before it is cleared, because the result compares against it. Press
// Close and release over Minimize: Minimize turns hot, nothing stays pressed and the result is
// None. Maximize and Restore are different values here, so a window that changes state during the
// press also yields None.
CaptionPart PaintedCaption::ReleasePart(CaptionPart part) {
  const CaptionPart pressed = pressed_part_;
  hot_part_ = part;
  pressed_part_ = CaptionPart::None;
  Invalidate(kDirtyPaint);
  return part == pressed ? part : CaptionPart::None;
}

// A record's position is its automation index. Absent parts leave no gap: without a window menu,
// Minimize is 0, Maximize or Restore is 1 and Close is 2. An index therefore holds only while the
// layout keeps the same parts.
std::vector<PaintedCaption::PartRecord> PaintedCaption::BuildPartRecords() const {
  const CaptionLayout layout = ComputeLayout();
  std::vector<PartRecord> records;
  if (layout.WindowMenu.width > 0) records.push_back({CaptionPart::WindowMenu, layout.WindowMenu, L"Window menu"});
  if (layout.Minimize.width > 0) records.push_back({CaptionPart::Minimize, layout.Minimize, L"Minimize"});
  if (layout.MaximizeRestore.width > 0) {
    if (Maximized())
      records.push_back({CaptionPart::Restore, layout.MaximizeRestore, L"Restore"});
    else
      records.push_back({CaptionPart::Maximize, layout.MaximizeRestore, L"Maximize"});
  }
  if (layout.Close.width > 0) records.push_back({CaptionPart::Close, layout.Close, L"Close"});
  return records;
}

std::uint32_t PaintedCaption::AccessibleItemCount() {
  return static_cast<std::uint32_t>(BuildPartRecords().size());
}

std::wstring PaintedCaption::AccessibleItemName(std::uint32_t index) {
  const std::vector<PartRecord> records = BuildPartRecords();
  return index < records.size() ? records[index].Name : std::wstring();
}

Rect PaintedCaption::AccessibleItemBounds(std::uint32_t index) {
  const std::vector<PartRecord> records = BuildPartRecords();
  return index < records.size() ? records[index].Bounds : Rect{};
}

// True even for an index past the end; InvokeAccessibleItem does its own range check.
bool PaintedCaption::IsAccessibleItemInvokable(std::uint32_t) { return true; }

// Goes straight to the callback, without touching the hot or pressed part, so nothing is repainted
// here.
void PaintedCaption::InvokeAccessibleItem(std::uint32_t index) {
  const std::vector<PartRecord> records = BuildPartRecords();
  if (index < records.size() && callbacks_.OnPartActivated) callbacks_.OnPartActivated(records[index].Kind);
}

// The pressed part is kept, so dragging off the caption and back can still end in a click.
bool PaintedCaption::OnPointerLeave(const PointerEvent&) {
  SetHotPart(CaptionPart::None);
  return false;
}

bool PaintedCaption::OnPointerMove(const PointerEvent& event) {
  SetHotPart(PartAt(event.position));
  return pressed_part_ != CaptionPart::None;
}

bool PaintedCaption::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1) return false;
  const CaptionPart part = PartAt(event.position);
  // A press on the band outside the buttons changes no state and is reported as not handled.
  if (part == CaptionPart::None) return false;
  PressPart(part);
  SetPressed(true);
  return true;
}

bool PaintedCaption::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1 || pressed_part_ == CaptionPart::None) return false;
  // The press is ended completely before the callback runs, so a handler that asks for the pressed
  // part gets None. A release elsewhere still returns true, because the press began here.
  const CaptionPart activated = ReleasePart(PartAt(event.position));
  SetPressed(false);
  if (activated != CaptionPart::None && callbacks_.OnPartActivated) callbacks_.OnPartActivated(activated);
  return true;
}

bool PaintedCaption::OnPointerCancel(const PointerEvent&) {
  // Nothing to undo means no repaint. IsPressed is asked separately because the element keeps that
  // flag apart from pressed_part_.
  if (hot_part_ == CaptionPart::None && pressed_part_ == CaptionPart::None && !IsPressed()) return false;
  hot_part_ = CaptionPart::None;
  pressed_part_ = CaptionPart::None;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  return true;
}

Size PaintedCaption::OnMeasure(const SizeConstraints& c) {
  // Takes the full width offered and the theme's caption height. The minimum wins over both: a
  // caption height of 32 with a maximum of 20 and a minimum of 24 gives 24.
  return {std::max(c.min_width, c.max_width),
          std::max(c.min_height, std::min(c.max_height, CurrentTheme().CaptionHeight))};
}

void PaintedCaption::OnPaint(Renderer& renderer) {
  const Theme& theme = CurrentTheme();
  ChromePainter& painter = CurrentChromePainter();
  const CaptionStyle style = painter.CaptionStyleOf();
  const CaptionLayout layout = ComputeCaptionLayout(Bounds(), theme.CaptionHeight, theme.CaptionButtonWidth, style);
  const bool active = !callbacks_.IsActive || callbacks_.IsActive();
  // Read once, so the button's picture and the part compared for its hot and pressed state agree
  // throughout this paint.
  const bool maximized = Maximized();
  const std::uint16_t base = active ? kChromeActive : 0;

  Color fill;
  Color text;
  if (CurrentChromeFamily() == "default") {
    fill = active ? theme.Surface : theme.SurfaceSunken;
    text = active ? theme.Text : theme.TextSecondary;
  } else {
    fill = active ? theme.Accent : theme.CaptionBackground;
    // With a title backdrop the title stands on a patch of Surface, not on the accent fill, so it
    // needs the ordinary text colour. The buttons are stroked in the same colour.
    text = style.TitleBackdrop ? theme.Text : (active ? theme.TextOnAccent : theme.CaptionText);
  }

  painter.Paint(renderer, ChromeElement::Caption,
                {.Bounds = layout.Band, .State = base, .Fill = fill, .Stroke = theme.Border,
                 .StrokeWidth = theme.BorderWidth});

  struct Button {
    // Refers into the local layout, which has to outlive the array.
    const Rect& rect;
    ChromeElement kind;
    CaptionPart part;
  };
  const Button buttons[] = {
      {layout.WindowMenu, ChromeElement::CaptionMenu, CaptionPart::WindowMenu},
      {layout.Minimize, ChromeElement::CaptionMinimize, CaptionPart::Minimize},
      {layout.MaximizeRestore, maximized ? ChromeElement::CaptionRestore : ChromeElement::CaptionMaximize,
       maximized ? CaptionPart::Restore : CaptionPart::Maximize},
      {layout.Close, ChromeElement::CaptionClose, CaptionPart::Close},
  };
  for (const Button& b : buttons) {
    if (!(b.rect.width > 0 && b.rect.height > 0)) continue;
    std::uint16_t state = base;
    if (hot_part_ == b.part) state |= kChromeHot;
    if (pressed_part_ == b.part) state |= kChromePressed;
    painter.Paint(renderer, b.kind,
                  {.Bounds = b.rect, .State = state, .Fill = fill, .Stroke = text, .StrokeWidth = theme.BorderWidth});
  }

  const std::wstring title = callbacks_.Title ? callbacks_.Title() : std::wstring();
  const Rect title_rect = CaptionTitleRect(layout, style, title);
  // Painted before the text so that the backdrop lies beneath it.
  painter.Paint(renderer, ChromeElement::CaptionTitle,
                {.Bounds = title_rect, .State = base, .Fill = style.TitleBackdrop ? theme.Surface : fill});
  renderer.DrawText(title, title_rect, text,
                    {.size = theme.FontSize,
                     .bold = FontBold::Yes,
                     .halign = style.CenterTitle ? 1 : 0,
                     .valign = 1,
                     .ellipsis = true,
                     .font = 0,
                     .italic = FontItalic::No,
                     .literal = Renderer::Literal::No});
}

}  // namespace vx::ui
