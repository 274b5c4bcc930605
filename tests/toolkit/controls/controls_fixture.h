// Shared by the controls suites: the monospace test theme, a renderer that
// records its primitives, and chrome painters that record each request in
// the default look or answer as the bevelled retro look does.
#pragma once

#include <gtest/gtest.h>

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
