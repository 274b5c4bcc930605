// Shared by the controls suites: the monospace test theme, a renderer that
// records its primitives, and chrome painters that record each request in
// the default look or answer as the bevelled retro look does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "platform/wic/wic.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::testing {

// Answers as the bevelled retro look: classic frames, no state colours,
// pressed content moved by one unit, four-unit dialog frames.
class RetroChromePainter : public RecordingChromePainter {
 public:
  bool IsClassic() override { return true; }
  bool UsesStateColours() override { return false; }
  bool InvertsPressedControls() override { return false; }
  Point PressedContentOffset() override { return {1, 1}; }
  ChromeInsets FrameInsets() override { return {4, 4, 4, 4}; }
};

// The same retro look with pressed controls inverted into the accent.
class InvertingChromePainter : public RetroChromePainter {
 public:
  Point PressedContentOffset() override { return {0, 0}; }
  bool InvertsPressedControls() override { return true; }
};

class ControlsTest : public MonoThemeTest {
 protected:
  void SetUp() override {
    MonoThemeTest::SetUp();
    saved_motion_ = MotionMode();
    SetMotionMode(Motion::On);
    ASSERT_TRUE(renderer_.AttachOffscreen(256, 128, 96));
    renderer_.SetCurrentRecorderForTesting(&recorder_);
  }
  void TearDown() override {
    renderer_.SetCurrentRecorderForTesting(nullptr);
    SetMotionMode(saved_motion_);
    MonoThemeTest::TearDown();
  }

  // The colours of the recorded text runs, in order.
  std::vector<std::uint32_t> TextColours() const {
    std::vector<std::uint32_t> out;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text) out.push_back(r.color);
    return out;
  }
  // The texts drawn since the last ClearForReuse, in order.
  std::vector<std::wstring> DrawnTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      texts.push_back(recorder_.TextBuffer().substr(run.first, run.count));
    }
    return texts;
  }
  // A text run as drawn: its box, colour, text, size, face and flags.
  struct TextRun {
    std::array<float, 4> geometry;
    std::uint32_t color;
    std::wstring text;
    float size;
    FontId font;
    TextRunFlags flags;
    bool operator==(const TextRun&) const = default;
  };
  // The text runs drawn since the last ClearForReuse, in order.
  std::vector<TextRun> TextRuns() const {
    std::vector<TextRun> out;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      out.push_back({r.geometry, r.color, recorder_.TextBuffer().substr(run.first, run.count), run.size, run.font,
                     run.flags});
    }
    return out;
  }
  // The text runs of one DrawText call with the stated box and style, for
  // comparing with what a control drew; the recorder is cleared before and
  // after.
  std::vector<TextRun> StatedText(std::wstring_view text, const Rect& rect, const Color& colour,
                                  const Renderer::TextStyle& style) {
    recorder_.ClearForReuse();
    renderer_.DrawText(text, rect, colour, style);
    std::vector<TextRun> out = TextRuns();
    recorder_.ClearForReuse();
    return out;
  }
  static std::uint32_t Packed(int colour_number) { return render::PackColor(ThemeColorNumber(colour_number)); }
  // The default theme gives the focus ring and the accent one colour; this
  // tells them apart for the rest of the test.
  static void SeparateFocusFromAccent() {
    Theme theme = CurrentTheme();
    theme.*ThemeColorNumberField(theme_number::kFocusBorder) = Color{0.9f, 0.2f, 0.6f, 1};
    SetTheme(theme);
  }
  static std::uint32_t Packed(const Color& c) { return render::PackColor(c); }

  Renderer renderer_;
  render::PrimitiveRecorder recorder_;

 private:
  Motion saved_motion_ = Motion::System;
};

// Rectangles compared to a hundredth of a DIP (measured text widths).
inline ::testing::AssertionResult RectNear(const Rect& actual, const Rect& expected) {
  const float d[] = {actual.x - expected.x, actual.y - expected.y, actual.width - expected.width,
                     actual.height - expected.height};
  for (float v : d)
    if (v > 0.01f || v < -0.01f)
      return ::testing::AssertionFailure() << "{" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                           << actual.height << "}";
  return ::testing::AssertionSuccess();
}

// A theme whose every colour differs from every other, so that a control
// painting one theme colour in place of another is told apart.
inline Theme DistinctColourTheme(const Theme& base) {
  Theme theme = base;
  for (int i = 0; i < kThemeColorCount; ++i)
    theme.*ThemeColorField(i) = Color{static_cast<float>(i + 1) / 128.0f, 0.25f, 0.5f, 1};
  return theme;
}

// A chrome request as the look tables state it: kind, rectangle, state
// bits, fill, stroke, stroke width, radius, elevation and orientation.
struct ChromeRequest {
  ChromeElement kind;
  Rect bounds;
  std::uint16_t state = 0;
  Color fill{};
  Color stroke{};
  float stroke_width = 0;
  float radius = 0;
  std::uint8_t elevation = 0;
  std::uint8_t direction = 0;
};

// Whether a recorded request carries every field of the stated one
// (lengths to a thousandth of a DIP).
inline ::testing::AssertionResult IsRequest(const RecordingChromePainter::Call& call, const ChromeRequest& want) {
  auto near = [](float a, float b) { return a - b < 0.001f && b - a < 0.001f; };
  auto same = [&](const Color& a, const Color& b) {
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
  };
  const ChromeElementArgs& a = call.args;
  std::string wrong;
  if (call.kind != want.kind) wrong += " kind " + std::to_string(static_cast<int>(call.kind));
  if (!near(a.Bounds.x, want.bounds.x) || !near(a.Bounds.y, want.bounds.y) ||
      !near(a.Bounds.width, want.bounds.width) || !near(a.Bounds.height, want.bounds.height))
    wrong += " bounds {" + std::to_string(a.Bounds.x) + ", " + std::to_string(a.Bounds.y) + ", " +
             std::to_string(a.Bounds.width) + ", " + std::to_string(a.Bounds.height) + "}";
  if (a.State != want.state) wrong += " state " + std::to_string(a.State);
  if (!same(a.Fill, want.fill)) wrong += " fill";
  if (!same(a.Stroke, want.stroke)) wrong += " stroke";
  if (!near(a.StrokeWidth, want.stroke_width)) wrong += " stroke width " + std::to_string(a.StrokeWidth);
  if (!near(a.Radius, want.radius)) wrong += " radius " + std::to_string(a.Radius);
  if (a.Elevation != want.elevation) wrong += " elevation " + std::to_string(a.Elevation);
  if (a.Direction != want.direction) wrong += " orientation " + std::to_string(a.Direction);
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "differs in" << wrong;
}

// A pointer event at a window point.
inline PointerEvent At(float x, float y, std::uint32_t button = 1) {
  PointerEvent e;
  e.position = {x, y};
  e.button = button;
  return e;
}

inline KeyEvent Key(std::uint32_t virtual_key, std::uint32_t modifiers = 0) {
  KeyEvent e;
  e.virtual_key = virtual_key;
  e.modifiers = modifiers;
  return e;
}

// Registers a PNG of a plain w x h picture under the resource id; the bytes
// stay alive for the rest of the run.
inline void RegisterPicture(std::int32_t id, std::uint32_t w, std::uint32_t h) {
  const std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 200);
  static std::vector<std::vector<std::uint8_t>> kept;
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(wic::EncodePng({.pixels = pixels.data(), .width = w, .height = h, .stride = std::size_t{w} * 4}, &png)
                  .ok());
  kept.push_back(std::move(png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, id, kept.back().data(), kept.back().size()));
}

}  // namespace vx::ui::testing
