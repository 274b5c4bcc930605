// The about dialog: opening in either form, the link row, the splash picture,
// painting and input.
#include "toolkit/controls/about_dialog.h"

#include <algorithm>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/platform_services/shell_open.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Shared by the icon's rectangle and the start of the link row, which keeps the links in line with
// the text column.
constexpr float kIconSide = 116;

// The extra is added to the theme's size, so a title keeps its lead over other text when the theme
// changes. Lines are centred vertically; callers that need top alignment override that on the
// returned style.
Renderer::TextStyle AboutLine(int size_metric, float extra, FontBold bold) {
  return {.size = ThemeMetricNumber(size_metric) + extra, .bold = bold, .valign = kTextAlignCentre, .ellipsis = true};
}

}  // namespace

AboutDialog::AboutDialog() {
  ApplyStockDialogSettings(*this, L"AboutDialog", DialogOverlay::Yes, DialogFocusable::Yes, DialogClipsOff::No);
}

AboutDialog::~AboutDialog() { ForgetDialogFocus(*this); }

// The form is stored before the dialog is shown, so layout and painting that follow use the right
// one. Calling it while the other form is open switches the form.
void AboutDialog::OpenIn(bool splash_form) {
  splash = splash_form;
  ShowDialog(*this, open);
  Focus();
}

void AboutDialog::Open() { OpenIn(false); }
void AboutDialog::OpenAsSplash() { OpenIn(true); }

void AboutDialog::Close() {
  // A dialog that was not showing stops here, so a repeated Close does not run onClose again.
  if (!HideDialog(*this, open)) return;
  // Reset before the callback: an onClose that calls OpenAsSplash keeps the form it asked for.
  splash = false;
  RunDialogCallback(onClose);
}

// The version is not among the arguments; it is a field set separately. Layout is requested as
// well as paint because the link buttons take their widths from the labels. Until that layout
// runs, linkRects still describes the old links, which is why readers of both lists stop at the
// shorter one.
void AboutDialog::SetInfo(std::wstring title_text, std::wstring subtitle_text, std::wstring description_text,
                          std::vector<Link> link_list, std::wstring build_text) {
  title = std::move(title_text);
  subtitle = std::move(subtitle_text);
  description = std::move(description_text);
  links = std::move(link_list);
  build = std::move(build_text);
  Invalidate(kDirtyMeasure | kDirtyArrange | kDirtyPaint);
}

void AboutDialog::SetExtraTexts(std::wstring line1, std::wstring line2) {
  splashLine1 = std::move(line1);
  splashLine2 = std::move(line2);
}

void AboutDialog::OpenLink(std::size_t index) {
  if (index >= links.size()) return;
  if (linkOpener)
    linkOpener(links[index].second);
  else
    platform::ShellOpen(links[index].second);
}

// An empty version picks the build form, whatever the build holds. With version 2.1 and no build
// the line reads "Version 2.1"; with both set it carries the two parts.
std::wstring AboutDialog::VersionLine() const {
  if (version.empty()) return TranslateAndFormat(L"Build: {0}", {build});
  if (build.empty()) return TranslateAndFormat(L"Version {0}", {version});
  return TranslateAndFormat(L"Version {0} | Built {1}", {version, build});
}

// Works on the rectangles of the last layout. Both splash forms leave that list empty, so no point
// there is a link.
std::int32_t AboutDialog::LinkAt(Point point) const {
  for (std::size_t i = 0; i < linkRects.size(); ++i)
    if (linkRects[i].Contains(point)) return static_cast<std::int32_t>(i);
  return -1;
}

// The dialog answers for itself and not for a child, so presses beside the card arrive here too
// and OnPointerUp can close on them.
Element* AboutDialog::HitTest(Point point) {
  return IsPointInShownElement(*this, open, point) ? this : nullptr;
}

bool AboutDialog::OnPointerMove(const PointerEvent& event) {
  const std::int32_t hovered = LinkAt(event.position);
  // Repaints only when the hovered link changes, not on each move.
  if (hovered != hoveredLink) {
    hoveredLink = hovered;
    Invalidate(kDirtyPaint);
  }
  return true;
}

// Swallowed so that a press does not reach what lies behind; the action waits for the release.
bool AboutDialog::OnPointerDown(const PointerEvent&) { return true; }

bool AboutDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  if (splash) {
    Close();
    return true;
  }
  const Point p = event.position;
  // Links are tested before the card. The link row may run past the card's edge, and a link out
  // there must open its target instead of counting as a click outside, which closes.
  if (const std::int32_t link = LinkAt(p); link >= 0)
    OpenLink(static_cast<std::size_t>(link));
  else if (closeRect.Contains(p) || !cardRect.Contains(p))
    Close();
  return true;
}

// While open, other keys are reported as handled too, so they do not act on what lies behind the
// dialog.
bool AboutDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  if (event.virtual_key == kKeyEscape) Close();
  return true;
}

std::uint32_t AboutDialog::CursorAt(Point point, std::uint32_t) {
  return LinkAt(point) >= 0 ? kCursorHand : kCursorArrow;
}

std::uint32_t AboutDialog::AccessibleItemCount() {
  if (!open || splash) return 0;
  // The last item is the close button, so three links give four items and index 3 closes. The
  // smaller of the two sizes keeps every link index valid in both lists between SetInfo and the
  // next layout.
  return static_cast<std::uint32_t>(std::min(links.size(), linkRects.size())) + 1;
}

std::wstring AboutDialog::AccessibleItemName(std::uint32_t index) {
  const std::uint32_t count = AccessibleItemCount();
  // Checked first because the count is 0 when the dialog is closed or a splash; past this point
  // the index is either the last item or a valid link.
  if (index >= count) return {};
  return index + 1 == count ? L"Close" : links[index].first;
}

Rect AboutDialog::AccessibleItemBounds(std::uint32_t index) {
  const std::uint32_t count = AccessibleItemCount();
  if (index >= count) return {};
  return index + 1 == count ? closeRect : linkRects[index];
}

// The close button is drawn focused while the dialog has the focus.
bool AboutDialog::IsAccessibleItemSelected(std::uint32_t index) {
  return index + 1 == AccessibleItemCount() && HasFocusFlag();
}

bool AboutDialog::IsAccessibleItemInvokable(std::uint32_t index) { return index < AccessibleItemCount(); }

// Goes through the same Close and OpenLink as the pointer does, so onClose and linkOpener behave
// alike for both.
void AboutDialog::InvokeAccessibleItem(std::uint32_t index) {
  const std::uint32_t count = AccessibleItemCount();
  if (index >= count) return;
  if (index + 1 == count)
    Close();
  else
    OpenLink(index);
}

std::uint8_t AboutDialog::AccessibleItemKind(std::uint32_t index) { return index < AccessibleItemCount() ? 1 : 0; }

Size AboutDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

void AboutDialog::OnArrange(const Rect& r) {
  linkRects.clear();
  // The picture's size needs a renderer, so the card is the whole area for now and
  // PaintSplashPicture narrows it later. Close button and icon get empty rectangles.
  if (splash && splashImage != 0) {
    cardRect = r;
    closeRect = {};
    iconRect = {};
    return;
  }
  const float height = splash ? 172.0f : 240.0f;
  cardRect = CenterDialogCard(r, 560, height);
  const Rect& c = cardRect;
  closeRect = {c.x + c.width - 38, c.y + 12, 26, 26};
  // Centred in the card's height: 62 from the top in the full card of 240, 28 in the splash card
  // of 172.
  iconRect = {c.x + 26, c.y + (height - kIconSide) / 2, kIconSide, kIconSide};
  if (splash) return;
  // One row, neither wrapped nor clipped to the card.
  float x = c.x + 26 + kIconSide + 24;
  // The row starts 194 below the top of the 240 card and is 32 high, which leaves 14 beneath it.
  const float y = c.y + height - 46;
  for (const Link& link : links) {
    const float label_width = MeasureText(link.first, ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 1000000,
                                          0, TextTranslation::Translate, FontItalic::No)
                                  .width;
    // One rectangle is added per link in the same order, since hit tests, painting and
    // accessibility share the index. A label 60 wide gives a button of 104, and the next starts
    // 116 further on.
    linkRects.push_back({x, y, label_width + 44, 32});
    x += label_width + 44 + 12;
  }
}

void AboutDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

bool AboutDialog::PaintSplashPicture(Renderer& renderer) {
  const Size pixels = renderer.ImageSize(static_cast<std::int32_t>(splashImage));
  // Without a size there is nothing to scale, and the divisions below would be by zero. Returning
  // false lets OnPaint draw the text card.
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  const float scale = std::max(renderer.DpiScale(), 1.0f);
  const float w = pixels.width / scale;
  const float h = pixels.height / scale;
  const Rect b = Bounds();
  // Shrinks to fit nine tenths of the bounds but does not enlarge. A picture of 1600 by 1000
  // pixels at scale 2 is 800 by 500; in bounds of 800 by 600 the factors are 0.9 and 1.08, so it
  // is drawn 720 by 450.
  const float k = std::min({1.0f, 0.9f * b.width / w, 0.9f * b.height / h});
  // Layout data written while painting: cardRect then holds the picture's place, until the next
  // layout sets it to the whole area again.
  cardRect = {b.x + (b.width - w * k) / 2, b.y + (b.height - h * k) / 2, w * k, h * k};
  PaintSoftShadow(renderer, cardRect, 0);
  renderer.DrawImage(static_cast<std::int32_t>(splashImage), cardRect, 1);
  return true;
}

// Tries the splash picture first, then draws the frame and icon that both text forms share. The
// splash card ends after its four lines, without close button, version or links.
void AboutDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  if (splash && splashImage != 0 && PaintSplashPicture(renderer)) return;
  const Rect& c = cardRect;
  PaintDialogFrame(renderer, c, L"");
  if (iconImage != 0) renderer.DrawImage(static_cast<std::int32_t>(iconImage), iconRect, 1);
  const float left = iconRect.x + iconRect.width + 24;
  // The text column starts at 26 + 116 + 24 = 166 in the card and stops 22 before its right edge,
  // so a card of 560 leaves 372. It does not go below zero.
  const float width = std::max(c.x + c.width - left - 22, 0.0f);
  const Renderer::TextStyle name_style = AboutLine(theme_number::kFontSizeTitle, 3, FontBold::Yes);
  if (splash) {
    renderer.DrawText(title, {left, c.y + 34, width, 30}, ThemeColorNumber(theme_number::kText), name_style);
    renderer.DrawText(subtitle, {left, c.y + 66, width, 20}, ThemeColorNumber(theme_number::kTextSecondary),
                      AboutLine(theme_number::kFontSize, 0, FontBold::No));
    renderer.DrawText(splashLine1, {left, c.y + 98, width, 18}, ThemeColorNumber(theme_number::kTextMuted),
                      AboutLine(theme_number::kFontSizeSmall, 0, FontBold::No));
    renderer.DrawText(splashLine2, {left, c.y + 122, width, 22}, ThemeColorNumber(theme_number::kAccent),
                      AboutLine(theme_number::kFontSize, 1, FontBold::Yes));
    return;
  }
  renderer.DrawText(title, {left, c.y + 24, width, 30}, ThemeColorNumber(theme_number::kText), name_style);
  PaintCloseButton(renderer, closeRect, HasFocusFlag());
  Renderer::TextStyle top_line = AboutLine(theme_number::kFontSize, 0, FontBold::No);
  top_line.valign = kTextAlignStart;
  renderer.DrawText(subtitle, {left, c.y + 56, width, 20}, ThemeColorNumber(theme_number::kTextSecondary), top_line);
  // The paragraph has 66 of height from 84, so it ends at 150, just above the version line at 156.
  renderer.DrawParagraph(description, {left, c.y + 84, width, 66}, ThemeColorNumber(theme_number::kTextMuted),
                         ThemeMetricNumber(theme_number::kFontSizeSmall), FontBold::No, kTextAlignStart, 0,
                         Renderer::Literal::No);
  Renderer::TextStyle version_style = AboutLine(theme_number::kFontSizeSmall, 0, FontBold::No);
  version_style.valign = kTextAlignStart;
  version_style.literal = Renderer::Literal::Yes;  // translated while formatted
  renderer.DrawText(VersionLine(), {left, c.y + 156, width, 18}, ThemeColorNumber(theme_number::kTextMuted),
                    version_style);
  ChromePainter& painter = CurrentChromePainter();
  // Bounded by both lists, because new links may be painted before they have been arranged.
  for (std::size_t i = 0; i < links.size() && i < linkRects.size(); ++i) {
    const bool hovered = static_cast<std::int32_t>(i) == hoveredLink;
    painter.Paint(renderer, ChromeElement::Card,
                  {.Bounds = linkRects[i],
                   .State = static_cast<std::uint16_t>(hovered ? kChromeHot : 0),
                   .Fill = ThemeColorNumber(hovered ? theme_number::kAccent : theme_number::kAccentMuted),
                   .Stroke = ThemeColorNumber(theme_number::kAccent),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                   .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
    renderer.DrawText(links[i].first, linkRects[i],
                      ThemeColorNumber(hovered ? theme_number::kTextOnAccent : theme_number::kText),
                      {.size = ThemeMetricNumber(theme_number::kFontSize),
                       .bold = FontBold::Yes,
                       .halign = kTextAlignCentre,
                       .valign = kTextAlignCentre});
  }
}

}  // namespace vx::ui
