// The swatch picker and the colour picker: the colour model with its HSV
// mirror, the hex text exchange, the field, hue and alpha images, geometry,
// hit tests, painting, keys, drags and eyedropper sampling.
#include "toolkit/controls/color_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/chrome_style_fills.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/color_tag_row.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/image_types.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {


// A pipette: a diagonal tube ending in a bulb at the top right, with a short
// tip at the bottom left.
constexpr const char* kEyedropperIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"m14 7 3 3\"/><path d=\"M16 5a2.1 2.1 0 0 1 3 3l-1.5 1.5-3-3Z\"/>"
    "<path d=\"M14.5 6.5 6 15v3h3l8.5-8.5\"/><path d=\"m6 18-2 2\"/></svg>";

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// SetColor and SamplePress use this as a gate. std::clamp passes NaN through, because its
// comparisons come out false, and casting NaN to an integer in PackPixelBgra would be undefined.
bool IsFinite(const Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Every edge moves by the amount, so width and height grow by twice that.
Rect Grown(const Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// The bitmap key of one of a picker's images; distinct per picker and image.
std::uint64_t ImageKey(const void* owner, std::uint64_t image) {
  // The shift frees the two lowest bits for the image number. OnPaint uses 1 for the field, 2 for
  // the hue bar and 3 for the alpha ramp, and a fourth image would have to reuse 0.
  return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner)) << 2) | image;
}

// The view only points into the vector, so the pixels must not be resized while it is in use.
// Whoever rewrites pixels under the same key must also raise the version. The hue bar can keep
// version 1 because it is filled once, in the constructor.
BitmapView PixelView(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                     std::uint64_t version, std::uint64_t key, ImageAlpha alpha) {
  BitmapView view;
  view.pixels = reinterpret_cast<const std::uint8_t*>(pixels.data());
  view.width = width;
  view.height = height;
  view.version = version;
  view.key = key;
  view.alpha = alpha;
  return view;
}

}  // namespace

// The usual sector formula: c is the spread between the largest and smallest channel, x the middle
// channel and m the amount added to all three. Hue 210 at full saturation and value gives h / 60 =
// 3.5 and x = 0.5, so the result is (0, 0.5, 1). Saturation and value are clamped, while alpha
// passes through as given.
Color HsvToRgb(float hue, float saturation, float value, float alpha) {
  // The second fmod brings negative hues into range: -30 becomes 330. A hue of exactly 360 becomes
  // 0.
  const float h = std::fmod(std::fmod(hue, 360.0f) + 360.0f, 360.0f);
  const float v = Clamp01(value);
  const float c = v * Clamp01(saturation);
  const float x = c * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1));
  const float m = v - c;
  // These starting values are the answer for hues from 300 up to 360, which no branch below
  // handles.
  float r = c, g = 0, b = x;
  if (h < 60) {
    r = c, g = x, b = 0;
  } else if (h < 120) {
    r = x, g = c, b = 0;
  } else if (h < 180) {
    r = 0, g = c, b = x;
  } else if (h < 240) {
    r = 0, g = x, b = c;
  } else if (h < 300) {
    r = x, g = 0, b = c;
  }
  return {r + m, g + m, b + m, alpha};
}

// Produces a word with alpha in the top byte and blue in the lowest, which lies in memory as B, G,
// R, A on a little-endian machine. Adding 0.5 rounds to nearest, so 0.5 becomes 128. The colour is
// not premultiplied here; a caller that needs that does it first.
std::uint32_t PackPixelBgra(const Color& color) {
  const auto channel = [](float v) { return static_cast<std::uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
  return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

// ---- Swatch picker ----

SwatchPicker::SwatchPicker() { SetFocusable(true); }

SwatchPicker::~SwatchPicker() {
  help_text_.clear();
  names_.clear();
  colours_.clear();
  onSelectionChanged = nullptr;
}

// The path for keys and the pointer: a disabled picker, a bad index or the current index is
// ignored, so the callback runs only on a real change. SetSelection differs in that it also works
// while disabled and treats a bad index as clearing the selection.
void SwatchPicker::SetSelectedIndex(int index) {
  if (!IsEffectivelyEnabled() || index < 0 || index >= static_cast<int>(colours_.size()) || index == selected_)
    return;
  selected_ = index;
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) onSelectionChanged(index);
}

void SwatchPicker::SetSelection(int index, bool notify) {
  // A bad index is turned into -1 before the comparison, so clearing a selection that is already
  // empty counts as no change. When notification is asked for, the callback can receive -1.
  if (index < 0 || index >= static_cast<int>(colours_.size())) index = -1;
  if (index == selected_) return;
  selected_ = index;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) onSelectionChanged(index);
}

// The selection is kept by position, not by colour, and is dropped without a callback when its
// index no longer exists. Everything is marked dirty because the measured width depends on the
// number of swatches.
void SwatchPicker::SetSwatches(std::vector<Color> colours) {
  const auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  // The size test must come first: this form of std::equal takes no end for the second range and
  // would read past colours_ if the new list were longer.
  if (colours.size() == colours_.size() && std::equal(colours.begin(), colours.end(), colours_.begin(), same)) return;
  colours_ = std::move(colours);
  if (selected_ >= static_cast<int>(colours_.size())) selected_ = -1;
  hovered_ = -1;
  Invalidate(kDirtyAll);
}

void SwatchPicker::SetSwatchNames(std::vector<std::wstring> names) {
  if (names == names_) return;
  names_ = std::move(names);
  Invalidate(kDirtyPaint);
}

Rect SwatchPicker::SwatchBounds(int index) const {
  const int n = static_cast<int>(colours_.size());
  if (index < 0 || index >= n) return {};
  const Rect b = ContentBounds();
  const float s = UiScale();
  // Squeezing takes the gaps first and the swatches second. Ten swatches at scale 1 want 220 + 54
  // = 274. In a width of 250 the gap shrinks to 30 / 9, about 3.3, and in a width of 200 the gap
  // is 0 and each swatch is 20. The size stops at 1, so a very narrow picker overflows instead of
  // getting empty swatches.
  float size = 22 * s;
  float gap = 6 * s;
  if (n > 1 && (n - 1) * gap + n * size > b.width) {
    if (n * size > b.width) {
      gap = 0;
      size = std::max(b.width / n, 1.0f);
    } else {
      gap = std::max((b.width - n * size) / (n - 1), 0.0f);
    }
  }
  return {b.x + index * (size + gap), b.y + (b.height - size) / 2, size, size};
}

// Goes through SwatchBounds so that hits always match what is painted, squeezed layouts included.
// A point in a gap, or above or below the squares, gives -1.
int SwatchPicker::SwatchAt(Point point) const {
  for (int i = 0; i < static_cast<int>(colours_.size()); ++i)
    if (SwatchBounds(i).Contains(point)) return i;
  return -1;
}

// The name list may be shorter than the colour list. Swatches past its end get a number counted
// from one, so index 3 reads "Color 4".
std::wstring SwatchPicker::SwatchName(int index) const {
  if (index >= 0 && index < static_cast<int>(names_.size())) return Translate(names_[index]);
  return L"Color " + std::to_wstring(index + 1);
}

std::uint32_t SwatchPicker::AccessibleItemCount() { return static_cast<std::uint32_t>(colours_.size()); }
std::wstring SwatchPicker::AccessibleItemName(std::uint32_t index) { return SwatchName(static_cast<int>(index)); }
Rect SwatchPicker::AccessibleItemBounds(std::uint32_t index) { return SwatchBounds(static_cast<int>(index)); }
bool SwatchPicker::IsAccessibleItemSelectable(std::uint32_t index) { return index < colours_.size(); }
// Returns true for an index in range even if it is already selected; in that case SetSelection
// returns early and no callback runs.
bool SwatchPicker::SelectAccessibleItem(std::uint32_t index) {
  if (index >= colours_.size()) return false;
  SetSelection(static_cast<int>(index), true);
  return true;
}
bool SwatchPicker::IsAccessibleItemSelected(std::uint32_t index) { return static_cast<int>(index) == selected_; }

Size SwatchPicker::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const float n = static_cast<float>(colours_.size());
  // The 22 and 6 here repeat the natural size and gap in SwatchBounds and must change together
  // with them. Three swatches at scale 1 need 2 x 6 + 3 x 22 = 78.
  const float width = colours_.empty() ? 0.0f : (n - 1) * 6 * s + n * 22 * s;
  const float height = std::max(ThemeMetricNumber(theme_number::kSmallControlSize), 22 * s);
  // The upper bound is raised to the minimum when the constraints cross, because std::clamp is
  // undefined if its low bound exceeds its high one.
  return {std::clamp(width, c.min_width, std::max(c.min_width, c.max_width)),
          std::clamp(height, c.min_height, std::max(c.min_height, c.max_height))};
}

void SwatchPicker::OnPaint(Renderer& renderer) {
  const float s = UiScale();
  const bool enabled = IsEffectivelyEnabled();
  const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
  for (int i = 0; i < static_cast<int>(colours_.size()); ++i) {
    const Rect r = SwatchBounds(i);
    const Color colour =
        enabled ? colours_[i] : MixColor(colours_[i], ThemeColorNumber(theme_number::kControlBackground), 0.6f);
    renderer.FillRoundedRect(r, radius, colour);
    // Selection wins over hover, so a swatch never shows both outlines. The selection ring lies
    // outside the swatch, the hover outline on its edge.
    if (i == selected_)
      renderer.StrokeRoundedRect(Grown(r, 2 * s), radius, ThemeColorNumber(theme_number::kAccent), 2 * s);
    else if (i == hovered_ && enabled)
      renderer.StrokeRoundedRect(r, radius, WithAlpha(ThemeColorNumber(theme_number::kTextOnAccent), 0.6f), s);
  }
  // The focus ring surrounds the selected swatch, beyond the selection ring, so a focused picker
  // with no selection shows none.
  if (selected_ >= 0 && IsFocusVisible())
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = Grown(SwatchBounds(selected_), 4 * s),
                                  .State = kChromeFocused,
                                  .Fill = kNoColour,
                                  .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = radius});
}

std::wstring_view SwatchPicker::HelpText(Point point) {
  const int i = SwatchAt(point);
  if (i < 0) return Element::HelpText(point);
  // The result is a view, so the text has to live in a member; a view of a local string would
  // dangle. It holds only until the next call that rewrites help_text_.
  help_text_ = SwatchName(i);
  return help_text_;
}

bool SwatchPicker::OnKeyDown(const KeyEvent& event) {
  const int count = static_cast<int>(colours_.size());
  if (!IsEffectivelyEnabled() || count == 0 || event.modifiers != 0) return false;
  // No selection counts as index 0 for the arrow keys. They wrap at both ends: with five swatches,
  // Right from 4 goes to 0 and Left from 0 goes to 4. The keys are reported as handled even if the
  // index stays the same.
  const int c = std::max(selected_, 0);
  switch (event.virtual_key) {
    case kKeyHome: SetSelectedIndex(0); return true;
    case kKeyEnd: SetSelectedIndex(count - 1); return true;
    case kKeyLeft:
    case kKeyUp: SetSelectedIndex(c == 0 ? count - 1 : c - 1); return true;
    case kKeyRight:
    case kKeyDown: SetSelectedIndex((c + 1) % count); return true;
    default: return false;
  }
}

bool SwatchPicker::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  const int i = SwatchAt(event.position);
  // A press between swatches is left unhandled and does not take the focus.
  if (i < 0) return false;
  Focus();
  SetSelectedIndex(i);
  return true;
}

void SwatchPicker::SetHovered(int index) {
  if (index == hovered_) return;
  hovered_ = index;
  Invalidate(kDirtyPaint);
}

bool SwatchPicker::OnPointerMove(const PointerEvent& event) {
  // Disabling the picker drops the highlight at the next move. The move is reported as unhandled
  // because hovering consumes nothing.
  SetHovered(IsEffectivelyEnabled() ? SwatchAt(event.position) : -1);
  return false;
}

bool SwatchPicker::OnPointerLeave(const PointerEvent&) {
  SetHovered(-1);
  return false;
}

std::uint32_t SwatchPicker::CursorAt(Point point, std::uint32_t) {
  return IsEffectivelyEnabled() && SwatchAt(point) >= 0 ? kCursorHand : kCursorArrow;
}

// ---- Colour picker ----

ColorPicker::ColorPicker() {
  SetFocusable(true);
  SetAccessibleName(L"Color", false);
  // Only the side padding is removed, so the field and the rows span the full width. OnArrange
  // relies on this: it places the hex box and eyedropper from the outer bounds but the tag row
  // from the content bounds.
  const Insets padding = ResolvedPadding();
  SetPadding({0, padding.top, 0, padding.bottom});

  hex_box_ = std::make_shared<TextBox>();
  hex_box_->SetPlaceholder(L"#RRGGBB");
  hex_box_->SetAccessibleName(L"Hex color", false);
  hex_box_->onSubmit = [this] { CommitHexText(); };
  AddChild(hex_box_);

  eyedropper_ = std::make_shared<Button>(L"");
  eyedropper_->SetName(L"ColorPickerEyedropper");
  eyedropper_->SetAccessibleName(L"Eyedropper", false);
  eyedropper_->SetHelpText(L"Sample Color");
  eyedropper_->SetToggle(true);
  eyedropper_->Icon = kEyedropperIcon;
  // The choice goes by sampling_, not by the button's own toggle state; BeginSampling and
  // EndSampling then set Toggled to match.
  eyedropper_->ClickCallback = [this] {
    if (sampling_)
      EndSampling();
    else
      BeginSampling();
  };
  AddChild(eyedropper_);

  tag_row_ = std::make_shared<ColorTagRow>();
  tag_row_->onSelectionChanged = [this](int index) { PickTag(index); };
  AddChild(tag_row_);

  // One pixel per hue step, top to bottom. Step 179 works out to 360, which wraps to 0, so the bar
  // ends in the same red it starts with.
  hue_pixels_.resize(kHueLength);
  for (int i = 0; i < kHueLength; ++i)
    hue_pixels_[i] = PackPixelBgra(HsvToRgb(std::fmod(i / 179.0f * 360.0f, 360.0f), 1, 1, 1));
  // Must follow the creation of the hex box: it writes the starting colour into the box and also
  // builds the HSV mirror and the first field image.
  SyncHexText();
}

ColorPicker::~ColorPicker() {
  field_pixels_.clear();
  hue_pixels_.clear();
  alpha_pixels_.clear();
  sampler = nullptr;
  if (hex_box_) hex_box_->onSubmit = nullptr;
  if (eyedropper_) eyedropper_->ClickCallback = nullptr;
  onColorCommitted = nullptr;
  onColorChanged = nullptr;
}

bool ColorPicker::HexBoxFocused() { return hex_box_ && hex_box_->HasFocus(); }

// The route for colours that arrive as RGB: text, sampler, tags and SetColor. The HSV mirror is
// derived from the colour here, while ApplyMirrors goes the other way. Alpha is forced to 1 before
// the sync so that the mirror and the hex text agree with it. Callers send the notifications.
void ColorPicker::StoreColour(const Color& colour) {
  colour_ = colour;
  if (!alpha_enabled_) colour_.a = 1;
  SyncHexText();
  Invalidate(kDirtyPaint);
}

void ColorPicker::SetColor(const Color& colour, bool notify) {
  if (!IsFinite(colour)) return;
  StoreColour(colour);
  // Passes the stored colour, not the argument, so the listener sees alpha already forced to 1
  // when alpha is off. It is called even if the colour did not change, and the commit callback is
  // not used on this path.
  if (notify && onColorChanged) onColorChanged(colour_);
}

bool ColorPicker::SetColorFromText(std::wstring_view text) {
  Color parsed;
  if (!ParseHexColor(text, parsed)) return false;
  SetColor(parsed, true);
  return true;
}

void ColorPicker::SetAlphaEnabled(bool enabled) {
  if (enabled == alpha_enabled_) return;
  alpha_enabled_ = enabled;
  // Turning alpha off discards the opacity for good; turning it on again starts from 1. The layout
  // is marked dirty as well because the alpha bar takes part of the height.
  if (!enabled) colour_.a = 1;
  SyncHexText();
  Invalidate(kDirtyAll);
}

// Besides the hex text, this derives the whole HSV mirror and refreshes the field image. For (0.2,
// 0.4, 0.8) the largest channel is blue and delta is 0.6, so saturation is 0.75, value 0.8 and hue
// ((0.2 - 0.4) / 0.6 + 4) x 60 = 220.
void ColorPicker::SyncHexText() {
  const float r = colour_.r, g = colour_.g, b = colour_.b;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float delta = max - min;
  const float saturation = max > 0 ? delta / max : 0.0f;
  float hue = 0;
  if (delta > 0.000001f) {
    if (max == r)
      hue = std::fmod((g - b) / delta, 6.0f);
    else if (max == g)
      hue = (b - r) / delta + 2;
    else
      hue = (r - g) / delta + 4;
    hue *= 60;
    // Only the red case can go negative, when blue exceeds green: (1, 0, 0.5) gives -30, which
    // becomes 330.
    if (hue < 0) hue += 360;
  }
  // Greys and black have no hue of their own. Keeping the previous one stops the field and hue
  // marker from jumping to red when such a colour is set.
  if (saturation > 0.001f && max > 0.001f) hue_ = hue;
  saturation_ = saturation;
  value_ = max;
  alpha_ = colour_.a;
  // While the box has the focus its text belongs to the user, and rewriting it would destroy a
  // half-typed value.
  if (hex_box_ && !HexBoxFocused()) hex_box_->SetText(FormatHexColor(colour_));
  RebuildFieldImage();
}

void ColorPicker::RebuildFieldImage() {
  // The image is keyed to quarter degrees, so smaller hue changes reuse it: 210 and 210.1 both
  // give 840. Only the hue matters, because saturation and value are the two axes of the image.
  const auto key = static_cast<std::int32_t>(hue_ * 4 + 0.5f);
  if (key == field_hue_key_ && !field_pixels_.empty()) return;
  field_hue_key_ = key;
  field_pixels_.resize(kFieldSide * kFieldSide);
  // One row of saturations at value 1 gives every pixel: HSV at value V is
  // the value-1 colour times V.
  Color top[kFieldSide];
  // Saturation runs from 0 at column 0 to 1 at column 127, and value from 1 in row 0 down to 0 in
  // row 127.
  for (int x = 0; x < kFieldSide; ++x) top[x] = HsvToRgb(hue_, x / 127.0f, 1, 1);
  for (int y = 0; y < kFieldSide; ++y) {
    const float v = Clamp01(1 - y / 127.0f);
    std::uint32_t* row = field_pixels_.data() + y * kFieldSide;
    for (int x = 0; x < kFieldSide; ++x) row[x] = PackPixelBgra({top[x].r * v, top[x].g * v, top[x].b * v, 1});
  }
  // Sent as the bitmap's version in OnPaint, so a rebuilt image can be told from the old one under
  // the same key.
  ++field_revision_;
}

void ColorPicker::RefreshAlphaPixels() {
  // The key ignores the current opacity, so dragging the alpha bar does not rebuild the ramp; only
  // a new RGB colour does.
  const std::uint32_t key = PackPixelBgra(WithAlpha(colour_, 1));
  if (static_cast<std::int64_t>(key) == alpha_key_ && !alpha_pixels_.empty()) return;
  alpha_key_ = key;
  alpha_pixels_.resize(kAlphaLength);
  // The ramp is drawn as a premultiplied bitmap, so each step's colour is
  // scaled by its alpha; straight values would add the full colour to the
  // checker at the clear end.
  for (int i = 0; i < kAlphaLength; ++i) {
    // Step 0 is fully clear and step 63 fully opaque. At step 21 alpha is one third, and a red of
    // 0.9 is stored as 0.3.
    const float alpha = i / 63.0f;
    alpha_pixels_[i] = PackPixelBgra({colour_.r * alpha, colour_.g * alpha, colour_.b * alpha, alpha});
  }
  ++alpha_revision_;
}

void ColorPicker::NotifyColorChanged(bool commit) {
  // The copy gives both callbacks the same colour even if the first one sets a new colour on the
  // picker.
  const Color colour = colour_;
  if (onColorChanged) onColorChanged(colour);
  if (commit && onColorCommitted) onColorCommitted(colour);
}

void ColorPicker::CommitHexText() {
  if (!hex_box_) return;
  Color parsed;
  if (!ParseHexColor(hex_box_->CommittedText(), parsed)) {
    // Text that does not parse is replaced by the current colour, and no callback runs.
    hex_box_->SetText(FormatHexColor(colour_));
    return;
  }
  StoreColour(parsed);
  NotifyColorChanged(true);
}

// The counterpart of StoreColour: the HSV mirror is the source and the RGB colour follows. The
// mirror is deliberately not derived again, because black has no saturation and grey no hue, and a
// drag through the bottom of the field would lose its position. The field image is not refreshed
// here, so a caller that changes the hue must call RebuildFieldImage itself.
void ColorPicker::ApplyMirrors() {
  colour_ = HsvToRgb(hue_, saturation_, value_, alpha_enabled_ ? alpha_ : 1.0f);
  if (hex_box_ && !HexBoxFocused()) hex_box_->SetText(FormatHexColor(colour_));
  Invalidate(kDirtyPaint);
}

// ---- Sampling ----

void ColorPicker::BeginSampling() {
  if (!IsEffectivelyEnabled() || sampling_) return;
  sampling_ = true;
  if (eyedropper_) {
    eyedropper_->SetToggle(true);
    if (!eyedropper_->Toggled) {
      eyedropper_->Toggled = true;
      eyedropper_->Invalidate(kDirtyPaint);
    }
  }
  Focus();
  SetPressed(true);
  Invalidate(kDirtyPaint);
}

void ColorPicker::EndSampling() {
  if (!sampling_) return;
  sampling_ = false;
  if (eyedropper_ && eyedropper_->Toggled) {
    eyedropper_->Toggled = false;
    eyedropper_->Invalidate(kDirtyPaint);
  }
  // The pressed flag is shared with dragging, so it is cleared only when no drag still needs it.
  if (drag_part_ == ColorPickerPart::NoPart) SetPressed(false);
  Invalidate(kDirtyPaint);
}

bool ColorPicker::OnEyedropper(Point point) const { return eyedropper_ && eyedropper_->Bounds().Contains(point); }

// Tries the picker's own parts before the sampler, so a press on the field or a bar picks by
// position with full precision. It returns whether a colour was taken and leaves sampling on; the
// callers end it.
bool ColorPicker::SamplePress(Point point) {
  if (OnEyedropper(point)) return false;
  const ColorPickerPart part = PartAt(point);
  if (part != ColorPickerPart::NoPart) {
    UpdateFromPointer(part, point, true);
    return true;
  }
  if (!sampler) return false;
  const std::optional<Color> sampled = sampler(point);
  if (!sampled || !IsFinite(*sampled)) return false;
  StoreColour(*sampled);
  NotifyColorChanged(true);
  return true;
}

bool ColorPicker::FinishSampling(Point point) {
  if (!sampling_) return false;
  const bool sampled = SamplePress(point);
  // Sampling ends whether or not a colour was found; the result only says which.
  EndSampling();
  return sampled;
}

void ColorPicker::UpdateFromPointer(ColorPickerPart part, Point point, bool final_change) {
  // Positions are clamped, so a drag can run past an edge and hold the extreme value. In a field
  // 200 wide, an offset of 150 gives saturation 0.75 and an offset of 230 gives 1. Parts without
  // size fall back to fixed values instead of dividing by zero.
  const Rect field = ColorFieldBounds();
  switch (part) {
    case ColorPickerPart::Field:
      saturation_ = field.width > 0 ? Clamp01((point.x - field.x) / field.width) : 0.0f;
      value_ = field.height > 0 ? Clamp01(1 - (point.y - field.y) / field.height) : 1.0f;
      break;
    case ColorPickerPart::HueBar:
      // The hue bar has the same top and height as the field, so the field's rectangle serves
      // here. The bottom edge stores 360 without wrapping, which keeps the marker at the bottom;
      // HsvToRgb treats it as 0.
      hue_ = field.height > 0 ? 360 * Clamp01((point.y - field.y) / field.height) : 0.0f;
      RebuildFieldImage();
      break;
    case ColorPickerPart::AlphaBar: {
      const Rect bar = AlphaBarBounds();
      alpha_ = bar.width > 0 ? Clamp01((point.x - bar.x) / bar.width) : 0.0f;
      break;
    }
    case ColorPickerPart::TagRow: {
      const Rect c = ContentBounds();
      // The row is cut into nine equal parts. With a width of 270 each is 30 wide, so an offset of
      // 95 gives index 3.
      const int index = c.width > 0 ? std::clamp(static_cast<int>(std::floor((point.x - c.x) / (c.width / 9))), 0, 8) : 0;
      // The keys start from the tag clicked.
      tag_row_->SetSelection(index, false);
      // PickTag stores the colour and notifies with a commit itself, hence the return: falling
      // through would notify a second time.
      PickTag(index);
      return;
    }
    case ColorPickerPart::NoPart: return;
  }
  ApplyMirrors();
  NotifyColorChanged(final_change);
}

void ColorPicker::PickTag(int index) {
  // Indexes count from 0 and tags from 1. The current opacity is kept, as a tag supplies only the
  // hue and shade.
  StoreColour(WithAlpha(ColorTagColor(static_cast<ColorTag>(index + 1)), alpha_enabled_ ? colour_.a : 1.0f));
  NotifyColorChanged(true);
}

// ---- Geometry ----

Rect ColorPicker::ColorFieldBounds() const {
  // The field takes what the rows below leave over: the optional alpha bar, the hex row and the
  // tag row with their gaps. At scale 1 a content width of 240 leaves 216 beside the hue bar. The
  // floors of 40 and 60 apply even if the space is smaller, and then the field overlaps the rows.
  // The same sizes recur in OnMeasure, OnArrange and the other bounds methods.
  const Rect c = ContentBounds();
  const float s = UiScale();
  const float alpha_block = alpha_enabled_ ? 14 * s + 8 * s : 0.0f;
  const float reserved = alpha_block + ThemeMetricNumber(theme_number::kRowHeight) + 8 * s + 18 * s + 8 * s;
  return {c.x, c.y, std::max(c.width - 16 * s - 8 * s, 40.0f), std::max(c.height - reserved, 60.0f)};
}

Rect ColorPicker::HueBarBounds() const {
  const Rect f = ColorFieldBounds();
  const float s = UiScale();
  return {f.x + f.width + 8 * s, f.y, 16 * s, f.height};
}

Rect ColorPicker::AlphaBarBounds() const {
  if (!alpha_enabled_) return {};
  const Rect f = ColorFieldBounds();
  const Rect c = ContentBounds();
  const float s = UiScale();
  return {c.x, f.y + f.height + 8 * s, c.width, 14 * s};
}

Rect ColorPicker::SwatchRowBounds() const {
  // Measured from the bottom of the content, whereas the field and alpha bar are placed from the
  // top.
  const Rect c = ContentBounds();
  const float h = 18 * UiScale();
  return {c.x, c.y + c.height - h, c.width, h};
}

ColorPickerPart ColorPicker::PartAt(Point point) const {
  // The order settles overlaps in a cramped layout: the field comes first. The hex row belongs to
  // no part, since its controls are children.
  if (ColorFieldBounds().Contains(point)) return ColorPickerPart::Field;
  if (HueBarBounds().Contains(point)) return ColorPickerPart::HueBar;
  if (alpha_enabled_ && AlphaBarBounds().Contains(point)) return ColorPickerPart::AlphaBar;
  if (SwatchRowBounds().Contains(point)) return ColorPickerPart::TagRow;
  return ColorPickerPart::NoPart;
}

Element* ColorPicker::HitTest(Point point) {
  // While sampling, the picker claims every point in its bounds, so a press on the hex box or the
  // eyedropper arrives in OnPointerDown instead of going to the child.
  if (sampling_ && IsVisible() && IsEffectivelyEnabled() && IsHitTestable() && Bounds().Contains(point)) return this;
  return Element::HitTest(point);
}

Size ColorPicker::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  // Asks for a field height of 140 plus the rows and gaps. What the field really gets is worked
  // out in ColorFieldBounds from the final size.
  const float height = (alpha_enabled_ ? 14 * s + 8 * s : 0.0f) + 140 * s +
                       ThemeMetricNumber(theme_number::kRowHeight) + 18 * s + 3 * 8 * s;
  return {std::min(240 * s, c.max_width), std::min(height, c.max_height)};
}

void ColorPicker::OnArrange(const Rect& content) {
  Element::OnArrange(content);
  const float s = UiScale();
  const float h = ThemeMetricNumber(theme_number::kRowHeight);
  const Rect c = ContentBounds();
  const Rect& b = Bounds();
  // The hex row sits one gap above the tag row: with the content ending at 300 and a row height of
  // 28, its top is 300 - 18 - 8 - 28 = 246.
  const float row_top = c.y + c.height - 18 * s - 8 * s - h;
  const float width = std::max(b.width - h - 8 * s, 40.0f);
  if (hex_box_) hex_box_->Arrange({b.x, row_top, width, h});
  if (eyedropper_) eyedropper_->Arrange({width + b.x + 8 * s, row_top, h, h});
  if (tag_row_) {
    const Rect row = SwatchRowBounds();
    // Equal minimum and maximum pin the row to exactly the rectangle it is then arranged in.
    tag_row_->Measure({row.width, row.width, row.height, row.height});
    tag_row_->Arrange(row);
  }
}

void ColorPicker::OnPaint(Renderer& renderer) {
  const float s = UiScale();
  const Rect field = ColorFieldBounds();
  const Rect hue = HueBarBounds();
  const Color border = ThemeColorNumber(theme_number::kBorder);
  const float border_width = ThemeMetricNumber(theme_number::kBorderWidth);
  if (!field_pixels_.empty())
    renderer.DrawBitmap(PixelView(field_pixels_, kFieldSide, kFieldSide, field_revision_, ImageKey(this, 1),
                                  ImageAlpha::Opaque),
                        field);
  renderer.StrokeRect(field, border, border_width);
  if (!hue_pixels_.empty())
    renderer.DrawBitmap(PixelView(hue_pixels_, 1, kHueLength, 1, ImageKey(this, 2), ImageAlpha::Opaque), hue);
  renderer.StrokeRect(hue, border, border_width);

  // Placed from the mirror, not from the RGB colour, so the marker keeps its column even when the
  // colour is black.
  const Point marker{field.x + field.width * saturation_, field.y + (1 - value_) * field.height};
  const Color marker_colour = value_ <= 0.6f ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
  renderer.FillCircle(marker, 6 * s, WithAlpha(marker_colour, 0.25f));
  renderer.FillCircle(marker, 4.5f * s, WithAlpha(marker_colour, 0.9f));
  renderer.FillCircle(marker, 3 * s, WithAlpha(colour_, 1));
  renderer.FillRect({hue.x - 2 * s, hue.y + hue.height * hue_ / 360 - 2 * s, 16 * s + 4 * s, 4 * s},
                    ThemeColorNumber(theme_number::kText));

  if (alpha_enabled_) {
    const Rect a = AlphaBarBounds();
    const float cell = 6 * s;
    // A checker of two rows shows through the clear part of the ramp, so it must be drawn first.
    // The last column is cut at the bar's edge: at a width of 200 with cells of 6, the cell at 198
    // is 2 wide.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col * cell < a.width; ++col) {
        const float x = a.x + col * cell;
        renderer.FillRect(
            {x, a.y + row * a.height / 2, std::min(cell, a.x + a.width - x), a.height / 2},
            ThemeColorNumber((col + row) % 2 == 0 ? theme_number::kHoverBackground : theme_number::kSurfaceSunken));
      }
    // The ramp is brought up to date only here, so changing the colour costs nothing while the
    // alpha bar is hidden.
    RefreshAlphaPixels();
    renderer.DrawBitmap(PixelView(alpha_pixels_, kAlphaLength, 1, alpha_revision_, ImageKey(this, 3),
                                  ImageAlpha::Premultiplied),
                        a);
    renderer.StrokeRect(a, border, border_width);
    renderer.FillRect({a.x + a.width * colour_.a - 2 * s, a.y - 2 * s, 4 * s, a.height + 4 * s},
                      ThemeColorNumber(theme_number::kText));
  }

  const Rect c = ContentBounds();
  const float w = c.width / 9;
  // Each tile is painted slightly narrower than its ninth of the row. Hit testing uses the full
  // ninth, so a click in a gap counts for the tile on its left.
  for (int tag = 1; tag <= 9; ++tag)
    renderer.FillRoundedRect({c.x + (tag - 1) * w, c.y + c.height - 18 * s, w - 3 * s, 18 * s},
                             ThemeMetricNumber(theme_number::kRadiusSmall), ColorTagColor(static_cast<ColorTag>(tag)));

  if (IsFocusVisible()) {
    const Rect& b = Bounds();
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1},
                                  .State = kChromeFocused,
                                  .Fill = kNoColour,
                                  .Stroke = WithAlpha(ThemeColorNumber(theme_number::kFocusBorder), 0.6f),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = 0});
  }
}

bool ColorPicker::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const bool shift = (event.modifiers & kModShift) != 0;
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  const float step = shift ? 0.1f : 0.01f;
  const float hue_step = shift ? 15.0f : 2.0f;
  switch (event.virtual_key) {
    case kKeyEscape:
      // Escape takes the same path as a lost pointer: it ends sampling, or else undoes the drag.
      // With neither under way the key is left for others.
      if (sampling_ || drag_part_ != ColorPickerPart::NoPart) return OnPointerCancel({});
      return false;
    case kKeyI:
      // In the hex box the letter has to stay ordinary typing, and with a modifier it may be
      // someone else's shortcut.
      if (event.modifiers != 0 || HexBoxFocused()) return false;
      if (sampling_)
        EndSampling();
      else
        BeginSampling();
      return true;
    case kKeyPageUp:
    case kKeyPageDown:
      if (!alpha_enabled_) return false;
      alpha_ += event.virtual_key == kKeyPageUp ? 0.05f : -0.05f;
      break;
    // Ctrl redirects all four arrows to the hue; without it, left and right move the saturation,
    // and up and down the value.
    case kKeyLeft: (ctrl ? hue_ : saturation_) -= ctrl ? hue_step : step; break;
    case kKeyRight: (ctrl ? hue_ : saturation_) += ctrl ? hue_step : step; break;
    case kKeyUp: (ctrl ? hue_ : value_) += ctrl ? hue_step : step; break;
    case kKeyDown: (ctrl ? hue_ : value_) -= ctrl ? hue_step : step; break;
    default: return false;
  }
  // Hue goes round while the other three stop at their ends: 359 + 2 becomes 1, and 1 - 15 becomes
  // 346.
  hue_ = std::fmod(std::fmod(hue_, 360.0f) + 360.0f, 360.0f);
  saturation_ = Clamp01(saturation_);
  value_ = Clamp01(value_);
  alpha_ = Clamp01(alpha_);
  // Needed before ApplyMirrors because that does not refresh the field image. Each key press then
  // counts as a finished change and is committed, unlike the steps of a drag.
  RebuildFieldImage();
  ApplyMirrors();
  NotifyColorChanged(true);
  // Comes after the wrapping and clamping so that the spoken number is the one really in effect.
  AnnounceKeyedPart(event);
  return true;
}

// The picker's number for a reader is its brightness: a key that moves the
// hue, the saturation or the opacity says the part and where it stands.
void ColorPicker::AnnounceKeyedPart(const KeyEvent& event) {
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  const std::uint32_t key = event.virtual_key;
  auto whole = [](float v) { return std::to_wstring(static_cast<int>(std::lround(v))); };
  // Ctrl has to be tested first, since Ctrl with Left or Right changes the hue and not the
  // saturation.
  if (ctrl && (key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown))
    Announce(Translate(L"Hue") + L" " + whole(hue_) + L" " + Translate(L"degrees"));
  else if (key == kKeyLeft || key == kKeyRight)
    Announce(Translate(L"Saturation") + L" " + whole(saturation_ * 100) + L" " + Translate(L"percent"));
  else if (key == kKeyPageUp || key == kKeyPageDown)
    Announce(Translate(L"Opacity") + L" " + whole(alpha_ * 100) + L" " + Translate(L"percent"));
}

bool ColorPicker::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  Focus();
  const Point p = event.position;
  if (OnEyedropper(p)) {
    // When sampling is off the press is left to the button, whose click callback starts it. When
    // it is on, the press ends it without taking a colour.
    if (!sampling_) return false;
    EndSampling();
    return true;
  }
  if (sampling_) {
    // The result is ignored on purpose: a press that finds no colour still ends the sampling and
    // counts as handled.
    SamplePress(p);
    EndSampling();
    return true;
  }
  const ColorPickerPart part = PartAt(p);
  if (part == ColorPickerPart::NoPart) return false;
  // A tag is picked and committed at once, with no drag. For the other parts the starting colour
  // is saved before the first update changes it, so that a cancel can restore it.
  if (part != ColorPickerPart::TagRow) {
    drag_part_ = part;
    SetPressed(true);
    drag_start_colour_ = colour_;
  }
  UpdateFromPointer(part, p, part == ColorPickerPart::TagRow);
  return true;
}

bool ColorPicker::OnPointerMove(const PointerEvent& event) {
  if (drag_part_ == ColorPickerPart::NoPart) return false;
  // The part stays the one the drag began on, wherever the pointer goes, so sliding from the field
  // over the hue bar does not change the hue.
  UpdateFromPointer(drag_part_, event.position, false);
  return true;
}

bool ColorPicker::OnPointerUp(const PointerEvent& event) {
  if (drag_part_ == ColorPickerPart::NoPart) return false;
  // The only step of a drag that commits: the press and the moves report changes, and the release
  // reports the final colour once to each callback.
  UpdateFromPointer(drag_part_, event.position, true);
  drag_part_ = ColorPickerPart::NoPart;
  SetPressed(false);
  return true;
}

bool ColorPicker::OnPointerCancel(const PointerEvent&) {
  // Sampling has changed no colour yet, so there is nothing to restore.
  if (sampling_) {
    EndSampling();
    return true;
  }
  if (drag_part_ == ColorPickerPart::NoPart) return false;
  colour_ = drag_start_colour_;
  // Alpha may have been turned off since the drag began, and the saved colour could still carry an
  // opacity.
  if (!alpha_enabled_) colour_.a = 1;
  drag_part_ = ColorPickerPart::NoPart;
  SetPressed(false);
  // The drag overwrote the mirror, so it is derived again from the restored colour. Listeners get
  // a change but no commit, since they have followed the drag and must return to the old colour.
  SyncHexText();
  Invalidate(kDirtyPaint);
  if (onColorChanged) onColorChanged(colour_);
  return true;
}

std::uint32_t ColorPicker::CursorAt(Point point, std::uint32_t) {
  if (!IsEffectivelyEnabled()) return kCursorArrow;
  // Tested before the parts, so the sampling cursor shows over the whole picker, eyedropper
  // included.
  if (sampling_) return kCursorColorSampling;
  if (OnEyedropper(point)) return kCursorHand;
  switch (PartAt(point)) {
    case ColorPickerPart::TagRow: return kCursorHand;
    case ColorPickerPart::Field:
    case ColorPickerPart::HueBar:
    case ColorPickerPart::AlphaBar: return kCursorCrosshair;
    case ColorPickerPart::NoPart: break;
  }
  return kCursorArrow;
}

}  // namespace vx::ui
