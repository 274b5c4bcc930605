// Recorded paint of the colour picker (field marker, hue marker, alpha ramp
// and tag row), the combo box (disabled and placeholder looks) and the
// status bar (busy fill, tones and the idle mark).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/status_bar.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using Kind = render::PrimitiveKind;

class PickersPaintTest : public testing::ControlsTest {
 protected:
  // The records of one kind, in order.
  std::vector<render::PrimitiveRecord> RecordsOf(Kind kind) const {
    std::vector<render::PrimitiveRecord> out;
    for (const auto& r : recorder_.Records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }
  static void ExpectGeometry(const render::PrimitiveRecord& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.geometry[0], x, 1e-3);
    EXPECT_NEAR(r.geometry[1], y, 1e-3);
    EXPECT_NEAR(r.geometry[2], w, 1e-3);
    EXPECT_NEAR(r.geometry[3], h, 1e-3);
  }
};

TEST_F(PickersPaintTest, ColorPickerMarkersFollowTheMirror) {
  testing::RecordingChromePainter painter;
  auto picker = std::make_shared<ColorPicker>();
  picker->Arrange({0, 0, 240, 232});
  picker->SetColor(HsvToRgb(90, 0.5f, 0.25f, 0.5f), false);
  picker->OnPaint(renderer_);

  // The field, the hue strip and the alpha ramp, each stretched over its part.
  const auto images = RecordsOf(Kind::Image);
  ASSERT_EQ(images.size(), 3u);
  ExpectGeometry(images[0], 0, 0, 216, 148);
  ExpectGeometry(images[1], 224, 0, 16, 148);
  ExpectGeometry(images[2], 0, 156, 240, 14);

  // Field marker at saturation 0.5, value 0.25 of the 216 x 148 field: white
  // rings (value at most 0.6), then the colour made opaque.
  const auto circles = RecordsOf(Kind::Circle);
  ASSERT_EQ(circles.size(), 3u);
  ExpectGeometry(circles[0], 108 - 6, 111 - 6, 12, 12);
  EXPECT_EQ(circles[0].color, Packed(Color{1, 1, 1, 0.25f}));
  EXPECT_EQ(circles[1].color, Packed(Color{1, 1, 1, 0.9f}));
  Color opaque = picker->Colour();
  opaque.a = 1;
  EXPECT_EQ(circles[2].color, Packed(opaque));

  const auto rects = RecordsOf(Kind::Rect);
  // The hue marker (a quarter of the bar down), the checkerboard, the alpha
  // marker at half the bar.
  bool hue_marker = false, alpha_marker = false;
  int checker_cells = 0;
  for (const auto& r : rects) {
    if (r.color == Packed(272) && r.geometry[0] == 222 && r.geometry[2] == 20) {
      hue_marker = true;
      EXPECT_NEAR(r.geometry[1], 37 - 2, 1e-3);
    }
    if (r.color == Packed(272) && r.geometry[2] == 4) {
      alpha_marker = true;
      EXPECT_NEAR(r.geometry[0], 120 - 2, 1e-3);
    }
    if ((r.color == Packed(64) || r.color == Packed(48)) && r.geometry[1] >= 156) ++checker_cells;
  }
  EXPECT_TRUE(hue_marker);
  EXPECT_TRUE(alpha_marker);
  EXPECT_EQ(checker_cells, 2 * 40);  // 240 / 6 columns in two rows
  ASSERT_EQ(picker->AlphaPixels().size(), 64u);
  EXPECT_EQ(picker->AlphaPixels()[0] >> 24, 0u);
  EXPECT_EQ(picker->AlphaPixels()[63] >> 24, 0xFFu);

  // Nine tags of 240 / 9 less 3 along the bottom.
  std::vector<render::PrimitiveRecord> tags;
  for (const auto& r : RecordsOf(Kind::RoundedRect))
    if (r.geometry[1] == 214) tags.push_back(r);
  ASSERT_EQ(tags.size(), 9u);
  for (int tag = 1; tag <= 9; ++tag) {
    ExpectGeometry(tags[tag - 1], (tag - 1) * 240.0f / 9, 214, 240.0f / 9 - 3, 18);
    EXPECT_EQ(tags[tag - 1].color, Packed(ColorTagColor(static_cast<ColorTag>(tag))));
  }
  EXPECT_TRUE(painter.calls.empty());  // no focus ring without keyboard focus
}

TEST_F(PickersPaintTest, ColorPickerBordersMarkersCheckerTagsAndFocusRing) {
  SeparateFocusFromAccent();
  struct Case {
    const char* name;
    float scale, value;
    bool alpha;
    Color marker;
  };
  const Case cases[] = {
      {"value 0.6 keeps the white marker", 1, 0.6f, true, {1, 1, 1, 1}},
      {"a brighter value takes the black one, at scale 2", 2, 0.61f, true, {0, 0, 0, 1}},
      {"without alpha", 1, 0.9f, false, {0, 0, 0, 1}},
  };
  const float saved_scale = UiScale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUiScale(c.scale);
    const float s = c.scale;
    testing::RecordingChromePainter painter;
    HeadlessHost host;
    // 244 wide: the alpha bar's last checker cell is cut to 4 (8 at scale 2).
    host.Initialize(static_cast<std::uint32_t>(244 * s), static_cast<std::uint32_t>(240 * s), 96, nullptr);
    auto picker = std::make_shared<ColorPicker>();
    picker->SetAlphaEnabled(c.alpha);
    picker->SetColor(HsvToRgb(90, 0.5f, c.value, c.alpha ? 0.5f : 1), false);
    ASSERT_FLOAT_EQ(picker->Value(), c.value);
    host.SetRoot(picker);
    host.Layout();
    host.Focus(picker.get());
    recorder_.ClearForReuse();
    painter.calls.clear();
    picker->OnPaint(renderer_);
    const Rect f = picker->ColorFieldBounds(), h = picker->HueBarBounds(), a = picker->AlphaBarBounds();

    EXPECT_EQ(RecordsOf(Kind::Image).size(), c.alpha ? 3u : 2u);
    // The field, the hue bar and the alpha bar each get the border.
    std::vector<render::PrimitiveRecord> strokes, fills;
    for (const auto& r : RecordsOf(Kind::Rect)) (r.flags & render::kRecordStroke ? strokes : fills).push_back(r);
    std::vector<Rect> bordered{f, h};
    if (c.alpha) bordered.push_back(a);
    ASSERT_EQ(strokes.size(), bordered.size());
    for (std::size_t i = 0; i < bordered.size(); ++i) {
      ExpectGeometry(strokes[i], bordered[i].x, bordered[i].y, bordered[i].width, bordered[i].height);
      EXPECT_EQ(strokes[i].color, Packed(theme_number::kBorder)) << i;
      EXPECT_EQ(strokes[i].param, ThemeMetricNumber(theme_number::kBorderWidth)) << i;
    }

    // The field marker: halo, ring and the colour made opaque, at the UI scale.
    const Point centre{f.x + f.width * 0.5f, f.y + (1 - c.value) * f.height};
    const auto circles = RecordsOf(Kind::Circle);
    ASSERT_EQ(circles.size(), 3u);
    const float radii[] = {6 * s, 4.5f * s, 3 * s};
    for (int i = 0; i < 3; ++i)
      ExpectGeometry(circles[i], centre.x - radii[i], centre.y - radii[i], 2 * radii[i], 2 * radii[i]);
    EXPECT_EQ(circles[0].color, Packed(WithAlpha(c.marker, 0.25f)));
    EXPECT_EQ(circles[1].color, Packed(WithAlpha(c.marker, 0.9f)));
    EXPECT_EQ(circles[2].color, Packed(WithAlpha(picker->Colour(), 1)));

    // The hue marker, then (with alpha) the checker in two offset rows under
    // the bar and the alpha marker reaching 2 past it above and below.
    std::vector<render::PrimitiveRecord> markers, cells;
    for (const auto& r : fills) (r.color == Packed(272) ? markers : cells).push_back(r);
    ASSERT_EQ(markers.size(), c.alpha ? 2u : 1u);
    ExpectGeometry(markers[0], h.x - 2 * s, h.y + h.height / 4 - 2 * s, 20 * s, 4 * s);
    if (c.alpha) ExpectGeometry(markers[1], a.x + a.width * 0.5f - 2 * s, a.y - 2 * s, 4 * s, a.height + 4 * s);
    std::size_t cell = 0;
    for (int row = 0; c.alpha && row < 2; ++row)
      for (int col = 0; col * 6 * s < a.width; ++col, ++cell) {
        ASSERT_LT(cell, cells.size());
        const float x = a.x + col * 6 * s;
        ExpectGeometry(cells[cell], x, a.y + row * a.height / 2, std::min(6 * s, a.x + a.width - x), a.height / 2);
        EXPECT_EQ(cells[cell].color, Packed((col + row) % 2 == 0 ? 64 : 48)) << row << " " << col;
      }
    EXPECT_EQ(cells.size(), cell);
    if (c.alpha) {
      EXPECT_NEAR(cells[40].geometry[2], 4 * s, 1e-3);
    }

    // The tags are rounded.
    const auto tags = RecordsOf(Kind::RoundedRect);
    ASSERT_EQ(tags.size(), 9u);
    for (const auto& tag : tags) EXPECT_EQ(tag.param, ThemeMetricNumber(theme_number::kRadiusSmall));

    // The focus ring: half a unit inside the bounds, square, the focus colour at 0.6.
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::FocusRing);
    const ChromeElementArgs& ring = painter.calls[0].args;
    const Rect b = picker->Bounds();
    testing::ExpectRect(ring.Bounds, {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1});
    EXPECT_EQ(ring.State, kChromeFocused);
    EXPECT_EQ(ring.Fill.a, 0);
    EXPECT_EQ(Packed(ring.Stroke), Packed(WithAlpha(ThemeColorNumber(theme_number::kFocusBorder), 0.6f)));
    EXPECT_EQ(ring.StrokeWidth, ThemeMetricNumber(theme_number::kFocusRingWidth));
    EXPECT_EQ(ring.Radius, 0);
  }
  SetUiScale(saved_scale);
}

// Paints the picker into a frame of its own and returns the pixels.
FrameCapture PaintFrame(Renderer& renderer, ColorPicker& picker) {
  FrameCapture capture;
  EXPECT_TRUE(renderer.BeginFrame());
  picker.OnPaint(renderer);
  EXPECT_TRUE(renderer.EndFrame(nullptr, &capture));
  return capture;
}

// Red, green and blue of the pixel at (x, y).
std::array<int, 3> Rgb(const FrameCapture& capture, float x, float y) {
  const std::size_t at = (static_cast<std::size_t>(y) * capture.width + static_cast<std::size_t>(x)) * 4;
  return {capture.pixels[at + 2], capture.pixels[at + 1], capture.pixels[at]};
}

void ExpectNear(const std::array<int, 3>& got, const Color& want, const char* what) {
  const int channels[] = {static_cast<int>(want.r * 255 + 0.5f), static_cast<int>(want.g * 255 + 0.5f),
                          static_cast<int>(want.b * 255 + 0.5f)};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], channels[i], 12) << what << " channel " << i;
}

TEST_F(PickersPaintTest, ColorPickerBitmapsShowTheColourAndAreSentAgainOnlyWhenItChanges) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(256, 256, 96));
  auto picker = std::make_shared<ColorPicker>();
  picker->Arrange({0, 0, 240, 232});
  picker->SetColor({1, 0, 0, 1}, false);
  const Rect f = picker->ColorFieldBounds(), h = picker->HueBarBounds(), a = picker->AlphaBarBounds();

  FrameCapture frame = PaintFrame(renderer, *picker);
  ASSERT_TRUE(frame.valid);
  EXPECT_EQ(renderer.BitmapViewUploads(), 3u);
  // The hue runs down the bar: yellow a sixth of the way, blue at two thirds.
  ExpectNear(Rgb(frame, h.x + h.width / 2, h.y + h.height / 6), {1, 1, 0, 1}, "hue 60");
  ExpectNear(Rgb(frame, h.x + h.width / 2, h.y + h.height * 2 / 3), {0, 0, 1, 1}, "hue 240");
  // 20 below the field's top right (away from the marker): the pure hue at
  // the value of that row.
  const float value = 1 - 20 / f.height;
  ExpectNear(Rgb(frame, f.x + f.width - 3, f.y + 20), {value, 0, 0, 1}, "the field's hue");
  // The ramp fades from the checker to the colour.
  ExpectNear(Rgb(frame, a.x + 3, a.y + 3), ThemeColorNumber(64), "the ramp's clear end");
  ExpectNear(Rgb(frame, a.x + a.width - 6, a.y + 3), {1, 0, 0, 1}, "the ramp's opaque end");

  // The same colour again, or only its alpha changed: nothing is sent again.
  PaintFrame(renderer, *picker);
  EXPECT_EQ(renderer.BitmapViewUploads(), 3u);
  picker->SetColor({1, 0, 0, 0.5f}, false);
  PaintFrame(renderer, *picker);
  EXPECT_EQ(renderer.BitmapViewUploads(), 3u);

  // Another hue: the field and the ramp are sent again and show it.
  picker->SetColor({0, 1, 1, 1}, false);
  frame = PaintFrame(renderer, *picker);
  EXPECT_EQ(renderer.BitmapViewUploads(), 5u);
  ExpectNear(Rgb(frame, f.x + f.width - 3, f.y + 20), {0, value, value, 1}, "the field's new hue");
  ExpectNear(Rgb(frame, a.x + 3, a.y + 3), ThemeColorNumber(64), "the new ramp's clear end");
  ExpectNear(Rgb(frame, a.x + a.width - 6, a.y + 3), {0, 1, 1, 1}, "the ramp's new colour");
}

TEST_F(PickersPaintTest, ComboBoxLooks) {
  struct Case {
    const char* name;
    bool enabled;
    int selected;
    int text_colour, arrow_colour;
    std::uint16_t field_state;
    bool disabled_effect;
  };
  const Case cases[] = {
      {"placeholder", true, -1, 352, 320, 0, false},
      {"item", true, 1, 272, 320, 0, false},
      {"disabled", false, 1, 368, 368, kChromeDisabled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingChromePainter painter;
    recorder_.ClearForReuse();
    auto combo = std::make_shared<ComboBox>();
    combo->literal = true;
    combo->SetItems({L"One", L"Two"});
    combo->SetPlaceholder(L"Pick one");
    combo->SetSelectedIndex(c.selected, false);
    combo->SetEnabled(c.enabled);
    combo->Arrange({0, 0, 200, 28});
    combo->OnPaintBackground(renderer_);
    combo->OnPaint(renderer_);
    EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(c.text_colour)}));
    ASSERT_GE(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls.front().kind, ChromeElement::Field);
    EXPECT_EQ(painter.calls.front().args.State, c.field_state);
    EXPECT_EQ(painter.calls.front().args.Elevation, c.enabled ? 1 : 0);
    EXPECT_EQ(painter.calls.back().kind, ChromeElement::ArrowDown);
    EXPECT_EQ(painter.calls.back().args.Stroke.r, ThemeColorNumber(c.arrow_colour).r);
    EXPECT_EQ(painter.calls.size() == 3 && painter.calls[1].kind == ChromeElement::DisabledOverlay,
              c.disabled_effect);
    EXPECT_TRUE(renderer_.TranslatesText());  // restored after a literal item
  }
}

TEST_F(PickersPaintTest, StatusAreaFillToneAndIdleMark) {
  struct Case {
    const char* name;
    float progress;
    bool busy;
    const wchar_t* text;
    std::uint32_t tone;
    float fill_fraction;  // of the track; 0: no fill
    std::uint32_t fill_colour;
    bool idle_mark;
  };
  const Color muted = ThemeColorNumber(352);
  const Case cases[] = {
      {"busy at 0", 0, true, L"Saving", 0, 0.04f, Packed(Color{muted.r, muted.g, muted.b, 0.55f}), false},
      {"busy at 1", 1, true, L"Saving", 0, 1, Packed(Color{muted.r, muted.g, muted.b, 0.55f}), false},
      {"tone 1", 0.5f, true, L"Saving", 1, 0.5f, Packed(208), false},
      {"tone 2", 0.5f, true, L"Saving", 2, 0.5f, Packed(464), false},
      {"idle", 0.5f, false, L"Idle", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingChromePainter painter;
    recorder_.ClearForReuse();
    auto bar = std::make_shared<StatusBar>();
    bar->SetStatus(c.progress, c.busy, c.text, c.tone);
    bar->Arrange({0, 0, 420, 26});
    bar->OnPaint(renderer_);
    ASSERT_FALSE(painter.calls.empty());
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::Separator);
    // Inner width 400: message 128, track from 148, room 262, 144.1 long.
    const auto rounded = RecordsOf(Kind::RoundedRect);
    ASSERT_EQ(rounded.size(), 2u);
    ExpectGeometry(rounded[0], 148, 10, 0.55f * 262, 6);
    EXPECT_EQ(rounded[0].color, Packed(416));
    if (c.idle_mark) {
      ExpectGeometry(rounded[1], 148, 10, 4, 6);
      EXPECT_EQ(rounded[1].color, Packed(Color{muted.r, muted.g, muted.b, 0.5f}));
    } else {
      ExpectGeometry(rounded[1], 148, 10, c.fill_fraction * 0.55f * 262, 6);
      EXPECT_EQ(rounded[1].color, c.fill_colour);
    }
    const std::uint32_t text = c.busy && c.tone != 0 ? c.fill_colour : Packed(352);
    EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{text}));
    testing::ExpectRect(bar->StatusRect(), {148, 0, 410 - 148, 26});
  }
}

TEST_F(PickersPaintTest, SwatchesShowTheirSelectionHoverFocusAndDisabledTint) {
  SeparateFocusFromAccent();
  // A page colour of its own, so that the disabled tint shows what it mixes toward.
  Theme theme = CurrentTheme();
  theme.*ThemeColorNumberField(theme_number::kControlBackground) = Color{0.3f, 0.7f, 0.2f, 1};
  SetTheme(theme);
  struct Case {
    const char* name;
    bool enabled, focused;
  };
  const Case cases[] = {{"enabled", true, true}, {"disabled", false, true}, {"without keyboard focus", true, false}};
  const std::vector<Color> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingChromePainter painter;
    HeadlessHost host;
    host.Initialize(100, 30, 96, nullptr);
    auto swatches = std::make_shared<SwatchPicker>();
    swatches->SetSwatches(colours);
    host.SetRoot(swatches);
    host.Layout();
    swatches->SetSelection(1, false);
    const Rect last = swatches->SwatchBounds(2);
    host.PointerMove({last.x + 2, last.y + 2}, 0);
    ASSERT_EQ(swatches->HoveredIndex(), 2);
    if (c.focused) host.Focus(swatches.get());
    swatches->SetEnabled(c.enabled);
    recorder_.ClearForReuse();
    swatches->OnPaint(renderer_);

    std::vector<render::PrimitiveRecord> fills, strokes;
    for (const auto& r : RecordsOf(Kind::RoundedRect)) (r.flags & render::kRecordStroke ? strokes : fills).push_back(r);
    ASSERT_EQ(fills.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const Rect r = swatches->SwatchBounds(i);
      ExpectGeometry(fills[i], r.x, r.y, r.width, r.height);
      EXPECT_EQ(fills[i].param, radius);
      const Color shown =
          c.enabled ? colours[i] : MixColor(colours[i], ThemeColorNumber(theme_number::kControlBackground), 0.6f);
      EXPECT_EQ(fills[i].color, Packed(shown)) << i;
    }
    // The selected swatch's ring 2 outside it, 2 wide; the hovered one's on its edge, 1 wide.
    ASSERT_EQ(strokes.size(), c.enabled ? 2u : 1u);
    const Rect selected = swatches->SwatchBounds(1);
    ExpectGeometry(strokes[0], selected.x - 2, selected.y - 2, selected.width + 4, selected.height + 4);
    EXPECT_EQ(strokes[0].color, Packed(theme_number::kAccent));
    EXPECT_EQ(strokes[0].aux, render::PrimitiveRecorder::ToFixed8(2));
    EXPECT_EQ(strokes[0].param, radius);
    if (c.enabled) {
      ExpectGeometry(strokes[1], last.x, last.y, last.width, last.height);
      EXPECT_EQ(strokes[1].color, Packed(WithAlpha(ThemeColorNumber(theme_number::kTextOnAccent), 0.6f)));
      EXPECT_EQ(strokes[1].aux, render::PrimitiveRecorder::ToFixed8(1));
      EXPECT_EQ(strokes[1].param, radius);
    }

    ASSERT_EQ(painter.calls.size(), c.focused ? 1u : 0u);
    if (!c.focused) continue;
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::FocusRing);
    const ChromeElementArgs& ring = painter.calls[0].args;
    testing::ExpectRect(ring.Bounds, {selected.x - 4, selected.y - 4, selected.width + 8, selected.height + 8});
    EXPECT_EQ(ring.State, kChromeFocused);
    EXPECT_EQ(ring.Fill.a, 0);
    EXPECT_EQ(Packed(ring.Stroke), Packed(theme_number::kFocusBorder));
    EXPECT_EQ(ring.StrokeWidth, ThemeMetricNumber(theme_number::kFocusRingWidth));
    EXPECT_EQ(ring.Radius, radius);

    // Without a selection there is no ring to show the focus on.
    painter.calls.clear();
    swatches->SetSelection(-1, false);
    swatches->OnPaint(renderer_);
    EXPECT_TRUE(painter.calls.empty());
  }
}

}  // namespace
}  // namespace vx::ui
