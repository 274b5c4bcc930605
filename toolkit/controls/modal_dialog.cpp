// The modal dialog: arrangement, painting, keys and pointer.
#include "toolkit/controls/modal_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

constexpr float kStripePeriodSeconds = 1.35f;
constexpr float kStillPhase = 0.12f;

Color FadedBy(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

}  // namespace

ModalDialog::ModalDialog() {
  ApplyStockDialogSettings(*this, L"", DialogOverlay::Yes, DialogFocusable::Yes, DialogClipsOff::Yes);
}

ModalDialog::~ModalDialog() {
  Unregister();
  ForgetDialogFocus(*this);
}

Element* ModalDialog::HitTest(Point point) {
  if (!open || !IsVisible() || !Bounds().Contains(point)) return nullptr;
  return this;
}

bool ModalDialog::CanFocusButton(std::uint32_t index) const {
  if (index == 1) return !firstLabel.empty() && static_cast<bool>(onFirst);
  if (index == 2) return !secondLabel.empty() && static_cast<bool>(onSecond);
  return false;
}

bool ModalDialog::HasDrawableCode() const {
  return codeSize > 0 &&
         codeModules.size() == static_cast<std::size_t>(codeSize) * static_cast<std::size_t>(codeSize);
}

std::uint32_t ModalDialog::ButtonAt(Point point) const {
  if (!firstLabel.empty() && firstRect.Contains(point)) return 1;
  if (!secondLabel.empty() && secondRect.Contains(point)) return 2;
  return 0;
}

void ModalDialog::Open(std::wstring title_text, std::wstring message_text) {
  title = std::move(title_text);
  message = std::move(message_text);
  status.clear();
  progress = 0;
  codeModules.clear();
  codeSize = 0;
  focusedButton = CanFocusButton(1) ? 1 : 0;
  ShowDialog(*this, open);
  UpdateMotion();
  Focus();
}

void ModalDialog::Close() {
  if (!HideDialog(*this, open)) return;
  closePressed = false;
  UpdateMotion();
}

void ModalDialog::CloseAndNotify() {
  Close();
  RunDialogCallback(onClose);
}

void ModalDialog::UpdateMotion() {
  if (busy && open && IsVisible() && MotionEnabled())
    Register();
  else
    Unregister();
}

bool ModalDialog::Tick(double seconds) {
  if (!(busy && open && IsVisible() && MotionEnabled())) return false;
  animationPhase += static_cast<float>(seconds / kStripePeriodSeconds);
  while (animationPhase > 1) animationPhase -= 1;
  Invalidate(kDirtyPaint);
  return true;
}

void ModalDialog::SetTitle(std::wstring text) {
  title = std::move(text);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetMessage(std::wstring text) {
  if (text == message) return;
  message = std::move(text);
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void ModalDialog::SetProgress(float fraction, std::wstring status_text) {
  const float f = std::isnan(fraction) || fraction >= 1 ? 1.0f : std::max(fraction, 0.0f);
  if (f == progress && (status_text.empty() || status_text == status)) return;
  progress = f;
  if (!status_text.empty()) status = std::move(status_text);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetBusy(bool on) {
  if (on == busy) return;
  busy = on;
  animationPhase = 0;
  UpdateMotion();
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetActions(std::wstring primary_label, std::function<void()> primary, std::wstring secondary_label,
                             std::function<void()> secondary) {
  firstLabel = std::move(primary_label);
  onFirst = std::move(primary);
  secondLabel = std::move(secondary_label);
  onSecond = std::move(secondary);
  focusedButton = CanFocusButton(1) ? 1 : 0;
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetCloseText(std::wstring text) {
  if (text.empty()) text = L"Close";
  if (text == closeLabel) return;
  closeLabel = std::move(text);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetHint(std::wstring text) {
  hint = std::move(text);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetModuleMatrix(std::vector<std::uint8_t> modules, std::int32_t n) {
  if (n < 1 || modules.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
    modules.clear();
    n = 0;
  }
  codeModules = std::move(modules);
  codeSize = n;
  Invalidate(kDirtyAll);
}

Size ModalDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

void ModalDialog::OnArrange(const Rect& r) {
  float card_height = 260;
  if (detailLayout) {
    const float lines = 1.0f + static_cast<float>(std::count(message.begin(), message.end(), L'\n'));
    const float line =
        std::max(TextLineHeight(ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 0, FontItalic::No), 18.0f);
    card_height = std::min(std::min(std::max(lines * line + 108, 260.0f), 420.0f), std::max(r.height - 48, 160.0f));
  }
  if (codeSize > 0) card_height = std::min(std::max(card_height, 520.0f), std::max(r.height - 32, 260.0f));
  const float maximum_width = detailLayout || codeSize > 0 ? 620.0f : 440.0f;
  cardRect = CenterDialogCard(r, maximum_width, card_height);
  const Rect& c = cardRect;
  const float row_y = c.y + c.height - 44;
  closeRect = {c.x + c.width - 108, row_y, 92, 30};
  secondRect = {closeRect.x - 116, row_y, 104, 30};
  const float first_width = detailLayout ? 132.0f : 92.0f;
  firstRect = {secondRect.x - first_width - 12, row_y, first_width, 30};
}

void ModalDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void ModalDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Rect& c = cardRect;
  PaintDialogFrame(renderer, c, title);
  const float caption = CurrentChromePainter().IsClassic() ? ThemeMetricNumber(theme_number::kCaptionHeight) : 0.0f;
  const float m = ChromeDialogMargin();
  const float header = caption > 0 ? m + caption + ThemeMetricNumber(theme_number::kSpacing3) : 48.0f;
  if (caption <= 0)
    renderer.DrawText(title, {c.x + 20, c.y + 16, c.width - 40, 28}, ThemeColorNumber(theme_number::kText),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeTitle),
                       .bold = FontBold::Yes,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
  float top = c.y + header;
  const bool code = HasDrawableCode();
  if (code) {
    const std::size_t n = static_cast<std::size_t>(codeSize);
    const float side_limit = std::min(c.width - 80, 220.0f);
    const float unit = std::max(1.0f, std::floor(side_limit / static_cast<float>(n + 8)));
    const float side = static_cast<float>(n + 8) * unit;
    const Rect square{c.x + (c.width - side) / 2, top, side, side};
    renderer.FillRect(square, ThemeColorNumber(theme_number::kDialogHighlight));
    for (std::size_t row = 0; row < n; ++row)
      for (std::size_t col = 0; col < n; ++col)
        if (codeModules[row * n + col] != 0)
          renderer.FillRect({square.x + 4 * unit + static_cast<float>(col) * unit,
                             top + 4 * unit + static_cast<float>(row) * unit, unit, unit},
                            ThemeColorNumber(theme_number::kDialogShadow));
    top += side + ThemeMetricNumber(theme_number::kSpacing3);
  }
  const float message_height = !detailLayout && !code ? 72.0f : c.y + c.height - top - 56;
  renderer.DrawText(message, {c.x + 20 + m, top, c.width - 40 - 2 * m, message_height},
                    ThemeColorNumber(theme_number::kTextSecondary),
                    {.size = ThemeMetricNumber(theme_number::kFontSize), .ellipsis = true});
  if (!detailLayout) PaintProgress(renderer, header, m);
  if (closable) PaintCloseButton(renderer);
  PaintButton(*this, CurrentTheme(), renderer, firstRect, firstLabel, 1);
  PaintButton(*this, CurrentTheme(), renderer, secondRect, secondLabel, 2);
  PaintFocusRing(renderer);
}

void ModalDialog::PaintProgress(Renderer& renderer, float header_offset, float m) {
  const Rect& c = cardRect;
  const float s = UiScale();
  const float p = c.y + header_offset + 84;
  const float left = c.x + 20 + m;
  const float width = c.width - 40 - 2 * m;
  const float radius = std::min(2 * s, 4.0f);
  ChromePainter& painter = CurrentChromePainter();
  painter.Paint(
      renderer, ChromeElement::ProgressTrack,
      {.Bounds = {left, p, width, 8}, .Fill = ThemeColorNumber(theme_number::kBorderSubtle), .Radius = radius});
  // The fill stays inside its track: a fraction above 1 is drawn as 1 and
  // NaN as nothing (then the least sliver).
  const float fraction = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.02f, 1.0f);
  painter.Paint(
      renderer, ChromeElement::ProgressFill,
      {.Bounds = {left, p, fraction * width, 8}, .Fill = ThemeColorNumber(theme_number::kAccent), .Radius = radius});
  const float rest_x = std::min(left + fraction * width, left + width);
  const Rect rest{rest_x, p, std::max(left + width - rest_x, 0.0f), 8};
  if (busy && rest.width > 0) {
    if (!IsRegistered() && MotionEnabled()) UpdateMotion();
    const float length = std::min(std::max(0.32f * width, ThemeMetricNumber(theme_number::kSpacing2)),
                                  ThemeMetricNumber(theme_number::kSpacing5));
    const float fade = std::max(0.24f * length, 1.0f);
    const float core = std::max(length - 2 * fade, 1.0f);
    const Color stripe = ThemeColorNumber(theme_number::kAccentHover);
    const float phase = MotionEnabled() ? animationPhase : kStillPhase;
    renderer.PushClip(rest);
    for (const float offset : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f}) {
      const float x0 = std::fmod(phase + offset, 1.0f) * (2 * length + width) + (left - length);
      renderer.FillRect({x0, p, fade, 8}, FadedBy(stripe, 0.18f));
      renderer.FillRect({x0 + fade, p, core, 8}, FadedBy(stripe, 0.68f));
      renderer.FillRect({x0 + fade + core, p, fade, 8}, FadedBy(stripe, 0.18f));
    }
    renderer.PopClip();
  }
  renderer.DrawText(
      status.empty() ? std::wstring_view(L"Working...") : std::wstring_view(status), {left, p + 14, width, 22},
      ThemeColorNumber(theme_number::kTextMuted),
      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall), .valign = kTextAlignCentre, .ellipsis = true});
  if (!hint.empty())
    renderer.DrawText(hint, {left, p + 42, width, 36}, ThemeColorNumber(theme_number::kTextMuted),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall), .ellipsis = true});
}

void ModalDialog::PaintCloseButton(Renderer& renderer) {
  const bool pressed = closePressed;
  const bool hovered = closeHovered;
  CurrentChromePainter().Paint(
      renderer, pressed ? ChromeElement::Button : ChromeElement::Card,
      {.Bounds = closeRect,
       .State = static_cast<std::uint16_t>((hovered ? kChromeHot : 0) | (pressed ? kChromePressed : 0)),
       .Fill = ThemeColorNumber(pressed   ? theme_number::kAccentHover
                                : hovered ? theme_number::kHoverBackground
                                          : theme_number::kSurfaceSunken),
       .Stroke = ThemeColorNumber(theme_number::kBorder),
       .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
       .Radius = ThemeMetricNumber(theme_number::kRadiusMedium),
       .Elevation = static_cast<std::uint8_t>(pressed ? 0 : 1)});
  renderer.DrawText(closeLabel, closeRect, ThemeColorNumber(theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

void ModalDialog::PaintButton(const ModalDialog& dialog, const Theme&, Renderer& renderer, const Rect& rect,
                              std::wstring_view label, std::uint32_t index) {
  if (label.empty()) return;
  const bool pressed = dialog.pressedButton == index;
  const bool hovered = dialog.hoveredButton == index;
  ChromeElementArgs args{.Bounds = rect,
                         .Stroke = ThemeColorNumber(theme_number::kBorder),
                         .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                         .Radius = ThemeMetricNumber(theme_number::kRadiusMedium),
                         .Elevation = static_cast<std::uint8_t>(pressed ? 0 : 1)};
  if (pressed) {
    args.Fill = ThemeColorNumber(theme_number::kAccentHover);
    args.State = hovered ? 3 : 2;
  } else {
    args.Fill = ThemeColorNumber(hovered ? theme_number::kHoverBackground : theme_number::kSurfaceSunken);
    args.State = hovered ? 1 : 0;
  }
  CurrentChromePainter().Paint(renderer, pressed ? ChromeElement::Button : ChromeElement::Card, args);
  renderer.DrawText(label, rect, ThemeColorNumber(theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

void ModalDialog::PaintFocusRing(Renderer& renderer) {
  if (!IsFocusVisible()) return;
  if (!closable && !CanFocusButton(1) && !CanFocusButton(2)) return;
  Rect target = closeRect;
  if (focusedButton == 1 && !firstLabel.empty()) target = firstRect;
  if (focusedButton == 2 && !secondLabel.empty()) target = secondRect;
  const float grow = ThemeMetricNumber(theme_number::kSpacing1);
  CurrentChromePainter().Paint(
      renderer, ChromeElement::FocusRing,
      {.Bounds = {target.x - grow, target.y - grow, target.width + 2 * grow, target.height + 2 * grow},
       .State = kChromeFocused,
       .Fill = {0, 0, 0, 0},
       .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
       .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
       .Radius = ThemeMetricNumber(theme_number::kSpacing1) + ThemeMetricNumber(theme_number::kRadiusMedium)});
}

bool ModalDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  const std::uint32_t key = event.virtual_key;
  if (key == kKeyEscape) {
    if (closable) CloseAndNotify();
    return true;
  }
  if (key == kKeyTab) {
    std::vector<std::uint32_t> order;
    if (CanFocusButton(1)) order.push_back(1);
    if (CanFocusButton(2)) order.push_back(2);
    if (closable) order.push_back(0);
    if (order.empty()) return true;
    const auto it = std::find(order.begin(), order.end(), focusedButton);
    const int count = static_cast<int>(order.size());
    int position = it == order.end() ? 0 : static_cast<int>(it - order.begin());
    position += (event.modifiers & kModShift) ? -1 : 1;
    if (position < 0) position = count - 1;
    if (position >= count) position = 0;
    focusedButton = order[static_cast<std::size_t>(position)];
    Invalidate(kDirtyPaint);
    return true;
  }
  if (key == kKeyEnter || key == kKeySpace) {
    if (focusedButton == 1 && onFirst) {
      std::function<void()> action = onFirst;
      action();
    } else if (focusedButton == 2 && onSecond) {
      std::function<void()> action = onSecond;
      action();
    } else if (closable) {
      CloseAndNotify();
    }
  }
  return true;
}

bool ModalDialog::OnPointerMove(const PointerEvent& event) {
  if (!open) return true;
  closeHovered = closable && closeRect.Contains(event.position);
  hoveredButton = ButtonAt(event.position);
  Invalidate(kDirtyPaint);
  return true;
}

bool ModalDialog::OnPointerDown(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  closePressed = closable && closeRect.Contains(event.position);
  pressedButton = ButtonAt(event.position);
  Invalidate(kDirtyPaint);
  return true;
}

bool ModalDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  const bool close_was_pressed = std::exchange(closePressed, false);
  const std::uint32_t pressed = std::exchange(pressedButton, 0);
  if (closable && close_was_pressed && closeRect.Contains(event.position)) {
    CloseAndNotify();
    Invalidate(kDirtyPaint);
    return true;
  }
  if (pressed == 1 && firstRect.Contains(event.position) && onFirst) {
    std::function<void()> action = onFirst;
    action();
  } else if (pressed == 2 && secondRect.Contains(event.position) && onSecond) {
    std::function<void()> action = onSecond;
    action();
  }
  Invalidate(kDirtyPaint);
  return true;
}

}  // namespace vx::ui
