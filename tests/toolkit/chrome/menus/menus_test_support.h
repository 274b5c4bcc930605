// Test support for the menu elements: the recording chrome fixture with a
// chrome painter that records its requests, a text measure of a fixed
// advance (half the text size per character) and a settable clock.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/toolkit/chrome/chrome_test_support.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/chrome/menus/menu_seams.h"

namespace vx::ui::testing {

// The clock the type-ahead reads in these tests.
inline std::int64_t g_menu_test_now = 0;

inline Size FixedAdvance(std::wstring_view text, float size) {
  return {static_cast<float>(text.size()) * size * 0.5f, size};
}

// A recording painter that answers with given frame and popup insets and
// caption style.
class AnsweringPainter : public RecordingChromePainter {
 public:
  ChromeInsets FrameInsets() override { return frame; }
  ChromeInsets PopupInsets() override { return popup; }
  CaptionStyle CaptionStyleOf() override { return caption; }

  std::vector<ChromeElement> Kinds() const {
    std::vector<ChromeElement> kinds;
    for (const Call& c : calls) kinds.push_back(c.kind);
    return kinds;
  }
  const Call* Find(ChromeElement kind) const {
    for (const Call& c : calls)
      if (c.kind == kind) return &c;
    return nullptr;
  }

  ChromeInsets frame;
  ChromeInsets popup;
  CaptionStyle caption;
};

class MenusTest : public RecordingChromeTest {
 protected:
  void SetUp() override {
    RecordingChromeTest::SetUp();
    g_menu_test_now = 100000;
    SetMenuClockForTesting([] { return g_menu_test_now; });
    SetMenuTextMeasureForTesting(&FixedAdvance);
  }
  void TearDown() override {
    SetMenuClockForTesting(nullptr);
    SetMenuTextMeasureForTesting(nullptr);
    SetMenuLineHeightForTesting(nullptr);
    RecordingChromeTest::TearDown();
  }
};

inline bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace vx::ui::testing
