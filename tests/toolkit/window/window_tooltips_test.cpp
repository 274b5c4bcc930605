// Tooltip windows on the headless desktop: the delay and its anchor, text
// changes, presses and keys, one tooltip per thread, the foreground rule,
// the sweep of stray tooltip windows, flipping at the work area's bottom
// and the focused element's help.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/menus/popup_tooltip.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

// Places its children at their slots.
class TipSpot : public Element {
 public:
  // An empty help leaves the help text unset rather than setting it to an empty string. Every spot
  // is focusable so that the focus and Tab tests can land on it.
  TipSpot(Rect slot, std::wstring help) : slot_(slot) {
    if (!help.empty()) SetHelpText(std::move(help));
    SetFocusable(true);
  }
  // Ignores the bounds it is given and uses each child's own slot, so slots are client coordinates
  // even for nested spots: an inner spot at {12, 12, 20, 20} has its centre at x 22 wherever its
  // parent lies. The static_cast requires every child to be a TipSpot.
  void ArrangeChildren(const Rect&) override {
    for (const auto& child : Children()) child->Arrange(static_cast<TipSpot*>(child.get())->slot_);
  }

 private:
  Rect slot_;
};

// Fixture with one active window holding three spots side by side. The helpers move the headless
// mouse and clock and read back the tooltip, so a test can walk through the delay step by step.
class WindowTooltipTest : public testing::WindowFixture {
 public:
  void SetUp() override {
    WindowFixture::SetUp();
    auto root = std::make_shared<TipSpot>(Rect{0, 0, 400, 300}, L"");
    // The spots all span y 10 to 50; up covers x 10 to 90, down 100 to 180 and plain 200 to 280.
    // The points the tests use follow from this, for example (20, 20) for up, (120, 20) for down
    // and (220, 20) for plain.
    up = std::make_shared<TipSpot>(Rect{10, 10, 80, 40}, L"Scroll up");
    down = std::make_shared<TipSpot>(Rect{100, 10, 80, 40}, L"Scroll down");
    plain = std::make_shared<TipSpot>(Rect{200, 10, 80, 40}, L"");
    for (const auto& e : {up, down, plain}) root->AddChild(e);
    ASSERT_TRUE(window.Create(L"tips", 400, 300, {.noRenderer = true}));
    window.SetContent(root);
    window.SetClientSize(400, 300);
    window.ShowAndActivate();
    Pump();
    // The slots must be arranged before a test moves the mouse, as the pointer finds an element by
    // its arranged bounds.
    window.Relayout();
  }
  void TearDown() override {
    // The setting belongs to the class and not to one window, so a test that turned it on would
    // otherwise change the foreground rule for the next test.
    Window::SetTooltipsWhenInactive(false);
    WindowFixture::TearDown();
  }
  void Pump() { win32::testing::Pump(); }
  void Send(win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam) {
    win32::SendMessageW(window.NativeHandle(), msg, wparam, lparam);
  }
  // Converts a client point in pixels to screen pixels, dropping any fraction. Pixels equal DIPs
  // at scale 1; a test at scale 2 has to double its DIPs itself.
  win32::POINT Screen(const Window& w, float x, float y) {
    win32::POINT p{static_cast<win32::LONG>(x), static_cast<win32::LONG>(y)};
    win32::ClientToScreen(w.NativeHandle(), &p);
    return p;
  }
  void MoveTo(float x, float y) {
    const win32::POINT p = Screen(window, x, y);
    // The move goes through the headless desktop in screen coordinates, and the pump delivers the
    // resulting messages before the caller checks anything.
    win32::headless::MoveMouse(p.x, p.y);
    Pump();
  }
  void Wait(int ms) {
    // Advancing the clock makes timers due, but their messages reach the window in the pump that
    // follows.
    win32::headless::AdvanceClock(static_cast<win32::DWORD>(ms));
    Pump();
  }
  // Whether the delay's timer (id 2) still fires a while later; takes the
  // window's timer messages without handling them.
  bool DelayTimerRunsOn() {
    // 600 ms is longer than the 500 ms delay, so a timer still running must come due at least
    // once.
    win32::headless::AdvanceClock(600);
    bool fired = false;
    // Messages are removed without being dispatched, so a tick found here cannot change the
    // tooltip. Ticks of other timers of this window are taken as well.
    for (win32::MSG m{};
         win32::PeekMessageW(&m, window.NativeHandle(), win32::WM_TIMER, win32::WM_TIMER, win32::PM_REMOVE);)
      fired = fired || m.wParam == 2;
    return fired;
  }
  // The shown tooltip's text; empty when none is shown.
  static std::wstring Shown(const Window& w) {
    Window* tip = w.TooltipWindow();
    if (!tip) return L"";
    auto* element = dynamic_cast<PopupTooltip*>(tip->Content());
    // The question mark sets a tooltip window with unexpected content apart from no tooltip at
    // all, so a check for either an expected text or an empty one fails on it.
    return element ? element->Text() : L"?";
  }
  // Gives the tooltip window's screen rectangle in pixels, or an all-zero one when no tooltip is
  // shown.
  static win32::RECT TipRect(const Window& w) {
    win32::RECT r{};
    if (w.TooltipWindow()) win32::GetWindowRect(w.TooltipWindow()->NativeHandle(), &r);
    return r;
  }

  Window window;
  std::shared_ptr<TipSpot> up, down, plain;
};

TEST_F(WindowTooltipTest, ShowsOnceAfterTheDoubleClickTimeAtTheFirstPosition) {
  // This first position is the anchor checked below; the later move to (40, 30) must neither
  // restart the delay nor shift the anchor. The waits add up to 400 ms at the first check and 500
  // ms at the second.
  MoveTo(20, 20);
  Wait(300);
  MoveTo(40, 30);  // within the same element: the delay runs on
  // The test clock runs on real time too, so the checks keep a margin from
  // the 500 ms delay that a busy machine's own milliseconds cannot cross.
  Wait(100);
  EXPECT_EQ(Shown(window), L"");
  EXPECT_TRUE(window.IsTooltipPending());
  Wait(100);
  ASSERT_EQ(Shown(window), L"Scroll up");
  Window* tip = window.TooltipWindow();
  const win32::POINT first = Screen(window, 20, 20);
  const win32::RECT r = TipRect(window);
  EXPECT_EQ(r.left, first.x);
  // The tooltip's top lies 12 pixels under the anchor at scale 1, leaving room below the pointer.
  EXPECT_EQ(r.top, first.y + 12);
  EXPECT_TRUE(win32::IsWindowVisible(tip->NativeHandle()));
  EXPECT_NE(win32::GetForegroundWindow(), tip->NativeHandle()) << "a tooltip never takes activation";
  // The window property holds the address of the owning Window object. The stray window test below
  // sets the same property to forge an owner.
  EXPECT_EQ(win32::GetPropW(tip->NativeHandle(), L"VxiTooltipOwner"), &window);
  EXPECT_FALSE(DelayTimerRunsOn()) << "the delay's timer stopped when it fired";
  // The tooltip starts at client (20, 32), so y 25 is still above its top edge and the pointer
  // stays over the element.
  MoveTo(60, 25);  // beside the tooltip window, still over the element
  EXPECT_FALSE(window.IsTooltipPending()) << "the visible text is not scheduled again";
  Wait(1000);
  EXPECT_EQ(window.TooltipWindow(), tip) << "shown once";
  EXPECT_EQ(Window::CollectTooltipWindows().size(), 1u);
}

TEST_F(WindowTooltipTest, AnotherTextKeepsTheOldTooltipUntilItsOwnDelayEnds) {
  MoveTo(20, 20);
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll up");
  // The point is on the other spot, so a new delay starts here with its own anchor at x 120 while
  // the old text stays up.
  MoveTo(120, 20);
  Wait(400);  // a margin from the delay's end, as above
  EXPECT_EQ(Shown(window), L"Scroll up");
  Wait(100);
  EXPECT_EQ(Shown(window), L"Scroll down");
  EXPECT_EQ(TipRect(window).left, Screen(window, 120, 20).x);
  EXPECT_EQ(Window::CollectTooltipWindows().size(), 1u) << "the old window is gone";
}

TEST_F(WindowTooltipTest, PressesKeysAndElementsWithoutHelpHideIt) {
  // One way to hide a tooltip. The label goes into each failure message, and the optional last
  // step undoes what would disturb the following case.
  struct Case {
    const char* what;
    std::function<void(WindowTooltipTest&)> hide;
    std::function<void(WindowTooltipTest&)> after;
  };
  // Many cases send just the message that announces a change, without making the change:
  // WM_SHOWWINDOW with FALSE goes out while the window stays shown. The next round can therefore
  // raise the tooltip again without restoring the window.
  const Case cases[] = {
      // Checked before the release, whose loss of capture would hide it too.
      {"press", [](WindowTooltipTest& t) { win32::headless::ButtonDown(); t.Pump(); },
       [](WindowTooltipTest& t) { win32::headless::ButtonUp(); t.Pump(); }},
      {"key", [](WindowTooltipTest& t) { win32::headless::PressKey(0x41); t.Pump(); }, nullptr},
      {"no help", [](WindowTooltipTest& t) { t.MoveTo(220, 20); }, nullptr},
      {"cancel mode",
       [](WindowTooltipTest& t) { win32::SendMessageW(t.window.NativeHandle(), win32::WM_CANCELMODE, 0, 0); }, nullptr},
      {"capture loss",
       [](WindowTooltipTest& t) { win32::SendMessageW(t.window.NativeHandle(), win32::WM_CAPTURECHANGED, 0, 0); },
       nullptr},
      {"mouse leave",
       [](WindowTooltipTest& t) { win32::SendMessageW(t.window.NativeHandle(), win32::WM_MOUSELEAVE, 0, 0); }, nullptr},
      {"a move", [](WindowTooltipTest& t) { t.Send(win32::WM_MOVE, 0, 0); }, nullptr},
      {"a size change", [](WindowTooltipTest& t) { t.Send(win32::WM_SIZE, 0, win32::MAKELPARAM(400, 300)); }, nullptr},
      {"hiding", [](WindowTooltipTest& t) { t.Send(win32::WM_SHOWWINDOW, win32::FALSE, 0); }, nullptr},
      {"the application deactivated", [](WindowTooltipTest& t) { t.Send(win32::WM_ACTIVATEAPP, win32::FALSE, 0); },
       nullptr},
      {"the frame deactivated", [](WindowTooltipTest& t) { t.Send(win32::WM_NCACTIVATE, win32::FALSE, 0); }, nullptr},
      {"a display change", [](WindowTooltipTest& t) { t.Send(win32::WM_DISPLAYCHANGE, 32, 0); }, nullptr},
      {"a DPI change",
       [](WindowTooltipTest& t) {
         // The message carries a pointer to a suggested rectangle. Passing the window's present
         // one with 96 DPI keeps its place and scale, and the local stays valid because
         // SendMessageW returns after the message is handled.
         win32::RECT r{};
         win32::GetWindowRect(t.window.NativeHandle(), &r);
         t.Send(win32::WM_DPICHANGED, win32::MAKEWPARAM(96, 96), reinterpret_cast<win32::LPARAM>(&r));
       },
       nullptr},
      {"a refused close",
       [](WindowTooltipTest& t) {
         // Returning false keeps the window alive, so the tooltip has to go because of the close
         // request itself and the remaining cases still have a window.
         t.window.SetCloseHandler([] { return false; });
         t.Send(win32::WM_CLOSE, 0, 0);
       },
       [](WindowTooltipTest& t) { t.window.SetCloseHandler(nullptr); }},
      {"a popup menu appearing",
       [](WindowTooltipTest& t) {
         // The popup is destroyed when this lambda returns. A failing ASSERT_TRUE leaves the
         // lambda and not the test, whose own checks then run.
         Window popup;
         ASSERT_TRUE(popup.Create(L"popup", 60, 30, {.noRenderer = true, .ownedPopup = true, .owner = &t.window}));
         popup.ShowInactive();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // Differs from the (20, 20) used further down, so that both calls really move the mouse. Each
    // round ends over the spot without help, which leaves nothing shown or pending for the next
    // one.
    MoveTo(30, 20);
    Wait(500);
    ASSERT_EQ(Shown(window), L"Scroll up") << c.what;
    c.hide(*this);
    EXPECT_EQ(Shown(window), L"") << c.what;
    EXPECT_FALSE(window.IsTooltipPending()) << c.what;
    // Checks the desktop as well as the window's own record: a tooltip window that was forgotten
    // but not closed would pass the two checks above.
    EXPECT_TRUE(Window::CollectTooltipWindows().empty()) << c.what;
    if (c.after) c.after(*this);
    MoveTo(20, 20);  // the next move schedules again
    EXPECT_TRUE(window.IsTooltipPending()) << c.what;
    MoveTo(220, 20);
    EXPECT_FALSE(window.IsTooltipPending()) << c.what << ": an empty help text never arms";
  }
}

TEST_F(WindowTooltipTest, AHiddenMinimizedOrDisabledWindowOrAnEmptyTextShowsNothing) {
  Window::SetTooltipsWhenInactive(true);  // only the window's own state decides here
  const win32::HWND h = window.NativeHandle();
  // Each function enters the state when given true and leaves it when given false, so the window
  // is usable again before the next pair.
  const std::pair<const char*, std::function<void(bool)>> cases[] = {
      {"hidden", [h](bool on) { win32::ShowWindow(h, on ? win32::SW_HIDE : win32::SW_SHOW); }},
      {"minimized", [h](bool on) { win32::ShowWindow(h, on ? win32::SW_MINIMIZE : win32::SW_RESTORE); }},
      {"disabled", [h](bool on) { win32::EnableWindow(h, on ? win32::FALSE : win32::TRUE); }},
  };
  for (const auto& [what, set] : cases) {
    set(true);
    EXPECT_FALSE(window.CanShowTooltip()) << what;
    // Schedules directly, past the mouse handling, to show that the scheduling itself refuses to
    // arm in this state.
    window.ScheduleTooltip(L"Scroll up", {20, 20}, TooltipOrigin::Pointer, 0);
    EXPECT_FALSE(window.IsTooltipPending()) << what;
    set(false);
    EXPECT_TRUE(window.CanShowTooltip()) << what;
  }
  // ShowTooltip skips the delay, which gives the empty text below something to hide.
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  window.ScheduleTooltip(L"", {20, 20}, TooltipOrigin::Pointer, 0);
  EXPECT_FALSE(window.IsTooltipPending());
  EXPECT_EQ(Shown(window), L"") << "an empty text hides the tooltip";
}

TEST_F(WindowTooltipTest, TheSameTextWithAnotherImageStartsItsOwnDelay) {
  window.ScheduleTooltip(L"Scroll up", {20, 20}, TooltipOrigin::Pointer, 0);
  Wait(300);
  // At the next check 600 ms have passed since the first call but 300 ms since this one. A delay
  // that ignored the image would already have shown the tooltip; the third wait brings the second
  // delay to 600 ms, past its end.
  window.ScheduleTooltip(L"Scroll up", {20, 20}, TooltipOrigin::Pointer, 7);
  Wait(300);
  EXPECT_EQ(Shown(window), L"") << "the delay began again with the image";
  Wait(300);
  ASSERT_EQ(Shown(window), L"Scroll up");
  auto* tip = dynamic_cast<PopupTooltip*>(window.TooltipWindow()->Content());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->Image(), 7u);
}

TEST_F(WindowTooltipTest, TheShownTextIsTranslated) {
  // The language and the hook are global, so both are put back at the end. The check between is an
  // EXPECT, which lets the restoring lines run even when it fails.
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  // The unary plus turns the captureless lambda into a plain function pointer. The brackets make a
  // translated text recognisable.
  SetTranslateHook(+[](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  EXPECT_EQ(Shown(window), L"[Scroll up]");
  SetTranslateHook(nullptr);
  SetLanguage(language);
}

TEST_F(WindowTooltipTest, AnAutomationKeyLeavesAPointerTooltipUp) {
  SetTestMode(true);
  MoveTo(30, 20);
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll up");
  // The key arrives as an application message instead of keyboard input. The same 0x41 pressed on
  // the headless keyboard hides a pointer tooltip in the cases above.
  EXPECT_EQ(win32::SendMessageW(window.NativeHandle(), win32::WM_APP + 1, 0x41, 0), 0);
  EXPECT_EQ(Shown(window), L"Scroll up");
}

TEST_F(WindowTooltipTest, TheNewestOfTwoWindowsStaysAfterTheNextFrame) {
  Window second;
  ASSERT_TRUE(second.Create(L"second", 200, 100, {.secondary = true, .noRenderer = true}));
  second.ShowInactive();
  Pump();
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  second.ShowTooltip(L"Second", {10, 10}, 0);
  ASSERT_EQ(Shown(second), L"Second");
  // Showing hides the others at once; bring the first back beside it.
  ASSERT_EQ(Shown(window), L"");
  // Takes the tooltip back from the second window, and the next call gives it away again. The
  // frame must then keep the one shown last, although both windows have had a tooltip in turn.
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  EXPECT_EQ(Shown(second), L"");
  second.ShowTooltip(L"Second", {10, 10}, 0);
  Window::TickAllWindows(0.016);
  EXPECT_EQ(Shown(second), L"Second");
  EXPECT_EQ(Shown(window), L"");
}

// Only an owned popup shown hides the tooltips; another window does not.
TEST_F(WindowTooltipTest, AnotherWindowShownLeavesTheTooltipUp) {
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  Window second;
  ASSERT_TRUE(second.Create(L"second", 200, 100, {.secondary = true, .noRenderer = true}));
  // Unlike the popup menu in the hiding cases, this window is created without ownedPopup.
  second.ShowInactive();
  Pump();
  EXPECT_EQ(Shown(window), L"Scroll up");
}

TEST_F(WindowTooltipTest, NotInTheForegroundShowsNothingUnlessAsked) {
  // Deactivates the whole application, so no window is in the foreground and even the window under
  // the mouse may not show a tooltip.
  win32::input::ApplicationActivation(false);
  Pump();
  ASSERT_EQ(win32::GetForegroundWindow(), nullptr);
  MoveTo(20, 20);
  Wait(500);
  EXPECT_EQ(Shown(window), L"");
  EXPECT_FALSE(window.IsTooltipPending());
  Window::SetTooltipsWhenInactive(true);
  // A fresh move is needed because the earlier one left nothing pending. It stays within the same
  // element, so the refused text must not count as already shown.
  MoveTo(25, 20);
  Wait(500);
  EXPECT_EQ(Shown(window), L"Scroll up");
}

TEST_F(WindowTooltipTest, TheFrameUpkeepHidesATooltipThatMayNoLongerShow) {
  MoveTo(20, 20);
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll up");
  win32::EnableWindow(window.NativeHandle(), win32::FALSE);
  // Runs the upkeep of one frame, which checks again whether a tooltip that is up may still show.
  Window::TickAllWindows(0.016);
  EXPECT_EQ(Shown(window), L"");
  win32::EnableWindow(window.NativeHandle(), win32::TRUE);

  // Disabled without any message reaching the window: only the frame's
  // upkeep can notice.
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  const auto style = win32::GetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE);
  win32::SetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE, style | win32::WS_DISABLED);
  // Guards the point of this part: the tooltip must still be up here, or the tick below would
  // prove nothing.
  ASSERT_EQ(Shown(window), L"Scroll up");
  Window::TickAllWindows(0.016);
  EXPECT_EQ(Shown(window), L"");
  // Puts back the style saved before the disabled bit was added.
  win32::SetWindowLongPtrW(window.NativeHandle(), win32::GWL_STYLE, style);
}

TEST_F(WindowTooltipTest, AStrayTooltipWindowIsClosedByTheNextInactiveActivation) {
  // Its address serves as an owner that matches no window. The sweep must be able to reject such a
  // pointer by comparing it, since there is no Window behind it.
  static int not_a_window = 0;
  struct Stray {
    const char* what;
    // Untyped because one of the owners is not a Window at all.
    const void* owner;
  };
  Window second;
  ASSERT_TRUE(second.Create(L"second", 200, 100, {.secondary = true, .noRenderer = true}));
  second.ShowInactive();
  Pump();
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 60, 30, {.noRenderer = true, .ownedPopup = true, .owner = &window}));
  // The second owner is a live window, but its TooltipWindow() is not the stray, so being alive is
  // not enough to keep a tooltip window.
  for (const Stray& s : {Stray{"dead owner", &not_a_window}, Stray{"owner that forgot it", &window}}) {
    second.ShowTooltip(L"Kept", {10, 10}, 0);
    ASSERT_EQ(Shown(second), L"Kept");
    Window stray;
    ASSERT_TRUE(stray.Create(L"Tooltip", 50, 20,
                             {.noRenderer = true, .ownedPopup = true, .owner = &window, .tooltipMark = true}));
    // Kept in a local because the sweep destroys the native window while the Window object lives
    // on to the end of the round.
    win32::HWND hwnd = stray.NativeHandle();
    win32::SetPropW(hwnd, L"VxiTooltipOwner", const_cast<void*>(s.owner));
    // The two are the second window's real tooltip and the stray, which counts because it was
    // created with tooltipMark.
    ASSERT_EQ(Window::CollectTooltipWindows().size(), 2u) << s.what;
    // Sent directly, so each window is told of its deactivation without the activation really
    // moving. That lets the popup, the second window and the main window be tried one after
    // another.
    win32::SendMessageW(popup.NativeHandle(), win32::WM_ACTIVATE, win32::WA_INACTIVE, 0);
    EXPECT_TRUE(win32::IsWindow(hwnd)) << s.what << ": a popup does not sweep";
    win32::SendMessageW(second.NativeHandle(), win32::WM_ACTIVATE, win32::WA_INACTIVE, 0);
    EXPECT_FALSE(win32::IsWindow(hwnd)) << s.what;
    // The second window's own tooltip went with its deactivation; the main
    // window's sweep keeps a tooltip window its owner knows.
    EXPECT_EQ(Shown(second), L"") << s.what;
    // Shown again because the deactivation above hid it; the sweep from the main window now meets
    // a tooltip that belongs to another window and is still in use.
    second.ShowTooltip(L"Kept", {10, 10}, 0);
    win32::SendMessageW(window.NativeHandle(), win32::WM_ACTIVATE, win32::WA_INACTIVE, 0);
    EXPECT_EQ(Shown(second), L"Kept") << s.what;
    ASSERT_NE(second.TooltipWindow(), nullptr);
    EXPECT_TRUE(win32::IsWindow(second.TooltipWindow()->NativeHandle())) << s.what;
    // Leaves no tooltip behind, so the count of two holds in the next round too.
    second.HideTooltip();
  }
}

TEST_F(WindowTooltipTest, NearTheWorkAreaBottomItFlipsAbove) {
  // Moving the frame moves the client area by the same amount, so the shift is 1030 minus the
  // point's present screen y. With a client origin at y 130 the point is at 420 and the frame
  // moves down by 610.
  const win32::POINT origin = Screen(window, 0, 0);
  win32::RECT frame{};
  win32::GetWindowRect(window.NativeHandle(), &frame);
  // Put the client point (20, 290) 10 pixels above the work area's bottom (1040).
  win32::SetWindowPos(window.NativeHandle(), nullptr, frame.left, frame.top + (1030 - (origin.y + 290)), 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  Pump();
  // Read again after the move. Below this anchor the tooltip would start at 1042, already past the
  // work area's bottom at 1040.
  const win32::POINT anchor = Screen(window, 20, 290);
  ASSERT_EQ(anchor.y, 1030);
  window.ShowTooltip(L"Scroll up", {20, 290}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  const win32::RECT r = TipRect(window);
  // The 12 pixel gap applies below the anchor but not above it, where the bottom edge touches the
  // anchor.
  EXPECT_EQ(r.bottom, anchor.y) << "above the anchor";
  EXPECT_EQ(r.left, anchor.x);
}

TEST_F(WindowTooltipTest, AtTwoPixelsPerDipTheAnchorAndTheBoxAreTakenInPixels) {
  win32::MonitorDesc monitor = win32::headless::Monitors().front();
  monitor.dpi = 192;
  // Must come before the window is created, so that it starts out at 192 DPI, which is 192 / 96 =
  // 2 pixels per DIP. The test uses a window of its own for this reason.
  win32::headless::SetMonitors({monitor});
  Window sharp;
  ASSERT_TRUE(sharp.Create(L"sharp", 200, 300, {.noRenderer = true}));
  ASSERT_FLOAT_EQ(sharp.DpiScale(), 2.0f);
  sharp.ShowAndActivate();
  Pump();
  sharp.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(sharp), L"Scroll up");
  // The anchor was given as 20 DIPs each way, which is 40 pixels. Leaving out the scale would put
  // the tooltip 20 pixels too far left and up.
  const win32::POINT below = Screen(sharp, 40, 40);
  EXPECT_EQ(TipRect(sharp).left, below.x);
  EXPECT_EQ(TipRect(sharp).top, below.y + 24) << "12 DIPs under the anchor";

  // Ten pixels above the work area's bottom it flips above by its height in pixels.
  win32::RECT frame{};
  // The anchor (20, 290) in DIPs is (40, 580) in pixels. With 10 pixels left under it and a gap of
  // 24, the tooltip cannot fit below.
  win32::GetWindowRect(sharp.NativeHandle(), &frame);
  win32::SetWindowPos(sharp.NativeHandle(), nullptr, frame.left,
                      frame.top + (monitor.work.bottom - 10 - Screen(sharp, 40, 580).y), 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  Pump();
  sharp.ShowTooltip(L"Scroll up", {20, 290}, 0);
  ASSERT_EQ(Shown(sharp), L"Scroll up");
  EXPECT_EQ(TipRect(sharp).bottom, Screen(sharp, 40, 580).y);
}

TEST_F(WindowTooltipTest, ADestroyedWindowLeavesNoTooltipWindowBehind) {
  Window second;
  ASSERT_TRUE(second.Create(L"second", 200, 100, {.secondary = true, .noRenderer = true}));
  second.ShowInactive();
  second.ShowTooltip(L"Gone", {10, 10}, 0);
  ASSERT_EQ(Shown(second), L"Gone");
  // Destroys the native window while the Window object stays in scope, so its record of the
  // tooltip can still be asked for afterwards.
  win32::DestroyWindow(second.NativeHandle());
  EXPECT_EQ(Shown(second), L"");
  EXPECT_TRUE(Window::CollectTooltipWindows().empty());
}

TEST_F(WindowTooltipTest, HidingAPendingTooltipStopsItsDelay) {
  window.ScheduleTooltip(L"Scroll up", {20, 20}, TooltipOrigin::Pointer, 0);
  ASSERT_TRUE(window.IsTooltipPending());
  window.HideTooltip();
  EXPECT_FALSE(window.IsTooltipPending());
  // A cleared pending flag alone would not show that the timer was stopped too.
  EXPECT_FALSE(DelayTimerRunsOn());
}

TEST_F(WindowTooltipTest, ATooltipWindowAppearingHidesNoTooltipOfItsOwner) {
  // The pending text differs from the one shown next. A popup menu appearing cancels both a shown
  // and a pending tooltip, so this checks that the tooltip's own window is exempt.
  window.ScheduleTooltip(L"Scroll down", {120, 20}, TooltipOrigin::Pointer, 0);
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  EXPECT_TRUE(window.IsTooltipPending()) << "the other text still waits for its delay";
}

TEST_F(WindowTooltipTest, ATooltipIsCutAt280DipsHighAnd640Wide) {
  PopupTooltip natural(L"Scroll up", 0);
  // Measures the same text under the limits of 640 by 280 DIPs, without a window, to get the exact
  // width the window has to hold.
  const Size fits = natural.Measure({0, 640, 0, 280});
  ASSERT_NE(std::floor(fits.width), fits.width) << "a width with a fraction shows the rounding";
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  const win32::RECT whole = TipRect(window);
  EXPECT_GE(whole.right - whole.left, fits.width) << "a short text fits whole";
  // Together the two checks demand rounding up: a measured width of 61.3 needs a window of 62,
  // since 61 would cut the text and 63 would be too wide.
  EXPECT_LT(whole.right - whole.left, fits.width + 1);

  // Forty lines pass the 280 limit as soon as a line is higher than 7 DIPs.
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"line\n";
  window.ShowTooltip(text, {20, 20}, 0);
  ASSERT_FALSE(Shown(window).empty());
  const win32::RECT r = TipRect(window);
  EXPECT_EQ(r.bottom - r.top, 280);

  // Twice the interface size wraps beyond 640 DIPs; the window stops there.
  const float ui_scale = UiScale();
  // The scale is global, so the rectangle is read while it is doubled and the old value returns
  // before the check. The text has no spaces, so it offers no word break at which to wrap.
  SetUiScale(2.0f);
  window.ShowTooltip(std::wstring(300, L'W'), {20, 20}, 0);
  const win32::RECT wide = TipRect(window);
  SetUiScale(ui_scale);
  EXPECT_EQ(wide.right - wide.left, 640);
}

TEST_F(WindowTooltipTest, FocusedHelpShowsBelowTheFocusedElement) {
  window.SetFocusedElement(down.get());
  window.ShowFocusedHelp();
  EXPECT_TRUE(window.IsTooltipPending());
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll down");
  // The keyboard anchor is the middle of the element's bottom edge: the slot {100, 10, 80, 40}
  // gives x 100 + 40 = 140 and y 10 + 40 = 50.
  const win32::POINT below = Screen(window, 140, 50);
  EXPECT_EQ(TipRect(window).left, below.x);
  EXPECT_EQ(TipRect(window).top, below.y + 12);
  // Moving the focus hides the keyboard tooltip; an element without help shows none.
  window.SetFocusedElement(plain.get());
  EXPECT_EQ(Shown(window), L"");
  window.ShowFocusedHelp();
  EXPECT_FALSE(window.IsTooltipPending());

  // Without help of its own the nearest ancestor's is shown, below the focused element.
  auto inner = std::make_shared<TipSpot>(Rect{12, 12, 20, 20}, L"");
  up->AddChild(inner);
  // The new child needs its arranged bounds before the help can be placed under it.
  window.Relayout();
  window.SetFocusedElement(inner.get());
  window.ShowFocusedHelp();
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll up");
  // The x of 22 is the inner spot's centre, 12 + 10. The text's owner, up, has its centre at 50,
  // so this tells the two anchors apart.
  EXPECT_EQ(TipRect(window).left, Screen(window, 22, 32).x);

  // Focused help without any text hides a tooltip that is up.
  window.SetFocusedElement(plain.get());
  window.ShowTooltip(L"Scroll up", {20, 20}, 0);
  ASSERT_EQ(Shown(window), L"Scroll up");
  // Neither this spot nor the root above it has help, so the search through the ancestors ends
  // without a text.
  window.ShowFocusedHelp();
  EXPECT_EQ(Shown(window), L"");
}

TEST_F(WindowTooltipTest, TabShowsTheFocusedHelpWhichOtherKeysKeepAndEscCloses) {
  window.SetFocusedElement(up.get());
  // Tab moves the focus from up to down, the next child in the root. The mouse is not moved in
  // this test, so the help that follows comes from the keyboard.
  win32::headless::PressKey(win32::VK_TAB);
  Pump();
  ASSERT_EQ(window.FocusedElement(), down.get());
  EXPECT_TRUE(window.IsTooltipPending()) << "Tab shows the new focus's help";
  Wait(500);
  ASSERT_EQ(Shown(window), L"Scroll down");
  // The same key hides a pointer tooltip in the cases above, so the outcome depends on where the
  // tooltip came from.
  win32::headless::PressKey(0x41);
  Pump();
  EXPECT_EQ(Shown(window), L"Scroll down") << "a key leaves a tooltip of the keyboard up";
  win32::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_EQ(Shown(window), L"");
}

}  // namespace
}  // namespace vx::ui
