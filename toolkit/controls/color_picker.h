// The colour choosers: the swatch picker (a row of fixed colour swatches, one
// selected) and the colour picker (a saturation/value field, a hue bar, an
// optional alpha bar, a hex text box with an eyedropper and a row of the
// nine colour tags). The picker keeps its colour both as RGBA and as a hue,
// saturation, value and alpha mirror, and samples colours from elsewhere
// only through a callback its owner supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Button;
class ColorTagRow;
class TextBox;

// The opaque-or-not colour of a hue in degrees (wrapped into 0..360),
// saturation and value (each clamped to 0..1) and alpha.
Color HsvToRgb(float hue, float saturation, float value, float alpha);
// A pixel A<<24 | R<<16 | G<<8 | B (B, G, R, A bytes in memory); each channel
// clamped to 0..1, times 255, plus 0.5, truncated.
std::uint32_t PackPixelBgra(const Color& color);
inline std::uint32_t ColorToArgb(const Color& color) { return PackPixelBgra(color); }

// The cursor kinds of the colour picker.
inline constexpr std::uint32_t kCursorCrosshair = 25;
inline constexpr std::uint32_t kCursorColorSampling = 26;

class SwatchPicker : public Element {
 public:
  SwatchPicker();
  ~SwatchPicker() override;

  // The user's choice: only on an enabled picker, for a valid index other
  // than the selection; always notifies.
  void SetSelectedIndex(int index);
  // The owner's choice: an index outside the swatches becomes -1; with
  // notify the callback hears a change.
  void SetSelection(int index, bool notify);
  // Nothing for an equal list (a NaN channel always differs); otherwise the
  // selection past the end is dropped without a callback and the hover is
  // cleared.
  void SetSwatches(std::vector<Color> colours);
  void SetSwatchNames(std::vector<std::wstring> names);
  int SelectedIndex() const { return selected_; }
  int HoveredIndex() const { return hovered_; }
  const std::vector<Color>& Swatches() const { return colours_; }

  // Squares of 22 s with gaps of 6 s, squeezed or spread to the content
  // width when they do not fit; empty for an index outside the swatches.
  Rect SwatchBounds(int index) const;
  // The first swatch holding the point (left and top inclusive), else -1.
  int SwatchAt(Point point) const;
  // The swatch's translated name, else "Color " and its 1-based number.
  std::wstring SwatchName(int index) const;

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  bool SelectAccessibleItem(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;
  std::wstring_view HelpText(Point point) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;

  std::function<void(int)> onSelectionChanged;

 private:
  void SetHovered(int index);

  std::vector<Color> colours_;
  std::vector<std::wstring> names_;
  std::wstring help_text_;
  int selected_ = -1;
  int hovered_ = -1;
};

// The parts of a colour picker under a point.
enum class ColorPickerPart : std::int32_t { NoPart = 0, Field = 1, HueBar = 2, AlphaBar = 3, TagRow = 4 };

class ColorPicker : public Element {
 public:
  static constexpr int kFieldSide = 128;
  static constexpr int kHueLength = 180;
  static constexpr int kAlphaLength = 64;

  ColorPicker();
  ~ColorPicker() override;

  // Stores the colour (alpha 1 without the alpha bar), synchronises the
  // mirrors and the hex text and repaints; with notify the change callback
  // runs. A colour with a non-finite channel changes nothing.
  void SetColor(const Color& colour, bool notify);
  // The automation value setter: a hex colour text applied as SetColor with
  // notify; false, changing nothing, for a text that does not parse.
  bool SetColorFromText(std::wstring_view text);
  // Shows or hides the alpha bar; turning it off makes the colour opaque.
  // No callback.
  void SetAlphaEnabled(bool enabled);
  // The mirrors from the colour (a grey or near-black keeps its hue), the
  // hex text unless the box has keyboard focus, and the field image.
  void SyncHexText();
  // Rebuilds the field image when the hue moved by a quarter degree.
  void RebuildFieldImage();
  void RebuildFieldPixels() { RebuildFieldImage(); }
  // Rebuilds the alpha ramp when the opaque colour changed.
  void RefreshAlphaPixels();

  // Eyedropper mode.
  void BeginSampling();
  void EndSampling();
  // A point over the picker's own parts is a final pointer update; elsewhere
  // the owner's sampler is asked. False on the eyedropper button and when
  // nothing was sampled.
  bool SamplePress(Point point);
  bool SampleAt(Point point) { return SamplePress(point); }
  // While sampling: SamplePress, then EndSampling; false otherwise.
  bool FinishSampling(Point point);
  // Maps a point into a part and makes the colour from it.
  void UpdateFromPointer(ColorPickerPart part, Point point, bool final_change);
  // The change callback, then with `commit` the commit callback.
  void NotifyColorChanged(bool commit);

  Rect ColorFieldBounds() const;
  Rect HueBarBounds() const;
  Rect AlphaBarBounds() const;
  Rect SwatchRowBounds() const;
  Rect TagRowBounds() const { return SwatchRowBounds(); }
  ColorPickerPart PartAt(Point point) const;

  const Color& Colour() const { return colour_; }
  float Hue() const { return hue_; }
  float Saturation() const { return saturation_; }
  float Value() const { return value_; }
  float Alpha() const { return alpha_; }
  bool AlphaEnabled() const { return alpha_enabled_; }
  bool IsSampling() const { return sampling_; }
  ColorPickerPart DragPart() const { return drag_part_; }
  const std::vector<std::uint32_t>& FieldPixels() const { return field_pixels_; }
  std::uint64_t FieldRevision() const { return field_revision_; }
  const std::vector<std::uint32_t>& HuePixels() const { return hue_pixels_; }
  const std::vector<std::uint32_t>& AlphaPixels() const { return alpha_pixels_; }
  std::uint64_t AlphaRevision() const { return alpha_revision_; }
  const std::shared_ptr<TextBox>& HexBox() const { return hex_box_; }
  const std::shared_ptr<Button>& Eyedropper() const { return eyedropper_; }
  // The Tab stop that gives the keys to the tag row.
  const std::shared_ptr<ColorTagRow>& TagRowKeys() const { return tag_row_; }

  Element* HitTest(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;

  std::function<void(Color)> onColorChanged;
  std::function<void(Color)> onColorCommitted;
  // The colour at a window point, or nothing; supplied by the owner.
  std::function<std::optional<Color>(Point)> sampler;

 private:
  void AnnounceKeyedPart(const KeyEvent& event);
  // Applies colour tag `index` + 1 (keeping the alpha when it is shown)
  // as a final change.
  void PickTag(int index);
  // Stores a colour from outside the mirrors and synchronises it.
  void StoreColour(const Color& colour);
  // The colour from the mirrors, the hex text and a repaint.
  void ApplyMirrors();
  void CommitHexText();
  bool HexBoxFocused();
  bool OnEyedropper(Point point) const;

  Color colour_{1, 1, 1, 1};
  float hue_ = 0;
  float saturation_ = 0;
  float value_ = 1;
  float alpha_ = 1;
  bool alpha_enabled_ = true;
  bool sampling_ = false;
  ColorPickerPart drag_part_ = ColorPickerPart::NoPart;
  Color drag_start_colour_{0, 0, 0, 1};
  std::shared_ptr<TextBox> hex_box_;
  std::shared_ptr<Button> eyedropper_;
  std::shared_ptr<ColorTagRow> tag_row_;
  std::vector<std::uint32_t> field_pixels_;
  std::uint64_t field_revision_ = 0;
  std::int32_t field_hue_key_ = -1;
  std::vector<std::uint32_t> hue_pixels_;
  std::vector<std::uint32_t> alpha_pixels_;
  std::uint64_t alpha_revision_ = 0;
  std::int64_t alpha_key_ = -1;
};

}  // namespace vx::ui
