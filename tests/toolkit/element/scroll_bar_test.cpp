// The scroll bar: range and value rules, held-arrow repeat, thumb drag and
// cancel, track paging, wheel and keys, and the chrome it asks to paint.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

constexpr ScrollNotify kNotify = ScrollNotify::kNotify;

using testing::ExpectRect;

// Swaps the current theme, also for bars that already exist: they take their geometry from the
// theme at the time of the call, so one bar can be checked under several button lengths.
void InstallTheme(float arrows) { SetTheme(testing::ScrollTestTheme(arrows)); }

class ScrollBarTest : public ::testing::Test {
 protected:
  // Gives each test a theme without arrow buttons to start from; tests that need buttons call
  // InstallTheme.
  testing::ScopedTheme theme_{testing::ScrollTestTheme(0)};

  // A bar laid out at the origin with a range, counting notifications.
  std::shared_ptr<ScrollBar> MakeBar(std::uint32_t axis, Rect bounds, float extent, float viewport) {
    // The callback is attached last, so that setting up the range cannot leave an entry in
    // notified_.
    auto bar = std::make_shared<ScrollBar>(axis);
    bar->Arrange(bounds);
    bar->SetRange(extent, viewport);
    // Captures the fixture, which outlives the bars because they are locals of the test body.
    bar->OnValueChanged = [this](float v) { notified_.push_back(v); };
    return bar;
  }

  // Both positions get the same numbers, so for a bar placed away from the origin the caller
  // passes coordinates that include its offset.
  static PointerEvent At(float x, float y) {
    PointerEvent e;
    e.position = {x, y};
    e.local_position = e.position;
    e.button = 1;
    return e;
  }

  // Shared by the bars that MakeBar builds in a test, so a test clears it before it counts a new
  // phase.
  std::vector<float> notified_;
};

TEST_F(ScrollBarTest, ConstructorTextsAndMeasure) {
  ScrollBar v(kScrollVertical);
  EXPECT_EQ(v.AccessibleName(), L"Vertical scroll bar");
  EXPECT_EQ(v.HelpText({}), L"Scroll vertically");
  EXPECT_TRUE(v.IsFocusable());
  EXPECT_FLOAT_EQ(v.LineStep(), 24);
  Size size = v.Measure({0, 500, 0, 500});
  // The bar asks for its thickness across and for nothing along its axis, even with 500 on offer;
  // the length comes from whoever arranges it.
  EXPECT_FLOAT_EQ(size.width, 12);
  EXPECT_FLOAT_EQ(size.height, 0);
  v.ClearDirtyFlags(kDirtyAll);
  v.SetOrientation(kScrollHorizontal);
  EXPECT_EQ(v.DirtyFlags(), kDirtyAll);  // the bar turns across: a new measure
  EXPECT_EQ(v.AccessibleName(), L"Horizontal scroll bar");
  EXPECT_EQ(v.HelpText({}), L"Scroll horizontally");
  size = v.Measure({0, 500, 0, 500});
  EXPECT_FLOAT_EQ(size.width, 0);
  EXPECT_FLOAT_EQ(size.height, 12);

  Theme touch = CurrentTheme();
  // At 34 a new bar can no longer take the focus, whereas the fixture's theme, with 20, allows it.
  touch.SmallControlSize = 34;
  SetTheme(touch);
  EXPECT_FALSE(ScrollBar(kScrollVertical).IsFocusable());
}

TEST_F(ScrollBarTest, ValueAndRangeRules) {
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 400}, 1000, 400);
  // The maximum is extent minus viewport: 1000 - 400.
  EXPECT_FLOAT_EQ(bar->MaxValue(), 600);
  bar->SetValue(700, kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 600);
  bar->SetValue(-5, kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 0);
  // A value that is not a number changes nothing and notifies no one.
  bar->SetValue(std::nanf(""), kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 0);
  bar->ScrollByPages(1, kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 400);
  bar->ScrollByPages(1, kNotify);
  // A page is the viewport, 400, so the second one would reach 800 and is cut to the maximum.
  EXPECT_FLOAT_EQ(bar->Value(), 600);
  bar->ScrollByPages(1, kNotify);  // no change, no notification
  bar->ScrollBy(-24, ScrollNotify::kSilent);
  EXPECT_FLOAT_EQ(bar->Value(), 576);
  // One entry for each change made with kNotify. The NaN, the third page and the silent step back
  // to 576 are absent.
  EXPECT_EQ(notified_, (std::vector<float>{600, 0, 400, 600}));

  notified_.clear();
  bar->SetRange(800, 400);  // shrinks below value + viewport: clamped silently
  EXPECT_FLOAT_EQ(bar->Value(), 400);
  EXPECT_TRUE(notified_.empty());
  // Negative lengths count as 0, and the value follows to 0.
  bar->SetRange(-10, -3);
  EXPECT_FLOAT_EQ(bar->Extent(), 0);
  EXPECT_FLOAT_EQ(bar->Viewport(), 0);
  EXPECT_FLOAT_EQ(bar->Value(), 0);

  // An excess of 0.4 is not scrollable and 0.6 is, the same limit that decides whether a scroll
  // area shows its bar.
  bar->SetRange(400.4f, 400);
  EXPECT_FALSE(bar->IsScrollable());
  PointerEvent wheel = At(5, 5);
  wheel.wheel_notches = -1;
  // While there is nothing to scroll, wheel, press and key are reported as not handled, which
  // leaves them to others.
  EXPECT_FALSE(bar->OnPointerWheel(wheel));
  EXPECT_FALSE(bar->OnPointerDown(At(5, 5)));
  EXPECT_FALSE(bar->OnKeyDown({.virtual_key = 34}));
  bar->SetRange(400.6f, 400);
  EXPECT_TRUE(bar->IsScrollable());

  bar->SetRange(100, 0);  // an empty viewport still pages by 1 DIP
  bar->SetValue(0, ScrollNotify::kSilent);
  bar->ScrollByPages(1, kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 1);

  auto unheard = std::make_shared<ScrollBar>(kScrollVertical);  // no one listens
  unheard->SetRange(1000, 400);
  unheard->SetValue(100, kNotify);
  EXPECT_FLOAT_EQ(unheard->Value(), 100);
}

// Follows one bar through three button lengths: none, negative and 16.
TEST_F(ScrollBarTest, GeometryWithAndWithoutArrows) {
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 200}, 1000, 200);
  ExpectRect(bar->ArrowRect(1), {0, 0, 0, 0});  // no buttons: no rectangle at all
  Rect track = bar->TrackRect();
  EXPECT_FLOAT_EQ(track.y, 0);
  EXPECT_FLOAT_EQ(track.height, 200);  // the whole content rectangle

  InstallTheme(-4);  // a negative button length counts as none
  EXPECT_FLOAT_EQ(bar->ArrowRect(1).height, 0);
  EXPECT_FLOAT_EQ(bar->TrackRect().height, 200);
  // A range that does not scroll has no thumb.
  EXPECT_FLOAT_EQ(MakeBar(kScrollVertical, {0, 0, 12, 200}, 200, 200)->ThumbRect().height, 0);

  InstallTheme(16);
  // Two buttons of 16 use up the whole length of 32, so the thumb has no room.
  EXPECT_FLOAT_EQ(MakeBar(kScrollVertical, {0, 0, 12, 32}, 1000, 32)->ThumbRect().height, 0)
      << "the buttons leave no track";
  bar->SetValue(400, kNotify);  // half of 800
  struct Case {
    Rect actual;
    Rect expected;
  };
  // Thumb length max(0.2 x 168, 20) = 33.6; offset 0.5 x (168 - 33.6) = 67.2.
  std::vector<Case> cases = {
      {bar->ArrowRect(-1), {0, 0, 12, 16}},  {bar->ArrowRect(1), {0, 184, 12, 16}},
      {bar->ArrowRect(0), {0, 0, 0, 0}},     {bar->TrackRect(), {0, 16, 12, 168}},
      {bar->ThumbRect(), {2, 83.2f, 8, 33.6f}},
  };
  // The same rules lie along x here, and the bar's own origin (10,20) must be added: the track
  // starts at 10 + 16 = 26.
  auto horizontal = MakeBar(kScrollHorizontal, {10, 20, 200, 12}, 400, 200);
  // Thumb length 0.5 x 168 = 84 at offset 0.
  cases.push_back({horizontal->ArrowRect(-1), {10, 20, 16, 12}});
  // The far button ends with the bar: 10 + 200 - 16 = 194.
  cases.push_back({horizontal->ArrowRect(1), {194, 20, 16, 12}});
  cases.push_back({horizontal->TrackRect(), {26, 20, 168, 12}});
  // Across its axis the thumb is inset by 2 on both sides: y = 20 + 2, height 12 - 4 = 8.
  cases.push_back({horizontal->ThumbRect(), {26, 22, 84, 8}});
  // A long content: 0.02 x 168 = 3.36 is raised to SmallControlSize 20.
  auto long_content = MakeBar(kScrollVertical, {0, 0, 12, 200}, 10000, 200);
  cases.push_back({long_content->ThumbRect(), {2, 16, 8, 20}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectRect(cases[i].actual, cases[i].expected);
  }
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnSchedule) {
  InstallTheme(16);
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 200}, 1000, 200);
  // The press itself makes the first step of 24; later ones come from Tick while the bar is
  // registered for motion.
  ASSERT_TRUE(bar->OnPointerDown(At(5, 190)));  // the down arrow
  EXPECT_FLOAT_EQ(bar->Value(), 24);
  EXPECT_TRUE(bar->IsRegistered());
  EXPECT_TRUE(bar->IsPressed());

  // One tick of a held arrow, and the value expected after it.
  struct Step {
    double dt;
    float pointer_y;  // where the pointer is before the tick
    float value;
  };
  // Repeats fall due at 0.40 s and then every 0.05 s of hold time, one line step of 24 for each.
  // The times in the rows are the running sum of dt, without the negative tick.
  const Step steps[] = {
      {0.30, 190, 24},   // before the first repeat at 0.4 s
      {-1.0, 190, 24},   // a negative tick does not turn the clock back
      {0.12, 190, 48},   // 0.42: first repeat
      {0.05, 190, 72},   // 0.47: the one due at 0.45
      {0.10, 100, 72},   // 0.57, off the arrow: paused
      {0.00, 195, 120},  // back on: 0.50 and 0.55 caught up at once
      {0.02, 195, 120},  // 0.59: the next is due at 0.60
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dt);
    // The move comes first, because the tick checks the last known pointer position to decide
    // whether the hold is paused.
    EXPECT_TRUE(bar->OnPointerMove(At(5, s.pointer_y)));
    // Tick stays true while the arrow is held, even when paused off the button; a false result
    // would mean that the hold is over.
    EXPECT_TRUE(bar->Tick(s.dt));
    EXPECT_FLOAT_EQ(bar->Value(), s.value);
  }
  EXPECT_TRUE(bar->OnPointerUp(At(5, 195)));
  EXPECT_FALSE(bar->IsRegistered());
  EXPECT_FALSE(bar->IsPressed());
  // A full second would be worth many repeats, but the release has ended the hold.
  EXPECT_FALSE(bar->Tick(1.0));
  EXPECT_FLOAT_EQ(bar->Value(), 120);
  // The catching-up tick made two separate steps, so 96 is notified although the table sees just
  // the 120 after it.
  EXPECT_EQ(notified_, (std::vector<float>{24, 48, 72, 96, 120}));

  ASSERT_TRUE(bar->OnPointerDown(At(5, 3)));  // the up arrow steps back once
  EXPECT_FLOAT_EQ(bar->Value(), 96);
  // Had the clock gone on from the earlier hold's 0.59 s, this tick would have reached 0.69 s and
  // stepped.
  EXPECT_TRUE(bar->Tick(0.1));  // a new hold starts its clock at 0
  EXPECT_FLOAT_EQ(bar->Value(), 96);
  // A cancel ends the hold as a release does and takes the bar out of the registry.
  EXPECT_TRUE(bar->OnPointerCancel({}));
  EXPECT_FALSE(bar->IsRegistered());
}

TEST_F(ScrollBarTest, DestroyedBarLeavesTheMotionRegistry) {
  InstallTheme(16);
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 200}, 1000, 200);
  ASSERT_TRUE(bar->OnPointerDown(At(5, 190)));
  // Counted after the press, so the number includes this bar.
  std::size_t before = MotionTarget::ActiveCount();
  bar.reset();
  // The 0.5 s is past the first repeat, so a bar left in the registry would be called after its
  // destruction.
  MotionTarget::TickAll(0.5);
  EXPECT_EQ(MotionTarget::ActiveCount(), before - 1);
}

TEST_F(ScrollBarTest, ThumbDragReachesTheMaximumAndEscapeRestores) {
  // Thumb length 0.3 x 300 = 90; free length 210; maximum 700.
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 300}, 1000, 300);
  // The press lands in the thumb, which spans 0..90, and so starts a drag instead of paging.
  ASSERT_TRUE(bar->OnPointerDown(At(6, 10)));
  EXPECT_TRUE(bar->IsDragging());
  EXPECT_TRUE(bar->OnPointerMove(At(6, 115)));  // half the free length
  // The pointer moved 115 - 10 = 105 of the 210 free, so the value is half of 700.
  EXPECT_FLOAT_EQ(bar->Value(), 350);
  // A single entry: the press alone moves and notifies nothing.
  EXPECT_EQ(notified_, (std::vector<float>{350}));
  EXPECT_TRUE(bar->OnPointerMove(At(6, 220)));
  // Compared exactly, since the end of the track must give the maximum itself and not a value a
  // rounding error short of it.
  EXPECT_EQ(bar->Value(), 700.0f);
  EXPECT_TRUE(bar->OnPointerMove(At(6, 900)));
  // A pointer far past the end holds the value at the maximum.
  EXPECT_EQ(bar->Value(), 700.0f);

  notified_.clear();
  // Escape ends the drag, puts back the value from before the press and tells the listener once.
  EXPECT_TRUE(bar->OnKeyDown({.virtual_key = 27}));
  EXPECT_FALSE(bar->IsDragging());
  EXPECT_FALSE(bar->IsPressed());
  EXPECT_FLOAT_EQ(bar->Value(), 0);
  EXPECT_EQ(notified_, (std::vector<float>{0}));

  // A release keeps the dragged value.
  ASSERT_TRUE(bar->OnPointerDown(At(6, 10)));
  bar->OnPointerMove(At(6, 115));
  EXPECT_TRUE(bar->OnPointerUp(At(6, 115)));
  EXPECT_FLOAT_EQ(bar->Value(), 350);
  // The release has ended the drag, so later moves and releases are not handled.
  EXPECT_FALSE(bar->OnPointerMove(At(6, 200)));
  EXPECT_FALSE(bar->OnPointerUp(At(6, 200)));

  // A later drag restores the value it started from, not 0.
  ASSERT_TRUE(bar->OnPointerDown(At(6, 150)));  // the thumb spans 105..195
  // Moves 100 of the 210 free, to about 683, so the return to 350 below is a real change.
  bar->OnPointerMove(At(6, 250));
  EXPECT_TRUE(bar->OnKeyDown({.virtual_key = 27}));
  EXPECT_FLOAT_EQ(bar->Value(), 350);

  // The drag counts from the track's start: a bar lower down gives the same value.
  auto lower = MakeBar(kScrollVertical, {0, 100, 12, 300}, 1000, 300);
  // This thumb spans 100..190, and the pointer again travels 105, so the bar's offset must drop
  // out of the result.
  ASSERT_TRUE(lower->OnPointerDown(At(6, 110)));
  lower->OnPointerMove(At(6, 215));
  EXPECT_FLOAT_EQ(lower->Value(), 350);
}

TEST_F(ScrollBarTest, TrackPressPagesOnceTowardThePointer) {
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 300}, 1000, 300);
  struct Case {
    float start;
    float y;
    float value;
  };
  // At 350 the thumb spans 105..195.
  const Case cases[] = {{0, 250, 300}, {350, 250, 650}, {350, 50, 50}, {700, 10, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // Silent, so that putting the bar into its start position does not look like scrolling to a
    // listener.
    bar->SetValue(c.start, ScrollNotify::kSilent);
    EXPECT_TRUE(bar->OnPointerDown(At(6, c.y)));
    EXPECT_FLOAT_EQ(bar->Value(), c.value);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_FALSE(bar->IsPressed());
    // Paging is finished with the press; nothing is held, so the release is not handled.
    EXPECT_FALSE(bar->OnPointerUp(At(6, c.y)));
  }
}

TEST_F(ScrollBarTest, WheelTable) {
  // One wheel event; value is what is expected from a bar that starts at 300.
  struct Case {
    std::uint32_t axis;
    bool precise;
    float notches;
    float vertical;
    float horizontal;
    bool handled;
    float value;
  };
  // A notch is three line steps of 24, so -2 notches give 300 + 144 = 444. A precise delta is
  // subtracted as it is: 300 - 30 = 270 and 300 - (-10) = 310. A horizontal bar prefers its own
  // delta when that is not 0, and a vertical bar ignores the horizontal one. Zero and NaN leave
  // the event unhandled.
  const Case cases[] = {
      {kScrollVertical, false, 1, 0, 0, true, 228},     // 72 DIPs toward 0
      {kScrollVertical, false, -2, 0, 0, true, 444},
      {kScrollVertical, false, 0, 0, 0, false, 300},
      {kScrollVertical, true, 0, 30, 99, true, 270},    // vertical delta only
      {kScrollHorizontal, true, 0, 30, 0, true, 270},   // falls back to vertical
      {kScrollHorizontal, true, 0, 30, -10, true, 310},
      {kScrollVertical, true, 0, 0, 40, false, 300},
      {kScrollVertical, true, 0, std::nanf(""), 0, false, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.axis << " " << c.notches << " " << c.vertical << " " << c.horizontal);
    // A new bar for each row keeps one row's scrolling out of the next.
    auto bar = MakeBar(c.axis, {0, 0, 300, 300}, 1000, 300);
    bar->SetValue(300, ScrollNotify::kSilent);
    PointerEvent e = At(5, 5);
    e.precise = c.precise;
    e.wheel_notches = c.notches;
    e.precise_delta = c.vertical;
    e.horizontal_precise_delta = c.horizontal;
    EXPECT_EQ(bar->OnPointerWheel(e), c.handled);
    EXPECT_FLOAT_EQ(bar->Value(), c.value);
  }
}

TEST_F(ScrollBarTest, KeyTable) {
  struct Case {
    std::uint32_t axis;
    std::uint32_t key;
    std::uint32_t modifiers;
    bool handled;
    float value;
  };
  // From 300, keys 33 and 34 page by 300, 35 and 36 go to the end and the start, and the arrow
  // keys 37 to 40 step by 24. Arrows across the bar's axis, a key with Ctrl and unknown keys are
  // not handled, so the value stays.
  const Case cases[] = {
      {kScrollVertical, 33, 0, true, 0},     {kScrollVertical, 34, 0, true, 600},
      {kScrollVertical, 35, 0, true, 700},   {kScrollVertical, 36, 0, true, 0},
      {kScrollVertical, 38, 0, true, 276},   {kScrollVertical, 40, 0, true, 324},
      {kScrollVertical, 37, 0, false, 300},  {kScrollVertical, 39, 0, false, 300},
      {kScrollVertical, 40, kModCtrl, false, 300},
      {kScrollVertical, 65, 0, false, 300},
      {kScrollHorizontal, 37, 0, true, 276}, {kScrollHorizontal, 39, 0, true, 324},
      {kScrollHorizontal, 38, 0, false, 300}, {kScrollHorizontal, 40, 0, false, 300},
      {kScrollVertical, 27, 0, false, 300},  // Escape without a drag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.axis << " key " << c.key);
    auto bar = MakeBar(c.axis, {0, 0, 300, 300}, 1000, 300);
    bar->SetValue(300, ScrollNotify::kSilent);
    EXPECT_EQ(bar->OnKeyDown({.virtual_key = c.key, .modifiers = c.modifiers}), c.handled);
    EXPECT_FLOAT_EQ(bar->Value(), c.value);
  }
  auto bar = MakeBar(kScrollVertical, {0, 0, 300, 300}, 1000, 300);
  auto parent = std::make_shared<Element>();
  parent->AddChild(bar);
  // The bar itself stays enabled; being inside a disabled parent is enough to make it refuse keys
  // and presses.
  parent->SetEnabled(false);
  EXPECT_FALSE(bar->OnKeyDown({.virtual_key = 34}));
  EXPECT_FALSE(bar->OnPointerDown(At(6, 250)));  // nor a press on the track
  EXPECT_FLOAT_EQ(bar->Value(), 0);
}

// Paints into a recording chrome painter whose scroll-bar answers are set by the test.
class HidingPainter : public testing::RecordingChromePainter {
 public:
  bool HidesUnscrollableScrollBars() override { return hides; }
  bool SquareScrollThumb() override { return square; }
  bool AccentPressedScrollButtons() override { return accent; }
  // Plain fields read at the moment of the question, so a test can change the answers after the
  // painter is installed.
  bool hides = false;
  bool square = false;
  bool accent = false;
};

TEST_F(ScrollBarTest, PaintedChrome) {
  InstallTheme(16);
  const Theme& t = CurrentTheme();
  // The expected track colour is the window background with its alpha set to 0.6, built here
  // because the theme has no such entry.
  Color track_fill = t.WindowBackground;
  track_fill.a = 0.6f;
  // One request to the painter, in the order it must arrive.
  struct Expected {
    ChromeElement kind;
    Rect bounds;
    std::uint16_t state;
    Color fill;
    Color stroke;
  };
  const Rect up{0, 0, 12, 16};
  const Rect down{0, 184, 12, 16};
  const Rect track{0, 16, 12, 168};
  // The thumb at value 0: it starts where the track does, below the up button.
  const Rect thumb{2, 16, 8, 33.6f};
  enum class Setup { kNormal, kHeldArrow, kDraggedThumb, kDisabled, kUnscrollable, kHiddenUnscrollable };
  struct Case {
    Setup setup;
    std::vector<Expected> calls;
  };
  const Color none{};
  // The order matters as much as the contents, since a later request is drawn over an earlier one:
  // the track, each button's face followed by its arrow, and then the thumb. The held arrow has
  // already stepped once, so its thumb sits 24 / 800 of the free 134.4 lower, about 4.03.
  const Case cases[] = {
      {Setup::kNormal,
       {{ChromeElement::ScrollTrack, track, 0, track_fill, none},
        {ChromeElement::Card, up, 0, t.FieldBackground, t.Border},
        {ChromeElement::ArrowUp, up, 0, none, t.Text},
        {ChromeElement::Card, down, 0, t.FieldBackground, t.Border},
        {ChromeElement::ArrowDown, down, 0, none, t.Text},
        {ChromeElement::ScrollThumb, thumb, 0, t.ScrollBarTrack, none}}},
      {Setup::kHeldArrow,
       {{ChromeElement::ScrollTrack, track, 0, track_fill, none},
        {ChromeElement::Card, up, 0, t.FieldBackground, t.Border},
        {ChromeElement::ArrowUp, up, 0, none, t.Text},
        {ChromeElement::Button, down, kChromePressed, t.FieldBackground, t.Border},
        {ChromeElement::ArrowDown, down, kChromePressed, none, t.Text},
        {ChromeElement::ScrollThumb, {2, 16 + 24.0f / 800 * 134.4f, 8, 33.6f}, 0, t.ScrollBarTrack, none}}},
      {Setup::kDraggedThumb,
       {{ChromeElement::ScrollTrack, track, 0, track_fill, none},
        {ChromeElement::Card, up, 0, t.FieldBackground, t.Border},
        {ChromeElement::ArrowUp, up, 0, none, t.Text},
        {ChromeElement::Card, down, 0, t.FieldBackground, t.Border},
        {ChromeElement::ArrowDown, down, 0, none, t.Text},
        {ChromeElement::ScrollThumb, thumb, kChromePressed, t.AccentMuted, none}}},
      {Setup::kDisabled,
       {{ChromeElement::ScrollTrack, track, 0, track_fill, none},
        {ChromeElement::Card, up, kChromeDisabled, t.FieldBackground, t.Border},
        {ChromeElement::ArrowUp, up, kChromeDisabled, none, t.TextDisabled},
        {ChromeElement::Card, down, kChromeDisabled, t.FieldBackground, t.Border},
        {ChromeElement::ArrowDown, down, kChromeDisabled, none, t.TextDisabled},
        {ChromeElement::ScrollThumb, thumb, kChromeDisabled, t.ScrollBarThumb, none}}},
      {Setup::kUnscrollable,
       {{ChromeElement::ScrollTrack, track, 0, track_fill, none},
        {ChromeElement::Card, up, kChromeDisabled, t.FieldBackground, t.Border},
        {ChromeElement::ArrowUp, up, kChromeDisabled, none, t.TextDisabled},
        {ChromeElement::Card, down, kChromeDisabled, t.FieldBackground, t.Border},
        {ChromeElement::ArrowDown, down, kChromeDisabled, none, t.TextDisabled}}},
      {Setup::kHiddenUnscrollable, {}},
  };
  // The expectations are compared by index, so an extra request in the middle shifts the ones
  // after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.setup));
    // Installs itself as the current painter on construction and is taken out at the end of the
    // pass, so it must exist before OnPaint runs.
    HidingPainter painter;
    Renderer renderer;
    auto bar = MakeBar(kScrollVertical, {0, 0, 12, 200}, 1000, 200);
    switch (c.setup) {
      case Setup::kNormal: break;
      // At y = 190 the press is in the down button, which spans 184..200.
      case Setup::kHeldArrow: ASSERT_TRUE(bar->OnPointerDown(At(5, 190))); break;
      case Setup::kDisabled: bar->SetEnabled(false); break;
      // At y = 20 the press is in the thumb, which spans 16..49.6; with no move after it, the
      // thumb keeps its place.
      case Setup::kDraggedThumb: ASSERT_TRUE(bar->OnPointerDown(At(5, 20))); break;
      case Setup::kUnscrollable:  // no thumb and no focus ring
        bar->SetRange(200, 200);
        bar->SetFocused(true);
        break;
      case Setup::kHiddenUnscrollable:
        bar->SetRange(200, 200);
        painter.hides = true;
        break;
    }
    bar->OnPaint(renderer);
    // Has to stop the test on a mismatch, because the loop indexes the recorded calls by the
    // expected count.
    ASSERT_EQ(painter.calls.size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& got = painter.calls[i];
      const Expected& want = c.calls[i];
      EXPECT_EQ(got.kind, want.kind);
      ExpectRect(got.args.Bounds, want.bounds);
      EXPECT_EQ(got.args.State, want.state);
      // Samples alpha and one colour channel of each colour instead of comparing whole colours.
      EXPECT_FLOAT_EQ(got.args.Fill.a, want.fill.a);
      EXPECT_FLOAT_EQ(got.args.Fill.r, want.fill.r);
      EXPECT_FLOAT_EQ(got.args.Stroke.a, want.stroke.a);
      EXPECT_FLOAT_EQ(got.args.Stroke.g, want.stroke.g);
      if (want.kind == ChromeElement::ScrollTrack || want.kind == ChromeElement::ScrollThumb) {
        // On this vertical bar the track and the thumb carry direction 2; the other requests are
        // not checked for it.
        EXPECT_EQ(got.args.Direction, 2);
      }
    }
  }
}

TEST_F(ScrollBarTest, SquareThumbAccentButtonsHoverAndFocusRing) {
  Theme translucent = testing::ScrollTestTheme(16);
  translucent.ScrollBarTrack.a = 0.5f;  // the lightening reaches the alpha too
  SetTheme(translucent);
  const Theme& t = CurrentTheme();
  HidingPainter painter;
  // Set before the geometry is asked for, since a square thumb changes ThumbRect as well as the
  // painting.
  painter.square = true;
  painter.accent = true;
  Renderer renderer;
  // Focus needs a window: the bar joins the tree of its content so that the press can make it the
  // focused element.
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  auto bar = MakeBar(kScrollVertical, {0, 0, 12, 200}, 1000, 200);
  root->AddChild(bar);
  ExpectRect(bar->ThumbRect(), {2, 16, 8, 12});  // as long as the bar is thick
  ASSERT_TRUE(bar->OnPointerDown(At(5, 190)));    // also asks for focus
  ASSERT_TRUE(bar->IsFocusVisible());
  // Hover is set by hand while the arrow is held, so one paint shows the pressed button and the
  // hot thumb together.
  bar->SetHovered(true);
  bar->OnPaint(renderer);
  // The six requests of a normal bar, in the same order, and the focus ring last: index 3 is the
  // down button's face, 4 its arrow, 5 the thumb and 6 the ring.
  ASSERT_EQ(painter.calls.size(), 7u);
  const auto& face = painter.calls[3].args;
  EXPECT_FLOAT_EQ(face.Fill.r, t.Accent.r);
  EXPECT_FLOAT_EQ(face.Fill.g, t.Accent.g);
  EXPECT_FLOAT_EQ(painter.calls[4].args.Stroke.r, t.TextOnAccent.r);
  const auto& thumb = painter.calls[5].args;
  EXPECT_EQ(thumb.State, kChromeHot);
  // A hot thumb moves 18 percent of the way to 1 in its channels; for the alpha that is 0.5 + 0.5
  // x 0.18 = 0.59.
  EXPECT_FLOAT_EQ(thumb.Fill.r, t.ScrollBarTrack.r + (1 - t.ScrollBarTrack.r) * 0.18f);
  EXPECT_FLOAT_EQ(thumb.Fill.a, t.ScrollBarTrack.a + (1 - t.ScrollBarTrack.a) * 0.18f);
  const auto& ring = painter.calls[6];
  EXPECT_EQ(ring.kind, ChromeElement::FocusRing);
  // The ring lies half a unit inside the bar on each side, so 12 x 200 becomes 11 x 199.
  ExpectRect(ring.args.Bounds, {0.5f, 0.5f, 11, 199});
  EXPECT_EQ(ring.args.State, kChromeFocused);
  EXPECT_FLOAT_EQ(ring.args.StrokeWidth, t.FocusRingWidth);
  EXPECT_FLOAT_EQ(ring.args.Stroke.b, t.FocusBorder.b);
  EXPECT_FLOAT_EQ(ring.args.Fill.a, 0);
  // Ends the arrow hold, so the bar is out of the motion registry before the locals are destroyed.
  bar->OnPointerUp(At(5, 190));
}

}  // namespace
}  // namespace vx::ui
