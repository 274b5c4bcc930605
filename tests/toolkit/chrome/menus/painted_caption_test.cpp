// The painted caption: pointer tracking, automation items by painter style,
// measuring, and the colours and glyphs it asks the painter for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;

// The midpoint lies inside any rectangle with a positive width and height, so the pointer tests
// land on a part without depending on its exact edges, which PartAt counts in at the left and out
// at the right and bottom.
Point Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Button 1 is the primary button and the default. Moves and leaves pass 0 because no button
// changes with them, and 2 stands for a button that must not press or release a part.
PointerEvent At(Point p, std::uint32_t button = 1) {
  PointerEvent e;
  e.position = p;
  e.button = button;
  return e;
}

// Translates just the one title and hands other text back unchanged, so whatever else is looked up
// while the hook is set keeps its wording.
std::wstring GermanNotes(std::wstring_view core) { return core == L"Notes" ? L"Notizen" : std::wstring(core); }

// Builds captions whose callbacks answer with fixed values and log each activated part. The log
// belongs to the fixture, so it gathers the activations of every caption a test makes until it is
// cleared.
class CaptionTest : public testing::MenusTest {
 protected:
  // The two flags are captured by value because the callbacks run after Make has returned. The
  // activation callback captures the fixture itself, so a caption must not outlive its test.
  std::shared_ptr<PaintedCaption> Make(bool active = true, bool maximized = false) {
    auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{
        .IsActive = [active] { return active; },
        .IsMaximized = [maximized] { return maximized; },
        .Title = [] { return std::wstring(L"Notes"); },
        .OnPartActivated = [this](CaptionPart p) { activated.push_back(p); }});
    // Constraints read minimum width, maximum width, minimum height, maximum height. Measuring and
    // then arranging at 600 by 32 gives the parts their places, so callers can use ComputeLayout
    // at once.
    caption->Measure({0, 600, 0, 100});
    caption->Arrange({0, 0, 600, 32});
    return caption;
  }
  std::vector<CaptionPart> activated;
};

// A click needs the press and the release on the same part. Here Minimize is pressed and the
// pointer is released over Close: the release is taken and the press ends, but no callback runs,
// and Close stays hot because the pointer is still there.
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
  // The same move over Close was not taken while hovering. It is taken now because a press is
  // under way.
  EXPECT_TRUE(caption->OnPointerMove(At(Centre(layout.Close), 0)));
  EXPECT_TRUE(caption->OnPointerUp(At(Centre(layout.Close))));
  EXPECT_TRUE(activated.empty());
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::Close);
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
  EXPECT_FALSE(caption->IsPressed());

  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Close))));
  EXPECT_TRUE(caption->OnPointerUp(At(Centre(layout.Close))));
  // Comparing the whole log with a single Close also shows that the mismatched release above added
  // nothing and that one click activates once.
  EXPECT_EQ(activated, std::vector<CaptionPart>{CaptionPart::Close});
  EXPECT_FALSE(caption->OnPointerDown(At(Centre(layout.Title)))) << "the title is no part";
  EXPECT_FALSE(caption->OnPointerDown(At(Centre(layout.Close), 2))) << "only the primary button presses";
}

// Three pieces of state can be left over from a pointer: the hot part, the pressed part and the
// element's pressed flag. A cancel clears them all and reports true if at least one was set; the
// last three blocks set one at a time to prove that each counts alone.
TEST_F(CaptionTest, ACancelClearsThePressAndTheHotPart) {
  AnsweringPainter painter;
  auto caption = Make();
  const CaptionLayout layout = caption->ComputeLayout();
  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Minimize))));
  EXPECT_TRUE(caption->IsPressed());
  // A release of the other button is refused and must leave the press standing, or a second button
  // could end a click begun with the first.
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
  caption->PressPart(CaptionPart::Close);
  // PressPart makes the part hot as well, so the hot part is cleared again to leave the pressed
  // part as the sole reason for the cancel to be taken.
  caption->SetHotPart(CaptionPart::None);
  EXPECT_TRUE(caption->OnPointerCancel({})) << "a pressed part alone";
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
  // Sets the element's flag without naming a part, a state that the part operations alone would
  // not show.
  caption->SetPressed(true);
  EXPECT_TRUE(caption->OnPointerCancel({})) << "the pressed state alone";
  EXPECT_FALSE(caption->IsPressed());
}

TEST_F(CaptionTest, AClickWithNoOneListeningActivatesNothing) {
  AnsweringPainter painter;
  // With empty callbacks there is nothing to call for the click. The events must still be taken
  // and the press must still end.
  auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{});
  caption->Measure({0, 600, 0, 100});
  caption->Arrange({0, 0, 600, 32});
  const CaptionLayout layout = caption->ComputeLayout();
  EXPECT_TRUE(caption->OnPointerDown(At(Centre(layout.Close))));
  EXPECT_TRUE(caption->OnPointerUp(At(Centre(layout.Close))));
  EXPECT_FALSE(caption->IsPressed());
}

TEST_F(CaptionTest, PartOperationsOfTheWindow) {
  AnsweringPainter painter;
  auto caption = Make(true, true);
  const CaptionLayout layout = caption->ComputeLayout();
  // Minimize, Close and the window menu keep one identity, but the MaximizeRestore rectangle
  // answers Restore or Maximize depending on the IsMaximized callback, which says true here.
  EXPECT_EQ(caption->PartAt(Centre(layout.MaximizeRestore)), CaptionPart::Restore);
  EXPECT_EQ(caption->PartAt(Centre(layout.WindowMenu)), CaptionPart::WindowMenu);
  // Edges are half-open: a button at x with width w covers x up to but not including x + w.
  // Buttons that touch therefore do not both claim the shared edge.
  EXPECT_EQ(caption->PartAt({layout.Close.x + layout.Close.width, 5}), CaptionPart::None) << "right edge is out";
  EXPECT_EQ(caption->PartAt({layout.Close.x, 5}), CaptionPart::Close) << "left edge is in";
  EXPECT_EQ(caption->PartAt({layout.Close.x + 1, layout.Close.y + layout.Close.height}), CaptionPart::None)
      << "bottom edge is out";
  EXPECT_EQ(caption->PartAt({layout.Close.x + 1, layout.Close.y - 0.5f}), CaptionPart::None) << "above the top is out";
  EXPECT_EQ(layout.Close.width, CurrentTheme().CaptionButtonWidth);
  // Item 0 is the window menu, so item 1 is Minimize, and its accessible bounds are the layout
  // rectangle itself.
  EXPECT_TRUE(testing::SameRect(caption->AccessibleItemBounds(1), layout.Minimize));
  // Every change of the hot part repaints; setting the same part does not.
  caption->ClearDirtyFlags(kDirtyAll);
  caption->SetHotPart(CaptionPart::Close);
  EXPECT_EQ(caption->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  caption->ClearDirtyFlags(kDirtyAll);
  caption->SetHotPart(CaptionPart::Close);
  // Checks for no flag at all, not just a missing paint flag, so a needless measure or arrange
  // would fail too.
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
  // Minimize was pressed and the release came over the window menu, so no part is returned for
  // activation, yet the hot part moves to where the pointer is.
  EXPECT_EQ(caption->GetHotPart(), CaptionPart::WindowMenu);
  // The flags were last cleared before the repeated press, which set none, so this paint flag
  // comes from the release.
  EXPECT_EQ(caption->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  caption->PressPart(CaptionPart::Minimize);
  EXPECT_EQ(caption->ReleasePart(CaptionPart::Close), CaptionPart::None);
  caption->PressPart(CaptionPart::Minimize);
  // ReleasePart returns a part only when it equals the pressed one: Minimize then Close gave None,
  // Minimize then Minimize gives Minimize.
  EXPECT_EQ(caption->ReleasePart(CaptionPart::Minimize), CaptionPart::Minimize);
  caption->PressPart(CaptionPart::Close);
  EXPECT_EQ(caption->ReleasePart(CaptionPart::None), CaptionPart::None) << "a lost capture only clears the press";
  EXPECT_EQ(caption->GetPressedPart(), CaptionPart::None);
}

// Names and kinds run in parallel: invoking item i must read names[i] and activate kinds[i]. The
// macintosh rows have two items instead of four, so an index has no fixed meaning across presets.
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
    // The preset goes in before Make, so the caption is measured and arranged under the theme it
    // is then tested with.
    ASSERT_TRUE(ApplyThemePreset(c.preset));
    // The log outlives each row. Without this the four parts of the first row would still be there
    // when the second is compared.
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
    // The count is the first index out of range, for example 2 for macintosh. It must give an
    // empty name, an empty rectangle and no activation.
    const std::uint32_t past = static_cast<std::uint32_t>(c.names.size());
    EXPECT_EQ(caption->AccessibleItemName(past), L"");
    EXPECT_TRUE(testing::SameRect(caption->AccessibleItemBounds(past), {}));
    caption->InvokeAccessibleItem(past);
    EXPECT_EQ(activated.size(), c.kinds.size()) << "invoking past the end does nothing";
  }
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  auto caption = Make();
  // Item 0 is Maximize and item 1 is Close in this preset. Item order is therefore not the order
  // from left to right, and sorting items by position would break it.
  EXPECT_LT(caption->AccessibleItemBounds(1).x, caption->AccessibleItemBounds(0).x)
      << "close sits at the left although its item comes last";
}

// The width is the maximum offered. The height is 32 held between the limits: a maximum of 20
// gives 20, the range 0 to 100 gives 32, and a minimum of 40 gives 40.
TEST_F(CaptionTest, MeasuresTheOfferedWidthAndAtMostTheCaptionHeight) {
  PaintedCaption caption({});
  EXPECT_EQ(caption.AccessibleName(), L"Window caption");
  // Without callbacks the caption counts as not maximized.
  caption.Arrange({0, 0, 600, 32});
  EXPECT_EQ(caption.PartAt(Centre(caption.ComputeLayout().MaximizeRestore)), CaptionPart::Maximize);
  EXPECT_EQ(caption.AccessibleItemName(2), L"Maximize");
  // ... and as active.
  AnsweringPainter painter;
  caption.OnPaint(renderer_);
  ASSERT_NE(painter.Find(ChromeElement::Caption), nullptr);
  // An exact match: active, with neither the hot nor the pressed flag.
  EXPECT_EQ(painter.Find(ChromeElement::Caption)->args.State, kChromeActive);
  const Size limited = caption.Measure({0, 500, 0, 20});
  EXPECT_EQ(limited.width, 500);
  EXPECT_EQ(limited.height, 20);
  EXPECT_EQ(caption.Measure({0, 500, 0, 100}).height, 32);
  EXPECT_EQ(caption.Measure({0, 500, 40, 100}).height, 40);
  // Calling OnMeasure directly shows that the caption applies the limits itself and does not rely
  // on Measure to do so.
  EXPECT_EQ(caption.OnMeasure({0, 500, 0, 20}).height, 20) << "its own answer, as a deriving panel reads it";
  EXPECT_EQ(caption.OnMeasure({0, 500, 40, 100}).height, 40) << "and at least the minimum";
}

// A 20-DIP caption has room for the window menu only; a caption without
// height has room for no button.
TEST_F(CaptionTest, ButtonsWithoutRoomAreNotPainted) {
  using K = ChromeElement;
  for (const Rect bounds : {Rect{0, 0, 20, 32}, Rect{0, 0, 600, 0}}) {
    AnsweringPainter painter;
    auto caption = Make();
    // Make has already arranged the caption at 600 by 32. Arranging again must drop the buttons
    // that no longer fit.
    caption->Arrange(bounds);
    caption->OnPaint(renderer_);
    // The band and the title are requested in both cases, and only the buttons depend on room. The
    // list is in paint order: band first, title last.
    EXPECT_EQ(painter.Kinds(), bounds.height > 0 ? (std::vector<K>{K::Caption, K::CaptionMenu, K::CaptionTitle})
                                                 : (std::vector<K>{K::Caption, K::CaptionTitle}))
        << bounds.width;
  }
}

TEST_F(CaptionTest, MaximizedPaintsTheRestoreGlyphWithHotAndPressedStates) {
  AnsweringPainter painter;
  auto caption = Make(true, true);
  caption->SetHotPart(CaptionPart::Close);
  caption->PressPart(CaptionPart::Restore);
  // Pressing Restore also made it hot, so Close is made hot again afterwards. That gives one part
  // that is only pressed and another that is only hot, which keeps the two flags apart in the
  // checks below.
  caption->SetHotPart(CaptionPart::Close);
  caption->OnPaint(renderer_);
  EXPECT_EQ(painter.Kinds(),
            (std::vector<ChromeElement>{ChromeElement::Caption, ChromeElement::CaptionMenu,
                                        ChromeElement::CaptionMinimize, ChromeElement::CaptionRestore,
                                        ChromeElement::CaptionClose, ChromeElement::CaptionTitle}));
  EXPECT_EQ(painter.Find(ChromeElement::CaptionRestore)->args.State, kChromeActive | kChromePressed);
  EXPECT_EQ(painter.Find(ChromeElement::CaptionClose)->args.State, kChromeActive | kChromeHot);
  EXPECT_EQ(painter.Find(ChromeElement::CaptionMinimize)->args.State, kChromeActive);

  // The title passes through translation.
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  SetTranslateHook(&GermanNotes);
  // Title text is recorded only once the renderer has a text factory, so the target is attached
  // and the recorder set before this second paint.
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  Clear();
  caption->OnPaint(renderer_);
  // Hook and language are put back before the recorded text is checked, because a failed ASSERT
  // leaves the test function at once.
  SetTranslateHook(nullptr);
  SetLanguage(language);
  ASSERT_EQ(recorder_.TextRuns().size(), 1u);
  EXPECT_EQ(recorder_.TextSpan(recorder_.TextRuns()[0]), L"Notizen");
}

TEST_F(CaptionTest, NotMaximizedPaintsTheMaximizeGlyphHotAsMaximize) {
  AnsweringPainter painter;
  auto caption = Make(true, false);
  caption->SetHotPart(CaptionPart::Maximize);
  caption->OnPaint(renderer_);
  // The glyph kind follows IsMaximized, so exactly one of the two kinds is requested. The hot flag
  // must reach it under the name Maximize.
  EXPECT_EQ(painter.Find(ChromeElement::CaptionRestore), nullptr);
  ASSERT_NE(painter.Find(ChromeElement::CaptionMaximize), nullptr);
  EXPECT_EQ(painter.Find(ChromeElement::CaptionMaximize)->args.State, kChromeActive | kChromeHot);
}

// Each colour the caption may take is made distinct, so that every row
// tells which one it got.
TEST_F(CaptionTest, ColoursByFamilyAndActivity) {
  struct Case {
    const char* preset;
    bool active;
    // Pointers to members name a colour's role, not its value, so the expected colour is read from
    // the theme after the row has replaced its colours.
    Color Theme::*fill;
    Color Theme::*glyph;
    bool backdrop = false;  // the style puts the title on its own backdrop
  };
  const Case cases[] = {
      {"default", false, &Theme::SurfaceSunken, &Theme::TextSecondary},
      {"default", true, &Theme::Surface, &Theme::Text},
      {"win31", false, &Theme::CaptionBackground, &Theme::CaptionText},
      {"win31", true, &Theme::Accent, &Theme::TextOnAccent},
      {"macintosh", false, &Theme::CaptionBackground, &Theme::Text, true},
      {"macintosh", true, &Theme::Accent, &Theme::Text, true},
  };
  // Holds the roles the rows name, plus Border for the band's line and Surface for the title's
  // backdrop. A role that a new row expects must be listed here too, or its colour may match
  // another.
  Color Theme::*const roles[] = {&Theme::SurfaceSunken, &Theme::TextSecondary, &Theme::Surface,
                                 &Theme::Text,          &Theme::CaptionBackground, &Theme::CaptionText,
                                 &Theme::Accent,        &Theme::TextOnAccent,      &Theme::Border};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + (c.active ? " active" : " inactive"));
    ASSERT_TRUE(ApplyThemePreset(c.preset));
    Theme distinct = CurrentTheme();
    float shade = 0.1f;
    for (Color Theme::*role : roles) {
      // Red climbs by 0.1 while blue falls: the first role gets about {0.1, 0.5, 0.9, 1} and the
      // ninth about {0.9, 0.5, 0.1, 1}. An eleventh role would push red past 1.
      distinct.*role = {shade, 0.5f, 1 - shade, 1};
      shade += 0.1f;
    }
    SetTheme(distinct);
    AnsweringPainter painter;
    painter.caption.TitleBackdrop = c.backdrop;
    // One flag drives both style settings, so the rows cover a title with backdrop and centring or
    // with neither.
    painter.caption.CenterTitle = c.backdrop;
    auto caption = Make(c.active);
    ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));  // text is recorded with a text factory
    renderer_.SetCurrentRecorderForTesting(&recorder_);
    Clear();
    caption->OnPaint(renderer_);
    const Theme& theme = CurrentTheme();
    const auto* band = painter.Find(ChromeElement::Caption);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->args.State, c.active ? kChromeActive : 0);
    EXPECT_EQ(testing::Packed(band->args.Fill), testing::Packed(theme.*c.fill));
    EXPECT_EQ(testing::Packed(band->args.Stroke), testing::Packed(theme.Border));
    EXPECT_EQ(band->args.StrokeWidth, theme.BorderWidth);
    const auto* close = painter.Find(ChromeElement::CaptionClose);
    EXPECT_EQ(testing::Packed(close->args.Stroke), testing::Packed(theme.*c.glyph));
    // A button is filled like the band and carries its glyph colour in Stroke.
    EXPECT_EQ(testing::Packed(close->args.Fill), testing::Packed(theme.*c.fill));
    // The title: its backdrop, then the text in the glyph colour, bold,
    // vertically centred, trimmed, centred only when the style says so.
    const Rect title = CaptionTitleRect(caption->ComputeLayout(), painter.caption, L"Notes");
    const auto* backdrop = painter.Find(ChromeElement::CaptionTitle);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(testing::SameRect(backdrop->args.Bounds, title));
    // Without a backdrop of its own the title is filled with the band's colour, so it blends in.
    EXPECT_EQ(testing::Packed(backdrop->args.Fill), testing::Packed(c.backdrop ? theme.Surface : theme.*c.fill));
    ASSERT_EQ(recorder_.TextRuns().size(), 1u);
    const auto& run = recorder_.TextRuns()[0];
    EXPECT_EQ(recorder_.TextSpan(run), L"Notes");
    EXPECT_EQ(run.size, theme.FontSize);
    // The mask keeps the low seven bits. Bits 3 and 4 hold the horizontal alignment and bits 5 and
    // 6 the vertical, with 1 meaning centred: a centred title adds 8 and 32, any other only 32.
    EXPECT_EQ(run.flags & 0x7f, kTextRunBold | kTextRunEllipsis | (c.backdrop ? 1 << 3 : 0) | (1 << 5));
    for (const auto& r : Records())
      if (r.kind == testing::PrimitiveKind::Text) {
        EXPECT_EQ(r.color, testing::Packed(theme.*c.glyph));
        EXPECT_TRUE(testing::SameRect(testing::GeometryRect(r), title));
      }
  }
}

}  // namespace
}  // namespace vx::ui
