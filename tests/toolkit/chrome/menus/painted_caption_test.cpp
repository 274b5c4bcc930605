// The painted caption: pointer tracking, automation items by painter style,
// measuring, and the colours and glyphs it asks the painter for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/painted_caption.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;

Point Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

PointerEvent At(Point p, std::uint32_t button = 1) {
  PointerEvent e;
  e.position = p;
  e.button = button;
  return e;
}

class CaptionTest : public testing::MenusTest {
 protected:
  std::shared_ptr<PaintedCaption> Make(bool active = true, bool maximized = false) {
    auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{
        .IsActive = [active] { return active; },
        .IsMaximized = [maximized] { return maximized; },
        .Title = [] { return std::wstring(L"Notes"); },
        .OnPartActivated = [this](CaptionPart p) { activated.push_back(p); }});
    caption->Measure({0, 600, 0, 100});
    caption->Arrange({0, 0, 600, 32});
    return caption;
  }
  std::vector<CaptionPart> activated;
};

TEST_F(CaptionTest, ReleasingOverAnotherPartActivatesNothingAndLeavesItHot) {
  AnsweringPainter painter;
  auto caption = Make();
  const CaptionLayout layout = caption->ComputeLayout();
  // Hovering tracks the hot part without taking the move; leaving clears it.
  EXPECT_FALSE(caption->OnPointerMove(At(Centre(layout.Close), 0)));
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::Close);
  EXPECT_FALSE(caption->OnPointerLeave(At({0, 0}, 0)));
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::None);
  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Minimize))));
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::Minimize);
  EXPECT_TRUE(caption->OnPointerMove(At(Centre(layout.Close), 0)));
  EXPECT_TRUE(caption->OnPointerUp(At(Centre(layout.Close))));
  EXPECT_TRUE(activated.empty());
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::Close);
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
  EXPECT_FALSE(caption->IsPressed());

  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Close))));
  EXPECT_TRUE(caption->OnPointerUp(At(Centre(layout.Close))));
  EXPECT_EQ(activated, std::vector<CaptionPart>{CaptionPart::Close});
  EXPECT_FALSE(caption->OnPointerDown(At(Centre(layout.Title)))) << "the title is no part";
  EXPECT_FALSE(caption->OnPointerDown(At(Centre(layout.Close), 2))) << "only the primary button presses";
}

TEST_F(CaptionTest, ACancelClearsThePressAndTheHotPart) {
  AnsweringPainter painter;
  auto caption = Make();
  const CaptionLayout layout = caption->ComputeLayout();
  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Minimize))));
  EXPECT_TRUE(caption->IsPressed());
  EXPECT_FALSE(caption->OnPointerUp(At(Centre(layout.Minimize), 2))) << "another button";
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::Minimize);
  EXPECT_TRUE(caption->OnPointerCancel({}));
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::None);
  EXPECT_FALSE(caption->IsPressed());
  EXPECT_FALSE(caption->OnPointerCancel({})) << "nothing left to cancel";
  EXPECT_FALSE(caption->OnPointerUp(At(Centre(layout.Minimize)))) << "no press";
  EXPECT_TRUE(activated.empty());
  caption->SetHotPart(CaptionPart::Close);
  EXPECT_TRUE(caption->OnPointerCancel({})) << "a hot part alone";
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::None);
}

TEST_F(CaptionTest, PartOperationsOfTheWindow) {
  AnsweringPainter painter;
  auto caption = Make(true, true);
  const CaptionLayout layout = caption->ComputeLayout();
  EXPECT_EQ(caption->PartAt(Centre(layout.MaximizeRestore)), CaptionPart::Restore);
  EXPECT_EQ(caption->PartAt(Centre(layout.WindowMenu)), CaptionPart::WindowMenu);
  EXPECT_EQ(caption->PartAt({layout.Close.x + layout.Close.width, 5}), CaptionPart::None) << "right edge is out";
  EXPECT_EQ(caption->PartAt({layout.Close.x, 5}), CaptionPart::Close) << "left edge is in";
  EXPECT_EQ(caption->PartAt({layout.Close.x + 1, layout.Close.y + layout.Close.height}), CaptionPart::None)
      << "bottom edge is out";
  EXPECT_EQ(layout.Close.width, CurrentTheme().CaptionButtonWidth);
  EXPECT_TRUE(testing::SameRect(caption->AccessibleItemBounds(1), layout.Minimize));
  // Every change of the hot part repaints; setting the same part does not.
  caption->ClearDirtyFlags(kDirtyAll);
  caption->SetHotPart(CaptionPart::Close);
  EXPECT_EQ(caption->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  caption->ClearDirtyFlags(kDirtyAll);
  caption->SetHotPart(CaptionPart::Close);
  EXPECT_EQ(caption->DirtyFlags(), 0u);
  // A press makes the part hot and pressed and repaints; pressing it again
  // changes nothing.
  caption->PressPart(CaptionPart::Minimize);
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::Minimize);
  EXPECT_EQ(caption->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  caption->ClearDirtyFlags(kDirtyAll);
  caption->PressPart(CaptionPart::Minimize);
  EXPECT_EQ(caption->DirtyFlags(), 0u);
  // A release makes the part under the pointer hot.
  EXPECT_EQ(caption->ReleasePart(CaptionPart::WindowMenu), CaptionPart::None);
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::WindowMenu);
  EXPECT_EQ(caption->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  caption->PressPart(CaptionPart::Minimize);
  EXPECT_EQ(caption->ReleasePart(CaptionPart::Close), CaptionPart::None);
  caption->PressPart(CaptionPart::Minimize);
  EXPECT_EQ(caption->ReleasePart(CaptionPart::Minimize), CaptionPart::Minimize);
  caption->PressPart(CaptionPart::Close);
  EXPECT_EQ(caption->ReleasePart(CaptionPart::None), CaptionPart::None) << "a lost capture only clears the press";
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
}

TEST_F(CaptionTest, ItemsFollowTheFixedOrderSkippingAbsentParts) {
  struct Case {
    const char* preset;
    bool maximized;
    std::vector<std::wstring> names;
    std::vector<CaptionPart> kinds;
  };
  const Case cases[] = {
      {"default", false, {L"Window menu", L"Minimize", L"Maximize", L"Close"},
       {CaptionPart::WindowMenu, CaptionPart::Minimize, CaptionPart::Maximize, CaptionPart::Close}},
      {"default", true, {L"Window menu", L"Minimize", L"Restore", L"Close"},
       {CaptionPart::WindowMenu, CaptionPart::Minimize, CaptionPart::Restore, CaptionPart::Close}},
      {"macintosh", false, {L"Maximize", L"Close"}, {CaptionPart::Maximize, CaptionPart::Close}},
      {"macintosh", true, {L"Restore", L"Close"}, {CaptionPart::Restore, CaptionPart::Close}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ApplyThemePreset(c.preset));
    activated.clear();
    auto caption = Make(true, c.maximized);
    ASSERT_EQ(caption->AccessibleItemCount(), c.names.size()) << c.preset;
    for (std::uint32_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(caption->AccessibleItemName(i), c.names[i]) << c.preset << " " << i;
      EXPECT_TRUE(caption->IsAccessibleItemInvokable(i));
      EXPECT_GT(caption->AccessibleItemBounds(i).width, 0) << c.preset << " " << i;
      caption->InvokeAccessibleItem(i);
    }
    EXPECT_EQ(activated, c.kinds) << c.preset;
    const std::uint32_t past = static_cast<std::uint32_t>(c.names.size());
    EXPECT_EQ(caption->AccessibleItemName(past), L"");
    EXPECT_TRUE(testing::SameRect(caption->AccessibleItemBounds(past), {}));
    caption->InvokeAccessibleItem(past);
    EXPECT_EQ(activated.size(), c.kinds.size()) << "invoking past the end does nothing";
  }
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  auto caption = Make();
  EXPECT_LT(caption->AccessibleItemBounds(1).x, caption->AccessibleItemBounds(0).x)
      << "close sits at the left although its item comes last";
}

TEST_F(CaptionTest, MeasuresTheOfferedWidthAndAtMostTheCaptionHeight) {
  PaintedCaption caption({});
  EXPECT_EQ(caption.AccessibleName(), L"Window caption");
  // Without callbacks the caption counts as not maximized.
  caption.Arrange({0, 0, 600, 32});
  EXPECT_EQ(caption.PartAt(Centre(caption.ComputeLayout().MaximizeRestore)), CaptionPart::Maximize);
  EXPECT_EQ(caption.AccessibleItemName(2), L"Maximize");
  const Size limited = caption.Measure({0, 500, 0, 20});
  EXPECT_EQ(limited.width, 500);
  EXPECT_EQ(limited.height, 20);
  EXPECT_EQ(caption.Measure({0, 500, 0, 100}).height, 32);
  EXPECT_EQ(caption.Measure({0, 500, 40, 100}).height, 40);
}

TEST_F(CaptionTest, MaximizedPaintsTheRestoreGlyphWithHotAndPressedStates) {
  AnsweringPainter painter;
  auto caption = Make(true, true);
  caption->SetHotPart(CaptionPart::Close);
  caption->PressPart(CaptionPart::Restore);
  caption->SetHotPart(CaptionPart::Close);
  caption->OnPaint(renderer_);
  EXPECT_EQ(painter.Kinds(),
            (std::vector<ChromeElement>{ChromeElement::Caption, ChromeElement::CaptionMenu,
                                        ChromeElement::CaptionMinimize, ChromeElement::CaptionRestore,
                                        ChromeElement::CaptionClose, ChromeElement::CaptionTitle}));
  EXPECT_EQ(painter.Find(ChromeElement::CaptionRestore)->args.State, kChromeActive | kChromePressed);
  EXPECT_EQ(painter.Find(ChromeElement::CaptionClose)->args.State, kChromeActive | kChromeHot);
  EXPECT_EQ(painter.Find(ChromeElement::CaptionMinimize)->args.State, kChromeActive);
}

TEST_F(CaptionTest, InactiveColoursByFamily) {
  struct Case {
    const char* preset;
    Color Theme::*fill;
    Color Theme::*glyph;
  };
  const Case cases[] = {
      {"default", &Theme::SurfaceSunken, &Theme::TextSecondary},
      {"win31", &Theme::CaptionBackground, &Theme::CaptionText},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ApplyThemePreset(c.preset));
    AnsweringPainter painter;
    auto caption = Make(false);
    caption->OnPaint(renderer_);
    const Theme& theme = CurrentTheme();
    const auto* band = painter.Find(ChromeElement::Caption);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->args.State, 0) << c.preset;
    EXPECT_EQ(testing::Packed(band->args.Fill), testing::Packed(theme.*c.fill)) << c.preset;
    EXPECT_EQ(testing::Packed(band->args.Stroke), testing::Packed(theme.Border)) << c.preset;
    EXPECT_EQ(testing::Packed(painter.Find(ChromeElement::CaptionClose)->args.Stroke),
              testing::Packed(theme.*c.glyph))
        << c.preset;
  }
  EXPECT_NE(testing::Packed(CurrentTheme().CaptionBackground), testing::Packed(CurrentTheme().SurfaceSunken));
}

}  // namespace
}  // namespace vx::ui
